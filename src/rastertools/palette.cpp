// palette.cpp - the palette table, palette and custom-colour files, and the
// palette arithmetic of the colour dialogs.
#include "rastertools/palette.h"
#include "imagefiles/rowlayout.h"
#include "rastertools/calibtext.h"
#include "shell/errors.h"
#include <cstring>
#include <string>

// {==== the built-in palette ===============================================

// Red, green, blue of each entry: a hue circle, its tints and shades,
// browns, greys, and ramps of the primaries and secondaries.
static constexpr u32 BuiltinHex[PALETTE_SIZE] = {
    0x000000, 0xFF0000, 0xFF1900, 0xFF3300, 0xFF4C00, 0xFF6600, 0xFF8000, 0xFF9900,  // 0
    0xFFB200, 0xFFCC00, 0xFFE500, 0xFFFF00, 0xCCFF00, 0x99FF00, 0x66FF00, 0x33FF00,  // 8
    0x00FF00, 0x00FF33, 0x00FF66, 0x00FF99, 0x00FFCC, 0x00FFFF, 0x00CCFF, 0x0099FF,  // 16
    0x0066FF, 0x0033FF, 0x0000FF, 0x3300FF, 0x6600FF, 0x9900FF, 0xCC00FF, 0xFF00FF,  // 24
    0xFFA6A6, 0xFFADA6, 0xFFB5A6, 0xFFBCA6, 0xFFC4A6, 0xFFCBA6, 0xFFD3A6, 0xFFDBA6,  // 32
    0xFFE4A6, 0xFFEDA6, 0xFFF6A6, 0xFFFFA7, 0xEDFFA7, 0xDBFFA6, 0xC9FFA6, 0xB7FFA5,  // 40
    0xA4FFA4, 0xA4FFB6, 0xA4FFC8, 0xA4FFDA, 0xA4FFEC, 0xA5FFFF, 0xA5EEFF, 0xA5DCFF,  // 48
    0xA6CBFF, 0xA6B9FF, 0xA7A7FF, 0xB8A7FF, 0xCAA7FF, 0xDBA7FF, 0xEDA7FF, 0xFFA7FF,  // 56
    0x9D0000, 0x9D0D00, 0x9D1A00, 0x9D2700, 0x9D3400, 0x9D4100, 0x9D4F00, 0x9D5E00,  // 64
    0x9D6E00, 0x9D7D00, 0x9D8D00, 0x9D9D00, 0x7E9D00, 0x5F9D00, 0x3F9D00, 0x209D00,  // 72
    0x009D00, 0x009D1F, 0x009D3E, 0x009C5D, 0x009C7C, 0x009B9B, 0x007C9B, 0x005D9C,  // 80
    0x003E9C, 0x001F9D, 0x00009E, 0x1F009E, 0x3E009E, 0x5D009D, 0x7C009D, 0x9C009C,  // 88
    0xE7D4B6, 0xDCCAAD, 0xD4C0A1, 0xCCB794, 0xC4AD88, 0xBBA47C, 0xB39A6F, 0xAB9163,  // 96
    0xA38757, 0x9B7E4A, 0x92743E, 0x8A6B32, 0x826125, 0x7A5819, 0x724E0D, 0x694400,  // 104
    0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xBBBBBB, 0xAAAAAA, 0x999999, 0x888888,  // 112
    0x777777, 0x666666, 0x555555, 0x444444, 0x333333, 0x222222, 0x111111, 0x000000,  // 120
    0x800000, 0x880000, 0x900000, 0x990000, 0xA10000, 0xAA0000, 0xB20000, 0xBB0000,  // 128
    0xC30000, 0xCC0000, 0xD40000, 0xDD0000, 0xE50000, 0xEE0000, 0xF60000, 0xFF0000,  // 136
    0xFF0F0F, 0xFF1F1F, 0xFF2F2F, 0xFF3F3F, 0xFF4F4F, 0xFF5F5F, 0xFF6F6F, 0xFF7F7F,  // 144
    0xFF8F8F, 0xFF9F9F, 0xFFAFAF, 0xFFBFBF, 0xFFCFCF, 0xFFDFDF, 0xFFEFEF, 0xFFFFFF,  // 152
    0x008000, 0x008800, 0x009000, 0x009900, 0x00A100, 0x00AA00, 0x00B200, 0x00BB00,  // 160
    0x00C300, 0x00CC00, 0x00D400, 0x00DD00, 0x00E500, 0x00EE00, 0x00F600, 0x00FF00,  // 168
    0x0FFF0F, 0x1FFF1F, 0x2FFF2F, 0x3FFF3F, 0x4FFF4F, 0x5FFF5F, 0x6FFF6F, 0x7FFF7F,  // 176
    0x8FFF8F, 0x9FFF9F, 0xAFFFAF, 0xBFFFBF, 0xCFFFCF, 0xDFFFDF, 0xEFFFEF, 0xFFFFFF,  // 184
    0x000080, 0x000088, 0x000090, 0x000099, 0x0000A1, 0x0000AA, 0x0000B2, 0x0000BB,  // 192
    0x0000C3, 0x0000CC, 0x0000D4, 0x0000DD, 0x0000E5, 0x0000EE, 0x0000F6, 0x0000FF,  // 200
    0x0F0FFF, 0x1F1FFF, 0x2F2FFF, 0x3F3FFF, 0x4F4FFF, 0x5F5FFF, 0x6F6FFF, 0x7F7FFF,  // 208
    0x8F8FFF, 0x9F9FFF, 0xAFAFFF, 0xBFBFFF, 0xCFCFFF, 0xDFDFFF, 0xEFEFFF, 0xFFFFFF,  // 216
    0x004040, 0x005555, 0x006A6A, 0x007F7F, 0x009494, 0x00AAAA, 0x00BFBF, 0x00D4D4,  // 224
    0x00E9E9, 0x00FFFF, 0x400040, 0x530053, 0x660066, 0x790079, 0x8C008C, 0x9F009F,  // 232
    0xB200B2, 0xC500C5, 0xD800D8, 0xEB00EB, 0xFF00FF, 0x404000, 0x555500, 0x6A6A00,  // 240
    0x7F7F00, 0x949400, 0xAAAA00, 0xBFBF00, 0xD4D400, 0xE9E900, 0xFFFF00, 0x000000,  // 248
};

namespace {
// Built at compile time, so the triples are ready before the start-up copy into DefaultPalette
// runs.
struct RgbTriples {
    u8 t_bytes[PALETTE_SIZE * 3];
    constexpr RgbTriples() : t_bytes()
    {
        for (int i = 0; i < PALETTE_SIZE; ++i) {
            // The low byte of a hex entry is blue, so the order turns round: entry 2, 0xFF1900, is
            // stored as 00 19 FF from offset 6.
            t_bytes[3 * i]     = (u8)(BuiltinHex[i] & 0xFF);
            t_bytes[3 * i + 1] = (u8)(BuiltinHex[i] >> 8 & 0xFF);
            t_bytes[3 * i + 2] = (u8)(BuiltinHex[i] >> 16 & 0xFF);
        }
    }
};
constexpr RgbTriples BuiltinTriples;
}

// The pointer is to static storage: it stays valid for the whole run and must not be freed.
const u8 *PaletteBuiltinRgb(void) { return BuiltinTriples.t_bytes; }

// Until PaletteFromRgbTable has run on it, only its first 768 bytes are filled, with packed
// triples, so its entries cannot be read as colour records. It is defined ahead of the seeding
// below because initialisation follows that order.
PaletteTable DefaultPalette;
ColorRec DefaultRampStrip[RAMP_STRIP_SIZE];

// The default palette holds the triples from the start; start-up widens it.
static const bool DefaultPaletteSeeded =
    (std::memcpy(&DefaultPalette, BuiltinTriples.t_bytes, sizeof BuiltinTriples.t_bytes), true);

// Must run once per loaded table: a second call would take the finished records for packed triples
// and scramble the colours.
void PaletteFromRgbTable(PaletteTable *palette)
{
    (void)DefaultPaletteSeeded;
    u8 *bytes = (u8 *)palette->pt_colors;
    // From the last entry down, so that no triple is overwritten unread.
    for (int i = PALETTE_SIZE - 1; i >= 0; --i) {
        // The triple is read into locals before the record is cleared because entry 0's record,
        // bytes 0 to 15, lies over its own triple, bytes 0 to 2.
        u8 b = bytes[3 * i], g = bytes[3 * i + 1], r = bytes[3 * i + 2];
        ColorRec *c = &palette->pt_colors[i];
        std::memset(c, 0, sizeof *c);
        c->cr_blue = b;
        c->cr_green = g;
        c->cr_red = r;
        c->cr_alpha = c->cr_hlsAlpha = c->cr_cmykAlpha = 255;
        c->cr_hue = 0;
        ColorRecSyncModels(c, COLOR_SYNC_FROM_RGB);
    }
}

void PaletteCopyRampStrip(const PaletteTable *palette, ColorRec *strip)
{
    std::memcpy(strip, &palette->pt_colors[RAMP_STRIP_PALETTE_FIRST], RAMP_STRIP_SIZE * sizeof(ColorRec));
}

// }====

// {==== palette files ======================================================

static u32 Get16(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8; }
static void Put16(u8 *p, u32 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); }

int ReadPaletteBytes(const u8 *data, size_t size, PaletteTable *palette)
{
    // Null data of size 0 passes here and is refused by the header check with the same code.
    if (!palette || (!data && size))
        return PV_ERR_EOF;
    if (size < PALETTE_HEADER_BYTES)
        return PV_ERR_EOF;
    u32 idLength = data[0];
    u32 bits = data[7];
    // Rounds the entry size up to whole bytes: 15 bits give 2, 24 give 3 and 128 give 16. Sizes of
    // 0 bits or above 128 are refused below.
    u32 entryBytes = (bits + 7) / 8;
    if (entryBytes == 0 || entryBytes > PALETTE_ENTRY_MAX)
        return PV_ERR_BADTYPE;
    u32 count = Get16(data + 5);
    // Surplus entries are ignored, not an error, and the size check below asks only for the bytes
    // of the entries that are used.
    if (count > PALETTE_SIZE)
        count = PALETTE_SIZE;
    size_t start = PALETTE_HEADER_BYTES + idLength;
    size_t need = (size_t)count * entryBytes;
    // The start is compared first because size - start is unsigned and would wrap to a huge number
    // for a file that ends inside its ID text.
    if (size < start || size - start < need)
        return PV_ERR_EOF;
    const u8 *map = data + start;

    // Starting from the caller's palette, not from zero, lets entries beyond a short map keep
    // their colours.
    PaletteTable copy = *palette;
    for (u32 i = 0; i < count; ++i) {
        const u8 *e = map + (size_t)i * entryBytes;
        ColorRec *c = &copy.pt_colors[i];
        if (entryBytes == PALETTE_ENTRY_MAX) {
            // A whole record brings its own HLS and CMYK bytes, so the models are not recomputed
            // and stored values come back exactly.
            std::memcpy(c, e, sizeof *c);   // whole records, as stored
            continue;
        }
        u8 px[4] = { 0, 0, 0, 0 };
        if (entryBytes < 4) {
            std::memcpy(px, e, entryBytes);
            ConvertRowDepth(px, 1, (int)entryBytes, ROW_LAYOUT_32BIT);
            // Narrow entries carry no alpha that is used, so it is set by position, after the
            // conversion to 32 bits has written the pixel.
            px[3] = i == 0 ? 0 : 255;
        } else {
            // Only the first four bytes count for entries of 4 to 15 bytes, while the step to the
            // next entry is still the full entry size.
            std::memcpy(px, e, 4);
        }
        c->cr_blue = px[0];
        c->cr_green = px[1];
        c->cr_red = px[2];
        c->cr_alpha = px[3];
        ColorRecSyncModels(c, COLOR_SYNC_FROM_RGB);
    }
    *palette = copy;
    return 0;
}

// Header, ID text and the widest map: the most of a file that is read.
enum { PALETTE_FILE_LIMIT = PALETTE_HEADER_BYTES + 255 + PALETTE_SIZE * PALETTE_ENTRY_MAX };

int ReadPaletteFile(const char *path, PaletteTable *palette)
{
    if (!path || !palette)
        return PV_ERR_SYSTEM;
    // Trailing bytes belong to no field: a file of any length is read as
    // far as its header and colour map can reach.
    std::string bytes;
    // The limit is 18 + 255 + 256 * 16 = 4369 bytes, which covers the longest ID text and widest
    // map together, so the cut cannot shorten a valid palette.
    int rc = CalibReadFileHead(path, &bytes, PALETTE_FILE_LIMIT, nullptr);
    if (rc)
        return rc;
    return ReadPaletteBytes((const u8 *)bytes.data(), bytes.size(), palette);
}

int PaletteFileIsCol(const char *path, int filterNumber)
{
    // The chosen filter wins over the name, so "x.pal" with the .COL filter is written as .COL.
    // Any other filter number leaves the decision to the extension.
    if (filterNumber == PALETTE_FILTER_COL)
        return 1;
    if (!path)
        return 0;
    size_t n = std::strlen(path);
    // Keeps path + n - 4 from pointing before the start of a short name.
    if (n < 4)
        return 0;
    const char *ext = path + n - 4;
    // Setting bit 0x20 folds an ASCII capital to its small letter, so ".COL" and ".Col" match too.
    return ext[0] == '.' && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 'o' && (ext[3] | 0x20) == 'l';
}

// The caller's buffer must hold 4114 bytes for .PAL or 1042 for .COL; nothing here checks its
// size.
size_t PaletteFileBytes(const PaletteTable *palette, int col, u8 *out)
{
    // Fields not set below stay zero, which gives an empty ID text, so ReadPaletteBytes finds the
    // map directly after the header.
    std::memset(out, 0, PALETTE_HEADER_BYTES);
    out[1] = 1;                      // a colour map
    Put16(out + 5, PALETTE_SIZE);
    out[7] = (u8)(col ? PALETTE_COL_BITS : PALETTE_PAL_BITS);
    u8 *p = out + PALETTE_HEADER_BYTES;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const ColorRec *c = &palette->pt_colors[i];
        if (col) {
            p[0] = c->cr_blue;
            p[1] = c->cr_green;
            p[2] = c->cr_red;
            p[3] = c->cr_alpha;
            p += 4;
        } else {
            // Stores all three colour models. A .COL entry keeps only blue, green, red and alpha,
            // and its HLS and CMYK bytes are worked out anew on reading.
            std::memcpy(p, c, sizeof *c);
            p += sizeof *c;
        }
    }
    return (size_t)(p - out);
}

int WritePaletteFile(const char *path, const PaletteTable *palette, int filterNumber)
{
    if (!path || !palette)
        return PV_ERR_SYSTEM;
    static_assert(sizeof(ColorRec) == PALETTE_ENTRY_MAX, "a .PAL entry is one record");
    // Sized for the wider .PAL form; only the n bytes that PaletteFileBytes reports are written
    // out.
    std::string buffer(PALETTE_HEADER_BYTES + PALETTE_SIZE * PALETTE_ENTRY_MAX, '\0');
    size_t n = PaletteFileBytes(palette, PaletteFileIsCol(path, filterNumber), (u8 *)&buffer[0]);
    return CalibWriteWholeFile(path, buffer.data(), n);
}

// }====

// {==== custom-colour files ================================================

int WplParse(const u8 *data, size_t size, u32 *colors)
{
    // The check comes before the first store, so a short file leaves the caller's colours alone.
    if (!data || size < WPL_FILE_BYTES)
        return 0;
    for (int i = 0; i < WPL_COLORS; ++i) {
        const u8 *p = data + 4 * i;
        colors[i] = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
    }
    return 1;
}

int WplReadFile(const char *path, u32 *colors)
{
    std::string bytes;
    // A null path, a failed read and a file that is too short all give the same 0.
    if (!path || CalibReadWholeFile(path, &bytes, 1u << 20) != 0)
        return 0;
    return WplParse((const u8 *)bytes.data(), bytes.size(), colors);
}

int WplWriteFile(const char *path, const u32 *colors)
{
    if (!path)
        return 0;
    u8 d[WPL_FILE_BYTES];
    for (int i = 0; i < WPL_COLORS; ++i) {
        // Shifting the bytes out one by one keeps the file little-endian on any host, matching
        // WplParse.
        d[4 * i] = (u8)colors[i];
        d[4 * i + 1] = (u8)(colors[i] >> 8);
        d[4 * i + 2] = (u8)(colors[i] >> 16);
        d[4 * i + 3] = (u8)(colors[i] >> 24);
    }
    // Turns the writer's 0 for success into 1, the reverse of what WritePaletteFile returns.
    return CalibWriteWholeFile(path, d, sizeof d) == 0;
}

// }====

// {==== palette arithmetic =================================================

int PaletteFindColor(const PaletteTable *palette, const ColorRec *color, int model)
{
    static const struct { int first, count; } Bytes[4] = { { 0, 3 }, { 4, 3 }, { 8, 4 }, { 3, 1 } };
    if (!palette || !color || model < 0 || model > 3)
        return -1;
    const u8 *want = (const u8 *)color + Bytes[model].first;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const u8 *have = (const u8 *)&palette->pt_colors[i] + Bytes[model].first;
        // Only an exact match counts, and the lowest index wins: black stands at entries 0, 127
        // and 255 of the built-in palette, and 0 is returned.
        if (std::memcmp(have, want, (size_t)Bytes[model].count) == 0)
            return i;
    }
    return -1;
}

// Entry k of n between s and s + d, rounded half away from s.
static int SpreadValue(int s, int d, int k, int n)
{
    // Integer division drops the fraction toward zero, so a falling channel is computed as a
    // positive distance and then subtracted. One step of 4 gives 64 going from 0 to 255, and 191
    // going from 255 to 0, both 64 away from the start.
    int v = d >= 0 ? s + (k * d + n / 2) / n : s - (k * -d + (n + 1) / 2) / n;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

void PaletteSpread(PaletteTable *palette, int a, int b, int alphaMode)
{
    if (!palette || a < 0 || b < 0 || a >= PALETTE_SIZE || b >= PALETTE_SIZE)
        return;
    // The ends may come in either order. Equal or neighbouring entries have nothing between them,
    // and leaving then also keeps n = 0 out of the division.
    int lo = a < b ? a : b, hi = a < b ? b : a, n = hi - lo;
    if (n < 2)
        return;
    // Byte offsets of the channels spread in each mode.
    static const int ColorBytes[7] = { 2, 1, 0, 10, 9, 8, 11 };
    // These are the alpha bytes of the RGB, HLS and CMYK models. The colour list holds the RGB and
    // CMYK bytes but no HLS ones, which are derived afterwards.
    static const int AlphaBytes[3] = { 3, 7, 12 };
    const int *channels = alphaMode ? AlphaBytes : ColorBytes;
    int channelCount = alphaMode ? 3 : 7;
    const u8 *from = (const u8 *)&palette->pt_colors[lo];
    const u8 *to = (const u8 *)&palette->pt_colors[hi];
    for (int e = lo + 1; e < hi; ++e) {
        ColorRec *c = &palette->pt_colors[e];
        u8 *bytes = (u8 *)c;
        for (int k = 0; k < channelCount; ++k) {
            int o = channels[k];
            bytes[o] = (u8)SpreadValue(from[o], to[o] - from[o], e - lo, n);
        }
        // HLS is taken from the blended RGB instead of being spread itself, so that it describes
        // the same colour as the red, green and blue bytes.
        if (!alphaMode) {
            int h, l, s;
            RgbToHls(c->cr_red, c->cr_green, c->cr_blue, &h, &l, &s);
            // A grey has no hue to convert, so the entry keeps the hue byte it had.
            if (h != COLOR_HUE_GREY)
                c->cr_hue = (u8)HueToByte(h);
            c->cr_light = (u8)l;
            c->cr_sat = (u8)s;
        }
    }
}

// Both conversions round to the nearest value. A percentage survives the trip through a byte, as
// 50 gives 128 and then 50 again, but a byte may not: 127 gives 50, which comes back as 128.
int ColorPercentFromByte(int value) { return (value * 100 + 127) / 255; }
int ColorByteFromPercent(int percent) { return (percent * 255 + 50) / 100; }

void ColorRecAssignKeepAlpha(ColorRec *dst, const ColorRec *src, int alphaMode)
{
    if (alphaMode) {
        dst->cr_alpha = src->cr_alpha;
        dst->cr_hlsAlpha = src->cr_hlsAlpha;
        dst->cr_cmykAlpha = src->cr_cmykAlpha;
        return;
    }
    // The alphas are saved first because the whole-record copy overwrites them.
    u8 a = dst->cr_alpha, ha = dst->cr_hlsAlpha, ca = dst->cr_cmykAlpha;
    *dst = *src;
    dst->cr_alpha = a;
    dst->cr_hlsAlpha = ha;
    dst->cr_cmykAlpha = ca;
}

// }====

i32 ColorChooser;
