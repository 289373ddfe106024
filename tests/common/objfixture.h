// objfixture.h - objects for Windows tests: a rectangle or oval given by
// its box in image pixels, on layer 1, with the default attributes.
#pragma once
#include "objects/objdisp.h"
#include "objects/objrec.h"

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
