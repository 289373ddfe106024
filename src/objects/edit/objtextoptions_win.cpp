// objects/edit/objtextoptions_win.cpp - the Text Options dialog and the style's way
// between the dialog, the settings and the glyph cache.
#include "objects/edit/objtextoptions.h"
#include <commdlg.h>
#include "objects/model/objtextglyph.h"
#include "queue/queuestate.h"
#include "rastertools/colorpick.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include "zidez/zidez.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cctype>

// Runs the Windows font chooser with a hook and carries a text style through it. TextOptionsDialog
// copies the caller's block into WorkStyle and WorkBlock, the hook's control handlers and the
// sample drawing edit those copies, and an accepted run copies them back. ObjTextApplyStyle then
// puts the style into the thread's settings and rebuilds the glyph cache. The working copies are
// shared file state, so one dialog can run at a time.
void (*TextOptionsInitSeam)(HWND dialog);
int TextOptionsFirstUse = 1;

// Kept between runs: WM_MOVE records the position here and the next InitDialog places the dialog
// by it.
static RECT DialogRect;
// Filling the edit fields in InitDialog sends EN_CHANGE too. While this is 0 OnCommand ignores
// those messages, so the initial values are not read back as typing.
static int DialogInitialised;
// WorkStyle is the style that counts. The copy inside WorkBlock lags behind it between some edits
// and is brought level when the dialog is accepted.
static TextStyle WorkStyle;
static TextStyleBlock WorkBlock;
static char SampleText[256];

// The limits and the value travel as addresses of the parameters, which works because
// SendDlgItemMessageA returns only when the control has handled the message.
static void SetSpinOrSlider(HWND dialog, int id, i32 low, i32 high, i32 value)
{
    SendDlgItemMessageA(dialog, id, ZSM_SETMIN, 0, (LPARAM)&low);
    SendDlgItemMessageA(dialog, id, ZSM_SETMAX, 0, (LPARAM)&high);
    SendDlgItemMessageA(dialog, id, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&value);
}

// The control answers with a pointer to its value. A null answer, as from a missing control, keeps
// the setting the caller passes as fallback.
static i32 SpinValue(HWND dialog, int id, i32 fallback)
{
    const i32 *v = (const i32 *)SendDlgItemMessageA(dialog, id, ZSM_GETVALUE, 0, 0);
    return v ? *v : fallback;
}

static void RedrawSample(HWND dialog)
{
    InvalidateRect(GetDlgItem(dialog, TO_SAMPLE), nullptr, TRUE);
}

static void InitDialog(HWND dialog)
{
    // ts_align holds a control id, not an index, so it goes straight to CheckRadioButton and
    // OnCommand stores the clicked id unchanged.
    CheckRadioButton(dialog, TO_ALIGN_LEFT, TO_ALIGN_RIGHT, WorkStyle.ts_align);
    SetSpinOrSlider(dialog, TO_TRACK_SLIDER, -250, 250, WorkStyle.ts_tracking);
    SetSpinOrSlider(dialog, TO_SPACE_SLIDER, -250, 250, WorkStyle.ts_spacing);
    SetSpinOrSlider(dialog, TO_SIZE_SPIN, 1, 999, WorkStyle.ts_pointSize);
    SetSpinOrSlider(dialog, TO_WIDTH_SPIN, 1, 999, WorkStyle.ts_width);
    SetDlgItemInt(dialog, TO_TRACK_EDIT, (UINT)WorkStyle.ts_tracking, TRUE);
    SetDlgItemInt(dialog, TO_SPACE_EDIT, (UINT)WorkStyle.ts_spacing, TRUE);
    SetDlgItemTextA(dialog, TO_FACE_EDIT, WorkStyle.ts_face);
    SetDlgItemTextA(dialog, TO_SAMPLE_EDIT, SampleText);
    PlaceWindow(dialog, &DialogRect);
    DialogInitialised = 1;
}

static void OnCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case TO_SIZE_SPIN:
        // No redraw here: the sample is drawn at the height of its box and does not depend on the
        // point size.
        if (code == ZN_VALUECHANGED)
            WorkStyle.ts_pointSize = SpinValue(dialog, id, WorkStyle.ts_pointSize);
        break;
    case TO_WIDTH_SPIN:
        if (code == ZN_VALUECHANGED) {
            WorkStyle.ts_width = SpinValue(dialog, id, WorkStyle.ts_width);
            WorkBlock.tsb_style = WorkStyle;
            RedrawSample(dialog);
        }
        break;
    case TEXT_ALIGN_LEFT: case TEXT_ALIGN_CENTER: case TEXT_ALIGN_RIGHT:
        WorkStyle.ts_align = id;
        break;
    case TO_TRACK_EDIT:
    case TO_SPACE_EDIT:
        if (code == EN_CHANGE && DialogInitialised) {
            // An empty or non-numeric field reads as 0, because no success flag is asked for.
            i32 value = (i32)GetDlgItemInt(dialog, id, nullptr, TRUE);
            if (id == TO_TRACK_EDIT) {
                WorkStyle.ts_tracking = value;
                SendDlgItemMessageA(dialog, TO_TRACK_SLIDER, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&value);
                WorkBlock.tsb_style = WorkStyle;
                RedrawSample(dialog);
            } else {
                // Spacing plays no part in the one-line sample, so only the slider follows.
                WorkStyle.ts_spacing = value;
                SendDlgItemMessageA(dialog, TO_SPACE_SLIDER, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&value);
            }
        }
        break;
    case TO_SAMPLE_EDIT:
        if (code == EN_CHANGE && DialogInitialised) {
            GetDlgItemTextA(dialog, id, SampleText, sizeof SampleText);
            RedrawSample(dialog);
        }
        break;
    case TO_HELP:
        ShowHelpTopic(HelpContextId);
        break;
    case TO_FACE_LIST:
    case TO_STYLE_LIST:
        // The redraw is what takes the new choice over: TextOptionsDrawSample asks the chooser for
        // its font and updates WorkStyle.
        if (code == CBN_SELCHANGE)
            RedrawSample(dialog);
        break;
    }
}

UINT_PTR CALLBACK TextOptionsHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        if (TextOptionsInitSeam)
            TextOptionsInitSeam(dialog);
        return 1;
    case WM_COMMAND:
        // The 0 returned after this lets the chooser handle its own lists and buttons as well.
        OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *d = (const DRAWITEMSTRUCT *)lParam;
        if (wParam == TO_SAMPLE && d && d->itemAction == ODA_DRAWENTIRE) {
            TextOptionsDrawSample(dialog, &d->rcItem, &WorkBlock, d->hDC);
            return 1;
        }
        return 0;
    }
    case WM_MOVE:
        GetWindowRect(dialog, &DialogRect);
        return 0;
    case WM_DESTROY:
        DialogInitialised = 0;
        return 0;
    }
    return 0;
}

// The word must be given in lower case. Only the first 40 characters are searched, and the zeroed
// buffer keeps the copy terminated. "Bold Italic" matches both "bold" and "ital".
static bool ContainsWord(const char *text, const char *word)
{
    char lower[48] = {};
    for (int i = 0; i < 40 && text[i]; ++i)
        lower[i] = (char)std::tolower((unsigned char)text[i]);
    return std::strstr(lower, word) != nullptr;
}

// Painting also has a lasting effect: the face, bold and italic of WorkStyle are set at the end
// from the font drawn, so dropping a redraw can leave the style behind the lists.
void TextOptionsDrawSample(HWND dialog, const RECT *rect, TextStyleBlock *block, HDC dc)
{
    LOGFONTA lf;
    std::memcpy(&lf, &block->tsb_font, sizeof lf);
    if (SendMessageA(dialog, WM_CHOOSEFONT_GETLOGFONT, 0, (LPARAM)&lf))
        std::memcpy(&block->tsb_font, &lf, sizeof lf);
    // Under Win32s the face, weight and slant come from the text of the chooser's lists instead.
    if (IsWin32s()) {
        char face[32] = {}, style[40] = {};
        GetDlgItemTextA(dialog, TO_FACE_LIST, face, sizeof face);
        GetDlgItemTextA(dialog, TO_STYLE_LIST, style, sizeof style);
        std::memcpy(lf.lfFaceName, face, sizeof face);
        lf.lfFaceName[31] = 0;
        lf.lfWeight = ContainsWord(style, "bold") ? 700 : 400;
        lf.lfItalic = ContainsWord(style, "ital") ? 1 : 0;
    }
    lf.lfHeight = rect->bottom - rect->top;
    // Width 0 gives the face's natural proportions. This first font only serves to measure the
    // average width, which the second one scales.
    lf.lfWidth = 0;
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    // ts_width is a percentage, rounded to nearest: 85 with an average width of 12 gives (1020 +
    // 50) / 100 = 10.
    lf.lfWidth = (WorkStyle.ts_width * tm.tmAveCharWidth + 50) / 100;
    font = CreateFontIndirectA(&lf);
    old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    ABC m = {};
    GetCharABCWidthsA(dc, 'M', 'M', &m);
    // Tracking counts in 200ths of the black width of 'M': 50 with a width of 16 gives (800 + 100)
    // / 200 = 4 pixels. If the widths cannot be read, the zeroed m gives 0.
    const int track = (WorkStyle.ts_tracking * (int)m.abcB + 100) / 200;
    int x = rect->left;
    for (const char *c = SampleText; *c; ++c) {
        TextOutA(dc, x, rect->top, c, 1);
        ABC w = {};
        // The unsigned cast keeps characters above 127 from turning into huge code values.
        GetCharABCWidthsA(dc, (unsigned char)*c, (unsigned char)*c, &w);
        x += track + w.abcA + (int)w.abcB;
    }
    SelectObject(dc, old);
    DeleteObject(font);
    // Compared first, so the face field is not rewritten at each paint.
    if (_stricmp(lf.lfFaceName, WorkStyle.ts_face) != 0) {
        std::snprintf(WorkStyle.ts_face, sizeof WorkStyle.ts_face, "%s", lf.lfFaceName);
        SetDlgItemTextA(dialog, TO_FACE_EDIT, WorkStyle.ts_face);
    }
    // Weights below 700, such as a semibold 600, count as not bold.
    if (lf.lfWeight >= 700)
        WorkStyle.ts_flags |= TEXT_FLAG_BOLD;
    else
        WorkStyle.ts_flags &= ~(u32)TEXT_FLAG_BOLD;
    if (lf.lfItalic == 1)
        WorkStyle.ts_flags |= TEXT_FLAG_ITALIC;
    else
        WorkStyle.ts_flags &= ~(u32)TEXT_FLAG_ITALIC;
}

int TextOptionsDialog(HWND, TextStyleBlock *block)
{
    const int savedHelp = HelpContextId;
    SettingsBlock *sb = ThreadSettings();
    QueueState *qs = ThreadQueue();
    const bool playing = qs && (qs->qs_flags & QF_PLAYING);
    const bool silent = playing && !(qs->qs_flags & QF_DIALOG);
    // A queue playing without dialogs takes the style from the thread's settings, whatever the
    // caller's block held.
    if (silent && sb)
        block->tsb_style = sb->sb_textStyle;
    WorkStyle = block->tsb_style;
    WorkBlock = *block;
    std::snprintf(SampleText, sizeof SampleText, "%s", FontSampleString);
    const int firstRun = TextOptionsFirstUse;
    int result = 2;
    if (firstRun) {
        LOGFONTA lf;
        // HelpContextId is still unchanged here, so this early return has nothing to restore.
        if (!GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf)) {
            TextOptionsFirstUse = 0;
            return 2;
        }
        // The system font supplies the remaining fields of the record; only weight, width and face
        // are replaced.
        lf.lfWeight = 400;
        lf.lfWidth = 0;
        std::strcpy(lf.lfFaceName, "Times New Roman");
        std::memcpy(&WorkBlock.tsb_font, &lf, sizeof lf);
    }
    if (playing) {
        // The chooser starts from the font record, not from the style, so a playing queue must
        // have its bold, italic and face copied across. An empty face or "(none)" leaves the
        // record's face alone.
        TextFontRecord &f = WorkBlock.tsb_font;
        f.tf_weight = (WorkStyle.ts_flags & TEXT_FLAG_BOLD) ? 700 : 400;
        f.tf_italic = (WorkStyle.ts_flags & TEXT_FLAG_ITALIC) ? 1 : 0;
        char face[TEXT_FACE_CHARS];
        std::memcpy(face, WorkStyle.ts_face, sizeof face);
        face[TEXT_FACE_CHARS - 1] = 0;
        if (face[0] && _stricmp(face, "(none)") != 0) {
            // The font record's face holds 31 characters and its end.
            std::memset(f.tf_faceName, 0, sizeof f.tf_faceName);
            std::memcpy(f.tf_faceName, face, std::min(std::strlen(face), sizeof f.tf_faceName - 1));
        }
    }
    bool ran = false, confirmed = false;
    DWORD error = 0;
    if (!silent) {
        LOGFONTA lf;
        std::memcpy(&lf, &WorkBlock.tsb_font, sizeof lf);
        CHOOSEFONTA cf = {};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = FrameWindow;
        cf.lpLogFont = &lf;
        // CF_TTONLY keeps to TrueType faces, which the sample's ABC widths need. CF_NOSIZESEL
        // leaves the size to the dialog's own spin control.
        cf.Flags = CF_SCREENFONTS | CF_ENABLEHOOK | CF_ENABLETEMPLATE | CF_INITTOLOGFONTSTRUCT |
                   CF_TTONLY | CF_NOSIZESEL;
        cf.lpfnHook = TextOptionsHookProc;
        cf.lpTemplateName = MAKEINTRESOURCEA(TEXT_OPTIONS_DIALOG);
        cf.hInstance = GetModuleHandleA(nullptr);
        HelpContextId = TEXT_OPTIONS_DIALOG;
        // A modal dialog disables only its owner, so the toolboxes are switched off separately and
        // must be switched on again however the chooser ends.
        EnableToolboxes(0);
        ran = true;
        confirmed = ChooseFontA(&cf) != 0;
        EnableToolboxes(1);
        if (confirmed)
            std::memcpy(&WorkBlock.tsb_font, &lf, sizeof lf);
        else
            error = CommDlgExtendedError();
    }
    // A cancelled first run is taken as well, which hands the caller the font record filled in
    // above.
    if (confirmed || silent || firstRun) {
        WorkBlock.tsb_style = WorkStyle;
        *block = WorkBlock;
        std::snprintf(FontSampleString, sizeof FontSampleString, "%s", SampleText);
        // With QF_DIALOG cleared, a further call in the same playback counts as silent and shows
        // no chooser.
        if (ran && confirmed && qs && playing)
            qs->qs_flags &= ~(u32)QF_DIALOG;
        result = 1;
    } else {
        CommonDialogError(error, FrameWindow);
    }
    TextOptionsFirstUse = 0;
    HelpContextId = savedHelp;
    return result;
}

int ObjTextApplyStyle(PvHandle window)
{
    // Any answer but 1 leaves the settings and the glyph cache as they are.
    if (TextOptionsDialog((HWND)window, &TextWorkStyle) != 1)
        return 0;
    SettingsBlock *sb = ThreadSettings();
    if (sb)
        sb->sb_textStyle = TextWorkStyle.tsb_style;
    ObjTextBuildGlyphCache();
    return 1;
}
