// toolbar_win.cpp - the toolbar window, its controls and their states.
#include "shell/toolbar.h"
#include "shell/bmpload.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/menustate.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/resstring.h"
#include "imagestore/imagerec.h"
#include "zidez/zidez.h"
#include <cstdio>
#include <cstring>

// Builds the toolbar window from the layout list, keeps its buttons in step with the active image
// and turns presses into WM_COMMAND messages for the frame. The ToolbarButtons entries are the
// shared state: creation stores control handles and pictures in them, lookups and greying read
// them, and DestroyToolbar clears them. ShowToolbar makes the window when it is first needed and
// then has the frame lay itself out again. The window's own WM_CREATE reads the layout before any
// control is made from it, and its WM_DESTROY writes it back before the entries are cleared.
HWND ToolbarWindow;
static bool ToolbarClassRegistered;

enum {
    CMD_CUSTOMIZE_TOOLBAR = 6029,
    CMD_SHOW_TOOLBAR = 6509,
    BUTTON_STYLE = 0x211,           // extra style bits of every picture button
    BUTTON_STYLE_DEEP = 0xA000,     // added for a macro picture of 8 bits or more
};

// ============================================================================
// { Entries and their controls
// ============================================================================

int ToolbarIndexFromWindow(HWND control)
{
    // Entries without a control hold a null tb_window, so a null handle would match the first of
    // them in the layout.
    if (!control)
        return -1;
    for (int i = 0; i < ToolbarLayoutCount; ++i) {
        int index = ToolbarLayoutList[i];
        if (index >= 0 && index < ToolbarButtonCount && ToolbarButtons[index].tb_window == control)
            return index;
    }
    return -1;
}

int EnableToolbarButton(int first, u32 flags)
{
    ToolbarButton *entry = nullptr;
    // An index reaches any table entry, in the layout or not; a control id is looked for among the
    // layout's entries only, and the first match wins.
    if (flags & TBE_BY_INDEX) {
        if (first < 0 || first >= ToolbarButtonCount)
            return 0;
        entry = &ToolbarButtons[first];
    } else {
        for (int i = 0; i < ToolbarLayoutCount && !entry; ++i) {
            int index = ToolbarLayoutList[i];
            if (index >= 0 && index < ToolbarButtonCount &&
                ToolbarButtons[index].tb_controlId == (u32)first)
                entry = &ToolbarButtons[index];
        }
        if (!entry)
            return 0;
    }
    // A known entry that has no control at the moment still counts as matched, so the answer is 1
    // although nothing is sent.
    if (!entry->tb_window)
        return 1;
    SendMessageA((HWND)entry->tb_window, (flags & TBE_GREY) ? ZBM_GREY : ZBM_ENABLE, 0, 0);
    return 1;
}

// Buttons follow the active image window only.
static bool ForActiveWindow(VirtualImage *record)
{
    // No record passes as well, so that the buttons can be set for the state without an image.
    return !record || (ImageWindowFlags(record) & IWF_ACTIVE);
}

void UpdateToolbarButtons(VirtualImage *record)
{
    if (!ForActiveWindow(record))
        return;
    for (int i = 0; i < ToolbarLayoutCount; ++i) {
        int index = ToolbarLayoutList[i];
        if (index < 0 || index >= ToolbarButtonCount)
            continue;
        bool enabled = CommandEnabled(record, (int)ToolbarButtons[index].tb_commandId) != 0;
        // Going by index avoids a second search through the layout; the 1 is one of the TBE_GREY
        // bits.
        EnableToolbarButton(index, enabled ? TBE_BY_INDEX : TBE_BY_INDEX | 1);
    }
}

void UpdateCommandButtons(VirtualImage *record, int count, const int *ids)
{
    if (!ForActiveWindow(record) || !ids)
        return;
    // The same number serves as the control id to search for and as the command id to test.
    for (int i = 0; i < count; ++i)
        EnableToolbarButton(ids[i], CommandEnabled(record, ids[i]) ? 0 : 1);
}

int LoadMacroButtonBitmap(ToolbarButton *entry, int *bitCount, int mode)
{
    (void)mode;
    if (!entry || entry->tb_group != TOOLBAR_GROUP_MACRO)
        return 0;
    // The old picture goes first, so a failed load leaves the entry without one and never with a
    // deleted handle.
    if (entry->tb_picture) {
        DeleteObject((HBITMAP)entry->tb_picture);
        entry->tb_picture = nullptr;
    }
    // The queue's file name without its extension, in QUEUES\ of the
    // current folder, with the extension BMP.
    char name[PV_MAX_PATH];
    // A macro button's control id is also the string id of its queue name.
    std::snprintf(name, sizeof name, "%s", LoadResString(entry->tb_controlId));
    if (!name[0])
        return 0;
    // Only the last extension is cut: "SCAN.V2.QUE" gives QUEUES\SCAN.V2.BMP.
    if (char *dot = std::strrchr(name, '.'))
        *dot = 0;
    char path[PV_MAX_PATH];
    std::snprintf(path, sizeof path, "QUEUES\\%s.BMP", name);
    int bits = 0;
    HBITMAP picture = LoadBmpBitmap(path, &bits);
    if (!picture)
        return 0;
    // From here the entry owns the bitmap, until the next load or DestroyToolbar deletes it.
    entry->tb_picture = picture;
    if (bitCount)
        *bitCount = bits;
    return 1;
}

static HWND CreateEntryControl(HWND toolbar, ToolbarButton *e, int x, int clientHeight)
{
    // Centres the control: one 24 pixels high in a client area of 28 is placed at y = 2.
    int y = (clientHeight - e->tb_height) / 2;
    HMENU id = (HMENU)(UINT_PTR)e->tb_controlId;
    DWORD base = WS_CHILD | WS_VISIBLE;
    switch (e->tb_kind) {
    case TBK_PICTURE: {
        int bits = 0;
        // The picture is loaded before the window exists because its colour depth decides the
        // creation style.
        bool pictured = LoadMacroButtonBitmap(e, &bits, 0) != 0;
        DWORD style = base | BUTTON_STYLE | (pictured && bits >= 8 ? BUTTON_STYLE_DEEP : 0);
        HWND w = CreateWindowExA(0, ZCLASS_BITMAPBUTTON, e->tb_name, style, x, y, e->tb_width,
                                 e->tb_height, toolbar, id, AppInstance, nullptr);
        if (w && pictured)
            SendMessageA(w, ZBM_SETPICTURE, (WPARAM)e->tb_picture, 0);
        return w;
    }
    case TBK_SLIDER:
    case TBK_SPIN:
        return CreateWindowExA(0, e->tb_kind == TBK_SLIDER ? ZCLASS_SLIDERBAR : ZCLASS_SPINBUTTON,
                               e->tb_name, base | e->tb_style, x, y, e->tb_width, e->tb_height,
                               toolbar, id, AppInstance, nullptr);
    case TBK_LIST:
        return CreateWindowExA(0, "COMBOBOX", e->tb_name,
                               base | CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT, x, y, e->tb_width,
                               e->tb_height, toolbar, id, AppInstance, nullptr);
    case TBK_EDIT:
        return CreateWindowExA(0, "EDIT", e->tb_name, base, x, y, e->tb_width, e->tb_height,
                               toolbar, id, AppInstance, nullptr);
    }
    return nullptr;
}

// } Entries and their controls

// ============================================================================
// { The window
// ============================================================================

int CreateToolbar(HWND frame)
{
    // The class can outlive a toolbar, because DestroyToolbar may run while its window still
    // exists. The flag keeps a later creation from registering it twice, which would fail.
    if (!ToolbarClassRegistered) {
        WNDCLASSA wc = {};
        // CS_DBLCLKS is needed for the WM_LBUTTONDBLCLK that opens the customize command.
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = ToolbarWndProc;
        wc.hInstance = AppInstance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // Windows takes a system colour index plus one in place of a brush handle.
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = TOOLBAR_CLASS;
        if (!RegisterClassA(&wc)) {
            MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, Msg(MSG_REGISTERCLASS_FAILED), TOOLBAR_CLASS);
            // Without this, each later ShowToolbar would try again and report the same failure.
            ToolbarVisible = 0;
            return 0;
        }
        ToolbarClassRegistered = true;
    }
    // Made hidden and with no width; SizeToolbar widens it at the end. WM_CREATE runs inside this
    // call, so the layout list has been read before the loop below walks it.
    HWND toolbar = CreateWindowExA(0, TOOLBAR_CLASS, nullptr, WS_CHILD | WS_BORDER, -1, -1, 0,
                                   TOOLBAR_HEIGHT, frame, nullptr, AppInstance, nullptr);
    if (!toolbar) {
        if (UnregisterClassA(TOOLBAR_CLASS, AppInstance))
            ToolbarClassRegistered = false;
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_CREATEWINDOW_FAILED));
        ToolbarVisible = 0;
        return 0;
    }
    ToolbarWindow = toolbar;
    RECT client;
    GetClientRect(toolbar, &client);
    int x = 0;
    // The first negative index ends the layout here, while an index beyond the table is merely
    // skipped.
    for (int i = 0; i < ToolbarLayoutCount && ToolbarLayoutList[i] >= 0; ++i) {
        int index = ToolbarLayoutList[i];
        if (index >= ToolbarButtonCount)
            continue;
        ToolbarButton *e = &ToolbarButtons[index];
        // A gap only moves the next control: after a 24-pixel button at 0, a gap of 8 puts the
        // next one at x = 32.
        if (e->tb_kind == TBK_GAP) {
            x += e->tb_width;
            continue;
        }
        if (e->tb_kind > TBK_EDIT)
            continue;
        HWND w = CreateEntryControl(toolbar, e, x, client.bottom);
        e->tb_window = w;
        if (!w) {
            MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_CREATEWINDOW_FAILED));
            return 0;
        }
        // The hook runs after tb_window is stored, so it can reach its new control through the
        // index.
        if (e->tb_createHook)
            e->tb_createHook(index);
        x += e->tb_width;
    }
    if (ToolbarVisible)
        ShowWindow(toolbar, SW_SHOW);
    return SizeToolbar(0);
}

int SizeToolbar(int)
{
    if (!ToolbarWindow)
        return 0;
    if (FrameWindow) {
        RECT rc;
        GetClientRect(FrameWindow, &rc);
        // The message carries the frame's client size, not the toolbar's; the WM_SIZE case of
        // ToolbarWndProc does the actual move.
        SendMessageA(ToolbarWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    }
    return ToolbarVisible ? TOOLBAR_RESERVED_HEIGHT : 0;
}

void ShowToolbar(HMENU menu)
{
    HMENU menus[] = { menu, DrawModeMenu };
    if (ToolbarVisible) {
        for (HMENU m : menus)
            if (m)
                CheckMenuItem(m, CMD_SHOW_TOOLBAR, MF_BYCOMMAND | MF_CHECKED);
        if (!ToolbarWindow && FrameWindow)
            CreateToolbar(FrameWindow);
        // Comes after a possible creation, so that new controls get their state before the toolbar
        // is shown.
        UpdateToolbarButtons(GetActiveImageContext());
        if (ToolbarWindow)
            ShowWindow(ToolbarWindow, SW_SHOW);
    } else {
        for (HMENU m : menus)
            if (m)
                CheckMenuItem(m, CMD_SHOW_TOOLBAR, MF_BYCOMMAND | MF_UNCHECKED);
        if (ToolbarWindow)
            ShowWindow(ToolbarWindow, SW_HIDE);
    }
    if (FrameWindow) {
        // The MDI client moves below the toolbar or up into its place.
        RECT rc;
        GetClientRect(FrameWindow, &rc);
        // The frame's size has not changed, so it is sent its present size again to make it redo
        // the layout.
        SendMessageA(FrameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    }
}

void DestroyToolbar(void)
{
    if (ToolbarWindow) {
        // Its WM_DESTROY keeps the layout and comes back here.
        DestroyWindow(ToolbarWindow);
        return;
    }
    // Covers the whole table and not just the layout, so a picture is also freed when its entry
    // has left the layout.
    for (ToolbarButton &e : ToolbarButtons) {
        if (e.tb_picture)
            DeleteObject((HBITMAP)e.tb_picture);
        e.tb_picture = nullptr;
        e.tb_window = nullptr;
    }
    // While the toolbar's own WM_DESTROY runs the class still has a window;
    // it stays registered and is used again.
    if (ToolbarClassRegistered && UnregisterClassA(TOOLBAR_CLASS, AppInstance))
        ToolbarClassRegistered = false;
}

static void OnToolbarCommand(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    // lParam holds the control's handle; a message without one, or from a window that is not in
    // the layout, ends here.
    int index = ToolbarIndexFromWindow((HWND)lp);
    if (index < 0)
        return;
    ToolbarButton *e = &ToolbarButtons[index];
    if (e->tb_ignore)
        return;
    if (e->tb_kind == TBK_PICTURE) {
        // A picture button acts when it is pressed and does not stay down.
        if (HIWORD(wp) != ZN_PRESSED)
            return;
        // Released before the command goes out, because SendMessage returns only when the frame
        // has finished with it and the button would stay down until then.
        SendMessageA((HWND)lp, ZBM_RELEASE, 0, 0);
    }
    // Kinds other than pictures get here with every notification they send, so their hook has to
    // look at the code in wp. The hook runs before the entry's command, and an entry may have
    // both.
    if (e->tb_commandHook)
        e->tb_commandHook(window, msg, wp, lp);
    if (e->tb_commandId && FrameWindow)
        SendMessageA(FrameWindow, WM_COMMAND, e->tb_commandId, 0);
}

LRESULT CALLBACK ToolbarWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        ToolbarLayoutRead();
        return 0;
    case WM_DESTROY:
        ToolbarLayoutWrite();
        // Must be cleared before the call below: DestroyToolbar would otherwise destroy the window
        // again instead of going on to free the pictures.
        ToolbarWindow = nullptr;
        DestroyToolbar();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // The light line along the top edge is drawn only when the top row needs painting. LineTo
        // leaves out its end point, which suits rcPaint.right, itself just outside the area.
        if (ps.rcPaint.top == 0) {
            HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
            MoveToEx(dc, ps.rcPaint.left, 0, nullptr);
            LineTo(dc, ps.rcPaint.right, 0);
            SelectObject(dc, old);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_COMMAND:
        OnToolbarCommand(window, msg, wp, lp);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (FrameWindow)
            SendMessageA(FrameWindow, WM_COMMAND, CMD_CUSTOMIZE_TOOLBAR, 0);
        return 0;
    case WM_SIZE:
        // The side borders fall outside the frame.
        if (HIWORD(lp) >= TOOLBAR_RESERVED_HEIGHT) {
            // For a frame 800 wide the toolbar becomes 802 wide from x = -1. At y = -1 its 30 rows
            // leave 29 inside the frame, the reserved height.
            MoveWindow(window, -1, -1, LOWORD(lp) + 2, TOOLBAR_HEIGHT, TRUE);
            return 0;
        }
        // MoveWindow brings a second WM_SIZE with the toolbar's own client height, which is below
        // 29 because of the borders. It ends here, so the resizing does not repeat itself.
        break;
    }
    return DefWindowProcA(window, msg, wp, lp);
}

// } The window
