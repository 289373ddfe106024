// preview_win.cpp - the open dialog's thumbnail preview.
#include "imagefiles/accubridge.h"
#include "imagefiles/preview.h"
#include "imagefiles/filecmds.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/imgfilelib.h"
#include "imagestore/vimage.h"
#include "imagestore/viewgeom.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "zidez/zidez.h"
#include <cstdio>
#include <cstring>

// Runs one thumbnail preview from start to end on the calling thread. PreviewStart installs the
// hooks that previewbuild.cpp calls back through, copies the path into a request and hands it to
// PreviewRun, which builds, shows and frees everything before telling the dialog. PreviewBuild
// picks the reader by the type of the file name. Both ways leave a 32-bit buffer in the record,
// which PreviewRun owns and frees.
u32 PreviewSwitch = 1;

enum {
    PREVIEW_DONE_ID = 2014,           // to the dialog: the preview ended
    PREVIEW_FILE_SIDE = 96,
    PREVIEW_PICTURE_FORMAT = 65,      // bottom row first
};

// A client rectangle starts at 0, 0, so right and bottom are its width and height. A missing or
// destroyed box gives 0, which ends the build.
static int BoxSize(PvHandle box, i32 *width, i32 *height)
{
    RECT rc;
    if (!box || !IsWindow((HWND)box) || !GetClientRect((HWND)box, &rc))
        return 0;
    *width = rc.right;
    *height = rc.bottom;
    return 1;
}

// Windows keeps red in the low byte; the result has blue there, the order FillBackground expects.
// 0x00112233 becomes 0x332211.
static u32 WindowColor(void)
{
    COLORREF c = GetSysColor(COLOR_WINDOW);
    return (u32)GetRValue(c) << 16 | (u32)GetGValue(c) << 8 | GetBValue(c);
}

static u32 Ticks(void) { return GetTickCount(); }

// Any other dialog mode counts as no mask.
static i32 MaskChoice(void)
{
    return ImageDialogMode == PREVIEW_MASK_ALPHA || ImageDialogMode == PREVIEW_MASK_MATTE
               ? ImageDialogMode : (i32)PREVIEW_MASK_NONE;
}

// The ratio as a percentage, cut to a whole number: 4 to 3 gives 133, and a zero denominator
// counts as square.
static u32 ScreenAspect(void)
{
    ZoomRatio r = ScreenAspectRatio();
    return r.den ? (u32)r.num * 100 / r.den : 100;
}

// Each call takes at most one key message off the queue and drops it when it is not the Esc
// release, so keys typed during a build are lost. The builder must call this often for Esc to be
// noticed soon.
int CheckUserAbort(void)
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) && msg.message == WM_KEYUP &&
        msg.wParam == VK_ESCAPE)
        return 1;
    // On Win32s a press of the left mouse button ends the preview too.
    if (IsWin32s() && PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, 0x209, PM_REMOVE) &&
        msg.message == WM_LBUTTONDOWN)
        return 1;
    return 0;
}

static void PreviewShowHook(PreviewRecord *record) { PreviewShow(record); }

void PreviewShow(PreviewRecord *record)
{
    if (!record || !record->pr_pixels || !record->pr_box || !IsWindow((HWND)record->pr_box))
        return;
    // The descriptor lives on the stack. That works because SendMessage returns only after the box
    // has handled the message; a posted message would find it gone.
    PictureImage picture = {};
    picture.pi_format = PREVIEW_PICTURE_FORMAT;
    picture.pi_pixels = record->pr_pixels;
    picture.pi_bitsPerPixel = 32;
    picture.pi_width = record->pr_width;
    picture.pi_height = record->pr_height;
    SendMessageA((HWND)record->pr_box, ZPM_SETPICTURE, 0, (LPARAM)&picture);
}

// TGA and TIFF are read by the program's own format operations.
static bool ReadNatively(int type)
{
    return type == FMT_TYPE_TGA || type == FMT_TYPE_TIFF;
}

int PreviewBuild(PreviewRecord *record, const char *path)
{
    VirtualImage *vi = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    if (!vi)
        return 0;
    vi->vi_file = PV_INVALID_FILE;
    std::snprintf(vi->vi_path, sizeof vi->vi_path, "%s", path);
    // Finds the part after the last separator: C:\art\a.tga gives a.tga.
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    std::snprintf(vi->vi_name, sizeof vi->vi_name, "%s", name);
    int type = FormatTypeOfName(path);
    vi->vi_formatType = type;
    int result;
    if (type != FMT_TYPE_UNKNOWN && ReadNatively(type)) {
        if (FmtOpenRead(type, vi->vi_path, vi, 4, FMT_OPEN_BUFFERS | FMT_OPEN_READ_ONLY) != 0) {
            result = 0;
        } else {
            // Starting values only: PreviewBuildThumbnail replaces them with the size of the box
            // once it has one.
            record->pr_width = record->pr_height = PREVIEW_FILE_SIDE;
            record->pr_bitsPerPixel = 32;
            record->pr_path = vi->vi_path;
            record->pr_typeFlags = vi->vi_typeFlags;
            result = PreviewBuildThumbnail(record, vi);
            FmtCloseRead(type, vi);
        }
        // Needed after a failed open as well, so it stands outside the branch that closes the
        // reader.
        MemFree(vi->vi_formatState);
    } else {
        u8 *pixels = nullptr;
        u32 w = 0, h = 0;
        result = AccuPreviewFile((HWND)record->pr_box, path, CheckUserAbort, &pixels, &w, &h);
        if (result == 1 && pixels) {
            // The record takes over the buffer, and PreviewRun frees it.
            record->pr_pixels = pixels;
            record->pr_width = (i32)w;
            record->pr_height = (i32)h;
            record->pr_bitsPerPixel = 32;
        }
    }
    // The path pointed into the image record, so it is cleared before that is freed.
    record->pr_path = nullptr;
    MemFree(vi);
    return result;
}

int PreviewRun(PreviewRequest *request)
{
    PreviewRecord record = {};
    record.pr_box = request->prq_box;
    // With previews off or no path the result stays 1 with no buffer, and PreviewShow then does
    // nothing.
    int result = 1;
    if (request->prq_path && request->prq_path[0] && (PreviewSwitch & 1))
        result = PreviewBuild(&record, request->prq_path);
    if (result == 1)
        PreviewShow(&record);
    MemFree(record.pr_pixels);
    // The box is saved because the request is freed before the dialog is told. The caller must not
    // touch the request after this call.
    HWND box = request->prq_box;
    MemFree(request->prq_path);
    MemFree(request);
    // The parent hears of the end after a failure too, and when nothing was built.
    if (!IsWin32s() && box && IsWindow(box))
        if (HWND parent = GetParent(box))
            SendMessageA(parent, WM_COMMAND, PREVIEW_DONE_ID, 0);
    return 1;
}

void PreviewStart(HWND pictureBox, const char *path)
{
    PreviewStop();
    // The hooks are matched by position, so their order must follow the fields of
    // PreviewBuildHooks, and they must be set before PreviewRun.
    PreviewHooks = { BoxSize, WindowColor, CheckUserAbort, PreviewShowHook, Ticks, MaskChoice, ScreenAspect };
    PreviewRequest *request = (PreviewRequest *)MemCalloc(1, sizeof(PreviewRequest));
    if (!request)
        return;
    request->prq_box = pictureBox;
    if (path) {
        size_t n = std::strlen(path);
        request->prq_path = (char *)MemAlloc(n + 1);
        if (!request->prq_path) {
            MemFree(request);
            return;
        }
        std::memcpy(request->prq_path, path, n + 1);
    }
    // A null path shows no wait cursor, but the request still runs and the dialog is still told.
    HCURSOR previous = path ? SetCursor(LoadCursorA(nullptr, IDC_WAIT)) : nullptr;
    PreviewRun(request);
    if (path)
        SetCursor(previous);
}

void PreviewStop(void) {}
int PreviewRunning(void) { return 0; }
