// The frame window procedure in this process: private messages from
// outside are checked before anything is called through them.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include "imagestore/vihooks.h"
#include "imagestore/vimem.h"
#include "shell/frame.h"
#include "shell/trace.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "queue/queuestate.h"

namespace {

// Sends messages to a real window that uses FrameWndProc and checks the replies, the globals and
// the messages left in the queue. SetUp builds the menu and the window, points FrameWindow at it
// and makes the settings blocks if there are none. TearDown destroys the window, puts FrameWindow
// back and drains the queue, so a message posted in one test cannot reach the next. Tests that
// change other globals put those back themselves.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = FrameWndProc;
        wc.hInstance = AppInstance;
        wc.lpszClassName = "TESTFRAMECLASS";
        // The result is not checked: the class stays registered after TearDown, so from the second
        // test on this call fails and the earlier, identical registration serves.
        RegisterClassA(&wc);
        DrawModeMenu = CreateMenu();
        WindowMenu = CreatePopupMenu();
        // The popup has to be in place before CreateWindowA, whose creation messages already run
        // FrameWndProc. DestroyWindow later frees the bar and its popup along with the window.
        AppendMenuA(DrawModeMenu, MF_POPUP, (UINT_PTR)WindowMenu, "&Window");
        frame = CreateWindowA("TESTFRAMECLASS", "t", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                              nullptr, DrawModeMenu, AppInstance, nullptr);
        ASSERT_NE(nullptr, frame);
        savedFrame = FrameWindow;
        FrameWindow = frame;
        // Remembers who made the settings blocks, so TearDown does not release blocks that existed
        // before the test.
        ownSettings = MasterSettings == nullptr;
        if (ownSettings) {
            ASSERT_EQ(1, SettingsBlocksInit(1));
        }
    }
    void TearDown() override {
        if (ownSettings)
            SettingsBlocksInit(0);
        DestroyWindow(frame);
        FrameWindow = savedFrame;
        // The client died with its parent frame. Clearing the stale handle also means a later
        // non-null value shows that a new client was made.
        MdiClientWindow = nullptr;
        UnregisterClassA(CHILD_CLASS, AppInstance);
        UnregisterClassA(CHILDIMAGE_CLASS, AppInstance);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    HWND frame = nullptr;
    HWND savedFrame = nullptr;
    bool ownSettings = false;
};

TEST_F(FrameTest, CreatesTheMdiClient)
{
    ASSERT_NE(nullptr, MdiClientWindow);
    char cls[32];
    GetClassNameA(MdiClientWindow, cls, sizeof cls);
    EXPECT_STREQ("MDIClient", cls);
    EXPECT_EQ(frame, GetParent(MdiClientWindow));
}

TEST_F(FrameTest, ForgedPrivateMessagesAreIgnored)
{
    // Pointers that this program never handed out must not be followed.
    const LPARAM forged[] = { 0x1234, (LPARAM)-1, 0 };
    for (LPARAM lp : forged) {
        SCOPED_TRACE(lp);
        EXPECT_EQ(0, SendMessageA(frame, UM_QUEUECOMMAND, 6013, lp));
        EXPECT_EQ(0, SendMessageA(frame, UM_TASKDONE, (WPARAM)lp, lp));
    }
    // No Exit command ran: the frame is still there.
    MSG msg;
    // Exit only posts its close, so the queue has to be emptied before IsWindow can tell whether
    // the command ran.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_TRUE(IsWindow(frame));
}

TEST_F(FrameTest, FullScreenViewReachesAboveTheScreen)
{
    auto ask = [&] {
        MINMAXINFO info = {};
        SendMessageA(frame, WM_GETMINMAXINFO, 0, (LPARAM)&info);
        return info;
    };
    MINMAXINFO normal = ask();
    FullScreenView = 1;
    FullScreenExtraHeight = 27;
    MINMAXINFO full = ask();
    FullScreenView = 0;
    FullScreenExtraHeight = 0;
    // Height grows by as much as the top moves up, so the bottom edge stays put: a top of -4 with
    // height 608 becomes -31 with 635, and both end at 604.
    EXPECT_EQ(normal.ptMaxSize.y + 27, full.ptMaxSize.y);
    EXPECT_EQ(normal.ptMaxTrackSize.y + 27, full.ptMaxTrackSize.y);
    EXPECT_EQ(normal.ptMaxPosition.y - 27, full.ptMaxPosition.y);
    EXPECT_EQ(-GetSystemMetrics(SM_CYFRAME), normal.ptMaxPosition.y);
}

TEST_F(FrameTest, ImageMemoryTraceReachesTheTraceClient)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = AppInstance;
    wc.lpszClassName = "ZOL Debug Class";
    RegisterClassA(&wc);
    HWND client = CreateWindowA("ZOL Debug Class", "ZOL Debugging Window", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                nullptr, nullptr, AppInstance, nullptr);
    ASSERT_NE(nullptr, client);
    HWND list = CreateWindowA("LISTBOX", "", WS_CHILD, 0, 0, 300, 200, client, nullptr, AppInstance, nullptr);
    ASSERT_NE(nullptr, list);
    VITraceFn saved = VITraceHook;
    ImageStoreHooksInstall();
    InitVIMemoryBudget();
    bool budget = false, unit = false;
    // Other trace lines may be in the list, so the two texts are searched for in every entry, in
    // whatever order they came.
    for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char line[512] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)line);
        budget = budget || std::strstr(line, "GetVIMemory() = ");
        unit = unit || std::strstr(line, "VIBlockSize = ");
    }
    EXPECT_TRUE(budget);
    EXPECT_TRUE(unit);
    VITraceHook = saved;
    DestroyWindow(client);
    DebugWindowDetach();
    UnregisterClassA("ZOL Debug Class", AppInstance);
}

TEST_F(FrameTest, LiveQueueStateRunsItsCommand)
{
    // The master queue state is live: its command reaches FrameCommand,
    // whose Exit posts a close to the frame.
    EXPECT_EQ(0, SendMessageA(frame, UM_QUEUECOMMAND, 6013, (LPARAM)MasterQueueState));
    MSG msg;
    // PM_REMOVE takes the close out of the queue, so the drain in TearDown does not dispatch it to
    // the frame.
    EXPECT_TRUE(PeekMessageA(&msg, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

} // namespace
