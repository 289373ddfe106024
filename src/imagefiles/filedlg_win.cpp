// filedlg_win.cpp - the image open and save dialog with its preview and
// name checks, the generic file dialog, the object-file dialog, the file
// information box and the print dialog.
//
// Both file dialogs are the system's old-style common dialogs with the
// program's own templates and hooks; they run under the dialog lock with
// the floating toolboxes disabled. A file's existence is tested with
// GetFileAttributes, which takes any path the dialog gives.
#include "imagefiles/filedlg.h"
#include "imagefiles/filecmds.h"
#include "imagefiles/filedlgids.h"
#include "imagefiles/filenames.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/msg_imagefiles.h"
#include "imagefiles/preview.h"
#include "imagestore/imginfo.h"
#include "imagestore/vimage.h"
#include "rastertools/colorpick.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include <commdlg.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Runs the file dialogs and the print dialog and hands back the chosen name, folder, filter and
// format. ImageFileDialog and FileDialog fill an OPENFILENAMEA whose lCustData points to a record
// on their own stack; the hooks find both again through a window property set at WM_INITDIALOG. On
// OK the dialog sends a registered message, and the hook completes and checks the name before the
// dialog may close. The image hook leaves the accepted format in its record, which ImageFileDialog
// reads after the call. Window positions and the preview switch are file-level state that carries
// over to the next dialog.
void (*FileDialogTestSeam)(HWND dialog, OPENFILENAMEA *ofn);
// PrintDialog calls through this pointer, so it must not be null. A replacement gets the PRINTDLGA
// kept with the image window, and a DC it leaves in hDC is deleted by PrintDialog.
BOOL (WINAPI *PrintDlgSeam)(PRINTDLGA *pd) = PrintDlgA;

enum { HELP_OPEN = 6001, HELP_SAVE = 6005, HELP_FILE = 6099, HELP_PRINT = 6010, HELP_PRINT_SETUP = 6011 };
// Control numbers of the system's old-style file dialog. The hook recognises list and drive
// selections by them, so the templates have to keep the same numbers.
enum { LST_FILES = 1120, LST_DIRS = 1121, CMB_TYPES = 1136, CMB_DRIVES = 1137, STC_DIR = 1088 };

// Both hooks keep their OPENFILENAMEA pointer under this name, each on its own dialog window, and
// remove it at WM_DESTROY.
static const char HookProp[] = "PvFileDialog";

namespace {

// The hook data of the image dialog.
struct ImageDlgData {
    int id_mode;                 // 0 open, 1 save, 2 open with the mask choice
    UINT id_okMessage;           // "commdlg_FileNameOK"
    const char *id_title;
    const char *id_defExt;
    VirtualImage *id_image;
    int id_format;               // chosen table index, -1 refused
    // Maps filter lines to table entries: filter index k stands for id_listed[k - 1], so filter 3
    // means id_listed[2]. The array belongs to ImageFileDialog's frame.
    const u32 *id_listed;
    u32 id_listedCount;
    u32 id_requireMask;
};

// The hook data of the generic dialog. It may live on FileDialog's stack because the common dialog
// call returns only after the dialog has closed.
struct FileDlgData {
    int fd_mode;                 // 1 save, otherwise open
    UINT fd_okMessage;
    const char *fd_title;
    const char *fd_defExt;
};

// Last screen positions, written at WM_MOVE and given to PlaceWindow at the next opening; all zero
// until a dialog has been shown.
RECT ImageDlgRect, FileDlgRect;
char PreviewName[PV_MAX_PATH];
bool PreviewSwitch = true;

// A folder counts as not existing, so naming one in an open dialog leads to the not-found message.
bool FileExists(const char *path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder of path with its drive and a trailing backslash.
void FolderOf(const char *path, char *out, size_t size)
{
    // n ends just past the last separator: "C:\pics\a.tga" gives 8 and so "C:\pics\". A path
    // without a separator gives an empty folder, and one too long for out is cut.
    size_t n = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            n = i + 1;
    if (n >= size)
        n = size - 1;
    std::memcpy(out, path, n);
    out[n] = 0;
}

// The directory buffer without its trailing backslash (a drive root keeps it).
void InitialDir(const char *dir, char *out, size_t size)
{
    std::snprintf(out, size, "%s", dir ? dir : "");
    size_t n = std::strlen(out);
    // Only longer paths lose the backslash: "C:\pics\" becomes "C:\pics", while "C:\" has length 3
    // and stays, since "C:" alone would mean the drive's current folder.
    if (n > 3 && (out[n - 1] == '\\' || out[n - 1] == '/'))
        out[n - 1] = 0;
}

// Has to run before any other common dialog call, because CommDlgExtendedError tells only of the
// latest one. It gives 0 for a plain cancel, and that is passed on too.
void ReportDialogError(HWND owner)
{
    CommonDialogError(CommDlgExtendedError(), owner ? owner : FrameWindow);
}

// The full path of the file list's selection, or false (none, a folder,
// an empty name or one starting with "?").
bool SelectedPath(HWND dlg, char *out, size_t size)
{
    HWND list = GetDlgItem(dlg, LST_FILES);
    LRESULT sel = list ? SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (sel == LB_ERR)
        return false;
    char name[PV_MAX_PATH] = "";
    // LB_GETTEXT takes no buffer size, so the length is asked first. It leaves out the closing
    // zero, which is why a length equal to the buffer is refused as well.
    if (SendMessageA(list, LB_GETTEXTLEN, (WPARAM)sel, 0) >= (LRESULT)sizeof name)
        return false;
    SendMessageA(list, LB_GETTEXT, (WPARAM)sel, (LPARAM)name);
    if (!name[0] || name[0] == '?' || name[0] == '[')
        return false;
    char dir[PV_MAX_PATH] = "";
    // The list holds bare file names. The old-style dialog makes the folder being browsed the
    // current directory, so the two together form the full path.
    GetCurrentDirectoryA(sizeof dir, dir);
    size_t n = std::strlen(dir);
    // Only a drive root already ends in a backslash: "C:\" gives "C:\a.tga", and "C:\pics" gives
    // "C:\pics\a.tga". A result that does not fit counts as no selection.
    int len = std::snprintf(out, size, "%s%s%s", dir, n && dir[n - 1] != '\\' ? "\\" : "", name);
    return len > 0 && (size_t)len < size;
}

// "&Info": the facts of a file the probe reads whole, owned by the dialog;
// the short box of what its name tells when it cannot (busy: -2).
void ShowInfoOf(HWND dlg, const char *path)
{
    ImageFileInfo info = {};
    int r = ImageFileProbe(path, FormatTypeOfName(path), &info);
    if (r == 0)
        ShowImageInfo(&info, dlg, 0);
    else
        FormatFileInfoText(path, r == -2 ? 1 : 0);
}

// Does nothing while the preview is switched off; a preview already running is not stopped here.
// An empty name is passed on as null.
void StartPreview(HWND dlg, const char *path)
{
    if (PreviewSwitch)
        PreviewStart(GetDlgItem(dlg, IDC_PREVIEW_BOX), path && *path ? path : nullptr);
}

// Built anew at each OK, because the user may have picked another filter since the last try.
NameCheck CheckOf(const ImageDlgData *d, const OPENFILENAMEA *ofn)
{
    NameCheck c = {};
    c.nc_title = d->id_title;
    c.nc_listed = d->id_listed;
    c.nc_listedCount = d->id_listedCount;
    c.nc_filterIndex = (int)ofn->nFilterIndex;
    c.nc_requireMask = d->id_requireMask;
    c.nc_image = d->id_image;
    return c;
}

// "commdlg_FileNameOK": TRUE refuses the name (the dialog stays open).
BOOL ImageNameOk(HWND dlg, ImageDlgData *d, OPENFILENAMEA *ofn)
{
    // The extension comes first so that the existence test and the format check both see the final
    // name: "shot" under a "*.tga" filter is tested as "shot.tga".
    AddDefaultExtensionTo(ofn->lpstrFile, ofn->nMaxFile, ofn->lpstrFilter, (int)ofn->nFilterIndex);
    bool exists = FileExists(ofn->lpstrFile);
    NameCheck c = CheckOf(d, ofn);
    // A save checks the format before it asks about replacing a file, so the question is put only
    // for a name that can be accepted. A No leaves id_format set, but the next OK overwrites it
    // and a cancel never reads it.
    if (d->id_mode == 1) {
        d->id_format = CheckSaveNameOf(ofn->lpstrFile, &c);
        if (d->id_format < 0)
            return TRUE;
        if (exists && MessageBoxF(dlg, d->id_title, PV_MB_YESNO | PV_MB_ICONEXCLAMATION, Msg(MSG_DLG_EXISTS),
                                  ofn->lpstrFile) != PV_IDYES)
            return TRUE;
    } else {
        if (!exists) {
            MessageBoxF(dlg, d->id_title, PV_MB_OK | PV_MB_ICONEXCLAMATION, Msg(MSG_DLG_NOT_FOUND), ofn->lpstrFile);
            return TRUE;
        }
        d->id_format = CheckOpenNameOf(ofn->lpstrFile, &c);
        if (d->id_format < 0)
            return TRUE;
    }
    // Reached only with an accepted name; after a refusal the preview goes on in the open dialog.
    PreviewStop();
    return FALSE;
}

// Returning FALSE leaves a message to the dialog's own handling, and TRUE ends it here. Messages
// that arrive before WM_INITDIALOG find no property and are passed on, so an early WM_MOVE cannot
// overwrite the remembered position.
UINT_PTR CALLBACK ImageFileDlgHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    OPENFILENAMEA *ofn = (OPENFILENAMEA *)GetPropA(dlg, HookProp);
    ImageDlgData *d = ofn ? (ImageDlgData *)ofn->lCustData : nullptr;
    if (msg == WM_INITDIALOG) {
        ofn = (OPENFILENAMEA *)lp;
        d = (ImageDlgData *)ofn->lCustData;
        SetPropA(dlg, HookProp, (HANDLE)ofn);
        // The mask buttons belong to mode 2 only. There the button last chosen is checked again; a
        // stored value outside the button range, such as 0, shows IDC_MASK_NONE.
        if (d->id_mode != 2)
            for (int id : { IDC_MASK_GROUP, IDC_MASK_NONE, IDC_MASK_ALPHA, IDC_MASK_MATTE })
                ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
        else
            CheckRadioButton(dlg, IDC_MASK_NONE, IDC_MASK_MATTE,
                             ImageDialogMode >= IDC_MASK_NONE && ImageDialogMode <= IDC_MASK_MATTE
                                 ? ImageDialogMode : IDC_MASK_NONE);
        ThreadSettings()->sb_spillToOriginal = 0;
        CheckDlgButton(dlg, IDC_PREVIEW_CHECK, PreviewSwitch ? BST_CHECKED : BST_UNCHECKED);
        StartPreview(dlg, ofn->lpstrFile);
        // Comes after SetPropA, so the WM_MOVE this may cause already finds the data and records
        // the new place.
        PlaceWindow(dlg, &ImageDlgRect);
        if (FileDialogTestSeam)
            FileDialogTestSeam(dlg, ofn);
        return TRUE;
    }
    if (!ofn || !d)
        return FALSE;
    // The message number is handed out by Windows at run time, so it cannot be a case label in the
    // switch below.
    if (msg == d->id_okMessage)
        return ImageNameOk(dlg, d, ofn);
    switch (msg) {
    case WM_MOVE:
        GetWindowRect(dlg, &ImageDlgRect);
        return FALSE;
    case WM_DESTROY:
        PreviewStop();
        RemovePropA(dlg, HookProp);
        return FALSE;
    case WM_SETCURSOR:
        // Keeps the busy arrow while a preview is being made. A dialog procedure passes its result
        // through DWLP_MSGRESULT; without it the default handling would set the normal cursor
        // again.
        if (PreviewRunning()) {
            SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        char path[PV_MAX_PATH];
        switch (id) {
        case LST_FILES: case LST_DIRS: case CMB_DRIVES: {
            // Selection changes in the folder and drive lists run through the same test, but the
            // common dialog still has to act on them, so this branch returns FALSE throughout.
            if ((id == CMB_DRIVES ? code != CBN_SELCHANGE : code != LBN_SELCHANGE) || !SelectedPath(dlg, path, sizeof path))
                return FALSE;
            ImageFileInfo info = {};
            if (ImageFileProbe(path, FormatTypeOfName(path), &info) != 0)
                return FALSE;
            POINT pt;
            RECT r;
            GetCursorPos(&pt);
            GetWindowRect(GetDlgItem(dlg, LST_FILES), &r);
            // The preview follows only a change in the file list made with the mouse pointer over
            // it; a file the probe could not read has already dropped out above.
            if (id == LST_FILES && PtInRect(&r, pt)) {
                std::snprintf(PreviewName, sizeof PreviewName, "%s", path);
                StartPreview(dlg, PreviewName);
            }
            return FALSE;
        }
        case IDC_INFO_BUTTON:
            if (PreviewName[0])
                ShowInfoOf(dlg, PreviewName);
            else if (SelectedPath(dlg, path, sizeof path))
                ShowInfoOf(dlg, path);
            return TRUE;
        case IDC_PREVIEW_CHECK:
            // The switch is set before StartPreview is called, since that function tests it.
            // Turning it off has to stop a running preview explicitly.
            PreviewSwitch = IsDlgButtonChecked(dlg, IDC_PREVIEW_CHECK) == BST_CHECKED;
            if (PreviewSwitch)
                StartPreview(dlg, PreviewName);
            else
                PreviewStop();
            return TRUE;
        case IDC_MASK_NONE: case IDC_MASK_ALPHA: case IDC_MASK_MATTE:
            // The choice is stored as the button's control id, which is what WM_INITDIALOG
            // compares on the next opening. The preview is restarted because it was begun under
            // the former choice.
            ImageDialogMode = id;
            StartPreview(dlg, PreviewName);
            return TRUE;
        case IDC_PREVIEW_DONE:
            // WM_SETCURSOR comes only when the mouse moves, so the arrow is put back here for a
            // pointer that rests.
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        case IDC_HELP_BUTTON:
            ShowHelpTopic(-1);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// The generic counterpart of ImageFileDlgHook, with the same property and the same meaning of TRUE
// and FALSE, but without preview or format check.
UINT_PTR CALLBACK FileDlgHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    OPENFILENAMEA *ofn = (OPENFILENAMEA *)GetPropA(dlg, HookProp);
    FileDlgData *d = ofn ? (FileDlgData *)ofn->lCustData : nullptr;
    if (msg == WM_INITDIALOG) {
        ofn = (OPENFILENAMEA *)lp;
        SetPropA(dlg, HookProp, (HANDLE)ofn);
        PlaceWindow(dlg, &FileDlgRect);
        if (FileDialogTestSeam)
            FileDialogTestSeam(dlg, ofn);
        return TRUE;
    }
    if (!ofn || !d)
        return FALSE;
    if (msg == d->fd_okMessage) {
        AddDefaultExtensionTo(ofn->lpstrFile, ofn->nMaxFile, ofn->lpstrFilter, (int)ofn->nFilterIndex);
        bool exists = FileExists(ofn->lpstrFile);
        // Opening needs an existing file, while saving over one needs a Yes; TRUE keeps the dialog
        // open in both cases.
        if (d->fd_mode != 1 && !exists) {
            MessageBoxF(dlg, d->fd_title, PV_MB_OK | PV_MB_ICONEXCLAMATION, Msg(MSG_DLG_NOT_FOUND), ofn->lpstrFile);
            return TRUE;
        }
        if (d->fd_mode == 1 && exists
            && MessageBoxF(dlg, d->fd_title, PV_MB_YESNO | PV_MB_ICONEXCLAMATION, Msg(MSG_DLG_EXISTS), ofn->lpstrFile)
                   != PV_IDYES)
            return TRUE;
        return FALSE;
    }
    switch (msg) {
    case WM_MOVE:
        GetWindowRect(dlg, &FileDlgRect);
        return FALSE;
    case WM_DESTROY:
        RemovePropA(dlg, HookProp);
        return FALSE;
    case WM_COMMAND: {
        char path[PV_MAX_PATH];
        if (LOWORD(wp) == IDC_INFO_BUTTON) {
            if (SelectedPath(dlg, path, sizeof path))
                ShowInfoOf(dlg, path);
            return TRUE;
        }
        if (LOWORD(wp) == IDC_HELP_BUTTON) {
            ShowHelpTopic(-1);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

} // namespace

// {==== the dialogs

int ImageFileDialog(HWND owner, char *path, VirtualImage *vi, char *dir, int mode,
                    const char *title, int *filterIndex, int *formatIndex, u32 requireMask)
{
    // Set before anything can fail, so that each return of 2 leaves -1 with the caller.
    if (formatIndex)
        *formatIndex = -1;
    if (!path)
        return 2;
    int oldHelp = HelpContextId;
    DialogLockEnter();
    u32 listed[IMAGE_FORMAT_ENTRIES];
    // Passed by address to BuildFilterString and used afterwards as the number of entries in
    // listed, no longer as the size of the table.
    u32 count = ImageFormatCount;
    char *filter = BuildFilterString(ImageFormatTable, &count, listed, mode == 1 ? FMTF_NO_SAVE : FMTF_NO_OPEN,
                                     requireMask);
    int result = 2;
    if (filter) {
        HelpContextId = mode == 1 ? HELP_SAVE : HELP_OPEN;
        int index = filterIndex ? *filterIndex : 0;
        // Saving an image that came from a file starts with that file's format, overriding the
        // caller's filter: a match at listed[3] selects filter 4, as filter indexes start at 1.
        if (mode == 1 && vi && (vi->vi_viewFlags & VIVIEW_HASFILE))
            for (u32 i = 0; i < count; i++)
                if (ImageFormatTable[listed[i]].fe_type == vi->vi_formatType)
                    index = (int)i + 1;
        // Indexes 1 to count are single formats, and two more are accepted after them. With 5
        // formats, 6 and 7 stay as they are, while 0 or 8 become 6.
        if (index <= 0 || (u32)index > count + 2)
            index = (int)count + 1;
        char defExt[PV_MAX_PATH], initial[PV_MAX_PATH];
        FilterExtList(filter, index, defExt, sizeof defExt);
        InitialDir(dir, initial, sizeof initial);
        // The values follow the field order of ImageDlgData, so a field added or moved there has
        // to be matched here. The format starts as -1, meaning none chosen.
        ImageDlgData data = { mode, RegisterWindowMessageA(FILEOKSTRINGA), title, defExt, vi, -1, listed, count,
                              requireMask };
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.hInstance = AppInstance;
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = (DWORD)index;
        ofn.lpstrFile = path;
        ofn.nMaxFile = PV_MAX_PATH;
        ofn.lpstrInitialDir = initial[0] ? initial : nullptr;
        ofn.lpstrTitle = title;
        // Without OFN_EXPLORER the system shows its old-style dialog, whose hook gets the dialog's
        // own messages. OFN_NOCHANGEDIR puts back the current directory that browsing changes.
        ofn.Flags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_NOCHANGEDIR;
        // Bit 2 of sb_openFlags remembers the read-only box between plain opens. The other modes
        // hide the box and leave the bit alone.
        if (mode == 0 && (ThreadSettings()->sb_openFlags & 2))
            ofn.Flags |= OFN_READONLY;
        if (mode != 0)
            ofn.Flags |= OFN_HIDEREADONLY;
        ofn.lCustData = (LPARAM)&data;
        ofn.lpfnHook = ImageFileDlgHook;
        ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_IMAGE_FILE);
        EnableToolboxes(0);
        BOOL ok = mode == 1 ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        EnableToolboxes(1);
        if (ok) {
            if (mode == 0) {
                u32 &flags = ThreadSettings()->sb_openFlags;
                flags = (ofn.Flags & OFN_READONLY) ? flags | 2u : flags & ~2u;
            }
            if (filterIndex)
                *filterIndex = (int)ofn.nFilterIndex;
            if (formatIndex)
                *formatIndex = data.id_format;
            // dir must hold PV_MAX_PATH bytes. It is rewritten only after OK, so a cancel keeps
            // the caller's folder.
            if (dir)
                FolderOf(path, dir, PV_MAX_PATH);
            result = 1;
        } else
            ReportDialogError(owner);
        // Freed only now because the hook reads the filter through ofn at each OK.
        MemFree(filter);
    }
    DialogLockLeave();
    HelpContextId = oldHelp;
    return result;
}

// Follows the steps of ImageFileDialog, but the caller supplies and keeps the filter string. A
// missing or non-positive filterIndex starts at filter 1.
int FileDialog(HWND owner, char *path, char *dir, const char *defExt, int mode, const char *title,
               const char *filter, int *filterIndex)
{
    if (!path)
        return 2;
    int oldHelp = HelpContextId;
    DialogLockEnter();
    HelpContextId = HELP_FILE;
    char initial[PV_MAX_PATH];
    InitialDir(dir, initial, sizeof initial);
    FileDlgData data = { mode, RegisterWindowMessageA(FILEOKSTRINGA), title, defExt };
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = AppInstance;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = filterIndex && *filterIndex > 0 ? (DWORD)*filterIndex : 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = PV_MAX_PATH;
    ofn.lpstrInitialDir = initial[0] ? initial : nullptr;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = defExt;
    ofn.Flags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    ofn.lCustData = (LPARAM)&data;
    ofn.lpfnHook = FileDlgHook;
    ofn.lpTemplateName = RES_RWFILE;
    EnableToolboxes(0);
    BOOL ok = mode == 1 ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    EnableToolboxes(1);
    int result = 2;
    if (ok) {
        if (filterIndex)
            *filterIndex = (int)ofn.nFilterIndex;
        if (dir)
            FolderOf(path, dir, PV_MAX_PATH);
        result = 1;
    } else
        ReportDialogError(owner);
    DialogLockLeave();
    HelpContextId = oldHelp;
    return result;
}

// Each kind of file keeps its own last folder, which FileDialog rewrites after an OK. Both start
// empty, so the first dialog gets no initial folder.
static char ObjectsDir[PV_MAX_PATH], IllustratorDir[PV_MAX_PATH];

// The command number alone decides between saving objects, importing and, for any other number,
// opening objects. path may be null; otherwise it needs PV_MAX_PATH bytes and is written only on a
// result of 1.
int ObjectFileDialog(char *path, int commandId)
{
    // A filter string: pairs ended by a second zero.
    char filter[PV_MAX_PATH];
    const char *title, *ext, *desc, *pattern;
    char *dir = ObjectsDir;
    int mode = 0;
    switch (commandId) {
    case 6005: case 6006: case 6016: case 6017: case 6046:
        mode = 1; title = Msg(MSG_DLG_SAVE_OBJECTS); desc = Msg(MSG_FILTER_OBJECTS); pattern = "*.skt"; ext = "skt";
        break;
    case 6045:
        title = Msg(MSG_DLG_IMPORT_AI); desc = Msg(MSG_FILTER_AI); pattern = "*.ai"; ext = "ai"; dir = IllustratorDir;
        break;
    default:
        title = Msg(MSG_DLG_OPEN_OBJECTS); desc = Msg(MSG_FILTER_OBJECTS); pattern = "*.skt"; ext = "skt";
        break;
    }
    // The zeros printed with %c count in n. With the texts "X" and "All" and the pattern "*.skt",
    // n is 16: byte 15 ends "*.*", and the zero at byte 16 closes the list.
    int n = std::snprintf(filter, sizeof filter, "%s%c%s%c%s%c*.*%c", desc, 0, pattern, 0, Msg(MSG_FILTER_ALL_FILES), 0, 0);
    if (n < 0 || (size_t)n + 1 >= sizeof filter)
        return 2;
    filter[n] = 0;
    char chosen[PV_MAX_PATH] = "";
    int index = 1;
    int r = FileDialog(FrameWindow, chosen, dir, ext, mode, title, filter, &index);
    if (r == 1 && path)
        std::snprintf(path, PV_MAX_PATH, "%s", chosen);
    return r;
}

// Size and time come from the directory entry, so the file itself need not be opened. Nothing is
// shown for a null path or a file that is not found.
void FormatFileInfoText(const char *path, int busy)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = path ? FindFirstFileA(path, &fd) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
        return;
    FindClose(h);
    FILETIME local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &st);
    // Joins two 32-bit halves: a high part of 1 with a low part of 0 is 4294967296 bytes.
    unsigned long long size = ((unsigned long long)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
    char text[1024];
    int n = std::snprintf(text, sizeof text, "%s\t%s\n", Msg(MSG_INFO_NAME), path);
    if (busy)
        n += std::snprintf(text + n, sizeof text - n, "\n%s\n\n", Msg(MSG_INFO_BUSY));
    std::snprintf(text + n, sizeof text - n, "%s\t%llu bytes\n%s\t%d/%d/%d (%d:%d:%d)\n", Msg(MSG_INFO_SIZE), size,
                  Msg(MSG_INFO_DATE), st.wMonth, st.wDay, st.wYear, st.wHour, st.wMinute, st.wSecond);
    // The text goes through "%s" because a file name may contain percent signs.
    MessageBoxF(FrameWindow, Msg(MSG_INFO_CAPTION), PV_MB_OK | PV_MB_ICONINFORMATION, "%s", text);
}

// }==== the dialogs
// {==== printing

int PrintDialog(HWND view, int setup)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (!vi)
        return 0;
    DialogLockEnter();
    // Each window keeps its printer and device mode between calls.
    PRINTDLGA *pd = (PRINTDLGA *)vi->vi_printSetup;
    if (!pd) {
        // Zeroed memory matters on the first call: null device handles make the print dialog start
        // from the default printer.
        pd = (PRINTDLGA *)MemCalloc(1, sizeof(PRINTDLGA));
        if (!pd) {
            DialogLockLeave();
            ReportError(PV_ERR_NOMEM, nullptr);
            return 0;
        }
        vi->vi_printSetup = pd;
    }
    // These fields are filled in again on each call, while the device handles in the structure
    // stay, which carries the user's printer choice over.
    pd->lStructSize = sizeof *pd;
    pd->hwndOwner = FrameWindow;
    pd->hInstance = AppInstance;
    pd->Flags = PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION | (setup ? PD_PRINTSETUP : PD_RETURNDC);
    pd->hDC = nullptr;
    int oldHelp = HelpContextId;
    HelpContextId = setup ? HELP_PRINT_SETUP : HELP_PRINT;
    EnableToolboxes(0);
    BOOL ok = PrintDlgSeam(pd);
    EnableToolboxes(1);
    HelpContextId = oldHelp;
    int result = 0;
    // A cancel and a failure both end with 0. ReportDialogError comes first, while the error code
    // still belongs to this call.
    if (!ok) {
        ReportDialogError(FrameWindow);
        if (pd->hDC)
            DeleteDC(pd->hDC);
    } else if (setup)
        result = 1;
    else {
        // The print step prints nothing in this program.
        if (pd->hDC)
            DeleteDC(pd->hDC);
        result = 1;
    }
    // The structure outlives this call, so it must not keep the handle of a DC that has just been
    // deleted.
    pd->hDC = nullptr;
    pd->Flags &= ~(DWORD)PD_RETURNDC;
    DialogLockLeave();
    return result;
}

// }==== printing
