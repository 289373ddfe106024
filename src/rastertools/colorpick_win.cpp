// colorpick_win.cpp - picking a colour, the colour swatch, palette load
// and save, and the palette commands.
#include "rastertools/colorpick.h"
#include <commdlg.h>
#include "rastertools/colordlg.h"
#include "imagefiles/filedlg.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/edit/objrouter.h"
#include "rastertools/rampdesc.h"
#include "queue/queuestate.h"
#include "shell/colorbar.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "zidez/zidez.h"
#include <cstdio>
#include <cstring>
#include <vector>

// {==== picking ============================================================

int PickColor(HWND owner, ColorRec *color, int chooser)
{
    if (!color)
        return 2;
    if (chooser == -1)
        chooser = ColorChooser;
    if (chooser == 0) {
        SettingsBlock *s = ThreadSettings();
        return RunColorPaletteDialog(owner, s ? &s->sb_palette : nullptr, color, nullptr, 0);
    }
    // Packed as 0x00RRGGBB for the chooser: red 255, green 128, blue 0 gives 0xFF8000. The casts
    // after the call take the same bytes apart again.
    u32 rgb = (u32)color->cr_red << 16 | (u32)color->cr_green << 8 | color->cr_blue;
    if (ChooseColorDialog(owner, &rgb) <= 0)
        return 2;
    color->cr_blue = (u8)rgb;
    color->cr_green = (u8)(rgb >> 8);
    color->cr_red = (u8)(rgb >> 16);
    int h, l, sat;
    RgbToHls(color->cr_red, color->cr_green, color->cr_blue, &h, &l, &sat);
    color->cr_sat = (u8)sat;
    color->cr_light = (u8)l;
    // A grey comes back as COLOR_HUE_GREY (-1), which HueToByte would turn into (-255 + 768) /
    // 1536 = 0, the byte for red. Skipping the store leaves the record's earlier hue in place.
    if (h != COLOR_HUE_GREY)
        color->cr_hue = (u8)HueToByte(h);
    // ColorRecRgbCmyk copies cr_alpha over cr_cmykAlpha. The chooser picks no alpha, so both bytes
    // are put back afterwards and may go on differing, unlike after ColorRecSyncModels.
    u8 alpha = color->cr_alpha, cmykAlpha = color->cr_cmykAlpha;
    ColorRecRgbCmyk(color, COLOR_RGB_TO_CMYK);
    color->cr_alpha = alpha;
    color->cr_cmykAlpha = cmykAlpha;
    return 1;
}

// }====

// {==== the colour swatch ==================================================

u32 ColorDisplayModel(void)
{
    HWND active = GetActiveImageWindow();
    VirtualImage *vi = active ? VIRecordFromWindow(active) : nullptr;
    if (vi)
        return vi->vi_colorModel;
    SettingsBlock *s = ThreadSettings();
    return s ? s->sb_colorPlane[0] : (u32)COLOR_MODEL_RGB;
}

void FillColorBox(HWND control, const ColorRec *color, int flags)
{
    if (!control || !color)
        return;
    RECT r;
    GetClientRect(control, &r);
    int w = r.right, h = r.bottom;
    if (w <= 0 || h <= 0)
        return;
    bool cmyk = false;
    u32 fill;
    // Alpha is tested before the colour model, so an alpha swatch is an RGB grey even over a CMYK
    // image, and its frame and picture format follow suit.
    if (flags & COLORBOX_ALPHA) {
        u8 a = color->cr_alpha;
        fill = (u32)a << 16 | (u32)a << 8 | a;
    } else if (ColorDisplayModel() == COLOR_MODEL_CMYK) {
        cmyk = true;
        // Yellow is the lowest byte and black the highest, the order of bytes 8 to 11 in ColorRec.
        // Pure cyan gives 0x00FF0000.
        fill = (u32)color->cr_yellow | (u32)color->cr_magenta << 8 | (u32)color->cr_cyan << 16 |
               (u32)color->cr_black << 24;
    } else {
        fill = (u32)color->cr_red << 16 | (u32)color->cr_green << 8 | color->cr_blue;
    }
    std::vector<u32> pixels;
    try {
        pixels.assign((size_t)w * h, fill);
    } catch (...) {
        return;   // memory is short: the swatch stays as it was
    }
    if (flags & COLORBOX_FRAME) {
        // Ink counts the other way round from light: no ink at all is white, and all four inks
        // full is black.
        u32 white = cmyk ? 0u : 0xFFFFFFu, black = cmyk ? 0xFFFFFFFFu : 0u;
        for (int ring = 0; ring < 2; ++ring) {
            u32 v = ring == 0 ? white : black;
            // Each ring is one pixel wide and lies one pixel further in. In a 2 by 2 box ring 0
            // covers everything and ring 1 would run from 1 to 0, so the loop stops before it
            // indexes a wrong pixel.
            int x0 = ring, y0 = ring, x1 = w - 1 - ring, y1 = h - 1 - ring;
            if (x0 > x1 || y0 > y1)
                break;
            for (int x = x0; x <= x1; ++x)
                pixels[(size_t)y0 * w + x] = pixels[(size_t)y1 * w + x] = v;
            for (int y = y0; y <= y1; ++y)
                pixels[(size_t)y * w + x0] = pixels[(size_t)y * w + x1] = v;
        }
    }
    PictureImage pic = {};
    pic.pi_format = cmyk ? (PICFMT_BASE | PICFMT_TOPFIRST | PICFMT_CMYK) : (PICFMT_BASE | PICFMT_TOPFIRST);
    pic.pi_pixels = pixels.data();
    pic.pi_bitsPerPixel = 32;
    pic.pi_width = w;
    pic.pi_height = h;
    // The picture points into the local vector, which is freed on return. SendMessageA waits until
    // the control has handled the message; a posted one would arrive with a dangling pointer.
    SendMessageA(control, ZPM_SETPICTURE, 0, (LPARAM)&pic);
}

// }====

// {==== palette files through the file dialog ==============================

static int ProgramFileDialog(HWND owner, int save, const char *filter, const char *defExt, const char *title,
                             char *path, int pathSize, int *filterIndex, const char *initialDir)
{
    // FileDialog works on local copies, so the caller's path changes only when a file was chosen.
    char dir[PV_MAX_PATH];
    std::snprintf(dir, sizeof dir, "%s", initialDir ? initialDir : "");
    char chosen[PV_MAX_PATH];
    std::snprintf(chosen, sizeof chosen, "%s", path);
    const int r = FileDialog(owner, chosen, dir, defExt, save ? 1 : 0, title, filter, filterIndex);
    if (r == 1)
        std::snprintf(path, (size_t)pathSize, "%s", chosen);
    return r;
}

static int PlainFileDialog(HWND owner, int save, const char *filter, const char *defExt, const char *title,
                           char *path, int pathSize, int *filterIndex, const char *initialDir)
{
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    // Filter numbers count from 1 in the order of the filter string.
    ofn.nFilterIndex = filterIndex ? (DWORD)*filterIndex : 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = (DWORD)pathSize;
    ofn.lpstrInitialDir = initialDir && *initialDir ? initialDir : nullptr;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = defExt;
    // Only a load insists that the file exists, as a save may name a new one.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (save ? 0u : (DWORD)OFN_FILEMUSTEXIST);
    BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (ok && filterIndex)
        *filterIndex = (int)ofn.nFilterIndex;
    return ok ? 1 : 0;
}

PaletteFileDialogFn PaletteFileDialog = ProgramFileDialog;
PaletteFileDialogFn WplFileDialog = PlainFileDialog;

static int PaletteFilterNumber = PALETTE_FILTER_PAL;   // kept for the next save

int PaletteLoadSave(HWND owner, PaletteTable *palette, int direction)
{
    // Pairs of label and pattern, each ended by a null. The written last null and the literal's
    // own form the double null that closes the list.
    static const char Filter[] = "Full Palette (*.PAL)\0*.pal\0RGB Palette (*.COL)\0*.col\0All Files (*.*)\0*.*\0";
    SettingsBlock *s = ThreadSettings();
    if (!palette || !s)
        return 2;
    char path[PV_MAX_PATH];
    std::snprintf(path, sizeof path, "%s", s->sb_paletteFile);
    int filter = PaletteFilterNumber;
    int save = direction == 1;
    const int chosen = PaletteFileDialog(owner, save, Filter, "PAL", save ? "Save Color Palette" : "Load Color Palette",
                                         path, (int)sizeof path, &filter, PaletteFilePath);
    if (chosen != 1)
        return chosen;
    // A load's choice of file type is dropped. A save's is kept before the write, so it stays even
    // if the write fails.
    if (save)
        PaletteFilterNumber = filter;
    int rc = save ? WritePaletteFile(path, palette, filter) : ReadPaletteFile(path, palette);
    if (rc != 0) {
        ReportError(rc, path);   // the settings keep naming the palette they hold
        return 2;
    }
    std::snprintf(s->sb_paletteFile, sizeof s->sb_paletteFile, "%s", path);
    QueueState *qs = ThreadQueue();
    // Both directions are recorded as the reload command, which reads whatever file sb_paletteFile
    // names.
    if (qs && (qs->qs_flags & QF_RECORDING) && FrameRecorder)
        FrameRecorder(owner, qs, nullptr, 2660, 3);
    return 1;
}

void PaletteReloadCommand(void)
{
    SettingsBlock *s = ThreadSettings();
    // The bar is redrawn even when no file is named or the read fails.
    if (s && s->sb_paletteFile[0])
        ReadPaletteFile(s->sb_paletteFile, &s->sb_palette);   // a refused file changes nothing
    RedrawPaletteBar();
}

int RampPaletteCommand(HWND owner)
{
    SettingsBlock *s = ThreadSettings();
    if (!s)
        return 2;
    // A palette the ramp already has is left alone. The default points into the same settings
    // block, so a copy of that block would still refer to the palette of the first one.
    if (!s->sb_ramp.rd_palette)
        s->sb_ramp.rd_palette = &s->sb_palette;
    return RunColorPaletteDialog(owner, &s->sb_palette, nullptr, &s->sb_ramp, 3);
}

// }====

// {==== the APPLY:RAMPS hook's window side =================================

// In a Draw window the object router fills the descriptor from the first
// selected object's ramp (command 2145).
static void RampFromDrawSelection(PvHandle window, RampDescriptor *d)
{
    VirtualImage *vi = VIRecordFromWindow(window);
    if (!vi || !(vi->vi_windowFlags & VIWIN_DRAW) || !vi->vi_viewWindow)
        return;
    // The router is called directly, so the descriptor is filled, if at all, before this returns.
    // Outside a Draw window it keeps its contents.
    ObjChildProc((HWND)vi->vi_viewWindow, WM_COMMAND, 2145, (LPARAM)d);
}

// The comma expression sets the hook during static initialisation; the bool exists just to give
// that assignment a place to run.
static const bool RampHookInstalled = (RampFromSelection = RampFromDrawSelection, true);

// }====
