// objects/edit/objprefs.cpp - the object preferences applied to the tools and a window.
#include "objects/edit/objprefs.h"
#include "imagestore/vimage.h"
#include "objects/render/objcurve.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "shell/config.h"

i32 ObjPrefCurveQuality = 6;

namespace {

struct Range {
    i32 *value;
    i32 low, high;
};

// The preferences' ranges (flags are 0 or 1).
const Range kRanges[] = {
    { &ObjectNodeMarkerRadius, 0, 100 }, { &ObjectMinFindRadius, 0, 100 }, { &ObjectMinNodeDistance, 0, 100 },
    { &ObjectDupeOffsetX, -32768, 32767 }, { &ObjectDupeOffsetY, -32768, 32767 },
    { &ObjectDragDisplay, 0, 1 }, { &ObjectDrawMode, 0, 1 }, { &ObjectEditMode, 0, 1 },
    { &ObjPrefCurveQuality, 0, OBJ_CURVE_QUALITY_MAX },
};

// Objects rebuild their polygons at the next display.
void Reflatten(ObjRecord *o)
{
    for (; o; o = o->or_next) o->or_reflatten = 1;
}

} // namespace

void ObjApplyPrefs(int startup, VirtualImage *vi)
{
    ObjWorld *w = !startup && vi ? vi->vi_objWorld : nullptr;
    if (w)
        FrameFeedback(vi);
    for (const Range &r : kRanges) {
        // A flag read as any non-zero number counts as set.
        if (r.high == 1)
            *r.value = *r.value ? 1 : 0;
        else if (*r.value < r.low)
            *r.value = r.low;
        else if (*r.value > r.high)
            *r.value = r.high;
    }
    bool changed = false;
    const bool draw = w && (vi->vi_windowFlags & VIWIN_DRAW) && !w->ow_lasso;
    const bool qualityChanged = ObjCurveQuality != ObjPrefCurveQuality;
    if (draw) {
        // Outline view is the opposite of ObjectEditMode.
        if (w->ow_outlineView == ObjectEditMode) {
            w->ow_outlineView = !w->ow_outlineView;
            changed = true;
            if (w->ow_outlineView)
                ObjInvalidateRect(&w->ow_clip, vi);
        }
        if (qualityChanged && w->ow_outlineView)
            changed = true;
    }
    ObjCurveQuality = ObjPrefCurveQuality;
    if (w && qualityChanged) {
        Reflatten(w->ow_active.os_objects.ol_head);
        changed = true;
    }
    if (w) {
        if (changed)
            ObjDisplayAll(vi, 0);
        FrameFeedback(vi);
    }
}
