// colorchooser_win.cpp - the Windows colour chooser on the program's
// template, its custom-colour files (.WPL) and the report of a failed
// common dialog.
#include "rastertools/colorpick.h"
#include <commdlg.h>
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/msgtable.h"
#include "shell/framehelp.h"
#include "shell/report.h"
#include "shell/winplace.h"
#include <cstdio>
#include <cstring>

// Passed to the Windows chooser, which shows these cells and stores the user's changes back into
// them, so they last from one call to the next and are what WplWrite saves.
COLORREF CustomColors[WPL_COLORS];
// Cleared before the load is tried, so a default palette that fails to load is not tried again.
int CustomColorsFirstUse = 1;
// Outlives the dialog so that the next chooser can be placed from it.
static RECT ChooserRect;          // where the chooser was last moved to
// Belongs to the open chooser: created in WM_INITDIALOG and destroyed in WM_DESTROY. A single
// static handle allows for one chooser at a time.
static HMENU ChooserMenu;

// The file dialog expects the list to end with two nulls: the written one and the literal's own.
static const char WplFilter[] = "Win Palette (*.WPL)\0*.wpl\0";

static void ShowPaletteName(HWND owner, const char *path)
{
    // (HWND)-1 is the mark ChooseColorDialog passes when it loads the palette before a chooser
    // window exists.
    if (owner && owner != (HWND)-1)
        SetDlgItemTextA(owner, CHOOSER_PALETTE_NAME, path && *path ? path : "(none)");
}

static void FullPath(char *path, size_t size)
{
    char full[MAX_PATH];
    if (GetFullPathNameA(path, sizeof full, full, nullptr))
        std::snprintf(path, size, "%s", full);
}

int WplLoad(HWND owner, const char *path)
{
    char name[260] = "";
    bool asked = !path;
    if (asked) {
        int filter = 1;
        if (!WplFileDialog(FrameWindow, 0, WplFilter, "wpl", nullptr, name, 259, &filter, nullptr)) {
            // A cancelled dialog gives error code 0, for which CommonDialogError shows nothing.
            CommonDialogError(CommDlgExtendedError(), owner == (HWND)-1 ? nullptr : owner);
            return 0;
        }
        FullPath(name, sizeof name);
        std::snprintf(PaletteDefaultName, sizeof PaletteDefaultName, "%s", name);
        path = name;
    }
    u32 colors[WPL_COLORS];
    // Read into a local array first, so a failed read leaves the current custom colours alone.
    if (WplReadFile(path, colors)) {
        std::memcpy(CustomColors, colors, sizeof CustomColors);
        ShowPaletteName(owner, path);
        return 1;
    }
    // Failures are reported just for a file the user picked; a path given by the caller fails
    // silently with 0.
    if (asked) {
        // A file that is there but too short is no palette: say so, not
        // whatever system error came last.
        WIN32_FILE_ATTRIBUTE_DATA fa;
        if (GetFileAttributesExA(path, GetFileExInfoStandard, &fa) && !(fa.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            fa.nFileSizeHigh == 0 && fa.nFileSizeLow < 64) {
            MessageBoxF(owner == (HWND)-1 ? nullptr : owner, nullptr, PV_MB_OK | PV_MB_ICONSTOP, Msg(MSG_WPL_TOO_SHORT),
                        path);
        } else {
            SaveLastError(PV_ERR_SYSTEM);
            ReportError(PV_ERR_SYSTEM, path);
        }
    }
    return 0;
}

int WplWrite(HWND owner, const char *path)
{
    u32 colors[WPL_COLORS];
    std::memcpy(colors, CustomColors, sizeof colors);
    if (!WplWriteFile(path, colors))
        return 0;
    ShowPaletteName(owner, path);
    return 1;
}

int WplSaveAs(HWND owner)
{
    char name[260] = "";
    int filter = 1;
    if (!WplFileDialog(FrameWindow, 1, WplFilter, "wpl", nullptr, name, 259, &filter, nullptr)) {
        CommonDialogError(CommDlgExtendedError(), owner);
        return 0;
    }
    FullPath(name, sizeof name);
    if (!WplWrite(owner, name))
        return 0;
    // The new name becomes the default after a successful write, so a failed save does not
    // redirect later ones.
    std::snprintf(PaletteDefaultName, sizeof PaletteDefaultName, "%s", name);
    return 1;
}

// Zero passes a message on to the dialog's own handling; nonzero ends it here.
UINT_PTR CALLBACK ChooseColorHook(HWND chooser, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        ShowPaletteName(chooser, PaletteDefaultName);
        ChooserMenu = CreatePopupMenu();
        AppendMenuA(ChooserMenu, MF_STRING, CHOOSER_MENU_OPEN, "Open Palette...");
        AppendMenuA(ChooserMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(ChooserMenu, MF_STRING, CHOOSER_MENU_SAVE, "Save Palette...");
        AppendMenuA(ChooserMenu, MF_STRING, CHOOSER_MENU_SAVEAS, "Save Palette As...");
        PlaceWindow(chooser, &ChooserRect);
        return 0;
    case WM_MOVE:
        GetWindowRect(chooser, &ChooserRect);
        return 0;
    case WM_DESTROY:
        if (ChooserMenu)
            DestroyMenu(ChooserMenu);
        ChooserMenu = nullptr;
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CHOOSER_PALETTE_BUTTON: {
            RECT r;
            // The rectangle is in screen coordinates, as TrackPopupMenu requires, so the menu
            // opens at the button's upper right corner. The chosen item comes back to this hook as
            // another WM_COMMAND.
            GetWindowRect(GetDlgItem(chooser, CHOOSER_PALETTE_BUTTON), &r);
            TrackPopupMenu(ChooserMenu, TPM_LEFTALIGN, r.right, r.top, 0, chooser, nullptr);
            return 1;
        }
        case CHOOSER_MENU_OPEN:
            WplLoad(chooser, nullptr);
            return 1;
        case CHOOSER_MENU_SAVE:
            // With no palette name yet, Save acts as Save As.
            if (PaletteDefaultName[0])
                WplWrite(chooser, PaletteDefaultName);
            else
                WplSaveAs(chooser);
            return 1;
        case CHOOSER_MENU_SAVEAS:
            WplSaveAs(chooser);
            return 1;
        case CHOOSER_HELP:
            ShowHelpTopic(-1);
            return 1;
        }
        // Other commands, OK and Cancel among them, go on to the chooser itself.
        return 0;
    }
    return 0;
}

int ChooseColorDialog(HWND owner, u32 *rgb)
{
    // Has to run before ChooseColorA, which takes its custom cells from CustomColors.
    if (CustomColorsFirstUse) {
        CustomColorsFirstUse = 0;
        if (PaletteDefaultName[0])
            WplLoad((HWND)-1, PaletteDefaultName);
    }
    CHOOSECOLORA cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.hInstance = (HWND)AppInstance;
    // The caller's value has red in the high byte, while a COLORREF has it in the low one:
    // 0xFF8000 becomes 0x0080FF. The result is swapped back the same way.
    cc.rgbResult = RGB(*rgb >> 16 & 0xFF, *rgb >> 8 & 0xFF, *rgb & 0xFF);
    cc.lpCustColors = CustomColors;
    // The hook, the template and the starting colour take effect through these flags; filling in
    // their fields alone would not be enough.
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SHOWHELP | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
    cc.lpfnHook = ChooseColorHook;
    cc.lpTemplateName = "CHOOSECOLOR";
    if (ChooseColorA(&cc)) {
        *rgb = (u32)GetRValue(cc.rgbResult) << 16 | (u32)GetGValue(cc.rgbResult) << 8 | GetBValue(cc.rgbResult);
        return 1;
    }
    // Reached on cancel too, where the code is 0 and no message appears; *rgb keeps its old value.
    CommonDialogError(CommDlgExtendedError(), owner);
    return 0;
}

// {==== common-dialog errors ===============================================

static const struct { DWORD code; int stringId; } CommonDialogErrors[] = {
    { 0xFFFF, 20001 }, { 1, 20002 }, { 2, 20003 }, { 3, 20004 }, { 4, 20005 }, { 5, 20006 },
    { 6, 20007 }, { 7, 20008 }, { 8, 20009 }, { 9, 20010 }, { 10, 20011 }, { 11, 20012 },
    { 0x1001, 20013 }, { 0x1002, 20014 }, { 0x1003, 20015 }, { 0x1004, 20016 }, { 0x1005, 20017 },
    { 0x1006, 20018 }, { 0x1007, 20019 }, { 0x1008, 20020 }, { 0x1009, 20021 }, { 0x100A, 20022 },
    { 0x100B, 20023 }, { 0x2001, 20024 }, { 0x3001, 20025 }, { 0x3002, 20026 }, { 0x3003, 20027 },
};
enum { COMMDLG_UNKNOWN_STRING = 20029 };

int CommonDialogErrorStringId(DWORD code)
{
    // Code 0 means the user cancelled, so there is no string to show.
    if (code == 0)
        return 0;
    for (const auto &e : CommonDialogErrors)
        if (e.code == code)
            return e.stringId;
    return COMMDLG_UNKNOWN_STRING;
}

void CommonDialogError(DWORD code, HWND owner)
{
    int id = CommonDialogErrorStringId(code);
    if (!id)
        return;
    char text[256];
    // LoadStringA returns 0 when the string is not in the resources, and the fixed text stands in.
    if (!LoadStringA(AppInstance, (UINT)id, text, (int)sizeof text))
        std::snprintf(text, sizeof text, "Unknown error.");
    MessageBoxF(owner, "Common Dialog Error", PV_MB_ICONSTOP, "%s", text);
}

// }====
