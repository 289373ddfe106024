// imginfotext.h - the text of the image information box: one line per
// fact, each a label, a tab and a value. The caller gathers the facts
// (imginfo_win.cpp for the box); this lays them out.
#pragma once
#include "platform/pvbase.h"

struct ImageInfoFacts {
    const char *if_name;          // the image file's path, or null
    const char *if_typeText;      // the format's description, or null for "Unknown"
    u32 if_fileSize;              // bytes; 0 unknown
    const char *if_dateText;      // as the caller formatted it, or null
    u32 if_width, if_height;
    i32 if_offsetX, if_offsetY;
    i32 if_xResolution, if_yResolution;   // dpi; 0 or less unknown
    u32 if_bitsPerPixel;
    u32 if_typeFlags;             // image type flags (+ 0x40000 read-only)
    // Facts of an open window (flag IMGINFO_WINDOW with a record):
    bool if_hasRecord;
    const char *if_objectsName;   // objects file title, or null for no line
    const char *if_zoomText;      // the caption's zoom, or null for no line
    u64 if_memoryUsed;            // strips x block size
};

enum { IMGINFO_WINDOW = 0x1 };    // ShowImageInfo: the facts of an open window

// Writes the text into out (at most size bytes, always ended); the number
// of characters the whole text has.
size_t ImageInfoText(const ImageInfoFacts *facts, u32 flags, char *out, size_t size);
// The zoom part of an image window caption: from its "(" up to its " [",
// or to its end without " ["; empty without "(".
void ImageInfoZoomText(const char *caption, char *out, size_t size);
