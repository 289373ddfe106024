// palette.h - the palette table, palette files (.PAL, .COL), custom-colour
// files (.WPL) and the palette arithmetic of the colour dialogs.
//
// A palette file is a TGA file that holds a colour map and no image:
//   1. ReadPaletteBytes checks the 18-byte header and the ID text against
//      the bytes it has, reads the map into a copy and takes the copy only
//      whole: a refused file leaves the caller's palette untouched.
//   2. Entries of 16 bytes are whole ColorRec records; entries of 4 to 15
//      bytes give blue, green, red, alpha; entries of 1 to 3 bytes are
//      grey, 15-bit or 24-bit colours (entry 0 transparent, the rest
//      opaque). Entries past the file's count keep their colours.
//   3. WritePaletteFile writes beside the old file and then replaces it.
#pragma once
#include <cstddef>
#include "platform/pvbase.h"
#include "rastertools/colorrec.h"

enum {
    PALETTE_HEADER_BYTES = 18,
    PALETTE_ENTRY_MAX    = 16,       // bytes of the widest entry read
    PALETTE_PAL_BITS     = 128,      // entry size written to .PAL
    PALETTE_COL_BITS     = 32,       // entry size written to .COL
    RAMP_STRIP_SIZE      = 20,
    RAMP_STRIP_LAST      = RAMP_STRIP_SIZE - 1,
    RAMP_STRIP_PALETTE_FIRST = 112,  // palette entries copied into the strip
    WPL_COLORS           = 16,
    WPL_FILE_BYTES       = WPL_COLORS * 4,
};

// The chooser PickColor uses: 0 the Color Palette dialog, 1 the Windows
// colour chooser (only a queue changes it).
extern i32 ColorChooser;

// Filter numbers of the palette-file dialog.
enum { PALETTE_FILTER_PAL = 1, PALETTE_FILTER_COL = 2 };

extern PaletteTable DefaultPalette;
extern ColorRec DefaultRampStrip[RAMP_STRIP_SIZE];

// The built-in palette as 768 bytes of blue, green, red triples.
const u8 *PaletteBuiltinRgb(void);

// Widens the 768-byte B,G,R table at the start of the palette in place
// into full records (alpha 255, HLS and CMYK filled in).
void PaletteFromRgbTable(PaletteTable *palette);
// Copies palette entries 112..131 into the 20 records of the strip.
void PaletteCopyRampStrip(const PaletteTable *palette, ColorRec *strip);

// 0, or PV_ERR_BADTYPE (entries of 0 bits or wider than 16 bytes), or
// PV_ERR_EOF (the bytes end before the header, ID or map does). The palette
// changes only on 0.
int ReadPaletteBytes(const u8 *data, size_t size, PaletteTable *palette);
// ReadPaletteBytes on a file; PV_ERR_SYSTEM (saved) when it cannot be read.
int ReadPaletteFile(const char *path, PaletteTable *palette);
// 1 when the file is written as .COL: filter 2 or the extension ".COL".
int PaletteFileIsCol(const char *path, int filterNumber);
// The bytes of a palette file (18 + 4096 or 18 + 1024); returns the count.
size_t PaletteFileBytes(const PaletteTable *palette, int col, u8 *out);
// 0, or PV_ERR_SYSTEM (saved); the old file stays until the new one is whole.
int WritePaletteFile(const char *path, const PaletteTable *palette, int filterNumber);

// .WPL: 16 little-endian COLORREFs. 1 when at least 64 bytes were given
// (the first 64 are taken), else 0 and the colours are unchanged.
int WplParse(const u8 *data, size_t size, u32 *colors);
int WplReadFile(const char *path, u32 *colors);
// 1 when all 64 bytes were written (beside, then replacing the old file).
int WplWriteFile(const char *path, const u32 *colors);

// The first entry whose bytes of the model equal the colour's: model 0 RGB
// (bytes 0-2), 1 HLS (4-6), 2 CMYK (8-11), 3 alpha (byte 3); -1 when none.
enum { PALETTE_MODEL_RGB = 0, PALETTE_MODEL_HLS = 1, PALETTE_MODEL_CMYK = 2, PALETTE_MODEL_ALPHA = 3 };
int PaletteFindColor(const PaletteTable *palette, const ColorRec *color, int model);

// Spreads the colours of entries a and b over the entries between them
// (alpha mode: only the three alpha bytes); the ends stay.
void PaletteSpread(PaletteTable *palette, int a, int b, int alphaMode);

// An ink byte as the dialogs' percentage and back.
int ColorPercentFromByte(int value);
int ColorByteFromPercent(int percent);

// Copies the colour of src into dst but keeps dst's alpha bytes; in alpha
// mode only the three alpha bytes of src are taken.
void ColorRecAssignKeepAlpha(ColorRec *dst, const ColorRec *src, int alphaMode);
