// objects/edit/layers_win.cpp - the Layers toolbox and the Layers Options dialog.
#include "objects/edit/layers.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/edit/objundo.h"
#include "shell/cmdids.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/toolbox.h"
#include "shell/winplace.h"
#include "zidez/zidez.h"

// Shows the active image's layer table as an owner-drawn list and turns the user's actions there
// into table changes and frame commands. LayersFillList copies the names into the list, and a line
// number then serves as an index into the table, so a changed table needs a refill. A drag starts
// in the subclass procedure, is followed by a mouse hook on the thread, and ends with
// LAYER_NOTE_REORDERED sent to the toolbox, whose command handler does the move. The table
// operations reach the window through two hooks installed at load time.
HWND LayersToolboxWindow;
// Outlives the mouse hook: the press sets it, and the LAYER_NOTE_REORDERED handler still needs it
// as the source line before resetting it to -1.
i32 LayerDragIndex = -1;
// Also records what is on the screen, so that EraseDropMark knows which part of the toolbox to
// repaint.
RECT LayerDropMark;
i32 LayerNameDirty;

static HHOOK DragHook;
// Ids returned by SetTimer without a window. Zero means not running, which DragMove tests before
// it starts one.
static UINT_PTR ScrollUpTimer, ScrollDownTimer;
static HCURSOR DropCursor, NoDropCursor;
static HICON DropArrow;
static WNDPROC ToolboxProc;          // the dialog's own window procedure
static RECT OptionsRect;             // where Layers Options was last

// Looked up afresh for each use, as another image window may have become active since the last
// message. Null when there is none.
static VirtualImage *ActiveRecord(void)
{
    HWND w = GetActiveImageWindow();
    return w ? VIRecordFromWindow(w) : nullptr;
}

static HWND List(HWND toolbox) { return GetDlgItem(toolbox, IDC_LAYERS_LIST); }


// ==== the list ==================================================================

void LayersSetExtent(VirtualImage *vi, HWND list)
{
    const LayerTable *t = LayerTableOf(vi);
    if (!t || !list)
        return;
    HDC dc = GetDC(list);
    // A fresh DC carries the system font, so the list's own font is selected first or the widths
    // would not fit the drawn text.
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(list, WM_GETFONT, 0, 0));
    int widest = 0;
    for (i32 i = 0; i < t->lt_count; i++) {
        char text[LAYER_NAME_MAX + 16];
        LayerLineText(t, i, text, sizeof text);
        SIZE s;
        if (GetTextExtentPoint32A(dc, text, (int)std::strlen(text), &s) && s.cx > widest)
            widest = s.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // A list box does not work out its own horizontal range. The text starts at LAYER_TEXT_X, so
    // that offset is added to the widest line.
    SendMessageA(list, LB_SETHORIZONTALEXTENT, (WPARAM)(widest + LAYER_TEXT_X), 0);
}

void LayersShowSelectedName(HWND toolbox)
{
    HWND list = List(toolbox);
    LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
    char name[LAYER_NAME_MAX] = "";
    // The length must stay below LAYER_NAME_MAX to leave room for the terminating zero. Without a
    // selection, or with a longer text, the box is emptied.
    if (sel >= 0 && SendMessageA(list, LB_GETTEXTLEN, (WPARAM)sel, 0) < LAYER_NAME_MAX)
        SendMessageA(list, LB_GETTEXT, (WPARAM)sel, (LPARAM)name);
    SetDlgItemTextA(toolbox, IDC_LAYERS_NAME, name);
}

void LayersFillList(VirtualImage *vi, HWND toolbox, i32 selection)
{
    const LayerTable *t = LayerTableOf(vi);
    HWND list = List(toolbox);
    if (!t || !list)
        return;
    // Drawing is switched off while the lines are replaced, which avoids flicker. Switching it on
    // again paints nothing by itself, hence the InvalidateRect further down.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (i32 i = 0; i < t->lt_count; i++) {
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)t->lt_records[i].lr_name);
        if (at < 0)
            break;
        SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)t->lt_records[i].lr_id);
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    LayersSetExtent(vi, list);
    SendMessageA(list, LB_SETCURSEL, (WPARAM)selection, 0);
    InvalidateRect(list, nullptr, TRUE);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the name box has to be filled by hand.
    LayersShowSelectedName(toolbox);
    // The last remaining layer cannot be deleted; DeletePressed checks the same limit.
    SendDlgItemMessageA(toolbox, IDC_LAYERS_DEL, t->lt_count >= 2 ? ZBM_ENABLE : ZBM_GREY, 0, 0);
    // Must come last: setting the name box text raises EN_CHANGE, which marks the name as typed
    // in.
    LayerNameDirty = 0;
}

void LayersListSync(VirtualImage *vi)
{
    if (LayersToolboxWindow && vi)
        LayersFillList(vi, LayersToolboxWindow, 0);
}

void LayersToolboxSync(VirtualImage *vi)
{
    LayersListSync(vi);
}

void LayerDrawBitmap(HDC dc, const char *name, int x, const RECT &line)
{
    HBITMAP b = (HBITMAP)LoadImageA(AppInstance, name, IMAGE_BITMAP, 0, 0, 0);
    BITMAP info = {};
    if (!b)
        return;
    GetObjectA(b, sizeof info, &info);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b);
    // Centres the picture in the line: 14 pixels in a line of 16 start one pixel below its top.
    int y = line.top + ((line.bottom - line.top) - info.bmHeight) / 2;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap has to be out of the memory DC before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(b);
}

void LayerDrawItem(VirtualImage *vi, const DRAWITEMSTRUCT *item)
{
    const LayerTable *t = LayerTableOf(vi);
    // An item id of -1 stands for an empty list. Ids beyond the table are skipped, as the list may
    // still hold lines of a longer table, and a pure focus change draws nothing.
    if (!t || item->itemID == (UINT)-1 || (i32)item->itemID >= t->lt_count ||
        !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    const i32 index = (i32)item->itemID;
    const LayerRecord &rec = t->lt_records[index];
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    FillRect(dc, &r, SysColorBrushes[COLOR_WINDOW] ? SysColorBrushes[COLOR_WINDOW] : GetSysColorBrush(COLOR_WINDOW));
    if (item->itemState & ODS_SELECTED) {
        // The selection is a frame and not a filled bar, so the text colour stays the same. Its
        // right edge falls one pixel outside the line.
        RECT f = { r.left, r.top, r.right + 1, r.bottom };
        HBRUSH h = SysColorBrushes[COLOR_HIGHLIGHT] ? SysColorBrushes[COLOR_HIGHLIGHT] : GetSysColorBrush(COLOR_HIGHLIGHT);
        FrameRect(dc, &f, h);
    }
    int x = r.left + 2;
    const char *pictures[3] = {
        (rec.lr_flags & LAYER_ACTIVE) ? "BMP_LAYERS_ACTIVE" : "BMP_LAYERS_INACTIVE",
        (rec.lr_flags & LAYER_EDITABLE) ? "BMP_LAYERS_EDIT" : "BMP_LAYERS_NOEDIT",
        (rec.lr_flags & LAYER_VISIBLE) ? "BMP_LAYERS_VISIBLE" : "BMP_LAYERS_INVISIBLE",
    };
    // The pictures start at offsets 2, 17 and 32; the next step would be 47, which is
    // LAYER_TEXT_X.
    for (const char *p : pictures) {
        LayerDrawBitmap(dc, p, x, r);
        x += 14 + 1;
    }
    char text[LAYER_NAME_MAX + 16];
    LayerLineText(t, index, text, sizeof text);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    TextOutA(dc, r.left + LAYER_TEXT_X, r.top + ((r.bottom - r.top) - tm.tmHeight) / 2, text, (int)std::strlen(text));
}

// The line comes from the list's selection, and the point serves just to pick the column, so the
// selection must already be on the clicked line.
void LayerItemClick(VirtualImage *vi, HWND list, POINT screen)
{
    LayerTable *t = LayerTableOf(vi);
    const i32 i = (i32)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (!t || i < 0)
        return;
    POINT p = screen;
    ScreenToClient(list, &p);
    const int changed = LayerColumnClick(t, i, p.x);
    if (!changed)
        return;
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    // A result of 1 needs the repaint alone; any other nonzero result is the notice to send on for
    // this line.
    if (changed != 1)
        LayerNotify(vi, changed, i);
}

int LayerMove(VirtualImage *vi, HWND toolbox, i32 from)
{
    // The destination is whatever line is selected, so the caller selects the target first, as
    // DragRelease does.
    const i32 to = (i32)SendMessageA(List(toolbox), LB_GETCURSEL, 0, 0);
    if (!LayerTableMove(LayerTableOf(vi), from, to))
        return 0;
    LayersFillList(vi, toolbox, to);
    return 1;
}

i32 LayerItemAtCursor(HWND list, RECT *out, int allowEnd)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(list, &p);
    RECT client;
    GetClientRect(list, &client);
    const i32 h = (i32)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0) > 0 ? (i32)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0) : LAYER_LINE_HEIGHT;
    const i32 count = (i32)SendMessageA(list, LB_GETCOUNT, 0, 0);
    const i32 top = (i32)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    i32 lines = count - top + (allowEnd ? 1 : 0);
    // Rounded up so that a partly visible line counts: a client 100 high with lines of 16 gives 7.
    const i32 fit = (client.bottom + h - 1) / h;
    if (fit < lines)
        lines = fit;
    for (i32 k = 0; k < lines; k++) {
        RECT r = { 0, k * h, client.right, (k + 1) * h };
        if (PtInRect(&r, p)) {
            MapWindowPoints(list, nullptr, (POINT *)&r, 2);
            if (out)
                *out = r;
            // With allowEnd this can equal the line count, which is no valid line but a drop
            // position behind the last one.
            return top + k;
        }
    }
    return -1;
}

// ==== the drag ==================================================================

static void EraseDropMark(void)
{
    if (IsRectEmpty(&LayerDropMark) || !LayersToolboxWindow)
        return;
    // The mark is painted directly on the toolbox, so it is removed by letting the dialog repaint
    // that area at once.
    InvalidateRect(LayersToolboxWindow, &LayerDropMark, TRUE);
    UpdateWindow(LayersToolboxWindow);
    SetRectEmpty(&LayerDropMark);
}

static void CALLBACK LayerScrollUpTimer(HWND, UINT, UINT_PTR, DWORD)
{
    HWND list = LayersToolboxWindow ? List(LayersToolboxWindow) : nullptr;
    LRESULT top = list ? SendMessageA(list, LB_GETTOPINDEX, 0, 0) : 0;
    // Without a list top is 0, so nothing is sent; the same test stops the scrolling at the first
    // line.
    if (top >= 1)
        SendMessageA(list, LB_SETTOPINDEX, (WPARAM)(top - 1), 0);
}

static void CALLBACK LayerScrollDownTimer(HWND, UINT, UINT_PTR, DWORD)
{
    HWND list = LayersToolboxWindow ? List(LayersToolboxWindow) : nullptr;
    if (list)
        SendMessageA(list, LB_SETTOPINDEX, (WPARAM)(SendMessageA(list, LB_GETTOPINDEX, 0, 0) + 1), 0);
}

static void KillTimers(void)
{
    if (ScrollUpTimer)
        KillTimer(nullptr, ScrollUpTimer);
    if (ScrollDownTimer)
        KillTimer(nullptr, ScrollDownTimer);
    ScrollUpTimer = ScrollDownTimer = 0;
}

// Runs for each mouse move of a drag. Above or below the list it starts the matching scroll timer
// and stops the other; over the list it stops both and places the drop mark; elsewhere it clears
// the mark.
static void DragMove(HWND list, POINT pt)
{
    SetCursor(WindowFromPoint(pt) == list ? DropCursor : NoDropCursor);
    if (GetFocus() != list) {
        EraseDropMark();
        return;
    }
    RECT lr;
    GetWindowRect(list, &lr);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    // The scroll zones are as wide as the list and reach from its edges to the top and bottom of
    // the screen.
    const RECT up = { lr.left, 0, lr.right, lr.top }, down = { lr.left, lr.bottom, lr.right, screenH };
    if (PtInRect(&up, pt)) {
        if (ScrollDownTimer)
            KillTimer(nullptr, ScrollDownTimer);
        ScrollDownTimer = 0;
        // Started just once: a new timer for each move would lose the id of the one already
        // running.
        if (!ScrollUpTimer)
            ScrollUpTimer = SetTimer(nullptr, 0, 50, LayerScrollUpTimer);
        EraseDropMark();
        return;
    }
    if (PtInRect(&down, pt)) {
        if (ScrollUpTimer)
            KillTimer(nullptr, ScrollUpTimer);
        ScrollUpTimer = 0;
        if (!ScrollDownTimer)
            ScrollDownTimer = SetTimer(nullptr, 0, 50, LayerScrollDownTimer);
        EraseDropMark();
        return;
    }
    KillTimers();
    if (!PtInRect(&lr, pt)) {
        EraseDropMark();
        return;
    }
    RECT line;
    if (LayerItemAtCursor(list, &line, 1) < 0)
        return;
    // LayerItemAtCursor gives screen coordinates, but the mark is drawn and later invalidated in
    // the toolbox's own.
    MapWindowPoints(nullptr, LayersToolboxWindow, (POINT *)&line, 2);
    // The mark sits left of the line, around its upper edge, to show a drop in front of it: left
    // 20 and top 50 give the rectangle 10, 47, 20, 53.
    RECT mark = { line.left - 10, line.top - 3, line.left, line.top + 3 };
    // While the pointer stays on one line the mark is left standing, which avoids flicker.
    if (EqualRect(&mark, &LayerDropMark))
        return;
    EraseDropMark();
    LayerDropMark = mark;
    HDC dc = GetDC(LayersToolboxWindow);
    DrawIconEx(dc, mark.left, mark.top, DropArrow, 16, 16, 0, nullptr, DI_NORMAL);
    ReleaseDC(LayersToolboxWindow, dc);
}

// The hook, timers and mark are cleared before anything is tested, so a refused drop leaves none
// of them behind.
static void DragRelease(HWND list, POINT pt)
{
    if (DragHook)
        UnhookWindowsHookEx(DragHook);
    DragHook = nullptr;
    KillTimers();
    EraseDropMark();
    RECT lr;
    GetWindowRect(list, &lr);
    if (LayerDragIndex < 0 || GetFocus() != list || !PtInRect(&lr, pt))
        return;
    const i32 target = LayerDropTarget(LayerItemAtCursor(list, nullptr, 1),
                                       (i32)SendMessageA(list, LB_GETCOUNT, 0, 0), LayerDragIndex);
    if (target < 0)
        return;
    // The selection carries the target to the LAYER_NOTE_REORDERED handler, so it must be set
    // before the message is sent.
    SendMessageA(list, LB_SETCURSEL, (WPARAM)target, 0);
    SendMessageA(LayersToolboxWindow, WM_COMMAND, LAYER_NOTE_REORDERED, 0);
}

static LRESULT CALLBACK LayerDragHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // The hook rules of Windows require a negative code to be passed on unprocessed.
    if (code < 0)
        return CallNextHookEx(DragHook, code, wParam, lParam);
    if ((code != HC_ACTION && code != HC_NOREMOVE) || !LayersToolboxWindow)
        return 0;
    const MOUSEHOOKSTRUCT *m = (const MOUSEHOOKSTRUCT *)lParam;
    HWND list = List(LayersToolboxWindow);
    if (wParam == WM_MOUSEMOVE) {
        DragMove(list, m->pt);
        // A nonzero result keeps the move from the list box, which would otherwise track the
        // pointer with its own selection. The button release returns 0 and still reaches the list.
        return 1;
    }
    if (wParam == WM_LBUTTONUP)
        DragRelease(list, m->pt);
    return 0;
}

static void LayerDragHook(void)
{
    // A hook left from an earlier drag is removed first, or its handle would be overwritten and
    // could no longer be unhooked.
    if (DragHook)
        UnhookWindowsHookEx(DragHook);
    DragHook = SetWindowsHookExA(WH_MOUSE, LayerDragHookProc, nullptr, GetCurrentThreadId());
}

// In front of the toolbox's window procedure: the toolbox never takes the
// activation from the image window, and a press on a line starts a drag.
static LRESULT CALLBACK LayerListSubclassProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEACTIVATE) {
        POINT p;
        GetCursorPos(&p);
        HWND list = List(w);
        // By default a child passes WM_MOUSEACTIVATE to its parent, so a press on the list is seen
        // here before the list gets it. HTCLIENT leaves out presses on the list's scroll bars.
        if (HIWORD(lParam) == WM_LBUTTONDOWN && LOWORD(lParam) == HTCLIENT && WindowFromPoint(p) == list) {
            LayerDragIndex = LayerItemAtCursor(list, nullptr, 0);
            if (LayerDragIndex >= 0)
                LayerDragHook();
        }
        return MA_NOACTIVATE;
    }
    return CallWindowProcA(ToolboxProc, w, message, wParam, lParam);
}

// ==== the toolbox ===============================================================

void LayersFocusImage(void)
{
    HWND image = GetActiveImageWindow();
    SetFocus(image ? image : FrameWindow);
}

static void Rename(HWND dialog)
{
    VirtualImage *vi = ActiveRecord();
    const i32 sel = (i32)SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    if (vi && sel >= 0) {
        char name[255];
        GetDlgItemTextA(dialog, IDC_LAYERS_NAME, name, 255);
        LayerRename(vi, name, sel);
    }
    // Cleared before the focus moves: leaving the name box raises EN_KILLFOCUS, which would rename
    // a second time if the mark were still set.
    LayerNameDirty = 0;
    LayersFocusImage();
}

static void DeletePressed(HWND dialog)
{
    VirtualImage *vi = ActiveRecord();
    // The stored option is the id of the chosen radio button. It is translated to the message
    // box's answers, so both ways share the code below; 0 means that the user has to be asked.
    int answer = LayersDeleteOption == IDC_LAYERS_DELETE ? IDYES : LayersDeleteOption == IDC_LAYERS_MOVE ? IDNO : 0;
    if (!answer) {
        answer = MessageBoxA(dialog,
                             "Delete All Objects in Layer?\n\nClick Yes to Delete Layer and Objects.\n"
                             "Click No to Delete Layer and Keep Objects\n    (objects will move to active layer).",
                             "Object Layers", MB_YESNOCANCEL | MB_ICONQUESTION);
        LayersFocusImage();
    }
    if (answer == IDCANCEL || !vi)
        return;
    const i32 sel = (i32)SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    // The id is read before the deletion, because afterwards the line number stands for another
    // layer or none. The notice sends the id for that reason.
    const i32 id = LayerIdAt(vi, sel);
    const LayerTable *t = LayerTableOf(vi);
    if (id == -1 || !t || t->lt_count < 2)
        return;
    // The undo checkpoint has to hold the state before the layer goes.
    ObjUndoCheckpointAll(vi);
    LayerDelete(vi, sel);
    LayerNotify(vi, answer == IDYES ? LAYER_NOTE_DELETED : LAYER_NOTE_DELETED_KEEP, id);
}

static void Placed(HWND dialog)
{
    if (RestoreToolboxPosition(IDD_LAYERS, dialog))
        return;
    RECT frame, mine;
    GetWindowRect(FrameWindow, &frame);
    GetWindowRect(dialog, &mine);
    RECT client = {};
    GetClientRect(FrameWindow, &client);
    const int w = mine.right - mine.left;
    // The top comes from the frame's bottom less its client height: 700 and 600 give 100, plus 35
    // is 135. Across, a frame ending at 1000 and a toolbox 200 wide give 785.
    SetWindowPos(dialog, nullptr, frame.right - 15 - w, frame.bottom - client.bottom + 35, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

static INT_PTR Command(HWND dialog, WPARAM wParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    VirtualImage *vi = ActiveRecord();
    switch (id) {
    case CMD_CAPTION_ROLL: {
        HWND bar = GetDlgItem(dialog, IDC_LAYERS_CAPTION);
        SendMessageA(bar, SendMessageA(bar, ZCB_ISROLLEDUP, 0, 0) ? ZCB_ROLLDOWN : ZCB_ROLLUP, 0, 0);
        return TRUE;
    }
    case CMD_LAYERS_OPTIONS:
        SendMessageA(FrameWindow, WM_COMMAND, CMD_LAYERS_OPTIONS, 0);
        LayersFocusImage();
        return TRUE;
    case IDC_LAYERS_LIST:
        if (code == LBN_SELCHANGE) {
            LayersShowSelectedName(dialog);
            POINT p;
            GetCursorPos(&p);
            RECT lr;
            GetWindowRect(List(dialog), &lr);
            // A state column is toggled only with the pointer over the list, so a selection
            // changed while the pointer is elsewhere does not count as a click.
            if (vi && PtInRect(&lr, p))
                LayerItemClick(vi, List(dialog), p);
            LayersFocusImage();
        }
        return TRUE;
    case IDC_LAYERS_NAME:
        if (code == EN_CHANGE)
            LayerNameDirty = 1;
        else if (code == EN_KILLFOCUS && LayerNameDirty)
            Rename(dialog);
        return TRUE;
    case IDOK:
        // The dialog manager turns Enter into IDOK, so it renames only while the name box has the
        // focus.
        if (GetFocus() == GetDlgItem(dialog, IDC_LAYERS_NAME))
            Rename(dialog);
        return TRUE;
    case IDC_LAYERS_ADD:
        if (code == ZN_PRESSED && vi && LayerAdd(vi, nullptr, LAYER_ALL))
            LayerNotify(vi, LAYER_NOTE_ADDED, 0);
        return TRUE;
    case IDC_LAYERS_DEL:
        if (code == ZN_PRESSED)
            DeletePressed(dialog);
        return TRUE;
    case LAYER_NOTE_REORDERED: {
        const i32 sel = (i32)SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
        // Needs a drag source and a selection on a different line. The checkpoint is taken before
        // the move, and the source is forgotten whatever the outcome.
        if (vi && sel >= 0 && LayerDragIndex >= 0 && sel != LayerDragIndex) {
            ObjUndoCheckpointAll(vi);
            if (LayerMove(vi, dialog, LayerDragIndex))
                LayerNotify(vi, LAYER_NOTE_REORDERED, 0);
        }
        LayerDragIndex = -1;
        return TRUE;
    }
    }
    return FALSE;
}

INT_PTR CALLBACK LayersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Placed(dialog);
        DropCursor = LoadCursorA(AppInstance, "IDC_DROPLAYER");
        NoDropCursor = LoadCursor(nullptr, IDC_NO);
        DropArrow = (HICON)LoadImageA(AppInstance, "SMALLARROW2_ICON", IMAGE_ICON, 16, 16, 0);
        LayerNameDirty = 0;
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            ModelessDialog = dialog;
        else if (ModelessDialog == dialog)
            ModelessDialog = nullptr;
        LayerNameDirty = 0;
        return FALSE;
    case WM_SHOWWINDOW:
        if (wParam) {
            VirtualImage *vi = ActiveRecord();
            // A hidden toolbox may have missed a change of image, so the list is filled again
            // whenever it appears.
            if (LayerTableOf(vi))
                LayersFillList(vi, dialog, 0);
        }
        return FALSE;
    case WM_MEASUREITEM:
        ((MEASUREITEMSTRUCT *)lParam)->itemHeight = LAYER_LINE_HEIGHT;
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == IDC_LAYERS_LIST) {
            LayerDrawItem(ActiveRecord(), (const DRAWITEMSTRUCT *)lParam);
            return TRUE;
        }
        return FALSE;
    case WM_INITMENUPOPUP: {
        HMENU menu = (HMENU)wParam;
        const bool up = SendDlgItemMessageA(dialog, IDC_LAYERS_CAPTION, ZCB_ISROLLEDUP, 0, 0) != 0;
        ModifyMenuA(menu, CMD_CAPTION_ROLL, MF_BYCOMMAND | MF_STRING, CMD_CAPTION_ROLL, up ? "&Roll Down" : "&Roll Up");
        EnableMenuItem(menu, CMD_LAYERS_OPTIONS, MF_BYCOMMAND | MF_ENABLED);
        return TRUE;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off. Closing
        // hides the toolbox and keeps the window for the next time.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            LayersToolboxHide();
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        return Command(dialog, wParam);
    case WM_DESTROY:
        // The position is saved here while the window still exists.
        SaveToolboxPosition(IDD_LAYERS, dialog);
        // NoDropCursor is absent here because it is a shared system cursor, which must not be
        // destroyed.
        if (DropCursor)
            DestroyCursor(DropCursor);
        if (DropArrow)
            DestroyIcon(DropArrow);
        DropCursor = nullptr;
        DropArrow = nullptr;
        if (ModelessDialog == dialog)
            ModelessDialog = nullptr;
        LayersToolboxWindow = nullptr;
        return FALSE;
    }
    return FALSE;
}

HWND LayersToolboxCreate(void)
{
    HWND t = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_LAYERS), FrameWindow, LayersDlgProc, 0);
    if (!t)
        return nullptr;
    LayersToolboxWindow = t;
    // Keeps the former procedure, to which the subclass hands on whatever it does not handle.
    ToolboxProc = (WNDPROC)SetWindowLongPtrA(t, GWLP_WNDPROC, (LONG_PTR)LayerListSubclassProc);
    return t;
}

static void CheckMenus(bool on)
{
    for (HMENU m : { DrawModeMenu, PaintModeMenu })
        if (m)
            CheckMenuItem(m, CMD_SHOW_LAYERS, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Returns 1 when the toolbox exists, even if LayersShown is 0 and it stays hidden.
int LayersToolboxShow(void)
{
    if (!LayersToolboxWindow && !LayersToolboxCreate())
        return 0;
    if (LayersShown) {
        ShowWindow(LayersToolboxWindow, SW_SHOWNOACTIVATE);
        CheckMenus(true);
    }
    return 1;
}

void LayersToolboxHide(void)
{
    if (LayersToolboxWindow)
        ShowWindow(LayersToolboxWindow, SW_HIDE);
    CheckMenus(false);
    // With this at 0, LayersToolboxShow shows nothing until it is set again.
    LayersShown = 0;
}

void LayersToolboxDestroy(void)
{
    if (LayersToolboxWindow)
        DestroyWindow(LayersToolboxWindow);
    LayersToolboxWindow = nullptr;
}

// ==== Layers Options ============================================================

static INT_PTR CALLBACK OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Set at WM_INITDIALOG and used by later messages. It points to the local copy in
    // LayersOptionsDialog, which lives as long as the modal dialog runs.
    static i32 *choice;
    switch (message) {
    case WM_INITDIALOG:
        choice = (i32 *)lParam;
        PlaceWindow(dialog, &OptionsRect);
        // A stored value outside the three buttons shows the Ask button; the value itself changes
        // only when a button is pressed.
        CheckRadioButton(dialog, IDC_LAYERS_ASK, IDC_LAYERS_MOVE,
                         *choice >= IDC_LAYERS_ASK && *choice <= IDC_LAYERS_MOVE ? *choice : IDC_LAYERS_ASK);
        return TRUE;
    case WM_MOVE:
        GetWindowRect(dialog, &OptionsRect);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LAYERS_ASK:
        case IDC_LAYERS_DELETE:
        case IDC_LAYERS_MOVE:
            *choice = LOWORD(wParam);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            GetWindowRect(dialog, &OptionsRect);
            // The button id becomes the dialog's result, and LayersOptionsDialog takes over the
            // choice on IDOK alone.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case 6820:
            SendMessageA(FrameWindow, WM_COMMAND, 6820, 0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR LayersOptionsDialog(HWND owner, i32 *option)
{
    DialogLockEnter();
    i32 copy = *option;
    INT_PTR r = ModalDialogParam(AppInstance, IDD_LAYERS_OPTIONS, owner, OptionsProc, (LPARAM)&copy);
    if (r == IDOK)
        *option = copy;
    DialogLockLeave();
    return r;
}

// ==== hooks of the table operations ============================================

static void SendNotice(int notice, void *lParam)
{
    if (FrameWindow)
        SendMessageA(FrameWindow, WM_COMMAND, (WPARAM)notice, (LPARAM)lParam);
}

static void RefillList(VirtualImage *vi, i32 selection)
{
    if (LayersToolboxWindow)
        LayersFillList(vi, LayersToolboxWindow, selection);
}

namespace {
// Its constructor runs during static initialisation and sets the hooks, so the table operations
// can send notices and refill the list without calling this window code by name.
const struct Installer {
    Installer()
    {
        LayerNoticeHook = SendNotice;
        LayerListHook = RefillList;
    }
} InstallAtLoad;
}
