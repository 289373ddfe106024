// Queues played in a real frame: queue files through the Play command and
// a macro id (a test store reads them), commands reaching the object
// router on the player thread, FILE:NEW retargeting the play, suspension
// with and without its dialog, resume, hide and cancel, the close of all
// windows while a queue plays, the cancel of everything at exit, outside
// programs started by their full quoted path, and the file hooks on a
// window's record.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>
#include "imagefiles/fmttable.h"
#include "imagestore/display.h"
#include "imagestore/imagerec.h"
#include "imagestore/imgwin.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "objects/edit/objrouter.h"
#include "queue/queuelist.h"
#include "queue/queueparse.h"
#include "queue/queueplayer.h"
#include "queue/queueprogram.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "queue/queuestatus.h"
#include "queue/queuestore.h"
#include "queue/queuetable.h"
#include "resources/resource.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/menustate.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include "common/framefixture.h"
#include "common/objfixture.h"
#include "common/unixjudge.h"
#include <commdlg.h>
#include <deque>
#include "imagefiles/filedlg.h"
#include "imagefiles/fmtfile.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objfile.h"
#include "objects/model/objrec.h"
#include "objects/edit/objstartup.h"

namespace {

// ---- a helper program: this test program started with PV_ARGDUMP set
// writes its own path and arguments to that file and ends ----

int DumpArgumentsWhenAsked(void)
{
    char dump[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("PV_ARGDUMP", dump, sizeof dump);
    if (!n || n >= sizeof dump)
        return 0;
    SetEnvironmentVariableA("PV_ARGDUMP", nullptr);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::ofstream out(dump);
    out << self << "\n" << __argc << "\n";
    for (int i = 1; i < __argc; ++i)
        out << __argv[i] << "\n";
    out.close();
    ExitProcess(0);
    return 1;
}
const int HelperRan = DumpArgumentsWhenAsked();

// ---- seams ----------------------------------------------------------------------

std::mutex RoutedLock;
std::vector<std::pair<HWND, int>> Routed;
HANDLE HoldFront;   // when set, 6600 waits for it on the player thread
LRESULT TestRouter(HWND view, UINT message, WPARAM wp, LPARAM)
{
    // The arrange commands stand for what a queue runs (the activation of
    // a window sends its own commands).
    if (message == WM_COMMAND && LOWORD(wp) >= 6600 && LOWORD(wp) <= 6611) {
        {
            std::lock_guard<std::mutex> hold(RoutedLock);
            Routed.push_back({ view, (int)LOWORD(wp) });
        }
        if (LOWORD(wp) == 6600 && HoldFront)
            WaitForSingleObject(HoldFront, 20000);
    }
    return 0;
}
std::vector<int> RoutedIds()
{
    std::lock_guard<std::mutex> hold(RoutedLock);
    std::vector<int> ids;
    for (auto &r : Routed)
        ids.push_back(r.second);
    return ids;
}

std::mutex BoxLock;
std::vector<std::string> Boxes;
int RecordBox(PvHandle, const char *text, const char *caption, u32)
{
    std::lock_guard<std::mutex> hold(BoxLock);
    Boxes.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    return PV_IDOK;
}

// The test store: reads queue files and keeps each state's lines.
struct Lines { std::vector<std::string> text; std::vector<char *> pointers; };
std::mutex StoreLock;
std::map<QueueState *, Lines> Stored;
void Publish(QueueState *qs, Lines &l)
{
    l.pointers.clear();
    for (std::string &s : l.text)
        l.pointers.push_back(&s[0]);
    qs->qs_lines = l.pointers.data();
}
int StoreLoad(QueueState *qs, const char *path, int)
{
    std::ifstream in(path);
    if (!in)
        return -1;
    std::lock_guard<std::mutex> hold(StoreLock);
    Lines &l = Stored[qs];
    std::string line;
    while (std::getline(in, line))
        l.text.push_back(line);
    Publish(qs, l);
    qs->qs_lineCount = (i32)l.text.size();
    return 0;
}
int StoreLine(QueueState *qs, const char *line, int index, int length)
{
    std::lock_guard<std::mutex> hold(StoreLock);
    Lines &l = Stored[qs];
    if (index != (int)l.text.size())
        return 1;
    l.text.emplace_back(line, (size_t)length);
    Publish(qs, l);
    return 0;
}
void StoreFree(QueueState *qs)
{
    std::lock_guard<std::mutex> hold(StoreLock);
    Stored.erase(qs);
    qs->qs_lines = nullptr;
    qs->qs_lineCount = 0;
}
const QueueStoreOps TestStore = { StoreLoad, StoreLine, StoreFree };

// Pumps until done() holds; a minute's deadline guards against a hang.
bool PumpUntil(const std::function<bool()> &done)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 20000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    return true;
}

// Closing the frame would tear the program down: while a close-all runs,
// the frame messages go to this window, which counts the close.
int CloseRequests;
LRESULT CALLBACK StandInFrameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CLOSE) {
        ++CloseRequests;
        return 0;
    }
    if (msg == UM_TASKDONE) {
        TaskDoneMessage(wp, lp);
        return 0;
    }
    if (msg == UM_QUEUECOMMAND) {
        QueueState *qs = (QueueState *)lp;
        if (QueueStateIsLive(qs))
            FrameCommand((HWND)qs->qs_targetWindow, WM_COMMAND, wp, lp);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

std::string TempDir(const char *name)
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    std::string dir = std::string(base) + name;
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- fixture ------------------------------------------------------------------------

class QueueRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!MasterSettings)
            SettingsBlocksInit(1);
        ZidezLoad();
        ThreadRowBuffersAlloc();
        FrameSuiteSetUp(nullptr);
    }
    static void TearDownTestSuite() { FrameSuiteTearDown(); }

    void SetUp() override {
        saved.Save();
        savedQueue = *ThreadQueue();
        MessageBoxSeam = RecordBox;
        FrameRouter = TestRouter;
        // Every command the queues run is available: the rules are not
        // what these tests look at.
        AvailabilitySeam = [](int, const VirtualImage *) { return 1; };
        QueueStoreSeam = &TestStore;
        Boxes.clear();
        Routed.clear();
        MasterSettings->sb_mode = MODE_PAINT;
        MasterSettings->sb_tool = MasterSettings->sb_prevTool = 0;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = StandInFrameProc;
        wc.hInstance = AppInstance;
        wc.cbWndExtra = 16;
        wc.lpszClassName = "TESTQUEUESTANDIN";
        RegisterClassA(&wc);
        frame = MakeTestFrame("TESTQUEUEFRAME", 900, 700, false, true);
        ASSERT_NE(nullptr, frame);
        Pump();
    }
    void TearDown() override {
        EXPECT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
        QueueFreeLines(ThreadQueue());
        EndTestFrame(frame, "TESTQUEUEFRAME");
        UnregisterClassA("TESTQUEUESTANDIN", AppInstance);
        saved.Restore();
        *ThreadQueue() = savedQueue;
        QueueStoreSeam = &QueueEmptyStore;
    }

    // A Draw canvas in an edit window; returns its view.
    HWND Open(int w, int h) {
        NewImageParams p = MasterSettings->sb_newImage;
        p.ni_width = w;
        p.ni_height = h;
        p.ni_bitsPerPixel = 32;
        p.ni_bytesPerPixel = 4;
        p.ni_colorModel = COLOR_MODEL_RGB;
        HWND child = NewImageWindow(frame, &p, 1);
        Pump();
        VirtualImage *vi = VIRecordFromWindow(child);
        if (vi)
            vi->vi_windowFlags |= VIWIN_DRAW;
        // What the activation of the window sent is not the test's.
        std::lock_guard<std::mutex> hold(RoutedLock);
        Routed.clear();
        return ImageViewOfChild(child);
    }
    int Children() {
        HWND *list = nullptr;
        return ListImageWindows(&list, nullptr, 1);
    }
    // Loads the lines into the user-interface thread's queue.
    void Load(const std::vector<std::string> &lines) {
        std::string path = TempDir("pvqrun") + "\\play.que";
        std::ofstream out(path);
        for (const std::string &l : lines)
            out << l << "\n";
        out.close();
        QueueState *qs = ThreadQueue();
        QueueFreeLines(qs);
        ASSERT_EQ(0, QueueLoadFile(qs, path.c_str(), 0));
    }
    int Send(HWND window, int id) {
        return FrameCommand(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }
    QueueState *Latest() { return QueueLatestWithFlags(&RunningQueues, 0); }

    HWND frame = nullptr;
    FrameSeams saved;
    QueueState savedQueue;
};

TEST_F(QueueRun, QueueFilePlaysOnItsOwnThreadThroughThePlayCommand)
{
    HWND view = Open(64, 48);
    Load({ "[LOOP] TIMES=3", "ARRANGE:FRONT", "[LOOPEND]", "ARRANGE:BACK" });
    int tasks = TaskDescLiveCount();
    Send(view, CMD_QUEUE_PLAY);
    EXPECT_TRUE(QueueAnyRunning());
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_EQ((std::vector<int>{ 6600, 6600, 6600, 6601 }), RoutedIds());
    for (auto &r : Routed)
        EXPECT_EQ(view, r.first);
    EXPECT_EQ(tasks, TaskDescLiveCount());
    // The queue played a copy: the user's queue keeps its lines and flags.
    EXPECT_EQ(4, ThreadQueue()->qs_lineCount);
    EXPECT_EQ(0u, ThreadQueue()->qs_flags & (QF_PLAYING | QF_RECORDING));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(QueueRun, NewCanvasInAQueueBecomesItsTargetAndAMacroIdPlaysItsFile)
{
    Open(64, 48);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string folder = std::string(exe, std::strrchr(exe, '\\') + 1) + "QUEUES";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string file = folder + "\\MACRO_1.QUE";
    {
        std::ofstream out(file);
        out << "FILE:NEW PIXELS=40,30 MODEL=RGB\nARRANGE:FRONT\n";
    }
    HWND before = ImageViewOfChild(GetActiveImageWindow());
    Send(before, 4001);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    DeleteFileA(file.c_str());
    EXPECT_EQ(2, Children()) << (Boxes.empty() ? "" : Boxes[0]);
    HWND made = ImageViewOfChild(GetActiveImageWindow());
    ASSERT_NE(before, made);
    VirtualImage *vi = VIRecordFromWindow(made);
    ASSERT_NE(nullptr, vi);
    EXPECT_EQ(40u, vi->vi_width);
    ASSERT_EQ(1u, Routed.size());
    EXPECT_EQ(made, Routed[0].first);
    // The player gave the new image back.
    EXPECT_FALSE(ImageIsBusy(vi));
    // A macro whose file does not exist plays nothing.
    Routed.clear();
    Send(made, 4002);
    EXPECT_FALSE(QueueAnyRunning());
}

TEST_F(QueueRun, SuspendedQueueShowsItsDialogAndResumesOnTheActiveImage)
{
    HWND first = Open(64, 48);
    Load({ "[SUSPEND] MSGBOX=YES TITLE=\"Step 2\"", "ARRANGE:FRONT" });
    Send(first, CMD_QUEUE_PLAY);
    // The player marks itself suspended before its request reaches the
    // frame: the box shows once the frame has taken the request.
    ASSERT_TRUE(PumpUntil([this] { return QueueAnySuspended() != 0 && Latest() && Latest()->qs_suspendDialog; }));
    QueueState *qs = Latest();
    HWND dialog = (HWND)qs->qs_suspendDialog;
    ASSERT_NE(nullptr, dialog);
    char text[256];
    GetWindowTextA(GetDlgItem(dialog, 7403), text, sizeof text);
    EXPECT_STREQ("Step 2", text);
    GetDlgItemTextA(dialog, 7401, text, sizeof text);
    EXPECT_STREQ("This Queue is Suspended...\nClick Resume to Re-start.\nClick Cancel to Stop Playing the Queue.", text);
    // While it waits the image is free; another image becomes active and
    // the queue goes on there.
    EXPECT_FALSE(ImageIsBusy(VIRecordFromWindow(first)));
    HWND second = Open(32, 32);
    EXPECT_TRUE(RoutedIds().empty());
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_FALSE(IsWindow(dialog));
    ASSERT_EQ(1u, Routed.size());
    EXPECT_EQ(second, Routed[0].first);
}

TEST_F(QueueRun, HideKeepsTheQueueSuspendedAndCancelEndsIt)
{
    HWND view = Open(64, 48);
    Load({ "[SUSPEND] MSGBOX=YES POSN=0,0,10,10", "ARRANGE:FRONT" });
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return QueueAnySuspended() != 0; }));
    HWND dialog = (HWND)Latest()->qs_suspendDialog;
    ASSERT_NE(nullptr, dialog);
    // The smallest dialog that shows the three buttons, at the top left.
    RECT d, hide, resume;
    GetWindowRect(dialog, &d);
    GetWindowRect(GetDlgItem(dialog, 7402), &hide);
    GetWindowRect(GetDlgItem(dialog, IDOK), &resume);
    EXPECT_EQ(0, d.left);
    EXPECT_EQ(0, d.top);
    EXPECT_GE(d.right - d.left, 3 * (hide.right - hide.left));
    EXPECT_LE(hide.right, d.right);
    EXPECT_LE(hide.bottom, d.bottom);
    EXPECT_LT(resume.left, hide.left);
    SendMessageA(dialog, WM_COMMAND, 7402, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(QueueAnySuspended());
    Send(view, CMD_QUEUE_CANCEL);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_TRUE(RoutedIds().empty());
}

TEST_F(QueueRun, WithoutItsBoxASuspendedQueueWaitsForResumeAndTheLastIsResumedFirst)
{
    HWND view = Open(64, 48);
    Load({ "[SUSPEND]", "ARRANGE:FRONT" });
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return QueueAnySuspended() != 0; }));
    QueueState *older = Latest();
    EXPECT_EQ(nullptr, older->qs_suspendDialog);
    Load({ "[SUSPEND]", "ARRANGE:BACK" });
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return RunningQueues.ql_count == 2 && (Latest()->qs_flags & QF_SUSPENDED); }));
    Send(view, CMD_QUEUE_RESUME);
    ASSERT_TRUE(PumpUntil([] { return RunningQueues.ql_count == 1; }));
    EXPECT_EQ((std::vector<int>{ 6601 }), RoutedIds());
    EXPECT_EQ(older, Latest());
    Send(view, CMD_QUEUE_RESUME);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_EQ((std::vector<int>{ 6601, 6600 }), RoutedIds());
}

// A paint leaves out the objects of a view whose queue is inside a line
// (the line may be changing them) and the line repaints the view when it
// ends; between lines the objects are painted, and the next line waits.
TEST_F(QueueRun, ViewsPaintTheirObjectsOnlyBetweenTheLinesOfTheirQueue)
{
    HWND view = Open(64, 48);
    Load({ "ARRANGE:FRONT", "[SUSPEND]", "ARRANGE:BACK" });
    HoldFront = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return !RoutedIds().empty(); }));
    EXPECT_EQ(nullptr, QueuePaintObjectsBegin(view));
    ValidateRect(view, nullptr);
    SetEvent(HoldFront);
    // Only sent messages are answered here, so no paint clears what the
    // end of the line invalidated.
    DWORD start = GetTickCount();
    while (!QueueAnySuspended() && GetTickCount() - start < 20000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ASSERT_TRUE(QueueAnySuspended());
    EXPECT_TRUE(GetUpdateRect(view, nullptr, FALSE));
    QueueState *held = QueuePaintObjectsBegin(view);
    ASSERT_EQ(Latest(), held);
    Send(view, CMD_QUEUE_RESUME);
    Sleep(300);
    EXPECT_EQ((std::vector<int>{ 6600 }), RoutedIds());
    QueuePaintObjectsEnd(held);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_EQ((std::vector<int>{ 6600, 6601 }), RoutedIds());
    CloseHandle(HoldFront);
    HoldFront = nullptr;
}

TEST_F(QueueRun, EscapeCancelsAPlayingQueue)
{
    HWND view = Open(64, 48);
    Load({ "[LOOP]", "ARRANGE:FRONT", "[SUSPEND] TIME=20", "[LOOPEND]" });
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return RoutedIds().size() >= 2; }));
    // The frame's Escape command reaches the player through its thread.
    Send(view, CMD_EDIT_CANCEL);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
}

TEST_F(QueueRun, CloseAllKeepsAPlayingQueuesTargetAndClosesWhenItEnds)
{
    HWND target = Open(64, 48);
    Load({ "[SUSPEND] TIME=600", "ARRANGE:FRONT" });
    Send(target, CMD_QUEUE_PLAY);
    HWND idle = Open(32, 32);
    ASSERT_TRUE(PumpUntil([&] { return ImageIsBusy(VIRecordFromWindow(target)) != 0; }));
    HWND standIn = CreateWindowA("TESTQUEUESTANDIN", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, AppInstance, nullptr);
    CloseRequests = 0;
    FrameWindow = standIn;
    FrameCloseAll(true);
    EXPECT_FALSE(IsWindow(idle));
    EXPECT_TRUE(IsWindow(target));
    EXPECT_EQ(0, CloseRequests);
    // The queue plays on with its target; when it ends, the frame is
    // asked to close again.
    ASSERT_TRUE(PumpUntil([] { return CloseRequests == 1; }));
    EXPECT_EQ((std::vector<int>{ 6600 }), RoutedIds());
    PumpUntil([] { return !QueueAnyRunning(); });
    FrameWindow = frame;
    DestroyWindow(standIn);
}

TEST_F(QueueRun, CancelAllEndsSuspendedPlayersBeforeItReturns)
{
    HWND view = Open(64, 48);
    Load({ "[SUSPEND]", "ARRANGE:FRONT" });
    Send(view, CMD_QUEUE_PLAY);
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] {
        return RunningQueues.ql_count == 2 && (RunningQueues.ql_items[0]->qs_flags & QF_SUSPENDED) &&
               (RunningQueues.ql_items[1]->qs_flags & QF_SUSPENDED);
    }));
    VirtualImage *task = VIRecordFromWindow((HWND)Latest()->qs_taskWindow);
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), ImageTaskThread(task), GetCurrentProcess(), &thread, SYNCHRONIZE,
                    FALSE, 0);
    QueueCancelAll();
    EXPECT_EQ(0, RunningQueues.ql_count);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
    CloseHandle(thread);
    EXPECT_TRUE(RoutedIds().empty());
    // The completions that follow find the list empty.
    Pump();
    EXPECT_FALSE(ImageIsBusy(VIRecordFromWindow(view)));
}

TEST_F(QueueRun, WindowNextMovesThePlayToTheNextImage)
{
    HWND a = Open(64, 48);
    HWND b = Open(32, 32);
    Load({ "WINDOW:NEXT", "ARRANGE:FRONT" });
    Send(b, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    ASSERT_EQ(1u, Routed.size());
    EXPECT_EQ(a, Routed[0].first);
    EXPECT_FALSE(ImageIsBusy(VIRecordFromWindow(a)));
    EXPECT_FALSE(ImageIsBusy(VIRecordFromWindow(b)));
}

// ---- outside programs ------------------------------------------------------------------

TEST_F(QueueRun, ProgramInAFolderWithABlankStartsThatFileWithItsArguments)
{
    std::string base = TempDir("pvq prog");
    std::string folder = base + "\\my dir";
    CreateDirectoryA(folder.c_str(), nullptr);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string program = folder + "\\x.exe";
    std::string decoy = base + "\\my.exe";
    ASSERT_TRUE(CopyFileA(self, program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(self, decoy.c_str(), FALSE));
    std::string dump = base + "\\args.txt";
    DeleteFileA(dump.c_str());
    SetEnvironmentVariableA("PV_ARGDUMP", dump.c_str());
    QueueRunRecord run = {};
    lstrcpynA(run.rr_program, program.c_str(), sizeof run.rr_program);
    lstrcpyA(run.rr_arguments, "one \"two three\"");
    lstrcpyA(run.rr_options, "W");
    EXPECT_NE(0, RunProgram(nullptr, &run));
    SetEnvironmentVariableA("PV_ARGDUMP", nullptr);
    std::string got = ReadAll(dump);
    EXPECT_NE(std::string::npos, got.find("my dir\\x.exe\n3\none\ntwo three\n")) << got;
    // Without ".exe" the system's search finds the same file.
    run.rr_program[lstrlenA(run.rr_program) - 4] = 0;
    SetEnvironmentVariableA("PV_ARGDUMP", dump.c_str());
    DeleteFileA(dump.c_str());
    EXPECT_NE(0, RunProgram(nullptr, &run));
    SetEnvironmentVariableA("PV_ARGDUMP", nullptr);
    EXPECT_NE(std::string::npos, ReadAll(dump).find("my dir\\x.exe\n")) << ReadAll(dump);
    // A program that is not there is reported with the caption EXEC:USER.
    Boxes.clear();
    lstrcpyA(run.rr_program, (base + "\\none.exe").c_str());
    EXPECT_EQ(0, RunProgram(nullptr, &run));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ(0u, Boxes[0].find("EXEC:USER: "));
}

TEST_F(QueueRun, ErrorContextReachesABatchFileAsOneArgumentOnly)
{
    std::string base = TempDir("pvq batch");
    std::string script = base + "\\report.cmd";
    std::string out = base + "\\out.txt";
    std::string injected = base + "\\injected.txt";
    DeleteFileA(out.c_str());
    DeleteFileA(injected.c_str());
    {
        std::ofstream cmd(script);
        cmd << "@echo off\r\necho [%1] [%2]> \"" << out << "\"\r\n";
    }
    QueueState *qs = new QueueState();
    QueueStateInitTemplate(qs);
    lstrcpynA(qs->qs_errorProgram.rr_program, script.c_str(), PV_MAX_PATH);
    lstrcpyA(qs->qs_errorProgram.rr_options, "W");
    std::string context = "bad \"name\" & echo x> \"" + injected + "\" & rem";
    QueueSetError(qs, context.c_str());
    QueueRunOnError(nullptr, qs, QP_UNKNOWN_CMD);
    delete qs;
    ASSERT_TRUE(PumpUntil([&] { return GetFileAttributesA(out.c_str()) != INVALID_FILE_ATTRIBUTES; }));
    Sleep(100);
    std::string got = ReadAll(out);
    EXPECT_EQ(0u, got.find("[\"bad 'name' & echo x> '")) << got;
    EXPECT_NE(std::string::npos, got.find("[]")) << got;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(injected.c_str()));
}

TEST_F(QueueRun, ErrorContextEndingInABackslashArrivesWhole)
{
    std::string base = TempDir("pvq slash");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string program = base + "\\handler.exe";
    ASSERT_TRUE(CopyFileA(self, program.c_str(), FALSE));
    std::string script = base + "\\handler.cmd";
    std::string out = base + "\\out.txt";
    {
        std::ofstream cmd(script);
        cmd << "@echo off\r\necho [%1] [%2]> \"" << out << "\"\r\n";
    }
    std::string dump = base + "\\args.txt";
    auto run = [&](const std::string &handler, const char *context) {
        QueueState *qs = new QueueState();
        QueueStateInitTemplate(qs);
        lstrcpynA(qs->qs_errorProgram.rr_program, handler.c_str(), PV_MAX_PATH);
        lstrcpyA(qs->qs_errorProgram.rr_options, "W");
        QueueSetError(qs, context);
        QueueRunOnError(nullptr, qs, QP_UNKNOWN_CMD);
        delete qs;
    };
    // A program splits its command line by the system's rules: the
    // doubled backslash keeps the closing quote.
    DeleteFileA(dump.c_str());
    SetEnvironmentVariableA("PV_ARGDUMP", dump.c_str());
    run(program, "C:\\out\\");
    SetEnvironmentVariableA("PV_ARGDUMP", nullptr);
    EXPECT_NE(std::string::npos, ReadAll(dump).find("handler.exe\n2\nC:\\out\\\n")) << ReadAll(dump);
    // A batch program takes the argument as written.
    DeleteFileA(out.c_str());
    run(script, "C:\\out\\");
    ASSERT_TRUE(PumpUntil([&] { return GetFileAttributesA(out.c_str()) != INVALID_FILE_ATTRIBUTES; }));
    Sleep(100);
    EXPECT_EQ(0u, ReadAll(out).find("[\"C:\\out\\\"] []")) << ReadAll(out);
    // The command interpreter would put the value of PATH in place of
    // %PATH%: the batch program is not run, and the box says why.
    DeleteFileA(out.c_str());
    Boxes.clear();
    run(script, "C:\\%PATH%\\x");
    Sleep(200);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(out.c_str()));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ(0u, Boxes[0].find("EXEC:USER: The Arguments of a Batch Program Cannot Hold '%'")) << Boxes[0];
}

// ---- the file hooks on a window's record -------------------------------------------------

TEST_F(QueueRun, FileHooksStartFromTheWindowsFormatAndRefuseMissingObjectNames)
{
    HWND view = Open(64, 48);
    VirtualImage *vi = VIRecordFromWindow(view);
    ASSERT_NE(nullptr, vi);
    QueueState *qs = new QueueState();
    QueueStateInitTemplate(qs);
    QueueState *saved = ThreadDataGet()->td_queue;
    ThreadDataGet()->td_queue = qs;
    SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    const ImageFormatEntry &tiff = ImageFormatTable[FormatIndexByType(FMT_TYPE_TIFF)];
    const ImageFormatEntry &tga = ImageFormatTable[FormatIndexByType(FMT_TYPE_TGA)];
    ASSERT_NE(tiff.fe_bitsPerPixel, tga.fe_bitsPerPixel);
    vi->vi_formatType = FMT_TYPE_TIFF;
    QueueSetLine(qs, "FILE:SAVE");
    EXPECT_EQ(0, QueueParseLine(view, qs));
    EXPECT_EQ((u32)FMT_TYPE_TIFF, s->sb_saveOptions.so_words[1]);
    EXPECT_EQ(tiff.fe_bitsPerPixel, s->sb_saveOptions.so_words[2]);
    // Objects-file lines need a name (the objects were never saved).
    ObjWorld *world = ObjWorldNew(0);           // a world whose objects were never saved
    ASSERT_NE(nullptr, world);
    ObjWorld *savedWorld = vi->vi_objWorld;
    vi->vi_objWorld = world;
    Boxes.clear();
    for (const char *line : { "FILE:SAVE-OBJS", "FILE:OPEN-OBJS" }) {
        QueueSetLine(qs, line);
        EXPECT_EQ(QP_PROCESS_ERR, QueueParseLine(view, qs)) << line;
    }
    vi->vi_objWorld = savedWorld;
    ObjWorldFree(world);
    ASSERT_EQ(2u, Boxes.size());
    EXPECT_EQ("Queue Error: Objects File Name is Missing or Blank", Boxes[0]);
    ThreadDataGet()->td_queue = saved;
    delete qs;
}

// ---- recording and forged requests ----------------------------------------

TEST_F(QueueRun, SessionRecordedThroughTheDispatcherReplaysTheSameCommands)
{
    HWND view = Open(64, 48);
    VirtualImage *vi = VIRecordFromWindow(view);
    QueueFreeLines(ThreadQueue());
    // Recording is switched in Paint mode; the commands then go to the
    // objects of the Draw window.
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    Send(view, CMD_QUEUE_RECORD);
    vi->vi_windowFlags |= VIWIN_DRAW;
    EXPECT_TRUE(ThreadQueue()->qs_flags & QF_RECORDING);
    Send(view, 6600);
    Send(view, 6601);
    Send(view, CMD_WINDOW_REFRESH);
    Send(view, 6600);
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    Send(view, CMD_QUEUE_RECORD);
    vi->vi_windowFlags |= VIWIN_DRAW;
    EXPECT_FALSE(ThreadQueue()->qs_flags & QF_RECORDING);
    ASSERT_EQ(4, ThreadQueue()->qs_lineCount);
    EXPECT_STREQ("ARRANGE:BACK", ThreadQueue()->qs_lines[1]);
    EXPECT_STREQ("WINDOW:REFRESH", ThreadQueue()->qs_lines[2]);
    std::vector<int> session = RoutedIds();
    {
        std::lock_guard<std::mutex> hold(RoutedLock);
        Routed.clear();
    }
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_EQ(session, RoutedIds());
    EXPECT_TRUE(Boxes.empty());
}

// A queue line's alpha-mask value reaches the image's value word, the one
// the wipe command uses, and leaves the build request alone.
TEST_F(QueueRun, AlphaMaskValueOfAQueueLineReachesTheImage)
{
    HWND view = Open(32, 24);
    VirtualImage *vi = VIRecordFromWindow(view);
    ASSERT_NE(nullptr, vi);
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    Load({ "IMAGE:ALPHA-MASK VALUE=128" });
    Send(view, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_EQ(128u, vi->vi_maskView[ALPHAMASK_VALUE]);
    EXPECT_EQ(0u, vi->vi_maskView[ALPHAMASK_BUILD]);
}

TEST_F(QueueRun, CloseAllIsRecorded)
{
    HWND view = Open(32, 24);
    VirtualImage *vi = VIRecordFromWindow(view);
    ASSERT_NE(nullptr, vi);
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    QueueFreeLines(ThreadQueue());
    Send(view, CMD_QUEUE_RECORD);
    ASSERT_TRUE(ThreadQueue()->qs_flags & QF_RECORDING);
    Send(view, 6505);
    EXPECT_TRUE(PumpUntil([this] { return Children() == 0; }));
    ThreadQueue()->qs_flags &= ~(u32)QF_RECORDING;
    ASSERT_EQ(1, ThreadQueue()->qs_lineCount);
    EXPECT_STREQ("WINDOW:CLOSEALL", ThreadQueue()->qs_lines[0]);
}

// RENDER:OBJECTS runs (and is recorded) only outside a Draw window.
TEST_F(QueueRun, RenderObjectsRunsOnlyOutsideADrawWindow)
{
    HWND view = Open(32, 24);
    VirtualImage *vi = VIRecordFromWindow(view);
    ASSERT_NE(nullptr, vi);
    QueueFreeLines(ThreadQueue());
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    Send(view, CMD_QUEUE_RECORD);
    vi->vi_windowFlags |= VIWIN_DRAW;
    Send(view, 6415);
    EXPECT_EQ(0, ThreadQueue()->qs_lineCount);
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    Send(view, 6415);
    ThreadQueue()->qs_flags &= ~(u32)QF_RECORDING;
    ASSERT_EQ(1, ThreadQueue()->qs_lineCount);
    EXPECT_EQ(0, std::strncmp("RENDER:OBJECTS", ThreadQueue()->qs_lines[0], 14)) << ThreadQueue()->qs_lines[0];
}

TEST_F(QueueRun, ForgedSuspendRequestsAreIgnored)
{
    HWND view = Open(64, 48);
    QueueState forged;
    QueueStateInitTemplate(&forged);
    forged.qs_taskWindow = view;
    SendMessageA(frame, UM_QUEUECOMMAND, CMD_QUEUE_SUSPEND, (LPARAM)&forged);
    FrameCommand(view, WM_COMMAND, CMD_QUEUE_SUSPEND, (LPARAM)&forged);
    FrameCommand(view, WM_COMMAND, CMD_QUEUE_SUSPEND, (LPARAM)ThreadQueue());
    EXPECT_EQ(0u, forged.qs_flags & QF_SUSPENDED);
    EXPECT_EQ(0u, ThreadQueue()->qs_flags & QF_SUSPENDED);
    EXPECT_FALSE(QueueAnySuspended());
}

int RefuseLine(QueueState *, const char *, int, int) { return 1; }

TEST_F(QueueRun, PlayThatCannotCopyItsLinesReportsAndStartsNothing)
{
    HWND view = Open(64, 48);
    Load({ "ARRANGE:FRONT", "ARRANGE:BACK" });
    const QueueStoreOps refusing = { StoreLoad, RefuseLine, StoreFree };
    QueueStoreSeam = &refusing;
    int tasks = TaskDescLiveCount();
    EXPECT_EQ(PV_ERR_REPORTED, QueuePlay(view, ThreadQueue()));
    QueueStoreSeam = &TestStore;
    EXPECT_FALSE(QueueAnyRunning());
    EXPECT_EQ(tasks, TaskDescLiveCount());
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("Memory")) << Boxes[0];
    EXPECT_TRUE(RoutedIds().empty());
    // The user's queue is untouched and plays once the store takes lines.
    EXPECT_EQ(2, ThreadQueue()->qs_lineCount);
    EXPECT_EQ(0, QueuePlay(view, ThreadQueue()));
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_EQ((std::vector<int>{ 6600, 6601 }), RoutedIds());
}


// ---- queue files against the menu, judged by ImageMagick ------------------

// The names the file dialogs' hook types, in order.
std::deque<std::string> TypedNames;
void TypeNextAndOk(HWND dlg, OPENFILENAMEA *)
{
    if (!TypedNames.empty()) {
        SetDlgItemTextA(dlg, 1152, TypedNames.front().c_str());
        TypedNames.pop_front();
    }
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
}

// An objects file of a filled rectangle over a filled oval, written from
// a Draw window of the canvas size.
void WriteShapes(HWND view, const std::string &path)
{
    VirtualImage *vi = VIRecordFromWindow(view);
    ASSERT_NE(nullptr, vi);
    if (!vi->vi_objWorld)
        vi->vi_objWorld = ObjWorldNew(0);
    ObjWorldSyncView(vi);
    ObjView v;
    ObjViewOf(vi, &v);
    struct Item { u8 kind; i32 x0, y0, x1, y1; u8 b, g, r; } items[] = {
        { OBJ_OVAL, 20, 10, 100, 80, 30, 160, 220 },
        { OBJ_RECT, 8, 30, 70, 60, 200, 60, 20 },
    };
    for (const Item &it : items) {
        ObjRecord *o = BoxObject(it.kind, it.x0, it.y0, it.x1, it.y1, &v);
        ASSERT_NE(nullptr, o);
        ObjAttributes *a = o->or_attr;
        a->oa_fillKind = OBJ_FILL_SOLID;
        a->oa_fillOpacity = 255;
        a->oa_points[0].gp_colour.cr_blue = it.b;
        a->oa_points[0].gp_colour.cr_green = it.g;
        a->oa_points[0].gp_colour.cr_red = it.r;
        a->oa_points[0].gp_colour.cr_alpha = 255;
        ObjListAppend(&vi->vi_objWorld->ow_active.os_objects, o);
    }
    ASSERT_EQ(0, ObjWriteFile(path.c_str(), vi, 0));
}

// What ImageMagick answers for a shell line, or "" when it gave nothing.
std::string Magick(const std::string &line, const std::string &answer)
{
    if (!RunUnixJudge(line + " > " + answer + ".tmp 2>&1", answer))
        return "";
    return ReadAll(UnixToWindows(answer));
}

// Disabled until the fault it meets is found: with objects rendered on a
// queue's player thread, the program now and then stops with a thread
// waiting on a heap lock that no live thread holds. Run it with
// --gtest_also_run_disabled_tests.
TEST_F(QueueRun, QueueFileMakesTheFilesTheMenuMakesAsImageMagickJudges)
{
    if (!UnixJudgeAvailable("/usr/bin/compare-im6.q16"))
        GTEST_SKIP() << "no ImageMagick beside this system (scripts/install-deps.sh installs it)";
    static bool formats = (ImageFormatsInit(), true);
    (void)formats;
    ObjStartup();
    FrameRouter = ObjChildProc;
    const std::string dir = std::string(PV_BIN_DIR) + "/queueout";
    std::string winDir = dir;
    for (char &c : winDir)
        if (c == '/')
            c = '\\';
    CreateDirectoryA(winDir.c_str(), nullptr);
    const std::string unixDir = dir.substr(2);
    for (const char *name : { "Q00.TIF", "Q01.TIF", "M00.TIF", "M01.TIF" })
        DeleteFileA((winDir + "\\" + name).c_str());

    // The objects file, from a window of the canvas's size.
    HWND first = Open(120, 90);
    const std::string shapes = winDir + "\\shapes.obj";
    WriteShapes(first, shapes);

    // The queue: a new canvas, the objects merged, rendered, saved twice
    // (the loop counts from 0).
    Load({ "FILE:NEW PIXELS=120,90 MODEL=RGB",
           "FILE:MERGE-OBJS FILENAME=" + shapes,
           "EDIT:FINAL",
           "[LOOP] TIMES=2",
           "FILE:SAVE-AS FILENAME=" + winDir + "\\Q##.TIF TYPE=TIF",
           "[LOOPEND]" });
    Send(first, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
    Boxes.clear();

    // The same from the menu: the dialogs answered, the names typed.
    for (SettingsBlock *b : { MasterSettings, ThreadSettings() })
        if (b) {
            b->sb_newImage.ni_width = 120;
            b->sb_newImage.ni_height = 90;
            b->sb_newImage.ni_colorModel = COLOR_MODEL_RGB;
            b->sb_newImage.ni_preset = NI_PRESET_NONE;     // the typed size, no preset's
        }
    ModalDialogSeam = [](HINSTANCE, int, HWND, DLGPROC, LPARAM) -> INT_PTR { return 1; };
    FileDialogTestSeam = TypeNextAndOk;
    TypedNames = { shapes, winDir + "\\M00.TIF", winDir + "\\M01.TIF" };
    const int before = Children();
    Send(first, CMD_FILE_NEW);
    Pump();
    ASSERT_EQ(before + 1, Children());
    HWND made = ImageViewOfChild(GetActiveImageWindow());
    ASSERT_NE(first, made);
    for (int id : { (int)CMD_FILE_MERGE_OBJS, (int)CMD_EDIT_FINAL, (int)CMD_FILE_SAVE_AS, (int)CMD_FILE_SAVE_AS }) {
        Send(made, id);
        Pump();
    }
    FileDialogTestSeam = nullptr;
    EXPECT_TRUE(TypedNames.empty());
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
    Boxes.clear();

    // ImageMagick: each queue file equals the menu's, pixel for pixel, and
    // shows the objects (more colours than the canvas).
    for (const char *n : { "00", "01" }) {
        SCOPED_TRACE(n);
        const std::string q = unixDir + "/Q" + n + ".TIF", m = unixDir + "/M" + n + ".TIF";
        EXPECT_EQ("0", Magick("/usr/bin/compare-im6.q16 -metric AE " + q + " " + m + " null:", unixDir + "/ae.txt"));
        const std::string colours = Magick("/usr/bin/identify-im6.q16 -format %k " + q, unixDir + "/k.txt");
        EXPECT_GE(std::atoi(colours.c_str()), 3) << colours;
    }
    DeleteFileA((winDir + "\\ae.txt").c_str());
    DeleteFileA((winDir + "\\k.txt").c_str());
}


// A session recorded through the dispatcher in a Draw window (select all,
// select the next, delete it, render into the image) replays in a second window with the
// same objects to the same pixels.
// Disabled for the same fault as the queue file test above.
TEST_F(QueueRun, RecordedSessionReplaysToTheSamePixels)
{
    ObjStartup();
    FrameRouter = ObjChildProc;
    const std::string dir = TempDir("pvqrec");
    const std::string shapes = dir + "\\shapes.obj";
    HWND maker = Open(120, 90);
    WriteShapes(maker, shapes);
    auto withShapes = [&]() {
        HWND view = Open(120, 90);
        VirtualImage *vi = VIRecordFromWindow(view);
        if (!vi->vi_objWorld)
            vi->vi_objWorld = ObjWorldNew(0);
        ObjWorldSyncView(vi);
        // The router merges the settings' objects file.
        SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
        lstrcpynA(s->sb_objectsFile, shapes.c_str(), PV_MAX_PATH);
        FrameRouter(view, WM_COMMAND, CMD_FILE_MERGE_OBJS, 0);
        Pump();
        return view;
    };
    auto pixels = [](HWND view) {
        VirtualImage *vi = VIRecordFromWindow(view);
        HWND child = GetParent(view);
        std::vector<u32> all((size_t)vi->vi_width * vi->vi_height);
        for (u32 y = 0; y < vi->vi_height; y++)
            EXPECT_EQ(0, GetVIRow(child, (u8 *)&all[(size_t)y * vi->vi_width], 0, vi->vi_width - 1, y, 0));
        return all;
    };

    HWND first = withShapes();
    VirtualImage *vi = VIRecordFromWindow(first);
    ASSERT_NE(nullptr, vi->vi_objWorld->ow_active.os_objects.ol_head);
    const std::vector<u32> blank = pixels(first);
    QueueFreeLines(ThreadQueue());
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;    // recording is switched in Paint mode
    Send(first, CMD_QUEUE_RECORD);
    vi->vi_windowFlags |= VIWIN_DRAW;
    for (int id : { 6111, 6113, 6106, (int)CMD_EDIT_FINAL }) {
        Send(first, id);
        Pump();
    }
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    Send(first, CMD_QUEUE_RECORD);
    vi->vi_windowFlags |= VIWIN_DRAW;
    const std::vector<u32> session = pixels(first);
    EXPECT_NE(blank, session);
    ASSERT_EQ(4, ThreadQueue()->qs_lineCount);
    EXPECT_STREQ("EDIT:FINAL", ThreadQueue()->qs_lines[3]);

    HWND second = withShapes();
    EXPECT_EQ(blank, pixels(second));
    Send(second, CMD_QUEUE_PLAY);
    ASSERT_TRUE(PumpUntil([] { return !QueueAnyRunning(); }));
    EXPECT_EQ(session, pixels(second));
    // One of the two objects was deleted in both.
    i32 left = 0;
    for (ObjRecord *o = VIRecordFromWindow(second)->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
        left++;
    EXPECT_EQ(1, left);
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
    DeleteFileA(shapes.c_str());
}

} // namespace
