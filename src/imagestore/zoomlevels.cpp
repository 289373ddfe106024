// zoomlevels.cpp - zoom levels, zoom and scroll arithmetic.
//
// Zoomed sizes, anchors and scroll positions are formed in 64 bits: a
// 65,535-pixel image at 8:1 times a 16-bit ratio term overflows 32 bits.
#include "imagestore/zoomlevels.h"
#include "imagestore/viewgeom.h"
#include <cstdio>
#include <numeric>

// Keeps the zoom list and works out zoomed sizes, positions and scroll-bar values without touching
// a window. ZoomBuildLevels copies the template, places the page ratio and trims the end;
// ZoomApplyGeometry picks from that list and rewrites the record's ratios, origin and extent. The
// scroll functions read the same origin and extent: ScrollDeltaForCode proposes a move and
// ScrollClampDelta limits it. The table, its count and the index are global, so they describe one
// image at a time and must be rebuilt for another.
const ZoomRatio ZoomTemplate[ZOOM_LEVELS] = {
    { 8, 1 }, { 4, 1 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 1, 6 }, { 1, 8 },
    { 1, 12 }, { 1, 16 }, { 1, 24 }, { 1, 32 }, { 1, 48 }, { 1, 64 }, { 1, 96 }, { 1, 128 },
    { 1, 256 }, { 1, 512 }, { 0, 0 },
};
// Has one slot more than the 19 template levels, for a page ratio that is inserted.
ZoomRatio ZoomTable[ZOOM_LEVELS];
i32 ZoomCount;
i32 ZoomIndex;
// ScrollStep is a configuration key (shell/config.h).
i32 Correct1To1;

// Compares the terms and not the values: 2:4 and 1:2 count as different.
static bool SameRatio(ZoomRatio a, ZoomRatio b) { return a.num == b.num && a.den == b.den; }

static u32 ScreenAspectNum(void) { return ScreenAspectRatio().num; }

// {==== the level list =======================================================

// Where the page ratio goes: its index, and whether it replaces the level
// there instead of being inserted.
static i32 PagePlace(const VirtualImage *vi, bool *replace)
{
    u32 p = vi->vi_pageZoom.num, q = vi->vi_pageZoom.den;
    bool aspectDiffers = vi->vi_pixelAspect.num != ScreenAspectNum();
    i32 i = 0;
    *replace = false;
    if (p == 0 || q == 0)
        return ZOOM_TEMPLATE_LEVELS;
    if (p < q) {
        u32 k = q / p;
        while (i < ZOOM_TEMPLATE_LEVELS && ZoomTable[i].num > 1)
            ++i;
        if (aspectDiffers && i < ZOOM_TEMPLATE_LEVELS)
            ++i;
        // A page ratio of 10:35 gives k 3 and goes in behind 1:3, while 10:40 gives k 4, divides
        // evenly and replaces 1:4.
        while (i < ZOOM_TEMPLATE_LEVELS && ZoomTable[i].den <= k)
            ++i;
        if (q % p == 0 && i > 0 && ZoomTable[i - 1].num == 1 && ZoomTable[i - 1].den == k) {
            *replace = true;
            return i - 1;
        }
        return i;
    }
    u32 k = p / q;
    while (i < ZOOM_TEMPLATE_LEVELS && ZoomTable[i].num > k)
        ++i;
    // A whole magnification replaces the equal level, while 5:2 gives k 2 and is inserted in front
    // of 2:1. When the pixel aspects differ, a page ratio equal to 1:1 is inserted too, so the
    // plain 1:1 stays in the list.
    if (p % q == 0 && i < ZOOM_TEMPLATE_LEVELS && ZoomTable[i].num == k && ZoomTable[i].den == 1 &&
        !(k == 1 && aspectDiffers)) {
        *replace = true;
    }
    return i;
}

i32 ZoomBuildLevels(const VirtualImage *vi)
{
    // PagePlace searches ZoomTable, so the template must be copied in first.
    for (int i = 0; i < ZOOM_LEVELS; ++i)
        ZoomTable[i] = ZoomTemplate[i];
    i32 count = ZOOM_TEMPLATE_LEVELS;
    bool replace = false;
    i32 at = PagePlace(vi, &replace);
    if (vi->vi_pageZoom.num && vi->vi_pageZoom.den) {
        if (replace) {
            ZoomTable[at] = vi->vi_pageZoom;
        } else {
            // Works from the back so that no level is overwritten before it has moved.
            for (i32 i = ZOOM_TEMPLATE_LEVELS; i > at; --i)
                ZoomTable[i] = ZoomTable[i - 1];
            ZoomTable[at] = vi->vi_pageZoom;
            count = ZOOM_LEVELS;
        }
    }
    // Drop the reductions that would show the image below the minimum.
    bool rulers = (vi->vi_viewFlags & VIVIEW_RULERS) != 0;
    i64 minW = rulers ? 189 : 200, minH = rulers ? 188 : 200;
    i64 sa = ScreenAspectNum(), pa = vi->vi_pixelAspect.num ? vi->vi_pixelAspect.num : 100;
    // Stops at the first level that is large enough. With equal aspects and no rulers, a 1600 x
    // 1200 image loses 1:8 (200 x 150) and keeps 1:6 (267 x 200). An entry with num above 1, or
    // 1:1 itself, also ends the trimming.
    while (count > 1 && ZoomTable[count - 1].num == 1 && ZoomTable[count - 1].den > 1) {
        i64 n = ZoomTable[count - 1].den;
        i64 w = ((i64)vi->vi_width + n / 2) / n;
        i64 h = ((i64)vi->vi_height * pa + sa * n / 2) / (sa * n);
        if (w >= minW && h >= minH)
            break;
        --count;
    }
    ZoomCount = count;
    // A ratio that is not in the list leaves ZoomIndex as it was.
    for (i32 i = 0; i < count; ++i)
        if (SameRatio(ZoomTable[i], vi->vi_zoomX)) {
            ZoomIndex = i;
            break;
        }
    return count;
}

void ZoomLevelLabel(const VirtualImage *vi, i32 i, char *out, size_t size)
{
    if (i < 0 || i >= ZOOM_LEVELS) {
        if (size)
            out[0] = 0;
        return;
    }
    // Tested first, so a page ratio that took the place of 1:4 still reads PAGE.
    if (SameRatio(ZoomTable[i], vi->vi_pageZoom))
        snprintf(out, size, "PAGE");
    else
        snprintf(out, size, "%u:%u", ZoomTable[i].num, ZoomTable[i].den);
}

// }====

// {==== applying a zoom ======================================================

static i32 FindLevel(ZoomRatio z)
{
    for (i32 i = 0; i < ZoomCount; ++i)
        if (SameRatio(ZoomTable[i], z))
            return i;
    return -1;
}

// The vertical ratio with pixel-aspect correction, kept within 16 bits:
// the products are reduced by their common divisor, and scaled down only
// when they still do not fit.
static ZoomRatio CorrectedRatio(ZoomRatio z, u32 pixelAspect, u32 screenAspect)
{
    // A zoom of 1:2 with aspects 120 and 100 gives 120:200, which reduces to 3:5.
    u64 num = (u64)z.num * pixelAspect, den = (u64)z.den * screenAspect;
    u64 g = std::gcd(num, den);
    if (g) {
        num /= g;
        den /= g;
    }
    while (num > 0xFFFF || den > 0xFFFF) {
        // Rounding up keeps a nonzero term from reaching 0.
        num = (num + 1) / 2;
        den = (den + 1) / 2;
    }
    if (!num) num = 1;
    if (!den) den = 1;
    return { (u16)num, (u16)den };
}

static i64 Zoomed(i64 size, ZoomRatio z)
{
    // Adding half the divisor rounds to the nearest pixel: 1001 at 1:2 gives 501.
    return z.den ? ((i64)z.num * size + z.den / 2) / z.den : size;
}

// Scales the anchor's distance from the origin and shifts the image until that point is at the
// middle of the view. Origin 0, extent 99, anchor 30, view 100 and a new size of 200 give a 60 and
// d 10: the origin becomes -10, the extent 189, and the anchor lies at -10 + 60 = 50.
static void AnchorAxis(i32 &origin, i32 &extent, i64 oldSize, i64 newSize, i32 anchor, i32 viewSize)
{
    if (oldSize <= 0)
        oldSize = 1;
    i64 half = (i64)(viewSize / 2) - origin;
    i64 rel = (i64)anchor - origin;
    i64 a = (newSize * rel + oldSize / 2) / oldSize;
    i64 d = a - half;
    extent = (i32)(extent + newSize - oldSize - d);
    origin = (i32)(origin - d);
}

int ZoomApplyGeometry(VirtualImage *vi, int command, i32 index, PvPoint anchor, i32 viewW, i32 viewH)
{
    ZoomRatio z = vi->vi_zoomX;
    switch (command) {
    case ZOOM_CMD_PAGE:
        if (SameRatio(z, vi->vi_pageZoom))
            return 0;
        z = vi->vi_pageZoom;
        if (FindLevel(z) >= 0)
            ZoomIndex = FindLevel(z);
        break;
    case ZOOM_CMD_1TO1:
        if (z.num == 1 && z.den == 1)
            return 0;
        z = { 1, 1 };
        if (FindLevel(z) >= 0)
            ZoomIndex = FindLevel(z);
        break;
    case ZOOM_CMD_SELECT:
        if (index == ZoomIndex || index < 0 || index >= ZoomCount)
            return 0;
        ZoomIndex = index;
        z = ZoomTable[index];
        break;
    case ZOOM_CMD_IN:
        if (ZoomIndex <= 0)
            return 0;
        z = ZoomTable[--ZoomIndex];
        break;
    case ZOOM_CMD_OUT:
        if (ZoomIndex >= ZoomCount - 1)
            return 0;
        z = ZoomTable[++ZoomIndex];
        break;
    // Another command keeps the current ratio and runs through the geometry again.
    default:
        break;
    }
    if (!z.num || !z.den)
        return 0;
    vi->vi_zoomX = z;
    // The old size must be taken before origin and extent are rewritten. Both ends belong to the
    // image, hence the + 1.
    i64 oldW = (i64)vi->vi_extent.x - vi->vi_origin.x + 1;
    i64 oldH = (i64)vi->vi_extent.y - vi->vi_origin.y + 1;
    // The page view ignores the anchor: it starts at 0,0, and its vertical ratio comes from the
    // page and image heights instead of the pixel aspect.
    if (SameRatio(z, vi->vi_pageZoom)) {
        vi->vi_zoomY = { (u16)vi->vi_pageHeight, (u16)vi->vi_height };
        vi->vi_origin = { 0, 0 };
        vi->vi_extent = { vi->vi_pageWidth - 1, vi->vi_pageHeight - 1 };
        return 1;
    }
    vi->vi_zoomY = z;
    if (!(z.num == 1 && z.den == 1 && !Correct1To1))
        vi->vi_zoomY = CorrectedRatio(z, vi->vi_pixelAspect.num ? vi->vi_pixelAspect.num : 100,
                                      ScreenAspectNum());
    i64 newW = Zoomed(vi->vi_width, vi->vi_zoomX);
    i64 newH = Zoomed(vi->vi_height, vi->vi_zoomY);
    if (newW < 1) newW = 1;
    if (newH < 1) newH = 1;
    AnchorAxis(vi->vi_origin.x, vi->vi_extent.x, oldW, newW, anchor.x, viewW);
    AnchorAxis(vi->vi_origin.y, vi->vi_extent.y, oldH, newH, anchor.y, viewH);
    return 1;
}

// }====

// {==== zoom to a rectangle ==================================================

i32 ZoomFitLevel(const VirtualImage *vi, const PvRect *r, bool shift, i32 viewW, i32 viewH)
{
    i32 w = r->right - r->left, h = r->bottom - r->top;
    // The stepped index is not limited here; ZOOM_CMD_SELECT refuses one outside the list.
    if (w < 10 || h < 10)
        return shift ? ZoomIndex + 1 : ZoomIndex - 1;
    ZoomRatio zx = vi->vi_zoomX, zy = vi->vi_zoomY;
    if (!zx.num || !zx.den || !zy.num || !zy.den)
        return -1;
    i64 iw, ih;
    // Converts the rectangle to image pixels: 50 wide at 1:4 covers 200. The image's origin drops
    // out because just the size matters.
    if (zx.num <= zx.den)
        iw = (i64)(zx.den / zx.num) * w;
    else
        iw = (i64)r->right * zx.den / zx.num - (i64)r->left * zx.den / zx.num;
    if (zy.num <= zy.den)
        ih = (i64)(zy.den / zy.num) * h;
    else
        ih = (i64)r->bottom * zy.den / zy.num - (i64)r->top * zy.den / zy.num;
    i32 current = -1;
    for (i32 i = 0; i < ZOOM_LEVELS; ++i)
        if (SameRatio(ZoomTable[i], zx)) {
            current = i;
            break;
        }
    if (current < 0)
        return -1;
    // Walks towards larger magnifications until the rectangle would reach the view's size, then
    // steps back one. In a 640 x 480 view, 400 x 320 image pixels still fit at 1:1 but make 800 at
    // 2:1, so the 1:1 level is returned.
    for (i32 level = current - 1; level >= 0; --level) {
        ZoomRatio z = ZoomTable[level];
        if (!z.den)
            continue;
        i64 sw = (iw / z.den) * z.num, sh = (ih / z.den) * z.num;
        if (sw >= viewW || sh >= viewH)
            return level == 0 ? 0 : level + 1;
    }
    return 0;
}

// }====

// {==== scrolling ============================================================

i32 ScrollClampDelta(i32 delta, i32 origin, i32 extent, i32 edge)
{
    i64 d = delta;
    // With origin -30 a delta of -50 is cut to -30, which brings the origin exactly to 0.
    if (d < 0 && (i64)origin - d > 0)
        d = origin;
    if (d > 0 && (i64)extent - d < edge)
        d = (i64)extent - edge;
    // An image smaller than the view can make the limit point the other way; then it does not move
    // at all.
    if ((delta < 0 && d > 0) || (delta > 0 && d < 0))
        d = 0;
    return (i32)d;
}

i32 ScrollDeltaForCode(const VirtualImage *vi, bool vertical, int code, i32 position)
{
    i32 viewW = vi->vi_viewRight - vi->vi_viewLeft + 1;
    i32 viewH = vi->vi_viewTop - vi->vi_viewBottom + 1;
    i32 step = ScrollStep > 0 ? ScrollStep : 8;
    i32 line = (vertical ? viewH : viewW) / step;
    i32 page = vertical ? viewH : viewW;
    i32 sign = vertical ? -1 : 1;   // up on the screen is up in the view
    switch (code) {
    case SCROLL_LINEUP: return -sign * line;
    case SCROLL_LINEDOWN: return sign * line;
    case SCROLL_PAGEUP: return -sign * page;
    case SCROLL_PAGEDOWN: return sign * page;
    case SCROLL_THUMBPOSITION:
        // Chosen so that subtracting the delta ends at the bar's position: the vertical origin
        // becomes position, the horizontal one -position.
        return vertical ? (i32)((i64)vi->vi_origin.y - position) : (i32)((i64)position + vi->vi_origin.x);
    }
    return 0;
}

ScrollBarState ScrollBarFor(const VirtualImage *vi, bool vertical)
{
    ScrollBarState s = {};
    if (!vertical) {
        i32 viewW = vi->vi_viewRight - vi->vi_viewLeft + 1;
        i64 zoomed = (i64)vi->vi_extent.x - vi->vi_origin.x + 1;
        // An image that fits but has been moved away from 0 gets a bar too.
        s.sb_needed = vi->vi_origin.x != 0 || zoomed > viewW;
        s.sb_min = 0;
        s.sb_max = (i32)((i64)vi->vi_extent.x - viewW + 1 - vi->vi_origin.x);
        s.sb_pos = -vi->vi_origin.x;
    } else {
        i32 viewH = vi->vi_viewTop - vi->vi_viewBottom + 1;
        i64 zoomed = (i64)vi->vi_extent.y - vi->vi_origin.y + 1;
        s.sb_needed = vi->vi_origin.y != 0 || zoomed > viewH;
        // This is the view height less the zoomed height: 480 and 1000 give a range of -520 to 0.
        // Position 0 shows the bottom of the image.
        s.sb_min = (i32)((i64)viewH - 1 - vi->vi_extent.y + vi->vi_origin.y);
        s.sb_max = 0;
        s.sb_pos = vi->vi_origin.y;
    }
    return s;
}

// }====
