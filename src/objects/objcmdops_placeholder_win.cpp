// objcmdops_placeholder_win.cpp - PLACEHOLDER slots of the object commands
// whose operations are not built yet (object files, arrange, nodes, text,
// style setters): they change nothing and report success.
#include "objects/objrouter.h"

static int  NoFile(const char *, VirtualImage *, int) { return 0; }
static int  NoAi(const char *, VirtualImage *) { return 0; }
static void NoPrefs(int, VirtualImage *) {}
static void NoId(int, VirtualImage *) {}
static void NoFree(void) {}
static int  NoPick(int, VirtualImage *) { return 0; }
static int  NoBitmap(VirtualImage *) { return -1; }
static int  NoStyle(HWND) { return 0; }
static void NoEvent(HWND, UINT, WPARAM, LPARAM) {}
static void NoVi(VirtualImage *) {}
static int  NoHit(i32, i32, VirtualImage *) { return 0; }
static int  NoDrag(const ObjNode *, const ObjNode *, VirtualImage *) { return 1; }

ObjCommandOps ObjOps = {
    NoFile, NoAi, NoPrefs, NoId, NoId, NoFree, NoId, NoPick, NoBitmap,
    NoStyle, NoId, NoEvent, NoVi, NoVi, NoHit, NoDrag,
};
