// objshadow_placeholder.cpp - PLACEHOLDER for the renderer of one object
// (cast shadow, fill and edge) until the object render lands: it draws
// nothing and succeeds, so full views show the image rows unchanged.
#include "objects/objdisp.h"

int ObjRenderShadowed(ContourList, ObjAttributes *, int, PolyRect *, int, int, VirtualImage *, ObjRecord *, int,
                      const ObjTransform *)
{
    return 1;
}
