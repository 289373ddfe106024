// objdrawimage_placeholder_win.cpp - PLACEHOLDER for CreateDrawImage until
// the render work brings it with the object preferences: a new image
// window from the New Edit Window settings, made a Draw window the way
// FILE:NEW makes one.
#include "objects/objdrawimage.h"
#include <windows.h>
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objedit/layers.h"
#include "objects/objrec.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/toolbox.h"
#include "shell/frame.h"

VirtualImage *CreateDrawImage(i32 width, i32 height, const ColorRec *colour, int set)
{
    SettingsBlock *s = ThreadSettings();
    if (!s)
        return nullptr;
    if (set) {
        s->sb_newImage.ni_width = width;
        s->sb_newImage.ni_height = height;
        s->sb_canvasColor = *colour;
    }
    PaintColorSwatches();
    s->sb_newImage.ni_pixelAspect = 100;
    s->sb_newImage.ni_pixelAspectDen = 100;
    HWND child = NewImageWindow(FrameWindow, &s->sb_newImage, 1);
    VirtualImage *made = child ? VIRecordFromWindow(child) : nullptr;
    if (made) {
        made->vi_windowFlags |= VIWIN_DRAW;
        made->vi_objWorld = ObjWorldNew(0);
        LayerTable *t = made->vi_layerTables[0];
        made->vi_layerTables[0] = made->vi_layerTables[1];
        made->vi_layerTables[1] = t;
        LayersListSync(made);
    }
    RefreshWindowUI(made);
    return made;
}
