// objrouter.h - the Draw-mode router: messages of an image view that the
// object tools and commands handle, and the object world of a window.
#pragma once
#include <windows.h>
#include "objects/objrec.h"
#include "objedit/layertable.h"

struct ObjWorld;
struct VirtualImage;

// Routes a view's message to the object code; 1 when it did not handle it.
LRESULT ObjChildProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
int  ObjWorldHasContent(const ObjWorld *world);
int  ObjHasSelection(const VirtualImage *vi);
// The title of the window's objects file ("(untitled)" when it has none).
const char *ObjectsFileTitle(const VirtualImage *vi);
