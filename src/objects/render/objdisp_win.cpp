// objects/render/objdisp_win.cpp - what the object display asks of an image view on
// Windows: the display rows, Escape, the wait cursor, invalidation, the
// grid and guides over the objects.
#include "objects/render/objdisp.h"
#include <windows.h>
#include "imagestore/gridguides.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/render/objfills.h"
#include "objects/render/objrender.h"
#include "objects/render/objrow.h"
#include "objects/render/objshadow.h"
#include "shell/tasks.h"

// Connects the display pipeline to the Win32 window of an image view. Small adapters take the
// record, read its window handle and pass the request to the row buffer, the grid and guides, the
// message queue or the cursor. ObjDisplayInstallWindows stores them in the shared ObjDisplay
// table, and a static object calls it while the program's statics are initialised.
static HWND ViewOf(VirtualImage *vi) { return (HWND)vi->vi_viewWindow; }

static int RowsBegin(VirtualImage *vi, const PolyRect *clip) { return ObjRowBufferBegin(ViewOf(vi), clip); }
static void RowsShow(VirtualImage *vi) { ObjRowBufferShow(ViewOf(vi), nullptr); }
static void RowsEnd(VirtualImage *vi) { ObjRowBufferEnd(ViewOf(vi)); }

static void Invalidate(VirtualImage *vi, const PolyRect *r)
{
    // PolyRect includes its right and bottom pixels while a RECT excludes them, so columns 10..19
    // become 10..20. Without the + 1 the last column and row would not be repainted.
    RECT rc = { r->left, r->top, r->right + 1, r->bottom + 1 };
    // InvalidateRect with a null window would repaint every window on the screen.
    if (ViewOf(vi))
        InvalidateRect(ViewOf(vi), &rc, FALSE);
}

static void GridGuides(VirtualImage *vi, const PolyRect *r)
{
    const i32 rect[4] = { r->left, r->top, r->right + 1, r->bottom + 1 };
    if (ViewOf(vi))
        GridGuidesDrawScreen(ViewOf(vi), rect);
}

static int Esc(VirtualImage *vi) { return EscPressed(ViewOf(vi)); }

static int EscPending(void)
{
    MSG m;
    // PM_NOREMOVE leaves the key message queued, so the normal message loop still receives it.
    if (!PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE))
        return 0;
    return (m.message == WM_KEYDOWN || m.message == WM_KEYUP) && m.wParam == VK_ESCAPE;
}

// SetCursor returns the cursor it replaces, which is the token RestoreCursor takes.
static void *WaitCursor(void) { return SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
static void RestoreCursor(void *c) { SetCursor((HCURSOR)c); }

static int IsActive(VirtualImage *vi)
{
    HWND active = GetActiveImageWindow();
    return active && VIRecordFromWindow(active) == vi;
}

void ObjDisplayInstallWindows(void)
{
    ObjDisplay.ds_rowsBegin = RowsBegin;
    ObjDisplay.ds_rowsShow = RowsShow;
    ObjDisplay.ds_rowsEnd = RowsEnd;
    ObjDisplay.ds_invalidate = Invalidate;
    ObjDisplay.ds_gridGuides = GridGuides;
    ObjDisplay.ds_escPressed = Esc;
    ObjDisplay.ds_escPending = EscPending;
    ObjDisplay.ds_waitCursor = WaitCursor;
    ObjDisplay.ds_restoreCursor = RestoreCursor;
    ObjDisplay.ds_isActiveWindow = IsActive;
    ObjRenderShowInstall();
    ObjBitmapFillInstall();
}

// The views are served from the start: the services are in place before
// any window can display.
namespace {
const struct Installer { Installer() { ObjDisplayInstallWindows(); } } InstallAtLoad;
}
