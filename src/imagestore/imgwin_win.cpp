// imgwin_win.cpp - image records and their edit windows and views.
//
// An image is shown in an MDI child of class "CHILDCLASS" (the edit
// window) whose client area holds the view ("CHILDIMAGECLASS"). Both carry
// the record in window long 0. While a task holds the image's busy mutex
// both windows refuse input; keys typed into the edit window go to the
// task's thread (Escape cancels it).
#include "rastertools/filltool.h"
#include "imagestore/imgwin.h"
#include "imagestore/gridguides.h"
#include <commdlg.h>
#include "rastertools/colordlg.h"
#include "imagestore/display.h"
#include "imagestore/winpalette.h"
#include "imagestore/guides.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/viewgeom.h"
#include "imagestore/zoom.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objrouter.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "shell/toolbar.h"
#include "shell/toolbox.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/trace.h"
#include "rastertools/densitometer.h"
#include "rastertools/rtstartup.h"
#include <cstdio>
#include <cstring>


#define PHANTOM_CLASS      "PHANTOMCLASS"
#define PHANTOMIMAGE_CLASS "PHANTOMIMAGECLASS"

enum {
    CMD_CLOSE = 6003, CMD_DRAWMODE = 6071, CMD_PAINTMODE = 6072, CMD_CANCEL = 6125,
    CMD_OBJ_DEACTIVATE = 6186, CMD_OBJ_ACTIVATE_DRAW = 6187, CMD_OBJ_ACTIVATE_PAINT = 6188,
    CMD_OBJ_SAVE = 6016, CMD_SAVE_OBJECTS_AS = 6017, CMD_PASTE_INTO = 2601,
    CMD_WINDOW_SELECT = 6517, CMD_WINDOW_NEXT = 6519, CMD_WINDOW_PREVIOUS = 6520,
    UM_TOOL_DEACTIVATE = WM_USER + 501, UM_TOOL_ACTIVATE = WM_USER + 502,
    WARN_ASK_SAVE_OBJECTS = 0x40,
};


// Reads the window long without checking the class, so it suits only windows known to carry a
// record there. For a handle of unknown kind use VIRecordFromWindow.
static VirtualImage *RecordOf(HWND window)
{
    return window ? (VirtualImage *)GetWindowLongPtrA(window, IMGWIN_LONG_RECORD) : nullptr;
}

// Window class names do not depend on case, so neither does this comparison. A window that is gone
// gives no name and counts as no match.
static bool ClassIs(HWND window, const char *name)
{
    char cls[32];
    return GetClassNameA(window, cls, sizeof cls) && lstrcmpiA(cls, name) == 0;
}

// Takes a window or another record handle. A live window must be of one of the four record
// classes, since the window long of any other class means something else; what is not a window is
// looked up in the record list.
VirtualImage *VIRecordFromWindow(PvHandle handle)
{
    HWND window = (HWND)handle;
    if (window && IsWindow(window)) {
        if (ClassIs(window, CHILD_CLASS) || ClassIs(window, CHILDIMAGE_CLASS) ||
            ClassIs(window, PHANTOM_CLASS) || ClassIs(window, PHANTOMIMAGE_CLASS))
            return RecordOf(window);
        return nullptr;
    }
    return VIRecordListed(handle);
}

struct LiveSearch { const VirtualImage *ls_record; bool ls_found; };

// Compares the stored pointer only and never reads through it, so a stale or made-up value does no
// harm. FALSE ends the enumeration at the first match.
static BOOL CALLBACK FindRecordWindow(HWND window, LPARAM lp)
{
    LiveSearch *search = (LiveSearch *)lp;
    if ((ClassIs(window, CHILD_CLASS) || ClassIs(window, CHILDIMAGE_CLASS) || ClassIs(window, PHANTOM_CLASS)
         || ClassIs(window, PHANTOMIMAGE_CLASS)) && RecordOf(window) == search->ls_record) {
        search->ls_found = true;
        return FALSE;
    }
    return TRUE;
}

// Asks the record list first, as that is cheap, then walks the windows below the frame. The walk
// is what finds phantom records, which are made without a row store. EnumChildWindows also visits
// nested windows, so views inside edit windows are reached.
int ImageRecordIsLive(const VirtualImage *vi)
{
    if (!vi)
        return 0;
    if (VIRecordListed((PvHandle)vi) == vi)
        return 1;
    LiveSearch search = { vi, false };
    if (FrameWindow)
        EnumChildWindows(FrameWindow, FindRecordWindow, (LPARAM)&search);
    return search.ls_found ? 1 : 0;
}

// No record or no mutex counts as not busy. On Win32s no mutex is made, so there an image is never
// busy by this test.
int ImageIsBusy(const VirtualImage *vi)
{
    return vi && vi->vi_busyMutex && IsMutexBusy((HANDLE)vi->vi_busyMutex);
}

static HINSTANCE ModuleInstance(void)
{
    return AppInstance ? AppInstance : GetModuleHandleA(nullptr);
}

// A thread's own settings go before the master block. Both can be missing, so callers test for
// null.
static SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

// The window's own flag decides once there is a record; without one the current mode in the
// settings stands in.
static bool IsDrawWindow(const VirtualImage *vi)
{
    if (vi)
        return (vi->vi_windowFlags & VIWIN_DRAW) != 0;
    SettingsBlock *s = Settings();
    return s && s->sb_mode == MODE_DRAW;
}

HWND ImageViewOfChild(HWND child)
{
    return child ? (HWND)GetWindowLongPtrA(child, IMGWIN_LONG_VIEW) : nullptr;
}

// {==== records ============================================================

static void OutOfMemoryBox(HWND owner, MessageId what)
{
    MessageBoxF(owner, nullptr, MB_OK, "%s %s", Msg(MSG_ERR_NOMEM), Msg(what));
}

// Builds the working tables of a record, or with on 0 takes them down. The take-down must cope
// with a half-built record, since a failed build calls it for whatever was made so far. The record
// itself stays with the caller, who has to free it after either path.
int VIAllocTables(VirtualImage *vi, int on)
{
    if (!on) {
        FillRecordFree(vi);   // active or not
        ViewMapsFree(vi);
        VIRowStoreSetup(vi, 0);
        DisplayCacheFree(vi);
        WindowPaletteFree(vi);
        ProgressFree(vi);
        if (vi->vi_busyMutex) {
            CloseHandle((HANDLE)vi->vi_busyMutex);
            // The handle is cleared so that ImageIsBusy no longer asks a closed mutex and a second
            // take-down does not close it again.
            vi->vi_busyMutex = nullptr;
        }
        if (vi->vi_gridCopy)
            WindowGridAlloc(vi, 0);
        if (vi->vi_guidesCopy)
            WindowGuidesAlloc(vi, 0);
        LayerTablesCreate(vi, 0);
        return PV_OK;
    }
    // From here ok links the steps: after the first failure the later ones are skipped and the
    // clean-up at the end runs. Plain fields are set either way, as they need no undoing.
    bool ok = VIRowStoreSetup(vi, 1) == PV_OK;
    vi->vi_viewFlags |= VIVIEW_NOUNDO | VIVIEW_NOREDO;
    SettingsBlock *s = Settings();
    vi->vi_maskView[0] = s && s->sb_tool == 2117 ? 2129 : 30901;
    vi->vi_maskView[1] = 30904;
    vi->vi_maskView[3] = 255;
    vi->vi_colorModel = (vi->vi_typeFlags & VITYPE_CMYK) ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB;
    ok = ok && ViewMapsAlloc(vi);
    // Only displays of 8 bits or fewer work with a palette; on deeper ones the record goes
    // without.
    if (ok && Display.di_bitsPerPixel <= 8)
        ok = SetWindowPaletteMode(vi, 160, 0) == 0;
    if (ok) {
        // The outcome of the cache is not looked at, so a lack of memory here does not fail the
        // image. ChildOnActivate tries again when it finds no cache.
        DisplayCacheCreate(vi);
        ok = ProgressAlloc(vi) != 0;
    }
    if (ok && !IsWin32s()) {
        // The mutex is made without an owner, so a new image starts out not busy. The TRUE lets
        // child processes inherit the handle.
        SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
        vi->vi_busyMutex = CreateMutexA(&sa, FALSE, nullptr);
        ok = vi->vi_busyMutex != nullptr;
    }
    if (ok && (vi->vi_viewFlags & VIVIEW_RULERS))
        ok = WindowGuidesAlloc(vi, 1) == 0;
    if (ok && (vi->vi_viewFlags & VIVIEW_GRID))
        ok = WindowGridAlloc(vi, 1) == 0;
    if (ok)
        ok = LayerTablesCreate(vi, 1) != 0;
    // The message comes first, then the take-down of the partial tables. The caller only has to
    // free the record.
    if (!ok) {
        OutOfMemoryBox(nullptr, MSG_VI_NO_TABLES);
        VIAllocTables(vi, 0);
        return PV_ERR_NOMEM;
    }
    return PV_OK;
}

// A format with its own close routine ends the file itself; otherwise an open file is closed
// directly. The handle is marked invalid afterwards so that it cannot be closed twice.
static void CloseImageFile(VirtualImage *vi)
{
    if (vi->vi_rowOps && vi->vi_rowOps->vr_close) {
        vi->vi_rowOps->vr_close(vi);
    } else if (VIFileIsOpen(vi)) {
        FileClose(vi->vi_file);
    }
    vi->vi_file = PV_INVALID_FILE;
}

// Ends a record from the view's WM_DESTROY: frees all it owns, takes it out of both windows and
// frees it last. A view without a record, such as one whose creation failed half way, is left
// alone.
void DestroyImageContext(HWND view)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi)
        return;
    if (vi->vi_clipRegion)
        DeleteObject((HRGN)vi->vi_clipRegion);
    vi->vi_clipRegion = nullptr;
    {
        // The lock keeps other users of the image storage out while it goes. The blocks are freed
        // before VIAllocTables takes down the row store, and the file is closed after both, so
        // keep this order.
        VILockGuard lock;
        VIFreeImageBlocks(vi);
        VIAllocTables(vi, 0);
        CloseImageFile(vi);
        MemFree(vi->vi_formatState);
        vi->vi_formatState = nullptr;
        // The DC belongs to the view and is given back while that window still exists, which holds
        // during WM_DESTROY.
        if (vi->vi_viewDC)
            ReleaseDC(view, (HDC)vi->vi_viewDC);
        vi->vi_viewDC = nullptr;
    }
    ObjWorldFree(vi->vi_objWorld);
    // The common print dialog hands its device mode and names over as global memory, which the
    // owner of the PRINTDLG has to free apart from the structure.
    if (PRINTDLGA *pd = (PRINTDLGA *)vi->vi_printSetup) {
        if (pd->hDevMode)
            GlobalFree(pd->hDevMode);
        if (pd->hDevNames)
            GlobalFree(pd->hDevNames);
        MemFree(pd);
    }
    // Both windows lose the pointer before the record is freed, because further messages can still
    // reach them, and their procedures take a null record as having no image.
    SetWindowLongPtrA(view, IMGWIN_LONG_RECORD, 0);
    HWND child = GetParent(view);
    if (child && RecordOf(child) == vi)
        SetWindowLongPtrA(child, IMGWIN_LONG_RECORD, 0);
    MemFree(vi);
}

// Builds "name (zoom) [objects]" for a window. The text lies in a buffer of the calling thread, so
// it lasts until that thread's next call. Without a record it is empty.
const char *BuildImageCaption(HWND window)
{
    char *out = ThreadDataGet()->td_caption;
    out[0] = 0;
    VirtualImage *vi = VIRecordFromWindow(window);
    if (!vi)
        return out;
    int n;
    // The two numbers are compared, not the value of the ratio: 2:4 against a page zoom of 1:2 is
    // shown as "(2:4)", not as "(P)".
    if (vi->vi_zoomX.num == vi->vi_pageZoom.num && vi->vi_zoomX.den == vi->vi_pageZoom.den)
        n = snprintf(out, THREAD_CAPTION_MAX, "%s (P)", vi->vi_name);
    else
        n = snprintf(out, THREAD_CAPTION_MAX, "%s (%u:%u)", vi->vi_name, vi->vi_zoomX.num, vi->vi_zoomX.den);
    // snprintf returns the length it needed, so n at or above the limit means the name has already
    // been cut and no room is left for the objects title. Otherwise the title is added at n, over
    // the closing zero.
    if (n > 0 && n < THREAD_CAPTION_MAX && (IsDrawWindow(vi) || ObjWorldHasContent(vi)))
        snprintf(out + n, THREAD_CAPTION_MAX - n, " [%s]", ObjectsFileTitle(vi));
    return out;
}

// Makes a blank image with its windows. The order matters: record and fit first, then tables, then
// windows, and the record goes into the windows only when it is ready to be painted. It returns
// the edit window, or null with everything released.
HWND NewImageWindow(HWND owner, const NewImageParams *p, int)
{
    const char *untitled = Msg(MSG_VI_UNTITLED);
    if (p->ni_width > (i32)MaxImageWidth) {
        MessageBoxF(owner, nullptr, MB_OK, "%s %s", untitled, Msg(MSG_VI_WIDTH_TOO_LARGE));
        return nullptr;
    }
    if (p->ni_width < 1 || p->ni_height < 1)
        return nullptr;
    // The record starts zeroed, so each pointer and handle not set yet reads as null, which is
    // what the take-down tests for.
    VirtualImage *vi = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    if (!vi) {
        OutOfMemoryBox(owner, MSG_VI_NO_STRUCT);
        return nullptr;
    }
    lstrcpynA(vi->vi_path, untitled, sizeof vi->vi_path);
    lstrcpynA(vi->vi_name, vi->vi_path, sizeof vi->vi_name);
    SettingsBlock *s = Settings();
    if (s)
        vi->vi_canvasColor = s->sb_canvasColor;
    DebugTrace("col = %d, %d, %d, %d", vi->vi_canvasColor.cr_blue, vi->vi_canvasColor.cr_green,
               vi->vi_canvasColor.cr_red, vi->vi_canvasColor.cr_alpha);
    vi->vi_width = (u32)p->ni_width;
    vi->vi_height = (u32)p->ni_height;
    vi->vi_bitsPerPixel = (u32)p->ni_bitsPerPixel;
    vi->vi_bytesPerPixel = (u32)p->ni_bytesPerPixel;
    vi->vi_colorModel = (u32)p->ni_colorModel;
    vi->vi_file = PV_INVALID_FILE;
    // Anything but RGB is treated as CMYK: the type flag makes VIAllocTables choose the CMYK
    // model, and the row filter turns rows into RGB.
    if (p->ni_colorModel != COLOR_MODEL_RGB) {
        vi->vi_formatType = 1;
        vi->vi_typeFlags |= VITYPE_CMYK;
        vi->vi_rowFilter = CmykRowToRgb;
    }
    u16 aspect = p->ni_pixelAspect ? p->ni_pixelAspect : 100;
    vi->vi_pixelAspect = { aspect, 100 };
    // The given resolution is the vertical one; the horizontal one follows from the aspect,
    // rounded. An aspect of 120 at 300 dpi gives (120 * 300 + 50) / 100 = 360. The 64-bit product
    // cannot overflow.
    vi->vi_yResolution = (u32)p->ni_resolution;
    vi->vi_xResolution = aspect != 100 ? (u32)(((u64)aspect * (u32)p->ni_resolution + 50) / 100)
                                       : (u32)p->ni_resolution;
    if (GlobalRulersOn())
        vi->vi_viewFlags |= VIVIEW_RULERS;
    if (GlobalGridOn())
        vi->vi_viewFlags |= VIVIEW_GRID;
    // Runs before the tables, as it sets the map counts they are made with, and before the window,
    // whose size comes from the page size.
    FitImageWindow(vi, 2);
    if (VIAllocTables(vi, 1) != PV_OK) {
        MemFree(vi);
        return nullptr;
    }
    HWND child = CreateImageChild(vi);
    // No window holds the record yet, so no WM_DESTROY will free it and it has to be done here.
    if (!child) {
        VIAllocTables(vi, 0);
        MemFree(vi);
        MessageBoxF(nullptr, Msg(MSG_VI_CREATING), MB_OK | MB_ICONSTOP, "%s", Msg(MSG_CREATEWINDOW_FAILED));
        return nullptr;
    }
    StatusPrintf(owner, "%s", Msg(MSG_VI_CREATING));
    HWND view = ImageViewOfChild(child);
    vi->vi_viewWindow = view;
    vi->vi_windowFlags |= VIWIN_ACTIVE;
    BuildDisplayMaps(vi);
    // Each row is marked blank before the windows learn of the record, so that a first paint finds
    // every row in a defined state.
    for (u32 y = 0; y < vi->vi_rowStore.rs_height; ++y)
        vi->vi_rowStore.rs_rowFlags[y] = VIROW_BLANK;
    // Until now the windows had no record, so a WM_SIZE during creation could not lay out the
    // image. That is why the layout is called by hand below. From here on the view's WM_DESTROY
    // owns and frees the record.
    SetWindowLongPtrA(child, IMGWIN_LONG_RECORD, (LONG_PTR)vi);
    SetWindowLongPtrA(view, IMGWIN_LONG_RECORD, (LONG_PTR)vi);
    ProgressStep(child, 100);
    ZoomBuildMenu(view, PaintModeMenu);
    SetWindowTextA(child, BuildImageCaption(child));
    RECT client;
    GetClientRect(child, &client);
    // In full screen, or with a client smaller than the least window size, the layout leaves out
    // the redraw of the whole child. The view itself is painted right after in either case.
    if (FullScreenView || client.right < GetSystemMetrics(SM_CXMIN) || client.bottom < GetSystemMetrics(SM_CYMIN))
        LayoutImageWindow(child, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom), 0);
    else
        LayoutImageWindow(child, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom), 1);
    RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    QueueRetarget(view);
    ProgressStep(child, 0);
    StatusPrintf(owner, "%s", "");
    return child;
}

// The phantom image window frees its record when it is destroyed.
static LRESULT CALLBACK PhantomImageProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    // A phantom record owns only its progress record and mutex, so DestroyImageContext is not
    // needed. As there, both windows lose the pointer before the record is freed.
    if (msg == WM_DESTROY) {
        VirtualImage *vi = RecordOf(window);
        if (vi) {
            ProgressFree(vi);
            if (vi->vi_busyMutex)
                CloseHandle((HANDLE)vi->vi_busyMutex);
            SetWindowLongPtrA(window, IMGWIN_LONG_RECORD, 0);
            HWND phantom = GetParent(window);
            if (phantom && RecordOf(phantom) == vi)
                SetWindowLongPtrA(phantom, IMGWIN_LONG_RECORD, 0);
            MemFree(vi);
        }
        return 0;
    }
    return DefWindowProcA(window, msg, wp, lp);
}

static LRESULT CALLBACK PhantomProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    // The inner window is made along with the outer one, so CreatePhantomWindow can read it as
    // soon as it returns. An answer of -1 makes the creation of the outer window fail as well.
    if (msg == WM_CREATE) {
        RECT r;
        GetClientRect(window, &r);
        HWND image = CreateWindowExA(0, PHANTOMIMAGE_CLASS, nullptr, WS_CHILD | WS_DISABLED,
                                     0, 0, r.right, r.bottom, window, nullptr, ModuleInstance(), nullptr);
        SetWindowLongPtrA(window, IMGWIN_LONG_VIEW, (LONG_PTR)image);
        return image ? 0 : -1;
    }
    return DefWindowProcA(window, msg, wp, lp);
}

// Makes a hidden pair of windows with a minimal record, with no image, tables or file. The result
// is the outer window, or null after an error report.
HWND CreatePhantomWindow(HWND owner)
{
    static bool registered;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PhantomProc;
        // Room for the two window longs: the record in the first and the inner window in the
        // second, up to 8 bytes each.
        wc.cbWndExtra = 16;
        wc.hInstance = ModuleInstance();
        wc.lpszClassName = PHANTOM_CLASS;
        if (!RegisterClassA(&wc)) {
            MessageBoxF(nullptr, nullptr, MB_OK, Msg(MSG_REGISTERCLASS_FAILED), PHANTOM_CLASS);
            return nullptr;
        }
        wc.lpfnWndProc = PhantomImageProc;
        wc.lpszClassName = PHANTOMIMAGE_CLASS;
        if (!RegisterClassA(&wc)) {
            MessageBoxF(nullptr, nullptr, MB_OK, Msg(MSG_REGISTERCLASS_FAILED), PHANTOMIMAGE_CLASS);
            return nullptr;
        }
        registered = true;
    }
    HWND phantom = CreateWindowExA(0, PHANTOM_CLASS, nullptr, WS_CHILD | WS_DISABLED, 0, 0, 0, 0,
                                   owner, nullptr, ModuleInstance(), nullptr);
    if (!phantom)
        return nullptr;
    HWND image = ImageViewOfChild(phantom);
    VirtualImage *vi = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    bool ok = vi != nullptr;
    if (ok) {
        vi->vi_file = PV_INVALID_FILE;
        vi->vi_viewWindow = image;
        vi->vi_windowFlags = VIWIN_PHANTOM;
        ok = ProgressAlloc(vi) != 0;
    }
    if (ok && !IsWin32s()) {
        SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
        vi->vi_busyMutex = CreateMutexA(&sa, FALSE, nullptr);
        ok = vi->vi_busyMutex != nullptr;
    }
    // The mutex is the last step that can fail, so only the progress record and the record can
    // exist here. The windows do not carry the record yet, so destroying them does not free it a
    // second time.
    if (!ok) {
        if (vi) {
            ProgressFree(vi);
            MemFree(vi);
        }
        DestroyWindow(phantom);
        ReportError(PV_ERR_NOMEM, Msg(MSG_VI_PHANTOM));
        return nullptr;
    }
    SetWindowLongPtrA(phantom, IMGWIN_LONG_RECORD, (LONG_PTR)vi);
    SetWindowLongPtrA(image, IMGWIN_LONG_RECORD, (LONG_PTR)vi);
    return phantom;
}

// }====

// {==== the list of edit windows ===========================================

static HWND *ImageWindowList;
static int ImageWindowCount;
static int ImageWindowCapacity;
// Set once a listing has found a window and never reset. It tells "none yet", reported as -1, from
// "none left", reported as 0.
static bool ImageWindowEverFound;

struct ListContext { int count; };

static BOOL CALLBACK ListOneWindow(HWND window, LPARAM)
{
    // The enumeration also visits views and other nested windows; only edit windows that already
    // have their record count. One still being created is passed over.
    if (!ClassIs(window, CHILD_CLASS) || !RecordOf(window))
        return TRUE;
    // The array grows by 32 entries: old entries are copied before the old block is freed. If
    // memory runs out, FALSE ends the enumeration and the list keeps what it has.
    if (ImageWindowCount == ImageWindowCapacity) {
        int capacity = ImageWindowCapacity + 32;
        HWND *grown = (HWND *)MemAlloc(sizeof(HWND) * capacity);
        if (!grown)
            return FALSE;
        if (ImageWindowList)
            memcpy(grown, ImageWindowList, sizeof(HWND) * ImageWindowCount);
        MemFree(ImageWindowList);
        ImageWindowList = grown;
        ImageWindowCapacity = capacity;
    }
    ImageWindowList[ImageWindowCount++] = window;
    return TRUE;
}

// Fills one shared array under the lock and hands out a pointer to it, not a copy. Callers neither
// free it nor use it past the next call, which may move it.
int ListImageWindows(HWND **out, HWND, int mode)
{
    VILockGuard lock;
    if (mode == 0) {
        MemFree(ImageWindowList);
        ImageWindowList = nullptr;
        ImageWindowCount = ImageWindowCapacity = 0;
        if (out)
            *out = nullptr;
        return 0;
    }
    // Only the count starts over; the memory is kept for the next listing.
    ImageWindowCount = 0;
    if (MdiClientWindow)
        EnumChildWindows(MdiClientWindow, ListOneWindow, 0);
    if (ImageWindowCount)
        ImageWindowEverFound = true;
    if (out)
        *out = ImageWindowList;
    return ImageWindowCount || ImageWindowEverFound ? ImageWindowCount : -1;
}

void ImageWindowListFree(void)
{
    ListImageWindows(nullptr, nullptr, 0);
}

HWND GetActiveImageWindow(void)
{
    if (!MdiClientWindow)
        return nullptr;
    HWND active = (HWND)SendMessageA(MdiClientWindow, WM_MDIGETACTIVE, 0, 0);
    // The active MDI child may be a window of another kind, which counts as no active image.
    return active && ClassIs(active, CHILD_CLASS) ? active : nullptr;
}

void ActiveImageSize(int *width, int *height)
{
    VirtualImage *vi = RecordOf(GetActiveImageWindow());
    *width = vi ? (int)vi->vi_width : 0;
    *height = vi ? (int)vi->vi_height : 0;
}

// The thread handle is given out only while the image is busy, as the field may still hold the
// handle of a task that has ended.
HANDLE ImageTaskThreadOfChild(HWND child)
{
    VirtualImage *vi = RecordOf(child);
    return vi && ImageIsBusy(vi) ? (HANDLE)vi->vi_taskThread : nullptr;
}

// }====

// {==== asking to save objects =============================================

int AskSaveObjects(VirtualImage *vi)
{
    // The answer 1 means go on, 0 means stop. The question comes only if there are objects, they
    // have changed and this warning is switched on; otherwise closing goes on at once.
    if (!ObjWorldHasContent(vi) ||
        !(vi->vi_windowFlags & VIWIN_OBJCHANGED) || !(WarningFlags & WARN_ASK_SAVE_OBJECTS))
        return 1;
    int r = MessageBoxF(FrameWindow, ObjectsFileTitle(vi), MB_YESNOCANCEL, "%s", Msg(MSG_VI_SAVE_OBJECTS));
    if (r == IDCANCEL)
        return 0;
    if (r == IDNO)
        return 1;
    StatusPrintf(nullptr, Msg(MSG_VI_SAVING_OBJECTS), ObjectsFileTitle(vi));
    // The save goes straight to the object handler, which answers 0 when done. A failed save
    // counts like Cancel, so the window stays open and the objects are not lost.
    LRESULT saved = ObjChildProc((HWND)vi->vi_viewWindow, WM_COMMAND, CMD_OBJ_SAVE, 0);
    StatusPrintf(nullptr, "%s", "");
    return saved == 0 ? 1 : 0;
}

// }====

// {==== cursor and keyboard ================================================

void UpdateImageCursor(VirtualImage *vi, int quiet)
{
    // Sets the cursor without waiting for a mouse move, for instance after a modifier key. With
    // quiet set it changes only the tool cursor over an idle view and leaves out the wait cursor
    // and the arrow outside the view.
    if (!vi || !vi->vi_viewWindow)
        return;
    HWND view = (HWND)vi->vi_viewWindow;
    HWND child = GetParent(view);
    // The keyboard focus lies with the edit window, not with its view, so that is the window to
    // compare. Without the focus the cursor belongs to someone else.
    if (GetFocus() != child || IsIconic(child))
        return;
    POINT pt;
    GetCursorPos(&pt);
    RECT r;
    if (ImageIsBusy(vi)) {
        GetWindowRect(child, &r);
        if (!quiet && PtInRect(&r, pt))
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
        return;
    }
    GetWindowRect(view, &r);
    if (PtInRect(&r, pt)) {
        // A tool without a cursor of its own shows the arrow, as the
        // view's WM_SETCURSOR does (and the wait cursor goes).
        SettingsBlock *s = Settings();
        if (!s || !SetToolCursor((int)s->sb_tool))
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    } else if (!quiet) {
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    }
}

// Moves the mouse cursor by keyboard and lets the view see it as a mouse move. The result 1 means
// the key is used up; 0 passes it on to the tool.
int KeyMoveCursor(VirtualImage *vi, int key)
{
    if (!vi || ImageIsBusy(vi) || TextEntryActive())
        return 0;
    HWND view = (HWND)vi->vi_viewWindow;
    int step = KeyStepPixels;
    WPARAM mods = 0;
    // Shift swaps the fine and the coarse step for one key. With KeyRepeatTimes 8, a step of 1
    // becomes 8 and a step of 8 becomes 1.
    if (GetKeyState(VK_SHIFT) < 0) {
        step = step == 1 ? KeyRepeatTimes : 1;
        mods |= MK_SHIFT;
    }
    int dx = 0, dy = 0;
    switch (key) {
    case VK_PRIOR: case VK_NUMPAD9: dx = 1; dy = -1; break;
    case VK_NEXT:  case VK_NUMPAD3: dx = 1; dy = 1; break;
    case VK_END:   case VK_NUMPAD1: dx = -1; dy = 1; break;
    case VK_HOME:  case VK_NUMPAD7: dx = -1; dy = -1; break;
    case VK_LEFT:  case VK_NUMPAD4: dx = -1; break;
    case VK_RIGHT: case VK_NUMPAD6: dx = 1; break;
    case VK_UP:    case VK_NUMPAD8: dy = -1; break;
    case VK_DOWN:  case VK_NUMPAD2: dy = 1; break;
    case VK_INSERT: case VK_NUMPAD0:
        // Insert switches the step for good, where Shift does so only while held. It answers 0, so
        // the tool still gets the key.
        KeyStepPixels = KeyStepPixels == 1 ? KeyRepeatTimes : 1;
        return 0;
    default:
        return 0;
    }
    if (GetKeyState(VK_CONTROL) < 0)
        mods |= MK_CONTROL;
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(view, &pt);
    pt.x += dx * step;
    pt.y += dy * step;
    RECT client;
    GetClientRect(view, &client);
    // The cursor is held inside the view. Right and bottom lie one past the last pixel, hence the
    // - 1.
    if (pt.x < client.left) pt.x = client.left;
    if (pt.y < client.top) pt.y = client.top;
    if (pt.x >= client.right) pt.x = client.right - 1;
    if (pt.y >= client.bottom) pt.y = client.bottom - 1;
    // The message needs view coordinates and SetCursorPos needs screen coordinates, so the
    // conversion has to stand between them. The send is handled at once, before the cursor itself
    // moves.
    SendMessageA(view, WM_MOUSEMOVE, mods, MAKELPARAM(pt.x, pt.y));
    ClientToScreen(view, &pt);
    SetCursorPos(pt.x, pt.y);
    return 1;
}

// }====

// {==== tool dispatch ======================================================

int ToolActivationNotify(HWND, UINT, WPARAM, LPARAM)
{
    // The brush, fill and tone-mask tools react to no activation here.
    return 0;
}

static bool IsObjectTool(u32 tool)
{
    return tool == 2106 || tool == 2108 || tool == 2109 || tool == 2120 || tool == 2121 || tool == 2122;
}

// Hands a view's message to the current tool. The answer 0 means it was used up; on anything else
// the callers go on to the default window procedure. Without settings the tool number is 0, which
// no case takes, so the result is 1.
LRESULT ToolDispatchMessage(HWND view, UINT msg, WPARAM wp, LPARAM lp)
{
    SettingsBlock *s = Settings();
    u32 tool = s ? s->sb_tool : 0;
    LRESULT r = 1;
    switch (tool) {
    case 2101:
        return ScrollToolProc(view, msg, wp, lp);
    case 2103:
        return ZoomToolProc(view, msg, wp, lp);
    case 2102:
        return EyedropperToolProc(view, msg, wp, lp);
    case 2105: case 2117:
        return FillToolProc(view, msg, wp, lp);
    case 2104:
        return 1;   // the brush handler lives with the raster tools
    default:
        if (!IsObjectTool(tool))
            return 1;
    }
    VirtualImage *vi = RecordOf(view);
    // With this tool the rulers get the message first, and 0 means they have taken it.
    if (tool == 2120 && RulerMouse(view, msg, wp, lp, 0) == 0)
        return 0;
    // A right double click in an active paint window with a selection becomes the paste-into
    // command, unless the edit state is 2200. It is caught here, before the object handler can see
    // it.
    if (msg == WM_RBUTTONDBLCLK && vi && !(vi->vi_windowFlags & VIWIN_DRAW) &&
        (vi->vi_windowFlags & VIWIN_ACTIVE) && ObjHasSelection(vi) && s && s->sb_editState != 2200) {
        SendMessageA(FrameWindow, WM_COMMAND, CMD_PASTE_INTO, 0);
        return 0;
    }
    r = ObjChildProc(view, msg, wp, lp);
    // The end of a click or key may have changed the selection or objects, so the toolbar buttons
    // are brought up to date then and not on each mouse move.
    if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_KEYUP)
        UpdateToolbarButtons(vi);
    return r;
}

// }====

// {==== the edit window ====================================================

static bool HitIsCaptionOrMinimize(LPARAM hit)
{
    // These are the parts of the frame that stay usable while a task works on the image, so the
    // window can still be moved or minimized.
    return hit == HTCAPTION || hit == HTREDUCE || hit == HTMINBUTTON;
}

// Carries out both sides of an MDI activation. Going inactive stops the object handler and drops
// the active flag; becoming active sets the mode and focus, then readies the record, its cache and
// the object handler.
static void ChildOnActivate(HWND child, bool active)
{
    VirtualImage *vi = RecordOf(child);
    HWND view = ImageViewOfChild(child);
    if (!active) {
        ObjChildProc(view, WM_COMMAND, CMD_OBJ_DEACTIVATE, 0);
        ToolActivationNotify(view, UM_TOOL_DEACTIVATE, 0, 0);
        if (vi) {
            vi->vi_windowFlags &= ~(u32)VIWIN_ACTIVE;
            if (DisplayCachePolicy == CACHE_POLICY_TOP)
                DisplayCacheFree(vi);     // only the active window keeps one
        }
        return;
    }
    bool draw = IsDrawWindow(vi);
    // The frame takes the mode of the window that comes forward, not the other way round. A window
    // without a record goes by the settings.
    SendMessageA(FrameWindow, WM_COMMAND, draw ? CMD_DRAWMODE : CMD_PAINTMODE, 0);
    SetFocus(child);
    if (vi) {
        ZoomBuildMenu(view, draw ? DrawModeMenu : PaintModeMenu);
        vi->vi_windowFlags |= VIWIN_ACTIVE;
        // There may be no cache, because the top-only policy freed it on deactivation or because
        // making it failed earlier.
        if (!vi->vi_displayCache)
            DisplayCacheCreate(vi);
        SettingsBlock *s = Settings();
        // The object handler also runs in its draw form in a paint window, if the draw tool is an
        // object tool or the edit state is 2200.
        bool objects = draw || (s && (IsObjectTool(s->sb_drawTool) || s->sb_editState == 2200));
        ObjChildProc(view, WM_COMMAND, objects ? CMD_OBJ_ACTIVATE_DRAW : CMD_OBJ_ACTIVATE_PAINT, 0);
        StatusPanePrintf(FrameWindow, 1, "%s", vi->vi_progress ? vi->vi_progress->tp_text : "");
        // In full screen a window is maximized once, on its first activation. The flag is set
        // before the send, so an activation that comes during it does not maximize again.
        // Otherwise only the frame is recalculated.
        if (FullScreenView && !(vi->vi_windowFlags & VIWIN_FSMAXED)) {
            vi->vi_windowFlags |= VIWIN_FSMAXED;
            SendMessageA(MdiClientWindow, WM_MDIMAXIMIZE, (WPARAM)child, 0);
        } else {
            SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }
        // A queue being recorded notes the change of window, so that playing it back can select
        // the same one.
        QueueState *qs = ThreadQueue();
        if (qs && (qs->qs_flags & QF_RECORDING))
            QueueRecord(view, qs, nullptr, CMD_WINDOW_SELECT, 3);
    }
    RefreshWindowUI(vi);
    ToolActivationNotify(view, UM_TOOL_ACTIVATE, 0, 0);
}

LRESULT CALLBACK ChildWndProc(HWND child, UINT msg, WPARAM wp, LPARAM lp)
{
    VirtualImage *vi = RecordOf(child);
    switch (msg) {
    case WM_CREATE:
        // The record stays empty until NewImageWindow sets it, and every message up to then has to
        // work without one.
        SetWindowLongPtrA(child, IMGWIN_LONG_RECORD, 0);
        CreateImageView(child);
        return 0;
    case WM_DESTROY: {
        HWND *list = nullptr;
        // Windows sends WM_DESTROY to the parent before its children, so the record is still
        // attached and this child is still listed. If it is the only one, the interface is
        // refreshed for no image at all.
        if (ListImageWindows(&list, nullptr, 1) == 1 && list[0] == child)
            RefreshWindowUI(nullptr);
        break;
    }
    case WM_SIZE:
        // Minimizing leaves the layout as it is and sets a flag. The restore that follows then
        // clears the flag and skips the layout, which still fits.
        if (wp == SIZE_MINIMIZED) {
            if (vi)
                vi->vi_windowFlags |= VIWIN_MINIMIZED;
            break;
        }
        if (wp == SIZE_MAXSHOW || wp == SIZE_MAXHIDE)
            break;
        if (wp == SIZE_RESTORED && vi && (vi->vi_windowFlags & VIWIN_MINIMIZED)) {
            vi->vi_windowFlags &= ~(u32)VIWIN_MINIMIZED;
            break;
        }
        // In the full-screen view a child is not left in its normal size: a restore is answered by
        // maximizing it again.
        if (wp == SIZE_RESTORED && FullScreenView)
            SendMessageA(MdiClientWindow, WM_MDIMAXIMIZE, (WPARAM)child, 0);
        if (vi)
            vi->vi_windowFlags &= ~(u32)VIWIN_MINIMIZED;
        // MDI keeps its own account of maximized children in this message, so the default
        // procedure must see it. It is called before the layout, and the return keeps it from
        // being called a second time.
        DefMDIChildProcA(child, msg, wp, lp);
        LayoutImageWindow(child, msg, wp, lp, 1);
        return 0;
    case WM_PAINT:
        if (IsIconic(child)) {
            PAINTSTRUCT ps;
            BeginPaint(child, &ps);
            FillAppSpace(child, &ps);
            EndPaint(child, &ps);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing is left to the frame's command; nothing is destroyed here, and the default
        // handling, which would destroy the window, is not reached.
        SendMessageA(FrameWindow, WM_COMMAND, CMD_CLOSE, 0);
        return 0;
    case WM_SETTEXT: {
        // The Window menu's entry keeps the title the child had when the
        // entry was made (empty at creation): rebuild the entries so each
        // carries its caption at once.
        LRESULT r = DefMDIChildProcA(child, msg, wp, lp);
        if (MdiClientWindow)
            SendMessageA(MdiClientWindow, WM_MDIREFRESHMENU, 0, 0);
        if (FrameWindow)
            DrawMenuBar(FrameWindow);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The edit window holds the focus, but tools work on the view, so focus changes are passed
        // on with the view's handle.
        if (ToolDispatchMessage(ImageViewOfChild(child), msg, wp, lp) == 0)
            return 0;
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // While a task runs, its thread gets the keys by post, so this window does not wait for
        // it. Otherwise the view handles them at once. Either way they end here.
        if (vi && vi->vi_taskThreadId && ImageIsBusy(vi))
            PostThreadMessageA(vi->vi_taskThreadId, msg, wp, lp);
        else if (HWND view = ImageViewOfChild(child))
            SendMessageA(view, msg, wp, lp);
        return 0;
    case WM_SETCURSOR:
        if (ImageIsBusy(vi)) {
            // Over the caption and minimize button the cursor shows that work goes on in the
            // background, as these still respond; elsewhere it shows plain waiting.
            SetCursor(LoadCursorA(nullptr, HitIsCaptionOrMinimize(LOWORD(lp)) ? (LPCSTR)IDC_APPSTARTING : (LPCSTR)IDC_WAIT));
            return 1;
        }
        break;
    case WM_MOUSEACTIVATE:
        // A click on a busy window still brings it forward, but the click itself is thrown away
        // and never reaches a tool.
        if (ImageIsBusy(vi) && !HitIsCaptionOrMinimize(LOWORD(lp)))
            return MA_ACTIVATEANDEAT;
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command for itself, so they are masked off before
        // comparing. Maximizing would bring a new layout while the task is using the image.
        if ((wp & 0xFFF0) == SC_MAXIMIZE && ImageIsBusy(vi))
            return 0;
        break;
    case WM_MDIACTIVATE:
        // Both windows get this message, with the one losing activation in wp and the one gaining
        // it in lp. The first test leaves out the case where both are this child.
        if ((HWND)wp == child && (HWND)lp != child)
            ChildOnActivate(child, false);
        if ((HWND)lp == child)
            ChildOnActivate(child, true);
        return 0;
    }
    return DefMDIChildProcA(child, msg, wp, lp);
}

// }====

// {==== the view ===========================================================

// Whether the view's edit window is the active MDI child.
static bool ViewIsActive(HWND view)
{
    return GetActiveImageWindow() == GetParent(view);
}

static LRESULT ViewOnPaint(HWND view, VirtualImage *vi)
{
    // The area must be marked as painted even if nothing is drawn, or Windows would send WM_PAINT
    // again without end.
    if (!PaintInactiveViews && !ViewIsActive(view)) {
        ValidateRect(view, nullptr);
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(view, &ps);
    // BeginPaint has already marked the area as painted, so leaving here does not loop.
    // LayoutImageWindow redraws once its sizes agree, if its caller asked for that.
    if (vi->vi_viewFlags & VIVIEW_LAYOUT) {
        EndPaint(view, &ps);
        return 0;
    }
    (void)dc;
    ImageViewPaint(view, &ps);
    EndPaint(view, &ps);
    // A busy image shows its objects only while the queue playing on it is
    // between lines: a task or a line may be changing them.
    QueueState *held = nullptr;
    if (ImageIsBusy(vi) && !(held = QueuePaintObjectsBegin(view)))
        return 0;
    // The objects' pass draws the grid and guides after its rows; a view
    // with no rows to show (outlines, a Lasso world) gets them here.
    const u32 drawsBefore = GridGuidesScreenDraws;
    // The objects are drawn after EndPaint and over the image, so they get the rectangle rather
    // than the paint DC.
    ObjChildProc(view, WM_PAINT, 0, (LPARAM)&ps.rcPaint);
    if (GridGuidesScreenDraws == drawsBefore) {
        const i32 rect[4] = { ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom };
        GridGuidesDrawScreen(view, rect);
    }
    // For an idle image held is null; for a busy one it is the queue held above, which is released
    // on this path alone.
    QueuePaintObjectsEnd(held);
    return 0;
}

// Answers whether the view may close and destroys nothing itself. WM_QUERYENDSESSION gets the same
// answer, so 0 also holds up the end of the Windows session.
static LRESULT ViewOnClose(HWND view, VirtualImage *vi)
{
    if (!vi)
        return 1;
    if (ImageIsBusy(vi))
        return 0;
    SettingsBlock *s = Settings();
    // An unfinished edit or fill is cancelled before the question about saving, so the objects are
    // in a settled state by then.
    if (s && (s->sb_editState == 2200 || s->sb_editState == 2201 || (vi->vi_windowFlags & VIWIN_FILLPENDING)))
        SendMessageA(FrameWindow, WM_COMMAND, CMD_CANCEL, 0);
    vi->vi_windowFlags &= ~(u32)VIWIN_LINKBUSY;   // no window links are ever made
    // While a queue plays on this image nobody is asked, so its run is not held up by a message
    // box.
    if (QueueIsPlaying(vi->vi_queue))
        return 1;
    return AskSaveObjects(vi);
}

// The 5 on the number pad arrives as VK_CLEAR when Num Lock is off, so both codes are needed.
// These keys stand in for the left mouse button.
static bool TabLike(WPARAM key)
{
    return key == VK_TAB || key == VK_CLEAR || key == VK_NUMPAD5;
}

static void ClickAtCursor(HWND view, UINT msg)
{
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(view, &pt);
    // The flags are built as a real click would carry them. The left button counts as held only in
    // the press; in the release it is already up.
    WPARAM mods = (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
    if (msg == WM_LBUTTONDOWN)
        mods |= MK_LBUTTON;
    SendMessageA(view, msg, mods, MAKELPARAM(pt.x, pt.y));
}

LRESULT CALLBACK ChildImageWndProc(HWND view, UINT msg, WPARAM wp, LPARAM lp)
{
    VirtualImage *vi = msg == WM_COMMAND ? nullptr : RecordOf(view);
    switch (msg) {
    case WM_CREATE:
        ValidateRect(view, nullptr);
        SetWindowLongPtrA(view, IMGWIN_LONG_RECORD, 0);
        // The view is created with both scroll bar styles but starts without bars; the layout
        // brings up those it needs.
        ShowScrollBar(view, SB_BOTH, FALSE);
        return 0;
    case WM_DESTROY:
        if (!vi)
            return 0;
        // The queue outlives the view, so its target is cleared before the record that leads to it
        // is freed.
        if (vi->vi_queue && vi->vi_queue->qs_targetWindow == (PvHandle)view)
            vi->vi_queue->qs_targetWindow = nullptr;
        DestroyImageContext(view);
        return 0;
    case WM_ERASEBKGND:
        break;
    case WM_PAINT:
        if (!vi)
            break;
        return ViewOnPaint(view, vi);
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        return ViewOnClose(view, vi);
    case WM_NCHITTEST: {
        LRESULT hit = DefWindowProcA(view, msg, wp, lp);
        // Reporting a part outside the client area keeps a press over an inactive view from
        // reaching the tool as a client mouse message.
        if (hit == HTCLIENT && GetKeyState(VK_LBUTTON) < 0 && !ViewIsActive(view))
            return HTMENU;
        return hit;
    }
    case WM_SETCURSOR:
        if (ImageIsBusy(vi)) {
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
            return 1;
        }
        // Outside the client area, or when the edit window lacks the focus or is minimized, the
        // cursor is left to the default handling.
        if (LOWORD(lp) != HTCLIENT || GetFocus() != GetParent(view) || IsIconic(GetParent(view)))
            break;
        {
            SettingsBlock *s = Settings();
            HCURSOR c = s ? SetToolCursor((int)s->sb_tool) : nullptr;
            if (!c)
                SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
        }
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The position is read as a signed number. The rulers are redrawn only if the view really
        // scrolled, with 4 for the horizontal and 8 for the vertical direction.
        if (ImageWndScroll(view, msg, LOWORD(wp), (short)HIWORD(wp)))
            RulersRedraw(vi, msg == WM_HSCROLL ? 4 : 8);
        return 0;
    case WM_MOUSEMOVE:
        {
            // With the mouse captured, coordinates can lie left of or above the view, so they are
            // read as signed: 0xFFFB is -5, not 65531.
            POINT at = { (short)LOWORD(lp), (short)HIWORD(lp) };
            RulerCursorMarks(vi, nullptr, &at, 12);
        }
        // Stands before the busy test below, so the readout follows the mouse even while a task
        // works on the image.
        DensitometerUpdate(vi, &DensitometerSet, lp);
        [[fallthrough]];
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_CHAR: case WM_TIMER: case WM_SETFOCUS: case WM_KILLFOCUS:
        // A busy image takes no tool input; the message goes to the default procedure instead.
        if (!vi || ImageIsBusy(vi))
            break;
        if (ToolDispatchMessage(view, msg, wp, lp) == 0)
            return 0;
        break;
    case WM_KEYDOWN:
        // Bit 30 of lp says that the key was already down. Skipping such repeats gives one press
        // for a held key, matched by one release in WM_KEYUP.
        if (vi && TabLike(wp) && !(lp & (1 << 30)) && !ImageIsBusy(vi) && !TextEntryActive()) {
            ClickAtCursor(view, WM_LBUTTONDOWN);
            return 0;
        }
        // A modifier can change what the tool's cursor looks like, and no mouse move comes to
        // update it. The key still goes on to the tool.
        if (wp == VK_SHIFT || wp == VK_CONTROL || wp == VK_MENU)
            UpdateImageCursor(vi, 1);
        // Cursor keys are tried first, so the tool sees only keys that did not move the cursor.
        if (KeyMoveCursor(vi, (int)wp))
            return 0;
        if (vi && !ImageIsBusy(vi) && ToolDispatchMessage(view, msg, wp, lp) == 0)
            return 0;
        break;
    case WM_KEYUP:
        // Ends the click that the same key began in WM_KEYDOWN, so a tool can be dragged by
        // holding it and using the cursor keys.
        if (vi && TabLike(wp) && !ImageIsBusy(vi) && !TextEntryActive()) {
            ClickAtCursor(view, WM_LBUTTONUP);
            return 0;
        }
        if (wp == VK_SHIFT || wp == VK_CONTROL || wp == VK_MENU)
            UpdateImageCursor(vi, 1);
        if (vi && !ImageIsBusy(vi) && ToolDispatchMessage(view, msg, wp, lp) == 0)
            return 0;
        break;
    }
    return DefWindowProcA(view, msg, wp, lp);
}

// }====
