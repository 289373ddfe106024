// objects/edit/objrouter.h - the Draw-mode router: messages of an image view that the
// object tools and commands handle, the object command dispatcher, and the
// draw-tool event handlers.
//
// Usage:
//   1. The view hands its paint (after drawing the image rows; lParam the
//      paint rectangle) and, while an object tool is current, its input
//      messages to ObjChildProc.
//   2. FrameCommand hands it the ids it has no case for; ObjCommand runs
//      them on the window's objects.
//   3. Operations built elsewhere (object files, arrange, nodes, text,
//      styles) are reached through ObjOps, whose slots start as defaults
//      that do nothing and answer 0.
#pragma once
#include "objects/edit/objquery.h"
#include <windows.h>
#include "objects/model/objrec.h"
#include "objects/model/layertable.h"

struct ObjWorld;
struct VirtualImage;

#include "shell/frame.h"  // UM_TOOLFINISH

// Routes a view's message to the object code; 1 when it did not handle it.
LRESULT ObjChildProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
// Runs an object command (low word of wParam) on the view's objects.
LRESULT ObjCommand(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
// The current draw tool's handling of a view message; always 1.
LRESULT DrawToolEvent(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT BoxToolEvent(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CurveToolEvent(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TextToolEvent(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PickNodeToolEvent(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
// Closes and makes the pending curve, or ends a text entry.
void ObjFinishCurve(VirtualImage *vi);
// Before a command: deselect, then finish the pending curve.
void ObjFinishPending(VirtualImage *vi);

// The bitmap-fill query (2146) on the calling thread's settings' choice,
// for the window's current object: 1 when a file must be chosen (also for
// a window without objects). The router answers 2146 with it and reads
// nothing from lParam, which another process can fill as it likes.
int  ObjBitmapFillChoiceQuery(VirtualImage *vi);

int  ObjHasSelection(const VirtualImage *vi);
// The title of the window's objects file ("(untitled)" when it has none).
const char *ObjectsFileTitle(const VirtualImage *vi);

// Operations of the object commands that live with other work.
struct ObjCommandOps {
    // Object files: write (selected 1); 0 done or a code.
    int  (*op_write)(const char *path, VirtualImage *vi, int selected);
    int  (*op_importAi)(const char *path, VirtualImage *vi);
    void (*op_applyPrefs)(int startup, VirtualImage *vi);
    // Arrange commands 6600-6611 and node commands 28302-28311 by id.
    void (*op_arrange)(int id, VirtualImage *vi);
    void (*op_node)(int id, VirtualImage *vi);
    void (*op_nodeTableFree)(void);
    // Fills and styles of the selection, the attribute pick-ups 2143-2146
    // and 2150 into the calling thread's settings, and the bitmap fill
    // chooser (2125: the index of the loaded fill, or -1).
    void (*op_style)(int id, VirtualImage *vi);
    int  (*op_pickUp)(int id, VirtualImage *vi);
    int  (*op_bitmapFillLoad)(VirtualImage *vi);
    // Text: the style dialog (1 confirmed), entry of typed text.
    int  (*op_textStyle)(HWND owner);
    void (*op_textCommand)(int id, VirtualImage *vi);
    void (*op_textEvent)(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
    void (*op_background)(VirtualImage *vi);
    void (*op_antialias)(VirtualImage *vi);
    // The node tool: hit test (the drag mode) and the end of a drag.
    int  (*op_nodeHit)(i32 x, i32 y, VirtualImage *vi);
    int  (*op_nodeDragEnd)(const ObjNode *from, const ObjNode *to, VirtualImage *vi);
};
extern ObjCommandOps ObjOps;
