// objrouter.h - the Draw-mode router: messages of an image view that the
// object tools and commands handle, and the object world of a window.
#pragma once
#include <windows.h>

struct ObjWorld;
struct VirtualImage;

// Routes a view's message to the object code; 1 when it did not handle it.
LRESULT ObjChildProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
void ObjWorldFree(ObjWorld *world);
int  ObjWorldHasContent(const ObjWorld *world);
int  ObjHasSelection(const VirtualImage *vi);
// Creates (1) or frees (0) the layer tables of a window; 0 or -3.
int  LayerTablesCreate(VirtualImage *vi, int on);
// The title of the window's objects file ("(untitled)" when it has none).
const char *ObjectsFileTitle(const VirtualImage *vi);
