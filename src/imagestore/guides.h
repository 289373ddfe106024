// guides.h - rulers, guides, the guides file and the grid of image
// windows.
#pragma once
#include <windows.h>

struct VirtualImage;

// 1: loads the default guides file "ZOL.GUD"; 0: writes it, or deletes it
// when there are no guides.
void GuidesDefaultFile(int load);
// Sets up the grid and ruler units.
void RulerUnitsInit(void);

// The program-wide ruler and grid settings are on.
int  GlobalRulersOn(void);
int  GlobalGridOn(void);
// Rulers of an edit window.
void RulersCreate(HWND child);
int  RulersLayout(HWND child, int flags);
// Adds the ruler thickness to width and height when the record shows
// rulers (or no record is given); 1 then, else 0.
int  RulerThickness(const VirtualImage *vi, int *width, int *height);
void RulersRedraw(HWND child, int which);
void RulerCursorMarks(HWND view, LPARAM point);
// The Pick tool's guide handling; 1 when it took the message.
int  RulerMouse(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
// A window's own guides and grid copies: 1 allocates, 0 frees; 0 or -3.
int  WindowGuidesAlloc(VirtualImage *vi, int on);
int  WindowGridAlloc(VirtualImage *vi, int on);
