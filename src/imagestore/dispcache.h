// dispcache.h - the display cache of an image view: a copy of the view's
// pixels through which every shown row passes (operations in display.h).
//
// A full cache covers the view's client area, one 32-bit pixel per client
// pixel, top row first; on palette displays an index plane holds the same
// pixels dithered to the colour cube. A band cache holds only a strip of
// rows while a display batch is open: client row y lives in cache row
// y mod height, and the band number is y / height.
#pragma once
#include "platform/pvbase.h"
#include "imagestore/vimage.h"

enum DisplayCacheState : u32 {
    DCS_THRESHOLD  = 0x01,   // a batch flushes after dc_threshold rows
    DCS_PARTLY     = 0x02,   // areas being painted must be read from the image
    DCS_INVALID    = 0x04,   // the whole view must be read again
    DCS_BATCH      = 0x08,   // a batch is open
    DCS_CHANGED    = 0x10,   // the index plane no longer matches the pixels
    DCS_INDEXSTALE = 0x20,   // the index plane was not moved with a scroll
    DCS_BAND       = 0x40,   // a band cache
};

struct DisplayCache {
    u32 dc_state;            // DisplayCacheState
    PvRect dc_dirty;         // client area gathered since the last flush (all 0: none)
    i32 dc_pending;          // rows gathered since the last flush
    i32 dc_threshold;
    i32 dc_band;             // band of the view a band cache holds
    i32 dc_lastRow;          // client row last stored into a band cache
    i32 dc_width, dc_height;
    i32 dc_bytesPerPixel;    // 4
    i32 dc_indexPad;         // bytes padding each index row to a multiple of 4
    u32 *dc_pixels;          // width x height pixels (image memory)
    u8 *dc_index;            // (width + pad) x height cube indexes, palette displays
};

// Client row y's row in a band cache, and its band through *band.
i32 DisplayBandRow(const DisplayCache *c, i32 y, i32 *band);
