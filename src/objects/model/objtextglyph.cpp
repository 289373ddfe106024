// objects/model/objtextglyph.cpp - the glyph cache's portable part: native outline bytes
// to cubic Bezier contours, the space entry, the scale to object units and
// the working style.
#include "objects/model/objtextglyph.h"
#include "objects/model/objreport.h"
#include "shell/mem.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include <cstring>

// Turns native glyph outlines into cubic contours, keeps them in GlyphCache, and scales glyph
// vectors by the style in TextWorkStyle. Each outline is parsed polygon by polygon into a work
// buffer, finished contours are copied to arrays of their own, and the cache entry is replaced
// only once the whole glyph has succeeded. Each conversion may also widen the font-wide box in
// TextWorkStyle, whose height ObjTextScaleBy divides by, so glyphs must be converted before
// vectors are scaled. The space borrows the contours of "a", and the freeing code checks
// ge_sharesA to leave them to their owner.
GlyphCacheEntry GlyphCache[GLYPH_CACHE_ENTRIES];
i32 GlyphFirstChar, GlyphCharCount;
i32 GlyphCacheBuilt;
TextStyleBlock TextWorkStyle;
TextStyleBlock TextSavedStyle;
int (*GlyphCacheTestBuilder)(void);

static const char SourceName[] = "objtext";

void TextStyleSetDefaults(TextStyle *style)
{
    // Fields not named below start at zero.
    std::memset(style, 0, sizeof *style);
    std::strcpy(style->ts_face, "(none)");
    style->ts_reserved = 40;
    style->ts_pointSize = 24;
    // ts_width is a percentage: ObjTextScaleBy divides by 100, so this value leaves x unstretched.
    style->ts_width = 100;
    style->ts_align = TEXT_ALIGN_LEFT;
}

void ObjTextLoadStyle(void)
{
    SettingsBlock *sb = ThreadSettings();
    // Without a settings block the working style stays as it was. Only tsb_style is replaced, so
    // the font record and glyph box survive.
    if (sb)
        TextWorkStyle.tsb_style = sb->sb_textStyle;
}

// ==== the cache entries ==========================================================

static void FreeContours(ObjPath *contours, int count)
{
    // The nodes go first, because their pointers live in the array freed afterwards.
    for (int i = 0; i < count; ++i)
        MemFree(contours[i].op_nodes);
    MemFree(contours);
}

static void EmptyEntry(GlyphCacheEntry *e)
{
    e->ge_contourCount = 0;
    e->ge_contours = nullptr;
    e->ge_sharesA = 0;
}

void ObjTextFreeGlyphCache(void)
{
    for (GlyphCacheEntry &e : GlyphCache) {
        // A sharing entry owns nothing. Freeing its contours would free those of "a" a second
        // time.
        if (!e.ge_sharesA)
            FreeContours(e.ge_contours, e.ge_contourCount);
        EmptyEntry(&e);
    }
}

void ObjTextShareSpace(void)
{
    // Entries are indexed from the font's first character: with GlyphFirstChar 32 the space is
    // entry 0 and "a" entry 65, while with 33 the space is -1 and nothing is shared.
    const int space = ' ' - GlyphFirstChar, a = 'a' - GlyphFirstChar;
    if (space < 0 || a < 0 || space >= GlyphCharCount || a >= GlyphCharCount ||
        a >= GLYPH_CACHE_ENTRIES || space >= GLYPH_CACHE_ENTRIES)
        return;
    GlyphCacheEntry &s = GlyphCache[space];
    // The space's own outline, if it got one, must be released before the copy overwrites its
    // pointer.
    if (!s.ge_sharesA)
        FreeContours(s.ge_contours, s.ge_contourCount);
    // The copy takes box and width too, so the space is as wide as "a". Run this after "a" has its
    // final outline, since converting "a" again frees the array both entries point to.
    s = GlyphCache[a];
    s.ge_char = ' ';
    s.ge_sharesA = 1;
}

// ==== outline conversion =========================================================
// {==== reading the outline bytes

static u32 ReadU32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | (u32)p[3] << 24; }
static u32 ReadU16(const u8 *p) { return p[0] | p[1] << 8; }

struct FixedPoint { i32 x, y; };

static FixedPoint ReadPoint(const u8 *p)
{
    // The casts keep the sign: bytes 00 00 FF FF read as -65536, which is -1.0 in 16.16.
    return { (i32)ReadU32(p), (i32)ReadU32(p + 4) };
}
// }====

// The contour being built: a 1024-node buffer of which 1023 are kept.
struct ContourWork {
    ObjNode nodes[GLYPH_NODE_BUFFER];
    int n;
    // Spans all contours of the glyph, whereas n restarts at 0 for each polygon.
    i32 box[4];
};

static void AddNode(ContourWork *w, i32 x, i32 y, i32 inX, i32 inY, i32 outX, i32 outY)
{
    ObjNode &d = w->nodes[w->n];
    d.on_x = x; d.on_y = y;
    d.on_inX = inX; d.on_inY = inY;
    d.on_outX = outX; d.on_outY = outY;
    d.on_flags = 0;
    // n stops at 1023. Later nodes overwrite that last slot, which FinishContour never copies
    // because it takes only n nodes.
    if (w->n < GLYPH_NODE_BUFFER - 1)
        ++w->n;
}

static void ExtendBox(i32 box[4], i32 x, i32 y)
{
    // Four separate tests, not else branches: the first point put into an empty box has to set
    // both its least and greatest sides.
    if (x < box[0]) box[0] = x;
    if (y < box[1]) box[1] = y;
    if (x > box[2]) box[2] = x;
    if (y > box[3]) box[3] = y;
}

static void LinePoint(ContourWork *w, FixedPoint l)
{
    const i32 x = FixedTo64ths(l.x), y = FixedTo64ths(l.y);
    // Both handles sit on the node itself, which FinishContour recognises as straight sides.
    AddNode(w, x, y, x, y, x, y);
    ExtendBox(w->box, x, y);
}

// One quadratic piece from p with control q to e, as a cubic.
static void SplinePiece(ContourWork *w, FixedPoint p, FixedPoint q, FixedPoint e)
{
    const i32 px = FixedTo64ths(p.x), py = FixedTo64ths(p.y);
    const i32 qx = FixedTo64ths(q.x), qy = FixedTo64ths(q.y);
    const i32 ex = FixedTo64ths(e.x), ey = FixedTo64ths(e.y);
    // Raises the quadratic to an equal cubic, apart from truncation: each handle lies two thirds
    // of the way from its end point to the control. With p 0, q 30 and e 90 the handles are 20 and
    // 50.
    const i32 c1x = (px + 2 * qx) / 3, c1y = (py + 2 * qy) / 3;
    const i32 c2x = (ex + 2 * qx) / 3, c2y = (ey + 2 * qy) / 3;
    // The piece starts at the node added last, so only that node's outgoing handle changes. The
    // first piece of a contour has to add its start node as well.
    if (w->n > 0) {
        w->nodes[w->n - 1].on_outX = c1x;
        w->nodes[w->n - 1].on_outY = c1y;
    } else {
        AddNode(w, px, py, px, py, c1x, c1y);
    }
    // The outgoing handle rests on the node until a following piece moves it, so a line after a
    // curve leaves straight.
    AddNode(w, ex, ey, c2x, c2y, ex, ey);
    ExtendBox(w->box, px, py);
}

// Walks the curve records of one polygon (body .. end); returns the last point.
static void WalkCurves(ContourWork *w, const u8 *p, const u8 *end, FixedPoint start)
{
    FixedPoint last = start;
    while ((size_t)(end - p) >= GLYPH_CURVE_HEADER) {
        const u32 type = ReadU16(p), count = ReadU16(p + 2);
        p += GLYPH_CURVE_HEADER;
        // Compares whole points with what remains: 20 bytes hold two points, so a count of 3 stops
        // the walk. Nodes already added are kept.
        if ((size_t)(end - p) / GLYPH_POINT_SIZE < count)
            return;                     // a record past the polygon's size ends it
        const u8 *pts = p;
        p += (size_t)count * GLYPH_POINT_SIZE;
        if (type == GLYPH_PRIM_LINE || (type == GLYPH_PRIM_QSPLINE && count == 1)) {
            // A spline of one point has no control left: a line to it.
            for (u32 i = 0; i < count; ++i) {
                last = ReadPoint(pts + i * GLYPH_POINT_SIZE);
                LinePoint(w, last);
            }
        } else if (type == GLYPH_PRIM_QSPLINE) {
            for (u32 i = 0; i + 1 < count; ++i) {
                const FixedPoint q = ReadPoint(pts + i * GLYPH_POINT_SIZE);
                const FixedPoint b = ReadPoint(pts + (i + 1) * GLYPH_POINT_SIZE);
                FixedPoint e = b;
                // Between two neighbouring controls the curve passes through their midpoint, which
                // the outline leaves out. Points A, B, C give a piece with control A ending midway
                // between A and B, then one with control B ending at C.
                if (i + 2 < count) {
                    e.x = FixedMidpoint(q.x, b.x);
                    e.y = FixedMidpoint(q.y, b.y);
                }
                SplinePiece(w, last, q, e);
                last = e;
            }
        }
        // Cubic splines are skipped.
    }
}

// Copies the finished contour into its own array with line flags.
static ObjNode *FinishContour(const ContourWork *w)
{
    ObjNode *nodes = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)w->n);
    if (!nodes) {
        ObjReportSourceError(SourceName, 1228);
        return nullptr;
    }
    for (int i = 0; i < w->n; ++i) {
        ObjNode d = w->nodes[i];
        d.on_flags = 0;
        // The test uses rounded coordinates, so a curve whose handle truncates onto its node
        // counts as straight on that side.
        if (d.on_inX == d.on_x && d.on_inY == d.on_y)
            d.on_flags |= NODE_LINE_IN;
        if (d.on_outX == d.on_x && d.on_outY == d.on_y)
            d.on_flags |= NODE_LINE_OUT;
        nodes[i] = d;
    }
    return nodes;
}

int ObjTextGlyphToBeziers(const u8 *outline, u32 size, int entryIndex, int character)
{
    // A null outline is accepted with size 0 and yields an empty entry.
    if (entryIndex < 0 || entryIndex >= GLYPH_CACHE_ENTRIES || (!outline && size))
        return 0;
    ObjPath *list = (ObjPath *)ObjAlloc(sizeof(ObjPath) * (GLYPH_MAX_CONTOURS + 1));
    if (!list) {
        ObjReportSourceError(SourceName, 1033);
        return 0;
    }
    ContourWork *w = (ContourWork *)ObjAlloc(sizeof(ContourWork));
    if (!w) {
        MemFree(list);
        ObjReportSourceError(SourceName, 1042);
        return 0;
    }
    w->box[0] = w->box[1] = GLYPH_BOX_EMPTY_LEAST;
    w->box[2] = w->box[3] = GLYPH_BOX_EMPTY_GREATEST;

    int contours = 0, ok = 1;
    const u8 *p = outline, *end = outline + size;
    while (ok && (size_t)(end - p) >= GLYPH_POLYGON_HEADER) {
        const u32 stated = ReadU32(p);
        if (stated < GLYPH_POLYGON_HEADER)
            break;                      // no progress possible: the outline ends here
        // A polygon stating more bytes than remain is cut at the end of the outline: 100 stated
        // with 60 left is walked as 60.
        const u8 *polyEnd = (size_t)(end - p) < stated ? end : p + stated;
        const u32 type = ReadU32(p + 4);
        const FixedPoint start = ReadPoint(p + 8);
        if (type == GLYPH_POLYGON_TYPE) {
            w->n = 0;
            WalkCurves(w, p + GLYPH_POLYGON_HEADER, polyEnd, start);
            if (w->n > 0) {
                const ObjNode &last = w->nodes[w->n - 1];
                const i32 sx = FixedTo64ths(start.x), sy = FixedTo64ths(start.y);
                // Line records add only their end points, so a polygon starting at S with lines to
                // A and B holds just A and B here, and this adds S to close it.
                if (last.on_x != sx || last.on_y != sy)
                    AddNode(w, sx, sy, sx, sy, sx, sy);
                // Tested before the nodes are allocated, so a 256th contour leaves nothing extra
                // to free.
                if (contours == GLYPH_MAX_CONTOURS) {
                    ok = 0;             // over 255 contours: the glyph fails
                    break;
                }
                ObjNode *nodes = FinishContour(w);
                if (!nodes) {
                    ok = 0;
                    break;
                }
                list[contours].op_nodes = nodes;
                list[contours].op_count = w->n;
                ++contours;
            }
        }
        // Continues at the stated size, wherever the curve walk stopped.
        p = polyEnd;
    }

    GlyphCacheEntry &e = GlyphCache[entryIndex];
    ObjPath *owned = nullptr;
    if (ok && contours) {
        owned = (ObjPath *)ObjAlloc(sizeof(ObjPath) * (size_t)contours);
        if (!owned) {
            ObjReportSourceError(SourceName, 1276);
            ok = 0;
        } else {
            std::memcpy(owned, list, sizeof(ObjPath) * (size_t)contours);
        }
    }
    // The cache entry and the font box have not been touched yet, so a failed glyph leaves both as
    // they were.
    if (!ok) {
        for (int i = 0; i < contours; ++i)
            MemFree(list[i].op_nodes);
        MemFree(list);
        MemFree(w);
        return 0;
    }
    if (!e.ge_sharesA)
        FreeContours(e.ge_contours, e.ge_contourCount);
    EmptyEntry(&e);
    e.ge_char = (u8)character;
    e.ge_contourCount = contours;
    e.ge_contours = owned;
    // True only if some point extended the box, which starts with its sides reversed.
    if (w->box[0] <= w->box[2]) {
        std::memcpy(e.ge_box, w->box, sizeof e.ge_box);
        e.ge_width = w->box[2] - w->box[0];
        i32 *fb = TextWorkStyle.tsb_glyphBox;
        ExtendBox(fb, w->box[0], w->box[1]);
        ExtendBox(fb, w->box[2], w->box[3]);
    } else {
        // No on-curve point: an empty box at the origin.
        std::memset(e.ge_box, 0, sizeof e.ge_box);
        e.ge_width = 0;
    }
    MemFree(list);
    MemFree(w);
    return 1;
}

// ==== scale ======================================================================

i32 ObjTextUnitsPerPixel(u32 width, u32 height)
{
    const u32 side = height >= width ? height : width;
    return (i32)((1u << OBJ_SPACE_SHIFT) / (side ? side : 1) / OBJ_SCALE_ONE);
}

void ObjTextScaleBy(i32 *x, i32 *y, u32 xResolution, i32 unitsPerPixel)
{
    const TextStyleBlock &b = TextWorkStyle;
    // Taken in double because the sides of an empty box are too far apart for 32-bit subtraction.
    // That box gives a negative height and so scales to 0.
    const double h = (double)b.tsb_glyphBox[3] - (double)b.tsb_glyphBox[1];
    if (!(h > 0)) {
        *x = *y = 0;                    // a font box of no height scales to 0
        return;
    }
    const float inch = 0.013888889f;
    // Point size to whole pixels at 72 points per inch: 24 points at 300 dpi give 100. A vector as
    // tall as the font box then becomes 100 pixels' worth of object units.
    const double p = (double)(i64)((float)xResolution * (float)b.tsb_style.ts_pointSize * inch);
    const double u = unitsPerPixel, wd = b.tsb_style.ts_width;
    *x = (i32)((double)*x * p * u * wd / (h * 100.0));
    *y = (i32)(p * (double)*y * u / h);
}
