// Illustrator import in a Draw window of the program: command 6045, its
// file dialog closed by its hook, imports one selected group centred on the
// image on the active layer (made visible); an unreadable file shows the
// system error with its path and imports nothing; undo takes the import
// away and gives it back; and Ghostscript judges what the import renders
// into the image's pixels.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include "common/unixjudge.h"
#include <windows.h>
#include <commdlg.h>
#include <string>
#include <vector>
#include "imagefiles/filedlg.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objstartup.h"
#include "objects/render/objrender.h"
#include "objects/edit/aijudge.h"
#include "objects/model/layertable.h"
#include "objects/edit/objai.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/settings.h"

namespace {

std::string TypedName;
std::vector<std::string> Shown;      // text | caption of each box

int ShowBox(PvHandle, const char *text, const char *caption, u32)
{
    Shown.push_back(std::string(text ? text : "") + "|" + (caption ? caption : ""));
    return PV_IDOK;
}

void TypeAndOk(HWND dlg, OPENFILENAMEA *)
{
    SetDlgItemTextA(dlg, 1152, TypedName.c_str());
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
}

std::string WindowsPath(std::string p)
{
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return p;
}

class AiImportWin : public ImageViewTest {
protected:
    void SetUp() override {
        ObjStartup();    // as the program starts: the object commands' operations
        FileDialogTestSeam = TypeAndOk;
    }
    void TearDown() override {
        FileDialogTestSeam = nullptr;
        ImageViewTest::TearDown();
    }
    void OpenDraw() {
        Open(400, 300);
        ASSERT_EQ(1, MakeDrawWindow(vi, 1));
    }
    const ObjList &Objects() { return vi->vi_objWorld->ow_active.os_objects; }
};

TEST_F(AiImportWin, Command6045ImportsOneSelectedGroupOnTheActiveLayer)
{
    OpenDraw();
    LayerTable *t = LayerTableOf(vi);
    ASSERT_NE(nullptr, t);
    t->lt_records[t->lt_active].lr_flags &= ~(u32)LAYER_VISIBLE;
    TypedName = WindowsPath(std::string(PV_TEST_DATA) + "/ai/compound-broken.ai");
    FrameCommand(view, WM_COMMAND, 6045, 0);
    Pump();
    ASSERT_NE(nullptr, Objects().ol_head);
    ObjRecord *g = Objects().ol_head;
    EXPECT_EQ(g, Objects().ol_tail);
    EXPECT_EQ(OBJ_GROUP, g->or_kind);
    EXPECT_EQ(1, g->or_selected);
    EXPECT_EQ((i32)t->lt_records[t->lt_active].lr_id, g->or_layer);
    EXPECT_EQ((u32)LAYER_ALL, t->lt_records[t->lt_active].lr_flags);
    i32 n = 0;
    for (ObjRecord *m = ObjMembers(g)->ol_head; m; m = m->or_next, n++)
        EXPECT_EQ(OBJ_CLOSED_PATH, m->or_kind);
    EXPECT_EQ(2, n);
    ObjView v;
    ObjViewOf(vi, &v);
    i32 cx = 0, cy = 0;
    ObjImageCentre(&cx, &cy, &v);
    EXPECT_NEAR(cx, ((i64)g->or_baseBox[0] + g->or_baseBox[2]) / 2 + g->or_transform->ot_transX, 1);
    EXPECT_NEAR(cy, ((i64)g->or_baseBox[1] + g->or_baseBox[3]) / 2 + g->or_transform->ot_transY, 1);
    EXPECT_STREQ(TypedName.c_str(), MasterSettings->sb_illustratorFile);
}

TEST_F(AiImportWin, AnUnreadableFileShowsTheSystemErrorWithItsPath)
{
    OpenDraw();
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    TypedName = std::string(dir) + "locked.ai";
    HANDLE h = CreateFileA(TypedName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, "0 0 m\n1 1 l\nS\n", 14, &written, nullptr);
    Shown.clear();
    MessageBoxSeamFn saved = MessageBoxSeam;
    MessageBoxSeam = ShowBox;
    FrameCommand(view, WM_COMMAND, 6045, 0);
    Pump();
    MessageBoxSeam = saved;
    CloseHandle(h);
    DeleteFileA(TypedName.c_str());
    // The system's text, the path as the caption.
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ(Shown[0].size() - TypedName.size(), Shown[0].find("|" + TypedName) + 1) << Shown[0];
    EXPECT_GT(Shown[0].find('|'), 0u) << Shown[0];
    EXPECT_EQ(nullptr, Objects().ol_head);
}

TEST_F(AiImportWin, UndoTakesTheImportAwayAndGivesItBack)
{
    OpenDraw();
    TypedName = WindowsPath(std::string(PV_TEST_DATA) + "/ai/fillstroke.ai");
    FrameCommand(view, WM_COMMAND, 6045, 0);
    Pump();
    ASSERT_NE(nullptr, Objects().ol_head);
    const i32 tx = Objects().ol_head->or_transform->ot_transX;
    FrameCommand(view, WM_COMMAND, CMD_EDIT_UNDO, 0);
    Pump();
    EXPECT_EQ(nullptr, Objects().ol_head);
    // Undo of the undo brings the same group back.
    FrameCommand(view, WM_COMMAND, CMD_EDIT_UNDO, 0);
    Pump();
    ASSERT_NE(nullptr, Objects().ol_head);
    EXPECT_EQ(OBJ_GROUP, Objects().ol_head->or_kind);
    EXPECT_EQ(tx, Objects().ol_head->or_transform->ot_transX);
}

// Each fixture imported into a white 1024 x 1024 Draw window (a point a
// pixel) and rendered into its pixels, against Ghostscript run as a Unix
// program from here: the antialiased render must lie within the range of
// the judge's values one pixel around, and the other way round.
TEST_F(AiImportWin, GhostscriptJudgesTheImportRenderedIntoThePixels)
{
    if (!UnixJudgeAvailable("/usr/bin/gs"))
        GTEST_SKIP() << "no Ghostscript beside this system (scripts/install-deps.sh installs it)";
    const std::string base = "/tmp/pvaijudgewin-" + std::to_string((long)GetCurrentProcessId());
    const std::string winBase = UnixToWindows(base);
    for (const char *name : JudgeFixtures) {
        SCOPED_TRACE(name);
        if (child) {
            ObjWorldFree(vi->vi_objWorld);
            vi->vi_objWorld = nullptr;
            SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)child, 0);
            child = nullptr;
            Pump();
        }
        Open(Side, Side);
        vi->vi_windowFlags |= VIWIN_DRAW;
        vi->vi_objWorld = ObjWorldNew(0);
        ObjWorldSyncView(vi);
        const std::vector<u32> white(Side, 0xFFFFFFFFu);
        for (int y = 0; y < Side; y++)
            ASSERT_EQ(0, PutVIRow(child, (const u8 *)white.data(), 0, Side - 1, (u32)y, 0));
        const std::string fixture = std::string(PV_TEST_DATA) + "/ai/" + name + ".ai";
        ASSERT_EQ(1, ImportAiFile(WindowsPath(fixture).c_str(), vi));
        ObjRecord *g = Objects().ol_head;
        ASSERT_NE(nullptr, g);
        const i32 tx = g->or_transform->ot_transX, ty = g->or_transform->ot_transY;
        ASSERT_EQ(1, ObjRenderToImage(view, 6703));
        // Image rows run bottom up, as object space and the judge's grey.
        Grey ours((size_t)Side * Side, 255);
        std::vector<u32> row(Side);
        for (int y = 0; y < Side; y++) {
            ASSERT_EQ(0, GetVIRow(child, (u8 *)row.data(), 0, Side - 1, (u32)y, 0));
            for (int x = 0; x < Side; x++)
                ours[(size_t)y * Side + x] = (u8)(row[x] >> 16);
        }

        ASSERT_TRUE(WriteJudgePs(winBase + ".ps", WindowsPath(fixture), tx, ty));
        // Ghostscript writes beside the name; the judge's line renames it.
        ASSERT_TRUE(RunUnixJudge(JudgeCommand(base + ".ps", base + ".pgm.tmp"), base + ".pgm"));
        Grey judge;
        ASSERT_TRUE(ReadPgm(winBase + ".pgm", &judge));
        ExpectJudged(ours, judge, UnmatchedRange);
    }
    DeleteFileA((winBase + ".ps").c_str());
    DeleteFileA((winBase + ".pgm").c_str());
}

}  // namespace
