// The display pipeline through a recording renderer: order across layers
// and passes, hidden layers, culling, Escape, outline view, joined objects
// and the growing joined queues, measuring, and the layer queries.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "common/drawimage.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/render/objrow.h"
#include "objects/render/objxor.h"
#include "objects/model/layertable.h"
#include "shell/report.h"

namespace {

// Holds one call of the render hook as it stood when the pipeline made it. Render fills it, and
// the tests read the list after ObjDisplayAll returns. The nib, fill, shadow and mask values are
// copied because the pipeline changes them between calls and puts them back at the end. Only attr
// stays a pointer, so that a test can tell whose attributes were handed over.
struct Call {
    const ObjRecord *object;
    int shadowPass;
    i32 contours;
    int unionFlag;
    int outlineOnly;
    const ObjAttributes *attr;
    i32 nib, fill;
    u8 shadowOn;
    int glyphMode;
    u8 maskBuilding, masked, inverted;
};

// The recordings live outside the fixture because the hooks are plain functions and captureless
// lambdas with no way to reach a test object. SetUp must therefore empty them, or one test would
// count the calls of another.
std::vector<Call> Calls;
std::vector<const ObjRecord *> Outlines;
std::vector<std::string> Boxes;
int EscAfter = -1;          // Escape answers 1 at this poll (0-based); -1 never
int Polls;
const ObjRecord *FailOn;
int Invalidated, GridDrawn, RowsBegun, RowsEnded;

// Stands in for the real renderer and draws nothing. The call is recorded before the result is
// chosen, so an object that fails through FailOn still appears in Calls.
int Render(ContourList c, ObjAttributes *a, int, PolyRect *, int, int unionFlag, VirtualImage *, ObjRecord *o,
           int, const ObjTransform *)
{
    // The list carries no count: it ends at the first entry whose ce_points is null.
    i32 n = 0;
    while (c[n].ce_points)
        n++;
    const ObjRowState *rs = ObjRowStateGet();
    Calls.push_back({ o, ObjDisplayStateGet()->ds_shadowPass, n, unionFlag, a->oa_outlineOnly, a, a->oa_nibShape,
                      a->oa_fillKind, a->oa_shadowOn, ObjDisplayStateGet()->ds_glyphMode, rs->ors_maskBuilding,
                      rs->ors_masked, rs->ors_maskInverted });
    return o == FailOn ? 0 : 1;
}

int Outline(ObjRecord *o, const ObjTransform *, VirtualImage *)
{
    Outlines.push_back(o);
    return 1;
}

// Compares before counting up, so EscAfter = 1 lets the first poll pass and cancels at the second.
// Polls starts at 0 and only rises, which is why -1 never matches.
int Esc(VirtualImage *) { return Polls++ == EscAfter; }
// Answers OK at once, so no dialog can hold up the run. A null text is stored as an empty string,
// because a std::string must not be built from a null pointer.
int Box(PvHandle, const char *text, const char *, u32) { Boxes.push_back(text ? text : ""); return PV_IDOK; }

// Gives each test an open world on a 1000 by 500 view with three layers, and recorders in place of
// the display services. Tests add objects, call ObjDisplayAll and compare the recordings.
class Display : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;
    MessageBoxSeamFn savedBox = nullptr;

    void SetUp() override {
        Calls.clear();
        Outlines.clear();
        Boxes.clear();
        EscAfter = -1;
        Polls = 0;
        FailOn = nullptr;
        Invalidated = GridDrawn = RowsBegun = RowsEnded = 0;
        savedBox = MessageBoxSeam;
        MessageBoxSeam = Box;
        // The reset has to come before the hooks are set, since it puts the default services back
        // and would drop them.
        ObjDisplayServicesReset();
        ObjDisplay.ds_render = Render;
        ObjDisplay.ds_outline = Outline;
        ObjDisplay.ds_escPressed = Esc;
        ObjDisplay.ds_invalidate = [](VirtualImage *, const PolyRect *) { Invalidated++; };
        ObjDisplay.ds_gridGuides = [](VirtualImage *, const PolyRect *) { GridDrawn++; };
        ObjDisplay.ds_rowsBegin = [](VirtualImage *, const PolyRect *) { RowsBegun++; return 1; };
        ObjDisplay.ds_rowsEnd = [](VirtualImage *) { RowsEnded++; };
        // At this size the clip's right edge is 999, and y is turned over on the screen: image row
        // 20 is drawn at window row 499 - 20 = 479.
        w = DrawWorldOpen(&vi, 1000, 500, VIWIN_DRAW);
        ASSERT_EQ(1, LayerTablesCreate(&vi, 1));
        LayerAdd(&vi, nullptr, LAYER_ALL);      // id 2 on top of id 1
        LayerAdd(&vi, nullptr, LAYER_ALL);      // id 3 on top
    }
    // The services and the message box seam are global, so they are put back here for whatever
    // test runs next in the same program.
    void TearDown() override {
        ObjWorldFree(w);
        LayerTablesCreate(&vi, 0);
        ObjDisplayServicesReset();
        MessageBoxSeam = savedBox;
    }

    // A rectangle of image pixels (x0, y0)-(x1, y1) on a layer.
    ObjRecord *Rect(i32 x0, i32 y0, i32 x1, i32 y1, i32 layer, bool add = true) {
        ObjRecord *o = ObjNew();
        o->or_kind = OBJ_RECT;
        o->or_layer = layer;
        // The corners are converted in place from pixels to object units through the view's
        // current mapping, so the world must be open before a rectangle is made.
        ObjView v;
        ObjViewOf(&vi, &v);
        ImageToObj(&x0, &y0, &v);
        ImageToObj(&x1, &y1, &v);
        const ObjRect box = { x0, y0, x1, y1 };
        ObjSetBoxGeometry(o, &box);
        // Records are chained through their own or_next, so one can sit in one list at a time.
        // Pass false for a rectangle that will become a member or a glyph.
        if (add)
            ObjListAppend(&w->ow_active.os_objects, o);
        return o;
    }
    // Builds a container around members that are in no list yet, keeping their order. Tests that
    // need a group or a cropped object change or_kind afterwards.
    ObjRecord *Joined(std::vector<ObjRecord *> members, u32 sub, i32 layer) {
        ObjRecord *o = ObjNew();
        o->or_kind = OBJ_JOINED;
        o->or_subFlags = sub;
        o->or_layer = layer;
        ObjMembersSet(o);
        const ObjRect unit = { -1, -1, 1, 1 };
        XformInit(o->or_transform, &unit);
        // Current size equal to the starting size, with the centre at 0, leaves the members where
        // their own coordinates put them.
        o->or_transform->ot_width = o->or_transform->ot_width0;
        o->or_transform->ot_height = o->or_transform->ot_height0;
        o->or_transform->ot_centreX = o->or_transform->ot_centreY = 0;
        for (ObjRecord *m : members)
            ObjListAppend(ObjMembers(o), m);
        return o;
    }
    // A text of one line, with no glyphs yet, on layer 1.
    static ObjRecord *OneLineText() {
        ObjRecord *text = ObjNew();
        text->or_kind = OBJ_TEXT;
        text->or_layer = 1;
        const ObjRect unit = { -1, -1, 1, 1 };
        XformInit(text->or_transform, &unit);
        text->or_transform->ot_centreX = text->or_transform->ot_centreY = 0;
        ObjTextRecord *t = (ObjTextRecord *)ObjAlloc(sizeof(ObjTextRecord));
        t->tr_lineCount = 1;
        t->tr_lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine));
        text->or_geometry = t;
        return text;
    }
    // Returns a reference so that tests can switch flags in the table itself. The index is used
    // unchecked, so the id must be that of an existing layer.
    LayerRecord &LayerOf(i32 id) { return LayerTableOf(&vi)->lt_records[LayerIndexOf(&vi, id)]; }
};

// Objects are made on layers 3, 1, 2, 1, so the drawing order is b, d, c, a: layers from the
// bottom up, and list order within a layer. The whole shadow pass is finished before the second
// pass starts.
TEST_F(Display, LayersBottomFirstInTwoPasses)
{
    ObjRecord *a = Rect(10, 10, 50, 50, 3), *b = Rect(20, 20, 60, 60, 1), *c = Rect(30, 30, 70, 70, 2),
              *d = Rect(40, 40, 80, 80, 1);
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    const ObjRecord *want[] = { b, d, c, a };
    ASSERT_EQ(8u, Calls.size());
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < 4; i++) {
            // Entries 0 to 3 belong to the shadow pass and 4 to 7 to the second, so object c in
            // the second pass is entry 1 * 4 + 2 = 6.
            EXPECT_EQ(want[i], Calls[pass * 4 + i].object) << pass << " " << i;
            EXPECT_EQ(pass == 0, Calls[pass * 4 + i].shadowPass != 0);
        }
    EXPECT_EQ(1, RowsBegun);
    EXPECT_EQ(1, RowsEnded);
    EXPECT_EQ(0, ObjDisplayStateGet()->ds_shadowPass);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(Display, HiddenLayersAreSkippedAndAllHiddenSucceeds)
{
    Rect(10, 10, 50, 50, 3);
    ObjRecord *b = Rect(20, 20, 60, 60, 1);
    Rect(30, 30, 70, 70, 2);
    LayerOf(3).lr_flags &= ~(u32)LAYER_VISIBLE;
    LayerOf(2).lr_flags &= ~(u32)LAYER_VISIBLE;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    // One visible object gives two calls, one for each pass.
    ASSERT_EQ(2u, Calls.size());
    EXPECT_EQ(b, Calls[0].object);
    EXPECT_EQ(b, Calls[1].object);
    // With no visible layer left there is nothing to draw, which counts as success and not as a
    // failure.
    LayerOf(1).lr_flags &= ~(u32)LAYER_VISIBLE;
    Calls.clear();
    EXPECT_EQ(1, ObjDisplayAll(&vi, 0));
    EXPECT_TRUE(Calls.empty());
}

TEST_F(Display, CullingByBoxAndRenderMargin)
{
    ObjRecord *inside = Rect(10, 10, 50, 50, 1);
    // Starts 5 pixels past the last visible column, 999, so the box alone would cull it. Only the
    // wide nib set below brings it into the drawing.
    ObjRecord *near = Rect(1004, 10, 1200, 50, 1);    // within its margin of the view's right edge
    ObjRecord *far = Rect(2000, 10, 2100, 50, 1);
    near->or_attr->oa_nibWidth = near->or_attr->oa_nibHeight = 200;   // margin > 4 pixels
    ObjDisplayAll(&vi, 0);                  // the first display computes the boxes
    Calls.clear();
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    // Shadow pass calls are left out so that each drawn object is listed once.
    std::vector<const ObjRecord *> drawn;
    for (const Call &c : Calls)
        if (!c.shadowPass)
            drawn.push_back(c.object);
    EXPECT_EQ((std::vector<const ObjRecord *>{ inside, near }), drawn);
    (void)far;
    // A narrowed redraw draws only what meets it.
    Calls.clear();
    // The rectangle narrows the clip for this redraw only. The full clip must return afterwards,
    // or later displays would leave out objects that are in view.
    const ObjRect r = { 0, 0, 2000, 2000 };   // object space: around the first object only
    ObjRedrawRect(&r, &vi);
    ASSERT_FALSE(Calls.empty());
    for (const Call &c : Calls) {
        EXPECT_EQ(inside, c.object);
    }
    EXPECT_EQ(999, w->ow_clip.right);          // the clip is back
}

TEST_F(Display, EscapeInTheFirstPassEndsEverything)
{
    Rect(10, 10, 50, 50, 1);
    Rect(20, 20, 60, 60, 2);
    Rect(30, 30, 70, 70, 3);
    // The first poll passes and one object is drawn; the second poll cancels before the next
    // object. The single call, still in the shadow pass, shows that Escape is polled between
    // objects and that the second pass is not entered.
    EscAfter = 1;
    EXPECT_EQ(0, ObjDisplayAll(&vi, 0));
    ASSERT_EQ(1u, Calls.size());
    EXPECT_EQ(1, Calls[0].shadowPass);
    EXPECT_TRUE(Boxes.empty());             // silent on the screen
    // The row bracket is closed on the cancelled path too.
    EXPECT_EQ(1, RowsEnded);
    // While rendering into the image the cancel is reported.
    Calls.clear();
    // Without this the counter would already be past EscAfter, and the second display would run to
    // its end.
    Polls = 0;
    w->ow_renderIntoImage = 1;
    EXPECT_EQ(0, ObjDisplayAll(&vi, 0));
    EXPECT_EQ(1u, Calls.size());
    EXPECT_EQ(1u, Boxes.size());
    // A failing object ends the display with failure.
    w->ow_renderIntoImage = 0;
    EscAfter = -1;
    Calls.clear();
    // The second object in the list is on layer 2 and so is drawn second. Two calls are recorded,
    // the good one and the failing one, and the third object is never reached.
    FailOn = w->ow_active.os_objects.ol_head->or_next;
    EXPECT_EQ(0, ObjDisplayAll(&vi, 0));
    EXPECT_EQ(2u, Calls.size());
}

TEST_F(Display, OutlineViewSkipsTheShadowPassAndNeverPolls)
{
    ObjRecord *a = Rect(10, 10, 50, 50, 2), *b = Rect(20, 20, 60, 60, 1);
    w->ow_outlineView = 1;
    // Escape would answer 1 at the very first poll, so a display that succeeds cannot have polled.
    EscAfter = 0;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ((std::vector<const ObjRecord *>{ b, a }), Outlines);
    EXPECT_EQ(0, Polls);
    EXPECT_EQ(0, RowsBegun);
}

// The inner join adds two contours and the loose rectangle one, so the renderer gets a single list
// of three under the outer object. The union flag is the outer object's; the inner one has none.
TEST_F(Display, NestedJoinsRenderOnceWithAllMembers)
{
    ObjRecord *inner = Joined({ Rect(10, 10, 20, 20, 1, false), Rect(30, 30, 40, 40, 1, false) }, 0, 1);
    ObjRecord *outer = Joined({ inner, Rect(50, 50, 60, 60, 1, false) }, OBJ_SUB_UNION, 1);
    ObjListAppend(&w->ow_active.os_objects, outer);
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    ASSERT_EQ(2u, Calls.size());            // once per pass
    for (const Call &c : Calls) {
        EXPECT_EQ(outer, c.object);
        EXPECT_EQ(3, c.contours);
        EXPECT_EQ(1, c.unionFlag);
        EXPECT_EQ(0, c.outlineOnly);
    }
    // Nesting must be back at 0, or the next display would start as if it were inside a join. The
    // members' polygons are gone as well once the outer object is drawn.
    EXPECT_EQ(0, ObjDisplayStateGet()->ds_joinedNesting);
    EXPECT_EQ(nullptr, ObjMembers(inner)->ol_head->or_polygons);
}

TEST_F(Display, JoinedQueuesGrowPastTheirFirstSize)
{
    std::vector<ObjRecord *> members;
    // The remainders keep every rectangle in view, with x at most 899 + 5 = 904 and y at most 399
    // + 5 = 404, so none can be missing through culling.
    for (int i = 0; i < 5000; i++)
        members.push_back(Rect(i % 900, i % 400, i % 900 + 5, i % 400 + 5, 1, false));
    ObjListAppend(&w->ow_active.os_objects, Joined(members, 0, 1));
    w->ow_outlineView = 0;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    ASSERT_EQ(2u, Calls.size());
    // Entry 1 is the second pass, and all 5000 contours arrive in one call.
    EXPECT_EQ(5000, Calls[1].contours);
}

TEST_F(Display, EmptyWorldInvalidatesAndDrawsTheGrid)
{
    EXPECT_EQ(1, ObjDisplayAll(&vi, 0));
    EXPECT_EQ(1, Invalidated);
    EXPECT_EQ(1, GridDrawn);
    // With no objects the display ends before the row bracket is opened.
    EXPECT_EQ(0, RowsBegun);
}

TEST_F(Display, ComputeBoundsMeasuresWithoutDrawing)
{
    ObjRecord *o = Rect(100, 50, 300, 150, 1);
    // Angles are in tenths of a degree, so 900 is the quarter turn.
    o->or_transform->ot_angle = 900;
    ASSERT_EQ(1, ObjComputeBounds(o, o->or_transform, &vi));
    EXPECT_TRUE(Calls.empty());
    // A quarter turn about the centre swaps the extents.
    const i32 *d = o->or_displayBox, *b = o->or_baseBox;
    // The base box is unaffected by the turn; only the display box follows it.
    EXPECT_EQ(-10000, b[0]);
    EXPECT_EQ(10000, b[3]);
    // The rectangle is 200 by 100 pixels, so the turned box is as wide as the object is high. The
    // tolerance of 2 units allows for rounding.
    EXPECT_NEAR((double)(d[2] - d[0]), (double)o->or_transform->ot_height, 2);
    EXPECT_NEAR((double)(d[3] - d[1]), (double)o->or_transform->ot_width, 2);
    // Measuring builds polygons but must leave none behind, and must switch its mode off again, or
    // the next display would measure instead of drawing.
    EXPECT_EQ(nullptr, o->or_polygons);
    EXPECT_EQ(0, ObjDisplayStateGet()->ds_measureMode);
}

TEST_F(Display, OpenPathsAreOutlineOnly)
{
    ObjRecord *o = ObjNew();
    o->or_kind = OBJ_OPEN_PATH;
    o->or_layer = 1;
    const ObjNode n[2] = { { 0, 0, 0, 0, 0, 0, 0 }, { 5000, 5000, 5000, 5000, 5000, 5000, 0 } };
    ObjPathSet(o, n, 2);
    const ObjRect unit = { 0, 0, 1, 1 };
    XformInit(o->or_transform, &unit);
    ObjListAppend(&w->ow_active.os_objects, o);
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    ASSERT_FALSE(Calls.empty());
    // The flag is read from the attributes handed to the renderer. The joined rectangles above
    // arrive with 0, so it is the open path that sets it.
    EXPECT_EQ(1, Calls.back().outlineOnly);
}

TEST_F(Display, LayerQueriesAndSortByLayer)
{
    ObjRecord *a = Rect(1, 1, 2, 2, 3), *b = Rect(1, 1, 2, 2, 1), *c = Rect(1, 1, 2, 2, 2), *d = Rect(1, 1, 2, 2, 1);
    ObjSortByLayer(&vi);
    std::vector<const ObjRecord *> order;
    for (ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next)
        order.push_back(o);
    // The sort is stable: b and d share layer 1 and keep their order. The tail has to follow as
    // well, because appending relies on it.
    EXPECT_EQ((std::vector<const ObjRecord *>{ b, d, c, a }), order);
    EXPECT_EQ(a, w->ow_active.os_objects.ol_tail);
    EXPECT_EQ(3, ObjTopUsedLayer(&vi));
    EXPECT_EQ(3, ObjTopUsableLayer(&vi));
    EXPECT_EQ(1, ObjBottomUsableLayer(&vi));
    // Usable means both visible and editable. Layer 3 stays visible but cannot be edited and layer
    // 1 is hidden, so layer 2 is both the top and the bottom usable layer.
    LayerOf(3).lr_flags &= ~(u32)LAYER_EDITABLE;
    LayerOf(1).lr_flags &= ~(u32)LAYER_VISIBLE;
    EXPECT_EQ(2, ObjTopUsableLayer(&vi));
    EXPECT_EQ(2, ObjBottomUsableLayer(&vi));
    EXPECT_EQ(1, ObjLayerVisible(3, &vi));
    EXPECT_EQ(0, ObjLayerUsable(3, &vi));
    EXPECT_EQ(0, ObjLayerVisible(1, &vi));
    // An id that no layer has counts as not visible.
    EXPECT_EQ(0, ObjLayerVisible(9, &vi));
    // Static because a captureless lambda can reach it only that way. It is set to 0 separately,
    // since a static's initial value applies just once when tests are repeated.
    static int deselected;
    deselected = 0;
    ObjDisplay.ds_deselectAll = [](VirtualImage *) { deselected++; };
    // Layer 2 is visible and editable, so this selection stays. The one on layer 3 below is
    // dropped although that layer is visible, because it cannot be edited.
    c->or_selected = 1;
    ObjDeselectHiddenLayers(&vi);
    EXPECT_EQ(0, deselected);
    a->or_selected = 1;
    ObjDeselectHiddenLayers(&vi);
    EXPECT_EQ(1, deselected);
}

TEST_F(Display, TextsLendTheirAttributesAndSkipSpaces)
{
    ObjRecord *text = OneLineText();
    ObjTextRecord *t = ObjTextOf(text);
    std::vector<ObjRecord *> glyphs;
    for (char c : std::string("a b")) {
        // Glyphs lie 20 pixels apart and are 15 wide, so they cover x from 10 to 25, 30 to 45 and
        // 50 to 65. The space has a real box too, so it is skipped for its character and not for
        // being empty.
        ObjRecord *g = Rect(10 + 20 * (i32)glyphs.size(), 10, 25 + 20 * (i32)glyphs.size(), 30, 1, false);
        g->or_glyphChar = (u8)c;
        ObjListAppend(&t->tr_lines[0].tl_glyphs, g);
        glyphs.push_back(g);
    }
    ObjAttributes *a = text->or_attr;
    a->oa_shadowOn = 1;                      // cast on the background: drawn in the first pass
    ObjListAppend(&w->ow_active.os_objects, text);
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    // Pass 1: the shadow of a and b; pass 2: the fill (no nib, no shadow)
    // of both, then the edge (no fill) of both.
    ASSERT_EQ(6u, Calls.size());
    const ObjRecord *order[6] = { glyphs[0], glyphs[2], glyphs[0], glyphs[2], glyphs[0], glyphs[2] };
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i], Calls[i].object);
        EXPECT_EQ(a, Calls[i].attr);           // the text's attributes, lent
        EXPECT_EQ(1, Calls[i].glyphMode);
        EXPECT_EQ(i < 2, Calls[i].shadowPass != 0);
    }
    EXPECT_EQ(1, Calls[0].shadowOn);
    // The pipeline switches parts of the shared attributes off for each round of glyphs. The
    // recorded values show this, while the attributes themselves are whole again afterwards.
    EXPECT_EQ(OBJ_NIB_NONE, Calls[2].nib);
    EXPECT_EQ(0, Calls[2].shadowOn);
    EXPECT_EQ(OBJ_FILL_NONE, Calls[4].fill);
    EXPECT_EQ(OBJ_NIB_OVAL, Calls[4].nib);
    // Every attribute is back, the glyphs own theirs again, and the space
    // adds nothing to the text's box.
    EXPECT_EQ(OBJ_NIB_OVAL, a->oa_nibShape);
    EXPECT_EQ(OBJ_FILL_SOLID, a->oa_fillKind);
    EXPECT_EQ(1, a->oa_shadowOn);
    EXPECT_NE(a, glyphs[0]->or_attr);
    EXPECT_EQ(glyphs[0]->or_displayBox[0], text->or_displayBox[0]);
    EXPECT_EQ(glyphs[2]->or_displayBox[2], text->or_displayBox[2]);
    EXPECT_EQ(0, ObjDisplayStateGet()->ds_glyphMode);
    // Edge under fill draws the edge first; a shadow cast on the objects
    // comes only in the second pass, drawn as a shadow pass of its own.
    Calls.clear();
    // With the edge under the fill the last two rounds change places: calls 2 and 3 have no fill,
    // calls 4 and 5 have no nib.
    a->oa_edgeOverFill = 0;
    a->oa_shadowOnBackground = 0;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    ASSERT_EQ(6u, Calls.size());
    EXPECT_EQ(1, Calls[0].shadowPass);
    EXPECT_EQ(1, Calls[0].shadowOn);
    EXPECT_EQ(0, Calls[2].shadowPass);
    EXPECT_EQ(0, a->oa_shadowOnBackground);
    EXPECT_EQ(OBJ_FILL_NONE, Calls[2].fill);
    EXPECT_EQ(OBJ_NIB_NONE, Calls[4].nib);
}

// Each entry is the offset in pixels that one bitmap fill was asked for.
std::vector<std::pair<i32, i32>> BitmapFills;
int MeshesPlaced, StripsReleased;

TEST_F(Display, TextFillsArePreparedOnceForAllGlyphs)
{
    BitmapFills.clear();
    MeshesPlaced = StripsReleased = 0;
    ObjDisplay.ds_bitmapFill = [](ObjRecord *, VirtualImage *, i32 dx, i32 dy) {
        BitmapFills.push_back({ dx, dy });
        return 1;
    };
    ObjDisplay.ds_placeMesh = [](ObjAttributes *, const i32 *, const ObjTransform *, int, VirtualImage *) {
        MeshesPlaced++;
        return 1;
    };
    ObjDisplay.ds_releaseStrip = [](VirtualImage *) { StripsReleased++; };
    ObjRecord *text = OneLineText();
    ObjTextRecord *t = ObjTextOf(text);
    ObjListAppend(&t->tr_lines[0].tl_glyphs, Rect(10, 10, 30, 30, 1, false));
    ObjListAppend(&t->tr_lines[0].tl_glyphs, Rect(40, 10, 60, 30, 1, false));
    ObjListAppend(&w->ow_active.os_objects, text);
    ObjAttributes *a = text->or_attr;
    a->oa_fillKind = OBJ_FILL_BITMAP;
    a->oa_shadowOn = 1;
    a->oa_shadowAngle = 0;
    a->oa_shadowDistance = 100;              // about 3 pixels of this image, straight down the object's y
    // Any pointer that is not null makes the pipeline release the strip, and the counter's address
    // serves as one. The hook leaves it set, so each of the three rounds of glyphs releases again.
    w->ow_render.rs_stripBlock = &StripsReleased;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    // The shadow's fill with its offset (y turned round on the screen),
    // then the fill pass's once for both glyphs; the edge pass has none.
    ASSERT_EQ(2u, BitmapFills.size());
    EXPECT_EQ(0, BitmapFills[0].first);
    EXPECT_EQ(-3, BitmapFills[0].second);
    // Two glyphs but a single fill without offset: the bitmap is prepared for the text as a whole.
    EXPECT_EQ(std::make_pair(0, 0), BitmapFills[1]);
    EXPECT_EQ(3, StripsReleased);            // after the shadow, the fill and the edge glyphs
    EXPECT_EQ(0, MeshesPlaced);
    // Rendering into the image keeps the strip and the offset's sign.
    BitmapFills.clear();
    StripsReleased = 0;
    w->ow_renderIntoImage = 1;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    ASSERT_EQ(2u, BitmapFills.size());
    EXPECT_EQ(3, BitmapFills[0].second);
    EXPECT_EQ(0, StripsReleased);
    // A gradient places its mesh for the shadow and the fill; a failed
    // bitmap fill ends the display.
    w->ow_renderIntoImage = 0;
    a->oa_fillKind = OBJ_FILL_4PT;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
    // The count was still 0 after the bitmap displays, so both meshes come from this one.
    EXPECT_EQ(2, MeshesPlaced);
    a->oa_fillKind = OBJ_FILL_BITMAP;
    ObjDisplay.ds_bitmapFill = [](ObjRecord *, VirtualImage *, i32, i32) { return 0; };
    Calls.clear();
    EXPECT_EQ(0, ObjDisplayAll(&vi, 0));
    // The fill is prepared before any glyph is rendered, so a failure there leaves no calls at
    // all.
    EXPECT_TRUE(Calls.empty());
    // The pointer does not lead to an allocated block, so it is cleared before TearDown frees the
    // world.
    w->ow_render.rs_stripBlock = nullptr;
}

// The first member is the object and the second the shape that cuts it. In each pass the shape is
// drawn first to build the mask, then the object through it; drilling inverts the mask.
TEST_F(Display, CroppedAndDrilledObjectsGoThroughTheMask)
{
    for (u32 sub : { 0u, (u32)OBJ_SUB_DRILL }) {
        Calls.clear();
        // Frees what the previous round put in the world, so each round displays one group.
        ObjListFree(&w->ow_active.os_objects);
        ObjRecord *object = Rect(10, 10, 100, 100, 1, false), *shape = Rect(30, 30, 60, 60, 1, false);
        ObjRecord *group = Joined({}, 0, 1);
        group->or_kind = OBJ_GROUP;
        ObjRecord *cropped = Joined({ object, shape }, sub, 1);
        cropped->or_kind = OBJ_CROPPED;
        ObjListAppend(ObjMembers(group), cropped);
        ObjListAppend(&w->ow_active.os_objects, group);
        w->ow_outlineView = 0;
        ASSERT_EQ(1, ObjDisplayAll(&vi, 0));
        ASSERT_EQ(4u, Calls.size());
        for (int pass = 0; pass < 2; pass++) {
            const Call &s = Calls[pass * 2], &o = Calls[pass * 2 + 1];
            EXPECT_EQ(shape, s.object);
            EXPECT_TRUE(s.maskBuilding && !s.masked);
            EXPECT_EQ(object, o.object);
            EXPECT_TRUE(!o.maskBuilding && o.masked);
            EXPECT_EQ(sub != 0, o.inverted != 0);
        }
        const ObjRowState *rs = ObjRowStateGet();
        // The mask and its flags must be gone after the display, or the next object would be drawn
        // through an old mask.
        EXPECT_EQ(nullptr, rs->ors_mask.cm_bytes);
        EXPECT_FALSE(rs->ors_maskBuilding || rs->ors_masked || rs->ors_maskInverted);
        // The group's box is its members' union.
        EXPECT_EQ(object->or_displayBox[0], group->or_displayBox[0]);
        EXPECT_EQ(object->or_displayBox[3], group->or_displayBox[3]);
    }
}

// Works in object units and needs no world. The attributes change step by step, so each
// expectation builds on the settings before it.
TEST(ObjRenderMargin, EdgeFillShadowAndGroups)
{
    ObjRecord *o = ObjNew();
    ObjAttributes &a = *o->or_attr;
    a.oa_nibWidth = 10;
    a.oa_nibHeight = 4;
    a.oa_edgeSoftness = 3;
    EXPECT_EQ(12 + 3 + 2, ObjRenderMargin(o));
    a.oa_nibShape = OBJ_NIB_NONE;
    // Without a nib both the edge width and the edge softness drop out, and the constant 2
    // remains.
    EXPECT_EQ(2, ObjRenderMargin(o));
    a.oa_fillSoftness = 40;
    EXPECT_EQ(42, ObjRenderMargin(o));
    a.oa_fillKind = OBJ_FILL_NONE;
    // The fill softness of 40 is still set, but counts only while there is a fill.
    EXPECT_EQ(2, ObjRenderMargin(o));
    a.oa_shadowOn = 1;
    // A shadow can fall either way, so the distance counts by its size: -50 adds 50.
    a.oa_shadowDistance = -50;
    EXPECT_EQ(50 + 3 + 2, ObjRenderMargin(o));
    ObjRecord *g = ObjNew();
    g->or_kind = OBJ_GROUP;
    ObjMembersSet(g);
    ObjListAppend(ObjMembers(g), o);
    // A group takes its margin from its members, here the 55 just computed.
    EXPECT_EQ(55, ObjRenderMargin(g));
    g->or_kind = OBJ_JOINED;                 // a joined object's margin is its own
    EXPECT_EQ(1 + 2 + 2, ObjRenderMargin(g));
    // The rectangle is a member by now and goes with its group, so it gets no free of its own.
    ObjFree(g);
}

// Outline view through the real outline code: the segments it draws.
std::vector<std::vector<i32>> Lines;

TEST_F(Display, OutlinesOfRectanglesOvalsAndCurves)
{
    // Removes the fixture's recorders so that the real outline code runs. Its segments are caught
    // one level lower, by the line hook.
    ObjDisplayServicesReset();
    XorLineTestHook = [](i32 x0, i32 y0, i32 x1, i32 y1) { Lines.push_back({ x0, y0, x1, y1 }); };
    w->ow_outlineView = 1;
    Rect(10, 20, 110, 70, 1);
    ASSERT_EQ(1, ObjDisplayAll(&vi, 1));
    // Four straight sides through the window corners of the box.
    ASSERT_EQ(4u, Lines.size());
    for (const auto &l : Lines) {
        EXPECT_TRUE(l[0] == 10 || l[0] == 110) << l[0];
        // Window rows count from the other end, so the box's rows 20 and 70 become 479 and 429.
        EXPECT_TRUE(l[1] == 499 - 20 || l[1] == 499 - 70) << l[1];
    }
    Lines.clear();
    ObjListFree(&w->ow_active.os_objects);
    ObjRecord *oval = Rect(10, 20, 110, 70, 1);
    oval->or_kind = OBJ_OVAL;
    ASSERT_EQ(1, ObjDisplayAll(&vi, 1));
    // More than 32 segments means over 8 for each quarter on average, so the curves are not drawn
    // as plain chords.
    EXPECT_GT(Lines.size(), 4u * 8);        // four curved quarters as polylines
    // The hook is global and would go on collecting lines from later tests.
    XorLineTestHook = nullptr;
    Lines.clear();
}

} // namespace
