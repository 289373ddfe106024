// objects/edit/objframe.h - the pick frame around the selected objects: kept in step
// with the selection, hit-tested, XOR-drawn, and turned by a drag of the
// pick tool into a move, scale, rotation or skew that PickFrameApply
// writes into the objects.
//
// Usage:
//   1. SelectionFrameUpdate after every selection change.
//   2. The pick tool draws the frame (FrameFeedback), presses on it
//      (FrameHitTest gives the drag mode), keeps the drag vector in
//      ObjDragDelta and calls FrameFeedback twice per move (erase, draw).
//   3. On release PickFrameApply writes the frame into the objects.
//
// One frame for the whole program, valid for the active view.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

struct PickFrameState {
    ObjTransform pf_delta;          // last update's selection to the frame now
    i32 pf_handleKind;              // 0 corner, 1 horizontal-edge middle, 2 vertical-edge middle
    i32 pf_sideSign;
    i32 pf_startCentre[2], pf_centre[2];
    i32 pf_grab[2];
    i32 pf_sign[2];
    i32 pf_grabAngle;               // whole degrees
    i32 pf_corners[4][2];           // window pixels: c0..c3 as last drawn
    i32 pf_middles[4][2];           // m0..m3
    i32 pf_box[4];                  // the untransformed frame box
    ObjTransform pf_frame;          // the frame's transform now
    double pf_sin, pf_cos;
    ObjTransform pf_start;          // the frame transform at the last update
};
extern PickFrameState PickFrame;
extern i32 ObjUpdateRect[4];
extern i32 ObjSelectionBox[4];
extern i32 ObjDragMode;             // 0 none, 1 move, 2 rotate or skew, 3 scale, 5 centre
extern i32 ObjDragDelta[2];
extern i32 FrameRotateMode, FrameReadoutOn, FrameOutlineDrag;
extern i32 ToolDragging, ToolCtrlHeld;
extern i32 DrawToolIdPtr;

// The numbers of the frame for the status readout.
struct FrameTransformRecord {
    i32 ft_baseWidth, ft_baseHeight;
    i32 ft_angle;                   // tenths of a degree
    i32 ft_skew;                    // per mille
    i32 ft_x, ft_y;                 // image pixels of the smallest corner
    double ft_scaleX, ft_scaleY;    // percent
    i32 ft_corners[8];
    i32 ft_proxy[8];
    i32 ft_newWidth, ft_newHeight;
    i32 ft_proxy2[2];
};
extern FrameTransformRecord FrameRecord;

void SelectionFrameUpdate(int growOnly, VirtualImage *vi);
int  FrameHitTest(i32 x, i32 y, VirtualImage *vi);
void FrameDraw(VirtualImage *vi);
void ObjTransformBoxCorners(const i32 box[4], i32 corners[4][2], const ObjTransform *t);
void FrameScaleDrag(i32 dx, i32 dy);
// The frame's arithmetic for the drag vector, without drawing.
void FrameDragUpdate(VirtualImage *vi);
void FrameFeedback(VirtualImage *vi);
// A move begins: the resting frame is drawn again as a move of (0, 0), which
// the grid may already have snapped.
void FrameMoveStart(VirtualImage *vi);
void FrameBuildRecord(FrameTransformRecord *r, i32 baseWidth, i32 baseHeight, VirtualImage *vi);
void FrameFinishRecord(FrameTransformRecord *r, VirtualImage *vi);
// The smallest x and the smallest y of the record's four corners.
void FrameCornersMin(const FrameTransformRecord *r, i32 *x, i32 *y);
void PickFrameApply(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi);

// Shows the frame's numbers in the status bar (the Windows build installs
// the status bar's readout).
extern void (*FrameReadoutHook)(VirtualImage *vi, const FrameTransformRecord *r);
// Snaps an object point to the window's grid or guides (through image
// pixels, per axis); the grid's bits of the axes it moved (1 x, 2 y), or 0.
int  ObjSnapPoint(i32 *x, i32 *y, VirtualImage *vi);

// XOR figures in window pixels (drawn twice, they leave the view as it was).
void XorRect(i32 left, i32 top, i32 right, i32 bottom, i32 style, VirtualImage *vi);
void XorHandle(i32 x, i32 y, VirtualImage *vi);
void XorHandleLarge(i32 x, i32 y, VirtualImage *vi);
void XorDot(i32 x, i32 y, VirtualImage *vi);
void XorRoundHandle(i32 x, i32 y, VirtualImage *vi);
// Object point; the filled square of a selected node.
void XorFillHandle(i32 x, i32 y, VirtualImage *vi);
void XorFillHandleLarge(i32 x, i32 y, VirtualImage *vi);

void ObjDisplaySelected(VirtualImage *vi);
void ObjDisplaySelectedTransformed(VirtualImage *vi);
