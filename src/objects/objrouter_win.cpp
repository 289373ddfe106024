// objrouter_win.cpp - the Draw-mode router. Until the object tools land it
// only repaints the objects of a view: a repainted part of the view is
// shown again with its objects over it.
#include "objects/objrouter.h"
#include "imagestore/vimage.h"
#include "objects/objdisp.h"

LRESULT ObjChildProc(HWND view, UINT message, WPARAM, LPARAM lParam)
{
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
