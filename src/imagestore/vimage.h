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

// Type flags (set by the image-file code).
enum VIImageType : u32 {
    VITYPE_SEQUENTIAL = 0x200,   // the file can only be read top to bottom
    VITYPE_WRITEBACK  = 0x800,   // rows not in strips are written into the file
    VITYPE_CMYK       = 0x2000,
    VITYPE_NORANDOM   = 0x8000,  // the file cannot serve random row reads
};

// View flags.
enum VIViewFlags : u32 {
    VIVIEW_HASFILE  = 0x01,
    VIVIEW_MODIFIED = 0x02,      // changed since last saved
};

struct VirtualImage {
    // [path, name]
    u32 vi_width;                // pixels per row
    u32 vi_height;               // rows
    // [file offset x, y]
    u32 vi_typeFlags;            // VIImageType
    // [bits per pixel, x and y resolution]
    PvFile vi_file;              // the image's own file; invalid (or null) when closed
    // [format type code]
    ColorRec vi_canvasColor;     // colour of blank rows
    // [pixel aspect, zoom]
    VIRowStore vi_rowStore;      // the image's rows
    // [view geometry, window link, import handle]
    u32 vi_viewFlags;            // VIViewFlags
    void *vi_formatState;        // the image-file operations' open-file state
    const VIFormatRowOps *vi_rowOps;   // row input/output of that state (null: none)
    // [mask view settings]
    u32 vi_colorModel;           // COLOR_MODEL_RGB or COLOR_MODEL_CMYK
    // [pending paint rectangle, clip region, object world, window flags,
    //  display palette, display cache]
    PvHandle vi_viewWindow;      // the image view window
    // [view device context]
    u32 vi_bytesPerPixel;        // 4 (B, G, R, alpha) or 5 (four inks, alpha)
    // [progress, busy mutex, task thread, fill record, grid and guides
    //  copies, queue, page set-up, row filter, layer tables]
};

// The record of an image window (the edit window or its view); null for a
// window that carries none.
VirtualImage *VIRecordFromWindow(PvHandle window);

// True when the image's file is open.
inline bool VIFileIsOpen(const VirtualImage *vi)
{
    return vi->vi_file != PV_INVALID_FILE && vi->vi_file != nullptr;
}
