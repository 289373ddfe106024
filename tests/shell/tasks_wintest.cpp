// Background tasks on real threads: completion on the user-interface
// thread, one task per image, Escape release, forged completions, a thread
// that cannot start and the end-of-task signal.
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "wintest_env.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "imagestore/imagerec.h"
#include "imagestore/imgwin.h"
#include "queue/queuestate.h"
#include <cstring>

namespace {

// What a test's workers and completions saw.
struct Seen {
    // Add runs on worker threads, so the vector is guarded. The tests read events without the
    // lock, but only once the workers have finished their last Add or have run inline.
    std::mutex lock;
    std::vector<std::string> events;
    std::atomic<int> completions{0};
    std::atomic<DWORD> completionThread{0};
    // Starts at a value that differs from the 7, 5, 0 and 3 that workers here return, so a result
    // that was never stored shows up.
    std::atomic<i32> lastResult{12345};
    void Add(const std::string &e) {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(e);
    }
};
// Workers and completions are plain functions and cannot reach the fixture, so they write through
// this pointer. SetUp aims it at the new fixture's member before a task is made.
Seen *Current;

// Stores the thread and the result before it raises the counter, because the tests wait on the
// counter and then read the other two.
void Completion(TaskDesc *task)
{
    Current->completionThread = GetCurrentThreadId();
    Current->lastResult = task->tk_result;
    ++Current->completions;
    // The completion owns the descriptor by now. Without this call the live count checked in
    // TearDown would stay too high.
    TaskDescFree(task);
}

// The two parameters travel as plain integers, so a test can pass event handles or a thread id.
// Every task made here ends in Completion, which frees it.
TaskDesc *NewTask(TaskWorkerFn worker, VirtualImage *image, uintptr_t p0 = 0, uintptr_t p1 = 0)
{
    TaskDesc *t = TaskDescNew();
    t->tk_worker = worker;
    t->tk_image = image;
    t->tk_params[0] = p0;
    t->tk_params[1] = p1;
    t->tk_completion = Completion;
    return t;
}

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Current = &seen;
        phantom = CreatePhantomWindow(FrameWindow);
        ASSERT_NE(nullptr, phantom);
        record = ImageRecordOfWindow(phantom);
        ASSERT_NE(nullptr, record);
        // Taken before the test makes a descriptor, so TearDown compares against a count that
        // holds none of its own.
        liveBefore = TaskDescLiveCount();
    }
    void TearDown() override {
        // Pumped before the count: a completion still waiting in the queue has not freed its
        // descriptor yet and would look like a leak.
        PumpPending();
        EXPECT_EQ(liveBefore, TaskDescLiveCount());
        DestroyWindow(phantom);
        // The seams are globals. Their values were saved when the fixture was constructed, before
        // a test body could replace them, and go back here for the next test.
        TaskThreadStartSeam = savedStart;
        MessageBoxSeam = savedBox;
    }
    // Returns null when no thread was made, which covers both a task run inline and a failed
    // start.
    HANDLE Launch(TaskDesc *t, DWORD *id = nullptr) {
        return TaskCreateThread(phantom, 0, 0, TaskThreadMain, t, 0, id);
    }
    Seen seen;
    HWND phantom = nullptr;
    VirtualImage *record = nullptr;
    int liveBefore = 0;
    TaskThreadStartFn savedStart = TaskThreadStartSeam;
    MessageBoxSeamFn savedBox = MessageBoxSeam;
};

// ---- completion on the user-interface thread ---------------------------------

i32 CopyCheckingWorker(TaskDesc *t)
{
    ThreadData *td = ThreadDataGet();
    bool ownCopy = td->td_settings && td->td_settings != MasterSettings;
    bool buffers = td->td_rowBufferA && td->td_rowBufferB;
    u32 color = td->td_settings ? td->td_settings->sb_toolColor.cr_red : 0;
    Current->Add(std::string("worker ") + (ownCopy ? "copy " : "master ") +
                 (buffers ? "buffers " : "none ") + std::to_string(color));
    (void)t;
    return 7;
}

TEST_F(TaskTest, CompletionRunsOnUserInterfaceThreadWithWorkerResult)
{
    // Set in the master before the launch, so a 77 read from the worker's own block shows that the
    // copy was filled from the master.
    MasterSettings->sb_toolColor.cr_red = 77;
    FrameCounts.refreshes = 0;
    DWORD id = 0;
    ASSERT_NE(nullptr, Launch(NewTask(CopyCheckingWorker, record), &id));
    EXPECT_NE(0u, id);
    // The wait has to pump messages: the completion runs on this thread, and a blocking wait would
    // keep it from ever being called.
    ASSERT_TRUE(PumpUntil([&] { return seen.completions == 1; }));
    EXPECT_EQ(GetCurrentThreadId(), seen.completionThread.load());
    EXPECT_EQ(7, seen.lastResult.load());
    ASSERT_EQ(1u, seen.events.size());
    EXPECT_EQ("worker copy buffers 77", seen.events[0]);
    // A task without flags gives two refreshes, the RR of the first row in
    // RefreshMessagesFollowTheFlags.
    EXPECT_TRUE(PumpUntil([&] { return FrameCounts.refreshes == 2; }));
    // Once the task is over the image names no thread and its mutex is free for the next one.
    EXPECT_EQ(nullptr, ImageTaskThread(record));
    EXPECT_EQ(0, IsMutexBusy(ImageBusyMutex(record)));
}

// Each run of QuickWorker overwrites this with a new handle, so the test closes it after every
// run.
HANDLE WorkerThread;     // a handle of the last QuickWorker's thread

i32 QuickWorker(TaskDesc *t)
{
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Only a duplicate
    // lets the test wait for this particular thread, and SYNCHRONIZE is all the access a wait
    // needs.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &WorkerThread,
                    SYNCHRONIZE, FALSE, 0);
    Current->Add("worker on " + std::string(GetCurrentThreadId() == (DWORD)t->tk_params[0] ? "caller" : "other"));
    return 5;
}

TEST_F(TaskTest, RefreshMessagesFollowTheFlags)
{
    // In the expected order R is a refresh and D the completion. TASK_REFRESH_AFTER moves the
    // second refresh behind the completion, and TASK_NO_REFRESH drops both, even when the two
    // flags are combined.
    struct { u32 flags; const char *order; } rows[] = {
        { 0, "RRD" },
        { TASK_REFRESH_AFTER, "RDR" },
        { TASK_NO_REFRESH, "D" },
        { TASK_NO_REFRESH | TASK_REFRESH_AFTER, "D" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.flags);
        // Handles what the previous row left in the queue before the order string is cleared, so
        // that each row sees its own messages only.
        PumpPending();
        FrameCounts.order.clear();
        seen.completions = 0;
        TaskDesc *t = NewTask(QuickWorker, record);
        t->tk_flags = r.flags;
        HANDLE h = Launch(t);
        ASSERT_NE(nullptr, h);
        // Everything is posted once the thread has ended.
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(WorkerThread, 0) == WAIT_OBJECT_0; }));
        CloseHandle(WorkerThread);
        PumpPending();
        EXPECT_EQ(1, seen.completions.load());
        EXPECT_EQ(r.order, FrameCounts.order);
    }
}

TEST_F(TaskTest, InsidePlayingQueueRunsInline)
{
    // Makes this thread look like a task inside a playing queue: the player's record names the
    // current thread, and the queue names the player as its task window.
    QueueState *qs = ThreadQueue();
    ASSERT_NE(nullptr, qs);
    HWND player = CreatePhantomWindow(FrameWindow);
    VirtualImage *playerRecord = ImageRecordOfWindow(player);
    HANDLE self = GetCurrentThread();
    ImageSetTaskThread(playerRecord, self, GetCurrentThreadId());
    PvHandle savedTask = qs->qs_taskWindow;
    qs->qs_taskWindow = player;
    qs->qs_flags |= QF_PLAYING;
    for (u32 flags : { (u32)TASK_QUEUE_DIRECT, 0u }) {
        SCOPED_TRACE(flags);
        seen.completions = 0;
        seen.events.clear();
        // The caller's thread id goes along so that QuickWorker can tell whether it was run
        // inline.
        TaskDesc *t = NewTask(QuickWorker, record, (uintptr_t)GetCurrentThreadId());
        t->tk_flags = flags | TASK_NO_REFRESH;
        // Null is the success case here, since the worker has already run on this thread when
        // Launch returns.
        EXPECT_EQ(nullptr, Launch(t));
        CloseHandle(WorkerThread);
        ASSERT_EQ(1u, seen.events.size());
        EXPECT_EQ("worker on caller", seen.events[0]);
        // Directly with the flag, else through the frame.
        EXPECT_EQ(flags ? 1 : 0, seen.completions.load());
        ASSERT_TRUE(PumpUntil([&] { return seen.completions == 1; }));
        EXPECT_EQ(5, seen.lastResult.load());
        EXPECT_EQ(0u, ImageTaskThreadId(record));
    }
    // The queue state belongs to the thread and outlives the test, so the flag and the window are
    // put back before the player is destroyed.
    qs->qs_flags &= ~(u32)QF_PLAYING;
    qs->qs_taskWindow = savedTask;
    DestroyWindow(player);
}

// ---- one task per image --------------------------------------------------------

// p0: event set when the worker starts, p1: event it waits for.
i32 GatedWorker(TaskDesc *t)
{
    HANDLE started = (HANDLE)t->tk_params[0], go = (HANDLE)t->tk_params[1];
    std::string name = std::to_string(t->tk_command);
    Current->Add("start " + name);
    // The task's own thread holds the mutex: free for it.
    Current->Add("busy-to-self " + std::to_string(IsMutexBusy(ImageBusyMutex(t->tk_image))));
    // Signalled after both Add calls, so a test that sees the event can rely on those entries
    // being there.
    SetEvent(started);
    WaitForSingleObject(go, INFINITE);
    Current->Add("end " + name);
    return 0;
}

TEST_F(TaskTest, TwoTasksOnOneImageRunOneAfterTheOther)
{
    // Manual-reset events: a poll that finds one set does not use it up, which lets the same event
    // be tested again.
    HANDLE startedA = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE goA = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE startedB = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE goB = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TaskDesc *a = NewTask(GatedWorker, record, (uintptr_t)startedA, (uintptr_t)goA);
    a->tk_command = 1;
    TaskDesc *b = NewTask(GatedWorker, record, (uintptr_t)startedB, (uintptr_t)goB);
    b->tk_command = 2;
    DWORD idA = 0, idB = 0;
    ASSERT_NE(nullptr, Launch(a, &idA));
    // The first worker is known to be inside its task before the second is launched, so the order
    // of the two is certain.
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(startedA, 0) == WAIT_OBJECT_0; }));
    ASSERT_NE(nullptr, Launch(b, &idB));

    // The same test that gives 0 inside the worker gives 1 here, because the mutex belongs to the
    // worker's thread and not to this one.
    EXPECT_EQ(1, IsMutexBusy(ImageBusyMutex(record)));   // busy for the user interface
    EXPECT_EQ(idA, ImageTaskThreadId(record));
    // The second worker stays blocked while the first waits for goA. The 200 ms limit bounds how
    // long its absence is observed.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(startedB, 200));

    SetEvent(goA);
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(startedB, 0) == WAIT_OBJECT_0; }));
    // The image now names the second task, which holds its mutex.
    EXPECT_EQ(idB, ImageTaskThreadId(record));
    EXPECT_EQ(1, IsMutexBusy(ImageBusyMutex(record)));
    SetEvent(goB);
    ASSERT_TRUE(PumpUntil([&] { return seen.completions == 2; }));

    // Neither task's entries fall between those of the other, which is the evidence that the two
    // never overlapped.
    std::vector<std::string> expected = { "start 1", "busy-to-self 0", "end 1",
                                          "start 2", "busy-to-self 0", "end 2" };
    EXPECT_EQ(expected, seen.events);
    EXPECT_EQ(0u, ImageTaskThreadId(record));
    EXPECT_EQ(0, IsMutexBusy(ImageBusyMutex(record)));
    for (HANDLE h : { startedA, goA, startedB, goB })
        CloseHandle(h);
}

// ---- cancelling ----------------------------------------------------------------

// p0: event set once the worker has polled after the key-down; the worker
// then polls until the Escape release comes.
i32 CancellableWorker(TaskDesc *t)
{
    // Waits until the key-down is in this thread's queue, so that the first poll really meets it.
    HANDLE keyDownSent = (HANDLE)t->tk_params[1];
    WaitForSingleObject(keyDownSent, INFINITE);
    int afterKeyDown = EscPressed(nullptr);
    Current->Add("after key-down " + std::to_string(afterKeyDown));
    SetEvent((HANDLE)t->tk_params[0]);
    for (;;) {
        if (EscPressed(nullptr))
            return PV_ERR_CANCELLED;
        // Gives up the processor between polls instead of spinning until the release arrives.
        Sleep(1);
    }
}

TEST_F(TaskTest, EscapeReleaseCancelsKeyDownDoesNot)
{
    HANDLE polled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE keyDownSent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    ASSERT_NE(nullptr, Launch(NewTask(CancellableWorker, record, (uintptr_t)polled, (uintptr_t)keyDownSent), &id));
    // Posting to a thread fails until that thread has a message queue, so the post is repeated
    // until it succeeds.
    ASSERT_TRUE(PumpUntil([&] { return PostThreadMessageA(id, WM_KEYDOWN, VK_ESCAPE, 0) != FALSE; }));
    SetEvent(keyDownSent);
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(polled, 0) == WAIT_OBJECT_0; }));
    // The worker has polled past the key-down and is still running, so that message alone did not
    // end it.
    EXPECT_EQ(0, seen.completions.load());
    ASSERT_TRUE(PostThreadMessageA(id, WM_KEYUP, VK_ESCAPE, 0));
    ASSERT_TRUE(PumpUntil([&] { return seen.completions == 1; }));
    EXPECT_EQ(PV_ERR_CANCELLED, seen.lastResult.load());
    ASSERT_EQ(1u, seen.events.size());
    EXPECT_EQ("after key-down 0", seen.events[0]);
    CloseHandle(polled);
    CloseHandle(keyDownSent);
}

// ---- forged completion messages --------------------------------------------------

i32 WaitingWorker(TaskDesc *t)
{
    WaitForSingleObject((HANDLE)t->tk_params[0], INFINITE);
    return 3;
}

TEST_F(TaskTest, ForgedTaskDoneMessagesAreIgnored)
{
    // A descriptor the task code never made.
    TaskDesc fake = {};
    // If this descriptor were accepted, Completion would raise the count and then try to free an
    // object on the stack.
    fake.tk_completion = Completion;
    SendMessageA(FrameWindow, UM_TASKDONE, (WPARAM)&fake, (LPARAM)Completion);
    SendMessageA(FrameWindow, UM_TASKDONE, 0, 0);
    // The address points to no descriptor, so the message has to be turned down without reading
    // through it.
    SendMessageA(FrameWindow, UM_TASKDONE, (WPARAM)0x1234, (LPARAM)Completion);

    // A live descriptor whose task still runs, and one with the wrong routine.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TaskDesc *running = NewTask(WaitingWorker, record, (uintptr_t)go);
    ASSERT_NE(nullptr, Launch(running));
    // Accepting this would complete the task early and free the descriptor while its worker still
    // uses it.
    SendMessageA(FrameWindow, UM_TASKDONE, (WPARAM)running, (LPARAM)Completion);
    PumpPending();
    EXPECT_EQ(0, seen.completions.load());

    SetEvent(go);
    ASSERT_TRUE(PumpUntil([&] { return seen.completions == 1; }));
    // The freed descriptor is not run again.
    SendMessageA(FrameWindow, UM_TASKDONE, (WPARAM)running, (LPARAM)Completion);
    PumpPending();
    EXPECT_EQ(1, seen.completions.load());
    EXPECT_EQ(3, seen.lastResult.load());
    CloseHandle(go);
}

// ---- a thread that cannot start ---------------------------------------------------

HANDLE NoThread(SECURITY_ATTRIBUTES *, u32, LPTHREAD_START_ROUTINE, void *, DWORD, DWORD *)
{
    // Fails the way CreateThread does, with a null handle and a last error.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

std::vector<std::string> BoxCaptions;
// Answers OK at once, so the error report does not stop the test at a modal box.
int RecordBox(PvHandle, const char *, const char *caption, u32)
{
    BoxCaptions.push_back(caption);
    return PV_IDOK;
}

TEST_F(TaskTest, ThreadThatCannotStartIsReportedAndFreed)
{
    BoxCaptions.clear();
    MessageBoxSeam = RecordBox;
    TaskThreadStartSeam = NoThread;
    // Starts nonzero, so the 0 expected below must have been written by the failed launch.
    DWORD id = 99;
    EXPECT_EQ(nullptr, Launch(NewTask(CopyCheckingWorker, record), &id));
    EXPECT_EQ(0u, id);
    ASSERT_EQ(1u, BoxCaptions.size());
    EXPECT_EQ("Unable to Start the Task", BoxCaptions[0]);
    // Completion never runs on this path, so the launch itself has to free the descriptor.
    EXPECT_EQ(liveBefore, TaskDescLiveCount());
    EXPECT_EQ(nullptr, ImageTaskThread(record));
    PumpPending();
    EXPECT_EQ(0, seen.completions.load());
}

// ---- end-of-task signal -------------------------------------------------------------

std::vector<std::string> Sounds;
void RecordBeep(u32 f, u32 ms) { Sounds.push_back("beep " + std::to_string(f) + " " + std::to_string(ms)); }
void RecordWave(const char *name) { Sounds.push_back(std::string("wave ") + name); }

TEST(SignalAlertTest, SoundsOnlyWhenSwitchedOn)
{
    // The lowest flag bit decides: 0xD6 and 0xD7 differ in that bit alone, and 0xFE has every
    // other bit of the byte set yet stays silent. Kind 0 beeps and kind 1 plays the named wave.
    struct { u32 flags; i32 kind; const char *wave; const char *expected; } rows[] = {
        { 0xD6, 0, "", "" },                          // the default: silent
        { 0xD7, 0, "", "beep 100 100" },
        { 0x01, 1, "C:\\done.wav", "wave C:\\done.wav" },
        { 0x01, 1, "", "" },                          // no wave file named
        { 0xFE, 1, "C:\\done.wav", "" },
    };
    SignalBeepFn savedBeep = SignalBeepSeam;
    SignalWaveFn savedWave = SignalWaveSeam;
    SignalBeepSeam = RecordBeep;
    SignalWaveSeam = RecordWave;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.expected);
        Sounds.clear();
        WarningFlags = r.flags;
        SignalKind = r.kind;
        lstrcpyA(SignalWaveFile, r.wave);
        SignalAlert();
        // No recorded sound counts as an empty string, which is how the silent rows are written.
        EXPECT_EQ(r.expected, Sounds.empty() ? std::string() : Sounds[0]);
        EXPECT_LE(Sounds.size(), 1u);
    }
    // Returns the globals to the silent default of the first row, so later tests make no sound.
    WarningFlags = 0xD6;
    SignalKind = 0;
    SignalWaveFile[0] = 0;
    SignalBeepSeam = savedBeep;
    SignalWaveSeam = savedWave;
}

}  // namespace
