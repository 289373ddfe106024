// imglayout_win.cpp - size and place of an image edit window over its
// image: the page fit, the child and its view, scroll bars and centring,
// and the miniature of a minimized window.
#include "imagestore/imgwin.h"
#include "imagestore/display.h"
#include "imagestore/guides.h"
#include "imagestore/vimage.h"
#include "imagestore/viewgeom.h"
#include "imagestore/zoom.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"

static VirtualImage *RecordOf(HWND window)
{
    return window ? (VirtualImage *)GetWindowLongPtrA(window, IMGWIN_LONG_RECORD) : nullptr;
}

// A ratio with a zero denominator counts as 1.0 instead of dividing by zero; { 120, 100 } gives
// 1.2.
static double AspectValue(ZoomRatio r)
{
    return r.den ? (double)r.num / r.den : 1.0;
}

// Finds the size at which the whole image fits its allowed share of the MDI client and keeps it as
// page size and page zoom. With initialise 0 only these change; otherwise zoom, view, origin,
// extent and map counts are also reset to show the whole image at that size.
void FitImageWindow(VirtualImage *vi, int initialise)
{
    RECT client = { 0, 0, 640, 480 };
    if (MdiClientWindow)
        GetClientRect(MdiClientWindow, &client);
    int boxW = client.right, boxH = client.bottom;
    bool exact = false;
    // The percentage covers the whole window, so frame and caption come off to leave the client
    // area: 80 percent of 1000 with a frame of 8 gives 800 - 16 = 784.
    if (!FullScreenView) {
        boxW = FitPercent * client.right / 100 - 2 * GetSystemMetrics(SM_CXFRAME);
        boxH = FitPercent * client.bottom / 100 - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION);
    } else if ((i64)vi->vi_width <= boxW && (i64)vi->vi_height <= boxH) {
        boxW = (int)vi->vi_width;
        boxH = (int)vi->vi_height;
        exact = true;
    }
    if (vi->vi_viewFlags & VIVIEW_RULERS) {
        int rx = 0, ry = 0;
        RulerThickness(vi, &rx, &ry);
        boxW -= rx;
        boxH -= ry;
    }
    // Frames or rulers can use up a tiny client and leave zero or less. A box of at least 1 keeps
    // the fit and the modulo below valid.
    if (boxW < 1)
        boxW = 1;
    if (boxH < 1)
        boxH = 1;
    ZoomRatio screen = ScreenAspectRatio();
    if (!exact)
        FitSizeToBox((i32)vi->vi_width, (i32)vi->vi_height, &boxW, &boxH,
                     AspectValue(screen), AspectValue(vi->vi_pixelAspect), nullptr, nullptr);
    // The page zoom is shown pixels to image pixels. A 200 pixel box for a 1000 pixel image gives
    // 200:1000, which the next test turns into 1:5 because it divides evenly, provided the image
    // and screen aspect numerators agree.
    vi->vi_pageZoom = { (u16)boxW, (u16)vi->vi_width };
    if (boxW > 0 && vi->vi_width % (u32)boxW == 0 && vi->vi_pixelAspect.num == screen.num)
        vi->vi_pageZoom = { 1, (u16)(vi->vi_width / (u32)boxW) };
    vi->vi_pageWidth = boxW;
    vi->vi_pageHeight = boxH;
    if (!initialise)
        return;
    vi->vi_zoomX = vi->vi_pageZoom;
    vi->vi_zoomY = { (u16)boxH, (u16)vi->vi_height };
    vi->vi_viewLeft = vi->vi_viewBottom = 0;
    // Right and top name the last pixel, not the one after it: a box of 300 runs from 0 to 299.
    // The map counts below are true counts and take the full 300.
    vi->vi_viewRight = boxW - 1;
    vi->vi_viewTop = boxH - 1;
    vi->vi_origin = { 0, 0 };
    vi->vi_extent = { boxW - 1, boxH - 1 };
    vi->vi_columnMapCount = boxW;
    vi->vi_rowMapCount = boxH;
    vi->vi_mapFirstX = vi->vi_mapFirstY = 0;
    if (FullScreenView)
        vi->vi_windowFlags |= VIWIN_FSFIT;
}

static const DWORD ChildStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                WS_MAXIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

HWND CreateImageChild(VirtualImage *vi)
{
    // The client area should equal the fitted page, so the rectangle is grown by frame and
    // caption. Its left and top turn negative in this, which is why the size is taken as a
    // difference.
    RECT r = { 0, 0, vi->vi_pageWidth, vi->vi_pageHeight };
    AdjustWindowRectEx(&r, ChildStyle, FALSE, WS_EX_MDICHILD);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (vi->vi_viewFlags & VIVIEW_RULERS)
        RulerThickness(vi, &w, &h);
    RECT client = {};
    GetClientRect(MdiClientWindow, &client);
    int x = (client.right - w) / 2, y = (client.bottom - h) / 2;
    DWORD style = WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (FullScreenView)
        style = WS_VISIBLE | WS_MAXIMIZE | WS_OVERLAPPEDWINDOW;
    // Made by the MDI client, so that the window belongs to the user-
    // interface thread also when a queue's player thread asks for it (a
    // window dies with the thread that made it).
    MDICREATESTRUCTA mcs = { CHILD_CLASS, "", AppInstance, x, y, w, h, style, 0 };
    // WM_CREATE runs inside this send, so the view already exists and stands in the child's second
    // window long when the handle comes back. NewImageWindow relies on that.
    return (HWND)SendMessageA(MdiClientWindow, WM_MDICREATE, 0, (LPARAM)&mcs);
}

void CreateImageView(HWND child)
{
    // The child carries no record yet at WM_CREATE, so the global ruler setting decides and
    // RulerThickness is asked without an image.
    int rx = 0, ry = 0;
    if (GlobalRulersOn()) {
        RulersCreate(child);
        RulerThickness(nullptr, &rx, &ry);
    }
    RECT client;
    GetClientRect(child, &client);
    HWND view = CreateWindowExA(0, CHILDIMAGE_CLASS, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                rx, ry, client.right - rx, client.bottom - ry, child, nullptr, AppInstance, nullptr);
    SetWindowLongPtrA(child, IMGWIN_LONG_VIEW, (LONG_PTR)view);
    if (view)
        ShowWindow(view, SW_SHOW);
}

// Moves the image along one axis so that it never leaves empty space at
// the far side while part of it lies before the view, and its first pixel
// never lies past the view's start.
static void ClampAxis(i32 &origin, i32 &extent, i32 last)
{
    // Both steps move the two ends alike, so the zoomed size stays the same. Origin -300, extent
    // 99 and last 199 become -200 and 199. Origin -50, extent 99 first become 50 and 199, then the
    // second step pulls them back to 0 and 149.
    if (extent < last) {
        i32 d = last - extent;
        origin += d;
        extent += d;
    }
    if (origin > 0) {
        extent -= origin;
        origin = 0;
    }
}

// Fits the view into a client area whose width and height are packed in size. It clips the shown
// area to image and client, settles the scroll bars, centres the view, and only then rebuilds what
// depends on the final edges: clip region, display maps and cache. A child without a record just
// gets its rulers laid out.
void LayoutImageWindow(HWND child, UINT, WPARAM, LPARAM size, int redraw)
{
    VirtualImage *vi = RecordOf(child);
    bool rulers = vi ? (vi->vi_viewFlags & VIVIEW_RULERS) != 0 : GlobalRulersOn() != 0;
    if (!vi) {
        if (GlobalRulersOn())
            RulersLayout(child, 7);
        return;
    }
    HWND view = (HWND)vi->vi_viewWindow;
    int W = LOWORD(size), H = HIWORD(size);
    int rx = 0, ry = 0;
    if (rulers)
        RulerThickness(vi, &rx, &ry);
    int bw = GetSystemMetrics(SM_CXVSCROLL), bh = GetSystemMetrics(SM_CYHSCROLL);

    vi->vi_viewLeft = vi->vi_viewBottom = 0;
    // Extent minus origin is the index of the last zoomed column, so the view ends at the image or
    // at the client, whichever comes first. A zoomed width of 500 in a client of 400 with a ruler
    // of 20 gives 379.
    i32 right = vi->vi_extent.x - vi->vi_origin.x;
    if (right > W - rx - 1)
        right = W - rx - 1;
    vi->vi_viewRight = right;
    ClampAxis(vi->vi_origin.x, vi->vi_extent.x, vi->vi_viewRight);
    // While this flag is up, ViewOnPaint ends its paint without drawing, since edges, maps and
    // cache do not agree yet. It comes down after the cache is made anew.
    vi->vi_viewFlags |= VIVIEW_LAYOUT;
    int hbar = SetImageHScroll(view, vi);

    i32 top = vi->vi_extent.y - vi->vi_origin.y;
    if (top > H - ry - 1)
        top = H - ry - 1;
    vi->vi_viewTop = top;
    ClampAxis(vi->vi_origin.y, vi->vi_extent.y, vi->vi_viewTop);
    int vbar = SetImageVScroll(view, vi);

    int shownW = vi->vi_viewRight + 1, shownH = vi->vi_viewTop + 1;
    int borderW = 0, borderH = 0;
    LONG style = GetWindowLongA(view, GWL_STYLE);
    // The border is drawn only where at least 3 pixels stay free on both axes, so it never costs
    // image pixels. Full screen shows none.
    if (!FullScreenView && shownW < W - rx - 2 && shownH < H - ry - 2) {
        borderW = 2 * GetSystemMetrics(SM_CXBORDER);
        borderH = 2 * GetSystemMetrics(SM_CYBORDER);
        style |= WS_BORDER;
    } else {
        style &= ~WS_BORDER;
    }
    SetWindowLongA(view, GWL_STYLE, style);

    // Room for the bars: a shown bar takes its width from the view.
    if (vbar) {
        // Only the part of the bar that does not fit beside the image is taken from the view: with
        // a bar of 17 and 5 spare pixels the view loses 12.
        int spare = W - rx - shownW;
        if (spare >= 0 && spare < bw)
            vi->vi_viewRight -= bw - spare;
    }
    // The bars depend on each other: the vertical one may have narrowed the view, so the
    // horizontal one is asked again, and if shown it takes height, so the vertical one is asked
    // once more. A vertical bar already given room leaves spareW equal to bw, so its width is not
    // taken twice.
    hbar = SetImageHScroll(view, vi);
    if (hbar) {
        int spare = H - ry - shownH;
        if (spare >= 0 && spare < bh)
            vi->vi_viewTop -= bh - spare;
        vbar = SetImageVScroll(view, vi);
        if (vbar) {
            int spareW = W - rx - (vi->vi_viewRight + 1);
            if (spareW >= 0 && spareW < bw)
                vi->vi_viewRight -= bw - spareW;
        }
    }
    // In a very small client the bars can take more than there is; the view then keeps one pixel
    // on each axis.
    if (vi->vi_viewRight < vi->vi_viewLeft)
        vi->vi_viewRight = vi->vi_viewLeft;
    if (vi->vi_viewTop < vi->vi_viewBottom)
        vi->vi_viewTop = vi->vi_viewBottom;
    shownW = vi->vi_viewRight + 1;
    shownH = vi->vi_viewTop + 1;

    // The view is centred in what rulers and bars leave free. An axis that scrolls, or has no room
    // to spare, starts right at the ruler.
    int x0 = (W - rx - (vbar ? bw : 0) - shownW) / 2;
    int y0 = (H - ry - (hbar ? bh : 0) - shownH) / 2;
    if (x0 < 0 || (vi->vi_viewFlags & VIVIEW_HSCROLL))
        x0 = 0;
    if (y0 < 0 || (vi->vi_viewFlags & VIVIEW_VSCROLL))
        y0 = 0;
    x0 += rx;
    y0 += ry;
    int outerW = shownW + borderW + (vbar ? bw : 0);
    int outerH = shownH + borderH + (hbar ? bh : 0);

    if (vi->vi_clipRegion)
        DeleteObject((HRGN)vi->vi_clipRegion);
    // A region leaves out its right and bottom edges, while the view's last pixel is inclusive,
    // hence the + 1.
    vi->vi_clipRegion = CreateRectRgn(vi->vi_viewLeft, vi->vi_viewBottom, vi->vi_viewRight + 1, vi->vi_viewTop + 1);
    BuildDisplayMaps(vi);
    // SWP_FRAMECHANGED is needed for the WS_BORDER change above to take effect, as Windows keeps
    // the old frame until then.
    SetWindowPos(view, nullptr, x0, y0, outerW, outerH, SWP_NOZORDER | SWP_NOREDRAW | SWP_FRAMECHANGED);
    DisplayCacheRecreate(vi);
    vi->vi_viewFlags &= ~(u32)VIVIEW_LAYOUT;
    if (rulers)
        RulersLayout(child, 15);
    if (redraw)
        RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (rulers)
        RulersLayout(child, 23);
}

// Paints a minimized window's client area: the shown part of the image, scaled to fit and centred
// on the workspace colour. The whole area is built in memory and put out in one go; without a
// record or memory nothing is drawn.
void FillAppSpace(HWND child, PAINTSTRUCT *ps)
{
    VirtualImage *vi = RecordOf(child);
    RECT client;
    GetClientRect(child, &client);
    int cw = client.right, ch = client.bottom;
    if (!vi || cw <= 0 || ch <= 0)
        return;
    u32 *pixels = (u32 *)MemCalloc((size_t)cw * ch, 4);
    if (!pixels)
        return;
    COLORREF ws = GetSysColor(COLOR_APPWORKSPACE);
    // A COLORREF has red in its low byte, a 32-bit DIB pixel has blue there, so the channels are
    // put together anew.
    u32 fill = (u32)GetRValue(ws) << 16 | (u32)GetGValue(ws) << 8 | GetBValue(ws);
    for (int i = 0; i < cw * ch; ++i)
        pixels[i] = fill;
    int shownW = vi->vi_viewRight + 1, shownH = vi->vi_viewTop + 1;
    i64 pa = vi->vi_pixelAspect.num ? vi->vi_pixelAspect.num : 100;
    i64 sa = ScreenAspectRatio().num;
    // The miniature first takes the full width and derives its height from both pixel aspects,
    // adding half the divisor to round. With equal aspects, cw 100 and a shown area of 400 by 200,
    // mh is 50. If that is taller than the client, the height is fixed instead and the width
    // derived.
    int mw = cw, mh = shownW > 0 ? (int)((pa * cw * shownH + sa * shownW / 2) / (sa * shownW)) : ch;
    if (mh > ch) {
        mh = ch;
        mw = shownH > 0 ? (int)((sa * ch * shownW + pa * shownH / 2) / (pa * shownH)) : cw;
    }
    if (mw > cw) mw = cw;
    // Very long or narrow images can round to 0 here, and mw and mh are divisors below.
    if (mw < 1) mw = 1;
    if (mh < 1) mh = 1;
    int left = (cw - mw) / 2, topRow = (ch - mh) / 2;
    u32 *row = (u32 *)MemAlloc((size_t)shownW * 4);
    if (row) {
        // Whole-pixel and 1/256 steps per axis through the shown area.
        u32 stepX = (u32)(((u64)shownW << 8) / mw), stepY = (u32)(((u64)shownH << 8) / mh);
        for (int y = 0; y < mh; ++y) {
            // The steps are rounded down, so the index stays inside the source: 400 shown columns
            // over 100 give a step of 1024, and x = 99 reads column 396.
            int srcRow = (int)(((u64)y * stepY) >> 8);
            // The buffer runs top row first, as client rows do.
            DisplayReadBackRow(vi, row, 0, shownW - 1, srcRow);
            u32 *out = pixels + (size_t)(topRow + y) * cw + left;
            for (int x = 0; x < mw; ++x)
                out[x] = row[((u64)x * stepX) >> 8];
        }
        MemFree(row);
    }
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = cw;
    // A negative height makes the DIB run top row first, in the order in which pixels was filled.
    bmi.bmiHeader.biHeight = -ch;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(ps->hdc, 0, 0, cw, ch, 0, 0, 0, ch, pixels, &bmi, DIB_RGB_COLORS);
    MemFree(pixels);
}

// A window the full-screen view fitted to its image (window flag 0x400)
// comes back fitted to the MDI client: the page fit again, the window
// sized to the zoomed image with its frame and rulers, centred and never
// above or left of the client's corner.
void FitRestoreImageWindow(HWND child, int activate)
{
    if (!child || !MdiClientWindow)
        return;
    VirtualImage *vi = RecordOf(child);
    // A child without a record has nothing to fit, so it is only restored and, if asked,
    // activated.
    if (!vi) {
        SendMessageA(MdiClientWindow, WM_MDIRESTORE, (WPARAM)child, 0);
        if (activate)
            SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)child, 0);
        return;
    }
    FitImageWindow(vi, 1);
    // With inclusive ends this is the full zoomed size, as the fit above has just set it.
    RECT r = { 0, 0, vi->vi_extent.x - vi->vi_origin.x + 1, vi->vi_extent.y - vi->vi_origin.y + 1 };
    AdjustWindowRectEx(&r, ChildStyle, FALSE, WS_EX_MDICHILD);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (vi->vi_viewFlags & VIVIEW_RULERS)
        RulerThickness(vi, &w, &h);
    RECT client = {};
    GetClientRect(MdiClientWindow, &client);
    int x = (client.right - w) / 2, y = (client.bottom - h) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    // Restoring brings back the child's remembered normal place, so it has to come before
    // SetWindowPos, which then sets the fitted one.
    if (IsZoomed(child))
        SendMessageA(MdiClientWindow, WM_MDIRESTORE, (WPARAM)child, 0);
    SetWindowLongPtrA(child, GWL_STYLE, GetWindowLongPtrA(child, GWL_STYLE) & ~(LONG_PTR)WS_MAXIMIZE);
    SetWindowPos(child, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT inside;
    GetClientRect(child, &inside);
    // The layout is run directly with the client size the window really got, so it does not hang
    // on whether the move sent a WM_SIZE.
    LayoutImageWindow(child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(inside.right, inside.bottom), 1);
    if (activate)
        SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)child, 0);
    SetWindowTextA(child, BuildImageCaption(child));
    // Cleared last, because FitImageWindow sets this flag again when it runs in the full-screen
    // view.
    vi->vi_windowFlags &= ~(u32)VIWIN_FSFIT;
}
