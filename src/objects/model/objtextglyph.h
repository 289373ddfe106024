// objects/model/objtextglyph.h - the glyph outline cache of text objects: every character
// of one TrueType font as closed Bezier contours, in glyph units (1/64 of a
// pixel of a 120-pixel font, y upward), and the scale from glyph units to
// object units.
//
// Usage:
//   1. ObjTextLoadStyle copies the settings' style into TextWorkStyle.
//   2. ObjTextBuildGlyphCache (Windows) fetches the outlines of the font
//      record of TextWorkStyle; each outline goes through
//      ObjTextGlyphToBeziers, which reads the outline bytes itself and
//      stays within their stated sizes.
//   3. ObjTextScale turns a glyph-unit vector into object units.
// Everything runs on the user-interface thread; the cache holds one font.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

enum {
    GLYPH_CACHE_ENTRIES = 256,
    GLYPH_MAX_CONTOURS  = 255,          // a glyph of more contours fails
    GLYPH_NODE_BUFFER   = 1024,         // a contour keeps at most 1023 nodes
    GLYPH_FONT_HEIGHT   = 120,          // pixels; outlines come in 1/64 of them
    GLYPH_BOX_EMPTY_LEAST    = 0x7FFFFFFF,
    GLYPH_BOX_EMPTY_GREATEST = (i32)0x80000000,
};

// The native outline's records, little-endian: a polygon header of 16 bytes
// (byte size including itself, type, start point), then curve records of a
// 16-bit type, a 16-bit point count and 8-byte points; points are two 16.16
// values.
enum {
    GLYPH_POLYGON_HEADER = 16, GLYPH_CURVE_HEADER = 4, GLYPH_POINT_SIZE = 8,
    GLYPH_POLYGON_TYPE = 24,
    GLYPH_PRIM_LINE = 1, GLYPH_PRIM_QSPLINE = 2, GLYPH_PRIM_CSPLINE = 3,
};

struct GlyphCacheEntry {
    u8 ge_char;                 // the character the entry stands for
    i32 ge_width;               // greatest x - least x
    i32 ge_box[4];              // least x, least y, greatest x, greatest y of the on-curve points
    i32 ge_contourCount;        // 0: no outline
    ObjPath *ge_contours;       // owned (unless ge_sharesA), ge_contourCount paths, nodes owned
    i32 ge_sharesA;             // 1 for the space: its contours are those of "a"
};

extern GlyphCacheEntry GlyphCache[GLYPH_CACHE_ENTRIES];
extern i32 GlyphFirstChar, GlyphCharCount;
extern i32 GlyphCacheBuilt;
extern TextStyleBlock TextWorkStyle;
extern TextStyleBlock TextSavedStyle;

// 16.16 to glyph units (arithmetic shift by 10) and the truncating midpoint.
inline i32 FixedTo64ths(i32 fixed) { return fixed >> 10; }
inline i32 FixedMidpoint(i32 a, i32 b) { return (i32)(((i64)a + b) / 2); }
inline i32 FloatToFixed(float f) { return (i32)(f * 65536.0f); }

// Frees every entry's contours (the space's shared ones once) and empties
// the entries; the cache stays marked built or not as it was.
void ObjTextFreeGlyphCache(void);
// Converts one native outline of size bytes into entry entryIndex for the
// character; extends TextWorkStyle's glyph box. Returns 1, or 0 when memory
// ran out or the glyph has over 255 contours. Records past the stated sizes
// or the buffer are not read.
int ObjTextGlyphToBeziers(const u8 *outline, u32 size, int entryIndex, int character);
// Makes the space entry a copy of the "a" entry sharing its contours, when
// the font's range holds both.
void ObjTextShareSpace(void);

// Glyph units to object units for an image of the resolution (dpi) and
// object units per pixel, with TextWorkStyle's size, width and glyph box.
// A glyph box of no height scales to 0.
void ObjTextScaleBy(i32 *x, i32 *y, u32 xResolution, i32 unitsPerPixel);
// The same for the image of the window.
void ObjTextScale(i32 *x, i32 *y, PvHandle window);
// Object units per image pixel of an image of that size.
i32 ObjTextUnitsPerPixel(u32 width, u32 height);

// Copies the settings' style into the first part of TextWorkStyle.
void ObjTextLoadStyle(void);
// Builds the cache for TextWorkStyle's font record (Windows); returns 1.
int ObjTextBuildGlyphCache(void);
// Test seam: when set, the re-edit and its end rebuild the cache through
// it instead of ObjTextBuildGlyphCache.
extern int (*GlyphCacheTestBuilder)(void);
// Runs Text Options on TextWorkStyle; when confirmed, takes the style into
// the settings, rebuilds the cache and returns 1; else 0.
int ObjTextApplyStyle(PvHandle window);
