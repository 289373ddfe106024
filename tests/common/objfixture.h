// objfixture.h - objects for Windows tests: a rectangle or oval given by
// its box in image pixels, on layer 1, with the default attributes.
#pragma once
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/objrec.h"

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

// Makes the window of vi a Draw window over a new empty object world,
// drawn as outlines (1) or filled (0) and mapped to the view; 1 when the
// world was made.
inline int MakeDrawWindow(VirtualImage *vi, i32 outlineView)
{
    vi->vi_windowFlags |= VIWIN_DRAW;
    vi->vi_objWorld = ObjWorldNew(0);
    if (!vi->vi_objWorld)
        return 0;
    vi->vi_objWorld->ow_outlineView = outlineView;
    ObjWorldSyncView(vi);
    return 1;
}

// How many objects the list holds at its top level.
inline int ObjCount(const ObjList &l)
{
    int n = 0;
    for (const ObjRecord *o = l.ol_head; o; o = o->or_next)
        n++;
    return n;
}
