// Text entry over a made-up glyph cache: key sequences against the glyph
// origins they leave (tracking, spacing, alignment, Enter, Backspace,
// Delete, kerning, the line limit), the XOR display kept equal to a full
// redraw after every key; then finishing, re-editing, restyling and
// picking the style of text objects, and records the line table cannot hold.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include "common/drawimage.h"
#include "common/objfixture.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtextedit.h"
#include "objects/edit/objtextentry.h"
#include "objects/model/objtextglyph.h"
#include "objects/render/objxor.h"
#include "objects/model/layertable.h"
#include "shell/mem.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

namespace {

// ---- the made-up font ------------------------------------------------------------
// Glyph units scale 1:1 into object units on the test image (72 dpi, 72
// points, a font box 2304 high, 32 units a pixel). Every glyph is a box
// from x = 50 to 50 + width, 0 to 1500 high; "o" has two contours, "~" none.
const i32 Lsb = 50, OriginX = 10000, OriginY = 8000, FontHeight = 2304;
// BuildFakeCache sets this from the face name, so a test reads it to learn which face the cache
// was last built for.
int WidthScale = 1;     // 2 for the "Wide" face

// Ink width in the narrow face. The next glyph's origin is the right edge of this glyph's box, so
// the step is Lsb plus this width: an "i" at 10000 puts its neighbour at 10000 + 50 + 100 = 10150.
// The space falls to the default and steps 350, as "a" does.
i32 WidthOf(int c)
{
    switch (c) {
    case 'i': return 100;
    case 'M': return 1000;
    case 'b': case 'd': case 'o': return 400;
    default: return 300;
    }
}

// Four corners and the first one again as the fifth node, which closes the contour. Both handles
// of a node lie on the node itself, so the sides are straight. The node array comes from MemCalloc
// and passes to the caller with the returned path.
ObjPath BoxContour(i32 x0, i32 y0, i32 x1, i32 y1)
{
    ObjPath p;
    p.op_count = 5;
    p.op_nodes = (ObjNode *)MemCalloc(5, sizeof(ObjNode));
    const i32 pts[5][2] = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 }, { x0, y0 } };
    for (int i = 0; i < 5; i++) {
        ObjNode &n = p.op_nodes[i];
        n.on_x = n.on_inX = n.on_outX = pts[i][0];
        n.on_y = n.on_inY = n.on_outY = pts[i][1];
        n.on_flags = NODE_LINE_IN | NODE_LINE_OUT;
    }
    return p;
}

// Builds the cache for the face named in the working style. It is also installed as
// GlyphCacheTestBuilder, so a change of font inside the text code comes here too. It frees the
// earlier entries first and may therefore run any number of times in a test.
int BuildFakeCache()
{
    ObjTextFreeGlyphCache();
    WidthScale = std::strcmp(TextWorkStyle.tsb_font.tf_faceName, "Wide") == 0 ? 2 : 1;
    // Records whose glyphs the cache now holds. Tests compare tsb_glyphFace with tsb_font to tell
    // the built face from the wanted one.
    std::strcpy(TextWorkStyle.tsb_glyphFace, TextWorkStyle.tsb_font.tf_faceName);
    GlyphFirstChar = 32;
    GlyphCharCount = 96;
    for (int c = 32; c < 128; c++) {
        GlyphCacheEntry &e = GlyphCache[c - 32];
        e.ge_char = (u8)c;
        const i32 w = WidthOf(c) * WidthScale;
        e.ge_width = w;
        // The scale widens the ink but not the left bearing: "b" is 50 to 450 in the narrow face
        // and 50 to 850 in the wide one.
        const i32 box[4] = { Lsb, 0, Lsb + w, 1500 };
        std::memcpy(e.ge_box, box, sizeof box);
        // The tilde keeps its width and box but gets no contours, so it still moves the next glyph
        // on by 350 while having nothing to draw.
        if (c == '~')
            continue;
        e.ge_contourCount = c == 'o' ? 2 : 1;
        e.ge_contours = (ObjPath *)MemCalloc((size_t)e.ge_contourCount, sizeof(ObjPath));
        e.ge_contours[0] = BoxContour(Lsb, 0, Lsb + w, 1500);
        // The inner contour is inset by 100 at each side: for a narrow "o", 150 to 350 within 50
        // to 450.
        if (c == 'o')
            e.ge_contours[1] = BoxContour(Lsb + 100, 300, Lsb + w - 100, 1200);
    }
    ObjTextShareSpace();
    // Top less bottom, 1728 + 576 = 2304, is FontHeight, the distance between baselines at spacing
    // 0.
    const i32 fontBox[4] = { 0, -576, 1000, 1728 };
    std::memcpy(TextWorkStyle.tsb_glyphBox, fontBox, sizeof fontBox);
    TextWorkStyle.tsb_fontRecordSet = 1;
    GlyphCacheBuilt = 1;
    return 1;
}

// ---- what the XOR display shows ---------------------------------------------------
// Every outline and caret line drawn toggles its entry; a full redraw goes
// to the second map, and the odd entries of both must agree.
typedef std::tuple<const void *, i32, i32, i32, i32, i32, i32, i32> Figure;
std::map<Figure, int> Shown, Fresh;
// Sends recorded figures to Fresh while ExpectDisplayInStep redraws, and to Shown the rest of the
// time.
bool ToFresh;

// The key holds the glyph's address and its transform, so a glyph that moves becomes another
// figure. The text code has to draw it once more at the old place before the move and once at the
// new one, or an odd entry stays behind. The last member, 0, marks an outline.
int RecordOutline(ObjRecord *o, const ObjTransform *t, VirtualImage *)
{
    const Figure f(o, t->ot_transX, t->ot_transY, t->ot_centreX, t->ot_centreY, t->ot_width, t->ot_angle, 0);
    (ToFresh ? Fresh : Shown)[f]++;
    return 1;
}

// A line has no record, hence the null pointer, and its last member is 1, by which Odd tells it
// from an outline. The ends count in the order given, so the caret must be erased with the same
// call that drew it.
void RecordLine(i32 x0, i32 y0, i32 x1, i32 y1)
{
    const Figure f(nullptr, x0, y0, x1, y1, 0, 0, 1);
    (ToFresh ? Fresh : Shown)[f]++;
}

// Lines are left out where the pick frame's feedback mixes with the caret's.
bool LinesToo = true;

// Two XOR draws cancel, so just the parity of a count matters. Odd counts are all stored as 1,
// which makes a figure drawn three times equal to one drawn once.
std::map<Figure, int> Odd(const std::map<Figure, int> &m)
{
    std::map<Figure, int> out;
    for (const auto &e : m)
        if (e.second % 2 && (LinesToo || std::get<7>(e.first) == 0))
            out[e.first] = 1;
    return out;
}

// Key codes of a sequence: characters as they are, keys and Ctrl+keys
// moved out of the character range.
enum { K = 1000, CTRL = 2000, END = K + 35, HOME = K + 36, LEFT = K + 37, UP = K + 38, RIGHT = K + 39,
       DOWN = K + 40, CLEFT = CTRL + 37, CRIGHT = CTRL + 39, DEL = -83, BS = 8, ENTER = 13 };

std::vector<int> Keys(const std::string &chars) { return std::vector<int>(chars.begin(), chars.end()); }

// Text entry keeps its lines, cursor and glyph cache in globals, so SetUp and TearDown put them
// back around each test. A test sets Style(), calls Begin, sends keys with Press or Type, and then
// reads TextLines or finishes through ObjTextCommand.
class TextEntry : public ::testing::Test {
protected:
    VirtualImage vi = {};
    // Borrowed from vi. A test that gives vi another world must set this as well, because Count
    // and the redraw check go through it.
    ObjWorld *w = nullptr;

    void SetUp() override {
        ASSERT_EQ(1, SettingsBlocksInit(1));
        Shown.clear();
        Fresh.clear();
        ToFresh = false;
        LinesToo = true;
        // The reset goes before the replacements below, which would otherwise be lost. The frame
        // feedback is the real one, while outlines and caret lines go to the recorders.
        ObjDisplayServicesReset();
        ObjDisplay.ds_frameFeedback = FrameFeedback;
        ObjDisplay.ds_outline = RecordOutline;
        ObjDisplay.ds_render = RenderNothing;
        XorLineTestHook = RecordLine;
        GlyphCacheTestBuilder = BuildFakeCache;
        DrawToolIdPtr = 2109;
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        TextEntryActiveFlag = 0;
        TextReEdit = 0;
        vi.vi_xResolution = vi.vi_yResolution = 72;
        ASSERT_EQ(1, DrawImageOpen(&vi));
        w = vi.vi_objWorld;
        TextStyle &s = ThreadSettings()->sb_textStyle;
        TextStyleSetDefaults(&s);
        // Set after the defaults, which would overwrite it. At 72 dpi this size gives the 1:1
        // scale on which the expected origins rest.
        s.ts_pointSize = 72;
        // The face name has to be in place before the build, which reads it for the scale and
        // copies it to tsb_glyphFace.
        std::strcpy(TextWorkStyle.tsb_font.tf_faceName, "Narrow");
        BuildFakeCache();
    }
    void TearDown() override {
        // The typed lines are dropped while the image and its world are still open.
        ObjTextLinesReset(0);
        DrawImageClose(&vi);
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        XorLineTestHook = nullptr;
        GlyphCacheTestBuilder = nullptr;
        ObjDisplayServicesReset();
        // A test that stops at a failed ASSERT may leave an allocation failure armed; this keeps
        // it from reaching the next test.
        ObjSetAllocFailure(0);
        ObjTextFreeGlyphCache();
        // The entries were just freed, so the flag must no longer say that a cache is there.
        GlyphCacheBuilt = 0;
        TextEntryActiveFlag = 0;
        SettingsBlocksInit(0);
    }

    TextStyle &Style() { return ThreadSettings()->sb_textStyle; }

    void Begin() {
        TextEntryActiveFlag = 1;
        ObjTextEntryBegin(OriginX, OriginY, &vi);
    }
    // CTRL is tested first because its codes are also above K. LEFT, 1037, becomes key 37 without
    // Ctrl and CLEFT, 2037, key 37 with it. Everything below K goes in as a character, including
    // DEL, which is negative.
    void Press(int k) {
        if (k >= CTRL)
            ObjTextEntryKey(k - CTRL, 1, &vi);
        else if (k >= K)
            ObjTextEntryKey(k - K, 0, &vi);
        else
            ObjTextEntryCharIn(k, &vi);
    }
    // The shown figures equal those of a full redraw.
    void ExpectDisplayInStep(const std::string &where) {
        // Redraws the whole clip area into an emptied Fresh and compares parities. Shown is not
        // touched, so the check can follow each key without disturbing the count. ToFresh must be
        // back to false before the next key, or its drawing would be missed.
        Fresh.clear();
        ToFresh = true;
        const PolyRect all = w->ow_clip;
        ObjTextEntryRedraw(&all, &vi);
        ToFresh = false;
        EXPECT_EQ(Odd(Fresh), Odd(Shown)) << where;
    }
    // Checks the display after each key, so that a failure names the key that caused it and later
    // keys cannot cancel the error.
    void Type(const std::vector<int> &keys) {
        for (size_t i = 0; i < keys.size(); i++) {
            Press(keys[i]);
            ExpectDisplayInStep("after key " + std::to_string(i));
        }
    }
    // Each line's glyphs as (character, origin x), and the baselines.
    std::vector<std::vector<std::pair<char, i32>>> Lines() {
        std::vector<std::vector<std::pair<char, i32>>> out;
        // TextLastLine is an index, not a count, so it is included. An empty line still adds an
        // empty vector, which keeps line numbers aligned with the expected layout.
        for (i32 i = 0; i <= TextLastLine; i++) {
            out.emplace_back();
            for (ObjRecord *g = TextLines[i].tl_glyphs.ol_head; g; g = g->or_next) {
                // Reading the layout also checks that each glyph sits on its line's baseline and
                // that the stored count matches the list.
                EXPECT_EQ(TextLines[i].tl_words[TL_BASELINE], g->or_transform->ot_transY);
                out.back().emplace_back((char)g->or_glyphChar, g->or_transform->ot_transX);
            }
            EXPECT_EQ((i32)out.back().size(), TextLines[i].tl_words[TL_COUNT]);
        }
        return out;
    }

    // Re-edits ObjCurrent, watching only the glyphs from here on.
    int EditBegin() {
        // Forgets the figures of the entry that made the text; they would otherwise upset the
        // parity of the new one.
        Shown.clear();
        LinesToo = false;
        return ObjTextEditBegin(&vi);
    }
    // Types text and finishes it into a text object.
    ObjRecord *MakeText(const std::vector<int> &keys) {
        // Uses Press and not Type, so the display is not compared on the way. Command 6186
        // finishes the entry. The result is ObjCurrent, which is null when the finish leaves no
        // current object, so callers check it.
        Begin();
        for (int k : keys)
            Press(k);
        ObjTextCommand(6186, &vi);
        return ObjCurrent;
    }
    i32 Count() { return ObjCount(w->ow_active.os_objects); }
};

typedef std::vector<std::vector<std::pair<char, i32>>> Layout;

// One key sequence with the glyph origins and baselines it must leave. In want, each inner vector
// is a line, and an empty one is a line without glyphs.
struct EntryCase {
    const char *name;
    // Tracking is a percentage of half an M: at 100, "x" after "i" goes from 10150 to 10150 + 500
    // = 10650. Spacing is a percentage added to the font height: 50 gives 2304 * 1.5 = 3456
    // between baselines, and -100 gives 0.
    i32 align, tracking, spacing;
    std::vector<int> keys;
    // Alignment goes by the ink. Centred "ab" with origins 9575 and 9925 has ink from 9625 to
    // 10375, whose middle is 10000. Right aligned, "b" at 9550 ends at 9550 + 50 + 400 = 10000, so
    // kerning in front of it moves "a" and leaves "b" where it is.
    Layout want;
    std::vector<i32> baselines;     // below the origin, object units
};

// Box right edges: origin + 50 + width (i 100, a c x 300, b d o 400, M 1000).
const EntryCase EntryCases[] = {
    { "next glyph at the right edge of the i", TEXT_ALIGN_LEFT, 0, 0, Keys("ix"),
      { { { 'i', 10000 }, { 'x', 10150 } } }, { 0 } },
    { "tracking 100 adds half an M", TEXT_ALIGN_LEFT, 100, 0, Keys("ix"),
      { { { 'i', 10000 }, { 'x', 10650 } } }, { 0 } },
    { "two spaces advance like two a", TEXT_ALIGN_LEFT, 0, 0, Keys("  x"),
      { { { ' ', 10000 }, { ' ', 10350 }, { 'x', 10700 } } }, { 0 } },
    { "insert between two glyphs", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'c', LEFT, 'b' },
      { { { 'a', 10000 }, { 'b', 10350 }, { 'c', 10800 } } }, { 0 } },
    { "Enter after the second of four", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'b', 'c', 'd', LEFT, LEFT, ENTER },
      { { { 'a', 10000 }, { 'b', 10350 } }, { { 'c', 10000 }, { 'd', 10350 } } }, { 0, -2304 } },
    { "spacing 50: one and a half heights", TEXT_ALIGN_LEFT, 0, 50, { 'a', ENTER, 'b' },
      { { { 'a', 10000 } }, { { 'b', 10000 } } }, { 0, -3456 } },
    { "spacing -100: lines on top of each other", TEXT_ALIGN_LEFT, 0, -100, { 'a', ENTER, 'b' },
      { { { 'a', 10000 } }, { { 'b', 10000 } } }, { 0, 0 } },
    { "Enter moves the lines below down", TEXT_ALIGN_LEFT, 0, 0, { 'a', ENTER, 'b', UP, ENTER },
      { { { 'a', 10000 } }, {}, { { 'b', 10000 } } }, { 0, -2304, -4608 } },
    { "Backspace at a line start joins", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'b', ENTER, 'c', 'd', HOME, BS },
      { { { 'a', 10000 }, { 'b', 10350 }, { 'c', 10800 }, { 'd', 11150 } } }, { 0 } },
    { "join pulls the lines below up", TEXT_ALIGN_LEFT, 0, 0, { 'a', ENTER, 'b', ENTER, 'c', UP, HOME, BS },
      { { { 'a', 10000 }, { 'b', 10350 } }, { { 'c', 10000 } } }, { 0, -2304 } },
    { "Backspace at the first line start does nothing", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'b', HOME, BS },
      { { { 'a', 10000 }, { 'b', 10350 } } }, { 0 } },
    { "Backspace closes the gap", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'b', 'c', LEFT, BS },
      { { { 'a', 10000 }, { 'c', 10350 } } }, { 0 } },
    { "Delete takes the glyph at the cursor", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'b', 'c', HOME, DEL },
      { { { 'b', 10000 }, { 'c', 10450 } } }, { 0 } },
    { "Delete at the line end does nothing", TEXT_ALIGN_LEFT, 0, 0, { 'a', DEL },
      { { { 'a', 10000 } } }, { 0 } },
    { "Ctrl+Left kerns from the cursor by 2% of M", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'b', 'c', HOME, RIGHT, CLEFT },
      { { { 'a', 10000 }, { 'b', 10330 }, { 'c', 10780 } } }, { 0 } },
    { "Ctrl+Right at the line end does nothing", TEXT_ALIGN_LEFT, 0, 0, { 'a', 'b', CRIGHT },
      { { { 'a', 10000 }, { 'b', 10350 } } }, { 0 } },
    { "centred line about the origin", TEXT_ALIGN_CENTER, 0, 0, Keys("ab"),
      { { { 'a', 9575 }, { 'b', 9925 } } }, { 0 } },
    { "centred Enter justifies both lines", TEXT_ALIGN_CENTER, 0, 0, { 'a', 'b', LEFT, ENTER },
      { { { 'a', 9800 } }, { { 'b', 9750 } } }, { 0, -2304 } },
    { "right aligned ends at the origin", TEXT_ALIGN_RIGHT, 0, 0, Keys("ab"),
      { { { 'a', 9200 }, { 'b', 9550 } } }, { 0 } },
    { "right aligned kerning", TEXT_ALIGN_RIGHT, 0, 0, { 'a', 'b', LEFT, CRIGHT },
      { { { 'a', 9180 }, { 'b', 9550 } } }, { 0 } },
    { "two contours, none, and characters outside the font", TEXT_ALIGN_LEFT, 0, 0, { 'o', '~', 200, 31, 'x' },
      { { { 'o', 10000 }, { '~', 10450 }, { 'x', 10800 } } }, { 0 } },
};

TEST_F(TextEntry, KeySequencesPlaceGlyphsAndKeepTheDisplay)
{
    // The cases share one world and one cache. The style has to be set before Begin, and each case
    // drops its lines at the end so that the next one starts from none.
    for (const EntryCase &c : EntryCases) {
        SCOPED_TRACE(c.name);
        Style().ts_align = c.align;
        Style().ts_tracking = c.tracking;
        Style().ts_spacing = c.spacing;
        Shown.clear();
        Begin();
        ExpectDisplayInStep("begin");
        Type(c.keys);
        EXPECT_EQ(c.want, Lines());
        // The second bound stops the loop when a case made too few lines. The layout comparison
        // above has then already failed, and no unused table entry is read.
        for (size_t i = 0; i < c.baselines.size() && (i32)i <= TextLastLine; i++)
            EXPECT_EQ(OriginY + c.baselines[i], TextLines[i].tl_words[TL_BASELINE]) << "line " << i;
        // Ending hides the caret; removing every glyph leaves the view as it was.
        ObjTextEntryAddLine(&vi);
        // The bound is exclusive here, unlike in Lines(), because ObjTextEntryAddLine has moved
        // TextLastLine past the typed lines. Drawing each glyph once more makes its count even, so
        // whatever stays odd was left on the view.
        for (i32 i = 0; i < TextLastLine; i++)
            for (ObjRecord *g = TextLines[i].tl_glyphs.ol_head; g; g = g->or_next)
                ObjTextDrawGlyph(g, &vi);
        EXPECT_TRUE(Odd(Shown).empty());
        ObjTextLinesReset(0);
    }
}

TEST_F(TextEntry, CaretFollowsTheCursorAndNothingBeforeACache)
{
    Begin();
    Type({ 'a', 'b' });
    i32 x, y;
    ObjTextCaretPos(&x, &y, &vi);
    EXPECT_EQ(10350 + 50 + 400, x);       // after the last glyph
    EXPECT_EQ(OriginY, y);
    Press(LEFT);
    ObjTextCaretPos(&x, &y, &vi);
    EXPECT_EQ(10350 + 50, x);             // the next glyph's left ink edge
    Press(ENTER);
    ObjTextCaretPos(&x, &y, &vi);
    EXPECT_EQ(OriginY - FontHeight, y);
    Press(UP);
    Press(END);
    EXPECT_EQ(0, TextCurLine);
    EXPECT_EQ(1, TextCursor);
    Press('x');
    Press(DOWN);
    EXPECT_EQ(1, TextCurLine);
    EXPECT_EQ(1, TextCursor);            // limited to the shorter line

    // With the flag clear, neither a character nor Enter may act: the last line stays 1.
    GlyphCacheBuilt = 0;
    Press('x');
    Press(ENTER);
    EXPECT_EQ(1, TextLastLine);
    GlyphCacheBuilt = 1;
}

TEST_F(TextEntry, EnterStopsAtTheLastLineAndFailuresAddNothing)
{
    Begin();
    // More presses than the line table takes; the extra ones must be ignored without moving
    // TextLastLine.
    for (int i = 0; i < 300; i++)
        Press(ENTER);
    EXPECT_EQ(TEXT_LAST_NEW_LINE, TextLastLine);
    ObjTextLinesReset(0);

    Shown.clear();
    Begin();
    Press('a');
    // Each pass makes a later allocation fail while an "o" with its two contours is inserted, so
    // the insertion is broken off at different stages. The line must still hold the "a" alone,
    // with the cursor after it.
    for (int nth = 1; nth <= 4; nth++) {
        SCOPED_TRACE(nth);
        ObjSetAllocFailure(nth);
        Press('o');
        ObjSetAllocFailure(0);
        EXPECT_EQ(1, TextLines[0].tl_words[TL_COUNT]);
        EXPECT_EQ(1, TextCursor);
    }
    // A failed insertion may not leave a glyph or a second caret drawn.
    ExpectDisplayInStep("after failures");
}

// ---- finishing, re-editing, restyling ------------------------------------------------

TEST_F(TextEntry, FinishMakesOneSelectedTextObjectWithUndo)
{
    ObjRecord *o = MakeText({ 'a', 'b', ENTER, 'c' });
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(OBJ_TEXT, o->or_kind);
    EXPECT_EQ(1, ObjSelectedCount);
    EXPECT_EQ(1, o->or_selected);
    EXPECT_EQ(0, TextEntryActiveFlag);
    ObjTextRecord *t = ObjTextOf(o);
    ASSERT_EQ(2, t->tr_lineCount);
    EXPECT_EQ(2, ObjTextListCount(&t->tr_lines[0].tl_glyphs));
    EXPECT_EQ(1, ObjTextListCount(&t->tr_lines[1].tl_glyphs));
    // The stored origin is the point where entry began, not the left edge of the ink, which lies
    // 50 further right.
    EXPECT_EQ(OriginX, t->tr_style.tsb_origin[0]);
    EXPECT_EQ(72, t->tr_style.tsb_style.ts_pointSize);
    // The box spans the glyphs' ink.
    EXPECT_EQ(OriginX + Lsb, o->or_baseBox[0]);
    EXPECT_EQ(10350 + Lsb + 400, o->or_baseBox[2]);
    // Object y grows upwards, so the lower edge comes from "c" on the second line, 8000 - 2304 =
    // 5696, and the upper edge from the first line, 8000 + 1500 = 9500.
    EXPECT_EQ(OriginY - FontHeight, o->or_baseBox[1]);
    EXPECT_EQ(OriginY + 1500, o->or_baseBox[3]);
    EXPECT_EQ(1, w->ow_active.os_undoPresent);
    ObjUndoSwap(&vi);
    EXPECT_EQ(0, Count());
}

TEST_F(TextEntry, FinishingSpacesOnlyMakesNothing)
{
    // Spaces have a box contour in this font, so it is the character and not a missing outline
    // that makes the text count as empty. No undo record may be made either.
    MakeText(Keys("   "));
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, w->ow_active.os_undoPresent);
    EXPECT_EQ(0, ObjSelectedCount);
}

TEST_F(TextEntry, FinishOnAHiddenLockedLayerShowsIt)
{
    LayerTable *lt = LayerTableOf(&vi);
    // A reference into the table, so the check at the end sees the flags as the finish left them.
    LayerRecord &r = lt->lt_records[lt->lt_active];
    r.lr_flags &= ~(u32)(LAYER_VISIBLE | LAYER_EDITABLE);
    ASSERT_NE(nullptr, MakeText(Keys("a")));
    EXPECT_EQ((u32)(LAYER_VISIBLE | LAYER_EDITABLE), r.lr_flags & (LAYER_VISIBLE | LAYER_EDITABLE));
}

TEST_F(TextEntry, LassoTextBecomesOneLassoPerVisibleGlyph)
{
    ObjWorldFree(w);
    // The fixture's pointer and vi must both take the new world: Count reads the first, and
    // closing the image uses the second.
    w = ObjWorldNew(1);
    vi.vi_objWorld = w;
    vi.vi_windowFlags = VIWIN_ACTIVE;
    ObjWorldSyncView(&vi);
    MakeText(Keys("a b~c"));
    // Five characters make three objects: the space is left out although it has a contour here,
    // and the tilde because it has none.
    EXPECT_EQ(3, Count());
    EXPECT_EQ(0, ObjSelectedCount);
    EXPECT_EQ(nullptr, ObjCurrent);
    for (ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next) {
        EXPECT_EQ(0, o->or_selected);
        EXPECT_NE(OBJ_TEXT, o->or_kind);
    }
}

// Where a glyph's corner lands in the world, through the text's transform.
std::pair<i32, i32> WorldCorner(ObjRecord *text, ObjRecord *g)
{
    // Composes the text's transform with a copy of the glyph's own and sends the lower left corner
    // of the glyph's box through the result. Neither record is changed, so it can be called before
    // and after an edit.
    ObjTransform inner = *g->or_transform, t;
    XformCompose(&t, text->or_transform, &inner);
    double s = 0, c = 1;
    AngleSinCos(t.ot_angle, &s, &c);
    i32 x = g->or_baseBox[0], y = g->or_baseBox[1];
    XformApply(&t, &x, &y, s, c);
    return { x, y };
}

TEST_F(TextEntry, ReEditOfARotatedTextKeepsUntouchedGlyphsInPlace)
{
    ObjRecord *o = MakeText(Keys("abc"));
    ASSERT_NE(nullptr, o);
    o->or_transform->ot_angle = 450;
    // Half as wide again with the height unchanged, so the glyphs must survive a rotation together
    // with an uneven scale. The transform is written directly, which is why the bounds and the
    // selection frame are computed again below.
    o->or_transform->ot_width = o->or_transform->ot_width0 * 3 / 2;
    ObjComputeBounds(o, o->or_transform, &vi);
    SelectionFrameUpdate(0, &vi);
    std::vector<std::pair<i32, i32>> before;
    for (ObjRecord *g = ObjTextOf(o)->tr_lines[0].tl_glyphs.ol_head; g; g = g->or_next)
        before.push_back(WorldCorner(o, g));

    // A tool other than the text tool, so that the switch to 2109 during the edit and the return
    // to 2120 afterwards both show.
    DrawToolIdPtr = 2120;
    ASSERT_EQ(1, EditBegin());
    EXPECT_EQ(2109, DrawToolIdPtr);
    EXPECT_EQ(1, TextReEdit);
    EXPECT_EQ(450, TextEditTransform.ot_angle);
    for (int k : std::vector<int>{ END, 'd', ENTER, 'e' })
        Press(k);
    ObjTextCommand(6186, &vi);
    EXPECT_EQ(2120, DrawToolIdPtr);
    ASSERT_EQ(o, ObjCurrent);
    ObjTextRecord *t = ObjTextOf(o);
    ASSERT_EQ(2, t->tr_lineCount);
    ASSERT_EQ(4, ObjTextListCount(&t->tr_lines[0].tl_glyphs));
    size_t i = 0;
    // Stops after the three glyphs noted before the edit; the added "d" has no earlier place to
    // compare with.
    for (ObjRecord *g = t->tr_lines[0].tl_glyphs.ol_head; g && i < before.size(); g = g->or_next, i++) {
        const auto now = WorldCorner(o, g);
        // Going through the rotated transform and back rounds the coordinates. Three units are
        // under a tenth of a pixel at 32 units a pixel.
        EXPECT_NEAR(before[i].first, now.first, 3) << i;
        EXPECT_NEAR(before[i].second, now.second, 3) << i;
    }
    EXPECT_EQ(1, Count());
}

TEST_F(TextEntry, ReEditDeletingEveryGlyphDeletesTheText)
{
    ASSERT_NE(nullptr, MakeText(Keys("ab")));
    ASSERT_EQ(1, EditBegin());
    Type({ END, BS, BS });
    ObjTextCommand(6186, &vi);
    EXPECT_EQ(0, Count());
    EXPECT_EQ(nullptr, ObjCurrent);
    EXPECT_EQ(0, ObjSelectedCount);
    // The text was saved before it was deleted, so one undo brings it back.
    ObjUndoSwap(&vi);
    EXPECT_EQ(1, Count());
}

TEST_F(TextEntry, ReEditSwapsTheStyleAndRestoresIt)
{
    ObjRecord *o = MakeText(Keys("ab"));
    ASSERT_NE(nullptr, o);
    // Makes the working style differ from the text in size and face, so the edit has to swap in
    // the text's own and put these back afterwards.
    Style().ts_pointSize = 36;
    std::strcpy(TextWorkStyle.tsb_font.tf_faceName, "Wide");
    BuildFakeCache();
    ASSERT_EQ(1, EditBegin());
    EXPECT_STREQ("Narrow", TextWorkStyle.tsb_glyphFace);
    EXPECT_EQ(72, TextWorkStyle.tsb_style.ts_pointSize);
    Type({ END, 'c' });
    // Typed in the text's own font: c follows b at b's right edge.
    EXPECT_EQ(10350 + Lsb + 400, TextLines[0].tl_glyphs.ol_tail->or_transform->ot_transX);
    ObjTextCommand(6186, &vi);
    EXPECT_STREQ("Wide", TextWorkStyle.tsb_glyphFace);
    // The scale shows that the wide glyphs were really built again, not just their name put back.
    EXPECT_EQ(2, WidthScale);
}

TEST_F(TextEntry, RestyleSetsEveryGlyphAgainInTheNewStyle)
{
    ObjRecord *o = MakeText({ 'a', 'b', ENTER, 'c', ENTER, ' ', 'd' });
    ASSERT_NE(nullptr, o);
    // Kept for their addresses alone: the restyled text must consist of new records and share none
    // with the old lists.
    std::vector<ObjRecord *> old;
    for (i32 i = 0; i < 3; i++)
        for (ObjRecord *g = ObjTextOf(o)->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next)
            old.push_back(g);
    Style().ts_tracking = 100;
    std::strcpy(TextWorkStyle.tsb_font.tf_faceName, "Wide");
    BuildFakeCache();
    // The restyle lays the text out again from its characters. The line breaks, the leading space
    // of the third line and the origin have to stay, while tracking and face come from the current
    // style.
    ASSERT_EQ(1, ObjTextRestyle(&vi));
    ObjTextRecord *t = ObjTextOf(o);
    ASSERT_EQ(3, t->tr_lineCount);
    EXPECT_EQ(OriginX, t->tr_style.tsb_origin[0]);
    EXPECT_EQ(OriginY, t->tr_style.tsb_origin[1]);
    EXPECT_EQ(100, t->tr_style.tsb_style.ts_tracking);
    EXPECT_STREQ("Wide", t->tr_style.tsb_glyphFace);
    EXPECT_STREQ("Wide", t->tr_style.tsb_font.tf_faceName);
    std::string chars;
    for (i32 i = 0; i < 3; i++) {
        for (ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next) {
            chars += (char)g->or_glyphChar;
            for (ObjRecord *p : old)
                EXPECT_NE(p, g);
        }
        chars += '|';
    }
    EXPECT_EQ("ab|c| d|", chars);
    // Wide a (600) and a track of half the wide M (1000).
    EXPECT_EQ(OriginX + Lsb + 600 + 1000, t->tr_lines[0].tl_glyphs.ol_tail->or_transform->ot_transX);
    EXPECT_EQ(1, ObjSelectedCount);
}

TEST_F(TextEntry, PickStyleTakesTheTextsStyleButKeepsTheCache)
{
    Style().ts_align = TEXT_ALIGN_RIGHT;
    Style().ts_spacing = 20;
    ObjRecord *o = MakeText(Keys("a"));
    ASSERT_NE(nullptr, o);
    Style().ts_align = TEXT_ALIGN_LEFT;
    Style().ts_spacing = 0;
    Style().ts_pointSize = 10;
    std::strcpy(TextWorkStyle.tsb_font.tf_faceName, "Wide");
    BuildFakeCache();
    // Command 2144 copies alignment, spacing and size from the selected text into the settings.
    // The glyph cache stays with the wide face, although the text was made in the narrow one.
    ObjTextCommand(2144, &vi);
    EXPECT_EQ(TEXT_ALIGN_RIGHT, Style().ts_align);
    EXPECT_EQ(20, Style().ts_spacing);
    EXPECT_EQ(72, Style().ts_pointSize);
    EXPECT_STREQ("Wide", TextWorkStyle.tsb_glyphFace);
    ObjDeselectAll(&vi);
    Begin();
    Press('a');
    // Right aligned, in the wide glyphs: ends at the origin.
    EXPECT_EQ(OriginX - Lsb - 600, TextLines[0].tl_glyphs.ol_head->or_transform->ot_transX);
}

TEST_F(TextEntry, RecordsTheTableCannotHoldAreRefused)
{
    ObjRecord *o = MakeText({ 'a', ENTER, 'b' });
    ASSERT_NE(nullptr, o);
    ObjTextRecord *t = ObjTextOf(o);
    ObjTextLine *lines = t->tr_lines;
    // No lines at all, and two counts above what the table takes. Both the edit and the restyle
    // must refuse before entry becomes active.
    const i32 counts[] = { 0, 257, 100000 };
    for (i32 n : counts) {
        SCOPED_TRACE(n);
        t->tr_lineCount = n;
        EXPECT_EQ(0, ObjTextEditBegin(&vi));
        EXPECT_EQ(0, ObjTextRestyle(&vi));
        EXPECT_EQ(0, TextEntryActiveFlag);
    }
    // The true count and array go back before the record is used again, as the next edit walks
    // them.
    t->tr_lineCount = 2;
    t->tr_lines = lines;
    // A stored count unlike its list: the list decides.
    t->tr_lines[0].tl_words[TL_COUNT] = 1000;
    t->tr_lines[1].tl_words[TL_COUNT] = -5;
    ASSERT_EQ(1, EditBegin());
    // Each list holds one glyph, so the counts 1000 and -5 must have been replaced by counting.
    // The finish then writes the true count into the object.
    EXPECT_EQ(1, TextLines[0].tl_words[TL_COUNT]);
    EXPECT_EQ(1, TextLines[1].tl_words[TL_COUNT]);
    ObjTextCommand(6186, &vi);
    EXPECT_EQ(1, ObjTextOf(o)->tr_lines[0].tl_words[TL_COUNT]);
}

TEST_F(TextEntry, CommitWithAZeroCreationSizeTakesTheNewBox)
{
    ObjRecord *o = MakeText(Keys("ab"));
    ASSERT_NE(nullptr, o);
    ObjTransform &x = *o->or_transform;
    // The ratio of size to creation size is the text's scale, so a creation size of 0 leaves no
    // scale to work out. The huge current size is close to the i32 limit and must not be carried
    // into the result.
    x.ot_height0 = x.ot_width0 = 0;
    x.ot_height = x.ot_width = 2000000000;
    ASSERT_EQ(1, EditBegin());
    Type({ END, 'c' });
    ObjTextCommand(6186, &vi);
    // With "c" added at origin 10800 the ink runs from 10050 to 11150, so the expected width is
    // 1100 and the height 1500.
    const i32 *b = o->or_baseBox;
    EXPECT_EQ(b[2] - b[0], x.ot_width0);
    EXPECT_EQ(b[2] - b[0], x.ot_width);
    EXPECT_EQ(b[3] - b[1], x.ot_height0);
    EXPECT_EQ(b[3] - b[1], x.ot_height);
}

TEST_F(TextEntry, RefusedCheckpointKeepsTheText)
{
    ObjRecord *o = MakeText(Keys("ab"));
    ASSERT_NE(nullptr, o);
    ASSERT_EQ(1, EditBegin());
    Type({ END, BS });
    // Armed after the typing, so the first allocation of the commit is the one that fails. The
    // commit returns 0 and the object keeps both glyphs, although "b" was already gone from the
    // edited lines. The re-edit ends all the same.
    ObjSetAllocFailure(1);
    EXPECT_EQ(0, ObjTextEditCommit(1, &vi));
    ObjSetAllocFailure(0);
    EXPECT_EQ(2, ObjTextListCount(&ObjTextOf(o)->tr_lines[0].tl_glyphs));
    EXPECT_EQ(0, TextReEdit);
    EXPECT_EQ(1, Count());
}

} // namespace
