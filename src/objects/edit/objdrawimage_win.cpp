// objects/edit/objdrawimage_win.cpp - a new Draw window for an objects file: an image
// window of the New Edit Window values, made a Draw window with its own
// object world and the object layer table in use.
#include "objects/edit/objdrawimage.h"
#include <windows.h>
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/edit/layers.h"
#include "objects/model/objrec.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/toolbox.h"
#include "shell/trace.h"

enum { SWATCH_CANVAS = 2114, RATIO_ONE = 100 };

void DrawImageSetUp(VirtualImage *made)
{
    made->vi_windowFlags |= VIWIN_DRAW;
    // The window may have got a world of lassos while it was being made:
    // it gives way to the new Draw world.
    ObjWorldFree(made->vi_objWorld);
    made->vi_objWorld = ObjWorldNew(0);
    // A Draw window works on the object layer table.
    LayerTable *t = made->vi_layerTables[0];
    made->vi_layerTables[0] = made->vi_layerTables[1];
    made->vi_layerTables[1] = t;
    LayersListSync(made);
    // The caption was made while the window was not yet a Draw window.
    if (HWND child = made->vi_viewWindow ? GetParent((HWND)made->vi_viewWindow) : nullptr)
        SetWindowTextA(child, BuildImageCaption(child));
}

VirtualImage *CreateDrawImage(i32 width, i32 height, const ColorRec *colour, int set)
{
    SettingsBlock *s = ThreadSettings();
    if (!s || !colour)
        return nullptr;
    if (set) {
        s->sb_newImage.ni_width = width;
        s->sb_newImage.ni_height = height;
        s->sb_canvasColor = *colour;
    }
    DebugTrace("in Create Draw col = %d, %d, %d, %d", colour->cr_blue, colour->cr_green, colour->cr_red,
               colour->cr_alpha);
    if (ToolboxWindow)
        PaintColorSwatch(ToolboxWindow, SWATCH_CANVAS, colour);
    s->sb_newImage.ni_pixelAspect = RATIO_ONE;
    s->sb_newImage.ni_pixelAspectDen = RATIO_ONE;
    HWND child = NewImageWindow(FrameWindow, &s->sb_newImage, 1);
    VirtualImage *made = child ? VIRecordFromWindow(child) : nullptr;
    if (made)
        DrawImageSetUp(made);
    RefreshWindowUI(made);
    return made;
}
