// colorpick.h - picking a colour, painting a colour swatch, loading and
// saving palettes, the Windows colour chooser with its custom-colour
// files, and the report of a failed common dialog.
#pragma once
#include <windows.h>
#include "rastertools/colorrec.h"
#include "rastertools/palette.h"

struct RampDescriptor;

// 1 when a colour was taken into the record; otherwise the record is
// unchanged and the dialog's end code is returned (2 for Cancel).
// chooser 0 the Color Palette dialog, 1 the Windows chooser, -1 ColorChooser.
int  PickColor(HWND owner, ColorRec *color, int chooser);
// Fills the client area of a picture box with the colour; flag 2 shows
// the alpha as grey, flag 1 adds a selection frame (white outside, black
// inside). CMYK images (or the CMYK setting) show the ink bytes.
enum { COLORBOX_FRAME = 1, COLORBOX_ALPHA = 2 };
void FillColorBox(HWND control, const ColorRec *color, int flags);
// The colour model the swatches show: the active image's, else the
// settings'.
u32  ColorDisplayModel(void);

// Load (direction 0) or save (1) through the file dialog: the dialog's
// result when not 1; 1 after success; 2 after a failure, reported.
int  PaletteLoadSave(HWND owner, PaletteTable *palette, int direction);
// Command 2660: reads the settings' palette file into the thread's
// palette and redraws the colour bar.
void PaletteReloadCommand(void);
// Command 2130: the Color Palette dialog with its ramp section on the
// thread's palette and ramp.
int  RampPaletteCommand(HWND owner);

// The file dialogs of the palette commands (tests replace them).
typedef int (*PaletteFileDialogFn)(HWND owner, int save, const char *filter, const char *defExt,
                                   const char *title, char *path, int pathSize, int *filterIndex,
                                   const char *initialDir);
// .PAL and .COL: the program's file dialog (FileDialog); its result, 1
// with a chosen path, 2 when cancelled (a failure is reported there).
extern PaletteFileDialogFn PaletteFileDialog;
// .WPL: the plain Windows file dialog, with no overwrite prompt; 1 with a
// chosen path, else 0 (cancelled or failed, CommDlgExtendedError tells
// which).
extern PaletteFileDialogFn WplFileDialog;

// The Windows colour chooser on 0x00RRGGBB: 1 with a chosen colour.
int  ChooseColorDialog(HWND owner, u32 *rgb);
UINT_PTR CALLBACK ChooseColorHook(HWND chooser, UINT message, WPARAM wParam, LPARAM lParam);
// The chooser's sixteen custom colours (COLORREF), and the first-use flag.
extern COLORREF CustomColors[WPL_COLORS];
extern int CustomColorsFirstUse;
// owner (HWND)-1 updates no name line; no path asks for one.
int  WplLoad(HWND owner, const char *path);
int  WplWrite(HWND owner, const char *path);
int  WplSaveAs(HWND owner);

// Shows the text of a CommDlgExtendedError code (nothing for 0).
void CommonDialogError(DWORD code, HWND owner);
// The string id CommonDialogError shows for a code (0 for code 0).
int  CommonDialogErrorStringId(DWORD code);

// Control and string ids of the chooser's template.
enum {
    CHOOSER_PALETTE_BUTTON = 730, CHOOSER_PALETTE_NAME = 731, CHOOSER_HELP = 6820,
    CHOOSER_MENU_OPEN = 6001, CHOOSER_MENU_SAVE = 6005, CHOOSER_MENU_SAVEAS = 6006,
};
