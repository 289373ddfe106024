// winpalette_win.cpp - the cube palette and the palette records of image
// windows.
#include "imagestore/winpalette.h"
#include "imagestore/disprows.h"
#include "imagestore/display.h"
#include "imagestore/vimage.h"
#include "shell/errors.h"
#include "shell/mem.h"

// Gives windows a palette record that either borrows one shared 256-entry cube or owns its
// palette. The cube is built on first need, records are set up by mode, and drawing code selects a
// record's palette before painting and restores the old one afterwards. One global pair remembers
// the replaced palette, so selections cannot be nested.
HPALETTE CubePalette;
LOGPALETTE *CubeLogPalette;
RGBQUAD CubeColorTable[256];

// The last selection: the context and the palette it replaced. Selects and
// restores come in pairs inside VILock.
static HDC SelectedDC;
static HPALETTE ReplacedPalette;

enum { CUBE_ENTRIES = 256 };

HPALETTE InitCubePalette(void)
{
    if (CubePalette)
        return CubePalette;
    u8 e[CUBE_ENTRIES][4];
    CubePaletteEntries(e);
    // RGBQUAD stores blue first, while the source entries and PALETTEENTRY below start with red,
    // hence the swapped indices.
    for (int i = 0; i < CUBE_ENTRIES; ++i)
        CubeColorTable[i] = { e[i][2], e[i][1], e[i][0], 0 };
    // LOGPALETTE already contains one entry, so only 255 more are added.
    size_t size = sizeof(LOGPALETTE) + (CUBE_ENTRIES - 1) * sizeof(PALETTEENTRY);
    CubeLogPalette = (LOGPALETTE *)MemCalloc(1, size);
    if (!CubeLogPalette)
        return nullptr;
    // The version number that CreatePalette expects.
    CubeLogPalette->palVersion = 0x300;
    CubeLogPalette->palNumEntries = CUBE_ENTRIES;
    for (int i = 0; i < CUBE_ENTRIES; ++i)
        CubeLogPalette->palPalEntry[i] = { e[i][0], e[i][1], e[i][2], 0 };
    CubePalette = CreatePalette(CubeLogPalette);
    return CubePalette;
}

void FreeCubePalette(void)
{
    if (CubePalette)
        DeleteObject(CubePalette);
    CubePalette = nullptr;
    MemFree(CubeLogPalette);
    CubeLogPalette = nullptr;
}

int WindowPaletteAlloc(VirtualImage *vi, const WindowPalette *initial)
{
    WindowPaletteFree(vi);
    WindowPalette *wp = (WindowPalette *)MemCalloc(1, sizeof(WindowPalette));
    if (!wp)
        return 0;
    // Copies the pointers, not what they point to: unless WPAL_SHARED is set, the new record
    // deletes them later.
    if (initial)
        *wp = *initial;
    vi->vi_palette = wp;
    return 1;
}

void WindowPaletteFree(VirtualImage *vi)
{
    WindowPalette *wp = vi ? vi->vi_palette : nullptr;
    if (!wp)
        return;
    // A shared record must leave the cube alone, since other windows use the same handle.
    if (!(wp->wp_flags & WPAL_SHARED)) {
        if (wp->wp_palette)
            DeleteObject(wp->wp_palette);
        MemFree(wp->wp_logPalette);
    }
    MemFree(wp);
    vi->vi_palette = nullptr;
}

HPALETTE GetWindowPaletteHandle(const VirtualImage *vi)
{
    return vi && vi->vi_palette ? vi->vi_palette->wp_palette : nullptr;
}

LOGPALETTE *GetWindowLogPalette(const VirtualImage *vi)
{
    return vi && vi->vi_palette ? vi->vi_palette->wp_logPalette : nullptr;
}

// The modes with their own set-up (bits 1, 2, 4, 8, 16) set none up in
// this program: such a window has no palette to select.
int SetWindowPaletteMode(VirtualImage *vi, int mode, int)
{
    if (!vi->vi_palette && !WindowPaletteAlloc(vi, nullptr))
        return PV_ERR_NOMEM;
    WindowPalette *wp = vi->vi_palette;
    // What the record owns is released before it is cleared, or the handles would be lost.
    if (!(wp->wp_flags & WPAL_SHARED)) {
        if (wp->wp_palette)
            DeleteObject(wp->wp_palette);
        MemFree(wp->wp_logPalette);
    }
    *wp = {};
    wp->wp_mode = (u32)mode;
    if (mode & (1 | 2 | 4 | 8 | 16))
        return PV_OK;
    if (!CubePalette)
        InitCubePalette();
    wp->wp_flags = WPAL_SHARED;
    wp->wp_palette = CubePalette;
    wp->wp_logPalette = CubeLogPalette;
    // If the cube could not be built the count is 0 and the null handle makes SelectWindowPalette
    // return -1.
    wp->wp_entries = CubeLogPalette ? CubeLogPalette->palNumEntries : 0;
    return PV_OK;
}

int SelectWindowPalette(const VirtualImage *vi, HDC dc, int restore)
{
    if (restore) {
        if (dc && dc == SelectedDC) {
            // The old palette goes back in before anyone deletes the window's, as a palette should
            // not be deleted while selected.
            SelectPalette(dc, ReplacedPalette, FALSE);
            SelectedDC = nullptr;
            ReplacedPalette = nullptr;
            return 0;
        }
        SelectedDC = nullptr;
        ReplacedPalette = nullptr;
        return -1;
    }
    HPALETTE pal = GetWindowPaletteHandle(vi);
    if (!pal || !dc)
        return -1;
    // Selection must precede RealizePalette, which maps the palette currently in the context.
    ReplacedPalette = SelectPalette(dc, pal, FALSE);
    SelectedDC = dc;
    return (int)RealizePalette(dc);
}
