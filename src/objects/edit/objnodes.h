// objects/edit/objnodes.h - node editing of the nodes tool: the node-edit table (one
// entry per path of the selected object, its nodes in the object's own
// coordinates and mapped into object space), the XOR node markers, the hit
// test, drag and rubber band of the tool, the node commands, and the write
// of an edited table back into the objects.
//
// Usage:
//   1. The selection feedback calls NodeDrawAll(outlines, vi), which builds
//      the table lazily for the current object (NodeTableBuild).
//   2. The nodes tool calls NodeHitTest on press (the drag mode),
//      NodeDragFeedback twice per move (erase, draw), then NodeDragApply or
//      NodeBandEnd on release.
//   3. The node commands arrive by id (NodeCommand, 28302 to 28311).
//   4. Whatever changes the selection or the object list calls
//      NodeTableFree.
//
// The selection, undo and pick frame are reached through NodeHost, whose
// defaults keep the current object here and take whole-world checkpoints;
// the Draw-mode router points its slots at its own. Everything runs on
// the user-interface thread; there is one table at a time.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

// One path of the table.
struct NodeEditPath {
    double np_cos, np_sin;      // of the transform's angle (when not 0)
    i32 np_count;
    ObjNode *np_geom;           // owned: the object's own coordinates
    ObjNode *np_nodes;          // owned: object space; every edit works here
    ObjTransform *np_xform;     // owned: the transform that mapped the path
    ObjRecord *np_object;       // the path's owner (not owned)
};

enum { NODE_TABLE_MAX = 4096 };
enum { NODE_MODE_NODE = 11, NODE_MODE_IN = 12, NODE_MODE_OUT = 13 };

extern NodeEditPath *NodeEditTable;     // null: no table
extern i32 NodeEditCount;
extern i32 NodePickedCount, NodeBandedCount;
extern i32 NodeCurrentPath, NodeCurrentIndex;
extern i32 NodeSnapMoved;

// What node editing asks of the selection, undo and pick frame.
struct NodeHostOps {
    ObjRecord *(*nh_current)(void);
    i32  (*nh_selectedCount)(void);
    // Makes the object current (null: none) with that many selected.
    void (*nh_setCurrent)(ObjRecord *o, i32 selectedCount);
    // An undo checkpoint over the rectangle; 0 refuses the change.
    int  (*nh_checkpoint)(const i32 rect[4], VirtualImage *vi);
    // Recomputes the update rectangle for the changed selection.
    void (*nh_frameUpdate)(VirtualImage *vi);
    // Snaps an object point to the grid or guides (non-zero: moved).
    int  (*nh_snap)(i32 *x, i32 *y, VirtualImage *vi);
    // A click of the nodes tool on no node: deselect, then select as the
    // pick tool does at the point (pts: x0, y0, x1, y1).
    void (*nh_selectAt)(const i32 pts[4], VirtualImage *vi);
    void (*nh_syncToolbox)(VirtualImage *vi);
    i32 *nh_updateRect;         // four words, object space
    i32 *nh_dragMode;           // 11, 12, 13 or 0
    i32 *nh_dragDelta;          // two words, object units
};
extern NodeHostOps NodeHost;
// Puts back the defaults (current object kept here, no grid).
void NodeHostReset(void);
// Points the host at the window's selection (ObjCurrent, ObjSelectedCount),
// its undo checkpoint, the pick frame's rectangles and drag state, and
// the grid snap: what the nodes tool in a window works with.
void NodeHostUseSelection(void);
// The nodes tool's press (window pixels; the drag mode) and the end of a
// drag (the press and release points in object units; 0 when memory ran
// out), as the draw-tool handler calls them.
int  NodeToolHit(i32 x, i32 y, VirtualImage *vi);
int  NodeToolDragEnd(const ObjNode *from, const ObjNode *to, VirtualImage *vi);

// ---- the table -------------------------------------------------------------------
int  NodeTableBuild(void);
int  NodeTableAddObject(ObjRecord *o, const ObjTransform *t);
void NodeTableFree(void);
void NodeMoveBy(ObjNode *n, i32 mode, i32 dx, i32 dy);

// ---- drawing (XOR, window pixels) ------------------------------------------------
void NodeDrawAll(int withOutlines, VirtualImage *vi);
void NodeDrawPicked(const ObjNode *n, VirtualImage *vi);
void NodeDrawMarker(const ObjNode *n, VirtualImage *vi);
void NodeDrawStartMarker(const ObjNode *n, VirtualImage *vi);
void NodeDrawSegment(i32 index, i32 entry, VirtualImage *vi);
void NodeDrawAdjacentSegments(const ObjNode *copy, ObjRecord *o, i32 index, i32 entry, VirtualImage *vi);
void NodeDeselectAll(VirtualImage *vi);

// ---- write-back ------------------------------------------------------------------
void NodeResetTransform(ObjRecord *o, VirtualImage *vi);
void NodeRefreshJoinedBounds(ObjRecord *joined, VirtualImage *vi);
// Every entry's object-space nodes become its object's geometry; all new
// geometry is made before any old is freed. 1, or 0 with every object
// as it was after reporting.
int  NodeWriteBack(VirtualImage *vi);

// ---- the nodes tool ----------------------------------------------------------------
int  NodeHitTest(i32 x, i32 y, VirtualImage *vi);
void NodeDragFeedback(VirtualImage *vi);
// After a repaint drew the resting node feedback during a drag: the
// picked node as the press left it, then the drag feedback.
void NodeDragRepaint(VirtualImage *vi);
int  NodeDragApply(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi);
void NodeBandEnd(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi);
void NodeBandSelect(const i32 rect[4], VirtualImage *vi);

// ---- node commands -------------------------------------------------------------------
enum { NODE_CMD_FIRST = 28302, NODE_CMD_LAST = 28311 };
void NodeDelete(VirtualImage *vi);
void NodeAdd(VirtualImage *vi);
void BreakAtNodes(VirtualImage *vi);
void NodeJoin(VirtualImage *vi);
void NodeMakeCusp(VirtualImage *vi);
void NodeMakeFlat(VirtualImage *vi);
void NodeMakeAsym(VirtualImage *vi);
void NodeMakeSym(VirtualImage *vi);
void NodeToLineOrCurve(int lines, VirtualImage *vi);
// Runs the command of the id (28302 to 28311); other ids do nothing.
void NodeCommand(int id, VirtualImage *vi);
// Removes a member from a joined object; a last one left takes its place.
void NodeRemoveMember(ObjRecord *joined, ObjRecord *member, VirtualImage *vi);

// The tests of the popup's buttons.
int  NodeCanBreak(void);
int  NodeCanJoin(void);
int  NodeAllSegments(int lines);
int  NodeNoLineSegments(void);
int  NodeAllFlags(u32 bits, int set);
