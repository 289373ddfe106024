// zoom.h - zoom levels and the View > Select submenu, the zoom commands,
// the zoom and scroll tools and the scroll bars of an image view.
#pragma once
#include <windows.h>

struct VirtualImage;

// Position of the "&View" popup in the frame's menu and of its "&Select"
// submenu.
enum { VIEW_MENU_POS = 2, VIEW_SELECT_POS = 2 };

// Rebuilds the level list for the view's image and the View > Select
// submenu of `menu` (one item 6205 + i per level).
void ZoomBuildMenu(HWND view, HMENU menu);
// Applies a zoom command (6200, 6201, 6205 with `index`, 6235, 6236; any
// other id re-applies the current ratio) anchored at a client point, which
// the call turns into view coordinates. 1 when the view changed.
int  ZoomApply(HWND view, int command, int index, POINT *anchor);
// The level at which a client rectangle fills the view, or -1.
int  ZoomFitRect(HWND view, const RECT *rect);
// The current level; *last receives the last index.
int  ZoomGetLevel(int *last);
int  ImageWndScroll(HWND view, UINT message, int code, int position);
// Set up the view's scroll bars; 1 when the bar is shown.
int  SetImageHScroll(HWND view, VirtualImage *vi);
int  SetImageVScroll(HWND view, VirtualImage *vi);
// Tool procedures: 0 when the message was used, 1 when not.
int  ZoomToolProc(HWND view, UINT message, WPARAM keys, LPARAM point);
int  ScrollToolProc(HWND view, UINT message, WPARAM keys, LPARAM point);
