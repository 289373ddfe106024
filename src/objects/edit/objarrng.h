// objects/edit/objarrng.h - the Arrange commands of a Draw window: restacking the
// selected objects, grouping, joining and uniting them, cropping and
// drilling one object with another, and breaking compounds and texts apart.
//
// Usage:
//   1. ObjArrangeCommand(id, record) runs command 6600-6611 on the window's
//      selection (the router reaches it through ObjOps.op_arrange).
//   2. Each command checks its own preconditions (one selected object, two
//      for the compounds), takes an undo checkpoint of ObjUpdateRect and
//      does nothing when that fails; then it changes the list, erases and
//      redraws the pick frame around a redraw of ObjUpdateRect (skipped in
//      outline view).
//   3. ObjBreakText(1, record) is also the text entry's way of turning a
//      text into loose glyph objects without selecting them.
//
// The world list runs from the bottom (head) to the top (tail). Members of
// a compound keep their own transforms; breaking a compound composes its
// transform into each member's. Failures of allocation are reported as
// "File: '%s', Line: %d" with module objarrng.
//
// User-interface thread only; the world has no lock.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

// Command 6600-6611 by id; other ids do nothing.
void ObjArrangeCommand(int id, VirtualImage *vi);

// ---- restacking ------------------------------------------------------------------
void ObjToFront(VirtualImage *vi);
void ObjToBack(VirtualImage *vi);
void ObjPullOne(VirtualImage *vi);
void ObjPushOne(VirtualImage *vi);

// The nearest object above (below) o whose layer is visible and editable,
// or null.
ObjRecord *ObjNextUsableAbove(ObjRecord *o, VirtualImage *vi);
ObjRecord *ObjNextUsableBelow(ObjRecord *o, VirtualImage *vi);
// Links o into the world list just above (below) the neighbour.
void ObjInsertAfter(ObjRecord *o, ObjRecord *neighbour, VirtualImage *vi);
void ObjInsertBefore(ObjRecord *o, ObjRecord *neighbour, VirtualImage *vi);

// ---- compounds ---------------------------------------------------------------------
// A group (kind 6) or crop (kind 7, drill 1: a hole) of the selection:
// 1, also when nothing was done; 0 on a failure (the list unchanged).
int  ObjMakeCompound(VirtualImage *vi, int kind, int drill);
int  ObjGroup(VirtualImage *vi);
int  ObjCropDrill(VirtualImage *vi, int drill);
// A join (unite 0) or union (1) of the selection's leaf shapes: groups,
// crops, joins and texts are dissolved into them. 1, or 0 on a failure.
int  ObjJoinUnion(int unite, VirtualImage *vi);
// Moves the members of `source` (a member list of owner, or one of a
// text's glyph lines) onto the end of `dest` as leaf shapes: compounds and
// texts inside are dissolved, each leaf's transform composed with t (none:
// kept), its layer set; with glyphMode set, space glyphs are dropped.
void ObjFlattenInto(ObjList *dest, ObjList *source, ObjRecord *owner, const ObjTransform *t,
                    int glyphMode, i32 layer);

// ---- breaking apart ------------------------------------------------------------------
// Breaks the current compound into its members, which take its place in
// the stacking order, each selected (the last current); kind 5 gives each
// member the compound's attributes. 1, or 0 when an attribute copy failed.
int  ObjBreakCompound(int kind, VirtualImage *vi);
// Breaks the current text into its glyph objects (select 0: selected),
// dropping spaces and empty joins. No checkpoint and no redraw of its own.
int  ObjBreakText(int select, VirtualImage *vi);
// Break Apart of a text: checkpoint, ObjBreakText(0), frame and redraw.
int  ObjBreakApartText(VirtualImage *vi);
