// The test frame and the environment of the shell's Windows tests.
#include <gtest/gtest.h>
#include "wintest_env.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"

// Gives the shell's tests a real frame window and pumps its messages. Google Test sets up the
// environment at the bottom before the first test and tears it down after the last. The window's
// procedure records what arrives in FrameCounts, which is shared by all tests, so a test has to
// pump before it reads the counts and allow for what earlier tests left there.
TestFrameCounts FrameCounts;

static LRESULT CALLBACK TestFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case UM_TASKDONE:
        // Noted before the completion runs, so a refresh sent from within it is recorded after its
        // 'D'.
        FrameCounts.order += 'D';
        TaskDoneMessage(wp, lp);
        return 0;
    case UM_REFRESHUI:
        ++FrameCounts.refreshes;
        FrameCounts.order += 'R';
        return 0;
    case UM_HELPCONTENTS:
        ++FrameCounts.helpContents;
        FrameCounts.lastHelpCode = wp;
        return 0;
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

void PumpPending(void)
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

bool PumpUntil(const std::function<bool()> &done)
{
    DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps to zero.
        if (GetTickCount() - start > 60000)
            return false;
        PumpPending();
        // Waits at most 5 ms, so done() is tested again even when its condition changes without a
        // message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    PumpPending();
    return true;
}

namespace {
// Google Test owns the object registered below and deletes it.
class ShellWinEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);
        LoadLibraryA("ZIDEZ.DLL");     // the custom-control classes
        WNDCLASSA wc = {};
        wc.lpfnWndProc = TestFrameProc;
        wc.hInstance = AppInstance;
        wc.lpszClassName = "PvTestFrame";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.cbWndExtra = 16;   // the frame keeps its status bar in window long 8
        RegisterClassA(&wc);
        FrameWindow = CreateWindowExA(0, "PvTestFrame", "Test frame", WS_OVERLAPPEDWINDOW,
                                      10, 10, 800, 600, nullptr, nullptr, AppInstance, nullptr);
        ShowWindow(FrameWindow, SW_SHOWNORMAL);
        // Task progress and messages reach records only through the status bar.
        CreateStatusBar(FrameWindow, &StatusBarTemplate);
        SettingsLocksCreate();
        SettingsBlocksInit(1);
        ThreadRowBuffersAlloc();
    }
    void TearDown() override {
        SettingsBlocksInit(0);
        ThreadRowBuffersFree();
        DestroyWindow(FrameWindow);
        FrameWindow = nullptr;
    }
};
::testing::Environment *const TheEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellWinEnvironment);
}
