// objrouter_win.cpp - the Draw-mode router. Until the object tools land it
// only repaints the objects of a view: a repainted part of the view is
// shown again with its objects over it.
#include "objects/objrouter.h"
#include "imagestore/vimage.h"
#include "objects/objdisp.h"
#include "objedit/objai.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

// Illustrator import (6045) of the file the frame's dialog chose.
static LRESULT ImportCommand(HWND view, WPARAM wParam)
{
    VirtualImage *vi = VIRecordFromWindow(view);
    SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    if (LOWORD(wParam) != 6045 || !vi || !vi->vi_objWorld || !s)
        return 1;
    ImportAiFile(s->sb_illustratorFile, vi);
    return 0;
}

LRESULT ObjChildProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        return ImportCommand(view, wParam);
    if (message != WM_PAINT || !lParam)
        return 1;
    VirtualImage *vi = VIRecordFromWindow(view);
    if (!vi || !vi->vi_objWorld || vi->vi_objWorld->ow_feedbackSuspended)
        return 1;
    const RECT *r = (const RECT *)lParam;
    const PolyRect pixels = { r->left, r->top, r->right - 1, r->bottom - 1 };
    ObjRedrawPixelRect(&pixels, vi);
    return 0;
}

int  ObjWorldHasContent(const ObjWorld *) { return 0; }
int  ObjHasSelection(const VirtualImage *) { return 0; }
const char *ObjectsFileTitle(const VirtualImage *) { return "(untitled)"; }
