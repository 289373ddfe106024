// menustate.h - command availability and the state of menu items.
//
// One rule per command id answers whether the command may run now on an
// image window; the dispatcher's guard, the menus (greyed, checked and
// relabelled as a popup opens) and the toolbar all ask it.
#pragma once
#include <windows.h>

struct VirtualImage;

// 1 when the command may run now for the image (or none). Ids without a
// rule are available.
int CommandEnabled(VirtualImage *record, int commandId);
// Draw-mode pass over an opening popup: 1 when every item was a
// separator, a submenu or an id it knows.
int MenuInitDrawMode(HMENU popup);
// Image-mode pass: enabled, checked and text state of the items it knows.
void MenuInitImageMode(HMENU popup);

// What the rules ask of the object, fill and clipboard code, through one
// seam so that tests can set the answers.
enum AvailabilityQuery {
    AQ_ANY_SELECTED, AQ_MULTI_SELECTED, AQ_SINGLE_SELECTED, AQ_SELECTED_GROUP,
    AQ_SELECTED_JOINED, AQ_SELECTED_TEXT, AQ_SELECTED_CROPPED, AQ_CAN_CROP,
    AQ_HAS_CLOSED, AQ_HAS_SELECTION, AQ_WORLD_CONTENT, AQ_OBJ_UNDO, AQ_OBJ_CLIPBOARD,
    AQ_TEXT_ENTRY, AQ_FILL_PENDING, AQ_CLIP_BUSY, AQ_CLIP_IMAGE, AQ_CLIP_FROM_SYSTEM,
    AQ_MASK_STATE, AQ_OUTLINES,
};
typedef int (*AvailabilityQueryFn)(int query, const VirtualImage *record);
extern AvailabilityQueryFn AvailabilitySeam;
// The real answers (the seam's default).
int AvailabilityAsk(int query, const VirtualImage *record);
