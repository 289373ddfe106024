// guides_win.cpp - rulers, guides and grid of image windows.
#include "imagestore/guides.h"

// Ruler, guide and grid entry points with empty bodies: state queries and allocators answer 0,
// RulersLayout answers 1 without placing anything, and no window or record passed in is touched.
void GuidesDefaultFile(int) {}
void RulerUnitsInit(void) {}
int  GlobalRulersOn(void) { return 0; }
int  GlobalGridOn(void) { return 0; }
void RulersCreate(HWND) {}
int  RulersLayout(HWND, int) { return 1; }
int  RulerThickness(const VirtualImage *, int *, int *) { return 0; }
void RulersRedraw(HWND, int) {}
void RulerCursorMarks(HWND, LPARAM) {}
int  RulerMouse(HWND, UINT, WPARAM, LPARAM) { return 0; }
int  WindowGuidesAlloc(VirtualImage *, int) { return 0; }
int  WindowGridAlloc(VirtualImage *, int) { return 0; }
