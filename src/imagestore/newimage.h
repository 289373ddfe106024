// newimage.h - the New Edit Window dialog and its parameter block: size
// presets, aspect ratios, units and the checks on a new canvas.
#pragma once
#include "platform/pvbase.h"
#include "shell/settings.h"

enum NewImageIds {
    NI_PORTRAIT = 1970, NI_LANDSCAPE = 1971,
    NI_UNIT_PIXELS = 1972, NI_UNIT_INCHES = 1973, NI_UNIT_MM = 1974, NI_UNIT_POINTS = 1975,
    NI_PRESET_NONE = 1980, NI_PRESET_DEFAULT = 1981, NI_PRESET_SCREEN = 1982,
    NI_PRESET_IMAGE = 1983, NI_PRESET_CLIP = 1984, NI_PRESET_CLIPCOPY = 1985,
    NI_PRESET_SYSCLIP = 1986, NI_PRESET_SYSCLIPCOPY = 1987,
    NI_PRESET_2K = 1988, NI_PRESET_4K = 1989, NI_PRESET_8K = 1910, NI_PRESET_16K = 1911,
};

// Dialog template and controls.
enum NewImageDialogIds {
    IDD_NEWIMAGE = 1900, IDC_NI_SIZESETUP = 1950, IDC_NI_WIDTH = 1951, IDC_NI_UNITS = 1952,
    IDC_NI_HEIGHT = 1953, IDC_NI_SIZEGROUP = 1954, IDC_NI_RESOLUTION = 1955,
    IDC_NI_ASPECTS = 1958, IDC_NI_PRESETS = 1959, IDC_NI_ORIENTATION = 1960,
    IDC_NI_COLOR = 1961, IDC_NI_RGB = 1962, IDC_NI_CMYK = 1963, IDC_HELPBUTTON = 6820,
    IDI_LANDSCAPE = 5050, IDI_PORTRAIT = 5051,
};

struct NewImageAspect { const char *na_name; i32 na_ratio; };   // 2048 = 1.0
struct NewImageUnit   { const char *nu_name; double nu_perInch; i32 nu_id; };
struct NewImagePreset { const char *np_name; i32 np_height, np_width, np_id; };

extern const NewImageAspect NewImageAspects[4];
extern const NewImageUnit NewImageUnits[4];

enum { NEWIMAGE_PRESETS_MAX = 16 };
struct NewImagePresetList {
    NewImagePreset pl_items[NEWIMAGE_PRESETS_MAX];
    int pl_count;
    int pl_adjustable;        // entries before the fixed presets
};

// What the preset list can offer besides its fixed entries; a size of 0
// leaves the preset out.
struct NewImageSources {
    i32 ns_screenWidth, ns_screenHeight;
    i32 ns_imageWidth, ns_imageHeight;       // the active image
    i32 ns_clipWidth, ns_clipHeight;         // the own clipboard's image
    i32 ns_sysClipWidth, ns_sysClipHeight;   // the Windows clipboard's image
};

// Program-wide default size (PREFERENCES:SYSTEM DEFSIZE=) and default
// resolution x, y (DEFRES=).
extern i32 NewImageDefaultSize[2];
extern i32 DefaultResolution[2];

void NewImageBuildPresets(NewImagePresetList *list, const NewImageSources *src);
int  NewImagePresetIndex(const NewImagePresetList *list, i32 presetId);
int  NewImageUnitIndex(i32 unitId);
void NewImageApplyAspect(NewImageParams *p, int aspectIndex);
// Sets the working copy up for the dialog as it opens (presets applied).
void NewImagePrepare(NewImageParams *p, const NewImagePresetList *list);
// Orientation from the size; the size in kilobytes.
void NewImageOrient(NewImageParams *p);
u32  NewImageSizeK(const NewImageParams *p);
// The check of OK and FILE:NEW: 0 when the size is acceptable, else 1 for
// a bad width and 2 for a bad height (the width is tested first).
int  NewImageCheckSize(const NewImageParams *p);
// Bytes and bits per pixel from the colour model.
void NewImageSetDepth(NewImageParams *p);

#ifdef _WIN32
#include <windows.h>
INT_PTR NewImageDialog(HWND owner, NewImageParams *params);
#endif
