// Image edit windows in a frame of this process: creation, the record in
// both windows, layout, busy images and closing without leftovers.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "imagestore/display.h"
#include "shell/tasks.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusbar.h"

namespace {

// Counts the message boxes of the current test; SetUp sets it back to 0.
int BoxCount;
// Answers OK at once, so a refusal can be checked without anything waiting for a user.
int CountBox(PvHandle, const char *, const char *, u32) { ++BoxCount; return PV_IDOK; }

// Gives each test a real frame window with its MDI client, menus and settings, while the locks,
// the memory budget and the spill file are made once for the whole suite. The tests run on the
// thread that owns the windows, so posted messages arrive only when they pump.
class ImageWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A temporary folder of our own: other test programs running at
        // the same time use the default one for their spill files.
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        lstrcatA(dir, "pvimgwin");
        // If the folder is left from an earlier run the call fails, and the folder is used as it
        // is.
        CreateDirectoryA(dir, nullptr);
        // Both variables are set before SpillFileCreate, so that the spill file lands in the new
        // folder.
        SetEnvironmentVariableA("TMP", dir);
        SetEnvironmentVariableA("TEMP", dir);
        VILockCreate();
        DisplayInit();      // as at start-up: the frame's size limits need the screen
        InitVIMemoryBudget();
        SpillFileCreate();
    }
    static void TearDownTestSuite() { SpillFileDelete(); }

    void SetUp() override {
        BoxCount = 0;
        MessageBoxSeam = CountBox;
        AppInstance = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        // The class name is the test's own, but the window procedure is the program's, so messages
        // take the real path.
        wc.lpfnWndProc = FrameWndProc;
        wc.hInstance = AppInstance;
        wc.cbWndExtra = 16;
        wc.lpszClassName = "TESTIMGFRAME";
        RegisterClassA(&wc);
        // The menus must be there before the frame: DrawModeMenu is handed to CreateWindowA, and
        // WindowMenu is the popup that later receives an entry for each image window.
        DrawModeMenu = CreateMenu();
        WindowMenu = CreatePopupMenu();
        AppendMenuA(DrawModeMenu, MF_POPUP, (UINT_PTR)WindowMenu, "&Window");
        PaintModeMenu = DrawModeMenu;
        FrameWindow = CreateWindowA("TESTIMGFRAME", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800,
                                    nullptr, DrawModeMenu, AppInstance, nullptr);
        ASSERT_NE(nullptr, FrameWindow);
        RECT r;
        GetClientRect(FrameWindow, &r);
        // MdiClientWindow is not set in this fixture; it comes from the frame's own handling of
        // its creation. Here it is stretched over the client area, which fixes the space that new
        // windows are fitted into.
        MoveWindow(MdiClientWindow, 0, 0, r.right, r.bottom, TRUE);
        ASSERT_EQ(1, SettingsBlocksInit(1));
        // This is a copy, so a test can change the size or colour model without touching the
        // master settings.
        params = MasterSettings->sb_newImage;
    }
    void TearDown() override {
        SettingsBlocksInit(0);
        DestroyWindow(FrameWindow);
        FrameWindow = nullptr;
        MdiClientWindow = nullptr;
        // A window class can't be unregistered while windows of it exist, so the frame and its
        // children are destroyed first.
        UnregisterClassA(CHILD_CLASS, AppInstance);
        UnregisterClassA(CHILDIMAGE_CLASS, AppInstance);
        // Takes the remaining messages off the queue, so the next test doesn't receive them.
        Pump();
    }
    // Pumps until done() holds or a generous deadline passes.
    template <class F> static bool PumpFor(F done) {
        // 2000 rounds with 5 ms of sleep each give at least 10 seconds. The condition is tested
        // after pumping, because it is often a message that makes it true.
        for (int i = 0; i < 2000; ++i) {
            Pump();
            if (done())
                return true;
            Sleep(5);
        }
        return false;
    }
    // Empties the message queue and returns without waiting for more.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // Sets only the size, so whatever else a test has put into params still applies. Pumping
    // afterwards lets the messages posted during creation take effect before the checks.
    HWND NewWindow(int w, int h) {
        params.ni_width = w;
        params.ni_height = h;
        HWND child = NewImageWindow(FrameWindow, &params, 1);
        Pump();
        return child;
    }
    // Walks the direct children of the MDI client, which are the image windows; the views inside
    // them are not counted.
    int ChildCount() {
        int n = 0;
        for (HWND c = GetWindow(MdiClientWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            ++n;
        return n;
    }
    NewImageParams params;
};

TEST_F(ImageWindowTest, RecordInBothWindowsAndCaption)
{
    HWND child = NewWindow(640, 480);
    ASSERT_NE(nullptr, child);
    HWND view = ImageViewOfChild(child);
    ASSERT_NE(nullptr, view);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    // The frame's child and the view inside it must lead to the same record, since messages may
    // arrive at either.
    EXPECT_EQ(vi, VIRecordFromWindow(view));
    EXPECT_EQ(view, (HWND)vi->vi_viewWindow);
    EXPECT_EQ(640u, vi->vi_width);
    EXPECT_EQ(4u, vi->vi_bytesPerPixel);
    EXPECT_EQ(0, vi->vi_formatType);
    EXPECT_STREQ("(untitled)", vi->vi_path);
    EXPECT_NE(nullptr, vi->vi_busyMutex);
    EXPECT_EQ(child, GetActiveImageWindow());
    char title[128];
    GetWindowTextA(child, title, sizeof title);
    EXPECT_STREQ("(untitled) (P)", title);
    // The whole image fits the fitted box: the view shows all of it.
    EXPECT_EQ(vi->vi_pageWidth - 1, vi->vi_viewRight);
    // Rows are numbered from the bottom, so the top of the view has the highest number.
    EXPECT_EQ(vi->vi_pageHeight - 1, vi->vi_viewTop);
    // The column map turns a view column into an image column. The last one shown must lead to
    // 639, the last of 640.
    EXPECT_EQ(639, vi->vi_columnMap[vi->vi_viewRight]);
}

TEST_F(ImageWindowTest, CmykCanvas)
{
    params.ni_colorModel = COLOR_MODEL_CMYK;
    // Five bytes a pixel and 40 bits have to agree, so both are set along with the colour model.
    params.ni_bytesPerPixel = 5;
    params.ni_bitsPerPixel = 40;
    HWND child = NewWindow(100, 100);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    EXPECT_EQ(1, vi->vi_formatType);
    EXPECT_TRUE(vi->vi_typeFlags & VITYPE_CMYK);
    EXPECT_EQ(5u, vi->vi_bytesPerPixel);
    EXPECT_NE(nullptr, (void *)vi->vi_rowFilter);
}

TEST_F(ImageWindowTest, WidthLimitIsRefused)
{
    params.ni_width = 4097;
    params.ni_height = 10;
    // NewImageWindow is called directly here, with no frame. The refusal shows exactly one message
    // and leaves no child window behind.
    EXPECT_EQ(nullptr, NewImageWindow(nullptr, &params, 1));
    EXPECT_EQ(1, BoxCount);
    EXPECT_EQ(0, ChildCount());
}

TEST_F(ImageWindowTest, ManyWindowsCloseWithoutLeftovers)
{
    // Taken before the first window, so that everything the twelve windows use must be given back
    // to reach this figure again.
    i64 before = GetHeapAvailBytes();
    DWORD handlesBefore = 0, handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    // Twelve different sizes, from 200 by 150 to 310 by 205, so the memory is not always asked for
    // in the same amounts.
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(nullptr, NewWindow(200 + 10 * i, 150 + 5 * i));
    EXPECT_EQ(12, ChildCount());
    HWND *list = nullptr;
    EXPECT_EQ(12, ListImageWindows(&list, nullptr, 1));
    FrameCloseAll(false);
    Pump();
    EXPECT_EQ(0, ChildCount());
    EXPECT_EQ(before, GetHeapAvailBytes());
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    // The handle count may fall while the windows close, so only a rise is a failure.
    EXPECT_LE(handlesAfter, handlesBefore);
}

TEST_F(ImageWindowTest, BusyImageRefusesCloseAndMouse)
{
    HWND child = NewWindow(300, 200);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The mutex has to be held by another thread. A mutex lets its owner in again, so if the
    // test's own thread held it the image would not look busy from here.
    std::thread task([&] {
        WaitForSingleObject((HANDLE)vi->vi_busyMutex, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex((HANDLE)vi->vi_busyMutex);
    });
    // Without this wait the checks could run before the task has the mutex.
    WaitForSingleObject(taken, INFINITE);
    EXPECT_EQ(1, ImageIsBusy(vi));
    HWND view = ImageViewOfChild(child);
    // 0 is the answer that refuses the end of the session.
    EXPECT_EQ(0, SendMessageA(view, WM_QUERYENDSESSION, 0, 0));
    // Mouse input goes to the default procedure: the tool sees nothing.
    EXPECT_EQ(0, SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)));
    // Closing everything passes over the busy window instead of waiting for it. Waiting would hang
    // the test, as the release comes only further down.
    FrameCloseAll(false);
    Pump();
    EXPECT_EQ(1, ChildCount());
    SetEvent(release);
    // Once the thread has been joined, the mutex is certainly released.
    task.join();
    EXPECT_EQ(0, ImageIsBusy(vi));
    EXPECT_EQ(1, SendMessageA(view, WM_QUERYENDSESSION, 0, 0));
    CloseHandle(taken);
    CloseHandle(release);
}

TEST_F(ImageWindowTest, ProgressMeterAndTaskText)
{
    ASSERT_EQ(24, CreateStatusBar(FrameWindow, &StatusBarTemplate));
    HWND child = NewWindow(120, 80);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    ASSERT_NE(nullptr, vi->vi_progress);
    TaskProgress *tp = vi->vi_progress;

    // 10 steps over the 60-pixel meter: 6 pixels a step.
    ProgressStep(child, 10);
    // A positive number starts a count, -1 takes a step and 0 ends it. With fewer steps than
    // pixels each step is worth several pixels, so two steps of 6 take 60 down to 48.
    EXPECT_EQ(60, tp->tp_remaining);
    EXPECT_EQ(0, tp->tp_stepMode);
    EXPECT_EQ(6, tp->tp_countdown);
    ProgressStep(child, -1);
    ProgressStep(child, -1);
    EXPECT_EQ(48, tp->tp_remaining);
    EXPECT_EQ(2, tp->tp_done);
    // Within the first 250 ms nothing is drawn yet.
    EXPECT_NE(0u, tp->tp_startTick);
    ProgressStep(child, 0);
    EXPECT_EQ(0, tp->tp_remaining);
    EXPECT_EQ(0, tp->tp_total);

    // 600 steps: one pixel every 10 + 1 calls.
    ProgressStep(child, 600);
    // More steps than pixels turns the count round: several calls now go to one pixel.
    EXPECT_EQ(1, tp->tp_stepMode);
    // 22 calls at 11 a pixel are 2 pixels, so 58 of the 60 remain.
    for (int i = 0; i < 22; ++i)
        ProgressStep(child, -1);
    EXPECT_EQ(58, tp->tp_remaining);
    ProgressStep(child, 0);

    // A task's message is kept for its image (63 characters).
    StatusPrintf(child, "%s", "Rendering strip 1 of 3");
    EXPECT_STREQ("Rendering strip 1 of 3", tp->tp_text);
    DestroyWindow(StatusBarWindow());
}

// What HoldImage needs, passed by address. It lives in the test's frame, so the test has to wait
// for the thread before it returns.
struct HeldImage {
    VirtualImage *vi;
    HANDLE taken, release;
};

// Holds the image's mutex from the moment it signals taken until release is set. It is a plain
// thread function because the test needs a thread handle to store in the record.
DWORD WINAPI HoldImage(LPVOID param)
{
    HeldImage *h = (HeldImage *)param;
    WaitForSingleObject((HANDLE)h->vi->vi_busyMutex, INFINITE);
    SetEvent(h->taken);
    WaitForSingleObject(h->release, INFINITE);
    ReleaseMutex((HANDLE)h->vi->vi_busyMutex);
    return 0;
}

TEST_F(ImageWindowTest, ClosingKeepsTheBusyWindowAndClosesAgainWhenItsTaskEnds)
{
    HWND busy = NewWindow(200, 100);
    HWND idle = NewWindow(100, 100);
    ASSERT_NE(nullptr, busy);
    ASSERT_NE(nullptr, idle);
    HeldImage held = { VIRecordFromWindow(busy), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                       CreateEventA(nullptr, TRUE, FALSE, nullptr) };
    HANDLE thread = CreateThread(nullptr, 0, HoldImage, &held, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    WaitForSingleObject(held.taken, INFINITE);
    // The handle must be in the record before the close, as the end of this thread is what the
    // close has to wait for.
    held.vi->vi_taskThread = thread;

    // The shut-down close: the idle window goes at once, the busy one stays.
    FrameCloseAll(true);
    Pump();
    EXPECT_EQ(1, ChildCount());
    EXPECT_TRUE(IsWindow(busy));
    EXPECT_FALSE(IsWindow(idle));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, FrameWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE));

    // When the task ends the waiter asks the frame to close again.
    SetEvent(held.release);
    WaitForSingleObject(thread, INFINITE);
    bool closeAsked = false;
    // Looks for up to 2 seconds. Only WM_CLOSE is taken, and it is not dispatched; pumping here
    // would hand it to the frame, and the request could no longer be seen.
    for (int i = 0; i < 200 && !closeAsked; ++i) {
        closeAsked = PeekMessageA(&msg, FrameWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
        if (!closeAsked)
            Sleep(10);
    }
    EXPECT_TRUE(closeAsked);
    // The record must not keep a handle that is about to be closed.
    held.vi->vi_taskThread = nullptr;
    CloseHandle(thread);
    CloseHandle(held.taken);
    CloseHandle(held.release);
}

TEST_F(ImageWindowTest, WindowMenuEntryCarriesItsCaptionAtOnce)
{
    const int fixed = GetMenuItemCount(WindowMenu);
    HWND first = NewWindow(200, 100);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, NewWindow(300, 150));
    // Collects only items numbered 10000 and up, the image windows' entries, so the menu's fixed
    // items don't matter. The menu is read afresh at each call.
    auto entries = [] {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(WindowMenu); ++i) {
            char text[128] = "";
            GetMenuStringA(WindowMenu, (UINT)i, text, sizeof text, MF_BYPOSITION);
            if (GetMenuItemID(WindowMenu, i) >= 10000)
                out.push_back(text);
        }
        return out;
    };
    // Each window's entry, the newest too, reads "&n caption" right after
    // the window is made, and follows a later caption.
    EXPECT_LE(fixed, GetMenuItemCount(WindowMenu));
    EXPECT_EQ((std::vector<std::string>{ "&1 (untitled) (P)", "&2 (untitled) (P)" }), entries());
    // There is no pumping before the next check: the entry has to change within the call that sets
    // the caption.
    SetWindowTextA(first, "plan (1:2)");
    EXPECT_EQ((std::vector<std::string>{ "&1 plan (1:2)", "&2 (untitled) (P)" }), entries());
}

TEST_F(ImageWindowTest, OnlyLiveRecordsCount)
{
    HWND child = NewWindow(120, 80);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    HWND phantom = CreatePhantomWindow(FrameWindow);
    ASSERT_NE(nullptr, phantom);
    VirtualImage *ghost = VIRecordFromWindow(phantom);
    EXPECT_EQ(1, ImageRecordIsLive(vi));
    EXPECT_EQ(1, ImageRecordIsLive(ghost));
    VirtualImage local = {};
    // Two of these are addresses that can't be read and one is a readable record that belongs to
    // no window. The answer must come from comparing addresses with the known records, since
    // looking inside the first two would crash.
    const VirtualImage *forged[] = { nullptr, (VirtualImage *)1, (VirtualImage *)0x1234, &local };
    for (const VirtualImage *f : forged) {
        SCOPED_TRACE((uintptr_t)f);
        EXPECT_EQ(0, ImageRecordIsLive(f));
        // The frame's refresh ignores them (nothing is read through them).
        EXPECT_EQ(0, SendMessageA(FrameWindow, UM_REFRESHUI, 0, (LPARAM)f));
    }
    DestroyWindow(phantom);
    // The record went with its window, so the pointer now serves only as an address to look up.
    EXPECT_EQ(0, ImageRecordIsLive(ghost));
}

TEST_F(ImageWindowTest, TopCachePolicyKeepsACacheOnlyForTheActiveWindow)
{
    const i32 saved = DisplayCachePolicy;
    // Set before the windows are made, because making the second one already takes the cache from
    // the first.
    DisplayCachePolicy = CACHE_POLICY_TOP;
    HWND first = NewWindow(200, 100);
    HWND second = NewWindow(150, 100);
    VirtualImage *a = VIRecordFromWindow(first), *b = VIRecordFromWindow(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(nullptr, a->vi_displayCache);
    EXPECT_NE(nullptr, b->vi_displayCache);
    // Activating the first window moves the cache over: it gains one and the second loses its own.
    SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)first, 0);
    Pump();
    EXPECT_NE(nullptr, a->vi_displayCache);
    EXPECT_EQ(nullptr, b->vi_displayCache);
    // Under "ALL" deactivation keeps the cache.
    DisplayCachePolicy = CACHE_POLICY_ALL;
    SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)second, 0);
    Pump();
    // The first window still has the cache it got under the other policy, now next to the second
    // one's new cache.
    EXPECT_NE(nullptr, a->vi_displayCache);
    EXPECT_NE(nullptr, b->vi_displayCache);
    DisplayCachePolicy = saved;
}

TEST_F(ImageWindowTest, FitRestoreAfterTheFullScreenView)
{
    HWND child = NewWindow(400, 300);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    // A maximised window with the flag set below is the state that the restore has to undo.
    SendMessageA(MdiClientWindow, WM_MDIMAXIMIZE, (WPARAM)child, 0);
    Pump();
    ASSERT_TRUE(IsZoomed(child));
    vi->vi_windowFlags |= VIWIN_FSFIT;
    // A wrong caption shows whether the restore writes the title anew.
    SetWindowTextA(child, "stale");
    FitRestoreImageWindow(child, 1);
    Pump();
    EXPECT_FALSE(IsZoomed(child));
    EXPECT_EQ(0u, vi->vi_windowFlags & VIWIN_FSFIT);
    char title[128];
    GetWindowTextA(child, title, sizeof title);
    EXPECT_STREQ("(untitled) (P)", title);
    // Fitted: the view shows the whole page-zoomed image, and the window
    // sits centred in the MDI client.
    EXPECT_EQ(vi->vi_pageWidth - 1, vi->vi_viewRight);
    EXPECT_EQ(vi->vi_pageHeight - 1, vi->vi_viewTop);
    RECT client, win;
    GetClientRect(MdiClientWindow, &client);
    GetWindowRect(child, &win);
    // Turns both corners from screen coordinates into those of the MDI client, so the margins can
    // be compared.
    MapWindowPoints(nullptr, MdiClientWindow, (POINT *)&win, 2);
    EXPECT_GE(win.left, 0);
    EXPECT_GE(win.top, 0);
    // An odd number of spare pixels can't be shared equally: 5 become 2 and 3, so the margins may
    // differ by one.
    EXPECT_NEAR(client.right - win.right, win.left, 1);
    EXPECT_NEAR(client.bottom - win.bottom, win.top, 1);
    EXPECT_EQ(child, GetActiveImageWindow());
}

// A worker that does nothing but wait for the event in its first parameter, so the test decides
// how long the image is busy.
i32 WaitForRelease(TaskDesc *task)
{
    WaitForSingleObject((HANDLE)task->tk_params[0], INFINITE);
    return 0;
}

TEST_F(ImageWindowTest, WaitCursorFollowsTheTaskWithoutAMouseMove)
{
    HWND child = NewWindow(300, 200);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    SetForegroundWindow(FrameWindow);
    SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)child, 0);
    SetFocus(child);
    Pump();
    // The cursor is only expected to follow the task in the active window, so the test stops here
    // if it could not get the focus.
    ASSERT_EQ(child, GetFocus());
    RECT r;
    GetWindowRect(ImageViewOfChild(child), &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Starting from the arrow means that a wait cursor seen later must have been set by the task.
    SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    HCURSOR wait = LoadCursorA(nullptr, (LPCSTR)IDC_WAIT), arrow = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);

    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TaskDesc *task = TaskDescNew();
    ASSERT_NE(nullptr, task);
    task->tk_worker = WaitForRelease;
    task->tk_view = ImageViewOfChild(child);
    task->tk_image = vi;
    task->tk_params[0] = (uintptr_t)release;
    // Freeing the descriptor lowers the live count, which the test uses further down to tell that
    // the completion has run.
    task->tk_completion = [](TaskDesc *t) { TaskDescFree(t); };
    DWORD id = 0;
    ASSERT_NE(nullptr, TaskCreateThread(child, 0, 0, TaskThreadMain, task, 0, &id));
    // The task's start refreshes the frame: the wait cursor shows at once.
    while (!ImageIsBusy(vi))
        Sleep(1);
    // The mouse doesn't move after SetCursorPos, so pumping alone has to bring the change.
    ASSERT_TRUE(PumpFor([&] { return GetCursor() == wait; }));
    // Its end puts the tool's cursor back, the mouse still where it was.
    const int live = TaskDescLiveCount();
    // The live count was read just before this. Read afterwards, it could already lack this task,
    // and the wait for a lower count would then run out.
    SetEvent(release);
    ASSERT_TRUE(PumpFor([&] { return TaskDescLiveCount() < live && !ImageIsBusy(vi); }));
    // The result is not used, because the check below reports the cursor that was actually found.
    PumpFor([&] { return GetCursor() == arrow; });
    EXPECT_EQ(arrow, GetCursor());
    CloseHandle(release);
}

// A phantom window carries a full record with its own mutex but is not shown. It is destroyed by
// hand, as it was not made through NewWindow.
TEST_F(ImageWindowTest, PhantomWindowOwnsItsRecord)
{
    HWND phantom = CreatePhantomWindow(FrameWindow);
    ASSERT_NE(nullptr, phantom);
    VirtualImage *vi = VIRecordFromWindow(phantom);
    ASSERT_NE(nullptr, vi);
    EXPECT_TRUE(vi->vi_windowFlags & VIWIN_PHANTOM);
    EXPECT_NE(nullptr, vi->vi_busyMutex);
    EXPECT_FALSE(IsWindowVisible(phantom));
    DestroyWindow(phantom);
}

} // namespace
