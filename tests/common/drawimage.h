// drawimage.h - the image the portable object tests draw on: pixels at
// 1:1 shown whole in a drawing window over an empty object world; the
// usual one is 1000 x 500 in the active window with the image's layer
// table (layer 1). Resolution and any other field a test needs are set
// before the image is opened, which maps the view from them.
#pragma once
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/layertable.h"

// vi, width x height pixels at 1:1 shown whole in a window with the
// given flags, over a new empty object world drawn filled; the world.
inline ObjWorld *DrawWorldOpen(VirtualImage *vi, i32 width, i32 height, u32 windowFlags)
{
    vi->vi_width = width;
    vi->vi_height = height;
    vi->vi_zoomX = vi->vi_zoomY = { 1, 1 };
    vi->vi_viewRight = width - 1;
    vi->vi_viewTop = height - 1;
    vi->vi_windowFlags = windowFlags;
    ObjWorld *w = ObjWorldNew(0);
    vi->vi_objWorld = w;
    w->ow_outlineView = 0;
    ObjWorldSyncView(vi);
    return w;
}

// The 1000 x 500 image in the active drawing window; 1 when the world
// and the layer table were made.
inline int DrawImageOpen(VirtualImage *vi)
{
    DrawWorldOpen(vi, 1000, 500, VIWIN_DRAW | VIWIN_ACTIVE);
    return LayerTablesCreate(vi, 1);
}

// Frees what DrawImageOpen made.
inline void DrawImageClose(VirtualImage *vi)
{
    ObjWorldFree(vi->vi_objWorld);
    vi->vi_objWorld = nullptr;
    LayerTablesCreate(vi, 0);
}

// A renderer that draws nothing and reports success.
inline int RenderNothing(ContourList, ObjAttributes *, int, PolyRect *, int, int, VirtualImage *, ObjRecord *, int,
                         const ObjTransform *)
{
    return 1;
}
