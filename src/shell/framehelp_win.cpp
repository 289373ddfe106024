// framehelp_win.cpp - frame helpers: bar refresh, modal dialogs, floating
// windows, menu bar, full-screen view, help, dropped files, placement and
// the system-colour objects.
#include "shell/framehelp.h"
#include "platform/helpsvc.h"
#include "shell/colorbar.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/taskman.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/toolbar.h"
#include "shell/toolbox.h"
#include "imagestore/imagerec.h"
#include "imagestore/imgwin.h"
#include "imagestore/zoom.h"
#include "objects/edit/lassobox.h"
#include "objects/edit/layers.h"
#include "queue/queuestate.h"
#include "rastertools/densitometer.h"
#include "resources/resource.h"
#include "zidez/zidez.h"
#include <shlobj.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the frame window and its floating windows in step: it refreshes bars, runs modal dialogs,
// feeds dropped files to the open command and switches the full-screen view. FullScreenOn records
// the toolbox set, the frame's maximized state, the caption menu and flags on each image window,
// and FullScreenOff uses them to put things back. The two must therefore alternate, which
// FullScreenToggle ensures by testing FullScreenView. Dialogs, dropped files and help requests go
// through replaceable function pointers. The state lives in plain globals without locking.
HWND ModelessDialog;
int HelpContextId;
HBRUSH SysColorBrushes[SYS_COLOR_COUNT];
HPEN SysColorPens[SYS_COLOR_COUNT];
HPEN GreyPen;
int FullScreenView;
int FullScreenExtraHeight;
u32 NormalToolboxSet;
u32 FullScreenToolboxSet = TBS_TOOLBOX;

static INT_PTR SystemDialog(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), parent, proc, param);
}

// The help file is not shipped: requests go to the help service, which
// records and traces them instead of starting a viewer that would ask the
// user about the missing file.
static int SystemHelp(HWND window, const char *helpFile, UINT command, ULONG_PTR data)
{
    return HelpRequestSend(window, helpFile, command, data) ? 1 : 0;
}

ModalDialogSeamFn ModalDialogSeam = SystemDialog;
DropCommandFn DropFilesCommand = FrameCommand;
HelpSeamFn HelpSeam = SystemHelp;

// ============================================================================
// { Bars and dialogs
// ============================================================================

void RefreshWindowUI(VirtualImage *record)
{
    if (FrameWindow)
        SendMessageA(FrameWindow, UM_REFRESHUI, 0, (LPARAM)record);
}

void RefreshFrameBars(VirtualImage *record)
{
    EnableToolboxTools(record);
    RefreshStatus(record);
    UpdateToolbarButtons(record);
    if (!record || (ImageWindowFlags(record) & IWF_ACTIVE)) {
        RedrawPaletteBar();
        PaintColorSwatches();
    }
}

INT_PTR ModalDialog(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc)
{
    return ModalDialogParam(instance, templateId, parent, proc, 0);
}

INT_PTR ModalDialogParam(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    // The old id is kept because dialogs can nest: if dialog 100 opens dialog 200, help refers to
    // 200 until that one closes and to 100 again afterwards.
    int saved = HelpContextId;
    HelpContextId = templateId;
    EnableToolboxes(0);
    INT_PTR r = ModalDialogSeam(instance, templateId, parent, proc, param);
    EnableToolboxes(1);
    HelpContextId = saved;
    return r;
}

void EnableToolboxes(int enable)
{
    HWND windows[] = { ToolboxWindow, LassoBoxWindow, TaskManagerWindow, LayersToolboxWindow };
    // A handle may be zero or outlive its window, so both are tested before the call.
    for (HWND w : windows)
        if (w && IsWindow(w))
            EnableWindow(w, enable ? TRUE : FALSE);
}

void EnableFrameWindow(int enable)
{
    if (FrameWindow)
        EnableWindow(FrameWindow, enable ? TRUE : FALSE);
}

VirtualImage *GetActiveImageContext(void)
{
    return ImageRecordOfWindow(GetActiveImageWindow());
}

// } Bars and dialogs

// ============================================================================
// { Dropped files and placement
// ============================================================================

enum { CMD_FILE_OPEN = 6080 };

// A drop block is a global memory block: a DROPFILES header and, at its
// offset, a list of names ended by an empty one. WM_DROPFILES can be
// posted by any program with any handle, so the block is checked before
// the system reads it: its size, the header, the list's offset inside it
// and the list's end inside it.
static bool DropBlockIsSound(HDROP drop)
{
    SIZE_T size = GlobalSize((HGLOBAL)drop);
    // GlobalSize returns 0 for a handle it does not recognise, so such a handle is turned away
    // here as well.
    if (size < sizeof(DROPFILES))
        return false;
    const u8 *block = (const u8 *)GlobalLock((HGLOBAL)drop);
    if (!block)
        return false;
    DROPFILES header;
    std::memcpy(&header, block, sizeof header);
    bool sound = false;
    if (header.pFiles >= sizeof(DROPFILES) && header.pFiles < size) {
        // The list ends in two zero characters (one ends the last name).
        SIZE_T unit = header.fWide ? 2 : 1, zeros = 0;
        // The walk goes one character at a time, 2 bytes for wide names, and at + unit <= size
        // keeps the whole character inside the block. For the ANSI list "a", 0, 0 the count of
        // zeros goes 0, 1, 2 and the block passes; "a", 0 alone runs out at 1 and fails.
        for (SIZE_T at = header.pFiles; at + unit <= size && !sound; at += unit) {
            bool zero = block[at] == 0 && (unit == 1 || block[at + 1] == 0);
            zeros = zero ? zeros + 1 : 0;
            sound = zeros == 2 || (zero && at == header.pFiles);   // an empty list
        }
    }
    GlobalUnlock((HGLOBAL)drop);
    return sound;
}

void DropFiles(HDROP drop)
{
    // A block that fails the check is not ours to free either.
    if (!drop || !DropBlockIsSound(drop))
        return;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        // The length leaves out the closing zero, so a name of exactly PV_MAX_PATH characters
        // would no longer fit in path.
        if (length == 0 || length >= PV_MAX_PATH)
            continue;
        char path[PV_MAX_PATH];
        if (!DragQueryFileA(drop, i, path, sizeof path))
            continue;
        // The settings are fetched again for each file, because the open command has run in
        // between. Without them the loop ends, but the drop handle is still released below.
        SettingsBlock *settings = ThreadSettings();
        if (!settings)
            break;
        std::snprintf(settings->sb_imageFile, sizeof settings->sb_imageFile, "%s", path);
        // The command gets no path in its parameters, so the name must already be in the settings
        // when it is called.
        DropFilesCommand(nullptr, WM_COMMAND, CMD_FILE_OPEN, 0);
    }
    DragFinish(drop);
}

void SaveFrameRect(HWND frame, RECT *rect)
{
    // Returning early keeps the last normal rectangle in MainWindowPosition; the rectangle of a
    // minimized or maximized frame would overwrite it with a useless placement.
    if (!frame || IsIconic(frame) || IsZoomed(frame))
        return;
    RECT r;
    if (!GetWindowRect(frame, &r))
        return;
    // The caller's copy is optional; MainWindowPosition is updated either way.
    if (rect)
        *rect = r;
    MainWindowPosition[0] = r.left;
    MainWindowPosition[1] = r.top;
    MainWindowPosition[2] = r.right;
    MainWindowPosition[3] = r.bottom;
}

void UseSavedWindowRect(const int saved[4], RECT *frameRect)
{
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (!saved || !frameRect)
        return;
    if (saved[2] <= saved[0] || saved[3] <= saved[1])
        return;
    // The limits are those of the primary screen. At 1920 x 1080, a saved 100, 100, 900, 700 is
    // taken, while 1500, 100, 2000, 700 is refused because 2000 > 1920, and frameRect keeps its
    // values.
    if (saved[0] < 0 || saved[1] < 0 || saved[2] > sw || saved[3] > sh)
        return;
    frameRect->left = saved[0];
    frameRect->top = saved[1];
    frameRect->right = saved[2];
    frameRect->bottom = saved[3];
}

// } Dropped files and placement

// ============================================================================
// { Menu bar, toolbox sets and the full-screen view
// ============================================================================

static bool InDrawMode(void)
{
    // A thread without its own settings block is judged by the staging settings.
    SettingsBlock *s = ThreadSettings();
    return (s ? s->sb_mode : StagingSettings.sb_mode) != MODE_PAINT;
}

// The result is null while there is no toolbox, and callers then leave out their caption steps.
static HWND ToolboxCaption(void)
{
    return ToolboxWindow ? GetDlgItem(ToolboxWindow, TOOLBOX_CAPTION_ID) : nullptr;
}

void SetFrameMenu(int draw)
{
    HMENU menu = draw ? DrawModeMenu : PaintModeMenu;
    if (!menu || !FrameWindow)
        return;
    HMENU windowMenu = GetSubMenu(menu, DRAWMENU_WINDOW_POS);
    // In an MDI frame the menu goes through the client window, which also maintains the list of
    // open children in the Window submenu. The bar is not repainted by that message, hence
    // DrawMenuBar below.
    if (MdiClientWindow)
        SendMessageA(MdiClientWindow, WM_MDISETMENU, (WPARAM)menu, (LPARAM)windowMenu);
    else
        SetMenu(FrameWindow, menu);
    DrawMenuBar(FrameWindow);
    // In the full-screen view the frame's own menu bar lies above the screen, so the toolbox
    // caption has to be given the new menu too.
    if (FullScreenView)
        if (HWND caption = ToolboxCaption())
            SendMessageA(caption, ZCB_SETMENUBAR, (WPARAM)menu, 0);
}

static void ShowTaskManagerByFlag(void)
{
    // Showing and hiding are separate calls here, while the table needs one function that acts on
    // the flag.
    if (TaskManagerVisible)
        TaskManagerShow();
    else {
        TaskManagerHide();
    }
}

// Supplies the menu argument, since functions in the table take none.
static void ShowToolbarByFlag(void) { ShowToolbar(PaintModeMenu); }

// Ties a set bit to the flag that holds a window's visibility and to the function that applies it.
// The function takes no argument, so the flag must be written before it is called.
struct ToolboxSetEntry {
    u32 bit;
    i32 *visible;
    void (*show)(void);
    int paintOnly;       // 1: only outside Draw mode
};

static const ToolboxSetEntry ToolboxSetTable[] = {
    { TBS_BRUSHES,      &BrushesToolboxVisible, ShowBrushesToolbox,    1 },
    { TBS_LASSOBOX,     &LassoBoxVisible,       ShowLassoBox,          1 },
    { TBS_TOOLBOX,      &ToolboxVisible,        ShowToolbox,           0 },
    { TBS_TOOLBAR,      &ToolbarVisible,        ShowToolbarByFlag,     0 },
    { TBS_TASKMANAGER,  &TaskManagerVisible,    ShowTaskManagerByFlag, 0 },
    { TBS_DENSITOMETER, &DensitometerVisible,   ShowDensitometer,      0 },
    { TBS_STATUSBAR,    &StatusWindowVisible,   ShowStatusBar,         0 },
    { TBS_COLORBAR,     &PaletteWindowVisible,  ShowPaletteBar,        0 },
};

void ShowToolboxSet(u32 *set, int mode)
{
    if (!set)
        return;
    bool draw = InDrawMode();
    if (mode == 0) {
        // Bits of paint-only windows are left as they were in Draw mode, so a set saved there does
        // not lose what was stored for them earlier. With *set = 0x09 and only the toolbar visible
        // in Draw mode, the result is 0x49.
        for (const auto &e : ToolboxSetTable) {
            if (e.paintOnly && draw)
                continue;
            *set = *e.visible ? (*set | e.bit) : (*set & ~e.bit);
        }
        if (draw)
            *set = LayersShown ? (*set | TBS_LAYERS) : (*set & ~TBS_LAYERS);
        return;
    }
    bool relayout = false;
    for (const auto &e : ToolboxSetTable) {
        if (e.paintOnly && draw)
            continue;
        i32 want = (*set & e.bit) ? 1 : 0;
        // Both sides are reduced to yes or no, and windows already in the wanted state are not
        // touched.
        if ((*e.visible != 0) == (want != 0))
            continue;
        *e.visible = want;
        e.show();
        if (e.bit == TBS_STATUSBAR || e.bit == TBS_COLORBAR)
            relayout = true;
    }
    // The status bar and the colour bar affect the frame's layout, but showing or hiding them does
    // not resize the frame. A WM_SIZE with the unchanged client size makes it lay out its contents
    // again, once for both bars.
    if (relayout && FrameWindow) {
        RECT rc;
        GetClientRect(FrameWindow, &rc);
        SendMessageA(FrameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    }
}

// Whether the frame was maximized before the full-screen view; valid only while that view is on.
static bool WasMaximized;
// The menu taken from the toolbox caption on entering the full-screen view, given back on leaving;
// null when there was no caption or no menu.
static HMENU KeptCaptionMenu;

// The image edit windows among the MDI client's children.
template <typename F> static void ForEachImageWindow(F f)
{
    if (!MdiClientWindow)
        return;
    // The next window is looked up only after f returns, so f must not destroy the window it is
    // given.
    for (HWND w = GetWindow(MdiClientWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[32];
        // Other children of the MDI client are passed over by class name. A name too long for the
        // buffer is cut, but the cut text is still longer than CHILD_CLASS and cannot match it.
        if (!GetClassNameA(w, name, sizeof name) || lstrcmpA(name, CHILD_CLASS))
            continue;
        VirtualImage *r = ImageRecordOfWindow(w);
        if (r && ImageViewWindow(r))
            f(w, r);
    }
}

// Puts one image window back by the flags it carries: a pending fit comes first and is cleared
// once done, otherwise the window is maximized or restored as it was before. Only the fit path
// passes activate on; the others activate with a separate message at the end.
static void RestoreAfterFullScreen(HWND w, VirtualImage *r, bool activate)
{
    u32 flags = ImageWindowFlags(r);
    if (flags & IWF_FIT_ON_RESTORE) {
        FitRestoreImageWindow(w, activate ? 1 : 0);
        ImageChangeWindowFlags(r, 0, IWF_FIT_ON_RESTORE);
        return;
    }
    if (flags & IWF_WAS_MAXIMIZED) {
        // The style bit is cleared first, so that the window does not already count as maximized
        // when the MDI client is asked to maximize it.
        SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) & ~(LONG_PTR)WS_MAXIMIZE);
        SendMessageA(MdiClientWindow, WM_MDIMAXIMIZE, (WPARAM)w, 0);
    } else {
        SendMessageA(MdiClientWindow, WM_MDIRESTORE, (WPARAM)w, 0);
    }
    if (activate)
        SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)w, 0);
}

// The same mask removes the styles on entering and adds them on leaving, so both directions stay
// in step.
static const LONG_PTR FrameCaptionStyles = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

static void FullScreenOn(HWND active)
{
    // The current windows must be recorded before the second call changes them, or the normal set
    // would be lost.
    ShowToolboxSet(&NormalToolboxSet, 0);
    ShowToolboxSet(&FullScreenToolboxSet, 1);
    // This has to be read before the frame is maximized further down, after which it would be true
    // in every case.
    WasMaximized = IsZoomed(FrameWindow) != FALSE;
    if (HWND caption = ToolboxCaption()) {
        KeptCaptionMenu = (HMENU)SendMessageA(caption, ZCB_RELEASEMENU, 0, 0);
        VirtualImage *r = ImageRecordOfWindow(active);
        // The mode comes from the active image when there is one, and from the settings otherwise.
        bool draw = r ? (ImageWindowFlags(r) & IWF_DRAW) != 0 : InDrawMode();
        SendMessageA(caption, ZCB_SETMENUBAR, (WPARAM)(draw ? DrawModeMenu : PaintModeMenu), 0);
        SendMessageA(caption, ZCB_SETMENUOWNER, (WPARAM)FrameWindow, 0);
    }
    SetWindowLongPtrA(FrameWindow, GWL_STYLE, GetWindowLongPtrA(FrameWindow, GWL_STYLE) & ~FrameCaptionStyles);
    // Set before ShowWindow, because the frame receives its size messages during that call and
    // their handlers should already see the new state.
    FullScreenView = 1;
    ShowWindow(FrameWindow, SW_SHOWMAXIMIZED);
    // The frame is moved up by this height and made taller by the same amount, so its bottom edge
    // stays put. With a 20-pixel menu and a 1-pixel border, a frame at top 0 and 1080 high goes to
    // top -21 and 1101 high, with the menu off the screen.
    FullScreenExtraHeight = GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER);
    RECT fr;
    GetWindowRect(FrameWindow, &fr);
    SetWindowPos(FrameWindow, nullptr, fr.left, fr.top - FullScreenExtraHeight, fr.right - fr.left,
                 fr.bottom - fr.top + FullScreenExtraHeight, SWP_NOZORDER | SWP_FRAMECHANGED);
    if (!active)
        return;
    bool maximized = false;
    ForEachImageWindow([&](HWND w, VirtualImage *r) {
        LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
        u32 set = 0;
        if (IsIconic(w))
            set |= IWF_WAS_MINIMIZED;
        if (IsZoomed(w))
            set |= IWF_WAS_MAXIMIZED;
        // Flags left from an earlier round are cleared in the same call. IWF_FULLSCREEN_MAX is
        // never in set, so each window loses it here and only the one maximized below gets it
        // back.
        ImageChangeWindowFlags(r, set, (IWF_WAS_MINIMIZED | IWF_WAS_MAXIMIZED | IWF_FULLSCREEN_MAX) & ~set);
        SetWindowLongPtrA(w, GWL_STYLE, style & ~(LONG_PTR)(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE));
        // Only the first window that is not minimized is maximized; the flag it receives tells
        // FullScreenOff to restore it even when it is not the active one.
        if (!maximized && !(set & IWF_WAS_MINIMIZED)) {
            SendMessageA(MdiClientWindow, WM_MDIMAXIMIZE, (WPARAM)w, 0);
            ImageChangeWindowFlags(r, IWF_FULLSCREEN_MAX, 0);
            maximized = true;
        }
    });
}

static void FullScreenOff(HWND active)
{
    // The full-screen set is saved before the normal one is applied, so changes made to the
    // toolboxes during the view return the next time it is switched on.
    ShowToolboxSet(&FullScreenToolboxSet, 0);
    ShowToolboxSet(&NormalToolboxSet, 1);
    if (HWND caption = ToolboxCaption()) {
        if (KeptCaptionMenu)
            SendMessageA(caption, ZCB_SETMENUBAR, (WPARAM)KeptCaptionMenu, 0);
        // The owner is cleared even when no menu was kept, undoing what FullScreenOn set.
        SendMessageA(caption, ZCB_SETMENUOWNER, 0, 0);
    }
    KeptCaptionMenu = nullptr;
    SetWindowLongPtrA(FrameWindow, GWL_STYLE, GetWindowLongPtrA(FrameWindow, GWL_STYLE) | FrameCaptionStyles);
    FullScreenView = 0;
    FullScreenExtraHeight = 0;
    if (WasMaximized) {
        // The height is worked out again because FullScreenExtraHeight is already 0. It reverses
        // the earlier move: top -21 and height 1101 become 0 and 1080.
        int extra = GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER);
        RECT fr;
        GetWindowRect(FrameWindow, &fr);
        SetWindowPos(FrameWindow, nullptr, fr.left, fr.top + extra, fr.right - fr.left,
                     fr.bottom - fr.top - extra, SWP_NOZORDER | SWP_FRAMECHANGED);
        ShowWindow(FrameWindow, SW_SHOWMAXIMIZED);
    } else {
        // Position and size stay as they are; the call only makes the system recompute the frame
        // border after the style change. ShowWindow then brings back the normal placement.
        SetWindowPos(FrameWindow, nullptr, 0, 0, 0, 0,
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
        ShowWindow(FrameWindow, SW_SHOWNORMAL);
    }
    if (!active)
        return;
    // Every image window gets its caption and border styles back in a pass of its own, before any
    // of them is maximized or restored.
    ForEachImageWindow([&](HWND w, VirtualImage *) {
        SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) | WS_OVERLAPPEDWINDOW);
    });
    ForEachImageWindow([&](HWND w, VirtualImage *r) {
        if (w != active && (ImageWindowFlags(r) & (IWF_FIT_ON_RESTORE | IWF_FULLSCREEN_MAX)))
            RestoreAfterFullScreen(w, r, false);
    });
    // The active window comes last, so that messages sent for the other windows cannot leave one
    // of them active instead.
    if (VirtualImage *r = ImageRecordOfWindow(active)) {
        RestoreAfterFullScreen(active, r, true);
        ZoomBuildMenu(active, (ImageWindowFlags(r) & IWF_DRAW) ? DrawModeMenu : PaintModeMenu);
    }
}

void FullScreenToggle(HWND activeChild)
{
    if (!FrameWindow)
        return;
    if (FullScreenView)
        FullScreenOff(activeChild);
    else
        FullScreenOn(activeChild);
}

int OtherImageBusy(VirtualImage *record)
{
    int busy = 0;
    ForEachImageWindow([&](HWND, VirtualImage *r) {
        // The walk cannot be stopped early, so once a busy window is found the remaining calls
        // return at once.
        if (busy || (r == record && QueueIsPlaying(ImageQueue(r))))
            return;
        if (IsMutexBusy(ImageBusyMutex(r)))
            busy = 1;
    });
    return busy;
}

// } Menu bar, toolbox sets and the full-screen view

// ============================================================================
// { Help
// ============================================================================

static HHOOK HelpHook;

// Catches F1 in dialogs and menus, whose own message loops would otherwise keep it from the frame.
// Negative codes must be passed on untouched, as the hook rules require.
static LRESULT CALLBACK HelpKeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code < 0)
        return CallNextHookEx(HelpHook, code, wParam, lParam);
    const MSG *m = (const MSG *)lParam;
    if ((code == MSGF_DIALOGBOX || code == MSGF_MENU) && m && m->message == WM_KEYDOWN &&
        m->wParam == VK_F1) {
        // The message is posted, not sent, so the hook returns before help is opened. Returning 1
        // then keeps the dialog or menu from handling the key as well.
        if (FrameWindow)
            PostMessageA(FrameWindow, UM_HELPCONTENTS, (WPARAM)code, 0);
        return 1;
    }
    return 0;
}

int HelpHookInstall(int on)
{
    if (on) {
        // An existing hook is removed first; otherwise its handle would be overwritten and it
        // could no longer be removed.
        if (HelpHook)
            UnhookWindowsHookEx(HelpHook);
        // The hook is limited to the calling thread and its procedure is in this process, so no
        // module handle is needed.
        HelpHook = SetWindowsHookExA(WH_MSGFILTER, HelpKeyHook, nullptr, GetCurrentThreadId());
        return HelpHook ? 1 : 0;
    }
    // Removing a hook that was never installed returns 0 and does no harm.
    int r = HelpHook ? (UnhookWindowsHookEx(HelpHook) ? 1 : 0) : 0;
    HelpHook = nullptr;
    return r;
}

void ShowHelpTopic(int contextId)
{
    if (contextId == -1)
        contextId = HelpContextId;
    // The cast through unsigned prevents sign extension where pointers have 64 bits: -2 is passed
    // as 4294967294.
    HelpSeam(FrameWindow, HelpFileName, HELP_CONTEXT, (ULONG_PTR)(unsigned)contextId);
}

void ShowHelpContents(void)
{
    HelpSeam(FrameWindow, HelpFileName, HELP_CONTENTS, 0);
}

void HelpClose(void)
{
    HelpSeam(FrameWindow, HelpFileName, HELP_QUIT, 0);
}

// } Help

// ============================================================================
// { System colours and string lists
// ============================================================================

static void DeleteSysColorObjects(void)
{
    // Runs at program exit. Each handle is cleared after deletion, so no global keeps pointing at
    // a deleted object.
    for (int i = 0; i < SYS_COLOR_COUNT; ++i) {
        if (SysColorBrushes[i])
            DeleteObject(SysColorBrushes[i]);
        if (SysColorPens[i])
            DeleteObject(SysColorPens[i]);
        SysColorBrushes[i] = nullptr;
        SysColorPens[i] = nullptr;
    }
    if (GreyPen)
        DeleteObject(GreyPen);
    GreyPen = nullptr;
}

static BOOL CALLBACK SendSysColorChange(HWND w, LPARAM)
{
    SendMessageA(w, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

// Serves both as first-time setup and as the handler of later colour changes. The first call
// creates the objects, registers their deletion at exit and returns; only later calls tell the
// other windows.
void OnSysColorChange(void)
{
    static bool registered;
    for (int i = 0; i < SYS_COLOR_COUNT; ++i) {
        // The old object is deleted before its replacement is stored, so repeated colour changes
        // do not use up GDI handles. Handles copied from these arrays become invalid here.
        if (SysColorBrushes[i])
            DeleteObject(SysColorBrushes[i]);
        SysColorBrushes[i] = CreateSolidBrush(GetSysColor(i));
    }
    for (int i = 0; i < SYS_COLOR_COUNT; ++i) {
        if (SysColorPens[i])
            DeleteObject(SysColorPens[i]);
        SysColorPens[i] = CreatePen(PS_SOLID, 1, GetSysColor(i));
    }
    if (GreyPen)
        DeleteObject(GreyPen);
    GreyPen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    if (!registered) {
        registered = true;
        std::atexit(DeleteSysColorObjects);
        return;
    }
    // GetModuleHandleA does not load the library, so the update is passed on only when the library
    // is already in the process.
    if (HMODULE zidez = GetModuleHandleA(ZIDEZ_DLL_NAME)) {
        auto update = (ZIDEZUpdateSystemColorsFn)(void (*)(void))GetProcAddress(zidez, "ZIDEZUpdateSystemColors");
        if (update)
            update();
    }
    // Windows sends WM_SYSCOLORCHANGE to top-level windows only, so it is forwarded here to their
    // child controls at every depth.
    HWND parents[] = { FrameWindow, ToolboxWindow, LassoBoxWindow, DensitometerWindow, NodeEditWindow };
    for (HWND p : parents)
        if (p && IsWindow(p))
            EnumChildWindows(p, SendSysColorChange, 0);
}

enum { STRING_LIST_STEP = 256 };

int StringListSet(char ***list, const char *text, int index, int *capacity)
{
    // Missing arguments and negative indexes other than -1 are ignored and still count as success.
    if (!list || !capacity)
        return PV_OK;
    if (index == -1) {
        if (*list) {
            // Every slot up to the capacity is visited, not only those that were set, since the
            // list keeps no count of its texts.
            for (int i = 0; i < *capacity; ++i)
                MemFree((*list)[i]);
            MemFree(*list);
        }
        *list = nullptr;
        *capacity = 0;
        return PV_OK;
    }
    if (index < 0)
        return PV_OK;
    if (index >= *capacity) {
        // The size is reckoned in 64 bits, so an index near the top of int cannot overflow it.
        // From capacity 0, index 300 gives 256 and then 512 slots.
        i64 grown = *capacity;
        while (grown <= index)
            grown += STRING_LIST_STEP;
        if (grown > 0x7FFFFFFF / (i64)sizeof(char *))
            return PV_ERR_NOMEM;
        // The array comes zeroed, because unused slots are later handed to MemFree as they are.
        char **bigger = (char **)MemCalloc((size_t)grown, sizeof(char *));
        if (!bigger)
            return PV_ERR_NOMEM;
        // The old array is freed only after the new one exists, so a failed allocation leaves the
        // list and its capacity as they were.
        if (*list) {
            std::memcpy(bigger, *list, (size_t)*capacity * sizeof(char *));
            MemFree(*list);
        }
        *list = bigger;
        *capacity = (int)grown;
    }
    // A null text is stored as an empty string, so a slot that has been set never holds null.
    size_t n = text ? std::strlen(text) : 0;
    char *copy = (char *)MemAlloc(n + 1);
    if (!copy)
        return PV_ERR_NOMEM;
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = 0;
    // The old text is released only after the copy is complete. This keeps it when memory runs
    // out, and lets text point to the very string being replaced.
    MemFree((*list)[index]);
    (*list)[index] = copy;
    return PV_OK;
}

// } System colours and string lists
