// guides.h - rulers, guides and grid of image edit windows: the ruler
// windows, the guide drags, the drawing over the view, the Grid, Ruler
// Options and Set Guide dialogs and commands 6238 / 6239.
//
// The records, their conversions, the guides file and the drawing into
// rows are portable: gridtypes.h, grid.h, guideblock.h, rulerunits.h.
#pragma once
#include <windows.h>
#include "imagestore/gridtypes.h"
#include "imagestore/grid.h"
#include "imagestore/guideblock.h"

struct VirtualImage;
struct QueueState;

// The program-wide ruler and grid states are on (new windows follow them).
int  GlobalRulersOn(void);
int  GlobalGridOn(void);

// ---- ruler windows (children 100, 101, 102 of the image edit window) ----
void RulersCreate(HWND child);
// Destroys or creates the rulers after the ruler flag, then lays out.
void RulersShow(HWND child);
// flags: 1 horizontal, 2 vertical, 4 corner; 8 no redraw; 16 no placing.
int  RulersLayout(HWND child, int flags);
// Adds the ruler thickness to width and height when the record shows
// rulers (or no record is given); 1 then, else 0.
int  RulerThickness(const VirtualImage *vi, int *width, int *height);
// Invalidates rulers: 4 horizontal, 8 vertical, 64 corner; 128 repaints.
void RulersRedraw(VirtualImage *vi, int flags);
// Moves the pointer markers (flags 4 horizontal, 8 vertical) to the view
// client point, or only erases them without one.
void RulerCursorMarks(VirtualImage *vi, HDC dc, const POINT *point, int flags);
// Ruler and guide mouse handling; source 0 view, 1 vertical ruler, 2
// horizontal ruler, 3 corner. 0 when the message was handled.
int  RulerMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int source);

// ---- drawing over the view ----
void GuidesDraw(VirtualImage *vi, const RECT *clip);
void GridDrawOnWindow(VirtualImage *vi, const RECT *clip);
void GridCrossOnDC(HDC dc, int x, int y);
// The view's device context (its own, or one taken for the drawing) made
// ready for one-pixel lines of `color`, XOR when asked, clipped to `clip`
// when given; false when the view has no context. ViewLinesEnd puts the
// context back and frees the pen.
struct ViewLines {
    HWND vl_view;
    HDC vl_dc;
    int vl_saved;
    HPEN vl_pen;
    bool vl_taken;              // the context was taken for the drawing
};
bool ViewLinesBegin(VirtualImage *vi, bool xorPen, COLORREF color, const RECT *clip, ViewLines *lines);
void ViewLinesEnd(ViewLines *lines);
// Installs the nearest-colour step of rows drawing on screens of 256
// colours or fewer.
void GridRowColorInit(void);

// ---- dialogs and commands ----
int  GridOptionsDialog(HWND window, GridSettings *g);
int  RulerOptionsDialog(HWND window, GuidesBlock *b);
int  SetGuideDialog(HWND view, GuidesBlock *b);
// Commands 6238 and 6239 for the view (or none); dialogs tells whether a
// dialog may run. 1 when the command ran (to be recorded).
int  GridCommand(HWND view, int dialogs);
int  RulersCommand(HWND view, int dialogsForWindow, int dialogs);
