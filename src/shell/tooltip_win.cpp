// tooltip_win.cpp - the hover tips: hook, timer and tip window.
#include "shell/tooltip.h"
#include "shell/tipplace.h"
#include "shell/cmdids.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/resstring.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/toolbox.h"
#include <cstring>

// Polls for a resting mouse and shows a control's help string in one reused popup. The hook stamps
// moves; the timer tests the stamp against the delay, turns the control under the cursor into a
// string id and calls TooltipShow. WM_SHOWWINDOW drives the rest: showing switches hook and timer
// off and takes the capture, hiding gives the capture back and switches them on again. The statics
// are shared without a lock, so hook, timer and window must stay on one thread.
HWND TipWindow;

#define TIP_CLASS "ZTWindowClass"

enum {
    ID_STATUS_BAR = 2020, ID_APPLY_EFX = 2112, ID_APPLY_EFX_DRAW = 2119,
    ID_MASK_ERASE = 30908, ID_TOOLBOX_MASK_ERASE = 2127,
    TIP_FONT_HEIGHT = 16, TIP_BACKGROUND = 0x80FFFF,    // red 255, green 255, blue 128
};

// ---- hook and timer state ----
static HHOOK TipHook;
static UINT_PTR TipTimer;
static bool TipTimerRunning;
static u32 TipLastMove;
static bool TipSkipMove;        // the next move is the tip's own doing
static bool TipSuppressed;      // no tip until the mouse moves again

// ---- tip window state ----
static RECT TipHotRect;
static RECT TipTextRect;
static HFONT TipFont;
static HWND TipCaptureBefore;
static bool TipHoldsCapture;
static bool TipClassRegistered;

int FlushMouseMessages(HWND window)
{
    MSG msg;
    int any = 0;
    while (PeekMessageA(&msg, window, WM_MOUSEFIRST, 521, PM_REMOVE))
        any = 1;
    return any;
}

LRESULT CALLBACK TooltipMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if ((code == HC_ACTION || code == HC_NOREMOVE) && wParam == WM_MOUSEMOVE) {
        // One move is swallowed without touching the stamp or the suppression, since showing or
        // hiding a window under the cursor can itself produce a move message.
        if (TipSkipMove) {
            TipSkipMove = false;
        } else {
            TipLastMove = (u32)GetMessageTime();
            TipSuppressed = false;
        }
    }
    // Other hooks of the thread (the floating panels' click hook) still
    // see every mouse message.
    return CallNextHookEx(TipHook, code, wParam, lParam);
}

int TooltipsEnable(int on)
{
    if (on) {
        if (TipHook)
            return 1;
        // Moves queued before the hook exists would otherwise pass through it and count as fresh
        // ones, lifting TipSuppressed.
        if (FrameWindow)
            FlushMouseMessages(FrameWindow);
        FlushMouseMessages(nullptr);
        TipHook = SetWindowsHookExA(WH_MOUSE, TooltipMouseHook, nullptr, GetCurrentThreadId());
        if (!TipHook)
            return 0;
        TipTimer = SetTimer(nullptr, 0, TIP_TIMER_MS, TooltipTimerProc);
        if (!TipTimer) {
            UnhookWindowsHookEx(TipHook);
            TipHook = nullptr;
            return 0;
        }
        TipTimerRunning = true;
        // The rest is counted from now, not from a move before the tips ran.
        TipLastMove = GetTickCount();
        return 1;
    }
    if (TipTimerRunning) {
        KillTimer(nullptr, TipTimer);
        TipTimerRunning = false;
        TipTimer = 0;
    }
    int r = 0;
    if (TipHook) {
        r = UnhookWindowsHookEx(TipHook) ? 1 : 0;
        TipHook = nullptr;
    }
    return r;
}

// The key states include the mouse buttons, so a held button counts too. The low toggle bit is
// ignored, so Caps Lock left on does not block tips.
static bool AnyKeyHeld(void)
{
    BYTE keys[256];
    if (!GetKeyboardState(keys))
        return false;
    for (BYTE k : keys)
        if (k & 0x80)
            return true;
    return false;
}

static bool InDrawMode(void)
{
    return MasterSettings && MasterSettings->sb_mode == MODE_DRAW;
}

void CALLBACK TooltipTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (GetCapture() || !GetActiveWindow())
        return;
    if (TipSuppressed || !TipDue(TipLastMove, (u32)GetMessageTime(), TipDelay))
        return;
    // Letting the key go is not enough to bring a tip: the flag stays set until the hook sees
    // another move.
    if (AnyKeyHeld()) {
        TipSuppressed = true;
        return;
    }
    DWORD pos = GetMessagePos();
    // The casts keep the sign for screens left of or above the primary one: a low word of 65526
    // becomes -10.
    POINT pt = { (short)LOWORD(pos), (short)HIWORD(pos) };
    HWND under = WindowFromPoint(pt);
    if (!under)
        return;
    int id = GetDlgCtrlID(under);
    if (id == 0)
        return;
    RECT hot;
    GetWindowRect(under, &hot);
    // The string id can differ from the control id: 2112 becomes 2119 in draw mode, and 30908
    // becomes 2127 when its parent is the toolbox. For the status bar a hit test at the point
    // supplies it.
    if (id == ID_STATUS_BAR)
        id = StatusBarHitTest(pt, &hot);
    else if (id == ID_APPLY_EFX && InDrawMode())
        id = ID_APPLY_EFX_DRAW;
    else if (id == ID_MASK_ERASE && ToolboxWindow && GetParent(under) == ToolboxWindow)
        id = ID_TOOLBOX_MASK_ERASE;
    if (id == 0)
        return;
    if (HWND focus = GetFocus())
        if (GetDlgCtrlID(focus) == id)
            return;
    const char *text = LoadResString((UINT)id);
    if (!text || !text[0])
        return;
    TooltipShow(&hot, text);
}

void TooltipShow(const RECT *hotRect, const char *text)
{
    if (!TipWindow) {
        if (!TipClassRegistered) {
            WNDCLASSA wc = {};
            wc.style = CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = TooltipWndProc;
            wc.cbWndExtra = sizeof(LONG_PTR);
            wc.hInstance = AppInstance;
            wc.hbrBackground = CreateSolidBrush(TIP_BACKGROUND);
            wc.lpszClassName = TIP_CLASS;
            if (!RegisterClassA(&wc)) {
                // A registered class owns its brush and the system frees it with the class; after
                // a failed registration it must be deleted here.
                DeleteObject(wc.hbrBackground);
                MessageBoxF(nullptr, nullptr, MB_OK, Msg(MSG_REGISTERCLASS_FAILED), TIP_CLASS);
                return;
            }
            TipClassRegistered = true;
        }
        TipWindow = CreateWindowExA(0, TIP_CLASS, nullptr, WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                                    FrameWindow, nullptr, AppInstance, nullptr);
        if (!TipWindow) {
            if (UnregisterClassA(TIP_CLASS, AppInstance))
                TipClassRegistered = false;
            return;
        }
    }
    // The order matters: showing the window starts the capture, and the hot rectangle must be in
    // place by then. A zero from WM_SETTEXT, such as after a failed allocation, skips the show.
    SendMessageA(TipWindow, TIP_SET_HOT_RECT, 0, (LPARAM)hotRect);
    if (SendMessageA(TipWindow, WM_SETTEXT, 0, (LPARAM)text))
        ShowWindow(TipWindow, SW_SHOWNOACTIVATE);
}

static char *TipText(HWND window)
{
    return (char *)GetWindowLongPtrA(window, 0);
}

// Takes ownership of text and frees the string it replaces, so the stored pointer must not be
// passed back in; null just clears it.
static void SetTipText(HWND window, char *text)
{
    MemFree(TipText(window));
    SetWindowLongPtrA(window, 0, (LONG_PTR)text);
}

static void DeleteTipFont(void)
{
    if (TipFont)
        DeleteObject(TipFont);
    TipFont = nullptr;
}

static LRESULT TipSetText(HWND window, const char *text)
{
    SetTipText(window, nullptr);
    if (!text)
        return 0;
    size_t n = std::strlen(text);
    char *copy = (char *)MemAlloc(n + 1);
    if (!copy)
        return 0;
    std::memcpy(copy, text, n + 1);
    SetTipText(window, copy);
    DeleteTipFont();
    TipFont = CreateFontA(TIP_FONT_HEIGHT, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                          DEFAULT_PITCH | FF_SWISS, "ARIAL");
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, TipFont ? (HGDIOBJ)TipFont : GetStockObject(DEFAULT_GUI_FONT));
    RECT r = { 0, 0, TIP_TEXT_WIDTH, 0 };
    // DT_CALCRECT draws nothing: it wraps at TIP_TEXT_WIDTH and writes the needed size into r.
    // WM_PAINT uses the same wrapping flags, so the lines break as measured.
    DrawTextA(dc, copy, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    int w = r.right - r.left, h = r.bottom - r.top;
    int ww = w + TIP_EXTRA_W, wh = h + TIP_EXTRA_H;
    TipTextRect = { TIP_MARGIN_X, TIP_MARGIN_Y, ww, wh };
    POINT cursor = {};
    GetCursorPos(&cursor);
    int x, y;
    TipPlace(cursor.x, cursor.y, ww, wh, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &x, &y);
    MoveWindow(window, x, y, ww, wh, TRUE);
    return 1;
}

// WM_SHOWWINDOW is handled inside ShowWindow, so on return the capture has been released and the
// restart of hook and timer has been tried.
static void TipHide(HWND window)
{
    ShowWindow(window, SW_HIDE);
}

// The click or key that hid the tip goes on to the window under the
// cursor; a mouse message's point is made that window's own.
static void PassOn(UINT msg, WPARAM wp, LPARAM lp)
{
    POINT cursor;
    if (!GetCursorPos(&cursor))
        return;
    HWND target = WindowFromPoint(cursor);
    if (!target || target == TipWindow)
        return;
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
        // The incoming point is relative to the tip, so it is rebuilt from the screen cursor:
        // 500,300 over a client area starting at 480,290 becomes 20,10.
        POINT client = cursor;
        ScreenToClient(target, &client);
        lp = MAKELPARAM((short)client.x, (short)client.y);
    }
    SendMessageA(target, msg, wp, lp);
}

LRESULT CALLBACK TooltipWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SETTEXT:
        return TipSetText(window, (const char *)lp);
    case WM_SHOWWINDOW:
        if (wp) {
            // Stays set after the tip hides, so a click that removes it does not bring it straight
            // back while the mouse is still at rest.
            TipSuppressed = true;
            TooltipsEnable(0);
            TipCaptureBefore = GetCapture();
            SetCapture(window);
            TipHoldsCapture = true;
            TipSkipMove = true;
        } else {
            if (TipHoldsCapture) {
                TipHoldsCapture = false;
                ReleaseCapture();
                if (TipCaptureBefore && TipCaptureBefore != window && IsWindow(TipCaptureBefore))
                    SetCapture(TipCaptureBefore);
            }
            TipCaptureBefore = nullptr;
            DeleteTipFont();
            SetRectEmpty(&TipTextRect);
            // Set before the hook goes back in, so that the first move it sees is the one skipped.
            TipSkipMove = true;
            TooltipsEnable(1);
        }
        return 0;
    case TIP_SET_HOT_RECT:
        if (lp)
            TipHotRect = *(const RECT *)lp;
        return 0;
    case WM_MOUSEMOVE:
        if (TipHoldsCapture) {
            // With the capture held, moves outside the tip arrive too, in client coordinates; the
            // hot rectangle is in screen coordinates, so the cursor is read afresh.
            POINT cursor;
            GetCursorPos(&cursor);
            if (!PtInRect(&TipHotRect, cursor))
                TipHide(window);
        }
        break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
        if (TipHoldsCapture) {
            // Hiding comes first: with the tip still up, WindowFromPoint could find the tip itself
            // and PassOn would drop the message.
            TipHide(window);
            PassOn(msg, wp, lp);
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        const char *text = TipText(window);
        if (text && TipFont) {
            HGDIOBJ old = SelectObject(dc, TipFont);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            RECT r = TipTextRect;
            DrawTextA(dc, text, -1, &r, DT_WORDBREAK | DT_EXPANDTABS);
            SelectObject(dc, old);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_DESTROY:
        // The text pointer in the extra bytes is still readable here; clearing TipWindow
        // afterwards lets TooltipShow build a new window.
        DeleteTipFont();
        SetTipText(window, nullptr);
        if (window == TipWindow)
            TipWindow = nullptr;
        break;
    }
    return DefWindowProcA(window, msg, wp, lp);
}
