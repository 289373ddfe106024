// The view modes in a real frame with image edit windows, driven by the
// frame's commands. The Draw and Paint mode switch: which cases switch the
// frame (menu bar, tool pairs, transparency, the Paint-mode toolboxes),
// which only change a window, and the question before unrendered objects
// are left. The outline view toggle of a Draw window's objects.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "wintest_env.h"
#include "common/framefixture.h"
#include "imagestore/imgwin.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "objects/model/objrec.h"
#include "objects/edit/objrouter.h"
#include "shell/config.h"
#include "shell/modeswitch.h"
#include "shell/tasks.h"

namespace {

std::vector<std::string> Captions;
int BoxAnswer = PV_IDOK;
int AnswerBox(PvHandle, const char *, const char *caption, u32)
{
    Captions.push_back(caption ? caption : "");
    return BoxAnswer;
}

std::vector<int> Notices;   // ids the router was sent
LRESULT NoticeRouter(HWND, UINT message, WPARAM wp, LPARAM)
{
    if (message == WM_COMMAND)
        Notices.push_back((int)LOWORD(wp));
    return 0;
}
int Yes(int, const VirtualImage *) { return 1; }

enum Win { NONE, PAINT_ACTIVE, DRAW_ACTIVE, DRAW_BEHIND };
enum Outcome { KEEP, TO_DRAW, TO_PAINT };

class ModeSwitchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FrameSuiteSetUp("pvmodes"); }
    static void TearDownTestSuite() { FrameSuiteTearDown(); }

    void SetUp() override {
        saved.Save();
        savedWarnings = WarningFlags;
        MessageBoxSeam = AnswerBox;
        FrameRouter = NoticeRouter;
        FrameRecorder = TestRecorder;
        AvailabilitySeam = Yes;
        frame = MakeTestFrame("TESTMODEFRAME", 900, 700, false, true);
        ASSERT_NE(nullptr, frame);
        PaintModeMenu = LoadMenuA(AppInstance, RES_DRAWMENU);   // its own handle, to tell the bars apart
        ASSERT_NE(nullptr, PaintModeMenu);
        Pump();
    }
    void TearDown() override {
        HMENU paint = PaintModeMenu;
        SetFrameMenu(1);
        EndTestFrame(frame, "TESTMODEFRAME");
        DestroyMenu(paint);
        WarningFlags = savedWarnings;
        BrushesToolboxVisible = LassoBoxVisible = 0;
        BrushesToolboxRemembered = LassoBoxRemembered = 0;
        saved.Restore();
    }

    VirtualImage *Open(bool draw) {
        NewImageParams p = MasterSettings->sb_newImage;
        p.ni_width = 40;
        p.ni_height = 30;
        p.ni_bitsPerPixel = 32;
        p.ni_bytesPerPixel = 4;
        p.ni_colorModel = COLOR_MODEL_RGB;
        HWND child = NewImageWindow(frame, &p, 1);
        Pump();
        VirtualImage *vi = child ? VIRecordFromWindow(child) : nullptr;
        if (vi && draw)
            vi->vi_windowFlags |= VIWIN_DRAW;
        return vi;
    }

    HWND frame = nullptr;
    FrameSeams saved;
    u32 savedWarnings = 0;
};

// Tools, previous tools and transparencies as distinct values, so each
// swap shows where every value went.
void SetTools(SettingsBlock *s)
{
    s->sb_tool = 2101;
    s->sb_prevTool = 2102;
    s->sb_paintTool = 2103;
    s->sb_paintPrevTool = 2104;
    s->sb_drawTool = 2106;
    s->sb_drawPrevTool = 2108;
    s->sb_transparency = 10;
    s->sb_paintTransparency = 20;
    s->sb_drawTransparency = 30;
}

TEST_F(ModeSwitchTest, CasesOfTheFourCommands)
{
    struct Row {
        const char *name;
        u32 mode;
        Win win;
        bool unrendered;        // the world holds objects changed since the last render
        u32 warnings;
        int answer;
        int id;
        Outcome outcome;
        int windowDraw;         // the window's Draw flag afterwards (-1: no window)
        bool notice;            // the router hears of the window's new view mode
        size_t questions;
    } rows[] = {
        { "draw window activated in Draw mode: only the layers refresh",
          MODE_DRAW, DRAW_ACTIVE, false, 0, PV_IDOK, 6071, KEEP, 1, false, 0 },
        { "draw window activated in Paint mode",
          MODE_PAINT, DRAW_ACTIVE, false, 0, PV_IDOK, 6071, TO_DRAW, 1, false, 0 },
        { "paint window activated in Draw mode",
          MODE_DRAW, PAINT_ACTIVE, false, 0, PV_IDOK, 6072, TO_PAINT, 0, false, 0 },
        { "paint window activated in Paint mode: nothing",
          MODE_PAINT, PAINT_ACTIVE, false, 0, PV_IDOK, 6072, KEEP, 0, false, 0 },
        { "unrendered objects, warning on, Cancel keeps Draw",
          MODE_DRAW, DRAW_ACTIVE, true, WARN_UNRENDER_OBJS, PV_IDCANCEL, 6015, KEEP, 1, false, 1 },
        { "unrendered objects, warning on, OK leaves Draw",
          MODE_DRAW, DRAW_ACTIVE, true, WARN_UNRENDER_OBJS, PV_IDOK, 6015, TO_PAINT, 0, true, 1 },
        { "unrendered objects, warning off: no question",
          MODE_DRAW, DRAW_ACTIVE, true, 0, PV_IDCANCEL, 6015, TO_PAINT, 0, true, 0 },
        { "a Draw window behind the active one changes alone",
          MODE_DRAW, DRAW_BEHIND, false, 0, PV_IDOK, 6015, KEEP, 0, true, 0 },
        { "6014 on a Draw window: nothing",
          MODE_DRAW, DRAW_ACTIVE, false, 0, PV_IDOK, 6014, KEEP, 1, false, 0 },
        { "6014 on a Paint window switches frame and window",
          MODE_PAINT, PAINT_ACTIVE, false, 0, PV_IDOK, 6014, TO_DRAW, 1, true, 0 },
        { "6015 without a window in Draw mode",
          MODE_DRAW, NONE, false, 0, PV_IDOK, 6015, TO_PAINT, -1, false, 0 },
        { "6014 without a window in Paint mode",
          MODE_PAINT, NONE, false, 0, PV_IDOK, 6014, TO_DRAW, -1, false, 0 },
        { "6015 without a window in Paint mode: nothing",
          MODE_PAINT, NONE, false, 0, PV_IDOK, 6015, KEEP, -1, false, 0 },
    };
    SettingsBlock *s = MasterSettings;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        VirtualImage *vi = nullptr;
        if (r.win != NONE) {
            vi = Open(r.win != PAINT_ACTIVE);
            ASSERT_NE(nullptr, vi);
            if (r.win == DRAW_BEHIND) {
                ASSERT_NE(nullptr, Open(false));   // the new window is the active one
            }
            ASSERT_EQ(r.win != DRAW_BEHIND, (vi->vi_windowFlags & VIWIN_ACTIVE) != 0);
        }
        if (r.unrendered) {
            if (!vi->vi_objWorld)
                vi->vi_objWorld = ObjWorldNew(0);
            ObjListAppend(&vi->vi_objWorld->ow_active.os_objects, ObjNew());
            vi->vi_windowFlags |= VIWIN_UNRENDERED;
        }
        // The state the command meets, set after the activations above.
        s->sb_mode = r.mode;
        SetFrameMenu(r.mode == MODE_DRAW);
        SetTools(s);
        WarningFlags = r.warnings;
        BoxAnswer = r.answer;
        BrushesToolboxVisible = 1;
        LassoBoxVisible = 1;
        BrushesToolboxRemembered = 1;
        LassoBoxRemembered = 0;
        Captions.clear();
        Notices.clear();

        HWND view = vi ? (HWND)vi->vi_viewWindow : nullptr;
        EXPECT_EQ(0, FrameCommand(view, WM_COMMAND, (WPARAM)r.id, 0));

        EXPECT_EQ(r.questions, Captions.size());
        if (!Captions.empty()) {
            EXPECT_EQ("(untitled)", Captions[0]);
        }
        if (vi) {
            EXPECT_EQ(r.windowDraw, (int)(vi->vi_windowFlags & VIWIN_DRAW));
        }
        bool noticed = false;
        for (int id : Notices)
            noticed |= id == 6189;
        EXPECT_EQ(r.notice, noticed);
        switch (r.outcome) {
        case KEEP:
            EXPECT_EQ(r.mode, s->sb_mode);
            EXPECT_EQ(r.mode == MODE_DRAW ? DrawModeMenu : PaintModeMenu, GetMenu(frame));
            EXPECT_EQ(2101u, s->sb_tool);
            EXPECT_EQ(2102u, s->sb_prevTool);
            EXPECT_EQ(10u, s->sb_transparency);
            EXPECT_EQ(1, BrushesToolboxVisible);
            EXPECT_EQ(1, LassoBoxVisible);
            break;
        case TO_DRAW:
            EXPECT_EQ((u32)MODE_DRAW, s->sb_mode);
            EXPECT_EQ(DrawModeMenu, GetMenu(frame));
            EXPECT_EQ(2106u, s->sb_tool);
            EXPECT_EQ(2108u, s->sb_prevTool);
            EXPECT_EQ(2101u, s->sb_paintTool);
            EXPECT_EQ(2102u, s->sb_paintPrevTool);
            EXPECT_EQ(30u, s->sb_transparency);
            // Draw mode hides the brushes and the Lasso box, remembering them.
            EXPECT_EQ(0, BrushesToolboxVisible);
            EXPECT_EQ(0, LassoBoxVisible);
            EXPECT_EQ(1, BrushesToolboxRemembered);
            EXPECT_EQ(1, LassoBoxRemembered);
            break;
        case TO_PAINT:
            EXPECT_EQ((u32)MODE_PAINT, s->sb_mode);
            EXPECT_EQ(PaintModeMenu, GetMenu(frame));
            EXPECT_EQ(2103u, s->sb_tool);
            EXPECT_EQ(2104u, s->sb_prevTool);
            EXPECT_EQ(2101u, s->sb_drawTool);
            EXPECT_EQ(2102u, s->sb_drawPrevTool);
            EXPECT_EQ(20u, s->sb_transparency);
            // Paint mode gives the toolboxes their remembered state.
            EXPECT_EQ(1, BrushesToolboxVisible);
            EXPECT_EQ(0, LassoBoxVisible);
            break;
        }
        SetFrameMenu(1);
        SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)GetWindow(MdiClientWindow, GW_CHILD), 0);
        while (HWND c = GetWindow(MdiClientWindow, GW_CHILD))
            SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)c, 0);
        Pump();
    }
}

// A round trip keeps each mode's own tools: what Draw mode had is there
// again after a visit to Paint mode, and the other way round; the current
// transparency is each mode's own.
TEST_F(ModeSwitchTest, EachModeKeepsItsTools)
{
    SettingsBlock *s = MasterSettings;
    s->sb_mode = MODE_DRAW;
    SetTools(s);
    FrameCommand(nullptr, WM_COMMAND, 6015, 0);
    EXPECT_EQ(20u, s->sb_transparency);
    s->sb_tool = 2150;                  // chosen while painting
    s->sb_paintTransparency = 99;       // each mode's transparency is its own word
    FrameCommand(nullptr, WM_COMMAND, 6014, 0);
    EXPECT_EQ(2101u, s->sb_tool);
    EXPECT_EQ(30u, s->sb_transparency);
    FrameCommand(nullptr, WM_COMMAND, 6015, 0);
    EXPECT_EQ(2150u, s->sb_tool);
    EXPECT_EQ(99u, s->sb_transparency);
    EXPECT_TRUE(Recorded.empty()) << "the mode commands are not recorded";
}

// The router flips the world's view by ObjectEditMode as it finds it:
// 0 shows outlines, 1 the full layout.
std::vector<i32> ModesSeen;
LRESULT OutlineRouter(HWND view, UINT message, WPARAM wp, LPARAM)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (message == WM_COMMAND && LOWORD(wp) == 6027 && vi && vi->vi_objWorld) {
        ModesSeen.push_back(ObjectEditMode);
        vi->vi_objWorld->ow_outlineView = ObjectEditMode == 0;
    }
    return 0;
}

TEST_F(ModeSwitchTest, OutlineViewToggles)
{
    VirtualImage *vi = Open(true);
    ASSERT_NE(nullptr, vi);
    ASSERT_NE(nullptr, vi->vi_objWorld);
    HWND view = (HWND)vi->vi_viewWindow;
    FrameRouter = OutlineRouter;
    ModesSeen.clear();
    Recorded.clear();
    vi->vi_objWorld->ow_outlineView = 0;
    const i32 savedMode = ObjectEditMode;
    ObjectEditMode = 1;
    ThreadQueue()->qs_flags |= QF_RECORDING;
    // Out&line twice: outlines, then the full layout again; the
    // preference itself is left as it was.
    FrameCommand(view, WM_COMMAND, 6700, 0);
    EXPECT_EQ(1, vi->vi_objWorld->ow_outlineView);
    FrameCommand(view, WM_COMMAND, 6700, 0);
    EXPECT_EQ(0, vi->vi_objWorld->ow_outlineView);
    EXPECT_EQ((std::vector<i32>{ 0, 1 }), ModesSeen);
    EXPECT_EQ(1, ObjectEditMode);
    EXPECT_EQ((std::vector<int>{ 6700, 6700 }), Recorded);
    ThreadQueue()->qs_flags &= ~(u32)QF_RECORDING;
    // A playing queue asks for one view: the one shown is left alone.
    ThreadQueue()->qs_flags |= QF_PLAYING;
    struct { int id; i32 shown; i32 after; } play[] = {
        { 6701, 0, 0 }, { 6700, 0, 1 }, { 6700, 1, 1 }, { 6701, 1, 0 },
    };
    for (const auto &p : play) {
        SCOPED_TRACE(p.id);
        vi->vi_objWorld->ow_outlineView = p.shown;
        FrameCommand(view, WM_COMMAND, (WPARAM)p.id, 0);
        EXPECT_EQ(p.after, vi->vi_objWorld->ow_outlineView);
    }
    ThreadQueue()->qs_flags &= ~(u32)QF_PLAYING;
    // Without a window there is no world to show.
    ModesSeen.clear();
    EXPECT_EQ(0, FrameCommand(nullptr, WM_COMMAND, 6700, 0));
    EXPECT_TRUE(ModesSeen.empty());
    ObjectEditMode = savedMode;
}

}  // namespace
