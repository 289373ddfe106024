// objects/edit/objrouter_win.cpp - the Draw-mode router of an image view and the object
// command dispatcher.
#include "objects/edit/objrouter.h"
#include <string.h>
#include "imagestore/vimage.h"
#include "objects/render/bitmapchoice.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objquery.h"
#include "objects/render/objrender.h"
#include "objects/model/objreport.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtextentry.h"
#include "objects/model/objtextglyph.h"
#include "objects/edit/objtool.h"
#include "objects/edit/layers.h"
#include "shell/config.h"
#include "shell/threaddata.h"
#include "shell/settings.h"

// Takes the messages an image view passes on and turns them into overlay drawing, draw-tool events
// or object commands. A message enters at ObjChildProc, which makes the window's object world on
// first need and keeps its kind and view current before anything else looks at it. Commands then
// go to ObjCommand, which first ends any curve or text in progress and then picks a handler by id
// range, many of them ending in an ObjOps slot. The handlers share the current tool, the pending
// tool nodes, the fill kind and the selection, all of them globals rather than state of one
// window.
extern HWND FrameWindow;

// One-shot flag: while it is non-zero, the next command 2521 leaves the selection's style alone
// and clears it again.
i32 OpacityFromObject;

// The calling thread's settings, or the master block when the thread has none. Callers still test
// the result for null before using it.
static SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

static bool IsDraw(const VirtualImage *vi) { return (vi->vi_windowFlags & VIWIN_DRAW) != 0; }
static bool Selection(void) { return ObjSelectedCount > 0; }

static void LassoButtons(VirtualImage *vi) { LassoButtonsHook(vi); }

// {==== the router ==================================================================

static void OverlayPass(HWND view, VirtualImage *vi, const RECT *paint)
{
    // Draws objects and tool feedback over the image rows that the view has already painted. The
    // device context is shared with the drawing code through the world for the length of this call
    // only.
    ObjWorld *w = vi->vi_objWorld;
    HDC dc = GetDC(view);
    if (!dc)
        return;
    w->ow_overlayDC = dc;
    // With an XOR pen, drawing the same shape a second time removes it, which the tools'
    // erase-and-draw feedback relies on.
    const int oldRop = SetROP2(dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HRGN clip = CreateRectRgnIndirect(paint);
    SelectClipRgn(dc, clip);
    if (!w->ow_feedbackSuspended) {
        // A RECT excludes its right and bottom edges while this rectangle includes them, so a
        // paint area of 0, 0, 100, 50 becomes pixels 0 to 99 by 0 to 49.
        const PolyRect pixels = { paint->left, paint->top, paint->right - 1, paint->bottom - 1 };
        ObjRedrawPixelRect(&pixels, vi);
        // Tool nodes, typed text and tool feedback belong to the current tool, so they are drawn
        // in the active window only; the objects above are drawn in inactive windows too.
        if (vi->vi_windowFlags & VIWIN_ACTIVE) {
            if (DrawToolIdPtr == 2122) {
                const i32 r[4] = { pixels.left, pixels.top, pixels.right, pixels.bottom };
                CurveXorNodes(ObjToolNodes, ObjToolNodeCount, r, vi);
            } else if (DrawToolIdPtr == 2109 && TextEntryActiveFlag) {
                ObjOps.op_textCommand(WM_PAINT, vi);
            }
            DrawToolEvent(view, WM_PAINT, 0, (LPARAM)paint);
        }
    }
    // The clip region and the pen are taken out of the device context before they are deleted, and
    // the overlay pointer is cleared once the context is released so that no later drawing uses
    // it.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SetROP2(dc, oldRop);
    ReleaseDC(view, dc);
    w->ow_overlayDC = nullptr;
}

// Tool choices made while no image window is open.
static LRESULT TrackWithoutWindow(int id)
{
    // Returns 0 for an id it knows and 1 for others. With no window there are no objects to
    // restyle, so tool and fill choices just set the globals that the next window will work with.
    switch (id) {
    case 2106: case 2108: case 2120: case 2121: case 2122:
        DrawToolIdPtr = id;
        return 0;
    case 2109:
        if (!GlyphCacheBuilt) {
            ObjOps.op_textStyle(FrameWindow);
            DrawToolIdPtr = 2109;
        }
        return 0;
    case 2110: ObjFillKind = OBJ_FILL_SOLID; return 0;
    case 2111: ObjFillKind = OBJ_FILL_LINEAR; return 0;
    case 2125: return 0;
    case 2126: ObjFillKind = OBJ_FILL_NONE; return 0;
    case 2132: ObjOps.op_textStyle(FrameWindow); return 0;
    case 6027: ObjOps.op_applyPrefs(0, nullptr); return 0;
    default: return 1;
    }
}

static bool IsInputMessage(UINT m)
{
    switch (m) {
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_SETCURSOR: case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR:
    case WM_TIMER: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: case UM_TOOLFINISH:
        return true;
    default:
        return false;
    }
}

// Returns 1 for a paint even after drawing the overlay, so the caller still treats the message as
// not handled.
LRESULT ObjChildProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    // The world is made by the first message that reaches a window without one. If that fails, the
    // message is reported and dropped, so the code below may rely on a world whenever there is a
    // record.
    if (vi && !vi->vi_objWorld) {
        vi->vi_objWorld = ObjWorldNew(IsDraw(vi) ? 0 : 1);
        if (!vi->vi_objWorld) {
            ObjReportSourceError("objchild", 1278);
            return 1;
        }
    }
    if (vi) {
        // Set again on each message because a window can change between Paint and Draw mode while
        // keeping the same world.
        ObjWorldSetKind(vi->vi_objWorld, IsDraw(vi) ? 0 : 1);
        ObjWorldSyncView(vi);
    }
    if (message == WM_PAINT) {
        // lParam is read as a pointer to the paint rectangle, so a paint message without one draws
        // nothing. The overlay is also left out while the objects are being rendered into the
        // image.
        if (!vi || !lParam || vi->vi_objWorld->ow_renderIntoImage)
            return 1;
        OverlayPass(view, vi, (const RECT *)lParam);
        return 1;
    }
    if (IsInputMessage(message)) {
        if (!vi || !(vi->vi_windowFlags & VIWIN_ACTIVE))
            return 1;
        return DrawToolEvent(view, message, wParam, lParam);
    }
    if (message == WM_COMMAND) {
        if (!vi)
            return TrackWithoutWindow(LOWORD(wParam));
        return ObjCommand(view, message, wParam, lParam);
    }
    return 1;
}

// }====

// {==== the dispatcher ================================================================

// Finishes the curve or the text in progress before another command.
static bool FinishToolWork(int id, VirtualImage *vi, bool lasso)
{
    // Returns true only when the curve tool is chosen while it is already current: the caller then
    // drops the command and the points placed so far stay pending.
    if (DrawToolIdPtr == 2122) {
        if (id == 2122)
            return true;
        // A curve needs at least two nodes. A single pending node makes no object and is discarded
        // when ChooseTool resets the count.
        if (ObjToolNodeCount > 1) {
            if (lasso)
                ObjFinishPending(vi);
            ObjCreateFromTool(ObjToolNodes, ObjToolNodeCount, 2122, 0, vi);
            ObjToolNodeCount = 0;
        }
    } else if (DrawToolIdPtr == 2109) {
        // Command 6106 is let through because EditCommand passes it to the open text entry; ending
        // the entry here would make it delete the selected objects instead.
        if (TextEntryActiveFlag && id != 6106) {
            ObjOps.op_textCommand(6186, vi);
            TextEntryActiveFlag = 0;
        }
        ObjToolNodeCount = 0;
    }
    return false;
}

// The selection frame is toggled, so FrameFeedback runs once before DrawToolIdPtr changes, to
// remove the old tool's frame, and once after, to draw the new one's. A path that skips one call
// must skip the other, or a stale frame stays on screen.
static void ChooseTool(int id, VirtualImage *vi, bool lasso)
{
    ObjWorld *w = vi->vi_objWorld;
    const i32 old = DrawToolIdPtr;
    const bool oldKeepsLassos = old == 2120 || old == 2121;
    // The overlay pass draws no feedback while it is suspended, so there is no old frame to remove
    // and this branch makes no erasing call.
    if (w->ow_feedbackSuspended) {
        ObjRedrawView(vi);
        w->ow_feedbackSuspended = 0;
    } else if (id == 2121) {
        if (Selection()) {
            // Coming from another tool, the node table may describe a different object, so it is
            // dropped; choosing the same tool again keeps it.
            if (old != 2121)
                ObjOps.op_nodeTableFree();
            if (lasso && !oldKeepsLassos)
                ObjDeselectAll(vi);
            else
                FrameFeedback(vi);
        }
    } else if (lasso && (id != 2120 || !oldKeepsLassos)) {
        ObjDeselectAll(vi);
    } else {
        FrameFeedback(vi);
    }
    if (id == 2109) {
        DrawToolIdPtr = 2109;
        if (!lasso)
            FrameFeedback(vi);
        if (!GlyphCacheBuilt)
            ObjOps.op_textStyle((HWND)vi->vi_viewWindow);
    } else {
        DrawToolIdPtr = id;
        // Tool 2121 without a selection made no erasing call above, so none is made here either.
        if (id != 2121 || Selection())
            FrameFeedback(vi);
    }
    ObjToolNodeCount = 0;
    LassoButtons(vi);
}

// For the solid, linear and no-fill choices the selection is restyled before ObjFillKind changes,
// and only if the kind really differs: choosing solid while it is already solid leaves the objects
// alone.
static void FillChoice(int id, VirtualImage *vi)
{
    switch (id) {
    case 2110:
        if (ObjFillKind != OBJ_FILL_SOLID && Selection())
            ObjOps.op_style(id, vi);
        ObjFillKind = OBJ_FILL_SOLID;
        break;
    case 2111:
        if (ObjFillKind != OBJ_FILL_LINEAR && Selection())
            ObjOps.op_style(id, vi);
        ObjFillKind = OBJ_FILL_LINEAR;
        break;
    case 2126:
        if (ObjFillKind != OBJ_FILL_NONE && Selection())
            ObjOps.op_style(id, vi);
        ObjFillKind = OBJ_FILL_NONE;
        break;
    case 2130:
        if (Selection())
            ObjOps.op_style(id, vi);
        ObjFillKind = OBJ_FILL_LINEAR;
        break;
    case 2115:
        // Applies to the selection only under a solid fill choice, and leaves the fill kind as it
        // is.
        if (ObjFillKind == OBJ_FILL_SOLID && Selection())
            ObjOps.op_style(id, vi);
        break;
    case 2125: {
        // A failed load keeps the previous choice: only a loaded bitmap
        // may become the fill of new objects.
        const int index = ObjOps.op_bitmapFillLoad(vi);
        // The new index and kind are stored before the selection is restyled, the reverse of the
        // plain fills, so the style code already sees the loaded bitmap as current.
        if (index >= 0) {
            BitmapFillCurrent.bf_index = index;
            ObjFillKind = OBJ_FILL_BITMAP;
            if (Selection())
                ObjOps.op_style(id, vi);
        }
        break;
    }
    default:
        if (Selection())
            ObjOps.op_style(id, vi);
        break;
    }
}

// Copies attributes of the current object into the calling thread's settings.
static LRESULT PickUp(int id, VirtualImage *vi)
{
    SettingsBlock *s = Settings();
    ObjRecord *o = Selection() ? ObjCurrent : nullptr;
    switch (id) {
    case 2140:
        // The colour is taken only when the tool's fill and the object's fill are both solid; the
        // first fill point then holds it.
        if (s && o && ObjFillKind == OBJ_FILL_SOLID && o->or_attr->oa_fillKind == OBJ_FILL_SOLID)
            s->sb_toolColor = o->or_attr->oa_points[0].gp_colour;
        return 0;
    case 2141:
        if (s && o)
            s->sb_secondColor = o->or_attr->oa_edgeColour;
        return 0;
    case 2142:
        if (s && o)
            s->sb_drawTransparency = (u32)(255 - o->or_attr->oa_fillOpacity);
        // The object stores opacity and the settings store transparency, on the same 0 to 255
        // scale: an opacity of 200 is picked up as 55.
        return 0;
    case 2144:
        if (ObjSelectedCount == 1 && ObjCurrent && ObjCurrent->or_kind == OBJ_TEXT)
            ObjOps.op_textCommand(2144, vi);
        return 0;
    case 2147:
        // Outline view and ObjectEditMode are opposites, as in ObjApplyPrefs, so the window's
        // state is inverted when it is copied back to the preference.
        if (!vi->vi_objWorld->ow_lasso)
            ObjectEditMode = vi->vi_objWorld->ow_outlineView ? 0 : 1;
        return 0;
    case 2149:
        if (s && o) {
            // The softness is kept in object units and is converted through the window's view as
            // an x coordinate; y is only a placeholder for the call.
            i32 x = o->or_attr->oa_fillSoftness, y = 0;
            ObjView v;
            ObjViewOf(vi, &v);
            ObjToImage(&x, &y, &v);
            s->sb_softness = (u32)x;
        }
        return 0;
    default:
        return ObjOps.op_pickUp(id, vi);
    }
}

static LRESULT FileCommand(int id, VirtualImage *vi)
{
    ObjWorld *w = vi->vi_objWorld;
    SettingsBlock *s = Settings();
    int r = 0;
    switch (id) {
    case 6000:
        // The objects are cleared only after the undo checkpoint succeeds; if it is refused, they
        // stay as they are.
        if (ObjUndoCheckpointAll(vi) && IsDraw(vi)) {
            // Deselecting comes before the free because the selection refers to records in this
            // list.
            ObjDeselectAll(vi);
            ObjListFree(&w->ow_active.os_objects);
            ObjInvalidateRect(&w->ow_clip, vi);
            vi->vi_windowFlags &= ~(u32)(VIWIN_OBJCHANGED | VIWIN_UNRENDERED);
            LayerTableCreate(vi, 0);
            LayerTableCreate(vi, 1);
            LayersListSync(vi);
        }
        return 0;
    // The files are always the settings' objects or lasso file name, never
    // a pointer in lParam: a WM_COMMAND can come from another process, and
    // the lasso commands also come from the toolbar and the queue, whose
    // lParam is no path.
    case 6001:
        if (s)
            ObjReadFile(s->sb_objectsFile, vi, 0, 0, nullptr);
        return 0;
    case 31106:
        if (s)
            ObjReadFile(s->sb_lassoFile, vi, 0, 0, nullptr);
        return 0;
    case 6048:
        if (s)
            ObjReadFile(s->sb_objectsFile, vi, 1, 0, nullptr);
        return 0;
    case 31108:
        if (s)
            ObjReadFile(s->sb_lassoFile, vi, 1, 0, nullptr);
        return 0;
    case 6016: case 6017:
        r = ObjOps.op_write(w->ow_fileName, vi, 0);
        memcpy(w->ow_savedFileName, w->ow_fileName, sizeof w->ow_savedFileName);
        return r;
    case 6046:
        // The last argument of 1 limits the write to the selected objects; 6016 and 6017 above
        // pass 0.
        return s ? ObjOps.op_write(s->sb_objectsFile, vi, 1) : 0;
    case 31107: case 31109:
        return s ? ObjOps.op_write(s->sb_lassoFile, vi, 1) : 0;
    case 6045:
        if (s)
            ObjOps.op_importAi(s->sb_illustratorFile, vi);
        return 0;
    case 6027:
        ObjOps.op_applyPrefs(0, vi);
        return 0;
    default:
        return 0;
    }
}

static void EditCommand(int id, VirtualImage *vi, bool lasso)
{
    ObjWorld *w = vi->vi_objWorld;
    switch (id) {
    case 6100: if (w->ow_active.os_undoPresent) ObjUndoSwap(vi); break;
    case 6102: if (Selection()) ObjDeleteSelected(1, vi); break;
    case 6103: if (Selection()) ObjCopySelected(vi); break;
    case 6104:
        if (ObjClipboardOf(vi)->oc_objects.ol_head)
            ObjPaste(vi);
        break;
    case 6105: if (Selection()) ObjDupeSelected(vi); break;
    case 6106:
        // During text entry this command belongs to the text, and selected objects are deleted
        // only when no entry is open.
        if (TextEntryActiveFlag)
            ObjOps.op_textCommand(6106, vi);
        else if (Selection())
            ObjDeleteSelected(0, vi);
        break;
    // Both ids deselect first and then render under the id 6703.
    case 6110: case 6703:
        ObjDeselectAll(vi);
        ObjRenderToImage((HWND)vi->vi_viewWindow, 6703);
        break;
    case 6111: if (w->ow_active.os_objects.ol_head) ObjSelectAll(vi); break;
    case 6112: if (Selection()) ObjDeselectAll(vi); break;
    case 6113: if (Selection()) ObjSelectNext(vi); break;
    case 6114: if (Selection()) ObjSelectPrev(vi); break;
    case 6115:
        if (Selection() && ObjCurrent && ObjCurrent->or_kind == OBJ_TEXT)
            ObjOps.op_textCommand(6115, vi);
        break;
    case 6702: ObjOps.op_antialias(vi); break;
    default: (void)lasso; break;
    }
}

// Commands that suspend or resume object feedback. The flag is set before each redraw because the
// overlay pass reads it to decide whether to draw anything.
static void WindowNotice(int id, VirtualImage *vi, bool lasso)
{
    ObjWorld *w = vi->vi_objWorld;
    SettingsBlock *s = Settings();
    switch (id) {
    case 6180:
        w->ow_feedbackSuspended = 0;
        ObjRedrawView(vi);
        LassoButtons(vi);
        break;
    case 6181: case 6186:
        // A lasso window finishes its pending curve through ObjFinishPending, while a Draw window
        // only needs its objects deselected, FinishToolWork having already completed any curve.
        if (lasso)
            ObjFinishPending(vi);
        else
            ObjDeselectAll(vi);
        if (id == 6181) {
            w->ow_feedbackSuspended = 1;
            ObjRedrawView(vi);
        }
        LassoButtons(vi);
        break;
    case 6187: case 6188:
        // 6188 suspends feedback and 6187 resumes it; both then take the current tool back from
        // the settings.
        w->ow_feedbackSuspended = id == 6188;
        LassoButtons(vi);
        if (s)
            DrawToolIdPtr = (i32)s->sb_tool;
        break;
    default:
        break;
    }
}

static void RedrawAll(VirtualImage *vi)
{
    ObjInvalidateRect(&vi->vi_objWorld->ow_clip, vi);
    ObjRedrawView(vi);
}

// lParam is read as a number for 7322 and 7323 only. 7325 changes the selection without the full
// redraw that 7320 adds.
static void LayerNotice(int id, VirtualImage *vi, LPARAM lParam)
{
    switch (id) {
    case 7320: ObjDeselectHiddenLayers(vi); RedrawAll(vi); break;
    case 7322: ObjDeleteLayerObjects(vi, (i32)lParam); RedrawAll(vi); break;
    case 7323: ObjMoveLayerObjects(vi, (i32)lParam); RedrawAll(vi); break;
    case 7324: RedrawAll(vi); break;
    case 7325: ObjDeselectHiddenLayers(vi); break;
    default: break;
    }
}

LRESULT ObjCommand(HWND view, UINT, WPARAM wParam, LPARAM lParam)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (!vi || !vi->vi_objWorld)
        return 1;
    ObjWorldSyncView(vi);
    const bool lasso = !IsDraw(vi);
    const int id = LOWORD(wParam);
    // This runs for every id, even one that no branch below handles, so any command reaching a
    // window with a world can end a pending curve or text entry.
    if (FinishToolWork(id, vi, lasso))
        return 0;
    switch (id) {
    case 2106: case 2108: case 2109: case 2120: case 2121: case 2122:
        ChooseTool(id, vi, lasso);
        return 0;
    case 2110: case 2111: case 2115: case 2116: case 2123: case 2125: case 2126: case 2130:
        FillChoice(id, vi);
        return 0;
    case 2114:
        // The frame is taken off before the background changes and drawn again afterwards, since
        // XOR feedback comes off cleanly only over the pixels it was drawn on.
        FrameFeedback(vi);
        ObjOps.op_background(vi);
        FrameFeedback(vi);
        return 0;
    case 2132:
        // The text command runs only if the dialog was confirmed and the selection is exactly one
        // text object.
        if (ObjOps.op_textStyle(view) && ObjSelectedCount == 1 && ObjCurrent && ObjCurrent->or_kind == OBJ_TEXT)
            ObjOps.op_textCommand(2132, vi);
        return 0;
    case 2521:
        if (!OpacityFromObject && Selection())
            ObjOps.op_style(id, vi);
        OpacityFromObject = 0;
        return 0;
    case 2531: case 2533:
        if (Selection())
            ObjOps.op_style(id, vi);
        return 0;
    default:
        break;
    }
    // Must come before the range test below, which also covers 2146 and would send it to PickUp.
    if (id == 2146)
        return ObjBitmapFillChoiceQuery(vi);
    if (id >= 2140 && id <= 2150)
        return PickUp(id, vi);
    if (id == 6000 || id == 6001 || id == 6016 || id == 6017 || id == 6027 || id == 6045 || id == 6046 ||
        id == 6048 || (id >= 31106 && id <= 31109))
        return FileCommand(id, vi);
    if ((id >= 6100 && id <= 6115) || id == 6702 || id == 6703) {
        EditCommand(id, vi, lasso);
        return 0;
    }
    if (id >= 6180 && id <= 6189) {
        WindowNotice(id, vi, lasso);
        return 0;
    }
    if (id >= 6600 && id <= 6611) {
        ObjOps.op_arrange(id, vi);
        return 0;
    }
    if (id >= 7320 && id <= 7325) {
        LayerNotice(id, vi, lParam);
        return 0;
    }
    if (id >= 28302 && id <= 28311)
        ObjOps.op_node(id, vi);
    return 0;
}

// }====

int ObjBitmapFillChoiceQuery(VirtualImage *vi)
{
    // Without settings or an object world the answer is 1, meaning that a file must be chosen.
    SettingsBlock *s = Settings();
    if (!s || !vi || !vi->vi_objWorld)
        return 1;
    return ObjBitmapFillQuery(BitmapFillSelectionOf(s), Selection() ? ObjCurrent : nullptr);
}

int ObjHasSelection(const VirtualImage *vi) { return vi && vi->vi_objWorld && ObjSelectedCount > 0; }

const char *ObjectsFileTitle(const VirtualImage *vi)
{
    const ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w || !w->ow_fileName[0])
        return "(untitled)";
    const char *name = w->ow_fileName;
    // Keeps the part after the last separator, so "C:\art\fish.obj" gives "fish.obj". The result
    // points into the world's own name buffer and must not be freed or kept beyond the world.
    for (const char *p = name; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}
