// objshadow_win.cpp - rendered objects and soft borders are shown in the
// image view as soon as they are laid into the display rows.
#include "objects/objshadow.h"
#include "imagestore/vimage.h"
#include "objects/objrow.h"

static void ShowRect(VirtualImage *vi, const PolyRect *rect)
{
    if (vi && vi->vi_viewWindow)
        ObjRowBufferShow(vi->vi_viewWindow, rect);
}

void ObjShadowInstallWindows(void) { ObjRenderShowRect = ShowRect; }

static const struct ShowInstaller { ShowInstaller() { ObjShadowInstallWindows(); } } InstallAtLoad;
