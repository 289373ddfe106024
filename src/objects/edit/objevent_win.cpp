// objects/edit/objevent_win.cpp - the draw tools' handling of an image view's mouse, key,
// paint and timer messages: rectangle and oval, curve, text, pick and nodes.
#include "objects/edit/objrouter.h"
#include "objects/edit/lassobox.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objnodes.h"
#include "objects/model/objreport.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtool.h"
#include "objects/render/objxor.h"
#include "shell/config.h"
#include "shell/readout.h"
#include "shell/statusbar.h"

// Turns an image view's mouse, key, paint and timer messages into new objects or lassos,
// selections, frame drags and node edits. DrawToolEvent picks the handler by DrawToolIdPtr. The
// handlers share ObjToolNodes and ObjToolNodeCount: a press stores the start, a move rewrites the
// node just past the count, and a release or finishing key hands the nodes on and sets the count
// back to 0. Feedback is drawn by toggling, so a shape must be drawn again with unchanged nodes
// and Ctrl state to remove it before either changes. ToolDragging, ToolCtrlHeld and ObjDragMode
// carry the state of a drag from one message to the next.
extern i32 TextEntryActiveFlag;

enum { CURVE_TIMER_ID = 2104, CURVE_TIMER_MS = 100 };

// Gives null for a null view, a window without a record and a record without an object world. The
// handlers then return 1 before they touch capture or the shared nodes.
static VirtualImage *Record(HWND view)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    return vi && vi->vi_objWorld ? vi : nullptr;
}

// In a window without the Draw flag the same tools make lassos instead of objects; the answer is
// passed on to the rubber band and to ObjCreateFromTool.
static bool Lasso(const VirtualImage *vi) { return !(vi->vi_windowFlags & VIWIN_DRAW); }

// The casts to i16 keep the sign. While the mouse is captured it can be left of or above the view,
// and a low word of 0xFFFB must then read as -5, not 65531.
static void WindowPoint(LPARAM lp, i32 *x, i32 *y)
{
    *x = (i16)LOWORD(lp);
    *y = (i16)HIWORD(lp);
}

static void ObjPoint(LPARAM lp, VirtualImage *vi, i32 *x, i32 *y)
{
    WindowPoint(lp, x, y);
    ObjView v;
    ObjViewOf(vi, &v);
    WindowToObj(x, y, &v);
}

// Both handles are put on the node itself, so a segment between two nodes set this way is a
// straight line until a handle is moved.
static void SetNode(ObjNode *n, i32 x, i32 y)
{
    n->on_x = n->on_inX = n->on_outX = x;
    n->on_y = n->on_inY = n->on_outY = y;
    n->on_flags = 0;
}

static void Status(VirtualImage *vi, const char *text)
{
    StatusPrintf((HWND)vi->vi_viewWindow, "%s", text);
}

// {==== rectangle and oval ==========================================================

static int BoxCapture;
// The press point in image coordinates, taken before snapping, whereas ObjToolNodes holds object
// coordinates. It is kept for the status readout, not for the shape.
static i32 BoxStart[2];

static void BoxStatus(VirtualImage *vi, i32 x, i32 y)
{
    ObjView v;
    ObjViewOf(vi, &v);
    ObjToImage(&x, &y, &v);
    const i32 r[4] = { BoxStart[0], BoxStart[1], x, y };
    StatusShowRect(vi, r, 0);
}

// The same call shows and removes the band, so callers use it in pairs around a change of the
// nodes or of ToolCtrlHeld.
static void Band(VirtualImage *vi, i32 count)
{
    ToolRubberBand(ObjToolNodes, count, DrawToolIdPtr, Lasso(vi), vi);
}

LRESULT BoxToolEvent(HWND view, UINT msg, WPARAM wp, LPARAM lp)
{
    VirtualImage *vi = Record(view);
    if (!vi)
        return 1;
    i32 x, y;
    switch (msg) {
    case WM_LBUTTONDOWN: {
        SetCapture(view);
        BoxCapture = 1;
        ObjPoint(lp, vi, &x, &y);
        ObjView v;
        ObjViewOf(vi, &v);
        BoxStart[0] = x;
        BoxStart[1] = y;
        ObjToImage(&BoxStart[0], &BoxStart[1], &v);
        BoxStatus(vi, x, y);
        ToolCtrlHeld = (wp & MK_CONTROL) ? 1 : 0;
        // Node 0 is the fixed corner and node 1 the moving one, yet three are reserved because the
        // release may read node 2. If the reserve fails the count stays 0, and the moves and the
        // release then draw and create nothing.
        if (ObjToolNodeCount == 0 && ObjToolNodesReserve(3)) {
            ObjSnapPoint(&x, &y, vi);
            SetNode(&ObjToolNodes[0], x, y);
            SetNode(&ObjToolNodes[1], x, y);
            ObjToolNodeCount = 1;
            Band(vi, 1);
        }
        ToolDragging = 1;
        break;
    }
    case WM_MOUSEMOVE:
        if (!ToolDragging || !BoxCapture || !ObjToolNodeCount)
            break;
        ObjPoint(lp, vi, &x, &y);
        BoxStatus(vi, x, y);
        // Ctrl pressed or let go during the drag changes the band's shape. The old band has to
        // come off under the old state before the flag flips, or its lines would stay on the view.
        if (((wp & MK_CONTROL) ? 1 : 0) != ToolCtrlHeld) {
            Band(vi, ObjToolNodeCount);
            ToolCtrlHeld ^= 1;
            Band(vi, ObjToolNodeCount);
        }
        if (x != ObjToolNodes[1].on_x || y != ObjToolNodes[1].on_y) {
            Band(vi, ObjToolNodeCount);
            ObjSnapPoint(&x, &y, vi);
            SetNode(&ObjToolNodes[1], x, y);
            Band(vi, ObjToolNodeCount);
        }
        break;
    case WM_LBUTTONUP:
        if (!BoxCapture)
            break;
        BoxCapture = 0;
        ReleaseCapture();
        if (ObjToolNodeCount) {
            Status(vi, "");
            Band(vi, ObjToolNodeCount);
            // With Ctrl held, or with a bitmap fill in a Draw window, the final corner is the one
            // in node 2 instead of the mouse position in node 1. The copy has to follow the last
            // Band call, which still needs node 1 as it was drawn.
            if (ToolCtrlHeld || (!Lasso(vi) && ObjFillKind == OBJ_FILL_BITMAP))
                ObjToolNodes[1] = ObjToolNodes[2];
            ObjCreateFromTool(ObjToolNodes, ObjToolNodeCount, DrawToolIdPtr, Lasso(vi), vi);
            ObjToolNodeCount = 0;
        }
        ToolCtrlHeld = 0;
        ToolDragging = 0;
        break;
    case WM_PAINT:
        if (ToolDragging && ObjToolNodeCount)
            Band(vi, ObjToolNodeCount);
        break;
    default:
        break;
    }
    return 1;
}

// }====

// {==== curve ===========================================================================

static int CurveCapture;
static i32 CurveLast[2];        // window pixels of the last freehand node
// The free end, in object coordinates, of the line that runs from the last node to the mouse
// between clicks. It may change only while that line is off the screen.
static i32 RubberEnd[2];
static int RubberShown;
static i32 CurvePress[2];
static int CurveTimer;

static bool Bezier(void) { return ObjectDrawMode != 0; }

static void Rubber(VirtualImage *vi)
{
    if (ObjToolNodeCount)
        CurveXorToPoint(ObjToolNodes, ObjToolNodeCount, RubberEnd[0], RubberEnd[1], vi);
}

// Has to run before the nodes, their count or RubberEnd change, since the line is removed by
// drawing it again from the same values. Clearing the flag makes a second call harmless.
static void RubberOff(VirtualImage *vi)
{
    if (RubberShown)
        Rubber(vi);
    RubberShown = 0;
}

static void CurveBand(VirtualImage *vi)
{
    CurveSetHandles(ObjToolNodes, ObjToolNodeCount, CurvePress[0], CurvePress[1], vi);
}

static void DrawSegment(i32 from, VirtualImage *vi)
{
    const ObjNode &a = ObjToolNodes[from], &b = ObjToolNodes[from + 1];
    ObjXorBezier(a.on_x, a.on_y, a.on_outX, a.on_outY, b.on_inX, b.on_inY, b.on_x, b.on_y, -1, 1, vi);
}

// The distance is converted to view lengths first, so the catch area keeps its size on screen at
// any zoom. Both axes must be strictly below the radius: with a radius of 5, offsets of 4 and -4
// are near, while 5 and 0 are not.
static bool NearFirst(i32 x, i32 y, VirtualImage *vi)
{
    ObjView v;
    ObjViewOf(vi, &v);
    i32 dx = x - ObjToolNodes[0].on_x, dy = y - ObjToolNodes[0].on_y;
    ObjLengthToView(&dx, &dy, &v);
    return (dx < 0 ? -dx : dx) < ObjectMinFindRadius && (dy < 0 ? -dy : dy) < ObjectMinFindRadius;
}

// Ends a closed freehand curve: the closing node, then the object or lasso.
static void CloseFreehand(VirtualImage *vi)
{
    if (Lasso(vi)) {
        ObjFinishCurve(vi);
        return;
    }
    if (!ObjToolNodesReserve(ObjToolNodeCount + 2))
        return;
    // The closing node is written before the segment is drawn because DrawSegment reads it. With 3
    // nodes, the copy goes to index 3, segment 2 to 3 is drawn, and the count becomes 4.
    ObjToolNodes[ObjToolNodeCount] = ObjToolNodes[0];
    DrawSegment(ObjToolNodeCount - 1, vi);
    ObjToolNodeCount++;
    ObjCreateFromTool(ObjToolNodes, ObjToolNodeCount, 2122, 0, vi);
    ObjToolNodeCount = 0;
}

static void CurveFinishOpen(VirtualImage *vi)
{
    RubberOff(vi);
    if (Lasso(vi))
        ObjFinishCurve(vi);
    ObjCreateFromTool(ObjToolNodes, ObjToolNodeCount, 2122, 0, vi);
    ObjToolNodeCount = 0;
}

static void StopTimer(HWND view)
{
    if (CurveTimer)
        KillTimer(view, CURVE_TIMER_ID);
    CurveTimer = 0;
}

// Adds the pressed node and, just past the count, a second one that follows the mouse while the
// handles are pulled. With 2 nodes placed, a press writes indexes 2 and 3 and leaves the count at
// 3, so the caller must have reserved the room beforehand.
static void CurvePressBezier(VirtualImage *vi, i32 x, i32 y)
{
    ObjSnapPoint(&x, &y, vi);
    CurvePress[0] = x;
    CurvePress[1] = y;
    i32 &n = ObjToolNodeCount;
    if (n == 0) {
        SetNode(&ObjToolNodes[0], x, y);
        SetNode(&ObjToolNodes[1], x, y);
        n = 1;
        CurveClosing = 0;
    } else {
        SetNode(&ObjToolNodes[n], x, y);
        SetNode(&ObjToolNodes[n + 1], x, y);
        n++;
        // A press near the first node is only noted here. The curve is created on release, so the
        // closing node's handles can still be dragged.
        CurveClosing = n >= 2 && NearFirst(x, y, vi);
    }
    CurveBand(vi);
}

static void CurvePressFreehand(VirtualImage *vi, i32 x, i32 y, i32 wx, i32 wy)
{
    CurveLast[0] = wx;
    CurveLast[1] = wy;
    RubberEnd[0] = x;
    RubberEnd[1] = y;
    i32 &n = ObjToolNodeCount;
    if (n == 0) {
        SetNode(&ObjToolNodes[0], x, y);
        SetNode(&ObjToolNodes[1], x, y);
        n = 1;
        CurveClosing = 0;
        return;
    }
    // A press on the start closes the curve once there is more than one node; with a single node
    // it is ignored. A press elsewhere adds a straight segment, so separate clicks build a
    // polygon.
    if (NearFirst(x, y, vi)) {
        if (n > 1)
            CloseFreehand(vi);
        return;
    }
    SetNode(&ObjToolNodes[n], x, y);
    DrawSegment(n - 1, vi);
    n++;
}

// A curve spans several presses and releases. Between them the nodes stay in ObjToolNodes, so a
// non-zero count without CurveCapture means a curve is waiting for its next node or its end.
LRESULT CurveToolEvent(HWND view, UINT msg, WPARAM wp, LPARAM lp)
{
    VirtualImage *vi = Record(view);
    if (!vi)
        return 1;
    i32 x, y, wx, wy;
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetCapture(view);
        CurveCapture = 1;
        ToolCtrlHeld = (wp & MK_CONTROL) ? 1 : 0;
        StopTimer(view);
        RubberOff(vi);
        if (ObjSelectedCount > 0)
            ObjDeselectAll(vi);
        ToolDragging = 1;
        // Both kinds of press write past the present count, so room is made before either runs.
        // When it fails no node is added, and the release still clears the capture and drag flags.
        if (!ObjToolNodesReserve(ObjToolNodeCount + 3))
            break;
        ObjPoint(lp, vi, &x, &y);
        WindowPoint(lp, &wx, &wy);
        if (Bezier())
            CurvePressBezier(vi, x, y);
        else
            CurvePressFreehand(vi, x, y, wx, wy);
        break;
    case WM_MOUSEMOVE:
        ObjPoint(lp, vi, &x, &y);
        if (CurveCapture && ToolDragging && ObjToolNodeCount) {
            if (Bezier()) {
                CurveBand(vi);
                ObjSnapPoint(&x, &y, vi);
                SetNode(&ObjToolNodes[ObjToolNodeCount], x, y);
                CurveBand(vi);
            } else {
                WindowPoint(lp, &wx, &wy);
                const i32 dx = wx - CurveLast[0], dy = wy - CurveLast[1];
                const i32 d = ObjectMinNodeDistance;
                // The offset is taken from the last stored node, not from the last mouse position,
                // so slow movement still adds up. With a minimum distance of 4, a move of 3 pixels
                // stores nothing and 2 more in the same direction make 5 and store a node.
                if ((dx > d || dx < -d || dy > d || dy < -d) && ObjToolNodesReserve(ObjToolNodeCount + 3)) {
                    SetNode(&ObjToolNodes[ObjToolNodeCount], x, y);
                    DrawSegment(ObjToolNodeCount - 1, vi);
                    ObjToolNodeCount++;
                    CurveLast[0] = wx;
                    CurveLast[1] = wy;
                }
            }
            break;
        }
        if (!ObjToolNodeCount || CurveClosing)
            break;
        RubberOff(vi);
        RubberEnd[0] = x;
        RubberEnd[1] = y;
        Rubber(vi);
        RubberShown = 1;
        // Without capture the view gets no more move messages once the mouse has left it, and the
        // rubber line would stay behind. The timer checks the cursor instead.
        if (!CurveTimer && GetCapture() != view) {
            SetTimer(view, CURVE_TIMER_ID, CURVE_TIMER_MS, nullptr);
            CurveTimer = 1;
        }
        break;
    case WM_TIMER: {
        if (wp != CURVE_TIMER_ID)
            break;
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(view, &p);
        RECT rc;
        GetClientRect(view, &rc);
        // The cursor counts as gone when it is outside the client area or over a child window of
        // the view. The next move over the view draws the line and starts the timer again.
        if (!PtInRect(&rc, p) || ChildWindowFromPoint(view, p) != view) {
            RubberOff(vi);
            StopTimer(view);
        }
        break;
    }
    case WM_LBUTTONUP:
        if (!CurveCapture)
            break;
        CurveCapture = 0;
        ReleaseCapture();
        ObjPoint(lp, vi, &x, &y);
        if (Bezier() && ObjToolNodeCount) {
            // The band off; the segment to the new node stays drawn.
            CurveBand(vi);
            // The newest segment ends at the last counted node: with 3 nodes it runs from 1 to 2.
            // It is drawn after the band is removed, so that it remains while the next one is
            // shaped.
            if (ObjToolNodeCount >= 2)
                DrawSegment(ObjToolNodeCount - 2, vi);
            if (CurveClosing) {
                ObjCreateFromTool(ObjToolNodes, ObjToolNodeCount, 2122, Lasso(vi), vi);
                ObjToolNodeCount = 0;
                CurveClosing = 0;
            } else {
                RubberEnd[0] = x;
                RubberEnd[1] = y;
                Rubber(vi);
                RubberShown = 1;
            }
        } else if (!Bezier() && ObjToolNodeCount >= 2 && NearFirst(x, y, vi)) {
            CloseFreehand(vi);
        }
        ToolCtrlHeld = 0;
        ToolDragging = 0;
        ObjDragMode = 0;
        break;
    case WM_RBUTTONDOWN:
        // Finishing is refused while the button is down, because the node being dragged is not
        // settled yet.
        if (ObjToolNodeCount && !CurveCapture)
            CurveFinishOpen(vi);
        break;
    case WM_CHAR:
        if ((wp == ' ' || wp == VK_ESCAPE) && ObjToolNodeCount && !CurveCapture)
            CurveFinishOpen(vi);
        break;
    case UM_TOOLFINISH:
        RubberOff(vi);
        break;
    case WM_PAINT:
        if (!ObjToolNodeCount)
            break;
        if (ToolDragging && Bezier())
            CurveBand(vi);
        else if (RubberShown)
            Rubber(vi);
        break;
    default:
        break;
    }
    return 1;
}

// Settles whatever the current tool has open: an active text entry gets its closing command, and a
// curve is closed back to its first node. With another tool current nothing changes.
void ObjFinishCurve(VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    if (DrawToolIdPtr == 2109 && TextEntryActiveFlag) {
        // The command goes out while TextEntryActiveFlag is still set; the flag is cleared only
        // afterwards.
        ObjOps.op_textCommand(6186, vi);
        TextEntryActiveFlag = 0;
        return;
    }
    if (DrawToolIdPtr != 2122)
        return;
    RubberOff(vi);
    // Two nodes become three with the closing copy. A single node makes no curve and is dropped by
    // the reset below.
    if (ObjToolNodeCount >= 2 && ObjToolNodesReserve(ObjToolNodeCount + 2)) {
        ObjToolNodes[ObjToolNodeCount] = ObjToolNodes[0];
        DrawSegment(ObjToolNodeCount - 1, vi);
        ObjToolNodeCount++;
        ObjCreateFromTool(ObjToolNodes, ObjToolNodeCount, 2122, Lasso(vi), vi);
    }
    ObjToolNodeCount = 0;
}

void ObjFinishPending(VirtualImage *vi)
{
    // Deselecting comes first, so that it cannot undo a selection made when the pending curve is
    // created.
    ObjDeselectAll(vi);
    ObjFinishCurve(vi);
}

// }====

// {==== text ==============================================================================

LRESULT TextToolEvent(HWND view, UINT msg, WPARAM wp, LPARAM lp)
{
    VirtualImage *vi = Record(view);
    if (!vi)
        return 1;
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetCapture(view);
        ObjOps.op_textEvent(view, msg, wp, lp);
        ToolDragging = 1;
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        ObjToolNodeCount = 0;
        ToolCtrlHeld = 0;
        ToolDragging = 0;
        break;
    case WM_KEYDOWN: case WM_CHAR:
        // Keys reach the text code only while an entry is open; otherwise they are swallowed here.
        if (TextEntryActiveFlag)
            ObjOps.op_textEvent(view, msg, wp, lp);
        break;
    default:
        break;
    }
    return 1;
}

// }====

// {==== pick and nodes =====================================================================

static int PickCapture;
// Shift as it was at the press. The release goes by this, so letting go of Shift during the drag
// still adds to the selection.
static int ShiftSelect;

static void PickReadout(VirtualImage *vi)
{
    FrameBuildRecord(&FrameRecord, PickFrame.pf_start.ot_width, PickFrame.pf_start.ot_height, vi);
    FrameFinishRecord(&FrameRecord, vi);
    FrameCornersMin(&FrameRecord, &FrameRecord.ft_x, &FrameRecord.ft_y);
    FrameReadoutHook(vi, &FrameRecord);
}

// Draws the frame once in the old mode to remove it and once in the new mode to show it. The
// readout is off and the drag mode is 0 meanwhile, so this is not taken for a drag.
static void ToggleRotateMode(VirtualImage *vi)
{
    ObjDragMode = 0;
    FrameReadoutOn = 0;
    FrameDraw(vi);
    FrameRotateMode ^= 1;
    FrameDraw(vi);
    FrameOutlineDrag = 0;
    FrameReadoutOn = 1;
}

static void PickBand(VirtualImage *vi) { Band(vi, ObjToolNodeCount); }

// The nodes tool with nodes selected: a double click, a right press or a
// space opens the node popup (not while a drag holds the mouse).
static bool NodePopup(bool nodes)
{
    // False tells the caller to carry on with its own action: a double click with no node selected
    // is then handled as an ordinary press.
    if (!nodes || PickCapture || (NodePickedCount < 1 && NodeBandedCount < 1))
        return false;
    NodeBoxShow();
    return true;
}

// Serves both the pick tool and the nodes tool. ObjDragMode, settled at the press, decides the
// rest: 0 pulls a selection band, another value drags the frame or the nodes that were hit.
LRESULT PickNodeToolEvent(HWND view, UINT msg, WPARAM wp, LPARAM lp)
{
    VirtualImage *vi = Record(view);
    if (!vi)
        return 1;
    const bool nodes = DrawToolIdPtr == 2121;
    i32 x, y, wx, wy;
    switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
        if (msg == WM_LBUTTONDBLCLK && NodePopup(nodes))
            break;
        SetCapture(view);
        PickCapture = 1;
        ShiftSelect = 0;
        ToolCtrlHeld = (wp & MK_CONTROL) ? 1 : 0;
        WindowPoint(lp, &wx, &wy);
        ObjPoint(lp, vi, &x, &y);
        if (nodes) {
            ObjDragMode = ObjOps.op_nodeHit(wx, wy, vi);
        } else if (!(wp & MK_SHIFT)) {
            // The frame is tested only when something is selected. A press with Shift skips the
            // test, so it starts a band even on top of the frame.
            ObjDragMode = ObjSelectedCount > 0 ? FrameHitTest(wx, wy, vi) : 0;
            if (ObjDragMode) {
                if (FrameOutlineDrag && ObjectDragDisplay == 0)
                    FrameDraw(vi);
                else if (ObjDragMode == 1)
                    FrameMoveStart(vi);
                PickReadout(vi);
                FrameReadoutOn = 1;
            }
        } else {
            ShiftSelect = 1;
        }
        if (ObjToolNodeCount == 0) {
            if (ObjToolNodesReserve(3)) {
                SetNode(&ObjToolNodes[0], x, y);
                SetNode(&ObjToolNodes[1], x, y);
                ObjToolNodeCount = 1;
                if (!ObjDragMode)
                    PickBand(vi);
            }
        } else if (ObjToolNodesReserve(ObjToolNodeCount + 3)) {
            SetNode(&ObjToolNodes[ObjToolNodeCount], x, y);
            SetNode(&ObjToolNodes[ObjToolNodeCount + 1], x, y);
            ObjToolNodeCount++;
        }
        ToolDragging = 1;
        break;
    case WM_MOUSEMOVE:
        if (!ToolDragging || !PickCapture || !ObjToolNodeCount)
            break;
        if (((wp & MK_CONTROL) ? 1 : 0) != ToolCtrlHeld) {
            PickBand(vi);
            ToolCtrlHeld ^= 1;
            PickBand(vi);
        }
        ObjPoint(lp, vi, &x, &y);
        if (x != ObjToolNodes[ObjToolNodeCount].on_x || y != ObjToolNodes[ObjToolNodeCount].on_y) {
            PickBand(vi);
            SetNode(&ObjToolNodes[ObjToolNodeCount], x, y);
            PickBand(vi);
        }
        break;
    case WM_LBUTTONUP:
        if (!PickCapture)
            break;
        PickCapture = 0;
        ReleaseCapture();
        if (ObjToolNodeCount) {
            const ObjNode &a = ObjToolNodes[0], &b = ObjToolNodes[1];
            if (nodes && ObjDragMode) {
                if (!ObjOps.op_nodeDragEnd(&a, &b, vi))
                    ObjReportSourceError("objevent", 1293);
            } else if (nodes) {
                PickBand(vi);
                NodeBandEnd(a.on_x, a.on_y, b.on_x, b.on_y, vi);
                LassoButtonsHook(vi);
            } else {
                Status(vi, "");
                // The readout stays off while the band is removed and the result applied, and
                // comes back on afterwards.
                FrameReadoutOn = 0;
                PickBand(vi);
                const i32 pts[4] = { a.on_x, a.on_y, b.on_x, b.on_y };
                if (ObjDragMode) {
                    PickFrameApply(a.on_x, a.on_y, b.on_x, b.on_y, vi);
                } else {
                    if (ShiftSelect)
                        ObjSelectInRectAdd(pts, vi);
                    else
                        ObjSelectInRect(pts, vi);
                    LassoButtonsHook(vi);
                }
                FrameReadoutOn = 1;
            }
            ObjToolNodeCount = 0;
        }
        // Cleared last, since the branches above still need ObjDragMode to tell a drag from a
        // band.
        FrameOutlineDrag = 0;
        ToolCtrlHeld = 0;
        ToolDragging = 0;
        ObjDragMode = 0;
        break;
    case WM_RBUTTONDOWN:
        if (!NodePopup(nodes) && !PickCapture && !nodes && ObjSelectedCount > 0)
            ToggleRotateMode(vi);
        break;
    case WM_CHAR:
        if (wp == ' ' && !NodePopup(nodes) && !PickCapture && !nodes && ObjSelectedCount > 0)
            ToggleRotateMode(vi);
        break;
    case WM_PAINT:
        if (nodes && ToolDragging && ObjToolNodeCount) {
            if (ObjDragMode) {
                // The repaint needs the drag's offset so far, taken from the press to the present
                // point: from 100,50 to 130,40 it is 30,-10.
                ObjDragDelta[0] = ObjToolNodes[1].on_x - ObjToolNodes[0].on_x;
                ObjDragDelta[1] = ObjToolNodes[1].on_y - ObjToolNodes[0].on_y;
                NodeDragRepaint(vi);
            } else {
                PickBand(vi);
            }
        }
        break;
    default:
        break;
    }
    return 1;
}

// }====

LRESULT DrawToolEvent(HWND view, UINT msg, WPARAM wp, LPARAM lp)
{
    // Tools that share a handler are told apart there by reading DrawToolIdPtr again. An id not
    // listed here returns 1 and changes nothing.
    switch (DrawToolIdPtr) {
    case 2106: case 2108: return BoxToolEvent(view, msg, wp, lp);
    case 2122: return CurveToolEvent(view, msg, wp, lp);
    case 2109: return TextToolEvent(view, msg, wp, lp);
    case 2120: case 2121: return PickNodeToolEvent(view, msg, wp, lp);
    default: return 1;
    }
}
