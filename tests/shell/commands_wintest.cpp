// Command dispatch and availability in a real frame with image edit
// windows: the availability rules, the guard refusing silently, the id
// remaps and the default path to the object router, the dialog rule of a
// playing queue, the menu passes over the program's DRAWMENU, File > New
// through its dialog, FILE:NEW from a queue, Close, and the Preferences
// dialog's OK and Cancel.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "wintest_env.h"
#include "common/framefixture.h"
#include "imagestore/display.h"
#include "imagestore/imgwin.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "imagestore/zoomlevels.h"
#include "objects/edit/objrouter.h"
#include "queue/queuerun.h"
#include "rastertools/filltool.h"
#include "queue/queuestate.h"
#include "resources/resource.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/menustate.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/startup.h"
#include "shell/threaddata.h"
#include "zidez/zidez.h"

namespace {

// ---- seams ------------------------------------------------------------------

std::vector<std::string> Boxes;
// Takes the place of the message box, so no test stops on a modal window. The text is kept for
// comparison, a null one as an empty string, and the answer is that of the OK button.
int RecordBox(PvHandle, const char *text, const char *, u32)
{
    Boxes.push_back(text ? text : "");
    return PV_IDOK;
}

// A routed command with the status message that stood while it ran.
struct RouterCall { HWND view; UINT message; int id; int code; LPARAM lParam; std::string status; };
std::vector<RouterCall> Routed;
// Reads the message from the record whose pointer the status bar keeps in its window data at
// offset 0. Without a bar, or with a bar that has no record yet, the answer is an empty string, so
// callers need no check of their own.
std::string StatusMessage()
{
    HWND bar = StatusBarWindow();
    const StatusBarRecord *r = bar ? (const StatusBarRecord *)GetWindowLongPtrA(bar, 0) : nullptr;
    return r ? r->sb_message : "";
}
// Notes commands and tool-finish notices, and copies the status text at once because it may be
// cleared when the command returns. The answer 7 differs from the 0 and 1 the tests expect of the
// dispatcher itself, so a 7 from Send proves that the router's result was passed back.
LRESULT TestRouter(HWND view, UINT message, WPARAM wp, LPARAM lp)
{
    if (message == WM_COMMAND || message == UM_TOOLFINISH)
        Routed.push_back({ view, message, (int)LOWORD(wp), (int)HIWORD(wp), lp, StatusMessage() });
    // The bitmap-fill query answers that no file needs choosing.
    return message == WM_COMMAND && LOWORD(wp) == 2146 ? 0 : 7;
}

u32 Answers;   // bit n: the answer to availability query n
// The image is ignored; only the bit decides. With Answers at 6, queries 1 and 2 get yes and query
// 0 gets no.
int TestAsk(int query, const VirtualImage *) { return (Answers >> query) & 1; }
u32 Bit(int query) { return 1u << query; }

int NoHelp(HWND, const char *, UINT, ULONG_PTR) { return 1; }

void SetSpin(HWND dlg, int id, int value)
{
    // The control gets the address of the local value. That holds because the send returns only
    // after the message has been handled; a posted message would leave the pointer dangling.
    SendDlgItemMessageA(dlg, id, ZSM_SETVALUE, 0, (LPARAM)&value);
}

// A mutex held by another thread for as long as the holder lives.
class MutexHolder {
public:
    // A Win32 mutex belongs to a thread and its owner can take it again without waiting, so a hold
    // by the test's own thread would not look busy to code called on that thread. Hence the second
    // thread. The constructing thread must not own the mutex itself, or both threads would wait
    // forever.
    explicit MutexHolder(HANDLE mutex) : held(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
                                         done(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        // Started in the body, when both event handles exist; the lambda reaches them through the
        // object, so the object must outlive the thread.
        thread = std::thread([=] {
            WaitForSingleObject(mutex, INFINITE);
            SetEvent(held);
            WaitForSingleObject(done, INFINITE);
            ReleaseMutex(mutex);
        });
        // Returns only once the other thread owns the mutex, so the code after the constructor can
        // count on a busy image.
        WaitForSingleObject(held, INFINITE);
    }
    // The owning thread has to release the mutex itself, so it is signalled and then joined. The
    // events are closed last, since the thread may be waiting on one of them until the join
    // returns.
    ~MutexHolder()
    {
        SetEvent(done);
        thread.join();
        CloseHandle(held);
        CloseHandle(done);
    }
private:
    HANDLE held, done;
    std::thread thread;
};

// ---- fixture ----------------------------------------------------------------

class CommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FrameSuiteSetUp("pvcommands"); }
    static void TearDownTestSuite() { FrameSuiteTearDown(); }

    void SetUp() override {
        // The seams are saved before any is replaced; saved later, the test functions would be
        // what TearDown puts back.
        saved.Save();
        MessageBoxSeam = RecordBox;
        FrameRouter = TestRouter;
        FrameRecorder = TestRecorder;
        AvailabilitySeam = TestAsk;
        ModalDialogSeam = ScriptedDialog;
        HelpSeam = NoHelp;   // the frame closes the help when it goes
        Boxes.clear();
        Routed.clear();
        Recorded.clear();
        DialogsRun.clear();
        Script = nullptr;
        Answers = 0;
        // Mode, edit state and tools start the same for each test, so a test may change them and
        // leave them changed.
        MasterSettings->sb_mode = MODE_PAINT;
        MasterSettings->sb_editState = 0;
        MasterSettings->sb_tool = MasterSettings->sb_prevTool = 0;

        frame = MakeTestFrame("TESTCMDFRAME", 1000, 800, false, true);
        // The menu tests take their submenus from this handle, so a missing menu ends the test
        // here.
        ASSERT_NE(nullptr, DrawModeMenu);
        ASSERT_NE(nullptr, frame);
        Pump();
    }
    void TearDown() override {
        // A script may hold references to locals of the test body, which are gone by now, so it is
        // dropped before the frame is ended. The seams go back last, because ending the frame
        // still calls through them.
        Script = nullptr;
        EndTestFrame(frame, "TESTCMDFRAME");
        saved.Restore();
    }

    // A new canvas in an edit window; Draw window when asked.
    HWND Open(int w, int h, bool draw) {
        // Works on a copy, so the size and depth asked for here do not end up in the settings.
        // Depth and colour model are set explicitly, whatever model the settings hold at the time.
        NewImageParams p = MasterSettings->sb_newImage;
        p.ni_width = w;
        p.ni_height = h;
        p.ni_bitsPerPixel = 32;
        p.ni_bytesPerPixel = 4;
        p.ni_colorModel = COLOR_MODEL_RGB;
        HWND child = NewImageWindow(frame, &p, 1);
        Pump();
        VirtualImage *vi = VIRecordFromWindow(child);
        // The Draw flag is set on the finished window, so every canvas is made in the same way. A
        // window that could not be made is passed over here and comes back as null for the caller
        // to assert on.
        if (vi && draw)
            vi->vi_windowFlags |= VIWIN_DRAW;
        // What the activation of the window sent is not the test's.
        Routed.clear();
        Recorded.clear();
        return child;
    }
    int Children() {
        HWND *list = nullptr;
        return ListImageWindows(&list, nullptr, 1);
    }
    // Calls the dispatcher directly instead of sending to the frame, so the tests see its result:
    // 1 for a command not handled, 0 for one carried out or refused, 7 when the test router
    // answered. The window is an image's child window, or null for a command given with no image.
    int Send(HWND window, int id, int code = 0) {
        return FrameCommand(window, WM_COMMAND, MAKEWPARAM(id, code), 0);
    }

    HWND frame = nullptr;
    FrameSeams saved;
};

// ---- availability -------------------------------------------------------------

TEST_F(CommandsTest, AvailabilityRules)
{
    // Each row sets up one image state and asks about one command id. NONE passes a null record,
    // so only then does the settings mode have to stand in for the kind of window.
    enum Image { NONE, PAINT, DRAW };
    struct Case {
        const char *name;
        Image image;
        bool busy;
        u32 mode;            // settings mode (matters without an image)
        u32 answers;         // object, clipboard and fill answers
        u32 viewFlags;
        int zoomIndex, zoomCount;
        int id;
        int want;
    };
    // Both flags are set in the undo rows. The paint row must then be grey, while the draw row is
    // still available, because there the object undo answer decides and not the image's own flags.
    const u32 NOUNDO = VIVIEW_NOUNDO | VIVIEW_NOREDO;
    const Case cases[] = {
        { "open objects needs a window", NONE, false, MODE_DRAW, 0, 0, 0, 1, 6002, 0 },
        { "open into new window needs none", NONE, false, MODE_DRAW, 0, 0, 0, 1, 6008, 1 },
        { "open objects in a draw window", DRAW, false, MODE_DRAW, 0, 0, 0, 1, 6002, 1 },
        { "open objects refused while busy", DRAW, true, MODE_DRAW, 0, 0, 0, 1, 6002, 0 },
        { "open objects not in paint mode", PAINT, false, MODE_PAINT, 0, 0, 0, 1, 6002, 0 },
        { "paint undo stays grey", PAINT, false, MODE_PAINT, 0, NOUNDO, 0, 1, 6100, 0 },
        { "draw undo follows object undo", DRAW, false, MODE_DRAW, Bit(AQ_OBJ_UNDO), NOUNDO, 0, 1, 6100, 1 },
        { "save objects needs content", DRAW, false, MODE_DRAW, 0, 0, 0, 1, 6016, 0 },
        { "save objects with content", DRAW, false, MODE_DRAW, Bit(AQ_WORLD_CONTENT), 0, 0, 1, 6016, 1 },
        { "save objects busy", DRAW, true, MODE_DRAW, Bit(AQ_WORLD_CONTENT), 0, 0, 1, 6016, 0 },
        { "save selected needs a selection", DRAW, false, MODE_DRAW, 0, 0, 0, 1, 6046, 0 },
        { "save selected", DRAW, false, MODE_DRAW, Bit(AQ_ANY_SELECTED), 0, 0, 1, 6046, 1 },
        { "deselect with a selection", DRAW, false, MODE_DRAW, Bit(AQ_ANY_SELECTED), 0, 0, 1, 6112, 1 },
        { "deselect without", DRAW, false, MODE_DRAW, 0, 0, 0, 1, 6112, 0 },
        { "deselect in paint mode", PAINT, false, MODE_PAINT, Bit(AQ_ANY_SELECTED), 0, 0, 1, 6112, 0 },
        { "group needs several", DRAW, false, MODE_DRAW, Bit(AQ_ANY_SELECTED), 0, 0, 1, 6604, 0 },
        { "group", DRAW, false, MODE_DRAW, Bit(AQ_MULTI_SELECTED), 0, 0, 1, 6604, 1 },
        { "ungroup a group", DRAW, false, MODE_DRAW, Bit(AQ_SINGLE_SELECTED) | Bit(AQ_SELECTED_GROUP), 0, 0, 1, 6605, 1 },
        { "close", PAINT, false, MODE_PAINT, 0, 0, 0, 1, 6003, 1 },
        { "close busy", PAINT, true, MODE_PAINT, 0, 0, 0, 1, 6003, 0 },
        { "close without a window", NONE, false, MODE_PAINT, 0, 0, 0, 1, 6003, 0 },
        { "paint save needs changes", PAINT, false, MODE_PAINT, 0, 0, 0, 1, 6005, 0 },
        { "paint save modified", PAINT, false, MODE_PAINT, 0, VIVIEW_MODIFIED, 0, 1, 6005, 1 },
        { "draw save of image refused", DRAW, false, MODE_DRAW, 0, VIVIEW_MODIFIED, 0, 1, 6005, 0 },
        { "cancel while a task runs", PAINT, true, MODE_PAINT, 0, 0, 0, 1, 6125, 1 },
        { "cancel with nothing to cancel", DRAW, false, MODE_DRAW, 0, 0, 0, 1, 6125, 0 },
        { "cancel typing", DRAW, false, MODE_DRAW, Bit(AQ_TEXT_ENTRY), 0, 0, 1, 6125, 1 },
        { "cancel a pending fill", PAINT, false, MODE_PAINT, Bit(AQ_FILL_PENDING), 0, 0, 1, 6125, 1 },
        { "zoom in at the top level", PAINT, false, MODE_PAINT, 0, 0, 0, 10, 6235, 0 },
        { "zoom in below it", PAINT, false, MODE_PAINT, 0, 0, 3, 10, 6235, 1 },
        { "zoom out at the last level", PAINT, false, MODE_PAINT, 0, 0, 9, 10, 6236, 0 },
        { "zoom out above it", PAINT, false, MODE_PAINT, 0, 0, 3, 10, 6236, 1 },
        { "zoom in busy", PAINT, true, MODE_PAINT, 0, 0, 3, 10, 6235, 0 },
        { "merge mode in paint", PAINT, false, MODE_PAINT, 0, 0, 0, 1, 6431, 1 },
        { "merge mode in draw", DRAW, false, MODE_DRAW, 0, 0, 0, 1, 6431, 0 },
        { "layers toolbox in draw", DRAW, false, MODE_DRAW, 0, 0, 0, 1, 6518, 1 },
        { "id without a rule, busy", PAINT, true, MODE_PAINT, 0, 0, 0, 1, 6000, 1 },
        { "filter with a pending fill", PAINT, false, MODE_PAINT, Bit(AQ_FILL_PENDING), 0, 0, 1, 6320, 0 },
        { "grid toggle without an image", NONE, false, MODE_DRAW, 0, 0, 0, 1, 6238, 1 },
        { "grid toggle busy", PAINT, true, MODE_PAINT, 0, 0, 0, 1, 6238, 0 },
    };
    // One mutex serves all rows. It is free in the rows that are not busy because each holder ends
    // with its own row.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    i32 savedIndex = ZoomIndex, savedCount = ZoomCount;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A zeroed record without any window is enough for the availability rules; each row fills
        // in just the fields it is about.
        VirtualImage vi = {};
        vi.vi_windowFlags = c.image == DRAW ? (u32)VIWIN_DRAW : 0u;
        vi.vi_viewFlags = c.viewFlags;
        vi.vi_busyMutex = mutex;
        // A busy row has both signs of a running task: a thread id that is not zero and a mutex
        // held elsewhere. The row for 6125 in a paint image needs such a task to find something to
        // cancel, while most other busy rows must turn grey.
        vi.vi_taskThreadId = c.busy ? 1234 : 0;
        MasterSettings->sb_mode = c.mode;
        Answers = c.answers;
        ZoomIndex = c.zoomIndex;
        ZoomCount = c.zoomCount;
        VirtualImage *record = c.image == NONE ? nullptr : &vi;
        if (c.busy) {
            // The hold lasts to the end of this block, so the mutex is free again before the next
            // row.
            MutexHolder hold(mutex);
            EXPECT_EQ(c.want, CommandEnabled(record, c.id));
        } else {
            EXPECT_EQ(c.want, CommandEnabled(record, c.id));
        }
    }
    ZoomIndex = savedIndex;
    ZoomCount = savedCount;
    CloseHandle(mutex);
}

// In the alpha-mask edit state, Apply (6109) follows bit 0 of the edit
// record's state word in the calling thread's settings.
TEST_F(CommandsTest, MaskApplyFollowsTheEditRecordsStateWord)
{
    // This local hides the fixture's member of the same name. It keeps the test's own answer
    // function while the program's real one is in place.
    AvailabilityQueryFn saved = AvailabilitySeam;
    AvailabilitySeam = AvailabilityAsk;     // the program's own answers
    VirtualImage vi = {};
    MasterSettings->sb_mode = MODE_PAINT;
    MasterSettings->sb_editState = 2201;
    // The values 0 to 3 show that bit 1 plays no part: 2 gives 0 just as 0 does, and 3 gives 1
    // just as 1 does.
    for (u32 state : { 0u, 1u, 2u, 3u }) {
        SCOPED_TRACE(state);
        MasterSettings->sb_alphaMask[0] = state;
        EXPECT_EQ((int)(state & 1), CommandEnabled(&vi, 6109));
    }
    MasterSettings->sb_alphaMask[0] = 0;
    MasterSettings->sb_editState = 0;
    AvailabilitySeam = saved;
}

TEST_F(CommandsTest, TileAndCascadeGreyInFullScreen)
{
    VirtualImage vi = {};
    for (int id : { 6502, 6503 }) {
        SCOPED_TRACE(id);
        // Asked first without full screen, so that the 0 that follows can only come from the flag.
        // The flag is global and goes back to 0 in each round, for the next id and for later
        // tests.
        EXPECT_EQ(1, CommandEnabled(&vi, id));
        FullScreenView = 1;
        EXPECT_EQ(0, CommandEnabled(&vi, id));
        FullScreenView = 0;
    }
}

// ---- dispatch -----------------------------------------------------------------

TEST_F(CommandsTest, IdWithoutCaseInPaintModeIsNotHandled)
{
    MasterSettings->sb_mode = MODE_PAINT;
    EXPECT_EQ(1, Send(nullptr, 6600));
    HWND child = Open(64, 48, false);
    ASSERT_NE(nullptr, child);
    // With a selection reported, the guard has no reason to refuse 6600. The answer 1 therefore
    // means that paint mode has no case for the id, as it did without a window.
    Answers = Bit(AQ_ANY_SELECTED);
    EXPECT_EQ(1, Send(child, 6600));
    EXPECT_TRUE(Routed.empty());
}

TEST_F(CommandsTest, DefaultPathRoutesGuardedCommandsAndRecordsThem)
{
    HWND child = Open(64, 48, true);
    ASSERT_NE(nullptr, child);
    HWND view = ImageViewOfChild(child);
    // Recording is on before the refused command is sent, otherwise the empty list below would
    // prove nothing.
    ThreadQueue()->qs_flags |= QF_RECORDING;

    // Refused by the guard: silent, nothing routed or recorded.
    Answers = 0;
    EXPECT_EQ(0, Send(child, 6600, 1));
    EXPECT_TRUE(Routed.empty());
    EXPECT_TRUE(Recorded.empty());
    EXPECT_TRUE(Boxes.empty());

    // Available: the router's answer comes back, with the code kept.
    Answers = Bit(AQ_ANY_SELECTED);
    // The 7 comes from the test router. The 1 travels in the high word of wParam and must arrive
    // there beside the id, and the queue records the command once.
    EXPECT_EQ(7, Send(child, 6600, 1));
    ASSERT_EQ(1u, Routed.size());
    EXPECT_EQ(view, Routed[0].view);
    EXPECT_EQ(6600, Routed[0].id);
    EXPECT_EQ(1, Routed[0].code);
    EXPECT_EQ(std::vector<int>{ 6600 }, Recorded);
}

TEST_F(CommandsTest, RemappedIdsReachTheRouterUnderTheirNewId)
{
    HWND child = Open(64, 48, true);
    ASSERT_NE(nullptr, child);
    // The id sent, the answers it needs, and the id that must arrive. A capture other than 0 is a
    // query the router must get first: 2133 sends 2146, is told 0, and goes on as 2125, which
    // makes two calls instead of one.
    struct Case { int sent; u32 answers; int routed; int capture; };
    const Case cases[] = {
        { 6109, Bit(AQ_WORLD_CONTENT), 6111, 0 },   // apply tool selects all
        { 6120, Bit(AQ_OBJ_CLIPBOARD), 6104, 0 },   // paste objects
        { 2611, Bit(AQ_ANY_SELECTED), 6113, 0 },    // new lasso: next object
        { 6049, 0, 6000, 0 },                       // new objects empty the world
        { 6700, 0, 6027, 0 },                       // outline and layout views
        { 6701, 0, 6027, 0 },
        { 2133, 0, 2125, 2146 },                    // after the bitmap-fill query
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        Routed.clear();
        Answers = c.answers;
        // The result is not looked at here; the ids that reached the router tell whether the remap
        // happened.
        Send(child, c.sent);
        ASSERT_EQ(c.capture ? 2u : 1u, Routed.size());
        if (c.capture) {
            EXPECT_EQ(c.capture, Routed[0].id);
        }
        EXPECT_EQ(c.routed, Routed.back().id);
    }
    // Without what its new id needs, a remapped command is refused.
    Routed.clear();
    Answers = 0;
    EXPECT_EQ(0, Send(child, 6120));
    EXPECT_TRUE(Routed.empty());
}

TEST_F(CommandsTest, SaveKeySavesObjectsInDrawAndIsNotHandledInPaint)
{
    HWND draw = Open(64, 48, true);
    ASSERT_NE(nullptr, draw);
    Answers = Bit(AQ_WORLD_CONTENT);
    // A playing queue skips the file dialog and saves under the name the
    // settings hold.
    ThreadQueue()->qs_flags |= QF_PLAYING;
    EXPECT_EQ(0, Send(draw, 6005, 1));
    ASSERT_EQ(1u, Routed.size());
    EXPECT_EQ(6016, Routed[0].id);

    VirtualImage *vi = VIRecordFromWindow(draw);
    // The same window becomes a modified paint image. Save is then available by the rules, so the
    // 1 below means not handled, where a refusal by the guard would have given 0.
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    vi->vi_viewFlags |= VIVIEW_MODIFIED;
    MasterSettings->sb_mode = MODE_PAINT;
    Routed.clear();
    EXPECT_EQ(1, Send(draw, 6005, 1));
    EXPECT_TRUE(Routed.empty());
}

TEST_F(CommandsTest, PlayingQueueSkipsDialogsUnlessOneIsAllowed)
{
    // The button is posted, not sent, so the dialog takes it from its message loop after the
    // script has returned.
    Script = [](HWND dlg) { PostMessageA(dlg, WM_COMMAND, IDOK, 0); };
    NewImageParams &p = MasterSettings->sb_newImage;
    p.ni_width = 40;
    p.ni_height = 30;
    p.ni_preset = NI_PRESET_NONE;
    QueueState *qs = ThreadQueue();
    // The dialog flag counts for one dialog and is used up by it. The second New makes its canvas
    // straight from the settings, which is why two windows exist after a single dialog.
    qs->qs_flags |= QF_PLAYING | QF_DIALOG;
    // One [DIALOG] lets exactly one dialog show.
    EXPECT_EQ(0, Send(nullptr, CMD_FILE_NEW));
    EXPECT_EQ(std::vector<int>{ IDD_NEWIMAGE }, DialogsRun);
    EXPECT_FALSE(qs->qs_flags & QF_DIALOG);
    EXPECT_EQ(0, Send(nullptr, CMD_FILE_NEW));
    EXPECT_EQ(1u, DialogsRun.size());
    EXPECT_EQ(2, Children());
    // The Preferences commands show nothing while a queue plays.
    qs->qs_flags |= QF_DIALOG;
    // Sent once with the dialog flag and once without: the count of dialogs stays at 1 both times,
    // so the flag does not open this one.
    EXPECT_EQ(0, Send(nullptr, CMD_PREFS_OBJECTS));
    qs->qs_flags &= ~(u32)QF_DIALOG;
    EXPECT_EQ(0, Send(nullptr, CMD_PREFS_OBJECTS));
    EXPECT_EQ(1u, DialogsRun.size());
}

TEST_F(CommandsTest, QueueNewRefusesSizesTheDialogRefuses)
{
    QueueState *qs = ThreadQueue();
    qs->qs_flags |= QF_PLAYING;
    struct Case { int w, h; };
    const Case refused[] = { { 0, 0 }, { 5000, 10 }, { 10, 5000 } };
    char want[128];
    // Width and height share one message, which names the largest size, so a single expected text
    // fits all three rows.
    snprintf(want, sizeof want, Msg(MSG_NI_SIZE_RANGE), (int)MaxImageWidth);
    for (const Case &c : refused) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Boxes.clear();
        // Cleared for each size, so that the 1 checked below was set by this command and not by
        // the one before it.
        qs->qs_commandFailed = 0;
        MasterSettings->sb_newImage.ni_width = c.w;
        MasterSettings->sb_newImage.ni_height = c.h;
        EXPECT_EQ(0, Send(nullptr, CMD_FILE_NEW));
        EXPECT_EQ(0, Children());
        EXPECT_EQ(std::vector<std::string>{ want }, Boxes);
        EXPECT_EQ(1u, qs->qs_commandFailed);
    }
    EXPECT_TRUE(DialogsRun.empty());
    // The largest size passes, as a CMYK canvas with its own depth.
    Boxes.clear();
    // The limit itself is allowed. Four bytes per pixel are asked for but the canvas has five, so
    // for CMYK the depth follows the colour model and not the number in the settings.
    MasterSettings->sb_newImage.ni_width = (i32)MaxImageWidth;
    MasterSettings->sb_newImage.ni_height = 8;
    MasterSettings->sb_newImage.ni_colorModel = COLOR_MODEL_CMYK;
    MasterSettings->sb_newImage.ni_bytesPerPixel = 4;
    EXPECT_EQ(0, Send(nullptr, CMD_FILE_NEW));
    EXPECT_TRUE(Boxes.empty());
    HWND *list = nullptr;
    ASSERT_EQ(1, ListImageWindows(&list, nullptr, 1));
    VirtualImage *vi = VIRecordFromWindow(list[0]);
    ASSERT_NE(nullptr, vi);
    EXPECT_EQ(MaxImageWidth, vi->vi_width);
    EXPECT_EQ(5u, vi->vi_bytesPerPixel);
}

TEST_F(CommandsTest, NewEditWindowMakesTheChosenCanvasAndCloseClosesIt)
{
    ColorRec &bg = MasterSettings->sb_canvasColor;
    // Three different channel values, so a swap of red and blue would show in the pixel read
    // below.
    bg.cr_red = 200;
    bg.cr_green = 40;
    bg.cr_blue = 90;
    bg.cr_alpha = 255;
    MasterSettings->sb_newImage.ni_colorModel = COLOR_MODEL_RGB;
    ThreadQueue()->qs_flags |= QF_RECORDING;
    // Both spin values are set before the button is posted, so OK reads 321 x 123 and not the size
    // the dialog opened with.
    Script = [](HWND dlg) {
        SetSpin(dlg, IDC_NI_WIDTH, 321);
        SetSpin(dlg, IDC_NI_HEIGHT, 123);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(0, Send(nullptr, CMD_FILE_NEW));
    Pump();
    EXPECT_EQ(std::vector<int>{ IDD_NEWIMAGE }, DialogsRun);
    HWND child = GetActiveImageWindow();
    ASSERT_NE(nullptr, child);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    EXPECT_EQ(321u, vi->vi_width);
    EXPECT_EQ(123u, vi->vi_height);
    EXPECT_TRUE(vi->vi_windowFlags & VIWIN_DRAW);
    // The size chosen in the dialog also stays in the settings, as the start for the next canvas.
    EXPECT_EQ(321, MasterSettings->sb_newImage.ni_width);
    EXPECT_EQ(std::vector<int>{ (int)CMD_FILE_NEW }, Recorded);

    // The view shows the background colour.
    HWND view = ImageViewOfChild(child);
    // Painting is forced to finish before the pixel is read; an ordinary invalidation would leave
    // the paint message waiting in the queue.
    RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(view);
    COLORREF shown = GetPixel(dc, 5, 5);
    ReleaseDC(view, dc);
    EXPECT_EQ(RGB(200, 40, 90), shown);

    // Cancel makes nothing.
    Script = [](HWND dlg) { PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0); };
    EXPECT_EQ(0, Send(nullptr, CMD_FILE_NEW));
    EXPECT_EQ(1, Children());

    // The list still holds the New command from above. It is emptied so that the comparison at the
    // end sees the Close alone.
    Recorded.clear();
    EXPECT_EQ(0, Send(child, CMD_FILE_CLOSE));
    // Lets any messages the close has posted run before the windows are counted.
    Pump();
    EXPECT_EQ(0, Children());
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(std::vector<int>{ (int)CMD_FILE_CLOSE }, Recorded);
}

// ---- menus ------------------------------------------------------------------

UINT ItemState(HMENU menu, UINT id)
{
    // An id that is not in the menu gives -1, with all bits set, so it reads as greyed and checked
    // at once. Checks that an item is not grey therefore also prove that it exists.
    return GetMenuState(menu, id, MF_BYCOMMAND);
}
std::string ItemText(HMENU menu, UINT id)
{
    char text[128] = "";
    GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

TEST_F(CommandsTest, MenusGreyCheckAndRelabelAsTheyOpen)
{
    // Submenus are taken by position: File, Edit and View must stay the first three of the Draw
    // menu for this test to look at the right ones.
    HMENU file = GetSubMenu(DrawModeMenu, 0), edit = GetSubMenu(DrawModeMenu, 1),
          viewMenu = GetSubMenu(DrawModeMenu, 2);
    MasterSettings->sb_mode = MODE_DRAW;

    // No window: the object commands need one.
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)file, 0);
    EXPECT_TRUE(ItemState(file, 6002) & MF_GRAYED);
    EXPECT_TRUE(ItemState(file, 6016) & MF_GRAYED);
    EXPECT_FALSE(ItemState(file, 6008) & MF_GRAYED);
    EXPECT_FALSE(ItemState(file, 6000) & MF_GRAYED);

    HWND child = Open(64, 48, true);
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(child, GetActiveImageWindow());
    // Object undo and text selection are not among the answers, which is why 6100 and 6115 stay
    // grey while the commands that need content or a selection become available.
    Answers = Bit(AQ_WORLD_CONTENT) | Bit(AQ_ANY_SELECTED);
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)file, 0);
    EXPECT_FALSE(ItemState(file, 6002) & MF_GRAYED);
    EXPECT_FALSE(ItemState(file, 6016) & MF_GRAYED);
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)edit, 0);
    EXPECT_FALSE(ItemState(edit, 6102) & MF_GRAYED);
    EXPECT_TRUE(ItemState(edit, 6100) & MF_GRAYED);
    EXPECT_TRUE(ItemState(edit, 6115) & MF_GRAYED);   // no text selected

    // The View menu: zoom limits, the zoom submenu by position, the grid
    // check mark and the outline label.
    VirtualImage *vi = VIRecordFromWindow(child);
    i32 savedIndex = ZoomIndex;
    // Index 0 is the closest zoom: zooming in has nowhere to go and is grey, zooming out is
    // possible.
    ZoomIndex = 0;
    Answers = Bit(AQ_OUTLINES);
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)viewMenu, 0);
    EXPECT_TRUE(ItemState(viewMenu, 6235) & MF_GRAYED);
    EXPECT_FALSE(ItemState(viewMenu, 6236) & MF_GRAYED);
    // A submenu has no command id, so its state can be asked only by position; here it is the
    // third entry.
    EXPECT_FALSE(GetMenuState(viewMenu, 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(ItemState(viewMenu, 6238) & MF_CHECKED);
    // The label names the view the command would change to: Layout while outlines are shown,
    // Outline otherwise.
    EXPECT_EQ("&Layout\tCtrl+L", ItemText(viewMenu, 6701));
    Answers = 0;
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)viewMenu, 0);
    EXPECT_EQ("Out&line\tCtrl+L", ItemText(viewMenu, 6701));

    // A busy image greys the View commands and the zoom submenu.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    vi->vi_busyMutex = mutex;
    {
        // The menu pass runs on this thread, so the mutex has to be owned by another one to count
        // as busy. The inner block ends the hold before the handle is closed.
        MutexHolder hold(mutex);
        SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)viewMenu, 0);
        EXPECT_TRUE(ItemState(viewMenu, 6200) & MF_GRAYED);
        EXPECT_TRUE(ItemState(viewMenu, 6236) & MF_GRAYED);
        EXPECT_TRUE(GetMenuState(viewMenu, 2, MF_BYPOSITION) & MF_GRAYED);
    }
    vi->vi_busyMutex = nullptr;
    CloseHandle(mutex);
    ZoomIndex = savedIndex;
}

TEST_F(CommandsTest, CancelItemIsRelabelledForWhatItCancels)
{
    // A popup of two items is enough, because the menu passes are called on it directly and find
    // their items by id. The draw pass must also put up with 6000, an id it does not know.
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 6125, "Cancel");
    AppendMenuA(popup, MF_STRING, 6000, "New");   // unknown to the draw pass
    HWND child = Open(64, 48, true);
    ASSERT_NE(nullptr, child);
    struct Case { u32 mode; u32 answers; const char *label; };
    const Case cases[] = {
        { MODE_DRAW, 0, "Cancel Render\tEsc" },
        { MODE_DRAW, Bit(AQ_TEXT_ENTRY), "Cancel Typing\tEsc" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        MasterSettings->sb_mode = c.mode;
        Answers = c.answers;
        EXPECT_EQ(0, MenuInitDrawMode(popup));
        EXPECT_EQ(c.label, ItemText(popup, 6125));
    }
    struct PaintCase { u32 edit; u32 answers; const char *label; };
    // Without an edit state or a special answer the item cancels an Apply. An edit state of 2200
    // or a pending fill makes it cancel the tool, and text entry makes it cancel typing.
    const PaintCase paint[] = {
        { 0, 0, "Ca&ncel Apply \tEsc" },
        { 2200, 0, "Ca&ncel Tool  \tEsc" },
        { 0, Bit(AQ_FILL_PENDING), "Ca&ncel Tool  \tEsc" },
        { 0, Bit(AQ_TEXT_ENTRY), "Ca&ncel Typing\tEsc" },
    };
    for (const PaintCase &c : paint) {
        SCOPED_TRACE(c.label);
        MasterSettings->sb_editState = c.edit;
        Answers = c.answers;
        // The mode still stands at Draw from the cases above. It makes no difference to these
        // labels, which depend on the edit state and the answers.
        MenuInitImageMode(popup);
        EXPECT_EQ(c.label, ItemText(popup, 6125));
    }
    DestroyMenu(popup);
}

// ---- preferences --------------------------------------------------------------

TEST_F(CommandsTest, PreferencesOkGivesTheSettingsBackAndCancelDoesNot)
{
    i32 savedDepth = SystemClipboardDepth, savedMarker = ObjectNodeMarkerRadius,
        savedDupe = ObjectDupeOffsetX, savedEcho = ObjectDragDisplay;
    struct Case { int button; bool kept; };
    // Cancel goes first and must leave all four start values alone; OK then makes the same changes
    // in the dialog and must keep them.
    for (Case c : { Case{ IDCANCEL, false }, Case{ IDOK, true } }) {
        SCOPED_TRACE(c.button);
        SystemClipboardDepth = 3;
        ObjectNodeMarkerRadius = 3;
        ObjectDupeOffsetX = 10;
        ObjectDragDisplay = 1;
        Routed.clear();
        bool opened24 = false;
        Script = [&](HWND dlg) {
            // A depth of 3 has to open with button 8002 checked and 8001 clear. Clicking 8001
            // afterwards is what turns the depth into 4 on OK.
            opened24 = IsDlgButtonChecked(dlg, 8002) == BST_CHECKED && IsDlgButtonChecked(dlg, 8001) != BST_CHECKED;
            SendDlgItemMessageA(dlg, 8001, BM_CLICK, 0, 0);
            // Values out of range are pulled to the nearest limit, not refused: after OK, 25 has
            // become 20 and -20000 has become -9999.
            SetSpin(dlg, 3367, 25);       // beyond the marker's range
            SetSpin(dlg, 3362, -20000);   // beyond the offset's range
            SendDlgItemMessageA(dlg, 3360, CB_SETCURSEL, 0, 0);
            // Setting a combo box selection by message sends no change notice, so the script sends
            // the notice itself, as a user's choice would have done.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(3360, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, 3360));
            PostMessageA(dlg, WM_COMMAND, c.button, 0);
        };
        EXPECT_EQ(0, Send(nullptr, CMD_PREFS_OBJECTS));
        EXPECT_EQ(std::vector<int>{ 3011 }, DialogsRun);
        // Emptied in each round, since the list is compared as a whole.
        DialogsRun.clear();
        EXPECT_TRUE(opened24);
        if (c.kept) {
            EXPECT_EQ(4, SystemClipboardDepth);
            EXPECT_EQ(20, ObjectNodeMarkerRadius);
            EXPECT_EQ(-9999, ObjectDupeOffsetX);
            EXPECT_EQ(0, ObjectDragDisplay);
            // The router applies them, with no view when no window is open.
            ASSERT_EQ(1u, Routed.size());
            EXPECT_EQ(6027, Routed[0].id);
            EXPECT_EQ(nullptr, Routed[0].view);
        } else {
            EXPECT_EQ(3, SystemClipboardDepth);
            EXPECT_EQ(3, ObjectNodeMarkerRadius);
            EXPECT_EQ(10, ObjectDupeOffsetX);
            EXPECT_EQ(1, ObjectDragDisplay);
            EXPECT_TRUE(Routed.empty());
        }
    }
    SystemClipboardDepth = savedDepth;
    ObjectNodeMarkerRadius = savedMarker;
    ObjectDupeOffsetX = savedDupe;
    ObjectDragDisplay = savedEcho;
}

}  // namespace

namespace {

TEST_F(CommandsTest, SelectDirectoryListsFoldersAndAnswersWithABackslash)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    lstrcatA(dir, "pvselectdir");
    // The result is not checked, so a folder left behind by an earlier run does no harm.
    CreateDirectoryA(dir, nullptr);
    char sub[MAX_PATH];
    snprintf(sub, sizeof sub, "%s\\alpha", dir);
    CreateDirectoryA(sub, nullptr);
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);

    // A buffer of 100 bytes is refused with 0 before any dialog opens, although the path itself
    // might fit.
    char small[100];
    EXPECT_EQ(0, SelectDirectory(dir, small, sizeof small));
    EXPECT_TRUE(DialogsRun.empty());

    bool listed = false;
    Script = [&](HWND dlg) {
        // The list shows folders in square brackets. The search starts from the top because of the
        // -1 and needs the whole entry to match.
        listed = SendDlgItemMessageA(dlg, 32502, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"[alpha]") != LB_ERR;
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    char result[MAX_PATH];
    EXPECT_EQ(IDOK, SelectDirectory(dir, result, sizeof result));
    EXPECT_TRUE(listed);
    std::string want = std::string(dir) + "\\";
    // Compared without regard to case, since Windows paths do not depend on it.
    EXPECT_EQ(0, lstrcmpiA(want.c_str(), result)) << result;
    // The current directory is given back.
    char after[MAX_PATH];
    GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(before, after);

    Script = [](HWND dlg) { PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0); };
    // A null start folder is accepted, and Cancel comes back as the dialog's own answer.
    EXPECT_EQ(IDCANCEL, SelectDirectory(nullptr, result, sizeof result));
    // Inner folder first: Windows removes only empty directories.
    RemoveDirectoryA(sub);
    RemoveDirectoryA(dir);
}

}  // namespace

namespace {

TEST_F(CommandsTest, PendingStrokeEndsBeforeTheCommand)
{
    HWND child = Open(64, 48, true);
    ASSERT_NE(nullptr, child);
    HWND view = ImageViewOfChild(child);
    // Set after the window is open, so the notice checked below belongs to the command and not to
    // the opening.
    MasterSettings->sb_tool = CMD_TOOL_DRAW;
    // Even a refused command ends the stroke first.
    Answers = 0;
    EXPECT_EQ(0, Send(child, 6600));
    // The one call is the finish notice. The refused 6600 itself never gets to the router, though
    // the answer 0 alone would not tell that.
    ASSERT_EQ(1u, Routed.size());
    EXPECT_EQ((UINT)UM_TOOLFINISH, Routed[0].message);
    EXPECT_EQ(view, Routed[0].view);
    // Without a window there is no stroke to end.
    Routed.clear();
    Send(nullptr, 6600);
    EXPECT_TRUE(Routed.empty());
}

TEST_F(CommandsTest, CloseInAPlayingQueueGivesUpThePlayersHoldOnTheImage)
{
    HWND child = Open(64, 48, false);
    ASSERT_NE(nullptr, child);
    VirtualImage *vi = VIRecordFromWindow(child);
    HANDLE mutex = nullptr;
    // A second handle to the same mutex. It keeps the mutex alive for the check below even when
    // the image has closed its own handle.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), (HANDLE)vi->vi_busyMutex, GetCurrentProcess(),
                                &mutex, 0, FALSE, DUPLICATE_SAME_ACCESS));
    // The player (this thread here) holds the image for the whole play.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));
    ThreadQueue()->qs_flags |= QF_PLAYING;
    EXPECT_EQ(0, Send(child, CMD_FILE_CLOSE));
    Pump();
    EXPECT_EQ(0, Children());
    bool free = false;
    // Asked from another thread, because this one would get a mutex it still owned without
    // waiting, and the test would pass for the wrong reason. The join comes before the flag is
    // read.
    std::thread([&] {
        if (WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0) {
            free = true;
            ReleaseMutex(mutex);
        }
    }).join();
    EXPECT_TRUE(free);
    CloseHandle(mutex);
}

TEST_F(CommandsTest, ToolChoicesMoverAndColourButtons)
{
    HWND child = Open(64, 48, true);
    ASSERT_NE(nullptr, child);
    MasterSettings->sb_tool = 2108;
    // The Mover twice gives the previous tool back.
    Send(child, 2101);
    EXPECT_EQ(2101u, MasterSettings->sb_tool);
    Routed.clear();
    Send(child, 2101);
    EXPECT_EQ(2108u, MasterSettings->sb_tool);
    ASSERT_EQ(1u, Routed.size()) << "the restored drawing tool tells the router";
    EXPECT_EQ(2108, Routed[0].id);
    Routed.clear();
    // Three choices starting from 2108 must end on 2101.
    Send(child, 2101);
    Send(child, 2101);
    Send(child, 2101);                 // Mover current, nothing kept: only a refresh
    EXPECT_EQ(2101u, MasterSettings->sb_tool);
    // A drawing tool while an edit state is active: no previous tool, no router.
    MasterSettings->sb_prevTool = 2120;
    MasterSettings->sb_editState = 2200;
    Routed.clear();
    EXPECT_EQ(0, Send(child, 2106));
    EXPECT_EQ(2106u, MasterSettings->sb_tool);
    EXPECT_EQ(2120u, MasterSettings->sb_prevTool);
    EXPECT_TRUE(Routed.empty());
    MasterSettings->sb_editState = 0;
    Send(child, 2122);
    EXPECT_EQ(2122u, MasterSettings->sb_prevTool);
    ASSERT_EQ(1u, Routed.size());
    // A colour from the colour bar (code 0, no lParam) opens no picker and
    // reaches the router in Draw mode.
    Routed.clear();
    // All answers are yes, so the guard cannot be what decides about the colour command.
    Answers = ~0u;
    Send(child, 2115);
    EXPECT_TRUE(DialogsRun.empty());
    ASSERT_FALSE(Routed.empty());       // after the curve tool's finish notice
    EXPECT_EQ((UINT)WM_COMMAND, Routed.back().message);
    EXPECT_EQ(2115, Routed.back().id);
}

TEST_F(CommandsTest, ObjectToolChoiceFreesTheFillToolRecord)
{
    HWND child = Open(64, 48, false);
    ASSERT_NE(nullptr, child);
    HWND view = ImageViewOfChild(child);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    // The test rests on the window being the active image, so this is made sure of before any tool
    // is chosen.
    ASSERT_TRUE(vi->vi_windowFlags & VIWIN_ACTIVE);
    // Each object tool ends the fill tool's record; the Zoom tool keeps it.
    struct Case { int id; bool kept; };
    // The Zoom tool comes last: its record is still there after the loop and is released below.
    const Case cases[] = { { 2106, false }, { 2108, false }, { 2109, false }, { 2120, false },
                           { 2121, false }, { 2122, false }, { 2103, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // Set up anew in each round, because the round before has freed the record. Checking it
        // here makes a null pointer afterwards the work of the tool choice.
        ASSERT_EQ(0, FillToolOp(view, FILL_OP_SETUP));
        ASSERT_NE(nullptr, vi->vi_fillRecord);
        Send(child, c.id);
        EXPECT_EQ((u32)c.id, MasterSettings->sb_tool);
        EXPECT_EQ(c.kept, vi->vi_fillRecord != nullptr);
    }
    FillToolOp(view, FILL_OP_RELEASE);
    EXPECT_EQ(nullptr, vi->vi_fillRecord);
}

// After a queue the current tool is set up again for the active image:
// the fill tool gets its record back, as the brush gets its operation.
TEST_F(CommandsTest, AQueuesEndSetsUpTheFillToolAgain)
{
    HWND child = Open(64, 48, false);
    ASSERT_NE(nullptr, child);
    HWND view = ImageViewOfChild(child);
    VirtualImage *vi = VIRecordFromWindow(child);
    ASSERT_NE(nullptr, vi);
    const u32 tool = MasterSettings->sb_tool;
    MasterSettings->sb_tool = 2105;
    // The record is taken away first, so that finding one after the refresh shows that the refresh
    // made it.
    FillToolOp(view, FILL_OP_RELEASE);
    ASSERT_EQ(nullptr, vi->vi_fillRecord);
    QueueToolRefresh(vi);
    EXPECT_NE(nullptr, vi->vi_fillRecord);
    FillToolOp(view, FILL_OP_RELEASE);
    MasterSettings->sb_tool = tool;
}

TEST_F(CommandsTest, LayersOptionsRunsItsDialogAndKeepsTheChoiceOnOk)
{
    const i32 saved = LayersDeleteOption;
    ThreadQueue()->qs_flags |= QF_RECORDING;
    struct Case { int button; i32 after; bool recorded; };
    for (Case c : { Case{ IDCANCEL, 7351, false }, Case{ IDOK, 7353, true } }) {
        SCOPED_TRACE(c.button);
        // Both rounds start from 7351 and click 7353. Cancel must leave 7351 and record nothing;
        // OK keeps 7353 and records the command as 7310.
        LayersDeleteOption = 7351;
        Recorded.clear();
        Script = [&](HWND dlg) {
            SendDlgItemMessageA(dlg, 7353, BM_CLICK, 0, 0);
            PostMessageA(dlg, WM_COMMAND, c.button, 0);
        };
        EXPECT_EQ(0, Send(nullptr, CMD_LAYERS_OPTIONS));
        EXPECT_EQ(std::vector<int>{ 7350 }, DialogsRun);
        DialogsRun.clear();
        EXPECT_EQ(c.after, LayersDeleteOption);
        EXPECT_EQ(c.recorded ? std::vector<int>{ 7310 } : std::vector<int>{}, Recorded);
    }
    ThreadQueue()->qs_flags &= ~(u32)QF_RECORDING;
    LayersDeleteOption = saved;
}

TEST_F(CommandsTest, ObjectAndLassoFileCommandsReachTheRouterFromAPlayingQueue)
{
    // A queue plays without [DIALOG]: its FILENAME= has set the names and
    // no file dialog opens.
    ThreadQueue()->qs_flags |= QF_PLAYING;
    ThreadQueue()->qs_flags &= ~(u32)QF_DIALOG;
    // Yes to everything but a pending fill, since that answer would grey commands that are meant
    // to pass here.
    Answers = ~0u & ~Bit(AQ_FILL_PENDING);
    // These files need not exist: the test router only notes the call and reads nothing.
    lstrcpyA(MasterSettings->sb_objectsFile, "C:\\objs\\a.skt");
    lstrcpyA(MasterSettings->sb_lassoFile, "C:\\objs\\l.skt");
    // The router takes the names from the settings: no pointer in lParam.
    struct Case { bool draw; int id; int routed; };
    const Case cases[] = {
        { true, 6002, 6001 }, { true, 6048, 6048 }, { true, 6017, 6017 },
        { true, 6016, 6016 },                           // no name yet: as Save As
        { false, 31106, 31106 }, { false, 31107, 31107 }, { false, 31108, 31108 }, { false, 31109, 31109 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh window for each case, opened as Draw or Paint as the command needs. Opening also
        // empties the router's list, and the view compared below is that of the newest window.
        HWND child = Open(64, 48, c.draw);
        ASSERT_NE(nullptr, child);
        Send(child, c.id);
        EXPECT_TRUE(DialogsRun.empty());
        ASSERT_FALSE(Routed.empty());
        EXPECT_EQ(c.routed, Routed.back().id);
        EXPECT_EQ(ImageViewOfChild(child), Routed.back().view);
        EXPECT_EQ(0, Routed.back().lParam);
    }
    ThreadQueue()->qs_flags &= ~(u32)QF_PLAYING;
}

TEST_F(CommandsTest, TheStatusNamesTheObjectsFileBeingReadOrWritten)
{
    // The window holds objects of another file: while the new one is read
    // (and a refusal's message box stands) the status names the new one.
    const i32 visible = StatusWindowVisible;
    StatusWindowVisible = 1;
    ShowStatusBar();
    ASSERT_NE(nullptr, StatusBarWindow());
    ThreadQueue()->qs_flags |= QF_PLAYING;
    ThreadQueue()->qs_flags &= ~(u32)QF_DIALOG;
    Answers = ~0u & ~Bit(AQ_FILL_PENDING);
    lstrcpyA(MasterSettings->sb_objectsFile, "C:\\objs\\new.skt");
    HWND child = Open(64, 48, true);
    ASSERT_NE(nullptr, child);
    VirtualImage *vi = VIRecordFromWindow(child);
    // The window gets an object world of its own, so that there is an older file name the status
    // could wrongly show.
    vi->vi_objWorld = ObjWorldNew(0);
    ASSERT_NE(nullptr, vi->vi_objWorld);
    const struct { int id; const char *status; } cases[] = {
        { 6002, "Reading Objects 'new.skt'..." }, { 6048, "Reading Objects 'new.skt'..." },
        { 6046, "Saving Objects 'new.skt'..." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Put back in each round in case the command has changed it. The status must show the name
        // from the settings, without its folder: new.skt and not previous.skt.
        lstrcpyA(vi->vi_objWorld->ow_fileName, "C:\\old\\previous.skt");
        Routed.clear();
        Send(child, c.id);
        ASSERT_FALSE(Routed.empty());
        // This is the text the router found while it ran. By the time Send returns the bar is
        // empty again, so it could not be read from here.
        EXPECT_EQ(c.status, Routed.back().status);
        EXPECT_EQ("", StatusMessage()) << "cleared afterwards";
    }
    ThreadQueue()->qs_flags &= ~(u32)QF_PLAYING;
    StatusWindowVisible = visible;
    // Called again after the setting is restored, so the bar itself follows it.
    ShowStatusBar();
}

}  // namespace
