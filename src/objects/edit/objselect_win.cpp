// objects/edit/objselect_win.cpp - the selection calls of the image windows, which hold
// a view window rather than its record.
#include "objects/edit/objselect.h"
#include "imagestore/vimage.h"

void ObjDeselectAll(HWND view)
{
    if (view)
        ObjDeselectAll(VIRecordFromWindow(view));
}
