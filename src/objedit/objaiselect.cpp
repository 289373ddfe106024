// objaiselect.cpp - the selection an Illustrator import leaves: the old
// selection cleared, the placed group the one selected object, framed.
#include "objedit/objai.h"
#include "objects/objframe.h"
#include "objects/objselect.h"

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
}
