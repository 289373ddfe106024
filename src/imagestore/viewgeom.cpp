// viewgeom.cpp - view geometry, per-axis maps and coordinate conversions.
//
// Products of zoom terms and coordinates are formed in 64 bits: a scroll
// position of a large image at a high zoom times a 16-bit ratio term
// overflows 32 bits.
#include "imagestore/viewgeom.h"
#include "shell/config.h"
#include "shell/mem.h"

// Converts points and rectangles between image, view and client coordinates. BuildDisplayMaps
// turns the zoom, origin and view bounds into one lookup table per axis; the converters read these
// tables and fall back on the zoom ratio for positions outside them. The tables must be allocated
// by ViewMapsAlloc first and rebuilt after a change of zoom, scroll or size, or the answers go
// stale. The YUp forms add only the flip between view rows and client rows. Fitting a size to a
// box and intersecting rectangles are independent helpers that use no view record.
ZoomRatio ScreenAspectRatio(void)
{
    i32 v = DisplayAspect[1];
    return { (u16)(v > 0 && v <= 0xFFFF ? v : 100), 100 };
}

// All or nothing: if one table cannot be had, both are released and 0 is returned. The pointers
// are overwritten, so a record that already has maps must free them first.
int ViewMapsAlloc(VirtualImage *vi)
{
    vi->vi_columnMap = (u16 *)MemCalloc(VIEW_MAP_MAX, sizeof(u16));
    vi->vi_rowMap = (u16 *)MemCalloc(VIEW_MAP_MAX, sizeof(u16));
    if (!vi->vi_columnMap || !vi->vi_rowMap) {
        ViewMapsFree(vi);
        return 0;
    }
    return 1;
}

void ViewMapsFree(VirtualImage *vi)
{
    MemFree(vi->vi_columnMap);
    MemFree(vi->vi_rowMap);
    vi->vi_columnMap = nullptr;
    vi->vi_rowMap = nullptr;
    // With the counts at zero the converters take their ratio path and never touch the freed
    // tables.
    vi->vi_columnMapCount = vi->vi_rowMapCount = 0;
}

// Integer division truncating toward zero of 64-bit values, as the
// conversions specify (C++ already truncates toward zero).
static i32 DivTrunc(i64 a, i64 b)
{
    // A zero divisor gives 0 instead of a division fault, which covers records whose zoom terms
    // are not set.
    return b ? (i32)(a / b) : 0;
}

// num view pixels show den image pixels: at 2:1, image column 10 lies 20 view columns from the
// origin.
struct AxisRatio { i64 num, den; };

// Only the x zoom is compared, and its answer decides the ratio of both axes. At page zoom they
// use the page size over the image size, for example 333 over 1000, so that the whole image spans
// the page exactly and not by a rounded zoom term.
static bool AtPageZoom(const VirtualImage *vi)
{
    return vi->vi_zoomX.num == vi->vi_pageZoom.num && vi->vi_zoomX.den == vi->vi_pageZoom.den;
}

static AxisRatio AxisX(const VirtualImage *vi)
{
    if (AtPageZoom(vi))
        return { (u16)vi->vi_pageWidth, (u16)vi->vi_width };
    return { vi->vi_zoomX.num, vi->vi_zoomX.den };
}

static AxisRatio AxisY(const VirtualImage *vi)
{
    if (AtPageZoom(vi))
        return { (u16)vi->vi_pageHeight, (u16)vi->vi_height };
    return { vi->vi_zoomY.num, vi->vi_zoomY.den };
}

// Gives the image column or row for each view position, rounded by half of num. At 2:1 from the
// origin the entries run 0, 1, 1, 2, 2; at 1:2 they run 0, 2, 4. The entries never decrease, which
// the binary search in MapSearchU16 relies on.
static void BuildAxisMap(u16 *map, i32 count, i32 first, i32 origin, AxisRatio r, u32 size)
{
    i64 last = size ? (i64)size - 1 : 0;
    for (i32 i = 0; i < count; ++i) {
        i64 v = r.num ? (r.den * ((i64)i + first - origin) + r.num / 2) / r.num : 0;
        if (v > last)
            v = last;
        // View positions before the origin show the image's first column or row, as those past its
        // end show the last.
        if (v < 0)
            v = 0;
        map[i] = (u16)v;
    }
}

static i32 ClampCount(i32 n)
{
    return n < 0 ? 0 : n > VIEW_MAP_MAX ? VIEW_MAP_MAX : n;
}

void BuildDisplayMaps(VirtualImage *vi)
{
    // The view bounds are inclusive, so 0 to 799 gives 800 entries. The clamp keeps the count
    // within the VIEW_MAP_MAX entries that were allocated.
    vi->vi_columnMapCount = ClampCount(vi->vi_viewRight - vi->vi_viewLeft + 1);
    vi->vi_rowMapCount = ClampCount(vi->vi_viewTop - vi->vi_viewBottom + 1);
    if (!vi->vi_columnMap || !vi->vi_rowMap)
        return;
    BuildAxisMap(vi->vi_columnMap, vi->vi_columnMapCount, vi->vi_viewLeft, vi->vi_origin.x,
                 AxisX(vi), vi->vi_width);
    BuildAxisMap(vi->vi_rowMap, vi->vi_rowMapCount, vi->vi_viewBottom, vi->vi_origin.y,
                 AxisY(vi), vi->vi_height);
    // The image's last column and row stay visible when the view reaches
    // the image's edge.
    if (vi->vi_extent.x == vi->vi_viewRight && vi->vi_columnMapCount > 0 && vi->vi_width)
        vi->vi_columnMap[vi->vi_columnMapCount - 1] = (u16)(vi->vi_width - 1);
    // For example, 100 rows at 1:4 fill 25 view rows whose last entry would be 96; it becomes 99.
    if (vi->vi_extent.y == vi->vi_viewTop && vi->vi_rowMapCount > 0 && vi->vi_height)
        vi->vi_rowMap[vi->vi_rowMapCount - 1] = (u16)(vi->vi_height - 1);
}

// Binary search that returns the last index probed. A nonzero difference means the value is not in
// the map and the index is only next to its place; among equal entries any one may be hit. A count
// of 0 gives index 0 with difference 0, which looks like a match, so callers test for an empty map
// first.
i32 MapSearchU16(i32 value, const u16 *map, i32 count, i32 *difference)
{
    i32 lo = 0, hi = count - 1, mid = 0, diff = 0;
    while (hi >= lo) {
        mid = (lo + hi) / 2;
        diff = value - (i32)map[mid];
        if (diff < 0)
            hi = mid - 1;
        else if (diff > 0)
            lo = mid + 1;
        else
            break;
    }
    if (difference)
        *difference = diff;
    return mid;
}

// Image to view along one axis. Returns true when the coordinate lay
// within the map; `out` is the view coordinate, extrapolated otherwise.
static bool AxisImageToView(i32 image, const u16 *map, i32 count, i32 first, i32 origin,
                            AxisRatio r, i32 *out)
{
    if (map && count > 0 && image >= (i32)map[0] && image <= (i32)map[count - 1]) {
        i32 diff = 0;
        i32 i = MapSearchU16(image, map, count, &diff);
        // A reduced view skips image columns: with entries 0, 4, 8, image column 3 is not found,
        // and the walk ends on the first entry not below it, the 4 at index 1.
        if (diff != 0) {
            while (i < count - 1 && (i32)map[i] < image)
                ++i;
        } else {
            // An enlarged view repeats columns: with 0, 1, 1, 2, 2 the search for 1 hits index 2,
            // and stepping back gives index 1, the first view column of that pixel.
            while (i > 0 && map[i - 1] == map[i])
                --i;
        }
        *out = first + i;
        return true;
    }
    *out = origin + DivTrunc(r.num * image + r.den / 2, r.den);
    // The ratio result is still a usable position beyond the view; only the return value tells it
    // from a mapped one.
    return false;
}

// View to image along one axis.
static bool AxisViewToImage(i32 view, const u16 *map, i32 count, i32 first, i32 origin,
                            AxisRatio r, i32 *out)
{
    i64 index = (i64)view - first;
    if (map && index >= 0 && index < count) {
        *out = map[index];
        return true;
    }
    *out = DivTrunc(r.den * ((i64)view - origin) + r.num / 2, r.num);
    // Unlike a map entry this result is not clamped to the image: at 2:1 with origin 0, view
    // column -10 gives (-10 + 1) / 2 = -4.
    return false;
}

// Both axes are converted even if the first lies outside, so *view is complete whatever is
// returned.
int ImageToWindowPoint(const VirtualImage *vi, const PvPoint *image, PvPoint *view)
{
    bool x = AxisImageToView(image->x, vi->vi_columnMap, vi->vi_columnMapCount, vi->vi_viewLeft,
                             vi->vi_origin.x, AxisX(vi), &view->x);
    bool y = AxisImageToView(image->y, vi->vi_rowMap, vi->vi_rowMapCount, vi->vi_viewBottom,
                             vi->vi_origin.y, AxisY(vi), &view->y);
    return x && y ? 1 : 0;
}

int WindowToImagePoint(const VirtualImage *vi, const PvPoint *view, PvPoint *image)
{
    bool x = AxisViewToImage(view->x, vi->vi_columnMap, vi->vi_columnMapCount, vi->vi_viewLeft,
                             vi->vi_origin.x, AxisX(vi), &image->x);
    bool y = AxisViewToImage(view->y, vi->vi_rowMap, vi->vi_rowMapCount, vi->vi_viewBottom,
                             vi->vi_origin.y, AxisY(vi), &image->y);
    return x && y ? 1 : 0;
}

int ImageToWindowPointYUp(const VirtualImage *vi, const PvPoint *image, PvPoint *client)
{
    PvPoint view;
    int inside = ImageToWindowPoint(vi, image, &view);
    client->x = view.x;
    client->y = vi->vi_viewTop - view.y;
    return inside;
}

int WindowToImagePointYUp(const VirtualImage *vi, const PvPoint *client, PvPoint *image)
{
    PvPoint view = { client->x, vi->vi_viewTop - client->y };
    return WindowToImagePoint(vi, &view, image);
}

// Gives null and leaves *image unchanged for a point outside the view or the maps; the local p
// keeps an extrapolated result from reaching the caller.
PvPoint *WindowToImagePointInView(const VirtualImage *vi, const PvPoint *view, PvPoint *image)
{
    if (view->x < vi->vi_viewLeft || view->x > vi->vi_viewRight ||
        view->y < vi->vi_viewBottom || view->y > vi->vi_viewTop)
        return nullptr;
    PvPoint p;
    if (!WindowToImagePoint(vi, view, &p))
        return nullptr;
    *image = p;
    return image;
}

PvPoint *ImageToWindowPointInViewYUp(const VirtualImage *vi, const PvPoint *image, PvPoint *client)
{
    PvPoint view;
    if (!ImageToWindowPoint(vi, image, &view))
        return nullptr;
    client->x = view.x;
    client->y = vi->vi_viewTop - view.y;
    return client;
}

// Image rectangles include their right and bottom edges, client ones exclude them, and the
// vertical order flips. At 1:1 with the origin at 0 and the view's top at 99, {0, 0, 9, 9} becomes
// {0, 90, 10, 100}.
int ImageToWindowRectYUp(const VirtualImage *vi, const PvRect *image, PvRect *client)
{
    PvPoint a = { image->left, image->top }, b = { image->right, image->bottom };
    PvPoint ca, cb;
    int ina = ImageToWindowPointYUp(vi, &a, &ca);
    int inb = ImageToWindowPointYUp(vi, &b, &cb);
    *client = { ca.x, cb.y, cb.x + 1, ca.y + 1 };
    return ina && inb ? 1 : 0;
}

// The reverse: taking 1 from the excluded edges first turns {0, 90, 10, 100} back into {0, 0, 9,
// 9}.
int WindowToImageRectYUp(const VirtualImage *vi, const PvRect *client, PvRect *image)
{
    PvPoint a = { client->left, client->bottom - 1 }, b = { client->right - 1, client->top };
    PvPoint ia, ib;
    int ina = WindowToImagePointYUp(vi, &a, &ia);
    int inb = WindowToImagePointYUp(vi, &b, &ib);
    *image = { ia.x, ia.y, ib.x, ib.y };
    return ina && inb ? 1 : 0;
}

void FitSizeToBox(i32 width, i32 height, i32 *boxWidth, i32 *boxHeight,
                  double screenAspect, double pixelAspect, double *sxOut, double *syOut)
{
    double sx = 1.0, sy = 1.0;
    if (*boxWidth > width)
        *boxWidth = width;
    if (*boxHeight > height)
        *boxHeight = height;
    // With a size or pixel aspect of zero or less, the box is only limited to the image and both
    // scales stay 1.
    if (width > 0 && height > 0 && *boxWidth > 0 && *boxHeight > 0 && pixelAspect > 0) {
        // The full box width is tried first and the height derived from it; if that is too tall,
        // the box height is kept and the width derived. With equal aspects, 3000 by 4000 in 800 by
        // 800 would need 1067 rows, so it becomes 600 by 800 at a scale of 5.
        double q = screenAspect / pixelAspect;
        sx = (double)width / *boxWidth;
        i32 newHeight = (i32)((double)height / sx / q + 0.5);
        if (newHeight <= *boxHeight) {
            if (newHeight == 0)
                newHeight = height;
            sy = (double)height / newHeight;
            *boxHeight = newHeight;
        } else {
            sy = (double)height / *boxHeight;
            i32 newWidth = (i32)((double)width / sy * q + 0.5);
            if (newWidth == 0)
                newWidth = width;
            sx = (double)width / newWidth;
            *boxWidth = newWidth;
        }
    }
    if (sxOut)
        *sxOut = sx;
    if (syOut)
        *syOut = sy;
}

int RectIntersect(const PvRect *a, const PvRect *b, PvRect *out)
{
    if (!b) {
        if (out)
            *out = *a;
        return 1;
    }
    // Edges are inclusive, so spans 0 to 9 and 9 to 20 still meet in column 9. When the rectangles
    // are disjoint, *out is left as it was.
    if (a->right < b->left || b->right < a->left || a->bottom < b->top || b->bottom < a->top)
        return 0;
    if (out) {
        // Built in a local so that out may be the same rectangle as a or b.
        PvRect r;
        r.left = a->left > b->left ? a->left : b->left;
        r.top = a->top > b->top ? a->top : b->top;
        r.right = a->right < b->right ? a->right : b->right;
        r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
        *out = r;
    }
    return 1;
}
