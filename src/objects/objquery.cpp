// objquery.cpp - what command availability asks of a window's objects:
// its selection, its undo copy and the object clipboards.
#include "objects/objquery.h"
#include "imagestore/vimage.h"
#include "objects/objrec.h"
#include "objects/objselect.h"

// Answers yes-or-no questions about a window's objects so that command availability can be
// decided. HasWorld gates the answers that take a window, directly or through Current or
// ObjAnySelected. The selection itself comes from ObjSelectedCount and ObjCurrent, which are not
// read from the window passed in. The undo and file name answers come from the window's object
// world.
static bool HasWorld(const VirtualImage *vi) { return vi && vi->vi_objWorld; }
static const ObjRecord *Current(const VirtualImage *vi)
{
    // ObjCurrent is handed out only while something is selected, so CurrentIs answers 0 for an
    // empty selection whatever ObjCurrent still points to.
    return HasWorld(vi) && ObjSelectedCount > 0 ? ObjCurrent : nullptr;
}

int ObjAnySelected(const VirtualImage *vi) { return HasWorld(vi) && ObjSelectedCount > 0; }
int ObjMultiSelected(const VirtualImage *vi) { return HasWorld(vi) && ObjSelectedCount > 1; }
int ObjSingleSelected(const VirtualImage *vi) { return HasWorld(vi) && ObjSelectedCount == 1; }

static int CurrentIs(const VirtualImage *vi, u8 kind)
{
    const ObjRecord *o = Current(vi);
    return o && o->or_kind == kind;
}

int ObjSelectedIsGroup(const VirtualImage *vi) { return CurrentIs(vi, OBJ_GROUP); }
int ObjSelectedIsJoined(const VirtualImage *vi) { return CurrentIs(vi, OBJ_JOINED); }
int ObjSelectedIsText(const VirtualImage *vi) { return CurrentIs(vi, OBJ_TEXT); }
int ObjSelectedIsCropped(const VirtualImage *vi) { return CurrentIs(vi, OBJ_CROPPED); }
// Crop and Drill need two objects, the lower one closed.
int ObjCanCrop(const VirtualImage *vi) { return ObjSelectedCount == 2 && ObjHasClosedObject(vi); }

int ObjHasClosedObject(const VirtualImage *vi)
{
    if (!ObjAnySelected(vi))
        return 0;
    // Open paths are the only kind that does not count as closed; the walk stops at the first
    // selected object of another kind.
    for (const ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
        if (o->or_selected && o->or_kind != OBJ_OPEN_PATH)
            return 1;
    return 0;
}

int ObjUndoAvailable(const VirtualImage *vi) { return HasWorld(vi) && vi->vi_objWorld->ow_active.os_undoPresent; }
int ObjClipboardFull(void) { return ObjDrawClipboard.oc_objects.ol_head != nullptr; }

char *ObjWorldFileName(VirtualImage *vi) { return HasWorld(vi) ? vi->vi_objWorld->ow_fileName : nullptr; }
