// colordlg.h - the Color Palette dialog (28400) with its ramp section, the
// screen pick that turns a dialog's mouse into an eyedropper, and the pick
// tool (2102) that samples the image under a click.
#pragma once
#include <windows.h>
#include "rastertools/colorrec.h"
#include "rastertools/rampdesc.h"
#include "shell/frame.h"

enum {
    COLORDLG_ID = 28400,
    COLORDLG_RAMP_HELP = 2130,
    CD_GRID = 28401, CD_COPY = 28402, CD_SPREAD = 28403, CD_LOAD = 28404, CD_SAVE = 28405,
    CD_HALF_A = 28406, CD_HALF_B = 28407, CD_RGB = 28408, CD_HLS = 28409, CD_CMYK = 28410,
    CD_RAMP_TITLE = 28411,
    CD_SLIDER0 = 28421, CD_EDIT0 = 28426, CD_LABEL0 = 28431, CD_COMPONENTS = 4,
    CD_COLORBOX = 28440, CD_EYEDROPPER = 28441,
    CD_PREVIEW = 28450, CD_TYPE_4PT = 28451, CD_TYPE_LINE = 28454,
    CD_MODE_COLOR = 28455, CD_MODE_ALPHA = 28456,
    CD_ANGLE_SLIDER = 28458, CD_ANGLE_EDIT = 28459, CD_ANGLE_LABEL = 28460,
    CD_CORNER0 = 28470, CD_MARKER = 28474, CD_STRIP = 28475, CD_COUNT = 28478,
    CD_RAMP_COPY = 28480, CD_RAMP_PASTE = 28481,
    CD_HELP = 6820,
};

// UM_COLORPICKED (shell/frame.h): a screen pick took a colour (wParam the
// starting control, lParam the picked ColorRec).

// 1 OK, 2 Cancel. Mode bit 0 with a ramp descriptor opens the ramp section.
int RunColorPaletteDialog(HWND owner, PaletteTable *palette, ColorRec *color, RampDescriptor *ramp, int mode);
INT_PTR CALLBACK ColorPaletteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog window while it runs, or 0 (tests drive it by messages).
extern HWND ColorPaletteDialogWindow;

// Started by calling it with WM_COMMAND: wParam low the starting control,
// high the cursor kind (0 densitometer, else eyedropper); lParam low and
// high the range of control ids whose commands still reach the dialog.
LRESULT CALLBACK ScreenPickSubclassProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 1 while a screen pick runs.
int ScreenPickActive(void);
// The running pick's colour record when lParam is its address, else 0:
// UM_COLORPICKED's pointer is taken only from the pick itself.
const ColorRec *ScreenPickColor(LPARAM lParam);

// The pick tool's handler: 0 when it sampled, 1 otherwise.
LRESULT EyedropperToolProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
