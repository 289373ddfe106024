// captionbar.cpp - "Tiny Caption Bar Class": a small title bar for
// toolboxes. Dragging it moves the parent window, a double click (or the
// roll box) rolls the parent up to the bar and down again, and its menu
// box (or a right click) opens its menu: a popup of the creating module's
// "CAPTIONBARMENUS" resource named by the text, or a menu handed to it.
// System commands of the menu go to the parent as WM_SYSCOMMAND, other
// commands to the menu owner (the parent unless one was set) as WM_COMMAND.
#include "zidez/zidez_internal.h"

#include <commctrl.h>
#include <new>
#include <stdlib.h>
#include <string.h>

struct CaptionBar {
    HINSTANCE cb_module;
    HMENU cb_loaded;            // the loaded menu resource (owned)
    HMENU cb_menu;              // the menu shown, null: none
    HMENU cb_ownPopup;          // the popup of cb_loaded that the text names
    bool cb_menuIsBar;          // handed in: shown as a popup of its items
    HWND cb_owner;              // window for menu commands, null: the parent
    bool cb_rolledUp;
    int cb_fullHeight;          // parent's height before rolling up
    int cb_rolledHeight;        // parent's height while rolled up
    bool cb_parentHooked;       // parent subclassed while rolled up
    HFONT cb_font;
    int cb_fontHeight;
    bool cb_pressed;            // left button down on the title
    POINT cb_pressPoint;
};

enum CaptionPart { PartTitle, PartMenu, PartRoll, PartClose };

static int BoxSize(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return rc.bottom;
}

static bool HasMenuBox(HWND hwnd, const CaptionBar *cb)
{
    return cb->cb_menu || (GetWindowLongA(hwnd, GWL_STYLE) & ZCBS_MENUBOX);
}

static void PartRect(HWND hwnd, const CaptionBar *cb, CaptionPart part, RECT *r)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int s = BoxSize(hwnd);
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    int right = rc.right;
    RECT close = {}, roll = {};
    if (style & ZCBS_CLOSEBOX) {
        SetRect(&close, right - s, 0, right, s);
        right -= s;
    }
    if (style & ZCBS_ROLLBOX) {
        SetRect(&roll, right - s, 0, right, s);
        right -= s;
    }
    int left = 0;
    RECT menu = {};
    if (HasMenuBox(hwnd, cb)) {
        SetRect(&menu, 0, 0, s, s);
        left = s;
    }
    switch (part) {
    case PartMenu: *r = menu; break;
    case PartRoll: *r = roll; break;
    case PartClose: *r = close; break;
    default: SetRect(r, left, 0, right > left ? right : left, rc.bottom); break;
    }
}

static CaptionPart PartAt(HWND hwnd, const CaptionBar *cb, POINT pt)
{
    const CaptionPart parts[] = { PartMenu, PartRoll, PartClose };
    for (CaptionPart p : parts) {
        RECT r;
        PartRect(hwnd, cb, p, &r);
        if (PtInRect(&r, pt))
            return p;
    }
    return PartTitle;
}

// Reads "CaptionBarMenus N title": sets the menu and answers the title.
static const char *TakeText(HWND hwnd, CaptionBar *cb, const char *text)
{
    if (!text)
        return "";
    size_t plen = strlen(ZCAPTION_MENU_PREFIX);
    if (_strnicmp(text, ZCAPTION_MENU_PREFIX, plen) != 0)
        return text;
    const char *p = text + plen;
    while (*p == ' ')
        ++p;
    char *end = nullptr;
    long n = strtol(p, &end, 10);
    if (end == p || n < 0)
        return p;
    p = end;
    while (*p == ' ')
        ++p;
    if (!cb->cb_loaded) {
        HINSTANCE tries[3] = { cb->cb_module, nullptr, GetModuleHandleA(nullptr) };
        if (HWND parent = GetParent(hwnd))
            tries[1] = (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE);
        for (HINSTANCE inst : tries)
            if (inst && (cb->cb_loaded = LoadMenuA(inst, ZCAPTION_MENU_RESOURCE)) != nullptr)
                break;
    }
    cb->cb_menu = cb->cb_loaded ? GetSubMenu(cb->cb_loaded, (int)n) : nullptr;
    cb->cb_ownPopup = cb->cb_menu;
    cb->cb_menuIsBar = false;
    return p;
}

static HWND MenuOwner(HWND hwnd, const CaptionBar *cb)
{
    if (cb->cb_owner && IsWindow(cb->cb_owner))
        return cb->cb_owner;
    return GetParent(hwnd);
}

// Passes a command of the bar's menu on.
static void RouteCommand(HWND hwnd, CaptionBar *cb, UINT id)
{
    if (id >= 0xF000) {
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_SYSCOMMAND, id, 0);
    } else if (HWND owner = MenuOwner(hwnd, cb)) {
        SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }
}

static void ShowMenu(HWND hwnd, CaptionBar *cb)
{
    if (!cb->cb_menu)
        return;
    HWND owner = MenuOwner(hwnd, cb);
    // The menu talks to a window of this thread.
    if (!owner || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
        owner = hwnd;
    HMENU shown = cb->cb_menu;
    HMENU wrapper = nullptr;
    if (cb->cb_menuIsBar) {
        // A menu bar is shown as a popup that holds its items.
        wrapper = CreatePopupMenu();
        int count = GetMenuItemCount(cb->cb_menu);
        for (int i = 0; wrapper && i < count; ++i) {
            char text[128] = "";
            GetMenuStringA(cb->cb_menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
            UINT state = GetMenuState(cb->cb_menu, (UINT)i, MF_BYPOSITION);
            if (HMENU sub = GetSubMenu(cb->cb_menu, i))
                AppendMenuA(wrapper, MF_POPUP | (state & (MF_GRAYED | MF_DISABLED)), (UINT_PTR)sub, text);
            else if (state & MF_SEPARATOR)
                AppendMenuA(wrapper, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuA(wrapper, MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                            GetMenuItemID(cb->cb_menu, i), text);
        }
        if (!wrapper)
            return;
        shown = wrapper;
    }
    RECT rc;
    GetWindowRect(hwnd, &rc);
    UINT id = (UINT)TrackPopupMenu(shown, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD |
                                   TPM_LEFTBUTTON | TPM_RIGHTBUTTON,
                                   rc.left, rc.bottom, 0, owner, nullptr);
    if (wrapper) {
        // The submenus belong to the menu bar: take them out before the
        // wrapper goes.
        while (GetMenuItemCount(wrapper) > 0)
            RemoveMenu(wrapper, 0, MF_BYPOSITION);
        DestroyMenu(wrapper);
    }
    if (id && IsWindow(hwnd))
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// While rolled up, the parent's smallest tracking height is the rolled
// height: a sizing frame would otherwise keep the window taller than the bar.
static LRESULT CALLBACK RolledParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                         UINT_PTR, DWORD_PTR data)
{
    LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
    if (msg == WM_GETMINMAXINFO) {
        const CaptionBar *cb = (const CaptionBar *)data;
        MINMAXINFO *mmi = (MINMAXINFO *)lp;
        if (cb->cb_rolledUp && mmi->ptMinTrackSize.y > cb->cb_rolledHeight)
            mmi->ptMinTrackSize.y = cb->cb_rolledHeight;
    }
    return r;
}

static void HookParent(HWND hwnd, CaptionBar *cb, bool on)
{
    HWND parent = GetParent(hwnd);
    if (!parent || on == cb->cb_parentHooked)
        return;
    if (on)
        cb->cb_parentHooked = SetWindowSubclass(parent, RolledParentProc, (UINT_PTR)hwnd,
                                                (DWORD_PTR)cb) != FALSE;
    else {
        RemoveWindowSubclass(parent, RolledParentProc, (UINT_PTR)hwnd);
        cb->cb_parentHooked = false;
    }
}

static bool Roll(HWND hwnd, CaptionBar *cb, bool up)
{
    if (cb->cb_rolledUp == up)
        return false;
    cb->cb_rolledUp = up;
    // The parent learns the new state before its size changes, so that it
    // can tell a roll from a resize by the user.
    if (!ZidezNotify(hwnd, up ? ZN_ROLLEDUP : ZN_ROLLEDDOWN))
        return true;
    HWND parent = GetParent(hwnd);
    if (!parent)
        return true;
    RECT wr, cr, br;
    GetWindowRect(parent, &wr);
    GetClientRect(parent, &cr);
    int width = wr.right - wr.left;
    int height;
    if (up) {
        cb->cb_fullHeight = wr.bottom - wr.top;
        GetWindowRect(hwnd, &br);
        MapWindowPoints(nullptr, parent, (POINT *)&br, 2);
        height = (wr.bottom - wr.top) - cr.bottom + br.bottom;
        cb->cb_rolledHeight = height;
        HookParent(hwnd, cb, true);
    } else {
        height = cb->cb_fullHeight;
    }
    SetWindowPos(parent, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!up)
        HookParent(hwnd, cb, false);
    InvalidateRect(hwnd, nullptr, FALSE);
    return true;
}

static void DrawBox(HDC dc, RECT r, int glyph, COLORREF ink)
{
    if (r.right <= r.left)
        return;
    InflateRect(&r, -1, -1);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT e = r;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ old = SelectObject(dc, pen);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int h = (r.right - r.left) / 4;
    if (h < 1) h = 1;
    switch (glyph) {
    case 0:     // menu: a bar
        MoveToEx(dc, r.left + 2, cy, nullptr);
        LineTo(dc, r.right - 2, cy);
        MoveToEx(dc, r.left + 2, cy + 1, nullptr);
        LineTo(dc, r.right - 2, cy + 1);
        break;
    case 1:     // roll up: a triangle pointing up
    case 2:     // roll down: pointing down
        for (int i = 0; i <= h; ++i) {
            int y = glyph == 1 ? cy - h / 2 + i : cy + h / 2 - i;
            MoveToEx(dc, cx - i, y, nullptr);
            LineTo(dc, cx + i + 1, y);
        }
        break;
    default:    // close: a cross
        MoveToEx(dc, cx - h, cy - h, nullptr);
        LineTo(dc, cx + h + 1, cy + h + 1);
        MoveToEx(dc, cx + h, cy - h, nullptr);
        LineTo(dc, cx - h - 1, cy + h + 1);
        break;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

static void Paint(HWND hwnd, CaptionBar *cb, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    FillRect(dc, &rc, GetSysColorBrush(enabled ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    int fh = rc.bottom - 3;
    if (!cb->cb_font || cb->cb_fontHeight != fh) {
        if (cb->cb_font)
            DeleteObject(cb->cb_font);
        cb->cb_font = ZidezCreateSmallFont(fh, true);
        cb->cb_fontHeight = fh;
    }
    RECT title;
    PartRect(hwnd, cb, PartTitle, &title);
    char text[128];
    ZidezWindowText(hwnd, text, sizeof text);
    HGDIOBJ old = SelectObject(dc, cb->cb_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawTextA(dc, text, -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
    COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    RECT r;
    PartRect(hwnd, cb, PartMenu, &r);
    DrawBox(dc, r, 0, ink);
    PartRect(hwnd, cb, PartRoll, &r);
    DrawBox(dc, r, cb->cb_rolledUp ? 2 : 1, ink);
    PartRect(hwnd, cb, PartClose, &r);
    DrawBox(dc, r, 3, ink);
}

LRESULT CALLBACK CaptionBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CaptionBar *cb = ZidezState<CaptionBar>(hwnd);
    if (!cb && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wp, lp);

    switch (msg) {
    case WM_NCCREATE: {
        cb = new (std::nothrow) CaptionBar();
        if (!cb)
            return FALSE;
        CREATESTRUCTA *cs = (CREATESTRUCTA *)lp;
        cb->cb_module = ZidezCreatorInstance(hwnd, cs);
        ZidezSetState(hwnd, cb);
        // The window keeps only the title.
        CREATESTRUCTA copy = *cs;
        if (const char *name = ZidezCreateName(lp))
            copy.lpszName = TakeText(hwnd, cb, name);
        return DefWindowProcA(hwnd, msg, wp, (LPARAM)&copy);
    }
    case WM_DESTROY:
        HookParent(hwnd, cb, false);
        return 0;
    case WM_NCDESTROY:
        if (cb->cb_loaded)
            DestroyMenu(cb->cb_loaded);
        if (cb->cb_font)
            DeleteObject(cb->cb_font);
        delete cb;
        ZidezSetState(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wp, lp);

    case WM_SETTEXT:
    case ZCB_SETTEXT: {
        const char *title = TakeText(hwnd, cb, (const char *)lp);
        LRESULT r = DefWindowProcA(hwnd, WM_SETTEXT, 0, (LPARAM)title);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case ZCM_SETVALUETEXT:
        return SendMessageA(hwnd, WM_SETTEXT, 0, lp);
    case ZCB_ROLLUP:
    case ZCB_ROLLDOWN:
        Roll(hwnd, cb, msg == ZCB_ROLLUP);
        return 1;
    case ZCB_ISROLLEDUP:
        return cb->cb_rolledUp ? 1 : 0;
    case ZCB_RELEASEMENU: {
        HMENU menu = cb->cb_menu;
        cb->cb_menu = nullptr;
        cb->cb_menuIsBar = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        return (LRESULT)menu;
    }
    case ZCB_SETMENUBAR: {
        HMENU menu = (HMENU)(lp ? lp : (LPARAM)wp);
        cb->cb_menu = menu && IsMenu(menu) ? menu : nullptr;
        // Its own popup given back is shown as it is; any other menu is
        // taken as a menu bar.
        cb->cb_menuIsBar = cb->cb_menu && cb->cb_menu != cb->cb_ownPopup;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    case ZCB_SETMENUOWNER:
        cb->cb_owner = (HWND)(lp ? lp : (LPARAM)wp);
        return 1;
    case WM_COMMAND:
        // Commands of the bar's own menu.
        if (lp == 0)
            RouteCommand(hwnd, cb, LOWORD(wp));
        return 0;

    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return ZidezPaintMessage(hwnd, msg, wp, cb, Paint);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;

    case WM_LBUTTONDOWN: {
        POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
        switch (PartAt(hwnd, cb, pt)) {
        case PartMenu:
            ShowMenu(hwnd, cb);
            return 0;
        case PartRoll:
            Roll(hwnd, cb, !cb->cb_rolledUp);
            return 0;
        case PartClose:
            if (HWND parent = GetParent(hwnd))
                SendMessageA(parent, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        default:
            cb->cb_pressed = true;
            cb->cb_pressPoint = pt;
            SetCapture(hwnd);
            return 0;
        }
    }
    case WM_MOUSEMOVE:
        if (cb->cb_pressed) {
            POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
            if (abs(pt.x - cb->cb_pressPoint.x) > GetSystemMetrics(SM_CXDRAG) ||
                abs(pt.y - cb->cb_pressPoint.y) > GetSystemMetrics(SM_CYDRAG)) {
                // Hand the drag to the parent's own move loop.
                cb->cb_pressed = false;
                ReleaseCapture();
                HWND parent = GetParent(hwnd);
                POINT screen = cb->cb_pressPoint;
                ClientToScreen(hwnd, &screen);
                if (parent)
                    SendMessageA(parent, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (cb->cb_pressed) {
            cb->cb_pressed = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        cb->cb_pressed = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
        if (PartAt(hwnd, cb, pt) == PartTitle)
            Roll(hwnd, cb, !cb->cb_rolledUp);
        return 0;
    }
    case WM_RBUTTONUP:
        ShowMenu(hwnd, cb);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
