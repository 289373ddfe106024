// fmttable.cpp - the image format table, its lookups, capability checks,
// file-dialog filter strings and the image kind text.
#include "imagefiles/fmttable.h"
#include "imagefiles/fmtprocs.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include <cctype>
#include <cstdio>
#include <cstring>

// Finds a format by extension, type code or description in one fixed table, checks its capability
// bits, and builds dialog filters and image descriptions. A path goes from FileExtensionOf through
// FormatIndexByExt to a type code, which FormatCheckOpByName turns into a permission or a message.
// The walks end at the record with the null extension list, so that record must stay last. Save
// options live in the entries themselves: FormatSaveOptionsGet copies them out, and
// FormatSaveOptionsPut copies them back and marks the entry in OptionsKept.
#define PLUGIN_SLOT { "", FMT_TYPE_PLUGIN, 0, 0, 0, 0, 0, 0, "", FMTF_PLUGIN }

// Order matters: lookups return the first match, and OptionsKept uses the same indexes. The first
// extension of a list has no "*." because BuildFilterString writes it; the later ones carry their
// own.
ImageFormatEntry ImageFormatTable[IMAGE_FORMAT_ENTRIES + 1] = {
    { "BMP", FMT_TYPE_BMP, 24, 1, 0, 0, 0, 0, "Windows Bitmap (*.BMP)", FMTF_LIBRARY },
    { "GIF", FMT_TYPE_GIF, 8, 1, 0, 0, 0, 0, "CompuServe (*.GIF)", FMTF_LIBRARY },
    { "JPG", FMT_TYPE_JPEG, 24, 1, 0, 50, 0, 0, "JPEG (*.JPG)", FMTF_LIBRARY },
    { "PCX", FMT_TYPE_PCX, 24, 1, 0, 0, 0, 0, "ZSoft (*.PCX)", FMTF_LIBRARY },
    { "TGA;*.BPX;*.MSK;*.PIX;*.VST", FMT_TYPE_TGA, 32, 1, 0, 0, 0, 0, "Targa (*.TGA)",
      FMTF_TGA_MARK | FMTF_NATIVE | FMTF_ALPHA_MASK },
    { "TIF", FMT_TYPE_TIFF, 24, 1, 0, 0, 0, 0, "Tiff (*.TIF)",
      FMTF_NATIVE | FMTF_ALPHA_MASK | FMTF_CMYK },
    PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT,
    PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT,
    PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT,
    PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT, PLUGIN_SLOT,
    { nullptr, FMT_TYPE_UNKNOWN, 0, 0, 0, 0, 0, 0, nullptr, 0 },
};

u32 ImageFormatCount = 6;

// {==== lookups

// Does the item starting at `item` (ended by ';' or the end of the list)
// start with ext, case ignored?
static bool ItemStartsWith(const char *item, const char *ext, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // The item's end is tested before the letters, so an ext longer than the item fails:
        // "TIFF" does not match "TIF", while "TI" does.
        if (!item[i] || item[i] == ';')
            return false;
        if (std::toupper((unsigned char)item[i]) != std::toupper((unsigned char)ext[i]))
            return false;
    }
    return true;
}

static bool ListHoldsExt(const char *list, const char *ext, size_t n)
{
    const char *item = list;
    for (;;) {
        if (ItemStartsWith(item, ext, n))
            return true;
        // Items are found by their dots: from "TGA;*.BPX" the search lands on ".BPX" and the step
        // past the dot leaves "BPX". The first item needs no dot, as the loop starts on it.
        item = std::strchr(item, '.');
        if (!item)
            return false;
        item++;
    }
}

int FormatIndexByExt(const char *ext)
{
    if (!ext)
        ext = "";
    while (*ext == '.')
        ext++;
    size_t n = std::strlen(ext);
    // With short prefixes the table order decides: "P" gives PCX (index 3), though the TGA list
    // also holds PIX, and "PI" gives TGA (index 4).
    for (int i = 0; ImageFormatTable[i].fe_extensions; i++)
        if (ListHoldsExt(ImageFormatTable[i].fe_extensions, ext, n))
            return i;
    return -1;
}

int FormatIndexByType(int type)
{
    // The plug-in slots share one type code, so FMT_TYPE_PLUGIN gives the first of them, index 6.
    for (int i = 0; ImageFormatTable[i].fe_extensions; i++)
        if (ImageFormatTable[i].fe_type == type)
            return i;
    return -1;
}

static bool SameTextNoCase(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b))
            return false;
    // The loop also stops when one text ends; they are equal only if both ended there, so a mere
    // prefix does not match.
    return *a == *b;
}

int FormatIndexByDesc(const char *description)
{
    if (!description)
        return -1;
    for (int i = 0; ImageFormatTable[i].fe_extensions; i++)
        if (SameTextNoCase(ImageFormatTable[i].fe_description, description))
            return i;
    return -1;
}

const char *FileExtensionOf(const char *path)
{
    // The directory part is cut off first, so a dot in a folder name is not taken for an
    // extension: "C:\a.b\photo" gives "". The result points into path and lives no longer than it
    // does.
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    const char *dot = std::strrchr(name, '.');
    return dot ? dot + 1 : "";
}

int FormatTypeOfName(const char *path)
{
    // A name without a dot passes an empty extension on and so gets the type of entry 0, BMP; only
    // an extension that no entry matches gives FMT_TYPE_UNKNOWN.
    int i = FormatIndexByExt(FileExtensionOf(path ? path : ""));
    return i < 0 ? FMT_TYPE_UNKNOWN : ImageFormatTable[i].fe_type;
}

// }==== lookups
// {==== capability checks

static void ShowNotForOperation(const ImageFormatEntry &e)
{
    MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, Msg(MSG_FMT_NOT_FOR_OP),
                e.fe_description);
}

int FormatCheckOpByName(const char *path, int index, u32 mask)
{
    int type;
    if (index == -1)
        type = FormatTypeOfName(path);
    else if (index >= 0 && index < IMAGE_FORMAT_ENTRIES)
        type = ImageFormatTable[index].fe_type;
    else
        type = FMT_TYPE_UNKNOWN;
    if (type == FMT_TYPE_UNKNOWN) {
        ReportError(PV_ERR_BADTYPE, path);
        return -1;
    }
    // The type came from a table entry, so this lookup cannot give -1.
    const ImageFormatEntry &e = ImageFormatTable[FormatIndexByType(type)];
    // One shared bit is enough: BMP (0x001) passes FMT_MASK_IMPORT (0x41) but not
    // FMT_MASK_ALPHA_MASK (0x80).
    if (e.fe_flags & mask)
        return type;
    ShowNotForOperation(e);
    return -1;
}

int FormatCheckOp(int type, u32 mask)
{
    if (type == FMT_TYPE_UNKNOWN)
        return 0;
    int i = FormatIndexByType(type);
    if (i < 0)
        return 0;
    if (ImageFormatTable[i].fe_flags & mask)
        return 1;
    ShowNotForOperation(ImageFormatTable[i]);
    return 0;
}

// }==== capability checks
// {==== filter strings

// The "All Images" pattern holds at most this many extensions and characters.
enum { FILTER_ALL_MAX_EXTS = 39, FILTER_ALL_MAX_CHARS = 260 };

static u32 ExtensionItems(const char *list)
{
    // Counts separators plus one: the TGA list has four semicolons, so five extensions.
    u32 n = 1;
    for (const char *p = list; *p; p++)
        if (*p == ';')
            n++;
    return n;
}

static bool Listed(const ImageFormatEntry &e, u32 excludeMask, u32 requireMask)
{
    // requireMask needs at least one bit in common with the entry, so a mask of 0 lists nothing.
    return e.fe_extensions && !(e.fe_flags & FMTF_NEVER_LIST) && !(e.fe_flags & excludeMask)
        && (e.fe_flags & requireMask);
}

char *BuildFilterString(const ImageFormatEntry *table, u32 *count, u32 *indexes,
                        u32 excludeMask, u32 requireMask)
{
    // Works in two passes, one that measures and one that writes. Both must skip the same entries
    // and count the same characters, or the text would outgrow its block.
    u32 n = *count;
    const char *allImages = Msg(MSG_FILTER_ALL_IMAGES);
    const char *allFiles = Msg(MSG_FILTER_ALL_FILES);

    // Which entries join the "All Images" pattern: stop at the first one
    // that would pass either limit.
    size_t size = 0, allChars = 0;
    u32 allExts = 0, allStop = n;
    for (u32 i = 0; i < n && table[i].fe_extensions; i++) {
        const ImageFormatEntry &e = table[i];
        if (!Listed(e, excludeMask, requireMask))
            continue;
        size_t ext = std::strlen(e.fe_extensions);
        size += std::strlen(e.fe_description) + 1 + 2 + ext + 1;
        // allStop equal to n means that no limit has been met yet. Once an entry does not fit, it
        // and all later ones stay out of the "All Images" pattern, but they keep their own lines.
        if (allStop == n) {
            u32 items = ExtensionItems(e.fe_extensions);
            // The 3 extra characters are "*." and a separating ";". The TGA list counts 27 + 3 =
            // 30 characters and 5 extensions; the six built-in formats together come to 60 and 10.
            if (allExts + items > FILTER_ALL_MAX_EXTS || allChars + ext + 3 > FILTER_ALL_MAX_CHARS)
                allStop = i;
            else {
                allExts += items;
                allChars += ext + 3;
            }
        }
    }
    size += std::strlen(allImages) + 1 + allChars + 1;
    // After the text and its null come 4 bytes for "*.*" with its null, 1 for the closing null and
    // 5 to spare.
    size += std::strlen(allFiles) + 1 + 4 + 1 + 5;

    // On failure *count still holds the caller's value, since it is written only at the end.
    char *out = (char *)MemCalloc(size, 1);
    if (!out)
        return nullptr;
    char *p = out;
    u32 listed = 0;
    for (u32 i = 0; i < n && table[i].fe_extensions; i++) {
        const ImageFormatEntry &e = table[i];
        if (!Listed(e, excludeMask, requireMask))
            continue;
        // sprintf does not count the null it writes; the + 1 steps over it so that the next string
        // starts behind it.
        p += std::sprintf(p, "%s", e.fe_description) + 1;
        p += std::sprintf(p, "*.%s", e.fe_extensions) + 1;
        // indexes needs room for every listed entry; it turns a position among the listed formats
        // back into a table index.
        if (indexes)
            indexes[listed++] = i;
    }
    p += std::sprintf(p, "%s", allImages) + 1;
    bool first = true;
    for (u32 i = 0; i < allStop && table[i].fe_extensions; i++) {
        if (!Listed(table[i], excludeMask, requireMask))
            continue;
        p += std::sprintf(p, first ? "*.%s" : ";*.%s", table[i].fe_extensions);
        first = false;
    }
    // Steps over the pattern's null. With no format listed nothing was printed here, and the
    // zeroed block supplies the null of an empty pattern.
    p++;
    p += std::sprintf(p, "%s", allFiles) + 1;
    p += std::sprintf(p, "*.*") + 1;
    *p = 0;
    *count = listed;
    return out;
}

// }==== filter strings

char *ImageTypeTextOf(u32 width, u32 height, u32 bitsPerPixel, u32 typeFlags,
                      char *buffer, size_t size)
{
    if (!buffer)
        return nullptr;
    if (!size)
        return buffer;
    char kind[64];
    kind[0] = 0;
    // The LZW word appears only together with the compressed flag; IMGF_LZW alone adds nothing.
    if (typeFlags & IMGF_COMPRESSED) {
        if (typeFlags & IMGF_LZW)
            std::strcat(kind, Msg(MSG_KIND_LZW));
        std::strcat(kind, Msg(MSG_KIND_COMPRESSED));
        std::strcat(kind, ",");
    }
    MessageId word;
    // The first matching flag wins, so a 4-bit image with both the colour-mapped and monochrome
    // flags is called colour mapped. CMYK at 40 bits is four 8-bit inks plus 8 bits of alpha.
    if (typeFlags & IMGF_COLORMAPPED)
        word = MSG_KIND_COLOR_MAPPED;
    else if (typeFlags & IMGF_MONOCHROME)
        word = MSG_KIND_MONOCHROME;
    else if (typeFlags & IMGF_GREY8)
        word = MSG_KIND_GRAYSCALE;
    else if (typeFlags & IMGF_CMYK)
        word = bitsPerPixel == 40 ? MSG_KIND_CMYK_ALPHA : MSG_KIND_CMYK;
    else
        word = MSG_KIND_TRUE_COLOR;
    std::strcat(kind, Msg(word));
    std::snprintf(buffer, size, "(%ux%ux%u %s)", width, height, bitsPerPixel, kind);
    return buffer;
}

void FormatSaveOptionsGet(int index, SaveOptions *options)
{
    // index is used as it comes, so a failed lookup's -1 must be caught by the caller.
    const ImageFormatEntry &e = ImageFormatTable[index];
    options->so_words[1] = (u32)e.fe_type;
    options->so_words[2] = e.fe_bitsPerPixel;
    options->so_words[3] = e.fe_colorModel;
    options->so_words[4] = e.fe_compression;
    options->so_words[5] = e.fe_jpegQuality;
    options->so_words[6] = e.fe_dither;
    options->so_words[7] = e.fe_plugin;
}

// Entries whose save options the user accepted in this run.
static bool OptionsKept[IMAGE_FORMAT_ENTRIES];

bool FormatSaveOptionsKept(int index)
{
    // An index outside the table, such as -1 from a failed lookup, counts as not kept.
    return index >= 0 && index < IMAGE_FORMAT_ENTRIES && OptionsKept[index];
}

void FormatSaveOptionsForget(void)
{
    // Only the marks go; the option words stay in the table as last put.
    for (bool &k : OptionsKept)
        k = false;
}

void FormatSaveOptionsPut(int index, const SaveOptions *options)
{
    if (index >= 0 && index < IMAGE_FORMAT_ENTRIES)
        OptionsKept[index] = true;
    // so_words[1], the type code that Get hands out, is not read back, so an entry's type stays
    // fixed.
    ImageFormatEntry &e = ImageFormatTable[index];
    e.fe_bitsPerPixel = options->so_words[2];
    e.fe_colorModel = options->so_words[3];
    e.fe_compression = options->so_words[4];
    e.fe_jpegQuality = options->so_words[5];
    e.fe_dither = options->so_words[6];
    e.fe_plugin = options->so_words[7];
}
