// selectdir_win.cpp - the Select Directory dialog (template 32500): a
// folder list, a drive list and the chosen path. It changes the current
// directory while it browses and gives the old one back at the end.
#include "shell/command.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/winplace.h"
#include <cstdio>
#include <cstring>

// Runs a modal folder chooser that uses the process's current directory as its browsing state.
// Each folder double-click or drive choice changes that directory, and SelectDirList then refills
// both lists and the path from it. SelectDirectory saves the old directory, seeds the caller's
// buffer, runs the dialog, and restores the directory and focus. The OK branch reaches that buffer
// through a process-wide pointer, so the dialog lock keeps a second thread's chooser out until
// everything is restored.
enum SelectDirIds {
    IDD_SELECTDIR = 32500, IDC_SD_PATH = 32501, IDC_SD_FOLDERS = 32502, IDC_SD_DRIVES = 32503,
    IDC_SD_HELP = 6820, SELECTDIR_MIN_BUFFER = 259,
};

namespace {

char *SelectDirResult;
RECT SelectDirRect;

// Lists the sub-folders of the current directory and the drives, with
// the current drive chosen.
void SelectDirList(HWND dlg)
{
    // DlgDirListA may write to its path argument, so this must be an array and not a literal.
    char spec[16] = "*.*";
    DlgDirListA(dlg, spec, IDC_SD_FOLDERS, IDC_SD_PATH, DDL_DIRECTORY | DDL_EXCLUSIVE);
    char drives[16] = "*.*";
    DlgDirListComboBoxA(dlg, drives, IDC_SD_DRIVES, 0, DDL_DRIVES | DDL_EXCLUSIVE);
    char current[MAX_PATH];
    if (GetCurrentDirectoryA(sizeof current, current) && current[0] && current[1] == ':') {
        char entry[8];
        // For C:\WORK, 'C' | 0x20 gives 'c' and the entry "[-c-]", the form in which the combo box
        // lists drives. A network path has no colon in second place and selects nothing.
        snprintf(entry, sizeof entry, "[-%c-]", (char)(current[0] | 0x20));
        SendDlgItemMessageA(dlg, IDC_SD_DRIVES, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)entry);
    }
}

INT_PTR CALLBACK SelectDirDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        SelectDirResult = (char *)lp;
        SelectDirList(dlg);
        PlaceWindow(dlg, &SelectDirRect);
        return TRUE;
    case WM_MOVE:
        // Kept for the life of the process, so the next opening passes the last position to
        // PlaceWindow.
        GetWindowRect(dlg, &SelectDirRect);
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        char chosen[MAX_PATH];
        switch (id) {
        case IDC_SD_FOLDERS:
            if (code == LBN_DBLCLK && DlgDirSelectExA(dlg, chosen, sizeof chosen, IDC_SD_FOLDERS)) {
                SetCurrentDirectoryA(chosen);
                SelectDirList(dlg);
            }
            return TRUE;
        case IDC_SD_DRIVES:
            if (code == CBN_SELCHANGE) {
                DlgDirSelectComboBoxExA(dlg, chosen, sizeof chosen, IDC_SD_DRIVES);
                // If the drive cannot be entered, the directory stays as it was and the relisting
                // selects the old drive again.
                SetCurrentDirectoryA(chosen);
                SelectDirList(dlg);
            }
            return TRUE;
        case IDOK:
            if (SelectDirResult)
                GetDlgItemTextA(dlg, IDC_SD_PATH, SelectDirResult, SELECTDIR_MIN_BUFFER + 1);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case IDC_SD_HELP:
            ShowHelpTopic(-1);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

} // namespace

INT_PTR SelectDirectory(const char *start, char *result, int length)
{
    if (!result || length < SELECTDIR_MIN_BUFFER)
        return 0;
    DialogLockEnter();
    char saved[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof saved, saved);
    if (start && start[0]) {
        SetCurrentDirectoryA(start);
        // The result already holds a folder before the dialog opens and keeps it after Cancel, so
        // a caller must test for IDOK and not for an empty string.
        lstrcpynA(result, start, length);
    } else {
        lstrcpynA(result, saved, length);
    }
    HWND focus = GetFocus();
    INT_PTR r = ModalDialogParam(AppInstance, IDD_SELECTDIR, FrameWindow, SelectDirDlgProc, (LPARAM)result);
    if (r == IDOK) {
        size_t n = strlen(result);
        // "C:\WORK" becomes "C:\WORK\", while "C:\" stays as it is. The last test leaves room for
        // both the backslash and the terminator.
        if (n >= 2 && result[n - 1] != '\\' && n + 1 < (size_t)length) {
            result[n] = '\\';
            result[n + 1] = 0;
        }
    }
    SelectDirResult = nullptr;
    if (saved[0])
        SetCurrentDirectoryA(saved);
    if (focus)
        SetFocus(focus);
    DialogLockLeave();
    return r;
}
