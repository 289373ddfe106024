// objfixture.h - objects for Windows tests: a rectangle or oval given by
// its box in image pixels, on layer 1, with the default attributes.
#pragma once
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/objrec.h"
#ifdef _WIN32
#include "objects/edit/objrouter.h"
#endif

// The new object, or none when its geometry could not be made.
inline ObjRecord *BoxObject(u8 kind, i32 x0, i32 y0, i32 x1, i32 y1, const ObjView *v)
{
    ObjRecord *o = ObjNew();
    if (!o)
        return nullptr;
    o->or_kind = kind;
    o->or_layer = 1;
    ImageToObj(&x0, &y0, v);
    ImageToObj(&x1, &y1, v);
    const ObjRect box = { x0, y0, x1, y1 };
    if (ObjSetBoxGeometry(o, &box) != 1) {
        ObjFree(o);
        return nullptr;
    }
    return o;
}

// A length of px image pixels in object units.
inline i32 ObjUnits(i32 px, const ObjView *v)
{
    i32 x = px, y = 0, x0 = 0, y0 = 0;
    ImageToObj(&x, &y, v);
    ImageToObj(&x0, &y0, v);
    return x - x0;
}

#ifdef _WIN32
// Makes the window of vi a Draw window over its object world, made in
// Paint mode as the program makes it and turned to Draw objects by the
// router, drawn as outlines (1) or filled (0) and mapped to the view; 1
// when the world is there.
inline int MakeDrawWindow(VirtualImage *vi, i32 outlineView)
{
    if (!vi->vi_objWorld)
        ObjChildProc((HWND)vi->vi_viewWindow, WM_COMMAND, 6189, 0);
    vi->vi_windowFlags |= VIWIN_DRAW;
    ObjChildProc((HWND)vi->vi_viewWindow, WM_COMMAND, 6189, 0);
    if (!vi->vi_objWorld || vi->vi_objWorld->ow_lasso)
        return 0;
    vi->vi_objWorld->ow_outlineView = outlineView;
    ObjWorldSyncView(vi);
    return 1;
}
#endif

// How many objects the list holds at its top level.
inline int ObjCount(const ObjList &l)
{
    int n = 0;
    for (const ObjRecord *o = l.ol_head; o; o = o->or_next)
        n++;
    return n;
}
