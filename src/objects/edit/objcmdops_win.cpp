// objects/edit/objcmdops_win.cpp - the object commands' slot table as it stands before
// ObjStartup installs the operations: every slot changes nothing and
// reports success, so a router used without the start-up (a tool, a test)
// never calls through an empty slot.
#include "objects/edit/objrouter.h"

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
