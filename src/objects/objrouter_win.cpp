// objrouter_win.cpp - the Draw-mode router.
#include "objects/objrouter.h"

LRESULT ObjChildProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
int  ObjWorldHasContent(const ObjWorld *) { return 0; }
int  ObjHasSelection(const VirtualImage *) { return 0; }
const char *ObjectsFileTitle(const VirtualImage *) { return "(untitled)"; }
