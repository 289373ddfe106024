// The draw tools in a Draw window: mouse messages sent to the view make
// rectangles, ovals and curves, the pick tool transforms them, the XOR
// feedback drawn twice leaves the view as it was, and the object commands
// reach the operations they name.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include <windows.h>
#include <vector>
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objnodes.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/objstartup.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtool.h"
#include "objects/render/objxor.h"
#include "objects/edit/lassobox.h"
#include "objects/model/layertable.h"
#include "imagestore/grid.h"
#include "shell/config.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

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
        vi->vi_windowFlags |= VIWIN_ACTIVE;
        ASSERT_EQ(1, MakeDrawWindow(vi, 1));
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
    int Count() { return ObjCount(vi->vi_objWorld->ow_active.os_objects); }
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

// A rectangle drawn with the grid on lands on the grid, and a new object
// takes the styles chosen before it was drawn: the tool colour as its fill,
// the edge style in the second colour, the shadow style.
TEST_F(DrawTools, NewObjectsSnapToTheGridAndTakeTheCurrentStyles)
{
    SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    ASSERT_NE(nullptr, s);
    const SettingsBlock saved = *s;
    s->sb_toolColor = ColorRec{ 0, 0, 255, 255 };       // red: blue, green, red, alpha
    s->sb_secondColor = ColorRec{ 255, 0, 0, 255 };
    s->sb_edgeStyle.es_shape = EDGE_SHAPE_RECT;
    s->sb_edgeStyle.es_width = s->sb_edgeStyle.es_height = 10;
    s->sb_edgeStyle.es_opacity = 255;
    s->sb_shadowStyle.ss_mode = SHADOW_OBJECTS;
    s->sb_shadowStyle.ss_offset = 6;
    s->sb_shadowStyle.ss_opacity = 128;
    ASSERT_EQ(0, WindowGridAlloc(vi, 1));
    GridSettings *g = vi->vi_gridCopy;
    g->gs_state = GRID_ON;
    g->gs_units = GRID_UNIT_PIXELS;
    g->gs_snapMode = GRID_SNAP_CLOSE;
    g->gs_freq[0] = g->gs_freq[1] = 20;
    g->gs_origin[0] = g->gs_origin[1] = 0;
    GridConvertUnits(g, GRIDCONV_ALL | GRIDCONV_FROMCURRENT);
    vi->vi_viewFlags |= VIVIEW_GRID;

    Tool(2108);
    Drag(43, 37, 98, 83);                   // near the grid lines 40 and 100
    ASSERT_EQ(1, Count());
    ObjRecord *o = Top();
    ObjView v;
    ObjViewOf(vi, &v);
    i32 c[4][2];
    ObjTransformBoxCorners(o->or_baseBox, c, o->or_transform);
    for (int i = 0; i < 2; i++) {
        i32 x = c[i][0], y = c[i][1];
        ObjToImage(&x, &y, &v);
        SCOPED_TRACE(i);
        EXPECT_EQ(0, x % 20) << x;
        EXPECT_EQ(0, y % 20) << y;
    }
    const ObjAttributes *a = o->or_attr;
    EXPECT_EQ(OBJ_FILL_SOLID, a->oa_fillKind);
    EXPECT_EQ(255, a->oa_points[0].gp_colour.cr_red);
    EXPECT_EQ(0, a->oa_points[0].gp_colour.cr_blue);
    EXPECT_EQ(OBJ_NIB_RECT, a->oa_nibShape);
    i32 nib = 10, unused = 0;
    ImageToObj(&nib, &unused, &v);
    EXPECT_NEAR(nib, a->oa_nibWidth, 2);
    EXPECT_EQ(255, a->oa_edgeColour.cr_blue);
    EXPECT_EQ(1, a->oa_shadowOn);
    EXPECT_EQ(128, a->oa_shadowOpacity);
    EXPECT_GT(a->oa_shadowDistance, 0);

    vi->vi_viewFlags &= ~(u32)VIVIEW_GRID;
    WindowGridAlloc(vi, 0);
    *s = saved;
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

// The nodes tool on the selected object of a Draw window in full view, by
// mouse messages to the view: the markers show, a node drags, a band
// selects nodes, a click selects another object, the node popup runs its
// commands; after each step the view equals a fresh repaint.
class NodeTool : public DrawTools {
protected:
    void SetUp() override {
        DrawTools::SetUp();
        saved = ObjOps;
        ObjStartup();
        ObjEditInstallWindows();
        // The shell's feedback pen, which XOR drawing outside a repaint uses.
        if (!GreyPen)
            GreyPen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
        vi->vi_objWorld->ow_outlineView = 0;
        Repaint();
    }
    void TearDown() override {
        NodeBoxDestroy();
        DrawTools::TearDown();
        NodeTableFree();
        ObjOps = saved;
        NodeHostReset();
    }
    // The window pixel of node i of table entry 0.
    POINT NodeAt(int i) {
        EXPECT_NE(nullptr, NodeEditTable);
        if (!NodeEditTable)
            return { 0, 0 };
        ObjView v;
        ObjViewOf(vi, &v);
        i32 x = NodeEditTable[0].np_nodes[i].on_x, y = NodeEditTable[0].np_nodes[i].on_y;
        ObjToWindow(&x, &y, &v);
        return { x, y };
    }
    // What the gestures and commands left drawn is what a repaint draws.
    void ExpectRepaintEqual(const char *after) {
        SCOPED_TRACE(after);
        int w, h;
        const std::vector<u32> shown = Capture(&w, &h);
        Repaint();
        const std::vector<u32> fresh = Capture(&w, &h);
        ASSERT_EQ(shown.size(), fresh.size());
        int differ = 0;
        RECT box = { w, h, -1, -1 };
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (shown[(size_t)y * w + x] != fresh[(size_t)y * w + x]) {
                    differ++;
                    box = { x < box.left ? x : box.left, y < box.top ? y : box.top,
                            x > box.right ? x : box.right, y > box.bottom ? y : box.bottom };
                }
        EXPECT_EQ(0, differ) << "within " << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
    }
    void Popup(int x, int y) {
        SetCursorPos(Display.di_width - 2, Display.di_height - 2);
        Send(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
        Send(WM_RBUTTONUP, x, y);
        Pump();
    }
    void Press(int id) {
        ASSERT_NE(nullptr, NodeEditWindow);
        SendMessageA(NodeEditWindow, WM_COMMAND, MAKEWPARAM(id, ZN_PRESSED), (LPARAM)GetDlgItem(NodeEditWindow, id));
        Pump();
    }
    ObjCommandOps saved;
};

TEST_F(NodeTool, NodesShowDragAndUndo)
{
    for (int outlines : { 0, 1 }) {
        SCOPED_TRACE(outlines ? "outline view" : "full view");
        if (Count()) {
            ObjDeselectAll(vi);
            ObjListFree(&vi->vi_objWorld->ow_active.os_objects);
        }
        vi->vi_objWorld->ow_outlineView = outlines;
        Repaint();
        Tool(2108);
        Drag(40, 40, 140, 110);
        ASSERT_EQ(1, Count());
        ExpectRepaintEqual("rectangle made");
        Tool(2121);
        ASSERT_NE(nullptr, NodeEditTable);
        ASSERT_EQ(4, NodeEditTable[0].np_count);
        ExpectRepaintEqual("nodes shown");

        // A drag whose undo checkpoint is refused changes nothing.
        NodeHost.nh_checkpoint = [](const i32 *, VirtualImage *) { return 0; };
        const POINT n2 = NodeAt(2);
        Drag(n2.x, n2.y, n2.x + 15, n2.y + 10);
        NodeHostUseSelection();
        EXPECT_EQ(OBJ_RECT, Top()->or_kind);
        ExpectRepaintEqual("checkpoint refused");

        // A press on a node picks it, a drag moves it: the rectangle becomes a
        // closed curve with the node where the mouse let go.
        const POINT n0 = NodeAt(0);
        Send(WM_LBUTTONDOWN, n0.x, n0.y, MK_LBUTTON);
        EXPECT_EQ(NODE_MODE_NODE, ObjDragMode);
        Send(WM_MOUSEMOVE, n0.x + 10, n0.y + 5, MK_LBUTTON);
        Send(WM_MOUSEMOVE, n0.x + 20, n0.y + 15, MK_LBUTTON);
        ExpectRepaintEqual("while dragging");
        Send(WM_LBUTTONUP, n0.x + 20, n0.y + 15);
        EXPECT_EQ(0, ObjDragMode);
        ASSERT_EQ(OBJ_CLOSED_PATH, Top()->or_kind);
        EXPECT_EQ(1, NodePickedCount);
        const POINT moved = NodeAt(0);
        EXPECT_NEAR(n0.x + 20, moved.x, 1);
        EXPECT_NEAR(n0.y + 15, moved.y, 1);
        EXPECT_TRUE(vi->vi_objWorld->ow_active.os_undoPresent);
        ExpectRepaintEqual("node dragged");

        // Undo puts the rectangle back and leaves no table; redo the curve.
        EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6100, 0));
        EXPECT_EQ(OBJ_RECT, Top()->or_kind);
        EXPECT_EQ(nullptr, NodeEditTable);
        ExpectRepaintEqual("undone");
        EXPECT_EQ(0, ObjChildProc(view, WM_COMMAND, 6100, 0));
        EXPECT_EQ(OBJ_CLOSED_PATH, Top()->or_kind);
        ExpectRepaintEqual("redone");
    }
}

TEST_F(NodeTool, BandSelectsNodesAndAClickSelectsObjects)
{
    Tool(2108);
    Drag(40, 40, 140, 110);
    Tool(2121);
    ASSERT_NE(nullptr, NodeEditTable);
    // A band over the right-hand side selects its two nodes.
    Drag(120, 20, 170, 130);
    EXPECT_EQ(2, NodeBandedCount);
    EXPECT_EQ(0, NodePickedCount);
    ExpectRepaintEqual("two nodes banded");
    // A band over no node keeps that selection.
    Drag(60, 60, 90, 90);
    EXPECT_EQ(2, NodeBandedCount);
    ExpectRepaintEqual("empty band");
    // A click on empty space selects nothing and leaves no table; a click
    // inside the rectangle selects it again and shows its nodes.
    Drag(180, 135, 180, 135);
    EXPECT_EQ(0, ObjSelectedCount);
    EXPECT_EQ(nullptr, NodeEditTable);
    ExpectRepaintEqual("deselected");
    Drag(90, 75, 90, 75);
    EXPECT_EQ(1, ObjSelectedCount);
    EXPECT_NE(nullptr, NodeEditTable);
    EXPECT_EQ(0, NodeBandedCount);
    ExpectRepaintEqual("selected by a click");
}

TEST_F(NodeTool, PopupCommandsOnMixedSelectionsAndADeleteOfEverything)
{
    ASSERT_TRUE(ZidezLoad());
    // An open Bezier curve of four nodes, the middle two with handles.
    Tool(2122);
    Drag(30, 100, 30, 100);
    Drag(80, 40, 100, 40);
    Drag(130, 100, 150, 100);
    Drag(180, 40, 180, 40);
    ObjChildProc(view, WM_CHAR, ' ', 0);
    ASSERT_EQ(1, Count());
    ASSERT_EQ(OBJ_OPEN_PATH, Top()->or_kind);
    Tool(2121);
    ASSERT_NE(nullptr, NodeEditTable);
    ASSERT_EQ(4, NodeEditTable[0].np_count);
    ASSERT_EQ(0u, NodeEditTable[0].np_nodes[1].on_flags & (NODE_FREE_LENGTHS | NODE_FREE_DIRECTIONS));

    // Without selected nodes the right button opens nothing.
    Popup(100, 130);
    EXPECT_TRUE(!NodeEditWindow || !IsWindowVisible(NodeEditWindow));

    // Node 1 picked, Asym from the popup: its handle lengths become free.
    const POINT n1 = NodeAt(1);
    Drag(n1.x, n1.y, n1.x, n1.y);
    ASSERT_EQ(1, NodePickedCount);
    Popup(n1.x, n1.y);
    ASSERT_NE(nullptr, NodeEditWindow);
    EXPECT_TRUE(IsWindowVisible(NodeEditWindow));
    EXPECT_TRUE(SendDlgItemMessageA(NodeEditWindow, 28309, BM_GETCHECK, 0, 0) & BST_CHECKED) << "Sym";
    Press(28308);
    EXPECT_FALSE(IsWindowVisible(NodeEditWindow));
    ASSERT_NE(nullptr, ObjPathOf(Top()));
    EXPECT_TRUE(ObjPathOf(Top())->op_nodes[1].on_flags & NODE_FREE_LENGTHS);
    ExpectRepaintEqual("Asym");

    // Nodes 1 and 2 banded, one Asym and one Sym: neither shows pressed.
    const POINT a = NodeAt(1), b = NodeAt(2);
    Drag(a.x - 12, (a.y < b.y ? a.y : b.y) - 12, b.x + 12, (a.y > b.y ? a.y : b.y) + 12);
    ASSERT_EQ(2, NodeBandedCount);
    ExpectRepaintEqual("two banded");
    ObjChildProc(view, WM_CHAR, ' ', 0);
    Pump();
    ASSERT_TRUE(IsWindowVisible(NodeEditWindow));
    EXPECT_FALSE(SendDlgItemMessageA(NodeEditWindow, 28309, BM_GETCHECK, 0, 0) & BST_CHECKED);
    EXPECT_FALSE(SendDlgItemMessageA(NodeEditWindow, 28308, BM_GETCHECK, 0, 0) & BST_CHECKED);
    // Delete from the popup: two nodes remain.
    Press(28302);
    ASSERT_EQ(1, Count());
    EXPECT_EQ(2, ObjPathOf(Top())->op_count);
    ExpectRepaintEqual("two deleted");

    // Every node banded and deleted (a double click opens the popup): the
    // object goes, with its table and the selection.
    ASSERT_NE(nullptr, NodeEditTable);
    Drag(5, 5, 195, 145);
    ASSERT_EQ(2, NodeBandedCount);
    SetCursorPos(Display.di_width - 2, Display.di_height - 2);
    Send(WM_LBUTTONDBLCLK, 100, 130, MK_LBUTTON);
    Send(WM_LBUTTONUP, 100, 130);
    Pump();
    ASSERT_TRUE(IsWindowVisible(NodeEditWindow));
    Press(28302);
    EXPECT_EQ(0, Count());
    EXPECT_EQ(nullptr, NodeEditTable);
    EXPECT_EQ(0, ObjSelectedCount);
    ExpectRepaintEqual("object deleted");
    NodeBoxDestroy();
    ZidezFree();
}

}  // namespace
