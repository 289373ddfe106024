// saveopts_win.cpp - the Image Save Options dialogs: one procedure for
// every layout, working on one process-wide copy under the dialog lock.
#include "imagefiles/saveopts.h"
#include "imagefiles/filedlgids.h"
#include "imagefiles/msg_imagefiles.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/settings.h"
#include "shell/winplace.h"
#include "zidez/zidez.h"
#include <cstdlib>
#include <initializer_list>

namespace {

// Runs the save-options dialogs over a single shared copy of the record. The entry function takes
// the dialog lock, copies the caller's record in, shapes it and opens the template; the dialog
// procedure fills the controls from the copy and writes each click straight back into it. Enabling
// helpers run again after a change of depth or colour, because the choices depend on one another.
// The caller's record changes only on acceptance, and the lock is held until then because copy,
// layout and active flag are shared.
SaveOptions SoWork;           // the working copy of the running dialog
// Set at WM_INITDIALOG; tells later messages which remembered rectangle belongs to the running
// dialog.
int SoLayout;
bool SoActive;                // set once the controls are filled

// Remembered positions: A 32100, B 32150, C 32151, D 32152, E 32153 and
// 32155, F 32154, G 32156.
RECT SoRects[7];

// The TGA and KRD layouts share one slot, as they share a template; the CMYK layout takes the
// default.
RECT *RectOf(int layout)
{
    switch (layout) {
    case IDD_SAVE_IMAGE: return &SoRects[0];
    case IDD_SAVE_TIF: return &SoRects[1];
    case IDD_SAVE_PALETTE: return &SoRects[2];
    case IDD_SAVE_JPEG: return &SoRects[3];
    case IDD_SAVE_TGA: case IDD_SAVE_KRD: return &SoRects[4];
    case IDD_SAVE_GREY: return &SoRects[5];
    default: return &SoRects[6];
    }
}

u32 &Word(int w) { return SoWork.so_words[w]; }

void Enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

void CheckBits(HWND dlg)
{
    // The depth buttons must follow IDC_SO_COMPRESS_YES with consecutive ids: 8 bits is one past
    // it, 24 bits three past. The click handler relies on the same order.
    CheckRadioButton(dlg, IDC_SO_BITS8, IDC_SO_BITS32, (int)(Word(SO_BITS) / 8 + IDC_SO_COMPRESS_YES));
}

void CheckPhotometric(HWND dlg)
{
    CheckRadioButton(dlg, IDC_SO_GREY, IDC_SO_COLOR, Word(SO_PHOTOMETRIC) == 0 ? IDC_SO_GREY : IDC_SO_COLOR);
}

void CheckDither(HWND dlg)
{
    CheckRadioButton(dlg, IDC_SO_DITHER_FIXED, IDC_SO_DITHER_DIFFUSE,
                     Word(SO_DITHER) == 0 ? IDC_SO_DITHER_FIXED : IDC_SO_DITHER_DIFFUSE);
}

// Grey or colour is a choice at 8 bits only; at other depths both buttons are disabled but keep
// their mark.
void PhotometricEnabling(HWND dlg)
{
    bool eight = Word(SO_BITS) == 8;
    Enable(dlg, IDC_SO_GREY, eight);
    Enable(dlg, IDC_SO_COLOR, eight);
}

void DitherEnabling(HWND dlg)
{
    // Dithering applies only when colour is reduced to 8 bits.
    bool on = Word(SO_BITS) == 8 && Word(SO_PHOTOMETRIC) == 1;
    Enable(dlg, IDC_SO_DITHER_FIXED, on);
    Enable(dlg, IDC_SO_DITHER_DIFFUSE, on);
}

// The TGA form has three dither buttons for a word with two values. Value 0 shows as fixed at 8
// bits and as none at 16, so going from 8 to 16 bits moves the mark while the word stays 0.
void TgaEnabling(HWND dlg)
{
    u32 bits = Word(SO_BITS);
    bool diffuse = Word(SO_DITHER) == 1;
    int pick;
    // Grey output and the depths above 16 offer no dithering; the mark still shows what the word
    // holds, except that those depths always show none.
    if (Word(SO_PHOTOMETRIC) == 0 || (bits != 8 && bits != 16)) {
        Enable(dlg, IDC_SO_DITHER_NONE, false);
        Enable(dlg, IDC_SO_DITHER_FIXED, false);
        Enable(dlg, IDC_SO_DITHER_DIFFUSE, false);
        pick = bits == 8 ? (diffuse ? IDC_SO_DITHER_DIFFUSE : IDC_SO_DITHER_FIXED)
             : bits == 16 ? (diffuse ? IDC_SO_DITHER_DIFFUSE : IDC_SO_DITHER_NONE) : IDC_SO_DITHER_NONE;
    } else if (bits == 8) {
        Enable(dlg, IDC_SO_DITHER_NONE, false);
        Enable(dlg, IDC_SO_DITHER_FIXED, true);
        Enable(dlg, IDC_SO_DITHER_DIFFUSE, true);
        pick = diffuse ? IDC_SO_DITHER_DIFFUSE : IDC_SO_DITHER_FIXED;
    } else {
        Enable(dlg, IDC_SO_DITHER_NONE, true);
        Enable(dlg, IDC_SO_DITHER_FIXED, false);
        Enable(dlg, IDC_SO_DITHER_DIFFUSE, true);
        pick = diffuse ? IDC_SO_DITHER_DIFFUSE : IDC_SO_DITHER_NONE;
    }
    // Checks one button and clears the others of the range, so a mark from the previous depth does
    // not linger.
    CheckRadioButton(dlg, IDC_SO_DITHER_NONE, IDC_SO_DITHER_DIFFUSE, pick);
    PhotometricEnabling(dlg);
}

void InitLayout(HWND dlg, int layout)
{
    switch (layout) {
    case IDD_SAVE_TIF:
        // Any nonzero compression word counts as yes.
        CheckRadioButton(dlg, IDC_SO_COMPRESS_NO, IDC_SO_COMPRESS_YES,
                         Word(SO_COMPRESSION) ? IDC_SO_COMPRESS_YES : IDC_SO_COMPRESS_NO);
        [[fallthrough]];
    case IDD_SAVE_IMAGE:
        CheckBits(dlg);
        CheckPhotometric(dlg);
        CheckDither(dlg);
        PhotometricEnabling(dlg);
        DitherEnabling(dlg);
        break;
    case IDD_SAVE_PALETTE:
        CheckPhotometric(dlg);
        CheckDither(dlg);
        DitherEnabling(dlg);
        break;
    case IDD_SAVE_JPEG: {
        i32 q = (i32)Word(SO_QUALITY);
        // The control is given the address of the value, not the value; the local outlives the
        // call because sending a message waits for its handling.
        SendDlgItemMessageA(dlg, IDC_SO_QUALITY, ZSM_SETVALUE, 0, (LPARAM)&q);
        SetDlgItemInt(dlg, IDC_SO_QUALITY_EDIT, (UINT)q, FALSE);
        break;
    }
    case IDD_SAVE_KRD:
        HelpContextId = IDD_SAVE_KRD;
        SetWindowTextA(dlg, Msg(MSG_SO_KRD_TITLE));
        // The KRD layout needs the TGA setup as well, since it uses the same controls.
        [[fallthrough]];
    case IDD_SAVE_TGA:
        CheckBits(dlg);
        CheckRadioButton(dlg, IDC_SO_RLE_NO, IDC_SO_RLE_YES, Word(SO_COMPRESSION) ? IDC_SO_RLE_YES : IDC_SO_RLE_NO);
        CheckPhotometric(dlg);
        TgaEnabling(dlg);
        // Has to come after TgaEnabling, which may enable some of these; what stays open is the
        // choice between 24 and 32 bits.
        if (layout == IDD_SAVE_KRD)
            for (int id : { IDC_SO_BITS8, IDC_SO_BITS16, IDC_SO_GREY, IDC_SO_COLOR, IDC_SO_DITHER_NONE,
                            IDC_SO_DITHER_FIXED, IDC_SO_DITHER_DIFFUSE, IDC_SO_RLE_NO, IDC_SO_RLE_YES })
                Enable(dlg, id, false);
        break;
    case IDD_SAVE_GREY:
        CheckRadioButton(dlg, IDC_SO_GREY_RLE_NO, IDC_SO_GREY_RLE_YES,
                         Word(SO_COMPRESSION) ? IDC_SO_GREY_RLE_YES : IDC_SO_GREY_RLE_NO);
        break;
    case IDD_SAVE_CMYK:
        CheckRadioButton(dlg, IDC_SO_BITS32_CMYK, IDC_SO_BITS40,
                         Word(SO_BITS) == 40 ? IDC_SO_BITS40 : IDC_SO_BITS32_CMYK);
        break;
    }
}

INT_PTR CALLBACK SaveOptionsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        SoLayout = (int)lp;
        // Filling the controls raises notifications and placing the window raises WM_MOVE; the
        // active flag is still off, so neither is taken for user input.
        InitLayout(dlg, SoLayout);
        PlaceWindow(dlg, RectOf(SoLayout));
        SoActive = true;
        return TRUE;
    case WM_MOVE:
        // Before the flag is set the window is not yet at its remembered place, and storing that
        // position would overwrite the good one.
        if (SoActive)
            GetWindowRect(dlg, RectOf(SoLayout));
        return FALSE;
    case WM_DESTROY:
        SoActive = false;
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wp);
        bool tga = Word(SO_TYPE) == 0;
        switch (id) {
        case IDOK: EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: EndDialog(dlg, 2); return TRUE;
        case IDC_HELP_BUTTON: ShowHelpTopic(-1); return TRUE;
        case IDC_SO_COMPRESS_NO: Word(SO_COMPRESSION) = 0; return TRUE;
        // Sets both bits, compressed and LZW, where the run-length buttons below set only the
        // first.
        case IDC_SO_COMPRESS_YES: Word(SO_COMPRESSION) = 3; return TRUE;
        case IDC_SO_BITS8: case IDC_SO_BITS16: case IDC_SO_BITS24: case IDC_SO_BITS32:
            // Reverses the sum in CheckBits: the button two past IDC_SO_COMPRESS_YES gives 2 * 8 =
            // 16.
            Word(SO_BITS) = (u32)(id - IDC_SO_COMPRESS_YES) * 8;
            if (tga)
                TgaEnabling(dlg);
            else {
                PhotometricEnabling(dlg);
                DitherEnabling(dlg);
            }
            return TRUE;
        case IDC_SO_GREY: case IDC_SO_COLOR:
            Word(SO_PHOTOMETRIC) = id == IDC_SO_GREY ? 0 : 1;
            if (tga)
                TgaEnabling(dlg);
            else
                DitherEnabling(dlg);
            return TRUE;
        // None and fixed both store 0; which of the two is shown follows from the depth.
        case IDC_SO_DITHER_NONE: Word(SO_DITHER) = 0; return TRUE;
        case IDC_SO_DITHER_FIXED: Word(SO_DITHER) = 0; return TRUE;
        case IDC_SO_DITHER_DIFFUSE: Word(SO_DITHER) = 1; return TRUE;
        case IDC_SO_RLE_NO: case IDC_SO_GREY_RLE_NO: Word(SO_COMPRESSION) = 0; return TRUE;
        case IDC_SO_RLE_YES: case IDC_SO_GREY_RLE_YES: Word(SO_COMPRESSION) = 1; return TRUE;
        case IDC_SO_BITS32_CMYK: Word(SO_BITS) = 32; return TRUE;
        case IDC_SO_BITS40: Word(SO_BITS) = 40; return TRUE;
        case IDC_SO_QUALITY_EDIT:
            // Only edits made after setup count; the new number goes into the copy and on to the
            // quality control, keeping the two in step.
            if (SoActive && HIWORD(wp) == EN_CHANGE) {
                char text[16] = {};
                GetDlgItemTextA(dlg, IDC_SO_QUALITY_EDIT, text, sizeof text);
                u32 q = (u32)std::strtoul(text, nullptr, 10);
                Word(SO_QUALITY) = q;
                i32 v = (i32)q;
                SendDlgItemMessageA(dlg, IDC_SO_QUALITY, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
            }
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

} // namespace

int ImageSaveOptionsDialog(HWND owner, SaveOptions *options)
{
    if (!options)
        return 2;
    DialogLockEnter();
    // Shaping and editing touch only this copy, so after a cancel the caller's record lacks even
    // the normalised values.
    SoWork = *options;
    int templateId, layout;
    SaveOptionsShape(&SoWork, &templateId, &layout);
    // Stays 1 when the format has no template, so the shaped record is accepted without asking.
    int r = 1;
    if (templateId)
        r = (int)ModalDialogParam(AppInstance, templateId, FrameWindow, SaveOptionsDlgProc, layout);
    if (r == 1)
        *options = SoWork;
    DialogLockLeave();
    return r;
}
