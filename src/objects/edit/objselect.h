// objects/edit/objselect.h - the selection of a window's objects, the one-level object
// undo (its own redo) and the two object clipboards.
//
// Usage:
//   1. Every command that changes objects first takes ObjUndoCheckpoint
//      for the rectangle it touches; 0 means do nothing further.
//   2. The selection is process-wide and belongs to the active window:
//      ObjSelectedCount, ObjCurrent and each object's or_selected byte.
//      After a change the pick frame is rebuilt (SelectionFrameUpdate) and
//      drawn (FrameFeedback, objframe.h).
//   3. Draw windows use the Draw clipboard, other windows the lasso one;
//      both live for the whole run.
//
// User-interface thread only; the world has no lock.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

extern i32 ObjSelectedCount;        // selected objects of the active window
extern ObjRecord *ObjCurrent;       // the one selected last; null when none

// An object clipboard: its objects and the rectangle the selection covered.
struct ObjClipboard {
    ObjList oc_objects;
    i32 oc_rect[4];
};
extern ObjClipboard ObjDrawClipboard, ObjLassoClipboard;
// The clipboard of the record's kind of window.
ObjClipboard *ObjClipboardOf(const VirtualImage *vi);

// What the selection asks of the windows (defaults do nothing): rebuild
// the caption after an undo swap, sync the toolbox to the current object.
extern void (*ObjCaptionHook)(VirtualImage *vi);
extern void (*ObjSyncToolboxHook)(VirtualImage *vi);

// ---- selection -------------------------------------------------------------------
// Forgets the selection when it lies in the world about to be freed.
void ObjSelectionDrop(ObjWorld *w);
void ObjDeselectAll(VirtualImage *vi);
void ObjSelectAll(VirtualImage *vi);
void ObjSelectNext(VirtualImage *vi);
void ObjSelectPrev(VirtualImage *vi);
// Point and band selection; pts holds two object points (x0, y0, x1, y1)
// in any order.
void ObjSelectEnclosed(const i32 pts[4], VirtualImage *vi);
void ObjToggleEnclosed(const i32 pts[4], VirtualImage *vi);
void ObjSelectAtPoint(const i32 pts[4], VirtualImage *vi);
void ObjToggleAtPoint(const i32 pts[4], VirtualImage *vi);
int  ObjPickByOutline(const i32 pts[4], VirtualImage *vi);
void ObjSelectInRect(const i32 pts[4], VirtualImage *vi);
void ObjSelectInRectAdd(const i32 pts[4], VirtualImage *vi);

// ---- undo ----------------------------------------------------------------------------
// 1 on success; 0 leaves the previous undo copy whole.
int  ObjUndoCheckpoint(const i32 rect[4], VirtualImage *vi);
int  ObjUndoCheckpointAll(VirtualImage *vi);
void ObjUndoSwap(VirtualImage *vi);

// ---- clipboards and duplicates -----------------------------------------------------
int  ObjDeleteSelected(int cut, VirtualImage *vi);
int  ObjCopySelected(VirtualImage *vi);
int  ObjPaste(VirtualImage *vi);
int  ObjDupeSelected(VirtualImage *vi);

// ---- layers ----------------------------------------------------------------------------
void ObjDeleteLayerObjects(VirtualImage *vi, i32 layer);
void ObjMoveLayerObjects(VirtualImage *vi, i32 layer);

// Redraws the objects over the whole view.
void ObjRedrawView(VirtualImage *vi);
// The id of the active layer (0 without a table).
i32  ObjActiveLayerId(const VirtualImage *vi);
// Makes the active layer visible and editable; 1 when it changed.
int  ObjActiveLayerMakeUsable(VirtualImage *vi);

#ifdef _WIN32
#include <windows.h>
// The same for a view window (its record at window long 0).
void ObjDeselectAll(HWND view);
#endif
