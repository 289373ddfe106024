// settings.h - SettingsBlock: a thread's copy of every command parameter.
//
// The user-interface thread's block is the master (MasterSettings); each
// task thread works on its own copy taken under SettingsLock. Four inner
// pointers point into the block itself and are re-pointed after every copy
// (SettingsRepoint). Every field also has a process-wide staging twin
// (StagingSettings) that the queue parser and recorder read and write
// under SettingsLock; SettingsSyncGlobals moves values between the two.
//
// Records that later subsystems give names to are held here as word
// arrays of their fixed width until then.
#pragma once
#include <cstddef>
#include "platform/pvbase.h"
#include "rastertools/colorrec.h"
#include "rastertools/rampdesc.h"
#include "objects/model/textstyle.h"

struct QueueState;

enum { FILTER_RECORD_COUNT = 10 };

// Draw and Paint mode ids.
enum { MODE_DRAW = 6014, MODE_PAINT = 6015 };

// One filter option record (Blur ... Custom, and a tenth with no filter).
struct FilterRecord {
    u32 fr_words[6];
    u32 fr_commandId;        // seventh word: the filter's command id
    u32 fr_words2[2];
    void *fr_custom;         // tenth word: the Custom record's custom filter
};

// The new-image parameter block (FILE:NEW and the New Edit Window dialog).
struct NewImageParams {
    i32 ni_aspect;            // index into the aspect list: 0 Default .. 3 Square
    i32 ni_orientation;       // 1970 portrait, 1971 landscape
    i32 ni_preset;            // preset id: 1980 None, 1981 Default ...
    i32 ni_width;
    i32 ni_height;
    i32 ni_resolution;        // pixels per inch; 0: the default resolution
    i32 ni_unused7[2];
    i32 ni_unit;              // 1972 Pixels .. 1975 Points
    u16 ni_pixelAspect;       // percentage (100)
    u16 ni_pixelAspectDen;    // 100
    i32 ni_unused11[2];
    i32 ni_bitsPerPixel;      // 32 or 40
    i32 ni_unused14[3];
    i32 ni_bytesPerPixel;     // 4 RGB, 5 CMYK
    i32 ni_colorModel;        // 31001 RGB, 31003 CMYK
};
static_assert(sizeof(NewImageParams) == 18 * 4, "new-image record is 18 words");

struct PosterizeRecord {
    u32 po_words[9];
    PaletteTable *po_palette;   // tenth word
    u32 po_word11;
};


// The four words of an alpha-mask state (the settings' sb_alphaMask and an
// image's vi_maskView): the state (30901, 2129, 2128), the mode (30904,
// 30905), the build request (1: command 6400 builds the mask) and the
// value 0..255 that the wipe command uses.
enum AlphaMaskWord { ALPHAMASK_STATE = 0, ALPHAMASK_MODE = 1, ALPHAMASK_BUILD = 2, ALPHAMASK_VALUE = 3 };

struct SaveOptions { u32 so_words[10]; };
// The edge of new and selected objects, in pixels and control ids.
enum EdgeShapeId { EDGE_SHAPE_OVAL = 28001, EDGE_SHAPE_RECT = 28002, EDGE_SHAPE_NONE = 28003 };
enum EdgePlaceId { EDGE_PLACE_UNDER = 28008, EDGE_PLACE_OVER = 28009 };
struct EdgeStyle {
    i32 es_shape;           // EdgeShapeId
    i32 es_angle;           // whole degrees, 0..359
    i32 es_width;           // pixels, 1..9999
    i32 es_height;
    i32 es_placement;       // EdgePlaceId
    i32 es_opacity;         // 0..255, 255 opaque
    i32 es_softness;        // pixels, 0..50
    ColorRec es_colour;
};
static_assert(sizeof(EdgeStyle) == 11 * 4, "edge style is eleven words");

// The shadow cast by selected objects.
enum ShadowModeId { SHADOW_NONE = 7702, SHADOW_BACK = 7703, SHADOW_OBJECTS = 7704 };
enum { SHADOW_ANGLE_ONLY = 0x1 };
struct ShadowStyle {
    i32 ss_mode;            // ShadowModeId
    i32 ss_offset;          // pixels, 0..9999
    double ss_angle;        // degrees, 0..359
    i32 ss_softness;        // pixels, 0..50
    i32 ss_opacity;         // 0..255
    ColorRec ss_colour;
    u32 ss_flags;           // SHADOW_ANGLE_ONLY: change only the angle
    u32 ss_reserved;
};
static_assert(sizeof(ShadowStyle) == 12 * 4, "shadow style is twelve words");
static_assert(offsetof(ShadowStyle, ss_colour) == 6 * 4, "queue rows address the colour at word 6");

// The 32-bit words of a record, as the queue's rows address them.
template <class T> inline u32 *RecordWords(T *record) { return (u32 *)(void *)record; }

struct RunProgramRecord {
    char rp_program[PV_MAX_PATH];
    char rp_arguments[PV_MAX_PATH];
    char rp_folder[PV_MAX_PATH - 1];
    char rp_options[48];
};

struct SettingsBlock {
    u32 sb_mode;                 // MODE_DRAW or MODE_PAINT
    u32 sb_menuCommand;
    u32 sb_paintTool;
    u32 sb_paintPrevTool;
    u32 sb_fillToolWords[2];
    u32 sb_tool;                 // current tool (2101..2153)
    u32 sb_prevTool;
    u32 sb_editState;
    u32 sb_transparency;
    u32 sb_paintTransparency;
    u32 sb_drawTransparency;
    u32 sb_interfaceWords[2];
    u32 sb_drawTool;
    u32 sb_drawPrevTool;
    u32 sb_applyMode;
    u32 sb_edgeShape;
    u32 sb_openFlags;
    u32 sb_fileType;
    u32 sb_imageNumber;
    u32 sb_spillToOriginal;
    u32 sb_backupMode;           // 0 keep a .BAK copy, 1 save over the original
    char sb_imageFile[PV_MAX_PATH];
    char sb_maskFile[PV_MAX_PATH];
    char sb_clipboardFile[PV_MAX_PATH];
    char sb_pasteFile[PV_MAX_PATH];
    char sb_fileName5[PV_MAX_PATH];
    char sb_lutName[PV_MAX_PATH];
    char sb_meshName[PV_MAX_PATH];
    char sb_paletteFile[PV_MAX_PATH];
    char sb_fileName9[PV_MAX_PATH];
    char sb_fileName10[PV_MAX_PATH];
    char sb_objectsFile[PV_MAX_PATH];
    char sb_illustratorFile[PV_MAX_PATH];
    char sb_fileName13[PV_MAX_PATH];
    char sb_lassoFile[PV_MAX_PATH];
    RunProgramRecord sb_runProgram;
    ColorRec sb_toolColor;
    ColorRec sb_secondColor;
    ColorRec sb_canvasColor;
    NewImageParams sb_newImage;
    u32 sb_furtherWords[3];
    u32 sb_alphaMask[4];         // AlphaMaskWord: the image's vi_maskView words
    u32 sb_colorPlane[10];       // first word: colour model without an image
    FilterRecord sb_filters[FILTER_RECORD_COUNT];
    FilterRecord *sb_currentFilter;
    u32 sb_glow[8];
    u32 sb_shadowEffect[8];
    u32 sb_emboss[11];
    u32 sb_remap[13];
    PosterizeRecord sb_posterize;
    u32 sb_hiCon[10];
    u32 sb_monochrome[2];
    u32 sb_windowLink[13];
    u32 sb_record13[13];
    SaveOptions sb_saveOptions;
    u32 sb_paintToolArea[5452];
    u32 sb_lassoOptions[5];
    u32 sb_paste[108];
    RampDescriptor sb_ramp;
    u32 sb_resize[450];
    u32 sb_warpShade[70];
    PaletteTable sb_palette;
    u32 sb_pageSetup[110];
    EdgeStyle sb_edgeStyle;
    TextStyle sb_textStyle;
    u32 sb_bitmapFill[70];
    u32 sb_mergeMode;
    u32 sb_softness;
    u32 sb_customFilter[120];    // begins with the custom filter's file name
    ShadowStyle sb_shadowStyle;
};

// Filter record order in sb_filters.
enum FilterIndex { FILTER_BLUR, FILTER_SHARPEN, FILTER_EXPLODE, FILTER_SMEAR,
    FILTER_EDGES, FILTER_OIL, FILTER_RELIEF, FILTER_UNSHARP, FILTER_CUSTOM, FILTER_NONE };

// Master block and queue state of the user-interface thread.
extern SettingsBlock *MasterSettings;
extern QueueState *MasterQueueState;
// The staging twins: one process-wide block and queue state.
extern SettingsBlock StagingSettings;
extern QueueState QueueWork;

// Re-points the four inner pointers of a block after it was copied from
// `source` (the block whose pointers the copy still holds).
void SettingsRepoint(SettingsBlock *block, const SettingsBlock *source);

// The tool (area) opacity, 0..255, of a block's transparency percent: the
// fill tool and the softness command weigh their result by it.
u32  SettingsToolOpacity(const SettingsBlock *block);

int  SettingsBlocksInit(int on);
int  ThreadSettingsCreate(int on);
void SettingsCommitToMaster(SettingsBlock *block);
void SettingsRefreshFromMaster(SettingsBlock *block);
void SettingsSyncGlobals(int direction);

// SettingsLock guards the master block and the staging twins; DialogLock
// is held for the modal run of dialogs that edit process-wide settings.
void SettingsLocksCreate(void);
void SettingsLocksDelete(void);
void SettingsLockEnter(void);
void SettingsLockLeave(void);
void DialogLockEnter(void);
void DialogLockLeave(void);
