// toolbox.h - the Tools toolbox (the floating main toolbox), the helpers
// the floating windows share (kept positions, the outside-click hook, the
// small dialog font), the tool cursors of the image view, and the brushes
// toolbox.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;
struct ColorRec;

enum { TOOLBOX_DIALOG_ID = 2100, TOOLBOX_CAPTION_ID = 2199 };   // the Tools toolbox and its caption bar

extern HWND ToolboxWindow;            // the Tools toolbox, or 0

// Creates dialog 2100 (not activated by clicks); the window or 0.
HWND CreateToolbox(void);
// Creates the toolbox when needed and shows it (without activating it)
// when ToolboxVisible is set, else hides it; ToolboxShown tells whether it
// could be created.
void ShowToolbox(void);
int  ToolboxShown(void);
void HideToolbox(void);
// Shows or hides the brushes toolbox by BrushesToolboxVisible.
void ShowBrushesToolbox(void);
// Greys the tool buttons while the record's image is busy.
void EnableToolboxTools(VirtualImage *record);
// Fills one colour swatch of the dialog; all three from the settings.
void PaintColorSwatch(HWND dialog, int id, const ColorRec *colour);
void PaintColorSwatches(void);
// The option command of a double-clicked tool, sent to the frame.
void ToolboxToolDblClick(int id);
// Creates (and sets on the control) or deletes a small copy of the
// dialog's font.
HFONT SetSmallDlgFont(HWND dialog, int id, HFONT font, int create);
// 0 installs the outside-click hook for the calling thread (1 when done),
// 1 removes it.
int  SetPopupMouseHook(int remove);
// Screen position of a floating toolbox, kept per dialog id.
void SaveToolboxPosition(int dialogId, HWND window);
// Moves the window to its kept position when that lies on the screen; 1
// when it moved.
int  RestoreToolboxPosition(int dialogId, HWND window);
// Destroys the Tools toolbox when it exists.
void ToolboxDestroy(void);
// Sets and returns the cursor of a tool for the held modifier keys, or 0.
HCURSOR SetToolCursor(int toolId);
// The resource name SetToolCursor would load for a tool and the modifier
// keys (bits: 1 Shift, 2 Ctrl, 4 Alt), or null.
const char *ToolCursorName(int toolId, int keys);

// Places the controls from firstId on, in dialog order, in rows of
// grid[0] columns, at most grid[1] rows, from origin; size gets the width
// of the widest row and the height used.
void LayoutControlGrid(HWND dialog, int firstId, int lastId, const POINT *origin, const POINT *grid, SIZE *size);
