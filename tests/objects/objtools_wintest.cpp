// The draw tools in a Draw window: mouse messages sent to the view make
// rectangles, ovals and curves, the pick tool transforms them, the XOR
// feedback drawn twice leaves the view as it was, and the object commands
// reach the operations they name.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include <windows.h>
#include <vector>
#include "objects/objdisp.h"
#include "objects/objframe.h"
#include "objects/objrouter.h"
#include "objects/objselect.h"
#include "objects/objtool.h"
#include "objects/objxor.h"
#include "objedit/layertable.h"
#include "shell/config.h"
#include "shell/mem.h"

namespace {

class DrawTools : public ImageViewTest {
protected:
    void SetUp() override {
        ObjectDrawMode = 1;
        ObjectMinNodeDistance = 10;
        ObjectMinFindRadius = 5;
        ObjectDragDisplay = 1;
        ObjFillKind = OBJ_FILL_SOLID;
        FrameRotateMode = 0;
        Open(200, 150);
        Write(3);
        vi->vi_windowFlags |= VIWIN_DRAW | VIWIN_ACTIVE;
        vi->vi_objWorld = ObjWorldNew(0);
        ASSERT_NE(nullptr, vi->vi_objWorld);
        vi->vi_objWorld->ow_outlineView = 1;
        ObjWorldSyncView(vi);
        Repaint();
    }
    void TearDown() override {
        ObjDeselectAll(vi);
        ObjToolNodeCount = 0;
        DrawToolIdPtr = 2120;
        // The node buffer never shrinks: give it back so that every test
        // starts from none.
        MemFree(ObjToolNodes);
        ObjToolNodes = nullptr;
        ObjToolNodeCapacity = 0;
        ObjToolNodeCount = 0;
        ImageViewTest::TearDown();
    }
    void Tool(int id) { ASSERT_EQ(0, ObjChildProc(view, WM_COMMAND, (WPARAM)id, 0)); }
    void Send(UINT m, int x, int y, WPARAM keys = 0) { ObjChildProc(view, m, keys, MAKELPARAM(x, y)); }
    void Drag(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
        Send(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON | keys);
        Send(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON | keys);
        Send(WM_MOUSEMOVE, x1, y1, MK_LBUTTON | keys);
        Send(WM_LBUTTONUP, x1, y1, keys);
    }
    ObjRecord *Top() { return vi->vi_objWorld->ow_active.os_objects.ol_tail; }
    int Count() {
        int n = 0;
        for (ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
            n++;
        return n;
    }
    // The window-pixel box of an object's display box.
    RECT WindowBox(ObjRecord *o) {
        ObjView v;
        ObjViewOf(vi, &v);
        i32 x0 = o->or_displayBox[0], y0 = o->or_displayBox[1], x1 = o->or_displayBox[2], y1 = o->or_displayBox[3];
        ObjToWindow(&x0, &y0, &v);
        ObjToWindow(&x1, &y1, &v);
        return { x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0 };
    }
};

TEST_F(DrawTools, RectanglesOvalsAndSquares)
{
    struct Case { int tool; int x0, y0, x1, y1; WPARAM keys; u8 kind; int w, h; };
    const Case cases[] = {
        { 2108, 20, 20, 80, 60, 0, OBJ_RECT, 60, 40 },
        { 2106, 30, 30, 90, 50, 0, OBJ_OVAL, 60, 20 },
        { 2108, 20, 20, 80, 40, MK_CONTROL, OBJ_RECT, 60, 60 },     // Ctrl: the larger side
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        Tool(c.tool);
        const int before = Count();
        Drag(c.x0, c.y0, c.x1, c.y1, c.keys);
        ASSERT_EQ(before + 1, Count());
        EXPECT_EQ(c.kind, Top()->or_kind);
        const RECT r = WindowBox(Top());
        EXPECT_NEAR(c.w, r.right - r.left, 2);
        EXPECT_NEAR(c.h, r.bottom - r.top, 2);
        EXPECT_EQ(1, ObjSelectedCount);
        EXPECT_EQ(Top(), ObjCurrent);
    }
}

TEST_F(DrawTools, ClickThenCtrlCornerDrag)
{
    Tool(2108);
    Drag(50, 50, 50, 50);                   // a click: a rectangle all the same
    ASSERT_EQ(1, Count());
    Tool(2120);
    const ObjTransform before = *Top()->or_transform;
    const int cx = PickFrame.pf_corners[1][0], cy = PickFrame.pf_corners[1][1];
    Drag(cx, cy, cx + 20, cy + 20, MK_CONTROL);
    EXPECT_EQ(1, Count());
    EXPECT_EQ(0, ObjDragMode);
    EXPECT_GT(Top()->or_transform->ot_width, before.ot_width);
}

TEST_F(DrawTools, CurvesBezierAndFreehand)
{
    Tool(2122);
    // Bezier: three clicks, then space finishes the open curve.
    Drag(20, 20, 20, 20);
    Drag(80, 20, 100, 30);
    Drag(80, 80, 80, 80);
    ASSERT_EQ(3, ObjToolNodeCount);
    ObjChildProc(view, WM_CHAR, ' ', 0);
    ASSERT_EQ(1, Count());
    EXPECT_EQ(OBJ_OPEN_PATH, Top()->or_kind);
    EXPECT_EQ(3, ObjPathOf(Top())->op_count);
    // A click on the first node closes the curve.
    Drag(20, 100, 20, 100);
    Drag(80, 100, 80, 100);
    Drag(80, 140, 80, 140);
    Drag(21, 101, 21, 101);
    ASSERT_EQ(2, Count());
    EXPECT_EQ(OBJ_CLOSED_PATH, Top()->or_kind);

    // Freehand: moves of the node spacing add nothing, one pixel more adds a node.
    ObjectDrawMode = 0;
    Send(WM_LBUTTONDOWN, 100, 20, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 110, 30, MK_LBUTTON);
    EXPECT_EQ(1, ObjToolNodeCount);
    Send(WM_MOUSEMOVE, 111, 20, MK_LBUTTON);
    EXPECT_EQ(2, ObjToolNodeCount);
    Send(WM_MOUSEMOVE, 122, 20, MK_LBUTTON);
    Send(WM_LBUTTONUP, 122, 20);
    EXPECT_EQ(3, ObjToolNodeCount);
    // Escape finishes it open; a single pending node makes nothing.
    ObjChildProc(view, WM_CHAR, VK_ESCAPE, 0);
    EXPECT_EQ(3, Count());
    Send(WM_LBUTTONDOWN, 150, 100, MK_LBUTTON);
    Send(WM_LBUTTONUP, 150, 100);
    ObjChildProc(view, WM_CHAR, ' ', 0);
    EXPECT_EQ(3, Count());
    EXPECT_EQ(0, ObjToolNodeCount);
    // Any other command finishes a curve of two nodes or more.
    Send(WM_LBUTTONDOWN, 150, 100, MK_LBUTTON);
    Send(WM_LBUTTONUP, 150, 100);
    Send(WM_LBUTTONDOWN, 170, 120, MK_LBUTTON);
    Send(WM_LBUTTONUP, 170, 120);
    Tool(2108);
    EXPECT_EQ(4, Count());
    ObjectDrawMode = 1;
}

TEST_F(DrawTools, FeedbackDrawnTwiceRestoresTheView)
{
    int w, h;
    const std::vector<u32> before = Capture(&w, &h);
    Tool(2108);
    Send(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 90, 70, MK_LBUTTON);
    EXPECT_NE(before, Capture(&w, &h)) << "the rubber band shows";
    Send(WM_MOUSEMOVE, 90, 70, MK_LBUTTON | MK_CONTROL);    // Ctrl redraws at once
    ToolRubberBand(ObjToolNodes, ObjToolNodeCount, 2108, 0, vi);
    EXPECT_EQ(before, Capture(&w, &h));
    ToolRubberBand(ObjToolNodes, ObjToolNodeCount, 2108, 0, vi);
    Send(WM_LBUTTONUP, 90, 70, MK_CONTROL);
    // The frame of the new object, drawn twice.
    const std::vector<u32> framed = Capture(&w, &h);
    FrameFeedback(vi);
    FrameFeedback(vi);
    EXPECT_EQ(framed, Capture(&w, &h));
}

// The operations the dispatcher reaches.
std::vector<std::pair<int, int>> OpCalls;   // slot, id

TEST_F(DrawTools, CommandsReachTheirOperations)
{
    const ObjCommandOps saved = ObjOps;
    OpCalls.clear();
    ObjOps.op_arrange = [](int id, VirtualImage *) { OpCalls.push_back({ 1, id }); };
    ObjOps.op_node = [](int id, VirtualImage *) { OpCalls.push_back({ 2, id }); };
    ObjOps.op_style = [](int id, VirtualImage *) { OpCalls.push_back({ 3, id }); };
    ObjOps.op_pickUp = [](int id, VirtualImage *) { OpCalls.push_back({ 4, id }); return 0; };
    ObjOps.op_write = [](const char *, VirtualImage *, int sel) { OpCalls.push_back({ 5, sel }); return 0; };
    ObjOps.op_bitmapFillLoad = [](VirtualImage *) { OpCalls.push_back({ 6, 2125 }); return -1; };
    Tool(2108);
    Drag(20, 20, 60, 60);                   // one selected object
    struct Case { int id; std::vector<std::pair<int, int>> calls; };
    const Case cases[] = {
        { 6600, { { 1, 6600 } } }, { 6611, { { 1, 6611 } } }, { 28302, { { 2, 28302 } } },
        { 2116, { { 3, 2116 } } }, { 2533, { { 3, 2533 } } }, { 2143, { { 4, 2143 } } },
        { 6016, { { 5, 0 } } },     { 5999, {} },            { 2111, { { 3, 2111 } } },
        { 2125, { { 6, 2125 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        OpCalls.clear();
        EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, (WPARAM)c.id, 0));
        EXPECT_EQ(c.calls, OpCalls);
    }
    // A failed bitmap load keeps the old fill choice.
    EXPECT_EQ(OBJ_FILL_LINEAR, ObjFillKind);
    EXPECT_EQ(-1, BitmapFillCurrent.bf_index);
    // Edit commands work on the selection.
    EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6105, 0));      // Dupe
    EXPECT_EQ(2, Count());
    EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6100, 0));      // Undo
    EXPECT_EQ(1, Count());
    EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6100, 0));      // and redo
    EXPECT_EQ(2, Count());
    EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6111, 0));
    EXPECT_EQ(2, ObjSelectedCount);
    EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6102, 0));      // Cut
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6104, 0));      // Paste
    EXPECT_EQ(2, Count());
    // Without a window: tool tracking only.
    EXPECT_EQ(0, ObjChildProc(nullptr, WM_COMMAND, 2106, 0));
    EXPECT_EQ(2106, DrawToolIdPtr);
    EXPECT_EQ(1, ObjChildProc(nullptr, WM_COMMAND, 6100, 0));
    ObjOps = saved;
    ObjFillKind = OBJ_FILL_SOLID;
}

}  // namespace
