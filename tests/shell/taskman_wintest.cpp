// The Task Manager on its own thread: a running task is listed with its
// priority, progress and text; suspend and resume stop and wake it at its
// Escape poll; kill cancels a suspended task; the entry goes when the task
// ends; only image windows of this program are listed.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include "wintest_env.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/statusbar.h"
#include "shell/taskman.h"
#include "shell/tasks.h"
#include "imagestore/imagerec.h"
#include "imagestore/imgwin.h"
#include "zidez/zidez.h"

namespace {

std::atomic<int> Counter;
std::atomic<int> Completions;
std::atomic<i32> LastResult;

i32 BusyWorker(TaskDesc *t)
{
    StatusPrintf(GetParent(t->tk_view), "Working");
    for (;;) {
        if (EscPressed(nullptr))
            return PV_ERR_CANCELLED;
        ++Counter;
        Sleep(1);
    }
}

void Done(TaskDesc *t)
{
    LastResult = t->tk_result;
    ++Completions;
    TaskDescFree(t);
}

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TaskManagerVisible = 1;
        TaskManagerShow();
        ASSERT_NE(nullptr, TaskManagerWindow);
        list = GetDlgItem(TaskManagerWindow, TM_LIST_ID);
        toolbar = GetDlgItem(TaskManagerWindow, TM_TOOLBAR_ID);
        ASSERT_NE(nullptr, list);
        ASSERT_NE(nullptr, toolbar);
        phantom = CreatePhantomWindow(FrameWindow);
        record = ImageRecordOfWindow(phantom);
        ASSERT_NE(nullptr, record);
        Counter = 0;
        Completions = 0;
    }
    void TearDown() override {
        DestroyWindow(phantom);
        TaskManagerEnd();
        EXPECT_EQ(nullptr, TaskManagerWindow);
        TaskManagerVisible = 0;
    }
    LRESULT Count() { return SendMessageA(list, LB_GETCOUNT, 0, 0); }
    void Press(int id) { SendMessageA(toolbar, WM_COMMAND, MAKEWPARAM(id, ZN_PRESSED), 0); }
    std::string EntryText() {
        char text[160];
        bool suspended = false;
        TaskManagerEntryText(phantom, text, sizeof text, &suspended);
        return text;
    }
    HWND list = nullptr, toolbar = nullptr, phantom = nullptr;
    VirtualImage *record = nullptr;
};

// Counts, in a button's drawing, the pixels of its picture's area that have
// the face colour and those that have the shadow colour.
struct GreyLook { int face, shadow; };
GreyLook LookOf(HWND button)
{
    RECT rc;
    GetClientRect(button, &rc);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    SendMessageA(button, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    GreyLook look = { 0, 0 };
    BITMAP bm = {};
    GetObjectA((HBITMAP)SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0), sizeof bm, &bm);
    const int x0 = (rc.right - bm.bmWidth) / 2, y0 = (rc.bottom - bm.bmHeight) / 2;
    // Inside the button's edge, where the picture lies.
    for (int y = y0 + 2; y < y0 + bm.bmHeight - 2; ++y)
        for (int x = x0 + 2; x < x0 + bm.bmWidth - 2; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            look.face += c == GetSysColor(COLOR_BTNFACE);
            look.shadow += c == GetSysColor(COLOR_3DSHADOW);
        }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return look;
}

TEST_F(TaskManagerTest, WithNoTaskEveryButtonShowsItsPictureGreyed)
{
    ASSERT_EQ(0, Count());
    for (int id : { 7000, 7001, 7002, 7004, 7005, 7003, 7006 }) {
        SCOPED_TRACE(id);
        HWND b = GetDlgItem(toolbar, id);
        ASSERT_NE(nullptr, b);
        EXPECT_FALSE(IsWindowEnabled(b));
        ASSERT_NE(0, SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0));
        // The picture's ink in the shadow colour on the face: not a block
        // of one colour.
        const GreyLook look = LookOf(b);
        EXPECT_GT(look.shadow, 0);
        EXPECT_GT(look.face, look.shadow);
    }
}

TEST_F(TaskManagerTest, ListsTaskSuspendsResumesKillsAndRemovesIt)
{
    EXPECT_EQ(0, Count());
    TaskDesc *t = TaskDescNew();
    t->tk_worker = BusyWorker;
    t->tk_view = ImageViewWindow(record);
    t->tk_image = record;
    t->tk_completion = Done;
    DWORD id = 0;
    ASSERT_NE(nullptr, TaskCreateThread(phantom, 0, 0, TaskThreadMain, t, 0, &id));
    EXPECT_EQ(1, Count());
    ASSERT_TRUE(PumpUntil([&] { return Counter > 0; }));
    EXPECT_EQ(" (3) 0% Working", EntryText());       // below normal, no meter yet
    ProgressStep(phantom, 4);
    ProgressStep(phantom, -1);
    EXPECT_EQ(" (3) 25% Working", EntryText());

    // Priority up to normal, then down twice to lowest.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    Press(TMB_INCRPRIO);
    EXPECT_EQ(" (4) 25% Working", EntryText());
    Press(TMB_DECRPRIO);
    Press(TMB_DECRPRIO);
    EXPECT_EQ(" (2) 25% Working", EntryText());

    // Suspend: the task stops at its next Escape poll.
    Press(TMB_SUSPEND);
    ASSERT_TRUE(PumpUntil([&] { return TaskSuspendState(id) == 2; }));
    EXPECT_TRUE(ImageWindowFlags(record) & IWF_TASK_SUSPENDED);
    int stopped = Counter;
    Sleep(100);
    EXPECT_EQ(stopped, Counter.load());
    Press(TMB_RESUME);
    EXPECT_FALSE(ImageWindowFlags(record) & IWF_TASK_SUSPENDED);
    ASSERT_TRUE(PumpUntil([&] { return Counter > stopped; }));

    // Kill a suspended task: it is woken and sees the Escape release.
    Press(TMB_SUSPEND);
    ASSERT_TRUE(PumpUntil([&] { return TaskSuspendState(id) == 2; }));
    Press(TMB_KILL);
    ASSERT_TRUE(PumpUntil([&] { return Completions == 1; }));
    EXPECT_EQ(PV_ERR_CANCELLED, LastResult.load());
    EXPECT_EQ(0, Count());
    EXPECT_FALSE(ImageWindowFlags(record) & IWF_TASK_SUSPENDED);
}

TEST_F(TaskManagerTest, AcceptsOnlyImageWindowsOfThisProgram)
{
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, FrameWindow, nullptr,
                                 nullptr, nullptr);
    for (HWND w : { plain, (HWND)nullptr, (HWND)(intptr_t)0x7fff0123, GetDesktopWindow() }) {
        TaskManagerAddTask(w);
        EXPECT_EQ(0, Count());
    }
    TaskManagerAddTask(phantom);
    EXPECT_EQ(1, Count());
    EXPECT_EQ(0, TaskManagerRemoveTask(plain));
    EXPECT_EQ(1, TaskManagerRemoveTask(phantom));
    EXPECT_EQ(0, Count());
    DestroyWindow(plain);
}

TEST_F(TaskManagerTest, ClosingHidesIt)
{
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(TaskManagerWindow) != FALSE; }));
    SendMessageA(TaskManagerWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(0, TaskManagerVisible);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(TaskManagerWindow); }));
    EXPECT_NE(nullptr, TaskManagerWindow);
    TaskManagerVisible = 1;
    TaskManagerShow();
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(TaskManagerWindow) != FALSE; }));
}

TEST_F(TaskManagerTest, ButtonsAreNamedForTheirPictures)
{
    const int ids[] = { TMB_KILL, TMB_SUSPEND, TMB_RESUME, TMB_INCRPRIO, TMB_DECRPRIO, TMB_HIDE, TMB_INFO };
    for (int id : ids) {
        SCOPED_TRACE(id);
        HWND b = GetDlgItem(toolbar, id);
        ASSERT_NE(nullptr, b);
        char name[64] = "";
        GetWindowTextA(b, name, sizeof name);
        HBITMAP picture = LoadBitmapA(GetModuleHandleA(nullptr), name);
        ASSERT_NE(nullptr, picture);
        BITMAP bm;
        GetObjectA(picture, sizeof bm, &bm);
        EXPECT_EQ(23, bm.bmWidth);
        EXPECT_EQ(23, bm.bmHeight);
        DeleteObject(picture);
        EXPECT_FALSE(IsWindowEnabled(b));   // created disabled
    }
}

}  // namespace
