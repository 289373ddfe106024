// objai_select_placeholder.cpp - PLACEHOLDER for what the import asks of the
// Draw-mode selection until the selection lands: the display's deselect
// service clears the old selection, and the placed group is marked selected
// (no current object, count or pick frame exist yet).
#include "objedit/objai.h"
#include "objects/objdisp.h"

void AiSelectionClear(VirtualImage *vi)
{
    ObjDisplay.ds_deselectAll(vi);
}

void AiSelectionSet(ObjRecord *group, VirtualImage *)
{
    group->or_selected = 1;
}
