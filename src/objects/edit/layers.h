// objects/edit/layers.h - the Layers toolbox (dialog 7300): the editor of the active
// image's layer table, with a list of owner-drawn lines, the name box, the
// add and delete buttons, clicks on three state columns and reordering by
// dragging lines; and the Layers Options dialog (7350).
//
// Usage:
//   1. LayersToolboxCreate makes the toolbox (nothing in the program calls
//      it: command 6518 only toggles LayersShown); LayersToolboxShow shows
//      it when LayersShown is 1; LayersToolboxHide, LayersToolboxDestroy.
//   2. After a table changes or another table comes into use, call
//      LayersListSync(record): a shown toolbox refills its list.
//   3. The user's changes reach the frame as commands 7320-7325
//      (model/layertable.h).
#pragma once
#include <windows.h>
#include "platform/pvbase.h"
#include "objects/model/layertable.h"

struct VirtualImage;

enum {
    IDD_LAYERS = 7300, IDC_LAYERS_CAPTION = 7301, IDC_LAYERS_LIST = 7302, IDC_LAYERS_NAME = 7303,
    IDC_LAYERS_ADD = 7304, IDC_LAYERS_DEL = 7305,
    IDD_LAYERS_OPTIONS = 7350, IDC_LAYERS_ASK = 7351, IDC_LAYERS_DELETE = 7352, IDC_LAYERS_MOVE = 7353,
    CMD_CAPTION_ROLL = 2950,
    LAYER_LINE_HEIGHT = 16, LAYER_TEXT_X = 47,
};

extern HWND LayersToolboxWindow;   // the toolbox, or 0
extern i32 LayersShown;            // the toolbox is to be shown (shell/config.h)
extern i32 LayerDragIndex;         // line being dragged, -1 none
extern RECT LayerDropMark;         // client rectangle of the drop arrow; empty when none
extern i32 LayerNameDirty;         // the name box was typed in

// Refills the toolbox list from the record's table, selecting line 0
// (nothing without a toolbox); LayersToolboxSync is the same.
void LayersListSync(VirtualImage *vi);
void LayersToolboxSync(VirtualImage *vi);
void LayersFillList(VirtualImage *vi, HWND toolbox, i32 selection);
void LayerDrawItem(VirtualImage *vi, const DRAWITEMSTRUCT *item);
// Applies a click (screen point) on a state column of the selected line.
void LayerItemClick(VirtualImage *vi, HWND list, POINT screen);
// Moves the dragged layer to the list's selected line; 1 when moved.
int  LayerMove(VirtualImage *vi, HWND toolbox, i32 from);
// The line under the cursor (end: one past the last line counts), its
// rectangle in screen coordinates; -1 when none.
i32  LayerItemAtCursor(HWND list, RECT *out, int allowEnd);
void LayersSetExtent(VirtualImage *vi, HWND list);
// The selected line's name into the name box.
void LayersShowSelectedName(HWND toolbox);
// One 14 x 14 state picture of a line at x, centred in the line.
void LayerDrawBitmap(HDC dc, const char *name, int x, const RECT &line);
// The focus back to the active image edit window (or the frame).
void LayersFocusImage(void);

HWND LayersToolboxCreate(void);
int  LayersToolboxShow(void);
void LayersToolboxHide(void);
void LayersToolboxDestroy(void);
// Runs dialog 7350 on a copy of *option under DialogLock; OK copies it
// back. The dialog result.
INT_PTR LayersOptionsDialog(HWND owner, i32 *option);
INT_PTR CALLBACK LayersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
