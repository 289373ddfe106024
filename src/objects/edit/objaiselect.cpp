// objects/edit/objaiselect.cpp - the selection an Illustrator import leaves: the old
// selection cleared, the placed group the one selected object, framed.
#include "objects/edit/objai.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objselect.h"

void AiSelectionClear(VirtualImage *vi)
{
    ObjDeselectAll(vi);
}

void AiSelectionSet(ObjRecord *group, VirtualImage *vi)
{
    group->or_selected = 1;
    ObjCurrent = group;
    ObjSelectedCount = 1;
    SelectionFrameUpdate(0, vi);
    FrameFeedback(vi);
}
