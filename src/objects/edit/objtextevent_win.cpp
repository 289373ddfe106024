// objects/edit/objtextevent_win.cpp - the text tool's share of an image view's messages
// (press, keys, characters), the router's text commands and repaint, and
// Text Options for the router.
#include <windows.h>
#include "objects/edit/objtextevent.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtextedit.h"
#include "objects/edit/objtextentry.h"
#include "objects/model/objtextglyph.h"
#include "objects/edit/objtool.h"

static VirtualImage *Record(HWND view)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    return vi && vi->vi_objWorld ? vi : nullptr;
}

static bool Lasso(const VirtualImage *vi) { return !(vi->vi_windowFlags & VIWIN_DRAW); }

// Ends the text being entered, as a press or Escape does.
static void EndEntry(VirtualImage *vi)
{
    if (!TextEntryActiveFlag)
        return;
    ObjTextEntryAddLine(vi);
    ObjTextEntryFinish(Lasso(vi) ? 1 : 0, vi);
    TextEntryActiveFlag = 0;
    ObjToolNodeCount = 0;
    LassoButtonsHook(vi);
}

void ObjTextEvent(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    VirtualImage *vi = Record(view);
    if (!vi)
        return;
    switch (message) {
    case WM_LBUTTONDOWN: {
        if (!GlyphCacheBuilt)
            return;
        EndEntry(vi);
        if (DrawToolIdPtr != TEXT_TOOL)
            return;
        i32 x = (i16)LOWORD(lParam), y = (i16)HIWORD(lParam);
        ObjView v;
        ObjViewOf(vi, &v);
        WindowToObj(&x, &y, &v);
        ObjDeselectAll(vi);
        TextEntryActiveFlag = 1;
        ObjTextEntryBegin(x, y, vi);
        return;
    }
    case WM_KEYDOWN:
        if (TextEntryActiveFlag && wParam >= VK_END && wParam <= VK_DOWN)
            ObjTextEntryKey((int)wParam, GetAsyncKeyState(VK_CONTROL) < 0 ? 1 : 0, vi);
        return;
    case WM_CHAR:
        if (!TextEntryActiveFlag)
            return;
        if (wParam == VK_ESCAPE)
            EndEntry(vi);
        else if (wParam < 256)
            ObjTextEntryCharIn((int)wParam, vi);
        return;
    default:
        return;
    }
}

void ObjTextRouterCommand(int id, VirtualImage *vi)
{
    if (id != WM_PAINT) {
        ObjTextCommand(id, vi);
        return;
    }
    // The repaint's rectangle is the clip of the router's overlay context.
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w || !TextEntryActiveFlag)
        return;
    RECT r;
    if (!w->ow_overlayDC || GetClipBox((HDC)w->ow_overlayDC, &r) == ERROR || IsRectEmpty(&r))
        return;
    const PolyRect pixels = { r.left, r.top, r.right - 1, r.bottom - 1 };
    // A re-edited text stays selected: the repaint drew its pick frame, and
    // in outline view its outline, which the entry's glyphs stand in for.
    if (TextReEdit && ObjCurrent && ObjCurrent->or_selected) {
        if (ObjDisplay.ds_isActiveWindow(vi))
            FrameFeedback(vi);
        if (w->ow_outlineView)
            ObjDisplayKind(ObjCurrent, ObjCurrent->or_transform, vi);
    }
    ObjTextEntryRedraw(&pixels, vi);
}

int ObjTextStyleDialog(HWND owner) { return ObjTextApplyStyle(owner); }

void ObjTextOpsInstall(void)
{
    ObjOps.op_textStyle = ObjTextStyleDialog;
    ObjOps.op_textCommand = ObjTextRouterCommand;
    ObjOps.op_textEvent = ObjTextEvent;
    ObjTextLoadStyle();
}
