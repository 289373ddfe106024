// objects/edit/objnodehost.cpp - node editing on the window's selection: the node code's
// host slots pointed at the selection, the undo checkpoint, the pick
// frame's update rectangle and drag state, and the grid snap.
#include "objects/edit/objnodes.h"
#include "imagestore/vimage.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objselect.h"

static ObjRecord *SelCurrent(void) { return ObjCurrent; }
static i32 SelCount(void) { return ObjSelectedCount; }

// The callers set or clear the objects' selected flags themselves.
static void SelSetCurrent(ObjRecord *o, i32 count)
{
    ObjCurrent = o;
    ObjSelectedCount = o ? count : 0;
}

static int SelCheckpoint(const i32 rect[4], VirtualImage *vi) { return ObjUndoCheckpoint(rect, vi); }
static void SelFrameUpdate(VirtualImage *vi) { SelectionFrameUpdate(0, vi); }
static int SelSnap(i32 *x, i32 *y, VirtualImage *vi) { return ObjSnapPoint(x, y, vi); }

// A click of the nodes tool on no node selects as the pick tool's click:
// in outline view by the drawn outlines first, then by the boxes.
static void SelSelectAt(const i32 pts[4], VirtualImage *vi)
{
    ObjDeselectAll(vi);
    const bool outlines = vi && vi->vi_objWorld && vi->vi_objWorld->ow_outlineView;
    if (!outlines || !ObjPickByOutline(pts, vi))
        ObjSelectAtPoint(pts, vi);
}

static void SelSync(VirtualImage *vi) { ObjSyncToolboxHook(vi); }

void NodeHostUseSelection(void)
{
    NodeHost = { SelCurrent, SelCount, SelSetCurrent, SelCheckpoint, SelFrameUpdate, SelSnap,
                 SelSelectAt, SelSync, ObjUpdateRect, &ObjDragMode, ObjDragDelta };
}

int NodeToolHit(i32 x, i32 y, VirtualImage *vi) { return NodeHitTest(x, y, vi); }

int NodeToolDragEnd(const ObjNode *from, const ObjNode *to, VirtualImage *vi)
{
    return NodeDragApply(from->on_x, from->on_y, to->on_x, to->on_y, vi);
}
