// vimage.h - VirtualImage: the record of one raster image and the context
// of the windows that show it.
//
// The record grows with the modules that use it; the fields below are the
// ones the image memory and row access read, kept in record order. The
// comments in brackets mark where the fields of other modules go.
#pragma once
#include "platform/pvbase.h"
#include "platform/fileio.h"
#include "rastertools/colorrec.h"
#include "imagestore/virow.h"

struct VirtualImage;

// Row input and output of the image's file, set by the image-file code
// when it opens the image (part of the driver state). A record without
// them has no file behind its rows: rows that no strip holds read as
// blank, and nothing can be written back.
struct VIFormatRowOps {
    // Makes sure the image's file is open; 0 or an error code (-2 with
    // errno EMFILE when the process ran out of file handles).
    int  (*vr_reopen)(VirtualImage *vi);
    // Reads columns x0..x1 of row y into buffer; 0 or an error code.
    int  (*vr_readRow)(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y);
    // Writes columns x0..x1 of row y from buffer into the file; 0 or a code.
    int  (*vr_writeRow)(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y);
    // Closes the image's file and marks it closed (vi_file invalid).
    void (*vr_close)(VirtualImage *vi);
};

// Type flags (set by the image-file code, except CMYK: NewImageWindow).
enum VIImageType : u32 {
    VITYPE_COMPRESSED = 0x1,
    VITYPE_COLORMAP   = 0x2,
    VITYPE_RIGHTLEFT  = 0x4,     // origin at the right
    VITYPE_TOPDOWN    = 0x8,     // origin at the top
    VITYPE_MONO       = 0x100,
    VITYPE_SEQUENTIAL = 0x200,   // the file can only be read top to bottom
    VITYPE_WRITEBACK  = 0x800,   // rows not in strips are written into the file
    VITYPE_CMYK       = 0x2000,
    VITYPE_LZW        = 0x4000,
    VITYPE_NORANDOM   = 0x8000,  // the file cannot serve random row reads
    VITYPE_GREY       = 0x20000,
    VITYPE_READONLY   = 0x40000,
};

// View flags.
enum VIViewFlags : u32 {
    VIVIEW_HASFILE   = 0x01,
    VIVIEW_MODIFIED  = 0x02,     // changed since last saved
    VIVIEW_HSCROLL   = 0x20,     // horizontal scroll bar shown
    VIVIEW_VSCROLL   = 0x40,     // vertical scroll bar shown
    VIVIEW_RULERS    = 0x80,
    VIVIEW_NOUNDO    = 0x800,    // set with the tables: holds back paint undo
    VIVIEW_NOREDO    = 0x1000,   // set with the tables: holds back redo
    VIVIEW_LAYOUT    = 0x2000,   // layout in progress: the view does not paint
    VIVIEW_GRID      = 0x10000,
};

// Window flags.
enum VIWindowFlags : u32 {
    VIWIN_DRAW        = 0x01,
    VIWIN_ACTIVE      = 0x02,
    VIWIN_MINIMIZED   = 0x04,
    VIWIN_SUSPENDED   = 0x08,    // its task is suspended
    VIWIN_LINKBUSY    = 0x10,
    VIWIN_FILLPENDING = 0x20,
    VIWIN_OBJCHANGED  = 0x40,    // objects changed since last saved
    VIWIN_UNRENDERED  = 0x80,    // objects changed since last rendered
    VIWIN_FSWASMIN    = 0x100,
    VIWIN_FSWASMAX    = 0x200,
    VIWIN_FSFIT       = 0x400,
    VIWIN_FSMAXED     = 0x800,
    VIWIN_PHANTOM     = 0x1000,
    VIWIN_BITMAPFRESH = 0x2000,
};

struct ZoomRatio { u16 num, den; };   // num view pixels show den image pixels
struct PvPoint { i32 x, y; };

struct TaskProgress;
struct ObjWorld;
struct WindowPalette;
struct DisplayCache;
struct FillRecord;
struct GridSettings;
struct GuidesBlock;
struct QueueState;
struct LayerTable;

// Converts a row of the image for the screen (CMYK canvases).
typedef void (*VIRowFilterFn)(const u8 *in, u8 *out, u32 count);

struct VirtualImage {
    char vi_path[PV_MAX_PATH];   // the image file's full path; "(untitled)"
    char vi_name[PV_MAX_PATH];   // the name shown for the image
    u32 vi_width;                // pixels per row
    u32 vi_height;               // rows
    i32 vi_offsetX, vi_offsetY;  // the image's offset as its file records it
    u32 vi_typeFlags;            // VIImageType
    u32 vi_bitsPerPixel;         // 32 RGB canvas, 40 CMYK canvas
    u32 vi_xResolution, vi_yResolution;   // dots per inch
    PvFile vi_file;              // the image's own file; invalid (or null) when closed
    i32 vi_formatType;           // index in the format operation tables
    ColorRec vi_canvasColor;     // colour of blank rows
    ZoomRatio vi_pixelAspect;    // pixel height to width, as the display stretches it
    ZoomRatio vi_zoomX, vi_zoomY, vi_pageZoom;
    VIRowStore vi_rowStore;      // the image's rows
    // View geometry: ViewRect in view coordinates (left, bottom are 0;
    // right, top the last visible column and row), the maps and the
    // image's place in the view.
    i32 vi_viewLeft, vi_viewBottom, vi_viewRight, vi_viewTop;
    i32 vi_columnMapCount, vi_rowMapCount;
    i32 vi_mapFirstX, vi_mapFirstY;
    PvPoint vi_origin;           // ImageOrigin: view position of pixel 0,0 (<= 0)
    PvPoint vi_extent;           // ImageExtent: last pixel of the last column and row
    i32 vi_pageWidth, vi_pageHeight;
    u16 *vi_columnMap;           // image column of each view column
    u16 *vi_rowMap;              // image row of each view row (from the bottom)
    void *vi_windowLink;         // nothing sets it in this program
    u32 vi_importHandle;         // import image slot + 1
    u32 vi_viewFlags;            // VIViewFlags
    void *vi_formatState;        // the image-file operations' open-file state
    const VIFormatRowOps *vi_rowOps;   // row input/output of that state (null: none)
    u32 vi_maskView[4];          // alpha-mask view settings
    u32 vi_colorModel;           // COLOR_MODEL_RGB or COLOR_MODEL_CMYK
    u32 vi_colorPlane[10];       // colour-plane options; word 0 is read from vi_colorModel
    PvRect vi_pendingPaint;      // part of the view still to be painted
    PvHandle vi_clipRegion;      // the view rectangle as a region
    ObjWorld *vi_objWorld;
    u32 vi_windowFlags;          // VIWindowFlags
    WindowPalette *vi_palette;
    DisplayCache *vi_displayCache;
    PvHandle vi_viewWindow;      // the image view window
    PvHandle vi_viewDC;          // a device context of it while drawing, else 0
    u32 vi_bytesPerPixel;        // 4 (B, G, R, alpha) or 5 (four inks, alpha)
    TaskProgress *vi_progress;
    PvHandle vi_busyMutex;       // one task at a time per image
    PvHandle vi_taskThread;
    u32 vi_taskThreadId;
    FillRecord *vi_fillRecord;
    GridSettings *vi_gridCopy;
    GuidesBlock *vi_guidesCopy;
    QueueState *vi_queue;        // the queue playing on this image
    void *vi_pageSetup;
    VIRowFilterFn vi_rowFilter;
    LayerTable *vi_layerTables[2];
    // Raster editing state that the row merge and softness engines read.
    u32 vi_channelMask;          // set bits protect channels (rowmerge.h bit order)
    i32 vi_noise[4];             // noise amplitude per channel, 0 = none
    void *vi_maskPlane;          // the image's mask plane; nothing creates one yet
    void *vi_printSetup;         // the window's PRINTDLG (MemAlloc'ed), or null
    void *vi_undoRows;           // the image's undo row store; nothing creates one yet
};

// The record of an image window (the edit window or its view); null for a
// window that carries none. A record without windows (made by the image
// file and clipboard code) may stand for itself as its handle.
VirtualImage *VIRecordFromWindow(PvHandle window);
// The record among the listed image stores whose handle is the record
// itself or its view window.
VirtualImage *VIRecordListed(PvHandle handle);

// True when the image's file is open.
inline bool VIFileIsOpen(const VirtualImage *vi)
{
    return vi->vi_file != PV_INVALID_FILE && vi->vi_file != nullptr;
}
