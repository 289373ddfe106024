// objects/render/objshadow_win.cpp - rendered objects and soft borders are shown in the
// image view as soon as they are laid into the display rows.
#include "objects/render/objshadow.h"
#include "imagestore/vimage.h"
#include "objects/render/objrow.h"

static void ShowRect(VirtualImage *vi, const PolyRect *rect)
{
    if (vi && vi->vi_viewWindow)
        ObjRowBufferShow(vi->vi_viewWindow, rect);
}

// Called by ObjDisplayInstallWindows: an installer of its own at load would
// be dropped with this file by the linker, nothing else referring to it.
void ObjRenderShowInstall(void) { ObjRenderShowRect = ShowRect; }
