// toolbar.h - the toolbar: a strip of picture buttons across the top of
// the frame's client area, above the MDI client ("ZOL Toolbar Class").
//
// Which buttons it shows is the layout of toolbartable.h. A press on a
// button sends its command to the frame; the buttons are greyed by the
// same availability test as the menus (CommandEnabled); macro buttons can
// show a picture read from QUEUES\ next to their queue. Start-up keeps it
// hidden: it is made the first time ShowToolbar finds ToolbarVisible set.
#pragma once
#include <windows.h>
#include "shell/toolbartable.h"

struct VirtualImage;

#define TOOLBAR_CLASS "ZOL Toolbar Class"

enum {
    TOOLBAR_HEIGHT = 30,            // the window, borders included
    TOOLBAR_RESERVED_HEIGHT = 29,   // what the frame keeps free above the MDI client
    TBE_BY_INDEX = 0x400,           // EnableToolbarButton: first is a table index
    TBE_GREY = 0x3,                 // EnableToolbarButton: grey the control
};

extern HWND ToolbarWindow;          // the toolbar, or 0

// Registers the class on first use and makes the toolbar and its controls;
// the height SizeToolbar answers, 0 on failure (reported).
int CreateToolbar(HWND frame);
// Shows or hides the toolbar by ToolbarVisible, checks item 6509 in the
// menu and in DrawModeMenu, refreshes the buttons and lays the frame out.
void ShowToolbar(HMENU menu);
// Fits the toolbar to the frame's client width (the argument is ignored);
// 29 while the toolbar exists and ToolbarVisible is set, else 0.
int SizeToolbar(int ignored);
// Greys (flags & 3) or enables one control, found by control id or, with
// TBE_BY_INDEX, by table index. 0 when nothing matched.
int EnableToolbarButton(int first, u32 flags);
// Greys every button whose command is not available for the record (none:
// no image). Nothing when the record's window is not the active one.
void UpdateToolbarButtons(VirtualImage *record);
// The same for the given command ids only.
void UpdateCommandButtons(VirtualImage *record, int count, const int *ids);
// A macro button's picture from QUEUES\<queue name>.BMP; 1 when loaded.
int LoadMacroButtonBitmap(ToolbarButton *entry, int *bitCount, int mode);
// The table index of the layout entry whose control is the window, or -1.
int ToolbarIndexFromWindow(HWND control);
// Destroys the toolbar, deletes the macro pictures, unregisters the class.
void DestroyToolbar(void);
LRESULT CALLBACK ToolbarWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
