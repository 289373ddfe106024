// prefs_win.cpp - the Preferences dialog (template 3011).
//
// The dialog edits a copy of the draw-mode settings under DialogLock for
// its whole modal run and gives them back only on OK, after which the
// object router applies them. It also answers to a few controls that its
// template does not hold (object view, pencil cursor, saving bitmaps with
// objects); those settings then come from the configuration file and the
// queue commands only.
#include "shell/command.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/prefs.h"
#include "shell/settings.h"
#include "shell/winplace.h"
#include "shell/zidezlink.h"
#include "imagestore/imgwin.h"
#include "zidez/zidez.h"

enum PrefsDialogIds {
    IDD_PREFERENCES = 3011, IDC_PR_CLIPGROUP = 3018,
    IDC_PR_DRAGECHO = 3360, IDC_PR_PENCILSTYLE = 3361, IDC_PR_DUPEX = 3362, IDC_PR_DUPEY = 3363,
    IDC_PR_FINDDIST = 3365, IDC_PR_NODEDIST = 3366, IDC_PR_MARKER = 3367,
    IDC_PR_OBJECTVIEW = 3368, IDC_PR_PENCILCURSOR = 3371,
    IDC_PR_SAVEBITMAPS = 8000, IDC_PR_DEPTH32 = PREFS_DEPTH_32, IDC_PR_DEPTH24 = PREFS_DEPTH_24,
    IDC_PR_HELP = 6820,
    CMD_OBJ_PREFS_OPEN = 2147, CMD_OBJ_PREFS_APPLY = 6027,
};

namespace {

PrefsRecord PrefsWork;      // filled from the settings at each run
PrefsRecord PrefsDialog;    // what the open dialog edits
bool PrefsOpen;
RECT PrefsRect;

struct SpinWord { int id; int word; };
const SpinWord Spins[] = {
    { IDC_PR_MARKER, PW_NODE_MARKER }, { IDC_PR_FINDDIST, PW_FIND_DISTANCE },
    { IDC_PR_NODEDIST, PW_NODE_DISTANCE }, { IDC_PR_DUPEX, PW_DUPE_X }, { IDC_PR_DUPEY, PW_DUPE_Y },
};

struct ComboWord { int id; int word; const char *const *items; int count; };
const char *const DragEchoItems[] = { "Object Outline", "Selection Box" };
const char *const PencilStyleItems[] = { "Freehand", "Bezier" };
const char *const ObjectViewItems[] = { "Outline", "Layout" };
const char *const PencilCursorItems[] = { "Pencil", "1Cross", "2Cross", "Point" };
const ComboWord Combos[] = {
    { IDC_PR_DRAGECHO, PW_DRAG_ECHO, DragEchoItems, 2 },
    { IDC_PR_PENCILSTYLE, PW_PENCIL_STYLE, PencilStyleItems, 2 },
    { IDC_PR_OBJECTVIEW, PW_OBJECT_VIEW, ObjectViewItems, 2 },
    { IDC_PR_PENCILCURSOR, PW_PENCIL_CURSOR, PencilCursorItems, 4 },
};

HWND ActiveView(void)
{
    return ImageViewOfChild(GetActiveImageWindow());
}

void PrefsInit(HWND dlg)
{
    if (HWND view = ActiveView())
        FrameRouter(view, WM_COMMAND, CMD_OBJ_PREFS_OPEN, 0);
    i32 *w = PrefsDialog.pr_words;
    CheckRadioButton(dlg, IDC_PR_DEPTH32, IDC_PR_DEPTH24,
                     w[PW_CLIP_DEPTH] == IDC_PR_DEPTH24 ? IDC_PR_DEPTH24 : IDC_PR_DEPTH32);
    CheckDlgButton(dlg, IDC_PR_SAVEBITMAPS, w[PW_SAVE_BITMAPS] ? BST_CHECKED : BST_UNCHECKED);
    for (const ComboWord &c : Combos) {
        HWND box = GetDlgItem(dlg, c.id);
        if (!box)
            continue;
        for (int i = 0; i < c.count; ++i)
            SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)c.items[i]);
        SendMessageA(box, CB_SETCURSEL, (WPARAM)w[c.word], 0);
    }
    for (const SpinWord &sp : Spins) {
        HWND box = GetDlgItem(dlg, sp.id);
        if (!box)
            continue;
        i32 min = 0, max = 0;
        PrefsWordRange(sp.word, &min, &max);
        SendMessageA(box, ZSM_INTMODE, 0, 0);
        SendMessageA(box, ZSM_SETMIN, 0, (LPARAM)&min);
        SendMessageA(box, ZSM_SETMAX, 0, (LPARAM)&max);
        SendMessageA(box, ZSM_SETVALUE, 0, (LPARAM)&w[sp.word]);
    }
}

// A spin button's new value, kept within the word's range.
void PrefsSpinChanged(HWND dlg, int id, int word)
{
    const i32 *value = (const i32 *)SendDlgItemMessageA(dlg, id, ZSM_GETVALUE, 0, 0);
    if (!value)
        return;
    i32 min = 0, max = 0;
    PrefsWordRange(word, &min, &max);
    i32 v = *value;
    PrefsDialog.pr_words[word] = v < min ? min : v > max ? max : v;
}

INT_PTR CALLBACK PreferencesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    CrackCCMessage(dlg, &msg, &wp, &lp);
    switch (msg) {
    case WM_INITDIALOG:
        PlaceWindow(dlg, &PrefsRect);
        PrefsInit(dlg);
        PrefsOpen = true;
        return TRUE;
    case WM_MOVE:
        GetWindowRect(dlg, &PrefsRect);
        return FALSE;
    case WM_DESTROY:
        PrefsOpen = false;
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case IDOK:
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case IDC_PR_HELP:
            ShowHelpTopic(-1);
            return TRUE;
        case IDC_PR_SAVEBITMAPS:
            PrefsDialog.pr_words[PW_SAVE_BITMAPS] = IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0;
            return TRUE;
        case IDC_PR_DEPTH32:
        case IDC_PR_DEPTH24:
            PrefsDialog.pr_words[PW_CLIP_DEPTH] = id;
            return TRUE;
        }
        for (const ComboWord &c : Combos) {
            if (c.id != id)
                continue;
            int line = (int)SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
            if (line >= 0 && line < c.count)
                PrefsDialog.pr_words[c.word] = line;
            return TRUE;
        }
        for (const SpinWord &sp : Spins) {
            if (sp.id != id)
                continue;
            // Spin buttons notify while they are being set up: only the
            // user's changes of an open dialog count.
            if (!PrefsOpen || code != ZN_VALUECHANGED)
                return FALSE;
            PrefsSpinChanged(dlg, id, sp.word);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

} // namespace

INT_PTR DoPreferences(HWND parent, int)
{
    DialogLockEnter();
    PrefsFromSettings(&PrefsWork);
    PrefsDialog = PrefsWork;
    INT_PTR r = ModalDialog(AppInstance, IDD_PREFERENCES, parent, PreferencesDlgProc);
    if (r == IDOK) {
        PrefsWork = PrefsDialog;
        PrefsToSettings(&PrefsWork);
        FrameRouter(ActiveView(), WM_COMMAND, CMD_OBJ_PREFS_APPLY, 0);
    }
    DialogLockLeave();
    return r;
}

void PreferencesSkipped(HWND, int) {}
