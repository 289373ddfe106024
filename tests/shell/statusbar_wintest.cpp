// The status bar under Xvfb: creation, layout by frame width and messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "shell/frame.h"
#include "shell/statusbar.h"

namespace {

// Runs the status bar on a real but minimal frame window. The fixture registers a plain window
// class, puts its window in the global FrameWindow and creates the bar inside it; the tests then
// resize, print or hit-test and read the results from the bar's own record. The earlier
// FrameWindow is put back at the end.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = AppInstance;
        wc.cbWndExtra = 16;
        wc.lpszClassName = "TESTSTATUSFRAME";
        RegisterClassA(&wc);
        savedFrame = FrameWindow;
        FrameWindow = CreateWindowA("TESTSTATUSFRAME", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    0, 0, 600, 400, nullptr, nullptr, AppInstance, nullptr);
        ASSERT_NE(nullptr, FrameWindow);
        ASSERT_EQ(24, CreateStatusBar(FrameWindow, &StatusBarTemplate));
        bar = StatusBarWindow();
        ASSERT_NE(nullptr, bar);
    }
    void TearDown() override {
        // Destroying the frame takes its child bar along, and the bar's global handle must then
        // read null.
        DestroyWindow(FrameWindow);
        EXPECT_EQ(nullptr, StatusBarWindow());
        FrameWindow = savedFrame;
    }
    // The record's address is kept in the window's extra bytes, so it can be read only while the
    // bar exists.
    StatusBarRecord *Record() { return (StatusBarRecord *)GetWindowLongPtrA(bar, 0); }
    HWND bar = nullptr;
    HWND savedFrame = nullptr;
};

TEST_F(StatusBarTest, MessagePaneWidensWithTheFrame)
{
    // The message pane takes up the width beyond 640: at 800 its right edge is 268 + (800 - 640) =
    // 428, while 600 and 640 both keep 268.
    struct { int width, right; } rows[] = { { 600, 268 }, { 640, 268 }, { 800, 268 + 160 }, { 1000, 268 + 360 } };
    for (auto r : rows) {
        SCOPED_TRACE(r.width);
        EXPECT_EQ(24, LayoutFrameBars(FrameWindow, WM_SIZE, 0, MAKELPARAM(r.width, 400)));
        EXPECT_EQ(r.right, Record()->sb_panes[1].sp_rect.right);
        EXPECT_EQ(70, Record()->sb_panes[0].sp_rect.right);
        RECT wr;
        GetWindowRect(bar, &wr);
        // The bar is two pixels wider than the width passed in.
        EXPECT_EQ(r.width + 2, wr.right - wr.left);
    }
}

TEST_F(StatusBarTest, MessagesAreKeptTo63Characters)
{
    std::string longText(100, 'x');
    EXPECT_EQ(5, StatusPrintf(nullptr, "%s", "Ready"));
    EXPECT_STREQ("Ready", Record()->sb_message);
    // The return value is the full formatted length, 100, although only 63 characters are stored.
    EXPECT_EQ(100, StatusPrintf(nullptr, "%s", longText.c_str()));
    EXPECT_EQ(63u, strlen(Record()->sb_message));
    EXPECT_EQ(0, StatusPrintf(nullptr, nullptr));
}

TEST_F(StatusBarTest, HitTestNamesThePane)
{
    RECT pane;
    POINT pt = { 20, 10 };
    // The hit test takes screen coordinates. x = 20 lies in the first pane, which ends at 70, and
    // x = 100 in the second.
    ClientToScreen(bar, &pt);
    EXPECT_EQ(2021, StatusBarHitTest(pt, &pane));
    pt = { 100, 10 };
    ClientToScreen(bar, &pt);
    EXPECT_EQ(2022, StatusBarHitTest(pt, &pane));
}

} // namespace
