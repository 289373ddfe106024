// Text objects in a real Draw window, driven by messages: the text tool's
// press and typed characters make a text object (Escape and commands end
// the entry), 6115 re-edits it, Text Options restyles it (2132 through the
// frame), 2144 picks its style, text typed into an image window becomes
// lassos, a text saved and reopened re-edits, and records the line table
// cannot hold are refused: by the file reader, and by the edit in memory.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include <windows.h>
#include <cstring>
#include <string>
#include "objects/render/objdisp.h"
#include "objects/edit/objfile.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objstartup.h"
#include "objects/edit/objtextedit.h"
#include "objects/edit/objtextentry.h"
#include "objects/model/objtextglyph.h"
#include "objects/edit/objtextoptions.h"
#include "objects/edit/objtool.h"
#include "objects/render/objrender.h"
#include "objects/model/layertable.h"
#include "shell/command.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

namespace {

// DialogRuns counts how often the CloseOptions hook ran, and DialogSize tells it how to answer: 0
// cancels, any other value is entered as the point size and confirmed. The hook receives just a
// window handle, so its orders and results pass through these globals. SetUp zeroes both, so a
// test sets DialogSize in its body, before the command that opens the dialog.
int DialogRuns;
i32 DialogSize;

// Text Options closes itself: OK with a point size when DialogSize is set.
void CloseOptions(HWND d)
{
    DialogRuns++;
    if (DialogSize) {
        i32 size = DialogSize;
        // The send is synchronous, so the address of the local stays valid for the whole call, and
        // the control holds the size before OK is handled.
        SendDlgItemMessageA(d, TO_SIZE_SPIN, ZSM_SETVALUE, 0, (LPARAM)&size);
        // Posted, not sent, so the hook returns before the button command is processed.
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    } else {
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }
}

class TextObjects : public ImageViewTest {
protected:
    // The order matters: the defaults and the 36 points go in first, ObjTextLoadStyle runs next,
    // and the font fields of TextWorkStyle are overwritten after it but before the glyph cache is
    // built, so the cache is made from the face the tests compare against.
    void SetUp() override {
        ASSERT_TRUE(ZidezLoad());
        ObjStartup();
        // The view counts as the active window, whose repaint shows the frame.
        ObjDisplay.ds_isActiveWindow = [](VirtualImage *) { return 1; };
        TextOptionsInitSeam = CloseOptions;
        // With 0, choosing the text tool opens no dialog; the first-use test sets it to 1 for
        // itself.
        TextOptionsFirstUse = 0;
        DialogRuns = 0;
        DialogSize = 0;
        TextStyle &s = ThreadSettings()->sb_textStyle;
        TextStyleSetDefaults(&s);
        s.ts_pointSize = 36;
        ObjTextLoadStyle();
        std::strcpy(TextWorkStyle.tsb_font.tf_faceName, "Liberation Sans");
        TextWorkStyle.tsb_font.tf_weight = 400;
        TextWorkStyle.tsb_font.tf_charSet = ANSI_CHARSET;
        ObjTextBuildGlyphCache();
        ASSERT_EQ(1, GlyphCacheBuilt);
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        file = std::string(dir) + "pvtext.skt";
        OpenDraw(true, 1);
    }
    void TearDown() override {
        // A failed ASSERT can leave a test while an entry is still open. Escape ends it while its
        // window still exists.
        if (TextEntryActiveFlag)
            ObjChildProc(view, WM_CHAR, 27, 0);
        ObjDeselectAll(vi);
        DrawToolIdPtr = 2120;
        TextOptionsInitSeam = nullptr;
        ObjDisplayInstallWindows();
        // Just the reopening test fills made. WM_MDIDESTROY needs the MDI child's handle, which is
        // the parent of the view window.
        if (made)
            SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)GetParent((HWND)made->vi_viewWindow), 0);
        // Most tests write no file; the call then simply fails and its result is ignored.
        DeleteFileA(file.c_str());
        ImageViewTest::TearDown();
    }
    // With draw set the window gets VIWIN_DRAW and a world made with 0, otherwise no such flag and
    // a world made with 1. The outline mode is stored before ObjWorldSyncView and the repaint, so
    // the first picture already uses it.
    void OpenDraw(bool draw, i32 outline) {
        Open(400, 300);
        Write(5);
        vi->vi_windowFlags |= VIWIN_ACTIVE | (draw ? (u32)VIWIN_DRAW : 0u);
        vi->vi_objWorld = ObjWorldNew(draw ? 0 : 1);
        ASSERT_NE(nullptr, vi->vi_objWorld);
        vi->vi_objWorld->ow_outlineView = outline;
        ObjWorldSyncView(vi);
        ASSERT_EQ(1, LayerTablesCreate(vi, 1));
        Repaint();
    }
    // Calls the view's window procedure directly, so the command has run when this returns, and
    // the result is the handler's own. Nothing passes through the frame; a test that wants that
    // path calls FrameCommand.
    LRESULT Command(int id, LPARAM lp = 0) { return ObjChildProc(view, WM_COMMAND, (WPARAM)id, lp); }
    void Click(int x, int y) {
        ObjChildProc(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ObjChildProc(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void Type(const std::string &text) {
        // The cast through u8 keeps a character above 127 from being sign-extended into a huge
        // WPARAM. A "\r" in the text starts a new line and "\b" erases backwards.
        for (char c : text)
            ObjChildProc(view, WM_CHAR, (WPARAM)(u8)c, 0);
    }
    void Key(int vk) { ObjChildProc(view, WM_KEYDOWN, (WPARAM)vk, 0); }
    // Runs one whole entry: tool 2109, click, characters, Escape. It expects exactly one object
    // afterwards, so the active list must be empty before the call. Its checks are EXPECTs and do
    // not stop it, so callers test the returned ObjCurrent for null themselves.
    ObjRecord *TypeText(int x, int y, const std::string &text) {
        Command(2109);
        Click(x, y);
        EXPECT_EQ(1, TextEntryActive());
        Type(text);
        ObjChildProc(view, WM_CHAR, 27, 0);
        EXPECT_EQ(0, TextEntryActive());
        EXPECT_EQ(1, Count(vi)) << (Boxes.empty() ? "" : Boxes[0]);
        return ObjCurrent;
    }
    int Count(VirtualImage *v) { return ObjCount(v->vi_objWorld->ow_active.os_objects); }
    // Walks the glyph lists and ignores the stored TL_COUNT, so the result is right even when that
    // count is wrong. A bar follows each line: "Ab\rcd" reads as "Ab|cd|", and an empty line adds
    // a lone bar.
    static std::string Chars(ObjRecord *text) {
        std::string out;
        const ObjTextRecord *t = ObjTextOf(text);
        for (i32 i = 0; i < t->tr_lineCount; i++) {
            for (ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next)
                out += (char)g->or_glyphChar;
            out += '|';
        }
        return out;
    }
    std::string file;
    VirtualImage *made = nullptr;
};

TEST_F(TextObjects, TypingMakesOneTextObjectThenReEditAddsToIt)
{
    ObjRecord *o = TypeText(60, 120, "Ab\rcd");
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(OBJ_TEXT, o->or_kind);
    EXPECT_EQ("Ab|cd|", Chars(o));
    EXPECT_EQ(1, ObjSelectedCount);
    EXPECT_EQ(1, Count(vi));
    EXPECT_EQ(36, ObjTextOf(o)->tr_style.tsb_style.ts_pointSize);
    EXPECT_STREQ("Liberation Sans", ObjTextOf(o)->tr_style.tsb_glyphFace);
    // 36 points on a 72 dpi image: the font's full height is 36 pixels.
    ObjView v;
    ObjViewOf(vi, &v);
    // Later lines have smaller baselines, so the difference is positive. It is converted as the x
    // of a pair whose y is 0, which turns a length into pixels as long as the view adds no offset.
    i32 h = ObjTextOf(o)->tr_lines[0].tl_words[TL_BASELINE] - ObjTextOf(o)->tr_lines[1].tl_words[TL_BASELINE], z = 0;
    ObjToImage(&h, &z, &v);
    EXPECT_NEAR(36, h, 1);

    ASSERT_EQ(0, Command(6115));
    EXPECT_EQ(1, TextEntryActive());
    EXPECT_EQ(2109, DrawToolIdPtr);
    // The second line goes from "cd" to "cde" and "cdef", and the backspace takes the f away
    // again. Clear then does nothing at the line end, and after Home it removes the c, leaving
    // "de".
    Key(VK_DOWN);
    Key(VK_END);
    Type("e");
    // The clipboard's text arrives by the view's handle.
    ObjTextEntryChar('f', 0, view);
    Type("\b");
    ObjChildProc(view, WM_COMMAND, 6106, 0);    // Clear at the line end deletes nothing
    Key(VK_HOME);
    Command(6106);                              // deletes the c
    Command(6112);                              // any other command ends the edit
    EXPECT_EQ(0, TextEntryActive());
    EXPECT_EQ(2109, DrawToolIdPtr);             // the tool it was started from
    EXPECT_EQ(1, Count(vi));
    EXPECT_EQ("Ab|de|", Chars(vi->vi_objWorld->ow_active.os_objects.ol_head));
    Repaint();
}

// An edit that ends with no glyphs removes the object and its selection instead of keeping an
// empty text, and undo must still be able to restore it.
TEST_F(TextObjects, DeletingEveryGlyphInAReEditDeletesTheText)
{
    ASSERT_NE(nullptr, TypeText(60, 120, "xy"));
    Command(6115);
    Key(VK_END);
    Type("\b\b");
    ObjChildProc(view, WM_CHAR, 27, 0);
    EXPECT_EQ(0, Count(vi));
    EXPECT_EQ(nullptr, ObjCurrent);
    EXPECT_EQ(0, ObjSelectedCount);
    Command(6100);                              // undo brings it back
    EXPECT_EQ(1, Count(vi));
}

TEST_F(TextObjects, TextOptionsThroughTheFrameRestylesAndPicksTheStyle)
{
    ObjRecord *o = TypeText(60, 150, "Hi\rthere\r!");
    ASSERT_NE(nullptr, o);
    auto pitch = [](ObjRecord *t) {
        return ObjTextOf(t)->tr_lines[0].tl_words[TL_BASELINE] - ObjTextOf(t)->tr_lines[1].tl_words[TL_BASELINE];
    };
    // Width, pitch and style are copied out first because the restyle changes this same object:
    // the pointer is still ObjCurrent afterwards.
    const i32 oldWidth = o->or_baseBox[2] - o->or_baseBox[0], oldPitch = pitch(o);
    const TextStyleBlock before = ObjTextOf(o)->tr_style;
    DialogSize = 72;
    FrameCommand(view, WM_COMMAND, 2132, 0);
    EXPECT_EQ(1, DialogRuns);
    ASSERT_EQ(o, ObjCurrent);
    EXPECT_EQ("Hi|there|!|", Chars(o));
    const TextStyleBlock &after = ObjTextOf(o)->tr_style;
    EXPECT_EQ(72, after.tsb_style.ts_pointSize);
    EXPECT_EQ(before.tsb_origin[0], after.tsb_origin[0]);
    EXPECT_EQ(before.tsb_origin[1], after.tsb_origin[1]);
    EXPECT_STREQ("Liberation Sans", after.tsb_glyphFace);
    // Twice the points: twice the line pitch and about twice the width.
    EXPECT_NEAR(2 * oldPitch, pitch(o), 2);
    // A tenth of the old width is five percent of the expected new one.
    EXPECT_NEAR(2 * oldWidth, o->or_baseBox[2] - o->or_baseBox[0], oldWidth / 10);

    // Another style in the settings; 2144 takes the text's back.
    ThreadSettings()->sb_textStyle.ts_pointSize = 12;
    // The message's lParam carries the address of the style to fill. The settings hold 12 just
    // before, so a 72 can come only from the selected text.
    Command(2144, (LPARAM)&ThreadSettings()->sb_textStyle);
    EXPECT_EQ(72, ThreadSettings()->sb_textStyle.ts_pointSize);
}

TEST_F(TextObjects, ASavedTextReopensAndReEdits)
{
    ObjRecord *o = TypeText(80, 100, "Sk\rt");
    ASSERT_NE(nullptr, o);
    // Written straight into the transform, so that both the file round trip and the later re-edit
    // have to preserve it.
    o->or_transform->ot_angle = 300;
    ASSERT_EQ(0, ObjWriteFile(file.c_str(), vi, 0));
    // With no target window given, the reader makes a new one and returns it through made, which
    // TearDown then destroys.
    ASSERT_EQ(0, ObjReadFile(file.c_str(), nullptr, 0, 1, &made));
    ASSERT_NE(nullptr, made);
    Pump();
    ASSERT_EQ(1, Count(made));
    ObjRecord *read = made->vi_objWorld->ow_active.os_objects.ol_head;
    EXPECT_EQ("Sk|t|", Chars(read));
    EXPECT_EQ(300, read->or_transform->ot_angle);
    // ObjCurrent is shared by all windows, so the first window's selection is dropped before the
    // second one is worked on.
    ObjDeselectAll(vi);
    HWND madeView = (HWND)made->vi_viewWindow;
    made->vi_windowFlags |= VIWIN_ACTIVE;
    ObjChildProc(madeView, WM_COMMAND, 6111, 0);
    ASSERT_EQ(read, ObjCurrent);
    ObjChildProc(madeView, WM_COMMAND, 6115, 0);
    ASSERT_EQ(1, TextEntryActive());
    ObjChildProc(madeView, WM_KEYDOWN, VK_END, 0);
    ObjChildProc(madeView, WM_CHAR, 'y', 0);
    ObjChildProc(madeView, WM_CHAR, 27, 0);
    EXPECT_EQ("Sky|t|", Chars(read));
    EXPECT_EQ(300, read->or_transform->ot_angle);
    ObjDeselectAll(made);
}

TEST_F(TextObjects, RecordsTheLineTableCannotHoldAreRefused)
{
    ObjRecord *o = TypeText(80, 100, "ab");
    ASSERT_NE(nullptr, o);
    ObjTextRecord *t = ObjTextOf(o);
    // 300 lines, the first holding the glyphs, and a wrong stored count.
    ObjTextLine *lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine) * 300);
    ASSERT_NE(nullptr, lines);
    // A shallow copy: the new first line takes over the existing glyph list. That is why only the
    // old line array is freed below, not the glyphs.
    lines[0] = t->tr_lines[0];
    lines[0].tl_words[TL_COUNT] = 1000;
    for (int i = 1; i < 300; i++)
        lines[i].tl_words[TL_BASELINE] = lines[0].tl_words[TL_BASELINE];
    MemFree(t->tr_lines);
    t->tr_lines = lines;
    t->tr_lineCount = 300;
    // A file of such a text is refused; the window keeps its objects.
    ASSERT_EQ(0, ObjWriteFile(file.c_str(), vi, 0));
    EXPECT_EQ(PV_ERR_REPORTED, ObjReadFile(file.c_str(), vi, 0, 0, nullptr));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("Invalid Object File:\n'" + file + "'", Boxes[0]);
    Boxes.clear();
    ObjRecord *big = vi->vi_objWorld->ow_active.os_objects.ol_head;
    ASSERT_EQ(o, big);
    ASSERT_EQ(300, ObjTextOf(big)->tr_lineCount);
    // The one in memory is not edited.
    Command(6111);
    Command(6115);
    EXPECT_EQ(0, TextEntryActive());
    // If the restyle did go ahead, the dialog would answer with 48 points instead of cancelling.
    DialogSize = 48;
    Command(2132);
    EXPECT_EQ(300, ObjTextOf(big)->tr_lineCount);
    // Only the start is compared, since the full string ends in 299 more bars.
    EXPECT_EQ("ab|", Chars(big).substr(0, 3));

    // Stored with two lines and the wrong count: the list's count is taken.
    ObjTextOf(big)->tr_lineCount = 2;
    ASSERT_EQ(0, ObjWriteFile(file.c_str(), vi, 0));
    ObjTextOf(big)->tr_lineCount = 300;
    ObjDeselectAll(vi);
    ASSERT_EQ(0, ObjReadFile(file.c_str(), vi, 0, 0, nullptr));
    ObjRecord *read = vi->vi_objWorld->ow_active.os_objects.ol_head;
    ASSERT_NE(nullptr, read);
    Command(6111);
    Command(6115);
    ASSERT_EQ(1, TextEntryActive());
    // The stored 1000 has been replaced by 2, the length of the glyph list "ab".
    EXPECT_EQ(2, TextLines[0].tl_words[TL_COUNT]);
    Key(VK_END);
    Type("c");
    ObjChildProc(view, WM_CHAR, 27, 0);
    EXPECT_EQ("abc||", Chars(vi->vi_objWorld->ow_active.os_objects.ol_head));
    EXPECT_EQ(3, ObjTextOf(vi->vi_objWorld->ow_active.os_objects.ol_head)->tr_lines[0].tl_words[TL_COUNT]);
}

TEST_F(TextObjects, TextInAnImageWindowBecomesLassos)
{
    // SetUp opened a Draw window, so it is destroyed first and an image window takes its place.
    // Clearing child leaves no stale handle behind.
    SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)child, 0);
    child = nullptr;
    Pump();
    OpenDraw(false, 1);
    Command(2109);
    Click(60, 120);
    Type("a b");
    ObjChildProc(view, WM_CHAR, 27, 0);
    // One object each for a and b; the space makes none.
    EXPECT_EQ(2, Count(vi));
    EXPECT_EQ(0, ObjSelectedCount);
    for (ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
        EXPECT_NE(OBJ_TEXT, o->or_kind);
}

TEST_F(TextObjects, TheTextToolsFirstUseOpensTextOptions)
{
    GlyphCacheBuilt = 0;
    TextOptionsFirstUse = 1;
    Command(2109);
    EXPECT_EQ(1, DialogRuns);                   // Cancel on the first run still builds
    EXPECT_EQ(1, GlyphCacheBuilt);
    // SetUp chose Liberation Sans, so this face shows that the first run replaced the working
    // style.
    EXPECT_STREQ("Times New Roman", TextWorkStyle.tsb_glyphFace);
    // Leaving the tool and choosing it again must not open the dialog a second time.
    Command(2120);
    Command(2109);
    EXPECT_EQ(1, DialogRuns);
}

} // namespace
namespace {

// Counts unequal pixels up to the end of the shorter capture; 0 means the compared part is
// identical.
int Differing(const std::vector<u32> &a, const std::vector<u32> &b)
{
    int d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        d += a[i] != b[i];
    return d;
}

// The first capture holds what drawing key by key left in the window, the second what a full
// repaint produces. Any difference means the two drawing paths disagree about glyphs, caret or
// frame.
TEST_F(TextObjects, ARepaintWhileTypingShowsGlyphsAndCaretAsTheyWere)
{
    for (int outline = 0; outline < 2; outline++) {
        SCOPED_TRACE(outline);
        vi->vi_objWorld->ow_outlineView = outline;
        Repaint();
        Command(2109);
        // The second pass starts at x = 210, clear of the first text, which stays in the world.
        // TypeText would not do here: it ends the entry and expects a single object.
        Click(60 + 150 * outline, 120);
        Type("Ab\rc");
        int w, h;
        const std::vector<u32> shown = Capture(&w, &h);
        Repaint();
        EXPECT_EQ(0, Differing(shown, Capture(&w, &h)));
        ObjChildProc(view, WM_CHAR, 27, 0);
        // And while re-editing: the text stays selected under its glyphs.
        Repaint();
        Command(6115);
        Type("d");
        const std::vector<u32> editing = Capture(&w, &h);
        Repaint();
        EXPECT_EQ(0, Differing(editing, Capture(&w, &h)));
        ObjChildProc(view, WM_CHAR, 27, 0);
        Command(6112);
    }
}

// A re-edit whose undo checkpoint is refused changes nothing: the text
// keeps its glyphs and the view shows it framed as before the re-edit.
TEST_F(TextObjects, ARefusedCheckpointEndsAReEditWithTheViewAsBefore)
{
    for (int outline = 0; outline < 2; outline++) {
        SCOPED_TRACE(outline);
        vi->vi_objWorld->ow_outlineView = outline;
        ObjRecord *o = TypeText(60 + 150 * outline, 120, "Ab");
        ASSERT_NE(nullptr, o);
        Repaint();
        int w, h;
        // Taken with the finished text still selected, so the selection frame is part of the
        // comparison.
        const std::vector<u32> before = Capture(&w, &h);
        ASSERT_EQ(0, Command(6115));
        Key(VK_END);
        Type("xy");
        // Armed only after typing, so the keystrokes' own allocations succeed and the failure
        // falls on ending the edit.
        ObjSetAllocFailure(1);                  // the checkpoint's first copy fails
        ObjChildProc(view, WM_CHAR, 27, 0);
        ObjSetAllocFailure(0);
        // Forces any pending paint now, so the capture below does not see a half-updated window.
        UpdateWindow(view);
        EXPECT_EQ(0, TextEntryActive());
        EXPECT_EQ("Ab|", Chars(o));
        EXPECT_EQ(1, ObjSelectedCount);
        EXPECT_EQ(0, Differing(before, Capture(&w, &h)));
        ObjDeselectAll(vi);
        Command(6112);
        // TypeText expects a single object, so the list is emptied for the next pass. The deselect
        // comes first, so no selection refers to a freed object.
        ObjListFree(&vi->vi_objWorld->ow_active.os_objects);
        Repaint();
    }
}

TEST_F(TextObjects, FinishedTextRendersIntoTheImageInsideItsBox)
{
    // Reads the whole image as one u32 per pixel, row after row, so pixel (x, y) sits at y * width
    // + x.
    auto rows = [&]() {
        std::vector<u32> all((size_t)vi->vi_width * vi->vi_height);
        for (u32 y = 0; y < vi->vi_height; y++)
            EXPECT_EQ(0, GetVIRow(child, (u8 *)&all[(size_t)y * vi->vi_width], 0, vi->vi_width - 1, y, 0));
        return all;
    };
    const std::vector<u32> clean = rows();
    ObjFillKind = OBJ_FILL_SOLID;
    ColorRec red = {};
    red.cr_red = 200;
    red.cr_alpha = 255;
    // Only the RGB fields were set by hand; this brings the record's other colour models in line
    // with them.
    ColorRecSyncModels(&red, COLOR_SYNC_FROM_RGB);
    ThreadSettings()->sb_toolColor = red;
    ThreadSettings()->sb_drawTransparency = 0;
    ThreadSettings()->sb_textStyle.ts_pointSize = 60;
    ObjRecord *o = TypeText(40, 150, "Hm");
    ASSERT_NE(nullptr, o);
    ObjView v;
    ObjViewOf(vi, &v);
    // The box is converted to image pixels so that it can be compared with the loop's x and y.
    i32 x0 = o->or_displayBox[0], y0 = o->or_displayBox[1], x1 = o->or_displayBox[2], y1 = o->or_displayBox[3];
    ObjToImage(&x0, &y0, &v);
    ObjToImage(&x1, &y1, &v);
    ASSERT_EQ(1, ObjRenderToImage(view, 6703));
    const std::vector<u32> drawn = rows();
    int inside = 0, outside = 0;
    for (i32 y = 0; y < (i32)vi->vi_height; y++)
        for (i32 x = 0; x < (i32)vi->vi_width; x++) {
            if (clean[(size_t)y * vi->vi_width + x] == drawn[(size_t)y * vi->vi_width + x])
                continue;
            // Two pixels of margin on each side allow for rounding and soft edges.
            const bool in = x >= x0 - 2 && x <= x1 + 2 && y >= y0 - 2 && y <= y1 + 2;
            (in ? inside : outside)++;
        }
    // Two 60-point glyphs ink a good part of their box, and nothing else.
    EXPECT_GT(inside, (x1 - x0) * (y1 - y0) / 5);
    EXPECT_EQ(0, outside);
    Boxes.clear();
}

} // namespace
