// toolbox.h - the Tools toolbox (the floating main toolbox) and the
// brushes toolbox.
#pragma once
#include <windows.h>

struct VirtualImage;

enum { TOOLBOX_CAPTION_ID = 2199 };   // the Tools toolbox's caption bar

extern HWND ToolboxWindow;            // the Tools toolbox, or 0

// Shows or hides the Tools toolbox by ToolboxVisible.
void ShowToolbox(void);
// Shows or hides the brushes toolbox by BrushesToolboxVisible.
void ShowBrushesToolbox(void);
// Enables the toolbox's tools for an image.
void EnableToolboxTools(VirtualImage *record);
// Repaints the colour swatches of the toolbox.
void PaintColorSwatches(void);
// Screen position of a floating toolbox, kept per dialog id.
void SaveToolboxPosition(int dialogId, HWND window);
// Moves the window to its kept position; 1 when there was one.
int  RestoreToolboxPosition(int dialogId, HWND window);
// Destroys the Tools toolbox when it exists.
void ToolboxDestroy(void);
// Sets and returns the cursor of a tool for the held modifier keys, or 0.
HCURSOR SetToolCursor(int toolId);
