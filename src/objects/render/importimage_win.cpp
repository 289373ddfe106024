// objects/render/importimage_win.cpp - the Windows side of import images: the reads
// through the image-format library, the screen size, status and cursor,
// the Missing Bitmap dialog and the image file chooser of bitmap fills.
#include "objects/render/importimage.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include "imagefiles/accubridge.h"
#include "imagefiles/filedlg.h"
#include "imagefiles/fmttable.h"
#include "imagestore/display.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/render/bitmapchoice.h"
#include "objects/model/msg_objects.h"
#include "objects/render/objfills.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"

// {==== platform ===============================================================
namespace {

// Opens a library read behind an opaque reader pointer. The size is written only on success, so
// after a null return the caller's width and height are unchanged. A reader returned here must go
// back through LibraryClose.
void *LibraryOpen(const char *path, int page, const i32 *wanted, i32 *width, i32 *height)
{
    // Zeroed allocation, so the page is the one field that has to be set before the read fills in
    // the rest.
    AccuImportDIB *dib = (AccuImportDIB *)MemCalloc(1, sizeof(AccuImportDIB));
    if (!dib) return nullptr;
    dib->id_page = page;
    if (!AccuReadImportDIB(path, wanted, dib)) {
        MemFree(dib);
        return nullptr;
    }
    *width = (i32)dib->id_width;
    *height = (i32)dib->id_height;
    return dib;
}

// Hands out the next row of the reader. The row counter lives in the reader, so rows can only be
// taken in order; a null row pointer is passed on to move past a row without receiving it.
void LibraryRow(void *reader, u8 **row)
{
    AccuImportDIB *dib = (AccuImportDIB *)reader;
    // Past the last row the caller gets a null pointer instead of another read: with a height of
    // 480, calls 1 to 480 advance and call 481 sets *row to null.
    if (dib->id_nextRow >= dib->id_height) {
        if (row) *row = nullptr;
        return;
    }
    ImportDIBNextRow(dib, row);
}

void LibraryClose(void *reader)
{
    if (!reader) return;
    // The contents go first, because they are reached through the structure that MemFree then
    // releases.
    FreeImportDIB((AccuImportDIB *)reader);
    MemFree(reader);
}

// Each extent is judged separately: a positive value in Display wins, otherwise Windows is asked
// for the primary screen's extent.
void ScreenSize(i32 *w, i32 *h)
{
    *w = Display.di_width > 0 ? Display.di_width : GetSystemMetrics(SM_CXSCREEN);
    *h = Display.di_height > 0 ? Display.di_height : GetSystemMetrics(SM_CYSCREEN);
}

// Gives the window that owns dialogs and status text: the record's view if it has one, else the
// program frame, so a null record is accepted.
HWND OwnerOf(VirtualImage *vi)
{
    return vi && vi->vi_viewWindow ? (HWND)vi->vi_viewWindow : FrameWindow;
}

void Status(VirtualImage *vi, const char *text)
{
    // The text goes through "%s" so that a percent sign in it, as a file name may have, is not
    // read as a conversion.
    StatusPrintf(OwnerOf(vi), "%s", text);
}

void Cursor(VirtualImage *vi)
{
    // Unlike the status text, the cursor has no fallback to the frame: a record without a view
    // window is left alone.
    if (vi && vi->vi_viewWindow) UpdateImageCursor(vi, 0);
}

// A folder does not count as existing, so a path that names only a directory is treated like a
// missing file.
int FileExists(const char *path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Declared ahead because the installer below takes its address, while the body needs the dialog
// procedure further down.
int MissingDialog(VirtualImage *vi, MissingBitmapRequest *request);

}  // namespace

// Fills every slot of the platform table, replacing the defaults. The signatures must match the
// slots exactly, as callers reach these functions only through the table.
void ImportPlatformInstallWindows(void)
{
    ImportPlatformOps.ip_usesLibrary = ImageFileUsesLibrary;
    ImportPlatformOps.ip_librarySize = AccuGetImageSize;
    ImportPlatformOps.ip_libraryOpen = LibraryOpen;
    ImportPlatformOps.ip_libraryRow = LibraryRow;
    ImportPlatformOps.ip_libraryClose = LibraryClose;
    ImportPlatformOps.ip_screenSize = ScreenSize;
    ImportPlatformOps.ip_missingDialog = MissingDialog;
    ImportPlatformOps.ip_fileExists = FileExists;
    ImportPlatformOps.ip_status = Status;
    ImportPlatformOps.ip_cursorUpdate = Cursor;
}

// The services are in place before any window can display a fill.
static const struct ImportInstaller { ImportInstaller() { ImportPlatformInstallWindows(); } } InstallAtLoad;
// }==== platform ===============================================================

// {==== choosing an image file =================================================
int SelectImageFile(HWND owner, char *path, const char *title, i32 *type, i32 *page)
{
    // The folder and filter are static, so the bitmap fill chooser and the Missing Bitmap dialog
    // share them and each call starts where the last one ended.
    static char dir[PV_MAX_PATH];
    static int filter = 1;
    int index = -1;
    if (ImageFileDialog(owner, path, nullptr, dir, 0, title, &filter, &index, FMT_MASK_IMPORT) != 1) return 2;
    // A format index from the dialog decides the type; with the index still at -1 the type is
    // derived from the file name instead.
    const int code = index >= 0 ? ImageFormatTable[index].fe_type : FormatTypeOfName(path);
    if (code < 0 || FormatIndexByType(code) < 0) {
        MessageBoxF(owner, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s", Msg(MSG_ERR_BADTYPE));
        return 2;
    }
    // The type is written before the page questions, so a cancel there returns 2 with path and
    // type already changed. Callers therefore pass local copies and take them over only on 1.
    if (type) *type = code;
    int pg = 0;
    // PhotoCD files get their own options dialog and keep page 0; other types go through
    // AskImagePage, where a negative answer ends the choice.
    if (code == IMPORT_TYPE_PHOTOCD) {
        int option = 0;
        if (PhotoCDOptionsDialog(owner, &option) != 1) return 2;
    } else if (AskImagePage(path, &pg, 1) < 0) {
        return 2;
    }
    if (page) *page = pg;
    return 1;
}

// Writes the merge mode before asking anything, so the selection is altered even when the user
// cancels. BitmapFillChooseFile protects its caller by passing a copy.
int SelectBitmapFile(HWND window, BitmapFillSelection *sel)
{
    sel->bs_mergeMode = 6430;
    char path[PV_MAX_PATH];
    std::snprintf(path, sizeof path, "%s", sel->bs_path);
    i32 type = sel->bs_type, page = sel->bs_page;
    if (SelectImageFile(window ? window : FrameWindow, path, Msg(MSG_OBJ_SELECT_IMAGE_FILE), &type, &page) != 1)
        return 2;
    // The path, type and page are stored together only after this check, so the selection never
    // mixes an old type with a new path.
    if (!FormatCheckOp(type, FMT_MASK_IMPORT)) return 2;
    std::snprintf(sel->bs_path, sizeof sel->bs_path, "%s", path);
    sel->bs_type = type;
    sel->bs_page = page;
    if (window) SetDlgItemTextA(window, 28202, sel->bs_path);
    return 1;
}

// Works on a copy and stores it back only on success with a non-empty path; in the other cases the
// caller's selection stays as it was. The dialog lock is released on both outcomes.
int BitmapFillChooseFile(HWND window, BitmapFillSelection *selection)
{
    if (!selection) return 2;
    DialogLockEnter();
    BitmapFillSelection work = *selection;
    int r = SelectBitmapFile(window, &work);
    if (r == 1 && work.bs_path[0]) *selection = work;
    else r = 2;
    DialogLockLeave();
    return r;
}
// }==== choosing an image file =================================================

// {==== the Missing Bitmap dialog ==============================================
namespace {

enum { IDD_MISSING = 7800, IDC_MISSING_PATH = 7802, IDC_MISSING_BROWSE = 7803, IDC_MISSING_USE = 7804,
       IDC_MISSING_HELP = 6820 };

// Last position of the dialog, kept by WM_MOVE and used when it is next opened.
RECT MissingPlace;

// The "use path" box can be ticked only once the new path differs from the missing one. The
// comparison is exact, so a change of case alone enables it.
void UpdateUsePath(HWND dialog, const MissingBitmapRequest *rq)
{
    EnableWindow(GetDlgItem(dialog, IDC_MISSING_USE), std::strcmp(rq->mb_newPath, rq->mb_missing) != 0);
}

// Splits the new path into the remembered drive and folder; a path
// without a file name takes the missing file's name.
void TakeNewPath(MissingBitmapRequest *rq)
{
    // Example: "C:\art\" with "D:\old\logo.tif" missing gives drive "C:", folder "\art\" and new
    // path "C:\art\logo.tif". The folder keeps its trailing separator.
    char *p = rq->mb_newPath;
    const char *name = p;
    for (const char *c = p; *c; c++)
        if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
    const size_t folder = (size_t)(name - p);
    rq->mb_drive[0] = 0;
    size_t from = 0;
    // Without a drive letter, as in a network path, the drive stays empty and the folder holds
    // everything up to the file name.
    if (folder >= 2 && p[1] == ':') {
        rq->mb_drive[0] = p[0];
        rq->mb_drive[1] = ':';
        rq->mb_drive[2] = 0;
        from = 2;
    }
    std::snprintf(rq->mb_dir, sizeof rq->mb_dir, "%.*s", (int)(folder - from), p + from);
    if (!*name) {
        const char *missing = rq->mb_missing;
        for (const char *c = rq->mb_missing; *c; c++)
            if (*c == '\\' || *c == '/' || *c == ':') missing = c + 1;
        char joined[PV_MAX_PATH];
        // Joined in a separate buffer because the new path is also a source. If the result would
        // not fit, the new path is left as typed rather than cut short.
        if (std::snprintf(joined, sizeof joined, "%s%s", p, missing) < (int)sizeof joined)
            std::snprintf(rq->mb_newPath, sizeof rq->mb_newPath, "%s", joined);
    }
}

INT_PTR CALLBACK MissingBitmapDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    MissingBitmapRequest *rq = (MissingBitmapRequest *)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        rq = (MissingBitmapRequest *)lParam;
        // Stored before the edit text is set, since setting the text can send EN_CHANGE back into
        // this procedure, which needs the request.
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)rq);
        CheckDlgButton(dialog, IDC_MISSING_USE, (rq->mb_flags & MISSING_USE_PATH) ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, IDC_MISSING_USE), FALSE);
        std::snprintf(rq->mb_newPath, sizeof rq->mb_newPath, "%s", rq->mb_missing);
        SetDlgItemTextA(dialog, IDC_MISSING_PATH, rq->mb_missing);
        PlaceWindow(dialog, &MissingPlace);
        return TRUE;
    case WM_MOVE:
        GetWindowRect(dialog, &MissingPlace);
        return FALSE;
    case WM_COMMAND:
        // Commands that arrive before WM_INITDIALOG has stored the request are refused here.
        if (!rq) return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_MISSING_PATH:
            if (HIWORD(wParam) == EN_CHANGE) {
                GetDlgItemTextA(dialog, IDC_MISSING_PATH, rq->mb_newPath, sizeof rq->mb_newPath);
                UpdateUsePath(dialog, rq);
            }
            return TRUE;
        case IDC_MISSING_BROWSE: {
            char path[PV_MAX_PATH];
            // The chooser edits its path argument even when cancelled, so it gets a copy, as do
            // type and page.
            std::snprintf(path, sizeof path, "%s", rq->mb_newPath);
            i32 type = rq->mb_type, page = rq->mb_page;
            if (SelectImageFile(dialog, path, Msg(MSG_OBJ_SELECT_IMAGE_FILE), &type, &page) == 1 &&
                FormatCheckOp(type, FMT_MASK_IMPORT)) {
                std::snprintf(rq->mb_newPath, sizeof rq->mb_newPath, "%s", path);
                rq->mb_type = type;
                rq->mb_page = page;
                SetDlgItemTextA(dialog, IDC_MISSING_PATH, path);
                UpdateUsePath(dialog, rq);
            }
            return TRUE;
        }
        case IDC_MISSING_USE:
            if (IsDlgButtonChecked(dialog, IDC_MISSING_USE)) rq->mb_flags |= MISSING_USE_PATH;
            else rq->mb_flags &= ~(u32)MISSING_USE_PATH;
            return TRUE;
        case IDOK:
            // Must run before the dialog ends: it completes the working request that MissingDialog
            // copies back on OK.
            TakeNewPath(rq);
            EndDialog(dialog, MISSING_OK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, MISSING_CANCEL);
            return TRUE;
        case MISSING_IGNORE:
            EndDialog(dialog, MISSING_IGNORE);
            return TRUE;
        case IDC_MISSING_HELP:
            ShowHelpTopic(IDD_MISSING);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// Runs the dialog on a copy, so Cancel and Ignore leave the thread's request, with its remembered
// folder and flags, untouched.
int MissingDialog(VirtualImage *vi, MissingBitmapRequest *request)
{
    DialogLockEnter();
    MissingBitmapRequest work = *request;
    const INT_PTR r = ModalDialogParam(AppInstance, IDD_MISSING, OwnerOf(vi), MissingBitmapDlgProc, (LPARAM)&work);
    if (r == MISSING_OK) *request = work;
    DialogLockLeave();
    // Any result other than OK or Cancel, including a failure to open the dialog, counts as
    // Ignore.
    return r == MISSING_OK || r == MISSING_CANCEL ? (int)r : MISSING_IGNORE;
}

}  // namespace
// }==== the Missing Bitmap dialog ==============================================

