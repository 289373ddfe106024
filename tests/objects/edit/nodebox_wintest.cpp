// The node popup over a Draw window: its 2 x 5 layout, the button states
// for mixed node selections, the clamp at the screen's corner, presses
// with other notification codes ignored, the frame disabled while it is
// shown; the lasso box that never opens; the control-grid layout; node
// markers drawn twice leaving the view as a fresh repaint.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include <windows.h>
#include <vector>
#include "imagestore/display.h"
#include "objects/edit/lassobox.h"
#include "shell/toolbox.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objnodes.h"
#include "objects/edit/objstartup.h"
#include "shell/config.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

namespace {

// Drives the node popup, the lasso box and the node drawing calls against a real Draw window. For
// the popup, the frame's window procedure is swapped for RecordingFrame, which stores command ids
// in FrameCommands and passes other messages to the saved FrameProc. The fixture appends an open
// curve to the window's world, makes it current, builds the node table and bands chosen nodes; the
// popup's button states follow from that. Drawing is checked by comparing window captures, where a
// second identical draw must cancel the first.
std::vector<int> FrameCommands;
WNDPROC FrameProc;

// Ids 28302 to 28311 are the popup's ten buttons. Returning 0 keeps the program's own handler from
// running, so a press is recorded without the curve being edited.
LRESULT CALLBACK RecordingFrame(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && LOWORD(wp) >= 28302 && LOWORD(wp) <= 28311) {
        FrameCommands.push_back(LOWORD(wp));
        return 0;
    }
    return CallWindowProcA(FrameProc, w, m, wp, lp);
}

class NodeBoxTest : public ImageViewTest {
protected:
    void SetUp() override {
        ImageViewTest::SetUp();
        NodeHostReset();
        FrameCommands.clear();
    }
    void TearDown() override {
        NodeTableFree();
        NodeHost.nh_setCurrent(nullptr, 0);
        ImageViewTest::TearDown();
    }
    void MakeDraw() {
        ASSERT_EQ(1, MakeDrawWindow(vi, 1));
    }
    // An open curve made current, its table built and the nodes banded.
    void Curve(const std::vector<ObjNode> &n, std::vector<int> banded) {
        ObjRecord *o = ObjNew();
        o->or_kind = OBJ_OPEN_PATH;
        ObjPathSet(o, n.data(), (i32)n.size());
        // A fixed box, not the bounds of the nodes. The marker test turns a node's coordinates
        // straight into window pixels, so it relies on this transform leaving the nodes where they
        // are.
        const ObjRect unit = { 0, 0, 1000, 1000 };
        XformInit(o->or_transform, &unit);
        o->or_layer = 1;
        ObjListAppend(&vi->vi_objWorld->ow_active.os_objects, o);
        NodeHost.nh_setCurrent(o, 1);
        ASSERT_EQ(1, NodeTableBuild());
        for (int i : banded) {
            // The flag and the count are set together, as no selection call runs here to keep them
            // in step.
            NodeEditTable[0].np_nodes[i].on_flags |= NODE_BANDED;
            NodeBandedCount++;
        }
    }
    static RECT Rect(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        // The RECT is passed as two POINTs, so both corners become client coordinates of the
        // parent and the layout checks do not depend on where the popup stands.
        MapWindowPoints(HWND_DESKTOP, GetParent(w), (POINT *)&r, 2);
        return r;
    }
};

// Both controls lie level with the node, dx to either side: N(100, 0, 20, 4) has them at (80, 0)
// and (120, 0).
ObjNode N(i32 x, i32 y, i32 dx, u32 f) { return { x, y, x - dx, y, x + dx, y, f }; }

bool Latched(HWND d, int id) { return SendDlgItemMessageA(d, id, BM_GETCHECK, 0, 0) & BST_CHECKED; }
bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }

TEST_F(NodeBoxTest, PopupLayoutStatesClampAndPresses)
{
    ASSERT_TRUE(ZidezLoad());
    Open(64, 64);
    MakeDraw();
    FrameProc = (WNDPROC)SetWindowLongPtrA(frame, GWLP_WNDPROC, (LONG_PTR)RecordingFrame);
    NodeBoxCreate();
    HWND box = NodeEditWindow;
    ASSERT_NE(nullptr, box);
    EXPECT_FALSE(IsWindowVisible(box));

    // Two columns of five from under the caption bar, Cancel across below.
    const RECT cap = Rect(GetDlgItem(box, 28301)), first = Rect(GetDlgItem(box, 28302));
    // Measured on the first button, so the checks hold for whatever size the controls take. Id
    // 28309 is i = 7: column 1, row 3, so its left is bw and its top is 3 * bh below the caption
    // bar.
    const LONG bw = first.right - first.left, bh = first.bottom - first.top;
    for (int i = 0; i < 10; i++) {
        const RECT r = Rect(GetDlgItem(box, 28302 + i));
        EXPECT_EQ((i % 2) * bw, r.left) << i;
        EXPECT_EQ(cap.bottom + (i / 2) * bh, r.top) << i;
    }
    const RECT cancel = Rect(GetDlgItem(box, IDCANCEL));
    EXPECT_EQ(cap.bottom + 5 * bh, cancel.top);
    EXPECT_EQ(2 * bw, cancel.right - cancel.left);
    EXPECT_EQ(2 * bw, cap.right - cap.left);
    RECT whole;
    GetWindowRect(box, &whole);
    EXPECT_EQ(2 * bw + 2, whole.right - whole.left);

    // Mixed symmetrical and smooth: neither Sym nor Asym; all cusps: Cusp;
    // a line segment greys the shapes; two banded ends enable Join.
    struct Case {
        std::vector<ObjNode> nodes;
        std::vector<int> banded;
        // The first four are latch states, the last four enabled states. In these rows bit 4
        // decides between sym (clear in both banded nodes) and asym (set in both), and bit 8
        // between flat and cusp in the same way; a mixture latches neither. Flags 8 and 0 in the
        // third row thus agree on sym but latch neither cusp nor flat.
        bool sym, asym, cusp, flat, shapes, join, lines, curves;
    } cases[] = {
        { { N(0, 0, 0, 0), N(100, 0, 20, 0), N(200, 0, 20, 4), N(300, 0, 0, 0) }, { 1, 2 },
          false, false, false, true, true, false, true, false },
        { { N(0, 0, 0, 0), N(100, 0, 20, 12), N(200, 0, 20, 12), N(300, 0, 0, 0) }, { 1, 2 },
          false, true, true, false, true, false, true, false },
        { { N(0, 0, 0, 0), N(100, 0, 20, 8), N(200, 0, 20, 0), N(300, 0, 0, 0) }, { 1, 2 },
          true, false, false, false, true, false, true, false },
        { { N(0, 0, 0, 32), N(100, 0, 0, 16), N(300, 0, 0, 0) }, { 0, 2 },
          true, false, false, true, false, true, true, false },
    };
    for (size_t c = 0; c < std::size(cases); c++) {
        const Case &k = cases[c];
        Curve(k.nodes, k.banded);
        SetCursorPos(300, 300);
        ASSERT_EQ(1, NodeBoxShow());
        Pump();
        EXPECT_TRUE(IsWindowVisible(box)) << c;
        EXPECT_NE(box, GetActiveWindow()) << c;     // the box never takes the activation
        EXPECT_FALSE(IsWindowEnabled(frame)) << c;
        EXPECT_EQ(k.sym, Latched(box, 28309)) << c;
        EXPECT_EQ(k.asym, Latched(box, 28308)) << c;
        EXPECT_EQ(k.cusp, Latched(box, 28306)) << c;
        EXPECT_EQ(k.flat, Latched(box, 28307)) << c;
        for (int id : { 28306, 28307, 28308, 28309 })
            EXPECT_EQ(k.shapes, Enabled(box, id)) << c << " " << id;
        EXPECT_EQ(k.join, Enabled(box, 28305)) << c;
        EXPECT_EQ(k.lines, Enabled(box, 28310)) << c;
        EXPECT_EQ(k.curves, Enabled(box, 28311)) << c;
        EXPECT_TRUE(Enabled(box, 28302) && Enabled(box, 28303)) << c;
        NodeBoxHide();
        Pump();
        EXPECT_TRUE(IsWindowEnabled(frame)) << c;
        NodeTableFree();
    }

    // Near the bottom-right corner the popup stays on the screen.
    SetCursorPos(Display.di_width - 2, Display.di_height - 2);
    ASSERT_EQ(1, NodeBoxShow());
    Pump();
    GetWindowRect(box, &whole);
    EXPECT_LE(whole.right, Display.di_width);
    EXPECT_LE(whole.bottom, Display.di_height);
    EXPECT_GE(whole.left, 0);

    // Only code 1000 counts: then the popup hides and the frame gets the id.
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(28303, ZN_CLICKED), (LPARAM)GetDlgItem(box, 28303));
    Pump();
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_TRUE(FrameCommands.empty());
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(28303, ZN_PRESSED), (LPARAM)GetDlgItem(box, 28303));
    Pump();
    EXPECT_FALSE(IsWindowVisible(box));
    ASSERT_EQ(1u, FrameCommands.size());
    EXPECT_EQ(28303, FrameCommands[0]);
    // Cancel hides and sends nothing.
    NodeBoxShow();
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, ZN_PRESSED), (LPARAM)GetDlgItem(box, IDCANCEL));
    Pump();
    EXPECT_FALSE(IsWindowVisible(box));
    EXPECT_EQ(1u, FrameCommands.size());
    EXPECT_EQ(MA_NOACTIVATE, SendMessageA(box, WM_MOUSEACTIVATE, (WPARAM)frame, 0));

    // The box goes before ZidezFree, since its controls come from that library, and the frame gets
    // its own procedure back before the fixture is torn down.
    NodeBoxDestroy();
    EXPECT_EQ(nullptr, NodeEditWindow);
    SetWindowLongPtrA(frame, GWLP_WNDPROC, (LONG_PTR)FrameProc);
    ZidezFree();
}

TEST_F(NodeBoxTest, LassoBoxNeverOpensAndGridLayout)
{
    LassoBoxVisible = 1;
    ShowLassoBox();
    LassoBoxUpdateButtons(nullptr);
    EXPECT_EQ(0, LassoBoxShow());
    EXPECT_EQ(nullptr, LassoBoxWindow);
    const UINT item = GetMenuState(DrawModeMenu, 6510, MF_BYCOMMAND);
    // GetMenuState answers -1 for a missing item. That is tested first, because -1 has the
    // MF_CHECKED bit set as well.
    EXPECT_TRUE(item == (UINT)-1 || !(item & MF_CHECKED));
    LassoBoxHide();
    EXPECT_EQ(0, LassoBoxVisible);

    // A borderless popup at (0, 0) has its client origin at the screen's origin, so a child's
    // GetWindowRect can be compared with grid positions directly.
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, AppInstance, nullptr);
    for (int i = 0; i < 10; i++)
        CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 20, 18, parent, (HMENU)(INT_PTR)(100 + i), AppInstance, nullptr);
    SIZE used;
    { POINT o = { 2, 4 }, g = { 4, 3 }; LayoutControlGrid(parent, 100, 109, &o, &g, &used); }
    EXPECT_EQ(80, used.cx);
    EXPECT_EQ(54, used.cy);
    RECT r;
    GetWindowRect(GetDlgItem(parent, 109), &r);
    // Id 109 is the tenth control: column 1, row 2, so its left is 2 + 20 and its top is 4 + 2 *
    // 18 = 40. The used size above leaves the origin out: 4 * 20 by 3 * 18.
    EXPECT_EQ(2 + 20, r.left);
    EXPECT_EQ(40, r.top);
    // Ending at an id in the middle of a row.
    { POINT o = { 0, 0 }, g = { 4, 3 }; LayoutControlGrid(parent, 100, 105, &o, &g, &used); }
    EXPECT_EQ(80, used.cx);
    EXPECT_EQ(36, used.cy);
    { POINT o = { 0, 0 }, g = { 4, 0 }; LayoutControlGrid(parent, 100, 105, &o, &g, &used); }
    // A grid of no rows gives a zero size, which has to be written: used still holds 80 by 36 from
    // the call before.
    EXPECT_EQ(0, used.cx);
    EXPECT_EQ(0, used.cy);
    DestroyWindow(parent);
}

TEST_F(NodeBoxTest, MarkersAndDragFeedbackDrawnTwiceLeaveTheView)
{
    Open(200, 150);
    Write(3);
    MakeDraw();
    Repaint();
    int w, h;
    const std::vector<u32> before = Capture(&w, &h);
    Curve({ N(4000, 4000, 2000, 0), N(16000, 12000, 3000, 4), N(26000, 6000, 0, 60) }, {});
    NodeDrawAll(1, vi);
    const std::vector<u32> drawn = Capture(&w, &h);
    EXPECT_NE(before, drawn);
    NodeDrawAll(1, vi);
    EXPECT_EQ(before, Capture(&w, &h));
    // Press on node 1, drag, then undo every drawing.
    NodeDrawAll(1, vi);
    ObjView v;
    ObjViewOf(vi, &v);
    i32 x = 16000, y = 12000;
    ObjToWindow(&x, &y, &v);
    ASSERT_EQ(11, NodeHitTest(x, y, vi));
    *NodeHost.nh_dragMode = 11;
    NodeDragFeedback(vi);
    // Each feedback drawing is cancelled by one with the same delta. The one at 0 is still up when
    // the delta becomes 2000, the pair at 2000 cancels itself, and going back to 0 removes the
    // first.
    NodeHost.nh_dragDelta[0] = 2000;
    NodeDragFeedback(vi);
    NodeDragFeedback(vi);
    NodeHost.nh_dragDelta[0] = 0;
    NodeDragFeedback(vi);
    NodeDrawAll(1, vi);
    EXPECT_EQ(before, Capture(&w, &h));
    *NodeHost.nh_dragMode = 0;
}

TEST_F(NodeBoxTest, AfterEachCommandTheFeedbackDrawnAgainLeavesARepaint)
{
    Open(200, 150);
    Write(5);
    MakeDraw();
    int w, h;
    for (int id : { 28306, 28307, 28308, 28309, 28310, 28311, 28303, 28302, 28304 }) {
        Curve({ N(4000, 4000, 2000, 0), N(16000, 12000, 3000, 4), N(26000, 6000, 1000, 0), N(30000, 15000, 0, 0) },
              { 1, 2 });
        Repaint();
        NodeDrawAll(0, vi);         // the feedback as outline view shows it
        NodeCommand(id, vi);
        NodeDrawAll(0, vi);         // drawn once more: removed
        // The command may change the curve, so the view is compared with a repaint and not with
        // its earlier state. Feedback of the old shape that the command failed to remove would
        // show up as a difference.
        const std::vector<u32> after = Capture(&w, &h);
        Repaint();
        EXPECT_EQ(after, Capture(&w, &h)) << id;
        NodeTableFree();
        ObjWorldFree(vi->vi_objWorld);
        vi->vi_objWorld = nullptr;
        NodeHost.nh_setCurrent(nullptr, 0);
        MakeDraw();
    }
}

}  // namespace
