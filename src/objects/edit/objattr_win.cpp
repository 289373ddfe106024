// objects/edit/objattr_win.cpp - the router's style and pick-up slots: the fill and
// colour buttons, value controls and style commands on the selection, and
// the pick-ups of the current object's edge, ramp and shadow into the
// calling thread's settings; the router's bitmap-fill load (2125).
#include "objects/edit/objattr.h"
#include "objects/edit/objattrops.h"
#include "imagestore/vimage.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtool.h"
#include "objects/render/bitmapchoice.h"
#include "objects/render/objfills.h"
#include "shell/command.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

// Connects the command router to the attribute setters: style commands write the calling thread's
// settings into the selection, and pick-ups read the current object back into them.
// ObjAttrOpsInstall puts both handlers in front of the ones already in ObjOps, and ids they do not
// know go on down that chain. SyncToolboxToObject makes the controls follow the current object,
// and ObjBitmapFillLoadCurrent prepares the bitmap choice that command 2125 applies.
extern i32 OpacityFromObject;

// The slots installed before these: ids these do not handle go on there.
static void (*NextStyle)(int id, VirtualImage *vi);
// Filled by ObjAttrOpsInstall, which must run before AttrPickUp receives an id it does not handle.
static int  (*NextPickUp)(int id, VirtualImage *vi);

// Falls back to the master settings when the thread has none; the result can still be null, so
// callers test it.
static SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

// Draw transparency is kept as 255 - opacity.
static i32 DrawOpacity(const SettingsBlock *s)
{
    // 55 gives 200; anything above 255 gives 0 instead of a negative opacity.
    return s->sb_drawTransparency <= 255 ? 255 - (i32)s->sb_drawTransparency : 0;
}

static void AttrStyle(int id, VirtualImage *vi)
{
    SettingsBlock *s = Settings();
    if (!s) {
        NextStyle(id, vi);
        return;
    }
    switch (id) {
    case 2110: case 2115:
        SelSetFillColor(&s->sb_toolColor, vi);
        break;
    case 2111: case 2130:
        SelApplyFill(&s->sb_ramp, &s->sb_toolColor, vi);
        break;
    // Just the edge colour changes, taken from the second colour.
    case 2116:
        SelApplyEdgeStyle(&s->sb_edgeStyle, vi, &s->sb_secondColor, 1);
        break;
    case 2123:
        if (ObjCurrent) {
            const ColorRec keep = ObjCurrent->or_attr->oa_edgeColour;
            SelApplyEdgeStyle(&s->sb_edgeStyle, vi, &keep, 0);
        }
        break;
    case 2125:
        // The lowest flag bit asks for a full redisplay after a reloaded bitmap.
        SelSetBitmapFill(BitmapFillCurrent.bf_index, vi, (int)(s->sb_bitmapFill[BITMAP_FILL_FLAGS_WORD] & 1u));
        break;
    case 2126:
        SelClearFill(vi);
        break;
    case 2521:
        SelSetOpacity(DrawOpacity(s), vi);
        break;
    case 2531:
        SelSetSoftness((i32)s->sb_softness, vi);
        break;
    case 2533:
        SelApplyShadowStyle(&s->sb_shadowStyle, vi);
        break;
    default:
        NextStyle(id, vi);
        break;
    }
}

static int AttrPickUp(int id, VirtualImage *vi)
{
    SettingsBlock *s = Settings();
    ObjRecord *o = ObjSelectedCount > 0 ? ObjCurrent : nullptr;
    switch (id) {
    // An object without a nib leaves the edge settings alone. Handled ids return 0 whether or not
    // anything was picked up.
    case 2143:
        if (s && o && o->or_attr->oa_nibShape != OBJ_NIB_NONE)
            ObjGetEdgeStyle(o, &s->sb_edgeStyle, vi);
        return 0;
    case 2145:
        if (s && o)
            ObjGetFill(&s->sb_ramp, o->or_attr);
        return 0;
    case 2150:
        if (s && o && o->or_attr->oa_shadowOn)
            ObjGetShadowStyle(o, &s->sb_shadowStyle, vi);
        return 0;
    default:
        return NextPickUp(id, vi);
    }
}

void SyncToolboxToObject(VirtualImage *vi)
{
    SettingsBlock *s = Settings();
    // Nothing is synchronised during a lasso or without a current selected object.
    if (!s || !vi || !vi->vi_objWorld || vi->vi_objWorld->ow_lasso || ObjSelectedCount <= 0 || !ObjCurrent)
        return;
    const ObjAttributes *a = ObjCurrent->or_attr;
    switch (a->oa_fillKind) {
    case OBJ_FILL_SOLID:  s->sb_applyMode = 2110; break;
    case OBJ_FILL_NONE:   s->sb_applyMode = 2126; break;
    case OBJ_FILL_BITMAP: s->sb_applyMode = 2125; break;
    // The gradient and ramp kinds share the apply command that uses the fill setting.
    default:              s->sb_applyMode = 2111; break;
    }
    // Clamped before the subtraction, so the unsigned result stays within 0 to 255: a stored 300
    // gives 0.
    const i32 opacity = a->oa_fillOpacity < 0 ? 0 : a->oa_fillOpacity > 255 ? 255 : a->oa_fillOpacity;
    s->sb_transparency = (u32)(255 - opacity);
    // The control shows the object's value; the router must not write it
    // back into the selection.
    OpacityFromObject = 1;
    FrameCommand((HWND)vi->vi_viewWindow, WM_COMMAND, 2521, 0);
}

void ObjAttrOpsInstall(void)
{
    ObjSyncToolboxHook = SyncToolboxToObject;
    // Guards against a second installation, which would make the handler its own successor and
    // recurse without end on an unknown id.
    if (ObjOps.op_style != AttrStyle) {
        NextStyle = ObjOps.op_style;
        ObjOps.op_style = AttrStyle;
    }
    if (ObjOps.op_pickUp != AttrPickUp) {
        NextPickUp = ObjOps.op_pickUp;
        ObjOps.op_pickUp = AttrPickUp;
    }
}

// {==== the router's load ===================================
int ObjBitmapFillLoadCurrent(VirtualImage *vi)
{
    SettingsBlock *s = ThreadSettings();
    if (!s) s = MasterSettings;
    if (!s) return -1;
    BitmapFillSelection *sel = BitmapFillSelectionOf(s);
    const int reload = (sel->bs_flags & BITMAP_SELECTION_RELOAD) ? 1 : 0;
    const i32 index = BitmapFillLoad(sel->bs_path, vi, reload, 1, sel->bs_type, sel->bs_page, 0);
    // The reload request serves one load and is cleared even if that load failed.
    sel->bs_flags &= ~(u32)BITMAP_SELECTION_RELOAD;
    // A failed load returns before this function changes the current size and masking.
    if (index < 0) return -1;
    BitmapFillEntry e;
    if (BitmapFillEntryCopy(index, &e)) {
        BitmapFillCurrent.bf_width = e.bf_width;
        BitmapFillCurrent.bf_height = e.bf_height;
    }
    // SelSetBitmapFill and ObjSetFill build the mask word from these two fields, so they must be
    // set before the fill is applied.
    BitmapFillCurrent.bf_maskControl = (i32)sel->bs_maskControl;
    BitmapFillCurrent.bf_mergeMode = (i32)sel->bs_mergeMode;
    return index;
}

// }==== the router's load ===================================
