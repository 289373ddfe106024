// Selection, undo and the object clipboards on a world of rectangles, the
// pick frame's drags and hit test, the rubber band and the object made
// from a gesture.
#include <gtest/gtest.h>
#include <map>
#include <string.h>
#include <tuple>
#include <vector>
#include "common/drawimage.h"
#include "common/objfixture.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "imagestore/grid.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtool.h"
#include "objects/render/objxor.h"
#include "objects/model/layertable.h"
#include "shell/config.h"
#include "shell/mem.h"
#include "shell/report.h"

namespace {

std::map<std::tuple<i32, i32, i32, i32>, int> Lines;
// Raised when the program asks for a new window caption, which undo does because it can change the
// file name.
int Captions;

void CountLine(i32 x0, i32 y0, i32 x1, i32 y1) { Lines[std::make_tuple(x0, y0, x1, y1)]++; }

// Every XOR line drawn an even number of times: the view is as it was.
bool ViewRestored()
{
    for (const auto &l : Lines)
        if (l.second % 2)
            return false;
    return true;
}

class Objects : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;

    void SetUp() override {
        Lines.clear();
        Captions = 0;
        ObjDisplayServicesReset();
        // The real frame drawing is hooked up while rendering does nothing, so the counted XOR
        // lines come from the frame and not from the objects.
        ObjDisplay.ds_frameFeedback = FrameFeedback;
        ObjDisplay.ds_render = RenderNothing;
        ObjCaptionHook = [](VirtualImage *) { Captions++; };
        XorLineTestHook = CountLine;
        ObjectMinFindRadius = 5;
        ObjectNodeMarkerRadius = 3;
        ObjectDragDisplay = 1;
        ObjectDupeOffsetX = ObjectDupeOffsetY = 10;
        FrameRotateMode = 0;
        ToolCtrlHeld = 0;
        ObjDragMode = 0;
        DrawToolIdPtr = 2120;
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        // If this fails the test body is skipped, but TearDown still runs.
        ASSERT_EQ(1, DrawImageOpen(&vi));
        w = vi.vi_objWorld;
        LayerAdd(&vi, nullptr, LAYER_ALL);      // id 2 on top of id 1, active
    }
    void TearDown() override {
        DrawImageClose(&vi);
        ObjListFree(&ObjDrawClipboard.oc_objects);
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        XorLineTestHook = nullptr;
        ObjDisplayServicesReset();
        ObjSetAllocFailure(0);
        // The node buffer never shrinks: give it back so that every test
        // starts from none.
        MemFree(ObjToolNodes);
        // Pointer, capacity and count have to be cleared together; a capacity left above 0 would
        // make the next reserve trust freed memory.
        ObjToolNodes = nullptr;
        ObjToolNodeCapacity = 0;
        ObjToolNodeCount = 0;
    }

    // Made afresh at each use, so it follows whatever the test has done to the image in between.
    ObjView View() {
        ObjView v;
        ObjViewOf(&vi, &v);
        return v;
    }
    void Px(i32 *x, i32 *y) { ObjView v = View(); ImageToObj(x, y, &v); }
    // A rectangle of image pixels on a layer, measured.
    ObjRecord *Rect(i32 x0, i32 y0, i32 x1, i32 y1, i32 layer = 2) {
        // Appending puts the rectangle above those made before it. It is not selected, and tests
        // that select it by hand have to set the flag, the count and ObjCurrent together.
        ObjRecord *o = ObjNew();
        o->or_kind = OBJ_RECT;
        o->or_layer = layer;
        Px(&x0, &y0);
        Px(&x1, &y1);
        const ObjRect box = { x0, y0, x1, y1 };
        ObjSetBoxGeometry(o, &box);
        // Needs geometry and transform in place, as the bounds are measured through them.
        ObjComputeBounds(o, o->or_transform, &vi);
        ObjListAppend(&w->ow_active.os_objects, o);
        return o;
    }
    // List order, bottom to top, whatever order the objects were selected in.
    std::vector<ObjRecord *> Selected() {
        std::vector<ObjRecord *> out;
        for (ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next)
            if (o->or_selected)
                out.push_back(o);
        return out;
    }
    i32 Count() { return ObjCount(w->ow_active.os_objects); }
    // A band between two image points, in object space.
    void Band(i32 x0, i32 y0, i32 x1, i32 y1, i32 pts[4]) {
        Px(&x0, &y0);
        Px(&x1, &y1);
        pts[0] = x0; pts[1] = y0; pts[2] = x1; pts[3] = y1;
    }
    // A reference into the current table, looked up at each use. It must not be kept across
    // LayerAdd or an undo, which can replace the table or its records.
    LayerRecord &LayerOf(i32 id) { return LayerTableOf(&vi)->lt_records[LayerIndexOf(&vi, id)]; }
};

TEST_F(Objects, PointAndBandSelection)
{
    ObjRecord *low = Rect(100, 100, 200, 200), *high = Rect(150, 150, 250, 250), *apart = Rect(400, 100, 450, 150);
    Rect(600, 100, 700, 200, 1);
    // The object on layer 1 is inside the last case's band, so only the layer keeps it out.
    LayerOf(1).lr_flags &= ~(u32)LAYER_VISIBLE;     // a hidden layer is never selected
    struct Case {
        const char *what;
        i32 x0, y0, x1, y1;
        bool add;
        std::vector<ObjRecord *> before, after;
        ObjRecord *current;
    };
    // The find radius is 5 pixels and the lower box starts at x = 100: a click at 98 is 2 outside
    // and hits, one at 90 is 10 outside and misses. A band of 4 x 40 across the left edge of the
    // box at 400 selects nothing, because it does not enclose it, while 4 x 4 is small enough to
    // count as a click and picks what it touches.
    const Case cases[] = {
        { "click on the overlap takes the top one", 170, 170, 170, 170, false, {}, { high }, high },
        { "click within the tolerance outside the box", 98, 120, 98, 120, false, {}, { low }, low },
        { "click beyond the tolerance", 90, 120, 90, 120, false, { low }, {}, nullptr },
        { "a 4 x 40 band selects by enclosure", 398, 90, 402, 160, false, {}, {}, nullptr },
        { "a 4 x 4 band is a click", 420, 120, 424, 124, false, {}, { apart }, apart },
        { "band around two", 90, 90, 260, 260, false, {}, { low, high }, high },
        { "shift-click adds", 420, 120, 420, 120, true, { low }, { low, apart }, apart },
        { "shift-click on a selected one removes it", 120, 120, 120, 120, true, { low, apart }, { apart }, apart },
        { "the hidden layer's object stays out", 590, 90, 710, 210, false, {}, {}, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjDeselectAll(&vi);
        for (ObjRecord *o : c.before) {
            o->or_selected = 1;
            ObjCurrent = o;
            ObjSelectedCount++;
        }
        // The selection was set by hand, so the frame has to be measured again to fit it before
        // the next call works with it.
        SelectionFrameUpdate(0, &vi);
        i32 pts[4];
        Band(c.x0, c.y0, c.x1, c.y1, pts);
        if (c.add)
            ObjSelectInRectAdd(pts, &vi);
        else
            ObjSelectInRect(pts, &vi);
        EXPECT_EQ(c.after, Selected());
        EXPECT_EQ((i32)c.after.size(), ObjSelectedCount);
        // With nothing selected the left side is compared with null, so the value of ObjCurrent is
        // left open in that case.
        EXPECT_EQ(c.current, c.after.empty() ? nullptr : ObjCurrent);
    }
}

// In outline view a click on an object's outline picks it, also below a
// larger object whose box holds the click; elsewhere the box test decides.
TEST_F(Objects, OutlineViewPicksTheOutlineUnderTheClick)
{
    ObjRecord *low = Rect(100, 100, 200, 200), *high = Rect(50, 50, 300, 300);
    w->ow_outlineView = 1;
    struct Case { const char *what; i32 x, y; ObjRecord *picked; };
    // All three points lie in the upper object's box or on its edge, so a box test alone would
    // return the upper one each time. Only x = 100, on the lower one's left edge, tells the
    // outline test apart.
    const Case cases[] = {
        { "on the lower one's left edge", 100, 150, low },
        { "on the upper one's edge", 300, 150, high },
        { "on no outline: the top box", 250, 250, high },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjDeselectAll(&vi);
        i32 pts[4];
        Band(c.x, c.y, c.x, c.y, pts);
        ObjSelectInRect(pts, &vi);
        EXPECT_EQ(1, ObjSelectedCount);
        EXPECT_EQ(c.picked, ObjCurrent);
        EXPECT_EQ(nullptr, low->or_polygons);    // the contours are not kept
    }
    w->ow_outlineView = 0;
}

TEST_F(Objects, SelectAllNextAndPrevSkipUnusableLayers)
{
    ObjRecord *a = Rect(10, 10, 20, 20), *b = Rect(30, 30, 40, 40, 1), *c = Rect(50, 50, 60, 60);
    ObjSelectAll(&vi);
    EXPECT_EQ(3, ObjSelectedCount);
    EXPECT_EQ(c, ObjCurrent);
    // Selecting everything left the top object current, so the step has to begin from it and
    // narrow the selection to one.
    ObjSelectNext(&vi);                 // from the top: wraps to the bottom
    EXPECT_EQ(a, ObjCurrent);
    EXPECT_EQ(1, ObjSelectedCount);
    ObjSelectNext(&vi);
    EXPECT_EQ(b, ObjCurrent);
    ObjSelectPrev(&vi);
    EXPECT_EQ(a, ObjCurrent);
    ObjSelectPrev(&vi);                 // from the bottom: wraps to the top
    EXPECT_EQ(c, ObjCurrent);
    LayerOf(1).lr_flags &= ~(u32)LAYER_EDITABLE;
    LayerOf(2).lr_flags &= ~(u32)LAYER_EDITABLE;
    // The search has to stop after one round through the list, or it would never end when no layer
    // is editable.
    ObjSelectNext(&vi);                 // nothing else usable: the current one again
    EXPECT_EQ(c, ObjCurrent);
    EXPECT_EQ((std::vector<ObjRecord *>{ c }), Selected());
    ObjDeselectAll(&vi);
    ObjSelectAll(&vi);
    EXPECT_EQ(0, ObjSelectedCount);
}

TEST_F(Objects, UndoTwiceRestoresObjectsLayersAndName)
{
    Rect(10, 10, 20, 20);
    strcpy(w->ow_fileName, "first.obj");
    ASSERT_EQ(1, ObjUndoCheckpointAll(&vi));
    EXPECT_EQ((u32)(VIWIN_OBJCHANGED | VIWIN_UNRENDERED), vi.vi_windowFlags & (VIWIN_OBJCHANGED | VIWIN_UNRENDERED));
    // Made after the checkpoint, as are the layer and the name below: three changes that one undo
    // has to take back together.
    Rect(30, 30, 40, 40);
    LayerAdd(&vi, "Extra", LAYER_ALL);
    strcpy(w->ow_fileName, "second.obj");
    const i32 layersAfter = LayerTableOf(&vi)->lt_count;

    // A swap, not a restore: the present state goes where the undo state was, so a second call
    // works as redo.
    ObjUndoSwap(&vi);
    EXPECT_EQ(1, Count());
    EXPECT_EQ(layersAfter - 1, LayerTableOf(&vi)->lt_count);
    EXPECT_STREQ("first.obj", w->ow_fileName);
    ObjUndoSwap(&vi);
    EXPECT_EQ(2, Count());
    EXPECT_EQ(layersAfter, LayerTableOf(&vi)->lt_count);
    EXPECT_STREQ("second.obj", w->ow_fileName);
    EXPECT_EQ(2, Captions);
}

TEST_F(Objects, FailedCheckpointKeepsTheOldUndo)
{
    Rect(10, 10, 20, 20);
    ASSERT_EQ(1, ObjUndoCheckpointAll(&vi));
    // Kept as pointers, since equal addresses show that the old undo state itself survived and was
    // not freed and copied again.
    ObjRecord *kept = w->ow_active.os_undo.ol_head;
    LayerTable *keptLayers = w->ow_undoLayers;
    Rect(30, 30, 40, 40);
    Rect(50, 50, 60, 60);
    // Each allocation of the checkpoint in turn: the layer table, its
    // records, then the object copies.
    for (int nth = 1; nth <= 6; nth++) {
        SCOPED_TRACE(nth);
        ObjSetAllocFailure(nth);
        const int ok = ObjUndoCheckpointAll(&vi);
        ObjSetAllocFailure(0);
        if (ok)
            break;
        EXPECT_EQ(kept, w->ow_active.os_undo.ol_head);
        // The first checkpoint held one object. A successor would mean that some of the three
        // present objects had been added to the old list before the failure.
        EXPECT_EQ(nullptr, kept->or_next);
        EXPECT_EQ(keptLayers, w->ow_undoLayers);
    }
    ObjUndoSwap(&vi);
    // One object means that none of the six tries completed; a completed checkpoint would have
    // stored three.
    EXPECT_EQ(1, Count()) << "the undo still holds the state of the first checkpoint, or a later whole one";
}

TEST_F(Objects, CopyThenUndoRestoresTheCopyTime)
{
    ObjRecord *a = Rect(10, 10, 20, 20);
    ObjUndoCheckpointAll(&vi);
    Rect(30, 30, 40, 40);
    a->or_selected = 1;
    ObjSelectedCount = 1;
    ObjCurrent = a;
    SelectionFrameUpdate(0, &vi);
    ASSERT_EQ(1, ObjCopySelected(&vi));
    ObjUndoSwap(&vi);
    // The copy takes a checkpoint of its own, so undo leads back to the two objects present when
    // copying. Without it the swap would bring back the earlier checkpoint with one.
    EXPECT_EQ(2, Count());
}

TEST_F(Objects, CutPasteDupeAndDelete)
{
    ObjRecord *a = Rect(10, 10, 20, 20), *b = Rect(30, 30, 40, 40);
    Rect(60, 60, 70, 70);
    a->or_selected = b->or_selected = 1;
    ObjSelectedCount = 2;
    ObjCurrent = b;
    SelectionFrameUpdate(0, &vi);
    // Draws the frame, so that the delete has one to erase; otherwise its erasing pass would leave
    // lines on the view.
    FrameFeedback(&vi);
    // With 1 the objects also go to the clipboard, which makes it a cut; the call with 0 at the
    // end deletes only.
    ASSERT_EQ(1, ObjDeleteSelected(1, &vi));
    EXPECT_EQ(1, Count());
    EXPECT_EQ(0, ObjSelectedCount);
    ASSERT_NE(nullptr, ObjDrawClipboard.oc_objects.ol_head);

    ASSERT_EQ(1, ObjPaste(&vi));
    ASSERT_EQ(1, ObjPaste(&vi));            // twice: two sets on top of each other
    // One object left by the cut plus two pastes of two. The second paste deselects the first, so
    // two stay selected.
    EXPECT_EQ(5, Count());
    EXPECT_EQ(2, ObjSelectedCount);
    std::vector<ObjRecord *> sel = Selected();
    ASSERT_EQ(2u, sel.size());
    EXPECT_EQ(w->ow_active.os_objects.ol_tail, ObjCurrent);
    // From the tail, three steps back is the first object of the first paste. Its box equals that
    // of the first object of the second paste, so pasting does not shift.
    EXPECT_EQ(0, memcmp(sel[0]->or_displayBox, w->ow_active.os_objects.ol_tail->or_prev->or_prev->or_prev->or_displayBox,
                        sizeof sel[0]->or_displayBox));

    // Saved as numbers, because the selection moves on to the duplicates.
    const i32 before[2] = { sel[0]->or_transform->ot_transX, sel[0]->or_transform->ot_transY };
    ASSERT_EQ(1, ObjDupeSelected(&vi));
    EXPECT_EQ(7, Count());
    sel = Selected();
    ASSERT_EQ(2u, sel.size());
    i32 dx = 10, dy = 10;
    // Converts the offset of 10 pixels as if it were a point, which gives a length because image 0
    // lies at object 0.
    Px(&dx, &dy);
    EXPECT_EQ(before[0] + dx, sel[0]->or_transform->ot_transX);
    EXPECT_EQ(before[1] + dy, sel[0]->or_transform->ot_transY);
    EXPECT_EQ(w->ow_active.os_objects.ol_tail, sel[1]);

    ASSERT_EQ(1, ObjDeleteSelected(0, &vi));
    EXPECT_EQ(5, Count());
    // Covers the whole sequence: each frame drawn by cut, paste, duplicate and delete has been
    // erased again.
    EXPECT_TRUE(ViewRestored());
}

TEST_F(Objects, PasteOntoAHiddenLayerShowsIt)
{
    ObjRecord *a = Rect(10, 10, 20, 20);
    a->or_selected = 1;
    ObjSelectedCount = 1;
    ObjCurrent = a;
    SelectionFrameUpdate(0, &vi);
    ObjCopySelected(&vi);
    // Cleared after the copy, so that only the paste meets the hidden layer.
    LayerOf(2).lr_flags &= ~(u32)(LAYER_VISIBLE | LAYER_EDITABLE);
    ASSERT_EQ(1, ObjPaste(&vi));
    EXPECT_EQ((u32)(LAYER_VISIBLE | LAYER_EDITABLE), LayerOf(2).lr_flags & (LAYER_VISIBLE | LAYER_EDITABLE));
    EXPECT_EQ(2, w->ow_active.os_objects.ol_tail->or_layer);
}

TEST_F(Objects, LayerObjectsDeletedOrMoved)
{
    Rect(10, 10, 20, 20, 1);
    Rect(30, 30, 40, 40, 2);
    Rect(50, 50, 60, 60, 1);
    // Takes only the layer to empty; the objects land on the active layer, which is 2 here.
    ObjMoveLayerObjects(&vi, 1);
    for (ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next)
        EXPECT_EQ(2, o->or_layer);
    // Puts one of the three back on layer 1, so the delete removes exactly that one.
    w->ow_active.os_objects.ol_head->or_layer = 1;
    ObjDeleteLayerObjects(&vi, 1);
    EXPECT_EQ(2, Count());
}

// {==== the pick frame ===============================================================

class Frame : public Objects {
protected:
    ObjRecord *o = nullptr;
    void SetUp() override {
        Objects::SetUp();
        o = Rect(100, 100, 300, 200);
        o->or_selected = 1;
        ObjSelectedCount = 1;
        ObjCurrent = o;
        SelectionFrameUpdate(0, &vi);
        FrameFeedback(&vi);                 // the frame is drawn: its handles are known
    }
    // Presses on a window point and drags by an object vector, like the pick tool.
    int Press(const i32 at[2]) { return FrameHitTest(at[0], at[1], &vi); }
    // Erase, change the offset, draw. The erase has to come while the old offset is still set, or
    // it would not meet the lines it should remove.
    void Drag(i32 dx, i32 dy) {
        FrameFeedback(&vi);
        ObjDragDelta[0] = dx;
        ObjDragDelta[1] = dy;
        FrameFeedback(&vi);
    }
    void Release() {
        // Takes the frame off the view before the apply changes the object and with it the frame.
        FrameFeedback(&vi);
        PickFrameApply(0, 0, ObjDragDelta[0], ObjDragDelta[1], &vi);
    }
    // The object's four corners, object space, as (x0,y0) (x1,y1) (x0,y1) (x1,y0).
    void Corners(i32 c[4][2]) { ObjTransformBoxCorners(o->or_baseBox, c, o->or_transform); }
};

// FrameHitTest answers with the drag mode: 0 for a miss, 1 to move, 2 to rotate or skew, 3 to
// scale. pf_handleKind tells corners (0) from the middles, and pf_sign the side on which a corner
// lies.
TEST_F(Frame, HandleHitOrder)
{
    // With every handle on one point the corners win in the order c1, c3, c0, c2.
    const i32 p[2] = { 50, 50 };
    for (auto &c : PickFrame.pf_corners) { c[0] = p[0]; c[1] = p[1]; }
    for (auto &m : PickFrame.pf_middles) { m[0] = p[0]; m[1] = p[1]; }
    EXPECT_EQ(3, Press(p));
    EXPECT_EQ(0, PickFrame.pf_handleKind);
    EXPECT_EQ(1, PickFrame.pf_sign[0]);
    EXPECT_EQ(1, PickFrame.pf_sign[1]);
    FrameFeedback(&vi);
    // The handles were overwritten by hand, so they are computed again from the selection before
    // their real places are used.
    SelectionFrameUpdate(0, &vi);
    FrameFeedback(&vi);
    // In rotate mode the vertical-edge middles are neither hit nor drawn.
    FrameRotateMode = 1;
    FrameDraw(&vi);
    // Copied before the presses, which may change PickFrame.
    const i32 m2[2] = { PickFrame.pf_middles[2][0], PickFrame.pf_middles[2][1] };
    const i32 m0[2] = { PickFrame.pf_middles[0][0], PickFrame.pf_middles[0][1] };
    EXPECT_NE(2, Press(m2));
    EXPECT_EQ(2, Press(m0));
    EXPECT_EQ(1, PickFrame.pf_handleKind);
    // The second pass erases the first and has to come while rotate mode is still on, since the
    // mode changes which handles are drawn.
    FrameDraw(&vi);
    FrameRotateMode = 0;
    // Halfway between opposite corners is the centre, away from all handles, so the press means a
    // move.
    const i32 inside[2] = { (PickFrame.pf_corners[0][0] + PickFrame.pf_corners[1][0]) / 2,
                            (PickFrame.pf_corners[0][1] + PickFrame.pf_corners[1][1]) / 2 };
    EXPECT_EQ(1, Press(inside));
    const i32 outside[2] = { PickFrame.pf_corners[1][0] + 40, PickFrame.pf_corners[1][1] };
    EXPECT_EQ(0, Press(outside));
}

TEST_F(Frame, MoveScaleAndRatio)
{
    i32 before[4][2];
    Corners(before);
    // A grid of 10-pixel columns that always snaps, and no rows.
    GridSettings grid;
    GridSettingsDefaults(&grid);
    grid.gs_state = GRID_ON;
    grid.gs_snapMode = GRID_SNAP_ALWAYS;
    grid.gs_freq[0] = 10;
    grid.gs_freq[1] = 0;
    // After the frequencies are set, because it derives the grid's other units from them.
    GridConvertUnits(&grid, GRIDCONV_ALL | GRIDCONV_FROMCURRENT);
    // The image borrows a local variable, so the pointer is cleared below before the test ends.
    vi.vi_gridCopy = &grid;
    vi.vi_viewFlags |= VIVIEW_GRID;
    const i32 mid[2] = { (PickFrame.pf_corners[0][0] + PickFrame.pf_corners[1][0]) / 2,
                         (PickFrame.pf_corners[0][1] + PickFrame.pf_corners[1][1]) / 2 };
    ObjDragMode = Press(mid);
    ASSERT_EQ(1, ObjDragMode);
    // A move needs this start call between the press and the first drag; the scaling drags below
    // do without it.
    FrameMoveStart(&vi);
    Drag(1234, 500);
    Release();
    i32 moved[4][2];
    Corners(moved);
    ObjView v;
    ObjViewOf(&vi, &v);
    i32 px = moved[0][0], py = moved[0][1];
    ObjToImage(&px, &py, &v);
    EXPECT_EQ(0, px % 10) << "the smallest corner x lands on the grid";
    // The grid test alone could pass by chance, so x must also differ from the unsnapped drag of
    // 1234.
    EXPECT_NE(before[0][0] + 1234, moved[0][0]);
    EXPECT_EQ(before[0][1] + 500, moved[0][1]) << "no rows: y moves as dragged";
    vi.vi_gridCopy = nullptr;
    vi.vi_viewFlags &= ~(u32)VIVIEW_GRID;

    // The right edge's middle (m3): only the width changes, the left edge stays.
    Corners(before);
    const i32 m3[2] = { PickFrame.pf_middles[3][0], PickFrame.pf_middles[3][1] };
    ObjDragMode = Press(m3);
    ASSERT_EQ(3, ObjDragMode);
    ASSERT_EQ(2, PickFrame.pf_handleKind);
    // The 700 in y has to be ignored: an edge middle scales across its edge only.
    Drag(2000, 700);
    Release();
    i32 after[4][2];
    Corners(after);
    // One unit is allowed because the new size and centre are rounded separately.
    EXPECT_NEAR(before[0][0], after[0][0], 1);
    EXPECT_NEAR(before[1][0] + 2000, after[1][0], 1);
    EXPECT_NEAR(before[0][1], after[0][1], 1);
    EXPECT_NEAR(before[1][1], after[1][1], 1);

    // A Ctrl corner drag keeps the ratio of the start size.
    const double ratio = (double)o->or_transform->ot_width / o->or_transform->ot_height;
    const i32 c1[2] = { PickFrame.pf_corners[1][0], PickFrame.pf_corners[1][1] };
    ObjDragMode = Press(c1);
    ASSERT_EQ(3, ObjDragMode);
    ToolCtrlHeld = 1;
    // The two offsets ask for very different scales, so the ratio can hold only if the constraint
    // overrides one of them.
    Drag(3000, -9999);
    Release();
    // Held until after the release, so that the erase and the apply see the same constraint as the
    // last draw.
    ToolCtrlHeld = 0;
    EXPECT_NEAR(ratio, (double)o->or_transform->ot_width / o->or_transform->ot_height, 0.01);
    FrameFeedback(&vi);                 // the frame drawn away: every line twice
    EXPECT_TRUE(ViewRestored());
}

TEST_F(Frame, CtrlScaleWithZeroStartWidthKeepsTheHeight)
{
    // Set directly, as no press on a drawn frame gives a zero width. Keeping the ratio would
    // divide by it, so the height has to stay as it was.
    PickFrame.pf_start.ot_width = 0;
    PickFrame.pf_handleKind = 0;
    PickFrame.pf_sign[0] = PickFrame.pf_sign[1] = 1;
    const i32 height = PickFrame.pf_start.ot_height;
    ToolCtrlHeld = 1;
    FrameScaleDrag(500, 300);
    ToolCtrlHeld = 0;
    EXPECT_EQ(height, PickFrame.pf_frame.ot_height);
}

TEST_F(Frame, RotationStaysInRangeAndStraightUpIsAQuarterTurn)
{
    FrameFeedback(&vi);
    // Switched between an erase and a draw, because the frame looks different in rotate mode.
    FrameRotateMode = 1;
    FrameFeedback(&vi);
    const i32 c1[2] = { PickFrame.pf_corners[1][0], PickFrame.pf_corners[1][1] };
    ObjDragMode = Press(c1);
    ASSERT_EQ(2, ObjDragMode);
    // The grabbed point as a vector from the centre. Subtracting it from a wanted pointer position
    // gives the drag offset that puts the pointer there: for -gx the offset is -2 * gx.
    const i32 gx = PickFrame.pf_grab[0] - PickFrame.pf_centre[0], gy = PickFrame.pf_grab[1] - PickFrame.pf_centre[1];
    struct Case { i32 px, py; };
    // Pointer positions relative to the centre: quadrants and the vertical.
    const Case cases[] = { { -gx, gy }, { -gx, -gy }, { gx, -gy }, { 0, 5000 }, { 0, -5000 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.px);
        ObjDragDelta[0] = c.px - gx;
        ObjDragDelta[1] = c.py - gy;
        FrameDragUpdate(&vi);
        EXPECT_GE(PickFrame.pf_frame.ot_angle, 0);
        // Tenths of a degree, so a full turn is 3600 and has to come out as 0.
        EXPECT_LT(PickFrame.pf_frame.ot_angle, 3600);
    }
    // Straight above and below the centre are half a turn apart, not the same.
    ObjDragDelta[0] = -gx; ObjDragDelta[1] = 5000 - gy;
    FrameDragUpdate(&vi);
    const i32 up = PickFrame.pf_frame.ot_angle;
    ObjDragDelta[1] = -5000 - gy;
    FrameDragUpdate(&vi);
    // With no x distance a slope cannot tell up from down. Adding 3600 before the remainder keeps
    // the difference positive, whichever angle is larger.
    EXPECT_EQ(1800, (up - PickFrame.pf_frame.ot_angle + 3600) % 3600);
    ToolCtrlHeld = 1;
    ObjDragDelta[0] = 777; ObjDragDelta[1] = 333;
    FrameDragUpdate(&vi);
    ToolCtrlHeld = 0;
    EXPECT_EQ(0, PickFrame.pf_frame.ot_angle % 10) << "Ctrl gives whole degrees";
    ObjDragMode = 0;
    FrameRotateMode = 0;
}

TEST_F(Frame, ReleaseWithoutChangeLeavesUndoAlone)
{
    const i32 mid[2] = { (PickFrame.pf_corners[0][0] + PickFrame.pf_corners[1][0]) / 2,
                         (PickFrame.pf_corners[0][1] + PickFrame.pf_corners[1][1]) / 2 };
    ObjDragMode = Press(mid);
    FrameFeedback(&vi);
    // Start and end are both (5, 5), a drag of zero length wherever it happened, so no checkpoint
    // may be taken.
    PickFrameApply(5, 5, 5, 5, &vi);
    EXPECT_EQ(0, w->ow_active.os_undoPresent);
    // The drag has to end even though nothing was applied.
    EXPECT_EQ(0, ObjDragMode);
}

TEST_F(Frame, RecordReadsAngleSkewAndScale)
{
    struct Case { i32 angle, skew, width0, width; i32 shownAngle, shownSkew; double scaleX; };
    // An angle past a full turn is reduced, 3900 to 300, while -300 keeps its sign. Skew is shown
    // in relation to the width: 500 gives 250 at width 2000 and 500 at width 1000. A start width
    // of 0 falls back on the 2000 passed in, so 1000 is 50 percent; a present width of 0 has to
    // give a skew of 0 and not a division by it.
    const Case cases[] = {
        { 3900, 500, 2000, 2000, 300, 250, 100.0 },
        { -300, 500, 0, 1000, -300, 500, 50.0 },
        { 0, 0, 2000, 0, 0, 0, 0.0 },
    };
    for (const Case &c : cases) {
        PickFrame.pf_frame.ot_angle = c.angle;
        PickFrame.pf_frame.ot_skew = c.skew;
        PickFrame.pf_frame.ot_width = c.width;
        PickFrame.pf_start.ot_width0 = c.width0;
        FrameTransformRecord r = {};
        FrameBuildRecord(&r, 2000, 1000, &vi);
        EXPECT_EQ(c.shownAngle, r.ft_angle);
        EXPECT_EQ(c.shownSkew, r.ft_skew);
        EXPECT_DOUBLE_EQ(c.scaleX, r.ft_scaleX);
    }
}

// }====

// {==== rubber band and object creation =====================================================

TEST_F(Objects, RubberBandConstraints)
{
    // The band starts at the origin; x1 and y1 are the pointer, ex and ey the corner expected in
    // the third node.
    struct Case { const char *what; int ctrl; i32 fill, bw, bh; i32 x1, y1; i32 ex, ey; };
    // Ctrl takes the larger distance for both axes but keeps each sign: (-50, 300) becomes (-300,
    // 300). A bitmap of 20 x 10 keeps 2:1, so a width of 400 gives a height of 200 although the
    // pointer is at 100.
    const Case cases[] = {
        { "ctrl: the larger side, towards the pointer", 1, 1, 10, 10, 400, -100, 400, -400 },
        { "ctrl, taller than wide", 1, 1, 10, 10, -50, 300, -300, 300 },
        { "bitmap proportions 2:1", 0, 6, 20, 10, 400, 100, 400, 200 },
        { "ctrl wins over the bitmap", 1, 6, 20, 10, 400, 100, 400, 400 },
        { "plain", 0, 1, 10, 10, 400, 100, 400, 100 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ToolCtrlHeld = c.ctrl;
        ObjFillKind = c.fill;
        BitmapFillCurrent.bf_width = c.bw;
        BitmapFillCurrent.bf_height = c.bh;
        // The third node receives the result, so three have to fit. The buffer may move when it
        // grows, hence no pointer into it is taken before this.
        ASSERT_EQ(1, ObjToolNodesReserve(3));
        ObjToolNodes[0] = ObjNode();
        ObjToolNodes[1] = ObjNode();
        ObjToolNodes[1].on_x = c.x1;
        ObjToolNodes[1].on_y = c.y1;
        ToolRubberBand(ObjToolNodes, 1, 2108, 0, &vi);
        EXPECT_EQ(c.ex, ObjToolNodes[2].on_x);
        EXPECT_EQ(c.ey, ObjToolNodes[2].on_y);
    }
    // Globals that the next test would otherwise inherit.
    ToolCtrlHeld = 0;
    ObjFillKind = 1;
}

TEST_F(Objects, ObjectsFromGestures)
{
    ASSERT_EQ(1, ObjToolNodesReserve(8));
    // A click makes a rectangle all the same, selected, on the active layer.
    ObjNode n[2] = {};
    n[0].on_x = n[1].on_x = 5000;
    n[0].on_y = n[1].on_y = 5000;
    // A box gesture passes 1 for its two nodes, start and end, while the curve tool below passes
    // the full number of nodes.
    ASSERT_EQ(1, ObjCreateFromTool(n, 1, 2108, 0, &vi));
    ASSERT_EQ(1, Count());
    EXPECT_EQ(OBJ_RECT, w->ow_active.os_objects.ol_tail->or_kind);
    EXPECT_EQ(2, w->ow_active.os_objects.ol_tail->or_layer);
    EXPECT_EQ(1, ObjSelectedCount);
    EXPECT_EQ(w->ow_active.os_objects.ol_tail, ObjCurrent);
    EXPECT_EQ(1, w->ow_active.os_undoPresent);

    struct Case { const char *what; std::vector<std::pair<i32, i32>> pts; int made; u8 kind; i32 nodes; };
    // A last node on the first one closes the path and is dropped as a duplicate, 4 nodes to 3,
    // unless that would leave fewer than two.
    const Case cases[] = {
        { "one node makes nothing", { { 0, 0 } }, 0, 0, 0 },
        { "open curve", { { 0, 0 }, { 3000, 0 }, { 3000, 3000 } }, 1, OBJ_OPEN_PATH, 3 },
        { "ends on its start: closed, one node fewer", { { 0, 0 }, { 3000, 0 }, { 3000, 3000 }, { 0, 0 } }, 1,
          OBJ_CLOSED_PATH, 3 },
        { "two nodes ending on the start stay two", { { 0, 0 }, { 0, 0 } }, 1, OBJ_CLOSED_PATH, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const i32 before = Count();
        std::vector<ObjNode> nodes;
        for (auto p : c.pts) {
            ObjNode k = {};
            // Handles on the node make straight segments, which the line flags on the finished
            // path then have to say.
            k.on_x = k.on_inX = k.on_outX = p.first + 1000;
            k.on_y = k.on_inY = k.on_outY = p.second + 1000;
            nodes.push_back(k);
        }
        // Succeeds also for the single node: too short a gesture makes nothing and is not an
        // error.
        EXPECT_EQ(1, ObjCreateFromTool(nodes.data(), (i32)nodes.size(), 2122, 0, &vi));
        ASSERT_EQ(before + c.made, Count());
        // With nothing made, the tail is still the object of an earlier step and would be checked
        // by mistake.
        if (!c.made)
            continue;
        ObjRecord *o = w->ow_active.os_objects.ol_tail;
        EXPECT_EQ(c.kind, o->or_kind);
        EXPECT_EQ(c.nodes, ObjPathOf(o)->op_count);
        EXPECT_EQ((u32)(NODE_LINE_IN | NODE_LINE_OUT), ObjPathOf(o)->op_nodes[0].on_flags);
    }
    // Made while the active layer is hidden: the layer is shown and editable.
    LayerOf(2).lr_flags &= ~(u32)LAYER_VISIBLE;
    // The nodes of the first click serve again; the tool id alone decides that an oval is made.
    ASSERT_EQ(1, ObjCreateFromTool(n, 1, 2106, 0, &vi));
    EXPECT_EQ(OBJ_OVAL, w->ow_active.os_objects.ol_tail->or_kind);
    EXPECT_NE(0u, LayerOf(2).lr_flags & LAYER_VISIBLE);
    // A failed checkpoint drops the object.
    const i32 before = Count();
    ObjSetAllocFailure(3);
    EXPECT_EQ(0, ObjCreateFromTool(n, 1, 2108, 0, &vi));
    ObjSetAllocFailure(0);
    // The new object has to be freed and not appended: without a checkpoint, adding it could not
    // be undone.
    EXPECT_EQ(before, Count());
}

// }====

}  // namespace
