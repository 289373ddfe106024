// objects/edit/objtool.h - the drawing tools' rubber-band feedback and the object made
// from a finished gesture.
//
// Usage:
//   1. A tool gathers its points in the node buffer (ObjToolNodes,
//      ObjToolNodeCount; object coordinates).
//   2. ToolRubberBand draws the gesture in XOR; the same call again with
//      the same nodes erases it.
//   3. At the end of the gesture ObjCreateFromTool makes, checkpoints,
//      inserts and selects the object.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

extern i32 ObjToolNodeCount;
extern i32 ObjFillKind;             // 0 none, 1 solid, 6 bitmap, 7 ramp: for new objects
extern i32 CurveClosing;
// The chosen bitmap fill: its index (-1 none), size and masking ids.
struct BitmapFillChoice {
    i32 bf_index;
    i32 bf_width, bf_height;
    i32 bf_maskControl, bf_mergeMode;
};
extern BitmapFillChoice BitmapFillCurrent;

void ToolRubberBand(ObjNode *nodes, i32 count, i32 tool, int lasso, VirtualImage *vi);
void CurveXorToPoint(ObjNode *nodes, i32 count, i32 x, i32 y, VirtualImage *vi);
void CurveXorNodes(ObjNode *nodes, i32 count, const i32 rect[4], VirtualImage *vi);
int  CurveXorCloseTest(ObjNode *nodes, i32 count, VirtualImage *vi);
void CurveXorHandle(ObjNode *nodes, i32 count, i32 px, i32 py, VirtualImage *vi);
void CurveSetHandles(ObjNode *nodes, i32 count, i32 px, i32 py, VirtualImage *vi);
void CurveHandleFeedback(ObjNode *nodes, i32 count, i32 px, i32 py, VirtualImage *vi);
// Non-zero when made (1 also when there was nothing to make), 0 on failure.
int  ObjCreateFromTool(ObjNode *nodes, i32 count, i32 tool, int lasso, VirtualImage *vi);

// The current attributes, as the drawing tools give them to a new object;
// 1, or 0 on failure.
int  ObjToolApplyAttributes(ObjRecord *o, VirtualImage *vi);

// What a new object takes from the settings (the Windows build reads the
// calling thread's settings; the defaults give black on white). With a
// settings block the object also takes its edge style, fill (kind by
// ObjFillKind, ramps from the block's ramp) and shadow style from it.
struct SettingsBlock;
struct ToolAttributes {
    ColorRec ta_fill;               // the tool colour
    ColorRec ta_edge;               // the second colour
    i32 ta_opacity;                 // 0..255
    i32 ta_softness;                // pixels
    const SettingsBlock *ta_settings;   // or null: the colours above only
};
extern void (*ToolAttributesHook)(ToolAttributes *out);
// Called after the object was made or the gesture dropped.
extern void (*LassoButtonsHook)(VirtualImage *vi);
