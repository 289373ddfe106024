// zoom_win.cpp - the zoom level menu, zoom commands, the zoom and scroll
// tools and the scroll bars of image views.
//
// Every change of zoom or scroll position moves vi_origin/vi_extent, then
// rebuilds the view maps and repaints what the move exposed.
#include "imagestore/zoom.h"
#include "imagestore/display.h"
#include "imagestore/guides.h"
#include "imagestore/imgwin.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimage.h"
#include "imagestore/zoomlevels.h"
#include "rastertools/rtstartup.h"
#include "shell/toolbar.h"
#include "shell/toolbox.h"
#include "shell/colorbar.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

// Turns menu commands, mouse drags and scroll-bar messages on an image view into changes of zoom
// and position. The arithmetic is done in zoomlevels.cpp: ZoomApply hands it a command and an
// anchor, and the scrolling paths hand it a raw delta to limit before ScrollBy moves the image.
// The record is found through the view window. Level indexes refer to the shared zoom table, which
// ZoomBuildMenu refills for an image. Each tool keeps its drag state in a static struct from press
// to release.
enum { TOOL_SCROLL = 2101, TOOL_ZOOM = 2103, TOOL_BRUSH = 2104, BRUSH_OP_ZOOMED = 8 };

static VirtualImage *RecordOf(HWND window)
{
    return window ? (VirtualImage *)GetWindowLongPtrA(window, IMGWIN_LONG_RECORD) : nullptr;
}

static SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

// Both edges belong to the view, hence the + 1: left 0 and right 639 make 640. For the height the
// top is the larger number, as view y grows upwards.
static i32 ViewWidth(const VirtualImage *vi) { return vi->vi_viewRight - vi->vi_viewLeft + 1; }
static i32 ViewHeight(const VirtualImage *vi) { return vi->vi_viewTop - vi->vi_viewBottom + 1; }

// {==== level menu ===========================================================

void ZoomBuildMenu(HWND view, HMENU menu)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi)
        return;
    // Done before the menu is looked up, so the level table follows the image even when there is
    // no menu to fill.
    ZoomBuildLevels(vi);
    HMENU viewMenu = menu ? GetSubMenu(menu, VIEW_MENU_POS) : nullptr;
    HMENU select = viewMenu ? GetSubMenu(viewMenu, VIEW_SELECT_POS) : nullptr;
    if (!select)
        return;
    while (GetMenuItemCount(select) > 0)
        DeleteMenu(select, 0, MF_BYPOSITION);
    for (i32 i = 0; i < ZoomCount; ++i) {
        char label[24];
        ZoomLevelLabel(vi, i, label, sizeof label);
        // The command id carries the level: 20 levels at most give ids 6205 to 6224, which stay
        // below ZOOM_CMD_IN at 6235.
        AppendMenuA(select, MF_STRING, (UINT_PTR)(ZOOM_CMD_SELECT + i), label);
    }
    if (FrameWindow && GetMenu(FrameWindow) == menu)
        DrawMenuBar(FrameWindow);
}

int ZoomGetLevel(int *last)
{
    if (last)
        *last = ZoomCount - 1;
    return ZoomIndex;
}

// }====

// {==== zoom commands ========================================================

int ZoomApply(HWND view, int command, int index, POINT *anchor)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi)
        return 0;
    RECT client;
    GetClientRect(view, &client);
    POINT a = anchor ? *anchor : POINT{ client.right / 2, client.bottom / 2 };
    // Client y grows down and view y grows up: in a client 400 high, y 100 becomes 300. The
    // flipped point is also written back through anchor, so a caller must not pass the same point
    // in twice.
    a.y = client.bottom - a.y;
    if (anchor)
        *anchor = a;
    if (!ZoomApplyGeometry(vi, command, index, PvPoint{ a.x, a.y }, ViewWidth(vi), ViewHeight(vi)))
        return 0;
    HWND child = GetParent(view);
    SetWindowTextA(child, BuildImageCaption(child));
    vi->vi_pendingPaint = {};
    RECT cc;
    GetClientRect(child, &cc);
    // Passes the child's present client size as if it had just been resized, which reruns the
    // layout for the new zoom.
    LayoutImageWindow(child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cc.right, cc.bottom), 0);
    // The layout moves the view without redrawing: the edit window's own
    // area around it (the view may have shrunk) is drawn again first.
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
    SettingsBlock *s = Settings();
    if (s && s->sb_tool == TOOL_BRUSH)
        BrushToolOp(view, BRUSH_OP_ZOOMED);
    UpdateToolbarButtons(vi);
    return 1;
}

int ZoomFitRect(HWND view, const RECT *rect)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi || !rect)
        return -1;
    PvRect r = { rect->left, rect->top, rect->right, rect->bottom };
    return ZoomFitLevel(vi, &r, GetKeyState(VK_SHIFT) < 0, ViewWidth(vi), ViewHeight(vi));
}

// }====

// {==== zoom tool ============================================================

static struct {
    HDC dc;
    // True when GetDC supplied the DC. The release gives back such a DC and leaves one taken from
    // vi_viewDC alone.
    bool ownDC;
    int oldRop;
    // anchorSet turns true at the first real move and moved at the next one, when an outline is on
    // the screen and has to be erased.
    bool dragging, anchorSet, moved;
    POINT anchor, last;
} ZoomDrag;

// Relies on the R2_NOTXORPEN mode set at the press: a second call with the same corners restores
// the pixels. The null brush leaves the inside untouched.
static void ZoomRubber(POINT a, POINT b)
{
    HGDIOBJ oldBrush = SelectObject(ZoomDrag.dc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(ZoomDrag.dc, pen);
    Rectangle(ZoomDrag.dc, a.x, a.y, b.x, b.y);
    SelectObject(ZoomDrag.dc, oldPen);
    SelectObject(ZoomDrag.dc, oldBrush);
    DeleteObject(pen);
}

// Returns 0 for a message it used and 1 for one it left. A press prepares the DC, moves redraw the
// outline, and the release erases it and zooms.
int ZoomToolProc(HWND view, UINT msg, WPARAM keys, LPARAM lp)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi)
        return 1;
    // The casts to short keep the sign: under capture the pointer may be left of or above the
    // view, and 0xFFF6 must read as -10.
    POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
    switch (msg) {
    case WM_LBUTTONDOWN:
        ZoomDrag = {};
        ZoomDrag.ownDC = vi->vi_viewDC == nullptr;
        ZoomDrag.dc = ZoomDrag.ownDC ? GetDC(view) : (HDC)vi->vi_viewDC;
        if (!ZoomDrag.dc)
            return 1;
        ZoomDrag.oldRop = SetROP2(ZoomDrag.dc, R2_NOTXORPEN);
        ZoomDrag.dragging = true;
        ZoomDrag.last = pt;
        SetCapture(view);
        return 0;
    case WM_MOUSEMOVE: {
        if (!ZoomDrag.dragging || !(keys & MK_LBUTTON))
            return 1;
        if (pt.x == ZoomDrag.last.x && pt.y == ZoomDrag.last.y)
            return 0;
        // The first move sets the anchor corner; later ones draw from it.
        if (!ZoomDrag.anchorSet) {
            ZoomDrag.anchor = ZoomDrag.last = pt;
            ZoomDrag.anchorSet = true;
            return 0;
        }
        RECT client;
        GetClientRect(view, &client);
        pt.x = pt.x < 0 ? 0 : pt.x >= client.right ? client.right - 1 : pt.x;
        pt.y = pt.y < 0 ? 0 : pt.y >= client.bottom ? client.bottom - 1 : pt.y;
        if (ZoomDrag.moved)
            ZoomRubber(ZoomDrag.anchor, ZoomDrag.last);
        ZoomRubber(ZoomDrag.anchor, pt);
        ZoomDrag.moved = true;
        ZoomDrag.last = pt;
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!ZoomDrag.dragging)
            return 1;
        RECT r = { ZoomDrag.anchor.x, ZoomDrag.anchor.y, ZoomDrag.last.x, ZoomDrag.last.y };
        bool drawn = ZoomDrag.moved && (r.left || r.top || r.right || r.bottom);
        // Erasing must come before the old drawing mode is put back, or the outline would be drawn
        // again instead of removed.
        if (drawn)
            ZoomRubber(ZoomDrag.anchor, ZoomDrag.last);
        SetROP2(ZoomDrag.dc, ZoomDrag.oldRop);
        if (ZoomDrag.ownDC)
            ReleaseDC(view, ZoomDrag.dc);
        ReleaseCapture();
        ZoomDrag = {};
        if (drawn) {
            // A drag up or to the left gives swapped edges. ZoomFitLevel measures right - left and
            // bottom - top, so they are put in order first.
            if (r.left > r.right) { LONG t = r.left; r.left = r.right; r.right = t; }
            if (r.top > r.bottom) { LONG t = r.top; r.top = r.bottom; r.bottom = t; }
            int level = ZoomFitRect(view, &r);
            // Here -1 means no level. Other indexes outside the list, such as ZoomCount after a
            // small Shift drag at the last level, are refused by ZoomApplyGeometry.
            if (level != -1) {
                POINT c = { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
                ZoomApply(view, ZOOM_CMD_SELECT, level, &c);
            }
        } else {
            ZoomApply(view, (keys & MK_SHIFT) ? ZOOM_CMD_OUT : ZOOM_CMD_IN, 0, &pt);
        }
        return 0;
    }
    }
    return 1;
}

// }====

// {==== scrolling ============================================================

// Moves the image by the deltas (already limited), rebuilds the maps and
// moves the window contents and the cache with it.
static void ScrollBy(HWND view, VirtualImage *vi, i32 dx, i32 dy, bool whole)
{
    // Origin and extent move by the same amount, so the zoomed size is unchanged.
    vi->vi_origin.x -= dx;
    vi->vi_extent.x -= dx;
    vi->vi_origin.y -= dy;
    vi->vi_extent.y -= dy;
    if (dx)
        SetScrollPos(view, SB_HORZ, -vi->vi_origin.x, TRUE);
    if (dy)
        SetScrollPos(view, SB_VERT, vi->vi_origin.y, TRUE);
    BuildDisplayMaps(vi);
    if (whole) {
        DisplayCacheInvalidate(vi);
        InvalidateRect(view, nullptr, FALSE);
        return;
    }
    // Content moves left when the image scrolls right; up in the view is
    // up on the screen.
    DisplayScrollCache(vi, -dx, dy);
    // SW_INVALIDATE marks the uncovered strips for painting. A dx of 10 and a dy of 5 shift the
    // pixels 10 left and 5 down.
    ScrollWindowEx(view, -dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
}

static struct {
    bool dragging;
    POINT last;
} ScrollDrag;

int ScrollToolProc(HWND view, UINT msg, WPARAM keys, LPARAM lp)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi)
        return 1;
    POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetCapture(view);
        ScrollDrag.dragging = true;
        ScrollDrag.last = pt;
        return 0;
    case WM_LBUTTONUP:
        if (!ScrollDrag.dragging)
            return 1;
        ReleaseCapture();
        ScrollDrag = {};
        return 0;
    case WM_MOUSEMOVE: {
        if (!ScrollDrag.dragging || !(keys & MK_LBUTTON))
            return 1;
        // The image follows the pointer: 7 pixels to the right give dx -7, and ScrollBy then
        // raises the origin by 7.
        i32 dx = ScrollDrag.last.x - pt.x, dy = pt.y - ScrollDrag.last.y;
        if (keys & MK_SHIFT)
            dy = 0;
        else if (keys & MK_CONTROL)
            dx = 0;
        dx = ScrollClampDelta(dx, vi->vi_origin.x, vi->vi_extent.x, vi->vi_viewRight);
        dy = ScrollClampDelta(dy, vi->vi_origin.y, vi->vi_extent.y, vi->vi_viewTop);
        if (dx || dy) {
            ScrollBy(view, vi, dx, dy, false);
            RulersRedraw(vi, 12);
        }
        // Updated even when the limits swallowed the move, so turning back at an edge moves the
        // image at once.
        ScrollDrag.last = pt;
        return 0;
    }
    }
    return 1;
}

int ImageWndScroll(HWND view, UINT msg, int code, int position)
{
    VirtualImage *vi = RecordOf(view);
    // Codes past SB_THUMBPOSITION, such as SB_THUMBTRACK, are ignored, so the image moves when the
    // thumb is released and not while it is dragged.
    if (!vi || code < SB_LINEUP || code > SB_THUMBPOSITION)
        return 0;
    bool vertical = msg == WM_VSCROLL;
    if (code == SB_THUMBPOSITION) {
        // The message carries 16 bits; wider ranges read the 32-bit
        // position from the bar.
        ScrollBarState s = ScrollBarFor(vi, vertical);
        if (s.sb_min < -32768 || s.sb_max > 32767) {
            SCROLLINFO si = { sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0 };
            if (GetScrollInfo(view, vertical ? SB_VERT : SB_HORZ, &si))
                position = si.nTrackPos;
        }
    }
    i32 d = ScrollDeltaForCode(vi, vertical, code, position);
    i32 viewSize = vertical ? ViewHeight(vi) : ViewWidth(vi);
    d = vertical ? ScrollClampDelta(d, vi->vi_origin.y, vi->vi_extent.y, vi->vi_viewTop)
                 : ScrollClampDelta(d, vi->vi_origin.x, vi->vi_extent.x, vi->vi_viewRight);
    if (!d)
        return 0;
    // A delta of a full view or more leaves no old pixels to shift: in a view 640 wide, a line
    // step of 80 shifts and a page of 640 redraws.
    bool whole = code == SB_THUMBPOSITION || d >= viewSize || -d >= viewSize;
    ScrollBy(view, vi, vertical ? 0 : d, vertical ? d : 0, whole);
    return 1;
}

static int SetBar(HWND view, VirtualImage *vi, bool vertical)
{
    u32 flag = vertical ? VIVIEW_VSCROLL : VIVIEW_HSCROLL;
    int bar = vertical ? SB_VERT : SB_HORZ;
    ScrollBarState s = ScrollBarFor(vi, vertical);
    if (FullScreenView || !s.sb_needed) {
        // The flag is changed before ShowScrollBar, which alters the client area and can send size
        // messages before it returns.
        vi->vi_viewFlags &= ~flag;
        ShowScrollBar(view, bar, FALSE);
        return 0;
    }
    vi->vi_viewFlags |= flag;
    SetScrollRange(view, bar, s.sb_min, s.sb_max, FALSE);
    SetScrollPos(view, bar, s.sb_pos, TRUE);
    ShowScrollBar(view, bar, TRUE);
    return 1;
}

int SetImageHScroll(HWND view, VirtualImage *vi)
{
    return vi ? SetBar(view, vi, false) : 0;
}

int SetImageVScroll(HWND view, VirtualImage *vi)
{
    return vi ? SetBar(view, vi, true) : 0;
}

// }====
