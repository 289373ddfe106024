// menustate_win.cpp - command availability and menu state.
//
// CommandEnabled holds one rule per command id, built from a few tests of
// the image (busy with a task, in Draw mode, held by an edit state or a
// pending fill), of its object world, of the two clipboards and of the
// zoom limits. The menu passes run when a popup opens and set the items
// they know from the same rules.
#include "shell/menustate.h"
#include "shell/cmdids.h"
#include "shell/config.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/settings.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "imagestore/clipcmds.h"
#include "imagestore/guides.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "imagestore/zoom.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objrouter.h"
#include "queue/queuestate.h"
#include "queue/queuestatus.h"
#include "rastertools/rtcmds.h"
#include <initializer_list>

enum { EDIT_OBJECTS = 2200, EDIT_ALPHAMASK = 2201,
       EFFECTS_SUBMENU_CMD = 6303, VIEW_UNDO_SUSPENDED = 0x20000, ZOOM_SUBMENU_POS = 2, EFFECTS_SUBMENU_POS = 4 };

int AvailabilityAsk(int query, const VirtualImage *vi)
{
    switch (query) {
    case AQ_ANY_SELECTED:     return ObjAnySelected(vi);
    case AQ_MULTI_SELECTED:   return ObjMultiSelected(vi);
    case AQ_SINGLE_SELECTED:  return ObjSingleSelected(vi);
    case AQ_SELECTED_GROUP:   return ObjSelectedIsGroup(vi);
    case AQ_SELECTED_JOINED:  return ObjSelectedIsJoined(vi);
    case AQ_SELECTED_TEXT:    return ObjSelectedIsText(vi);
    case AQ_SELECTED_CROPPED: return ObjSelectedIsCropped(vi);
    case AQ_CAN_CROP:         return ObjCanCrop(vi);
    case AQ_HAS_CLOSED:       return ObjHasClosedObject(vi);
    case AQ_HAS_SELECTION:    return ObjHasSelection(vi);
    case AQ_WORLD_CONTENT:    return ObjWorldHasContent(vi);
    case AQ_OBJ_UNDO:         return ObjUndoAvailable(vi);
    case AQ_OBJ_CLIPBOARD:    return ObjClipboardFull(vi);
    case AQ_TEXT_ENTRY:       return TextEntryActive();
    case AQ_FILL_PENDING:     return FillIsPending(vi);
    case AQ_CLIP_BUSY:        return ClipIsBusy();
    case AQ_CLIP_IMAGE:       return ClipHoldsImage();
    case AQ_CLIP_FROM_SYSTEM: return ClipRowsFromSystem();
    case AQ_MASK_STATE:       return (int)(AlphaMaskEditState() & 1);
    case AQ_OUTLINES:         return ObjWorldShowsOutlines(vi);
    }
    return 0;
}

AvailabilityQueryFn AvailabilitySeam = AvailabilityAsk;

namespace {

// The tests every rule is made of, taken once per question.
struct Probe {
    VirtualImage *vi;
    const SettingsBlock *s;
    bool I, B, E, F, D, OT;
    int ask(int q) const { return AvailabilitySeam(q, vi); }
    bool freeI() const { return I && !B; }
    bool idle() const { return !E && !F; }
    u32 editState() const { return s ? s->sb_editState : 0; }
    u32 tool() const { return s ? s->sb_tool : 0; }
};

bool IsObjectTool(u32 tool)
{
    return tool == 2122 || tool == 2121 || tool == 2120 || tool == 2106 || tool == 2108 || tool == 2109;
}

const SettingsBlock *CurrentSettings(void)
{
    const SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

Probe MakeProbe(VirtualImage *vi)
{
    Probe p = {};
    p.vi = vi;
    p.s = CurrentSettings();
    p.I = vi != nullptr;
    p.B = p.I && ImageIsBusy(vi);
    p.E = p.editState() == EDIT_OBJECTS || p.editState() == EDIT_ALPHAMASK;
    p.F = p.ask(AQ_FILL_PENDING) != 0;
    p.D = p.I ? (vi->vi_windowFlags & VIWIN_DRAW) != 0 : (p.s && p.s->sb_mode == MODE_DRAW);
    p.OT = p.s && IsObjectTool(p.s->sb_prevTool);
    return p;
}

bool SysClipOpenElsewhere(void) { return GetOpenClipboardWindow() != nullptr; }
bool SysClipHasImage(void)
{
    return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP);
}

int ImageWindowCount(void)
{
    HWND *list = nullptr;
    return ListImageWindows(&list, nullptr, 1);
}

// Image windows whose busy mutex is free.
int FreeImageWindowCount(void)
{
    HWND *list = nullptr;
    int n = ListImageWindows(&list, nullptr, 1), free = 0;
    for (int i = 0; i < n; ++i) {
        VirtualImage *vi = VIRecordFromWindow(list[i]);
        if (vi && !ImageIsBusy(vi))
            ++free;
    }
    return free;
}

bool DupeInPaintMode(const Probe &p)
{
    if (!p.I || !p.idle() || p.B)
        return false;
    if ((p.OT || p.editState() == EDIT_OBJECTS) && p.ask(AQ_HAS_CLOSED))
        return !p.ask(AQ_CLIP_BUSY);
    bool fromSystem = p.ask(AQ_CLIP_FROM_SYSTEM) != 0;
    if (fromSystem && SysClipHasImage())
        return !SysClipOpenElsewhere();
    if (fromSystem || !p.ask(AQ_CLIP_IMAGE))
        return true;
    return !p.ask(AQ_CLIP_BUSY);
}

// Nothing creates an undo row store yet: undo is switched off at start-up.
bool ImageHasUndoStore(const VirtualImage *vi) { return vi && vi->vi_undoRows; }

bool PaintUndoOk(const Probe &p)
{
    return PaintUndoEnabled && !(p.vi->vi_viewFlags & VIVIEW_NOUNDO);
}

bool Rule(const Probe &p, int id)
{
    const VirtualImage *vi = p.vi;
    bool D = p.D, I = p.I, B = p.B, E = p.E, F = p.F;
    bool freeNoI = !I || !B;
    switch (id) {
    case 2101: case 2103:
        return freeNoI;
    case 2102: case 2104: case 2105: case 2117:
    case 2301: case 2302: case 2303: case 2304: case 2305: case 2306: case 2307: case 2309:
    case 2501: case 2502: case 2503: case 2505:
        return !B && p.idle() && !D;
    case 2106: case 2108: case 2109: case 2110: case 2113: case 2122: case 2132: case 2521:
        return !B && p.idle();
    case 2111:
        return !B && p.idle() && p.tool() != 2117;
    case 2112:
        return !B && p.idle() && !D && p.tool() != 2117;
    case 2120: case 2121:
        return !B && !F;
    case 2123: case 2125: case 2126: case 2133: case 2531: case 2533:
        return !B && p.idle() && D;
    case 2128: case 2129: case 30904: case 30905:
        return p.freeI() && p.tool() != 2117;
    case 2601: case 6131: case 6506: case 6510:
        return !D;
    case 2605: case 2606: case 2607: case 2608: case 2609: case 2610: case 2611: case 2612:
        return !D && p.freeI() && p.idle() && (p.OT || p.editState() == EDIT_OBJECTS);
    case 2703: case 2704: case 2706: case 2707: case 2708: case 2712: case 2713: case 2720:
    case 3300: case 3302:
        return !D && !B && p.idle();
    case 6002: case 6045: case 6048: case 6049:
        return D && p.freeI();
    case 6046:
        return D && p.freeI() && p.ask(AQ_ANY_SELECTED);
    case 6003: case 6006: case 6009: case 6050: case 6051: case 6052: case 6053: case 6054:
    case 6400: case 6401: case 30901: case 30906: case 30907: case 30908: case 30911:
        return p.freeI();
    case 6005:
        return !D && p.freeI() && (vi->vi_viewFlags & VIVIEW_MODIFIED);
    case 6007: case 6010:
        return !D && p.freeI();
    case 6011: case 6069:
        // The page-setup record carries the printing flag; none is made
        // in this program, so a busy image is never one that prints.
        return !D && I;
    case 6016: case 6017:
        return p.freeI() && p.ask(AQ_WORLD_CONTENT);
    case 6032:
        return p.freeI() && (vi->vi_typeFlags & VITYPE_CMYK);
    case 6060:
        return !E && !p.ask(AQ_CLIP_BUSY);
    case 6061: case 6062:
        return !E && !p.ask(AQ_CLIP_BUSY) && p.ask(AQ_CLIP_IMAGE);
    case 6063:
        return !SysClipOpenElsewhere() && !p.ask(AQ_CLIP_BUSY) && p.ask(AQ_CLIP_IMAGE);
    case 6064:
        return !SysClipOpenElsewhere() && !p.ask(AQ_CLIP_BUSY) && SysClipHasImage();
    case 6100:
        if (D)
            return p.ask(AQ_OBJ_UNDO);
        return I && p.idle() && !B && PaintUndoOk(p);
    case 6101:
        return !D && I && p.idle() && !B && PaintUndoEnabled && !(vi->vi_viewFlags & VIVIEW_NOREDO);
    case 6102: case 6103:
        if (D)
            return p.ask(AQ_ANY_SELECTED);
        return I && p.idle() && !B && !p.ask(AQ_CLIP_BUSY);
    case 6104:
        if (D)
            return p.ask(AQ_OBJ_CLIPBOARD);
        if (!p.freeI())
            return false;
        if (p.editState() == EDIT_OBJECTS)
            return !F;
        return p.ask(AQ_CLIP_IMAGE) && !p.ask(AQ_CLIP_BUSY) && p.editState() != EDIT_ALPHAMASK && !F;
    case 6105:
        if (D)
            return p.ask(AQ_ANY_SELECTED);
        return DupeInPaintMode(p);
    case 6106:
        if (D)
            return p.ask(AQ_ANY_SELECTED) || p.ask(AQ_TEXT_ENTRY);
        return I && p.idle() && !B;
    case 6107:
        return !D && I && p.idle() && !B && (p.OT || p.editState() == EDIT_OBJECTS) && p.ask(AQ_HAS_CLOSED);
    case 6109:
        if (D || !p.freeI())
            return false;
        if (p.editState() == EDIT_ALPHAMASK)
            return p.ask(AQ_MASK_STATE);
        if (p.editState() == EDIT_OBJECTS)
            return true;
        if (p.OT && p.ask(AQ_HAS_CLOSED))
            return true;
        return F;
    case 6110:
        if (D)
            return p.ask(AQ_WORLD_CONTENT);
        return I && p.idle() && !B;
    case 6111: case 6702: case 6703:
        return D && p.ask(AQ_WORLD_CONTENT);
    case 6112: case 6113: case 6114: case 6600: case 6601: case 6602: case 6603:
        return D && p.ask(AQ_ANY_SELECTED);
    case 6115:
        return D && p.ask(AQ_ANY_SELECTED) && p.ask(AQ_SELECTED_TEXT);
    case 6118:
        return !D && I && p.idle() && !B && (p.OT || p.editState() == EDIT_OBJECTS) &&
               p.ask(AQ_HAS_CLOSED) && PaintUndoOk(p);
    case 6119:
        return !D && I && p.idle() && !B && PaintUndoOk(p);
    case 6121: case 31106:
        return !D && p.freeI() && p.idle();
    case 6123: {
        bool open = SysClipOpenElsewhere();
        if (D)
            return !open && IsClipboardFormatAvailable(CF_TEXT);
        return p.freeI() && p.idle() && !open &&
               (SysClipHasImage() || IsClipboardFormatAvailable(CF_TEXT));
    }
    case 6125:
        if (!I)
            return false;
        if (vi->vi_taskThreadId && B)
            return true;
        if (D)
            return p.ask(AQ_TEXT_ENTRY);
        return E || F || p.ask(AQ_TEXT_ENTRY);
    case 6126: case 6128:
        return p.freeI() && ImageHasUndoStore(vi) && PaintUndoEnabled;
    case 6127:
        return p.freeI() && ImageHasUndoStore(vi) &&
               (!(vi->vi_viewFlags & VIVIEW_NOUNDO) || !(vi->vi_viewFlags & VIVIEW_NOREDO));
    case 6132: {
        const QueueState *qs = ThreadQueue();
        return qs && qs->qs_lines;
    }
    case 6135:
        return QueueAnySuspended();
    case 6136:
        return QueueAnyRunning() || QueueAnySuspended();
    case 6140:
        return !D && I && p.idle() && !B && !SysClipOpenElsewhere();
    case 6160: case 6514:
        return I;
    case 6200: case 6201:
        return p.freeI();
    case 6235: {
        int last = 0;
        return p.freeI() && ZoomGetLevel(&last) > 0;
    }
    case 6236: {
        int last = 0;
        int level = ZoomGetLevel(&last);
        return p.freeI() && level < last;
    }
    case 6237:
        return !OtherImageBusy(p.vi);
    case 6238:
        return freeNoI;
    case 6239:
        return freeNoI || vi->vi_queue != nullptr;
    case 6300: case 6301: case 6302: case 6304: case 6306: case 6307: case 6308:
    case 6320: case 6321: case 6322: case 6323: case 6324: case 6325: case 6326: case 6327: case 6328:
        return !D && p.freeI() && !F;
    case 6305:
        return !D && p.freeI() && !F && vi->vi_colorModel != COLOR_MODEL_CMYK;
    case 6402:
        return !D && p.idle();
    case 6403: case 6404: case 6410: {
        if (D || !p.freeI())
            return false;
        if ((E || F) && p.editState() != EDIT_ALPHAMASK)
            return false;
        if (id == 6404)
            return p.ask(AQ_MASK_STATE);
        if (id == 6410)
            return p.editState() != EDIT_ALPHAMASK;
        return true;
    }
    case 6430: case 6431: case 6432: case 6433: case 6434: case 6435: case 6436: case 6437: case 6438:
        return p.freeI() && !D;
    case 6500:
        return p.freeI() && FreeImageWindowCount() > 1;
    case 6501:
        return p.freeI() && vi->vi_windowLink;
    case 6502: case 6503:
        return p.freeI() && !OtherImageBusy(p.vi) && !FullScreenView;
    case 6504: case 6505:
        return p.freeI() && !OtherImageBusy(p.vi);
    case 6516: {
        if (!p.freeI() || FullScreenView)
            return false;
        HWND child = vi->vi_viewWindow ? GetParent((HWND)vi->vi_viewWindow) : nullptr;
        return child && (IsIconic(child) || IsZoomed(child));
    }
    case 6518:
        return D;
    case 6519: case 6520:
        return ImageWindowCount() > 1;
    case 6604: case 6606: case 6608:
        return D && p.ask(AQ_MULTI_SELECTED);
    case 6605:
        return D && p.ask(AQ_SINGLE_SELECTED) && p.ask(AQ_SELECTED_GROUP);
    case 6607:
        return D && p.ask(AQ_SINGLE_SELECTED) && (p.ask(AQ_SELECTED_JOINED) || p.ask(AQ_SELECTED_TEXT));
    case 6609: case 6611:
        return D && p.ask(AQ_CAN_CROP);
    case 6610:
        return D && p.ask(AQ_SELECTED_CROPPED);
    case 6700: case 6701:
        return D && freeNoI;
    case 31107:
        return !D && p.freeI() && p.ask(AQ_HAS_CLOSED);
    case 31108:
        return !D && p.freeI() && p.idle() && p.ask(AQ_HAS_CLOSED);
    case 31109:
        return !D && p.freeI() && p.ask(AQ_HAS_CLOSED) && p.ask(AQ_HAS_SELECTION);
    }
    return true;
}

} // namespace

int CommandEnabled(VirtualImage *record, int commandId)
{
    Probe p = MakeProbe(record);
    return Rule(p, commandId & 0xFFFF) ? 1 : 0;
}

// {==== menu passes ========================================================

namespace {

VirtualImage *ActiveRecord(void) { return GetActiveImageContext(); }

void EnableItem(HMENU popup, UINT id, bool on)
{
    EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void CheckItem(HMENU popup, UINT id, bool on)
{
    CheckMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void Relabel(HMENU popup, UINT id, MessageId text)
{
    ModifyMenuA(popup, id, MF_BYCOMMAND | MF_STRING, id, Msg(text));
}

// Enables (or greys) the submenu at a position with a command's state.
void EnableByPosition(HMENU popup, int position, bool on)
{
    EnableMenuItem(popup, (UINT)position, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

bool IsIn(int id, std::initializer_list<int> ids)
{
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}

bool DrawPassKnows(int id)
{
    return IsIn(id, { 6002, 6006, 6009, 6016, 6017, 6046, 6048, 6049, 6100, 6102, 6103, 6104,
                      6105, 6106, 6111, 6112, 6113, 6114, 6115, 6123, 6125, 6702, 6703 }) ||
           (id >= 6600 && id <= 6611);
}

bool PaintPassEnables(int id)
{
    return IsIn(id, { 6003, 6005, 6006, 6010, 6011, 6016, 6017, 6032, 6069, 6100, 6101, 6102,
                      6103, 6105, 6106, 6107, 6109, 6110, 6121, 6123, 6127, 6132, 6135, 6136,
                      6140, 6160, 6235, 6236, 6514, 6516 }) ||
           (id >= 6050 && id <= 6054) || (id >= 6060 && id <= 6064) || (id >= 6500 && id <= 6505);
}

MessageId PaintCancelLabel(const VirtualImage *vi)
{
    if (!vi)
        return MSG_MENU_CANCEL_APPLY;
    const SettingsBlock *s = CurrentSettings();
    if (vi->vi_taskThreadId && ImageIsBusy(vi))
        return MSG_MENU_CANCEL_APPLY;   // no page-setup record carries a printing flag here
    u32 edit = s ? s->sb_editState : 0;
    if (edit == EDIT_OBJECTS || edit == EDIT_ALPHAMASK || AvailabilitySeam(AQ_FILL_PENDING, vi))
        return MSG_MENU_CANCEL_TOOL;
    if (AvailabilitySeam(AQ_TEXT_ENTRY, vi))
        return MSG_MENU_CANCEL_TYPE2;
    return MSG_MENU_CANCEL_APPLY;
}

} // namespace

int MenuInitDrawMode(HMENU popup)
{
    VirtualImage *vi = ActiveRecord();
    int all = 1;
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        UINT id = GetMenuItemID(popup, i);
        if (id == 0 || id == (UINT)-1)
            continue;   // separator or submenu
        if (!DrawPassKnows((int)id)) {
            all = 0;
            continue;
        }
        if (id == CMD_EDIT_CANCEL)
            Relabel(popup, id, vi && AvailabilitySeam(AQ_TEXT_ENTRY, vi) ? MSG_MENU_CANCEL_TYPING
                                                                        : MSG_MENU_CANCEL_RENDER);
        EnableItem(popup, id, CommandEnabled(vi, (int)id) != 0);
    }
    return all;
}

void MenuInitImageMode(HMENU popup)
{
    VirtualImage *vi = ActiveRecord();
    const SettingsBlock *s = CurrentSettings();
    bool zoomDone = false, maskDone = false, effectsDone = false;
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        UINT uid = GetMenuItemID(popup, i);
        if (uid == 0 || uid == (UINT)-1)
            continue;
        int id = (int)uid;
        bool on = CommandEnabled(vi, id) != 0;
        if (PaintPassEnables(id)) {
            EnableItem(popup, uid, on);
            continue;
        }
        switch (id) {
        case 6104:
            Relabel(popup, uid, vi && !ImageIsBusy(vi) && s && s->sb_editState == EDIT_OBJECTS
                                    ? MSG_MENU_PASTE_OPTIONS : MSG_MENU_FROM_CLIPBOARD);
            EnableItem(popup, uid, on);
            continue;
        case 6125:
            Relabel(popup, uid, PaintCancelLabel(vi));
            EnableItem(popup, uid, on);
            continue;
        case 6126:
            Relabel(popup, uid, vi && (vi->vi_viewFlags & VIEW_UNDO_SUSPENDED) ? MSG_MENU_RESUME_UNDO
                                                                               : MSG_MENU_SUSPEND_UNDO);
            EnableItem(popup, uid, on);
            continue;
        case 6131: {
            const QueueState *qs = ThreadQueue();
            Relabel(popup, uid, qs && (qs->qs_flags & QF_RECORDING) ? MSG_MENU_RECORD_OFF : MSG_MENU_RECORD_ON);
            EnableItem(popup, uid, on);
            continue;
        }
        case 6237:
            Relabel(popup, uid, FullScreenView ? MSG_MENU_FULL_MENUS : MSG_MENU_FULL_SCREEN);
            EnableItem(popup, uid, on);
            continue;
        case 6701:
            Relabel(popup, uid, vi && AvailabilitySeam(AQ_OUTLINES, vi) ? MSG_MENU_LAYOUT : MSG_MENU_OUTLINE);
            EnableItem(popup, uid, on);
            continue;
        case 6200: case 6201:
            EnableItem(popup, uid, on);
            if (!zoomDone)
                EnableByPosition(popup, ZOOM_SUBMENU_POS, on);
            zoomDone = true;
            continue;
        case 6400: case 6401:
            EnableItem(popup, uid, on);
            if (!maskDone)
                EnableByPosition(popup, ZOOM_SUBMENU_POS, on);
            maskDone = true;
            continue;
        case 6238:
            EnableItem(popup, uid, on);
            CheckItem(popup, uid, vi ? (vi->vi_gridCopy && (vi->vi_viewFlags & VIVIEW_GRID))
                                     : GlobalGridOn() != 0);
            continue;
        case 6239:
            EnableItem(popup, uid, on);
            CheckItem(popup, uid, vi ? (vi->vi_guidesCopy && (vi->vi_viewFlags & VIVIEW_RULERS))
                                     : GlobalRulersOn() != 0);
            continue;
        }
        if (id >= 6320 && id <= 6328) {
            EnableItem(popup, uid, on);
            CheckItem(popup, uid, s && s->sb_currentFilter && s->sb_currentFilter->fr_commandId == uid);
            continue;
        }
        if (id >= 6430 && id <= 6438) {
            EnableItem(popup, uid, on);
            CheckItem(popup, uid, s && s->sb_mergeMode == uid);
            continue;
        }
        if (s && s->sb_mode != MODE_DRAW) {
            if ((id >= 6300 && id <= 6302) || (id >= 6304 && id <= 6308)) {
                EnableItem(popup, uid, on);
                CheckItem(popup, uid, s->sb_menuCommand == uid);
                if (!effectsDone) {
                    EnableByPosition(popup, EFFECTS_SUBMENU_POS, on);
                    CheckMenuItem(popup, EFFECTS_SUBMENU_POS, MF_BYPOSITION |
                                  (s->sb_menuCommand == EFFECTS_SUBMENU_CMD ? MF_CHECKED : MF_UNCHECKED));
                }
                effectsDone = true;
                continue;
            }
            if (id >= 6402 && id <= 6404)
                EnableItem(popup, uid, on);
        }
    }
}

// }====
