// framefixture.h - pieces shared by the tests that run the program's frame
// window in this process: the suite's temporary folder, image memory,
// spill file and display; the frame made with the program's DRAWMENU and
// taken down again; the seams a test replaces, saved and put back; a
// recorder of the commands the frame would write to a queue; dialogs that
// run for real while a script acts on them; the message pump. Everything
// is file-local: each test program includes it in the files that need it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <vector>
#include "imagestore/display.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "objects/edit/objrouter.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "resources/resource.h"
#include "shell/command.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/menustate.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/threaddata.h"

namespace {

// Runs the messages waiting, through the modeless dialog when one is up.
inline void Pump(void)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (ModelessDialog && IsDialogMessageA(ModelessDialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Once per suite: TMP and TEMP point at a folder of the suite's own when
// one is named; image memory, the spill file and the display are set up.
inline void FrameSuiteSetUp(const char *tempFolder)
{
    if (tempFolder) {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        lstrcatA(dir, tempFolder);
        CreateDirectoryA(dir, nullptr);
        SetEnvironmentVariableA("TMP", dir);
        SetEnvironmentVariableA("TEMP", dir);
    }
    VILockCreate();
    InitVIMemoryBudget();
    SpillFileCreate();
    DisplayInit();
}

inline void FrameSuiteTearDown(void)
{
    DisplayShutdown();
    SpillFileDelete();
}

// The commands the frame hands its recorder to write as queue lines.
std::vector<int> Recorded;
inline int TestRecorder(void *, QueueState *, void *, int id, int operation)
{
    if (operation == 3)
        Recorded.push_back(id);
    return 0;
}

// Dialogs run for real; the test's script acts on the dialog as soon as
// it is set up and ends it by posting a button.
DLGPROC RealProc;
std::function<void(HWND)> Script;
std::vector<int> DialogsRun;
inline INT_PTR CALLBACK ScriptedProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    INT_PTR r = RealProc(dlg, msg, wp, lp);
    if (msg == WM_INITDIALOG && Script)
        Script(dlg);
    return r;
}
inline INT_PTR ScriptedDialog(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    DialogsRun.push_back(templateId);
    RealProc = proc;
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), parent, ScriptedProc, param);
}

// The globals and seams a frame test changes: saved by Save, put back by
// Restore, which also returns the router, recorder and availability
// seams to the program's own.
struct FrameSeams {
    HWND fs_frame = nullptr;
    SettingsBlock fs_settings;
    u32 fs_queueFlags = 0;
    MessageBoxSeamFn fs_box = nullptr;
    ModalDialogSeamFn fs_dialog = nullptr;
    HelpSeamFn fs_help = nullptr;

    void Save() {
        fs_frame = FrameWindow;
        fs_settings = *MasterSettings;
        fs_queueFlags = ThreadQueue()->qs_flags;
        fs_box = MessageBoxSeam;
        fs_dialog = ModalDialogSeam;
        fs_help = HelpSeam;
    }
    void Restore() {
        FrameWindow = fs_frame;
        MdiClientWindow = nullptr;
        *MasterSettings = fs_settings;
        ThreadQueue()->qs_flags = fs_queueFlags;
        MessageBoxSeam = fs_box;
        ModalDialogSeam = fs_dialog;
        HelpSeam = fs_help;
        FrameRouter = ObjChildProc;
        FrameRecorder = QueueRecord;
        AvailabilitySeam = AvailabilityAsk;
    }
};

// Registers window class `cls` for the frame procedure, loads DRAWMENU as
// both modes' menu and makes a visible frame of w x h; with fillClient the
// MDI client is sized to the frame's client area. The frame, or null.
inline HWND MakeTestFrame(const char *cls, int w, int h, bool arrowCursor, bool fillClient)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = AppInstance;
    wc.cbWndExtra = 16;
    if (arrowCursor)
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    DrawModeMenu = LoadMenuA(AppInstance, RES_DRAWMENU);
    if (!DrawModeMenu)
        return nullptr;
    PaintModeMenu = DrawModeMenu;
    WindowMenu = GetSubMenu(DrawModeMenu, DRAWMENU_WINDOW_POS);
    HWND frame = CreateWindowA(cls, "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, w, h, nullptr, DrawModeMenu,
                               AppInstance, nullptr);
    if (!frame)
        return nullptr;
    FrameWindow = frame;
    if (fillClient) {
        RECT r;
        GetClientRect(frame, &r);
        MoveWindow(MdiClientWindow, 0, 0, r.right, r.bottom, TRUE);
    }
    return frame;
}

// Destroys the frame, its menu and the window classes of the frame and
// its image windows.
inline void EndTestFrame(HWND frame, const char *cls)
{
    DestroyWindow(frame);
    Pump();
    DestroyMenu(DrawModeMenu);
    DrawModeMenu = PaintModeMenu = WindowMenu = nullptr;
    UnregisterClassA(CHILD_CLASS, AppInstance);
    UnregisterClassA(CHILDIMAGE_CLASS, AppInstance);
    UnregisterClassA(cls, AppInstance);
}

}  // namespace
