// statusbar_win.cpp - the status bar and the progress meter.
//
// Task threads write messages and advance meters while the user-interface
// thread paints: every use of the back buffer is serialised by one lock,
// and each drawing step takes a device context of its own, so two meters
// drawing at once never release a context under each other.
#include "shell/statusbar.h"
#include "shell/colorbar.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/resstring.h"
#include "shell/settings.h"
#include "imagestore/vimage.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

// Draws the frame window's status bar into a bitmap owned by the bar's record, then copies it to
// the window, so a repaint is a plain copy. CreateStatusBar makes the record from a template and
// hangs it on the bar window, whose handle is in turn stored on the parent; later calls find both
// through those window slots. A change of size or system colours rebuilds the bitmap. Messages and
// meter steps look up the caller's image for its TaskProgress, and draw nothing while the bar has
// no record or bitmap. WM_DESTROY detaches and frees the record.
enum { STATUS_TIMER_ID = 105, STATUS_TIMER_MS = 5000, STATUS_TEMPLATE_WIDTH = 640,
       STATUS_TEMPLATE_MSG_RIGHT = 268, METER_DELAY_MS = 250, PANE_METER = 0, PANE_MESSAGE = 1 };

static void StatusPaneDraw(HDC dc, StatusBarRecord *bar, int index, VirtualImage *image);

// Read-only pattern for new bars. CreateStatusBar copies it, and StatusOnSize measures from its
// pane rectangles, laid out for a width of 640, so repeated resizing never accumulates offsets.
const StatusBarRecord StatusBarTemplate = {
    22, 0, nullptr, nullptr, "", 2,
    {
        { 3, 1, { 8, 2, 70, 18 }, nullptr, nullptr, StatusPaneDraw },
        { 5, 1, { 72, 2, 268, 18 }, nullptr, nullptr, StatusPaneDraw },
    },
};

// Must stay recursive: BuildStatusBuffer runs with the lock held and calls StatusPaneBitmap, which
// takes it again on the same thread.
static std::recursive_mutex StatusMutex;
static bool StatusClassRegistered;

HWND StatusBarWindow(void)
{
    // The handle lives in the frame window's extra bytes; WM_DESTROY zeroes the slot, so a null
    // result also covers a bar that has been destroyed.
    return FrameWindow ? (HWND)GetWindowLongPtrA(FrameWindow, FRAME_LONG_STATUSBAR) : nullptr;
}

static StatusBarRecord *StatusRecord(HWND bar)
{
    // Null before CreateStatusBar attaches the record and after WM_DESTROY detaches it, so callers
    // must test the result.
    return bar ? (StatusBarRecord *)GetWindowLongPtrA(bar, 0) : nullptr;
}

static HPEN ShadowPen(void)
{
    // Created on first use and shared by later calls, so callers select it but must not delete it.
    static HPEN pen;
    if (!pen)
        pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    return pen;
}

// {==== back buffer ========================================================

void StatusBlt(HDC dc, HWND bar, StatusBarRecord *rec, const RECT *rect)
{
    if (!bar)
        return;
    if (!rec)
        rec = StatusRecord(bar);
    if (!rec || !rec->sb_buffer)
        return;
    RECT r;
    if (rect)
        r = *rect;
    else
        r = { 0, 0, rec->sb_width, rec->sb_height + 1 };
    HDC target = dc ? dc : GetDC(bar);
    if (!target)
        return;
    HDC mem = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(mem, rec->sb_buffer);
    BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left, r.top, SRCCOPY);
    // The bitmap has to leave the context before DeleteDC, since a bitmap still selected elsewhere
    // can be neither selected again nor deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    // Only a context obtained here is released; one passed in, such as that of BeginPaint, stays
    // with the caller.
    if (!dc)
        ReleaseDC(bar, target);
}

// Runs `draw` with a memory context holding the back buffer.
template <typename F>
static void WithBuffer(StatusBarRecord *rec, F draw)
{
    // The screen context serves only as a model for the memory context, so it can be released at
    // once. The caller must hold StatusMutex and have checked sb_buffer.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!mem)
        return;
    HGDIOBJ old = SelectObject(mem, rec->sb_buffer);
    draw(mem);
    SelectObject(mem, old);
    DeleteDC(mem);
}

// White on the right and bottom, shadow on the left and top, which makes the pane look pressed in.
// The white lines lie at r.right and r.bottom, just outside what FillRect covers for the same
// rectangle, so filling a pane does not erase them.
static void SunkenFrame(HDC dc, const RECT &r)
{
    HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, r.right, r.top, nullptr);
    LineTo(dc, r.right, r.bottom);
    // LineTo leaves out its end point, hence the extra pixel to reach r.left itself.
    LineTo(dc, r.left - 1, r.bottom);
    SelectObject(dc, ShadowPen());
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.top);
    SelectObject(dc, old);
}

// The caller holds StatusMutex and has deleted any earlier bitmap, as the old handle is
// overwritten here. On failure sb_buffer stays null and the drawing functions do nothing.
static void BuildStatusBuffer(HWND bar, StatusBarRecord *rec)
{
    // As wide as the primary screen rather than the bar, so a bar that grows within that width
    // still has pixels to copy without a new bitmap.
    rec->sb_width = GetSystemMetrics(SM_CXSCREEN);
    HDC dc = GetDC(bar);
    rec->sb_buffer = CreateCompatibleBitmap(dc, rec->sb_width, rec->sb_height + 1);
    ReleaseDC(bar, dc);
    if (!rec->sb_buffer)
        return;
    WithBuffer(rec, [&](HDC mem) {
        RECT all = { 0, 1, rec->sb_width, rec->sb_height + 1 };
        FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(mem, GetStockObject(WHITE_PEN));
        MoveToEx(mem, 0, 0, nullptr);
        LineTo(mem, rec->sb_width, 0);
        SelectObject(mem, old);
        for (int i = 0; i < rec->sb_paneCount; ++i) {
            const StatusPane &p = rec->sb_panes[i];
            // Panes with flag 16 show a bitmap and get no frame.
            if (p.sp_flags && !(p.sp_flags & 16))
                SunkenFrame(mem, p.sp_rect);
        }
    });
    // Kept outside the WithBuffer call above: StatusPaneBitmap selects the back buffer into a
    // context of its own, and a bitmap can be selected into only one context at a time.
    for (int i = 0; i < rec->sb_paneCount; ++i)
        if (rec->sb_panes[i].sp_flags & 16)
            StatusPaneBitmap(FrameWindow, i, rec->sb_panes[i].sp_state, 1);
    StatusRefreshPanes(bar, nullptr);
}

static void DeleteStatusBuffer(StatusBarRecord *rec)
{
    if (rec->sb_buffer)
        DeleteObject(rec->sb_buffer);
    // Null is what the drawing functions test for, so a stale handle must not remain.
    rec->sb_buffer = nullptr;
}

void StatusRefreshPanes(HWND, VirtualImage *) {}
void StatusSpillIndicator(HWND) {}

// }====

// {==== the bar window =====================================================

static void StatusOnSize(HWND bar, StatusBarRecord *rec, int w, int h)
{
    int height = rec->sb_height;
    // Rebuilding is skipped only when the window is at most 640 wide and the message pane still
    // has its template width. After shrinking from 800 to 640 the pane's right edge is 428, not
    // 268, so a rebuild restores it.
    if (!(w < STATUS_TEMPLATE_WIDTH + 1 && rec->sb_panes[PANE_MESSAGE].sp_rect.right == STATUS_TEMPLATE_MSG_RIGHT)) {
        std::lock_guard<std::recursive_mutex> lock(StatusMutex);
        DeleteStatusBuffer(rec);
        // At w = 800 delta is 160, and the message pane's right edge moves from 268 to 428. At w =
        // 600 delta is -40 and it moves to 228.
        int delta = w - STATUS_TEMPLATE_WIDTH;
        // Starts at 1 so the meter pane keeps its place and width; pixel counts held in running
        // TaskProgress records stay valid across a resize.
        for (int i = 1; i < rec->sb_paneCount && i < StatusBarTemplate.sb_paneCount; ++i) {
            RECT r = StatusBarTemplate.sb_panes[i].sp_rect;
            if (i == PANE_MESSAGE)
                r.right += delta;
            else
                OffsetRect(&r, delta, 0);
            rec->sb_panes[i].sp_rect = r;
        }
        BuildStatusBuffer(bar, rec);
    }
    // Pushes the left, right and bottom borders just outside the parent so that only the top one
    // shows. With w = 800, h = 600 and a height of 22, the bar spans x -1 to 801 and y 578 to 601.
    MoveWindow(bar, -1, h - height, w + 2, height + 1, FALSE);
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

static LRESULT CALLBACK StatusBarProc(HWND bar, UINT msg, WPARAM wp, LPARAM lp)
{
    StatusBarRecord *rec = StatusRecord(bar);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        {
            std::lock_guard<std::recursive_mutex> lock(StatusMutex);
            StatusBlt(dc, bar, rec, &ps.rcPaint);
        }
        EndPaint(bar, &ps);
        return 0;
    }
    case WM_SIZE:
        // Drops sizes too small for the bar. This also stops the WM_SIZE caused by StatusOnSize's
        // own MoveWindow, whose client height, less the borders, is below sb_height, from starting
        // another layout. The size sent during window creation finds no record yet.
        if (!rec || rec->sb_height > HIWORD(lp))
            break;
        StatusOnSize(bar, rec, LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_SYSCOLORCHANGE:
        if (rec) {
            std::lock_guard<std::recursive_mutex> lock(StatusMutex);
            DeleteStatusBuffer(rec);
            BuildStatusBuffer(bar, rec);
            InvalidateRect(bar, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (rec) {
            // The casts to short keep negative coordinates negative.
            POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
            for (int i = rec->sb_paneCount - 1; i >= 0; --i) {
                const StatusPane &p = rec->sb_panes[i];
                if ((p.sp_flags & 16) && PtInRect(&p.sp_rect, pt)) {
                    PopupNote(bar, pt.x, pt.y, "%s", Msg(MSG_NEXT_START));
                    break;
                }
            }
        }
        return 0;
    case WM_TIMER:
        return 0;
    case WM_DESTROY:
        KillTimer(bar, STATUS_TIMER_ID);
        if (rec) {
            // Detaching and freeing happen under the lock, so a task thread that looks the record
            // up while holding it gets either a live record or null.
            std::lock_guard<std::recursive_mutex> lock(StatusMutex);
            if (rec->sb_font)
                DeleteObject(rec->sb_font);
            DeleteStatusBuffer(rec);
            for (int i = 0; i < rec->sb_paneCount; ++i) {
                // Flag 4 marks a text that the record owns; other panes' texts are left alone.
                if (rec->sb_panes[i].sp_flags & 4)
                    MemFree(rec->sb_panes[i].sp_text);
                if (rec->sb_panes[i].sp_bitmap)
                    DeleteObject(rec->sb_panes[i].sp_bitmap);
            }
            SetWindowLongPtrA(bar, 0, 0);
            MemFree(rec);
        }
        // Clears the frame's slot only if it still names this bar, so destroying another bar
        // cannot detach the current one.
        if (FrameWindow && StatusBarWindow() == bar)
            SetWindowLongPtrA(FrameWindow, FRAME_LONG_STATUSBAR, 0);
        return 0;
    }
    return DefWindowProcA(bar, msg, wp, lp);
}

// Returns the height the bar takes, sb_height + 2, or 0 when the record or window cannot be made,
// or -1 when the window class cannot be registered.
int CreateStatusBar(HWND parent, const StatusBarRecord *templ)
{
    if (!StatusClassRegistered) {
        WNDCLASSA wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = StatusBarProc;
        // Room for the one record pointer that StatusRecord reads at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = AppInstance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = STATUSBAR_CLASS;
        if (!RegisterClassA(&wc)) {
            MessageBoxF(nullptr, nullptr, MB_ICONHAND, Msg(MSG_REGISTERCLASS_FAILED), STATUSBAR_CLASS);
            return -1;
        }
        StatusClassRegistered = true;
    }
    StatusBarRecord *rec = (StatusBarRecord *)MemAlloc(sizeof(StatusBarRecord));
    if (!rec)
        return 0;
    *rec = *templ;
    HWND bar = CreateWindowExA(0, STATUSBAR_CLASS, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER,
                               0, 0, 0, templ->sb_height + 2, parent, (HMENU)(INT_PTR)STATUSBAR_ID,
                               AppInstance, nullptr);
    // The record is not attached to a window yet, so WM_DESTROY would not free it and it is freed
    // here.
    if (!bar) {
        MemFree(rec);
        MessageBoxF(nullptr, nullptr, MB_ICONHAND, "%s", Msg(MSG_CREATEWINDOW_FAILED));
        return 0;
    }
    rec->sb_font = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_SWISS, "ARIAL");
    if (!rec->sb_font) {
        MemFree(rec);     // the bar stays without a record and shows nothing
        return templ->sb_height + 2;
    }
    // For a pane with flag 16, sp_text is the name of a bitmap resource, not text to show.
    for (int i = 0; i < rec->sb_paneCount; ++i)
        if ((rec->sb_panes[i].sp_flags & 16) && rec->sb_panes[i].sp_text)
            rec->sb_panes[i].sp_bitmap = LoadBitmapA(AppInstance, rec->sb_panes[i].sp_text);
    // Both links must be in place before BuildStatusBuffer, because StatusPaneBitmap finds the bar
    // through the frame window and the record through the bar.
    SetWindowLongPtrA(bar, 0, (LONG_PTR)rec);
    SetWindowLongPtrA(parent, FRAME_LONG_STATUSBAR, (LONG_PTR)bar);
    {
        std::lock_guard<std::recursive_mutex> lock(StatusMutex);
        BuildStatusBuffer(bar, rec);
    }
    RECT client;
    GetClientRect(parent, &client);
    // The bar was created with zero width; this sends it the parent's client size, as
    // LayoutFrameBars does on a resize, to place it at the bottom.
    SendMessageA(bar, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    InvalidateRect(bar, nullptr, FALSE);
    SetTimer(bar, STATUS_TIMER_ID, STATUS_TIMER_MS, nullptr);
    return templ->sb_height + 2;
}

static void CheckMenus(UINT id, bool on)
{
    UINT state = MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
    if (DrawModeMenu)
        CheckMenuItem(DrawModeMenu, id, state);
    // Both handles may refer to the same menu, which then needs setting only once.
    if (PaintModeMenu && PaintModeMenu != DrawModeMenu)
        CheckMenuItem(PaintModeMenu, id, state);
}

void ShowStatusBar(void)
{
    HWND bar = StatusBarWindow();
    if (StatusWindowVisible) {
        if (!bar)
            CreateStatusBar(FrameWindow, &StatusBarTemplate);
        else
            ShowWindow(bar, SW_SHOW);
    } else if (bar) {
        // Hiding destroys the bar and its record; showing it again builds a new one from the
        // template.
        DestroyWindow(bar);
    }
    CheckMenus(6512, StatusWindowVisible != 0);
}

// Forwards the frame's message to the bar and returns the height taken at the bottom. On WM_SIZE
// of the frame window, the palette bar is laid out above the height already used and its own
// height is added.
int LayoutFrameBars(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND bar = window ? (HWND)GetWindowLongPtrA(window, FRAME_LONG_STATUSBAR) : nullptr;
    int height = 0;
    if (bar) {
        SendMessageA(bar, message, wParam, lParam);
        StatusBarRecord *rec = StatusRecord(bar);
        height = rec ? rec->sb_height + 2 : 0;
    }
    if (window == FrameWindow && message == WM_SIZE)
        height += LayoutPaletteBar(height, HIWORD(lParam), LOWORD(lParam));
    return height;
}

void FrameBarsExtent(HWND window, int *width, int *height)
{
    HWND bar = window ? (HWND)GetWindowLongPtrA(window, FRAME_LONG_STATUSBAR) : nullptr;
    StatusBarRecord *rec = StatusRecord(bar);
    int h = rec ? rec->sb_height + 2 : 0;
    if (window == FrameWindow)
        h += 19;
    *height = h;
    // The width is written only when some height is in use; otherwise the caller's value stays as
    // it was.
    if (h) {
        RECT r;
        GetClientRect(window, &r);
        *width = r.right;
    }
}

void RefreshStatus(VirtualImage *image)
{
    HWND bar = StatusBarWindow();
    // The settings lock is taken outside StatusMutex; code needing both should keep this order, or
    // two threads could block each other.
    SettingsLockEnter();
    StatusRefreshPanes(bar, image);
    {
        std::lock_guard<std::recursive_mutex> lock(StatusMutex);
        StatusBlt(nullptr, bar, nullptr, nullptr);
    }
    SettingsLockLeave();
}

// }====

// {==== messages ===========================================================

static void StatusDrawText(StatusBarRecord *rec, int pane, const char *text)
{
    RECT r = rec->sb_panes[pane].sp_rect;
    // Starting one pixel in spares the shadow lines on the left and top edge; the white ones
    // already lie outside the filled area.
    r.left += 1;
    r.top += 1;
    WithBuffer(rec, [&](HDC mem) {
        FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(mem, rec->sb_font);
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, GetSysColor(COLOR_BTNTEXT));
        RECT t = r;
        t.left += 2;
        // DT_NOPREFIX shows an ampersand, as in a file name, literally instead of underlining the
        // next letter.
        DrawTextA(mem, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(mem, old);
    });
}

// Formats before taking the lock, then stores the text in the bar and in the image's TaskProgress
// if it has one, and draws it. Returns 0 without storing anything when the bar cannot draw or the
// pane index is out of range.
static int StatusWrite(HWND window, int pane, const char *format, va_list args)
{
    if (!format)
        return 0;
    char text[256];
    int n = vsnprintf(text, sizeof text, format, args);
    if (n < 0)
        n = 0;
    // vsnprintf reports the length the full text would have had. For 300 characters it returns
    // 300, while the buffer holds 255, and 255 is what the caller gets.
    if (n > (int)sizeof text - 1)
        n = sizeof text - 1;
    HWND bar = StatusBarWindow();
    std::lock_guard<std::recursive_mutex> lock(StatusMutex);
    // Looked up only once the lock is held, since WM_DESTROY may free the record until then.
    StatusBarRecord *rec = StatusRecord(bar);
    if (!rec || !rec->sb_font || !rec->sb_buffer || pane < 0 || pane >= rec->sb_paneCount)
        return 0;
    VirtualImage *image = VIRecordFromWindow(window);
    TaskProgress **slot = image ? &image->vi_progress : nullptr;
    // STATUS_MESSAGE_MAX counts the terminating zero and must not exceed TASK_PROGRESS_TEXT, the
    // size of tp_text. A missing progress record is not created here.
    if (slot && *slot)
        lstrcpynA((*slot)->tp_text, text, STATUS_MESSAGE_MAX);
    lstrcpynA(rec->sb_message, text, STATUS_MESSAGE_MAX);
    StatusDrawText(rec, pane, text);
    StatusBlt(nullptr, bar, rec, &rec->sb_panes[pane].sp_rect);
    return n;
}

int StatusPrintf(HWND window, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = StatusWrite(window, PANE_MESSAGE, format, args);
    va_end(args);
    return n;
}

int StatusPanePrintf(HWND window, int pane, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = StatusWrite(window, pane, format, args);
    va_end(args);
    return n;
}

// Clears the pane, then draws its bitmap only if both state and draw are nonzero. The new state is
// remembered even when draw is 0, and BuildStatusBuffer uses it to restore the pane.
void StatusPaneBitmap(HWND window, int pane, int state, int draw)
{
    HWND bar = window ? (HWND)GetWindowLongPtrA(window, FRAME_LONG_STATUSBAR) : nullptr;
    std::lock_guard<std::recursive_mutex> lock(StatusMutex);
    StatusBarRecord *rec = StatusRecord(bar);
    if (!rec || !rec->sb_buffer || pane < 0 || pane >= rec->sb_paneCount)
        return;
    StatusPane &p = rec->sb_panes[pane];
    if (!p.sp_bitmap)
        return;
    p.sp_state = state;
    WithBuffer(rec, [&](HDC mem) {
        FillRect(mem, &p.sp_rect, GetSysColorBrush(COLOR_BTNFACE));
        if (state && draw) {
            HDC src = CreateCompatibleDC(mem);
            HGDIOBJ old = SelectObject(src, p.sp_bitmap);
            BitBlt(mem, p.sp_rect.left, p.sp_rect.top, p.sp_rect.right - p.sp_rect.left,
                   p.sp_rect.bottom - p.sp_rect.top, src, 0, 0, SRCCOPY);
            SelectObject(src, old);
            DeleteDC(src);
        }
    });
    StatusBlt(nullptr, bar, rec, &p.sp_rect);
}

static void StatusPaneDraw(HDC dc, StatusBarRecord *bar, int index, VirtualImage *image)
{
    if (index != PANE_MESSAGE)
        return;
    RECT r = bar->sb_panes[index].sp_rect;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const char *text = bar->sb_message;
    TaskProgress **slot = image ? &image->vi_progress : nullptr;
    // The bar's own message wins. The text saved with the image is used only when that message is
    // empty and the image's window is the active one.
    if (!*text && image && (image->vi_windowFlags & VIWIN_ACTIVE) && slot && *slot)
        text = (*slot)->tp_text;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    r.left += 2;
    DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Takes a screen point and returns 2021 plus the pane index, so 2022 for the message pane, or 0
// for no hit. The optional rectangle comes back in screen coordinates and is written only on a
// hit.
int StatusBarHitTest(POINT screenPoint, RECT *paneRect)
{
    HWND bar = StatusBarWindow();
    StatusBarRecord *rec = StatusRecord(bar);
    if (!rec)
        return 0;
    POINT pt = screenPoint;
    ScreenToClient(bar, &pt);
    for (int i = 0; i < rec->sb_paneCount; ++i) {
        if (rec->sb_panes[i].sp_flags && PtInRect(&rec->sb_panes[i].sp_rect, pt)) {
            if (paneRect) {
                *paneRect = rec->sb_panes[i].sp_rect;
                // The count of 2 converts the rectangle as its two corner points.
                MapWindowPoints(bar, nullptr, (POINT *)paneRect, 2);
            }
            return 2021 + i;
        }
    }
    return 0;
}

// }====

// {==== progress meter =====================================================

static RECT MeterRect(const StatusBarRecord *rec)
{
    // With the template's meter pane, 8 to 70, the meter runs from 9 to 70, inside the frame's
    // shadow lines.
    RECT m = rec->sb_panes[PANE_METER].sp_rect;
    m.left += 1;
    m.top += 1;
    return m;
}

// Paints the meter straight onto the bar (and into the back buffer, so a
// repaint shows it too): light grey for the finished part on the right,
// dark grey for the work left on the left.
static void MeterPaint(HWND bar, StatusBarRecord *rec, int remaining)
{
    RECT m = MeterRect(rec);
    // For remaining = 20 and a meter from 9 to 70, dark grey covers 9 to 29 and light grey 29 to
    // 70. At 0 the whole meter is light grey.
    RECT done = { m.left + remaining, m.top, m.right, m.bottom };
    RECT left = { m.left, m.top, m.left + remaining, m.bottom };
    auto paint = [&](HDC dc) {
        FillRect(dc, &done, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        if (remaining > 0)
            FillRect(dc, &left, (HBRUSH)GetStockObject(DKGRAY_BRUSH));
    };
    WithBuffer(rec, paint);
    HDC dc = GetDC(bar);
    if (dc) {
        paint(dc);
        ReleaseDC(bar, dc);
    }
}

// Replaces any earlier record with a zeroed one, so pointers to the old record become invalid. On
// failure the image is left without a record and the result is 0.
int ProgressAlloc(VirtualImage *image)
{
    TaskProgress **slot = image ? &image->vi_progress : nullptr;
    if (!slot)
        return 0;
    MemFree(*slot);
    *slot = (TaskProgress *)MemCalloc(1, sizeof(TaskProgress));
    return *slot ? 1 : 0;
}

void ProgressFree(VirtualImage *image)
{
    TaskProgress **slot = image ? &image->vi_progress : nullptr;
    if (!slot)
        return;
    MemFree(*slot);
    *slot = nullptr;
}

// The progress record of a window's image, made when missing; 0 when the
// window has no image or the record cannot be made.
static TaskProgress *WindowProgress(HWND window, VirtualImage **image)
{
    *image = VIRecordFromWindow(window);
    if (!*image)
        return nullptr;
    if (!(*image)->vi_progress && !ProgressAlloc(*image))
        return nullptr;
    return (*image)->vi_progress;
}

// The bar's record while it can draw, else 0 (call under StatusMutex).
static StatusBarRecord *DrawableBar(HWND bar)
{
    StatusBarRecord *rec = StatusRecord(bar);
    return rec && rec->sb_buffer ? rec : nullptr;
}

// The meter is measured in pixels, and tp_remaining shrinks from w to 0. tp_startTick is nonzero
// while the start delay runs and 0 once drawing is allowed, so brief tasks do not flash a meter.
void ProgressStep(HWND window, int n)
{
    VirtualImage *image;
    TaskProgress *tp = WindowProgress(window, &image);
    if (!tp)
        return;
    HWND bar = StatusBarWindow();
    std::lock_guard<std::recursive_mutex> lock(StatusMutex);
    StatusBarRecord *rec = DrawableBar(bar);
    if (!rec)
        return;
    int w = (rec->sb_panes[PANE_METER].sp_rect.right - rec->sb_panes[PANE_METER].sp_rect.left) - 2;
    // A pane without inner width would make the divisions by w below fail.
    if (w <= 0)
        return;
    // Counters advance for every image, but only the active window's image may paint the shared
    // meter.
    bool active = (image->vi_windowFlags & VIWIN_ACTIVE) != 0;
    if (n > 0) {
        tp->tp_remaining = w;
        // Fewer steps than pixels give mode 0, where tp_countdown is the pixels taken off per
        // call: with w = 60 and n = 20, that is 3. Otherwise mode 1 is used, where several calls
        // go by before one pixel is taken off.
        int q = n / w;
        if (q == 0) {
            tp->tp_stepMode = 0;
            tp->tp_countdown = w / n;
        } else {
            tp->tp_stepMode = 1;
            tp->tp_countdown = tp->tp_stepsPerPixel = q;
        }
        tp->tp_done = 0;
        tp->tp_total = n;
        tp->tp_startTick = GetTickCount();
        // Zero is reserved for "delay over", so a tick count that happens to be 0 is stored as 1.
        if (!tp->tp_startTick)
            tp->tp_startTick = 1;
        return;
    }
    if (n < 0) {
        // Counted even when no meter is running or it has already reached 0.
        tp->tp_done += -n;
        if (!tp->tp_remaining)
            return;
        // Unsigned subtraction gives the right elapsed time even when the tick count wraps past
        // zero.
        if (tp->tp_startTick && GetTickCount() - tp->tp_startTick > METER_DELAY_MS)
            tp->tp_startTick = 0;
        if (tp->tp_stepMode) {
            if (tp->tp_countdown) {
                --tp->tp_countdown;
                return;
            }
            --tp->tp_remaining;
            tp->tp_countdown = tp->tp_stepsPerPixel;
        } else {
            tp->tp_remaining -= tp->tp_countdown;
            if (tp->tp_remaining < 0)
                tp->tp_remaining = 0;
        }
        if (!tp->tp_startTick && active)
            MeterPaint(bar, rec, tp->tp_remaining);
        return;
    }
    // Ending with pixels left, as when rounding leaves 10 of 60 after 50 steps of one pixel,
    // paints the meter finished if it was being shown. A meter that already reached 0 needs no
    // painting.
    tp->tp_done = 0;
    tp->tp_total = 0;
    if (tp->tp_remaining) {
        tp->tp_remaining = 0;
        if (!tp->tp_startTick && active)
            MeterPaint(bar, rec, 0);
        else
            tp->tp_startTick = 0;
    }
}

// Sets the meter directly from a fraction, without the start delay. Each call replaces the state
// of a meter begun with ProgressStep.
void ProgressPercent(HWND window, int done, int total)
{
    VirtualImage *image;
    TaskProgress *tp = WindowProgress(window, &image);
    if (!tp)
        return;
    HWND bar = StatusBarWindow();
    std::lock_guard<std::recursive_mutex> lock(StatusMutex);
    StatusBarRecord *rec = DrawableBar(bar);
    if (!rec)
        return;
    if (done > total)
        done = total;
    // The 64-bit product keeps done * 100 from overflowing an int. A total of 0 or less counts as
    // 0 percent.
    int p = total > 0 ? (int)((long long)done * 100 / total) : 0;
    RECT m = MeterRect(rec);
    int v = (m.right - m.left) - 2;
    // For 1 of 4 on the template's pane, v is 59 and p is 25; 25 * 59 / 100 gives 14, which leaves
    // 45 pixels dark.
    tp->tp_remaining = v - p * v / 100;
    tp->tp_done = done;
    tp->tp_total = total;
    // With both at 0, a later negative ProgressStep takes no pixels off, so the meter stays where
    // this call put it.
    tp->tp_countdown = tp->tp_stepMode = 0;
    tp->tp_startTick = 0;
    if (tp->tp_remaining >= 0 && (image->vi_windowFlags & VIWIN_ACTIVE))
        MeterPaint(bar, rec, tp->tp_remaining);
}

// }====
