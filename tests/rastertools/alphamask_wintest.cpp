// The mask commands in an image window: the dialogs' cancel, saves and
// loads as tasks, the command sent to the frame, the tool refresh of the
// completions.
#include "common/viewfixture.h"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "imagefiles/filedlg.h"
#include "imagestore/clipboard.h"
#include "objects/edit/objrouter.h"
#include "objects/render/resample.h"
#include "rastertools/resizerot.h"
#include "shell/errors.h"
#include "rastertools/alphamask.h"
#include "rastertools/rtcmds.h"
#include "shell/cmdids.h"
#include "shell/tasks.h"
#include "shell/command.h"
#include "queue/queueparse.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmttable.h"
#include "shell/settings.h"

namespace {

std::string ChosenPath;
int ChosenFilter;
int Cancelled(HWND, char *, VirtualImage *, char *, int, const char *, int *, int *, u32)
{
    return 2;
}

int Chooser(HWND, char *path, VirtualImage *, char *, int, const char *, int *filter, int *, u32)
{
    std::snprintf(path, PV_MAX_PATH, "%s", ChosenPath.c_str());
    *filter = ChosenFilter;
    return 1;
}

std::vector<UINT> Routed;
LRESULT Router(HWND, UINT, WPARAM wp, LPARAM)
{
    Routed.push_back((UINT)wp);
    return 0;
}

class MaskViewTest : public ImageViewTest {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path().string() + "\\pvmaskwin" +
                 std::to_string(GetCurrentProcessId()) + "\\";
        std::filesystem::create_directories(folder);
        ImageFormatsInit();
        Open(37, 23);
        // Alpha x * 5 + y * 3, colours from the pattern.
        std::vector<u32> row(37);
        for (u32 y = 0; y < 23; ++y) {
            for (u32 x = 0; x < 37; ++x)
                row[x] = (Pattern(x, y, 1) & 0xFFFFFF) | (u32)(u8)(x * 5 + y * 3) << 24;
            ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, 36, y, 0));
        }
    }
    void TearDown() override {
        AlphaMaskFileDialogSeam = ImageFileDialog;
        AlphaMaskRouterSeam = ObjChildProc;
        ImageViewTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    bool WaitTasks(int live) {
        for (int i = 0; i < 2000; ++i) {
            Pump();
            if (TaskDescLiveCount() == live)
                return true;
            Sleep(5);
        }
        return false;
    }
    static std::vector<u8> Load(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
    }
    // The uncompressed mask's pixels, bottom row first as stored.
    std::vector<u8> Alpha() const {
        std::vector<u8> a;
        for (u32 y = 0; y < 23; ++y)
            for (u32 x = 0; x < 37; ++x)
                a.push_back((u8)(x * 5 + y * 3));
        return a;
    }
    std::string folder;
};

TEST_F(MaskViewTest, SavesAndLoadsRunAsTasks)
{
    int live = TaskDescLiveCount();
    // A cancelled file dialog: no task, no file.
    AlphaMaskFileDialogSeam = Cancelled;
    EXPECT_EQ(2, AlphaMaskSaveCmd(view));
    EXPECT_EQ(2, AlphaMaskLoadCmd(view, 6051));
    EXPECT_EQ(live, TaskDescLiveCount());

    AlphaMaskFileDialogSeam = Chooser;
    struct Case { const char *name; int filter; int command; bool direct; };
    const Case cases[] = {
        { "a.msk", 1, 0, true },
        { "b.tif", 3, 0, true },
        { "c.msk", 4, 0, false },   // the type from the extension; sent to the frame
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChosenPath = folder + c.name;
        ChosenFilter = c.filter;
        if (c.direct)
            EXPECT_EQ(1, AlphaMaskSaveCmd(view));
        else
            SendMessageA(FrameWindow, WM_COMMAND, CMD_FILE_ALPHA_SAVE, 0);
        ASSERT_TRUE(WaitTasks(live));
        std::vector<u8> file = Load(ChosenPath);
        EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
        if (std::string(c.name).find(".msk") != std::string::npos) {
            ASSERT_EQ(18u + 37 * 23, file.size());
            EXPECT_EQ(3, file[2]);
            EXPECT_EQ(Alpha(), std::vector<u8>(file.begin() + 18, file.end()));
        } else {
            ASSERT_GT(file.size(), 37u * 23);
            EXPECT_EQ('I', file[0]);
        }
    }
    // A task thread that cannot start takes its descriptor and what the
    // task owns with it.
    TaskThreadStartFn savedStart = TaskThreadStartSeam;
    TaskThreadStartSeam = [](SECURITY_ATTRIBUTES *, u32, LPTHREAD_START_ROUTINE, void *, DWORD, DWORD *) {
        return (HANDLE) nullptr;
    };
    ChosenPath = folder + "e.msk";
    AlphaMaskSaveCmd(view);
    TaskThreadStartSeam = savedStart;
    EXPECT_EQ(live, TaskDescLiveCount());
    EXPECT_FALSE(std::filesystem::exists(ChosenPath));
    Boxes.clear();
    // A .bak name is refused with its message.
    ChosenPath = folder + "d.bak";
    EXPECT_EQ(2, AlphaMaskSaveCmd(view));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("The Extension 'bak' Is NOT Allowed on Image Names.", Boxes[0]);
    Boxes.clear();
    // Loads open and close the mask; the image keeps its alpha.
    ChosenPath = folder + "a.msk";
    ChosenFilter = 1;
    Routed.clear();
    AlphaMaskRouterSeam = Router;
    for (int id = 6051; id <= 6054; ++id) {
        EXPECT_EQ(1, AlphaMaskLoadCmd(view, id));
        ASSERT_TRUE(WaitTasks(live));
    }
    std::vector<u32> row(37);
    ASSERT_EQ(0, GetVIRow(child, (u8 *)row.data(), 0, 36, 7, 0));
    for (u32 x = 0; x < 37; ++x)
        ASSERT_EQ((u8)(x * 5 + 21), row[x] >> 24) << x;
    // The empty edit tasks, and the refresh that runs at once.
    for (int id : { 30906, 30907, 30908, 30911 }) {
        EXPECT_EQ(0, AlphaMaskEditCmd(view, id));
        ASSERT_TRUE(WaitTasks(live));
    }
    EXPECT_TRUE(Boxes.empty());
}

// The mask's grey options have no dialog layout: they are accepted as
// they stand, the remembered compression included, rather than counted
// as a cancel.
TEST_F(MaskViewTest, GreyOptionsAreAcceptedAsTheyStand)
{
    for (u32 compression : { 0u, 1u }) {
        SCOPED_TRACE(compression);
        SaveOptions o, before;
        AlphaMaskSaveOptions(&o, FMT_TYPE_TGA, compression);
        before = o;
        EXPECT_EQ(1, MaskSaveOptionsDialog(FrameWindow, &o));
        EXPECT_EQ(0, std::memcmp(&before, &o, sizeof o));
    }
}

TEST_F(MaskViewTest, CompletionsRefreshTheDrawingTools)
{
    SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    u32 savedTool = s->sb_tool, savedState = s->sb_editState;
    AlphaMaskRouterSeam = Router;
    struct Case { u32 command, editState, tool; bool sent; };
    const Case cases[] = {
        { 6051, 0, 2106, true }, { 6052, 0, 2120, true }, { 6053, 0, 2122, true },
        { 6054, 0, 2101, false }, { 6051, 0, 2105, false },
        { 6051, 2200, 2101, true },    // the image window is the active one
        { 6050, 0, 2106, false },      // a save refreshes nothing
        { 30906, 0, 2109, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command * 10000 + c.tool);
        s->sb_tool = c.tool;
        s->sb_editState = c.editState;
        Routed.clear();
        TaskDesc *t = TaskDescNew();
        ASSERT_NE(nullptr, t);
        t->tk_view = view;
        t->tk_command = c.command;
        AlphaMaskTaskDone(t);
        EXPECT_EQ(c.sent ? std::vector<UINT>{ 6180 } : std::vector<UINT>{}, Routed);
    }
    s->sb_tool = savedTool;
    s->sb_editState = savedState;
}

// Queue lines as the player runs them: parse, then the command.
class MaskQueueTest : public MaskViewTest {
protected:
    void SetUp() override {
        MaskViewTest::SetUp();
        qs = new QueueState();
        QueueStateInitTemplate(qs);
        qs->qs_flags |= QF_PLAYING;
        savedQueue = ThreadDataGet()->td_queue;
        ThreadDataGet()->td_queue = qs;
    }
    void TearDown() override {
        ThreadDataGet()->td_queue = savedQueue;
        delete qs;
        MaskViewTest::TearDown();
    }
    int Line(const std::string &text) {
        QueueSetLine(qs, text.c_str());
        int r = QueueParseLine(view, qs);
        if (r == 0)
            FrameCommand(view, WM_COMMAND, qs->qs_command->qc_id, 0);
        Pump();
        return r;
    }
    QueueState *qs = nullptr, *savedQueue = nullptr;
};

TEST_F(MaskQueueTest, QueueLinesSaveAndLoadWithoutDialogs)
{
    int live = TaskDescLiveCount();
    struct Case { const char *line; const char *name; u8 tgaType; };
    const Case cases[] = {
        { "FILE:ALPHA-SAVE FILENAME=%sq.msk", "q.msk", 3 },
        { "FILE:ALPHA-SAVE FILENAME=%sr.msk COMPRESS=YES", "r.msk", 11 },
        { "FILE:ALPHA-SAVE FILENAME=%sq.tif", "q.tif", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        char line[600];
        std::snprintf(line, sizeof line, c.line, folder.c_str());
        EXPECT_EQ(0, Line(line));
        ASSERT_TRUE(WaitTasks(live));
        std::vector<u8> file = Load(folder + c.name);
        ASSERT_GT(file.size(), 18u);
        if (c.tgaType)
            EXPECT_EQ(c.tgaType, file[2]);
        else
            EXPECT_EQ('I', file[0]);
    }
    std::vector<u8> q = Load(folder + "q.msk");
    EXPECT_EQ(Alpha(), std::vector<u8>(q.begin() + 18, q.end()));
    EXPECT_EQ(0, Line("FILE:ALPHA-INTERSECT FILENAME=" + folder + "q.tif"));
    ASSERT_TRUE(WaitTasks(live));
    // Resize/rotate parses and checks its parameters; nothing runs it.
    EXPECT_EQ(QP_BLANK_ARG, Line("IMAGE:RESIZE/ROTATE SOURCE=FILE"));
    EXPECT_EQ(0, Line("IMAGE:RESIZE/ROTATE SOURCE=FULL"));
    EXPECT_EQ(0, Line("IMAGE:RESIZE/ROTATE SOURCE=FULL SCALE=50,50"));   // no queue has played here
    Boxes.clear();   // the queue reports the failed line
}

// Resize/Rotate from the internal clipboard: the block holds the
// clipboard's phantom window (whose mutex the compose task takes) and its
// row store, from which the engine reads the source rows.
class ResizeClipTest : public ImageViewTest {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ClipSpillOpen());
        ASSERT_EQ(1, ClipSetPhantomWindow(ClipboardPtr, 1));
        Open(16, 8);
    }
    void TearDown() override {
        ClipSetPhantomWindow(ClipboardPtr, 0);
        ClipSpillClose();
        ImageViewTest::TearDown();
    }
};

TEST_F(ResizeClipTest, TheClipboardSourceIsItsPhantomWindowAndStore)
{
    u32 record[RR_WORDS] = {};
    record[RR_SOURCE] = RR_CLIPBOARD;
    ComposeParams p;
    EXPECT_EQ(PV_ERR_REPORTED, ResizeRotateParams(view, record, &p));   // it holds nothing
    ASSERT_EQ(0, ClipAllocImage(ClipboardPtr, 7, 5, 4));
    std::vector<u32> row(7);
    for (u32 y = 0; y < 5; ++y) {
        for (u32 x = 0; x < 7; ++x)
            row[x] = Pattern(x, y, 2);
        ASSERT_EQ(0, RowStorePutRow(ClipboardPtr->cb_phantom, ClipboardPtr->cb_store, (const u8 *)row.data(),
                                    0, 6, y, 0));
    }
    ClipboardPtr->cb_flags |= CLIPF_HOLDS;
    ClipReleaseImage(ClipboardPtr);
    ASSERT_EQ(PV_OK, ResizeRotateParams(view, record, &p));
    EXPECT_EQ(COMPOSE_SOURCE_CLIPBOARD, p.cp_sourceKind);
    EXPECT_EQ((PvHandle)ClipboardPtr->cb_phantom, p.cp_sourceWindow);
    EXPECT_EQ(ClipboardPtr->cb_store, p.cp_sourceStore);
    // A copy of the clipboard's record goes with the block.
    EXPECT_EQ(0, std::memcmp(p.cp_clipRecord, ClipboardPtr, sizeof(ClipboardRec)));
    EXPECT_EQ(ClipboardPtr->cb_phantom, ((const ClipboardRec *)p.cp_clipRecord)->cb_phantom);
    EXPECT_EQ(7, p.cp_sourceWidth);    // the record gave no size: the clipboard's
    EXPECT_EQ(5, p.cp_sourceHeight);
    std::vector<u32> got(7);
    ASSERT_EQ(0, FetchSourceRow(&p, view, (u8 *)got.data(), 3));
    for (u32 x = 0; x < 7; ++x)
        EXPECT_EQ(Pattern(x, 3, 2), got[x]) << x;
    // Rows still on the Windows clipboard are no store to read.
    ClipboardPtr->cb_flags |= CLIPF_FROMSYSTEM;
    EXPECT_EQ(PV_ERR_REPORTED, ResizeRotateParams(view, record, &p));
    ClipboardPtr->cb_flags &= ~(u32)CLIPF_FROMSYSTEM;
}

} // namespace
