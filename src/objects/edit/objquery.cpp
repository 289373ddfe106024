// objects/edit/objquery.cpp - what command availability asks of a window's objects:
// its selection, its content, its undo copy and the object clipboards.
#include "objects/edit/objquery.h"
#include "imagestore/vimage.h"
#include "objects/model/objrec.h"
#include "objects/edit/objselect.h"

static bool HasWorld(const VirtualImage *vi) { return vi && vi->vi_objWorld; }
static const ObjRecord *Current(const VirtualImage *vi)
{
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
// An object at any depth of groups, joins and crops that is not an open
// curve.
static bool HoldsClosed(const ObjRecord *o)
{
    for (; o; o = o->or_next) {
        if (ObjIsComposite(o->or_kind)) {
            if (o->or_geometry && HoldsClosed(((const ObjList *)o->or_geometry)->ol_head))
                return true;
        } else if (o->or_kind != OBJ_OPEN_PATH) {
            return true;
        }
    }
    return false;
}

// The object is, or holds through groups and joins, a cropped or drilled
// object.
static bool HoldsCrop(const ObjRecord *o)
{
    if (o->or_kind == OBJ_CROPPED)
        return true;
    if (!ObjIsComposite(o->or_kind) || !o->or_geometry)
        return false;
    for (const ObjRecord *m = ((const ObjList *)o->or_geometry)->ol_head; m; m = m->or_next)
        if (HoldsCrop(m))
            return true;
    return false;
}

// Crop and Drill take two selected objects, neither of them cropped or
// holding a cropped object: crops do not nest.
int ObjCanCrop(const VirtualImage *vi)
{
    if (!HasWorld(vi) || ObjSelectedCount != 2)
        return 0;
    for (const ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
        if (o->or_selected && HoldsCrop(o))
            return 0;
    return 1;
}

int ObjHasClosedObject(const VirtualImage *vi)
{
    return HasWorld(vi) && HoldsClosed(vi->vi_objWorld->ow_active.os_objects.ol_head);
}

int ObjUndoAvailable(const VirtualImage *vi) { return HasWorld(vi) && vi->vi_objWorld->ow_active.os_undoPresent; }
int ObjClipboardFull(const VirtualImage *vi)
{
    // The same choice as Cut and Copy make: the window's kind, not the
    // flag its world was made with.
    const bool draw = vi && (vi->vi_windowFlags & VIWIN_DRAW);
    return (draw ? ObjDrawClipboard : ObjLassoClipboard).oc_objects.ol_head != nullptr;
}
int ObjLassoClipboardFull(void) { return ObjLassoClipboard.oc_objects.ol_head != nullptr; }
int ObjHasRemovedLassos(const VirtualImage *vi)
{
    return HasWorld(vi) && (vi->vi_objWorld->ow_removedLassos[0].ol_head || vi->vi_objWorld->ow_removedLassos[1].ol_head);
}

char *ObjWorldFileName(VirtualImage *vi) { return HasWorld(vi) ? vi->vi_objWorld->ow_fileName : nullptr; }

int ObjWorldHasContent(const VirtualImage *vi)
{
    const ObjWorld *w = HasWorld(vi) ? vi->vi_objWorld : nullptr;
    if (!w)
        return 0;
    // The window's kind, not the world's creation flag, says what its
    // objects are: a window made in Paint mode keeps its world in Draw mode.
    if (!(vi->vi_windowFlags & VIWIN_DRAW))
        return w->ow_lassoContent != 0 ? 1 : 0;
    return w->ow_active.os_objects.ol_head ? 1 : 0;
}

int ObjWorldShowsOutlines(const VirtualImage *vi)
{
    return vi && vi->vi_objWorld && vi->vi_objWorld->ow_outlineView ? 1 : 0;
}
