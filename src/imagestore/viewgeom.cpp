// viewgeom.cpp - view geometry, per-axis maps and coordinate conversions.
//
// Products of zoom terms and coordinates are formed in 64 bits: a scroll
// position of a large image at a high zoom times a 16-bit ratio term
// overflows 32 bits.
#include "imagestore/viewgeom.h"
#include "shell/mem.h"

ZoomRatio ScreenAspect = { 0, 100 };

int ViewMapsAlloc(ViewGeometry *vg)
{
    vg->vg_columnMap = (u16 *)MemCalloc(VIEW_MAP_MAX, sizeof(u16));
    vg->vg_rowMap = (u16 *)MemCalloc(VIEW_MAP_MAX, sizeof(u16));
    if (!vg->vg_columnMap || !vg->vg_rowMap) {
        ViewMapsFree(vg);
        return 0;
    }
    return 1;
}

void ViewMapsFree(ViewGeometry *vg)
{
    MemFree(vg->vg_columnMap);
    MemFree(vg->vg_rowMap);
    vg->vg_columnMap = nullptr;
    vg->vg_rowMap = nullptr;
    vg->vg_columnMapCount = vg->vg_rowMapCount = 0;
}

// Integer division truncating toward zero of 64-bit values, as the
// conversions specify (C++ already truncates toward zero).
static i32 DivTrunc(i64 a, i64 b)
{
    return b ? (i32)(a / b) : 0;
}

struct AxisRatio { i64 num, den; };

static bool AtPageZoom(const ViewGeometry *vg)
{
    return vg->vg_zoomX.num == vg->vg_pageZoom.num && vg->vg_zoomX.den == vg->vg_pageZoom.den;
}

static AxisRatio AxisX(const ViewGeometry *vg)
{
    if (AtPageZoom(vg))
        return { (u16)vg->vg_pageWidth, (u16)vg->vg_width };
    return { vg->vg_zoomX.num, vg->vg_zoomX.den };
}

static AxisRatio AxisY(const ViewGeometry *vg)
{
    if (AtPageZoom(vg))
        return { (u16)vg->vg_pageHeight, (u16)vg->vg_height };
    return { vg->vg_zoomY.num, vg->vg_zoomY.den };
}

static void BuildAxisMap(u16 *map, i32 count, i32 first, i32 origin, AxisRatio r, u32 size)
{
    i64 last = size ? (i64)size - 1 : 0;
    for (i32 i = 0; i < count; ++i) {
        i64 v = r.num ? (r.den * ((i64)i + first - origin) + r.num / 2) / r.num : 0;
        if (v > last)
            v = last;
        if (v < 0)
            v = 0;
        map[i] = (u16)v;
    }
}

static i32 ClampCount(i32 n)
{
    return n < 0 ? 0 : n > VIEW_MAP_MAX ? VIEW_MAP_MAX : n;
}

void BuildDisplayMaps(ViewGeometry *vg)
{
    vg->vg_columnMapCount = ClampCount(vg->vg_viewRight - vg->vg_viewLeft + 1);
    vg->vg_rowMapCount = ClampCount(vg->vg_viewTop - vg->vg_viewBottom + 1);
    if (!vg->vg_columnMap || !vg->vg_rowMap)
        return;
    BuildAxisMap(vg->vg_columnMap, vg->vg_columnMapCount, vg->vg_viewLeft, vg->vg_origin.x,
                 AxisX(vg), vg->vg_width);
    BuildAxisMap(vg->vg_rowMap, vg->vg_rowMapCount, vg->vg_viewBottom, vg->vg_origin.y,
                 AxisY(vg), vg->vg_height);
    // The image's last column and row stay visible when the view reaches
    // the image's edge.
    if (vg->vg_extent.x == vg->vg_viewRight && vg->vg_columnMapCount > 0 && vg->vg_width)
        vg->vg_columnMap[vg->vg_columnMapCount - 1] = (u16)(vg->vg_width - 1);
    if (vg->vg_extent.y == vg->vg_viewTop && vg->vg_rowMapCount > 0 && vg->vg_height)
        vg->vg_rowMap[vg->vg_rowMapCount - 1] = (u16)(vg->vg_height - 1);
}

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
        if (diff != 0) {
            while (i < count - 1 && (i32)map[i] < image)
                ++i;
        } else {
            while (i > 0 && map[i - 1] == map[i])
                --i;
        }
        *out = first + i;
        return true;
    }
    *out = origin + DivTrunc(r.num * image + r.den / 2, r.den);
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
    return false;
}

int ImageToWindowPoint(const ViewGeometry *vg, const PvPoint *image, PvPoint *view)
{
    bool x = AxisImageToView(image->x, vg->vg_columnMap, vg->vg_columnMapCount, vg->vg_viewLeft,
                             vg->vg_origin.x, AxisX(vg), &view->x);
    bool y = AxisImageToView(image->y, vg->vg_rowMap, vg->vg_rowMapCount, vg->vg_viewBottom,
                             vg->vg_origin.y, AxisY(vg), &view->y);
    return x && y ? 1 : 0;
}

int WindowToImagePoint(const ViewGeometry *vg, const PvPoint *view, PvPoint *image)
{
    bool x = AxisViewToImage(view->x, vg->vg_columnMap, vg->vg_columnMapCount, vg->vg_viewLeft,
                             vg->vg_origin.x, AxisX(vg), &image->x);
    bool y = AxisViewToImage(view->y, vg->vg_rowMap, vg->vg_rowMapCount, vg->vg_viewBottom,
                             vg->vg_origin.y, AxisY(vg), &image->y);
    return x && y ? 1 : 0;
}

int ImageToWindowPointYUp(const ViewGeometry *vg, const PvPoint *image, PvPoint *client)
{
    PvPoint view;
    int inside = ImageToWindowPoint(vg, image, &view);
    client->x = view.x;
    client->y = vg->vg_viewTop - view.y;
    return inside;
}

int WindowToImagePointYUp(const ViewGeometry *vg, const PvPoint *client, PvPoint *image)
{
    PvPoint view = { client->x, vg->vg_viewTop - client->y };
    return WindowToImagePoint(vg, &view, image);
}

PvPoint *WindowToImagePointInView(const ViewGeometry *vg, const PvPoint *view, PvPoint *image)
{
    if (view->x < vg->vg_viewLeft || view->x > vg->vg_viewRight ||
        view->y < vg->vg_viewBottom || view->y > vg->vg_viewTop)
        return nullptr;
    PvPoint p;
    if (!WindowToImagePoint(vg, view, &p))
        return nullptr;
    *image = p;
    return image;
}

PvPoint *ImageToWindowPointInViewYUp(const ViewGeometry *vg, const PvPoint *image, PvPoint *client)
{
    PvPoint view;
    if (!ImageToWindowPoint(vg, image, &view))
        return nullptr;
    client->x = view.x;
    client->y = vg->vg_viewTop - view.y;
    return client;
}

int ImageToWindowRectYUp(const ViewGeometry *vg, const PvRect *image, PvRect *client)
{
    PvPoint a = { image->left, image->top }, b = { image->right, image->bottom };
    PvPoint ca, cb;
    int ina = ImageToWindowPointYUp(vg, &a, &ca);
    int inb = ImageToWindowPointYUp(vg, &b, &cb);
    *client = { ca.x, cb.y, cb.x + 1, ca.y + 1 };
    return ina && inb ? 1 : 0;
}

int WindowToImageRectYUp(const ViewGeometry *vg, const PvRect *client, PvRect *image)
{
    PvPoint a = { client->left, client->bottom - 1 }, b = { client->right - 1, client->top };
    PvPoint ia, ib;
    int ina = WindowToImagePointYUp(vg, &a, &ia);
    int inb = WindowToImagePointYUp(vg, &b, &ib);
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
    if (width > 0 && height > 0 && *boxWidth > 0 && *boxHeight > 0 && pixelAspect > 0) {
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
    if (a->right < b->left || b->right < a->left || a->bottom < b->top || b->bottom < a->top)
        return 0;
    if (out) {
        PvRect r;
        r.left = a->left > b->left ? a->left : b->left;
        r.top = a->top > b->top ? a->top : b->top;
        r.right = a->right < b->right ? a->right : b->right;
        r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
        *out = r;
    }
    return 1;
}
