// fmttable.h - the image format table: which formats exist, which file
// extensions name them, their type codes, capabilities and save options.
//
// Lookups walk the entries from index 0 up to the end record (null
// extension list), plug-in slots included; ImageFormatCount limits only
// what the file dialogs offer. Only the save-option words change at run
// time (under SettingsLock, see FormatSaveOptionsGet/Put).
#pragma once
#include "platform/pvbase.h"

struct SaveOptions;

// Type codes.
enum ImageFormatType {
    FMT_TYPE_UNKNOWN = -1,
    FMT_TYPE_TGA = 0,
    FMT_TYPE_TIFF = 1,
    FMT_TYPE_PCX = 2,
    FMT_TYPE_BMP = 3,
    FMT_TYPE_JPEG = 4,
    FMT_TYPE_GIF = 5,
    FMT_TYPE_PLUGIN = 100,
};

// Capability flags (fe_flags).
enum ImageFormatFlags : u32 {
    FMTF_LIBRARY     = 0x001,   // read and written through the outside image-format library
    FMTF_NO_OPEN     = 0x002,   // left out of the open dialogs' filter string
    FMTF_NO_SAVE     = 0x004,   // cannot be saved
    FMTF_PLUGIN      = 0x010,   // plug-in slot
    FMTF_TGA_MARK    = 0x020,   // set on the TGA entry; nothing tests it
    FMTF_NATIVE      = 0x040,   // a random-access driver exists in ImageFormatProcs
    FMTF_ALPHA_MASK  = 0x080,   // may hold alpha masks
    FMTF_CMYK        = 0x100,   // may hold CMYK images
    FMTF_NEVER_LIST  = 0x200,   // never listed in a filter string
};

// Capability masks the operations ask for.
enum ImageFormatMasks : u32 {
    FMT_MASK_CLIPBOARD_FILE = 0x40,
    FMT_MASK_IMPORT         = 0x41,   // bitmap objects, fills, resize source
    FMT_MASK_DIALOG         = 0x51,   // image open and export dialogs
    FMT_MASK_ALPHA_MASK     = 0x80,
};

// One format: ten words; words 3 to 8 are its current save options.
struct ImageFormatEntry {
    const char *fe_extensions;   // "TGA;*.BPX;*.MSK;*.PIX;*.VST"; null ends the table
    i32 fe_type;                 // type code
    u32 fe_bitsPerPixel;         // save option: depth to write
    u32 fe_colorModel;           // save option: 0 grey, 1 colour, 2 CMYK
    u32 fe_compression;          // save option: bit 0 compress, bit 1 LZW
    u32 fe_jpegQuality;          // save option: 0..100
    u32 fe_dither;               // save option: error diffusion when reducing colours
    u32 fe_plugin;               // copied into the save options by queue format names
    const char *fe_description;  // "Targa (*.TGA)"
    u32 fe_flags;                // ImageFormatFlags
};

enum { IMAGE_FORMAT_ENTRIES = 26 };

// 26 entries, then the end record (null extension list).
extern ImageFormatEntry ImageFormatTable[IMAGE_FORMAT_ENTRIES + 1];
// Entries offered in the dialogs (6).
extern u32 ImageFormatCount;

// Index of the first entry whose extension list holds ext (leading dots
// skipped; an item matches when it starts with ext, case ignored; an empty
// ext matches entry 0), or -1.
int FormatIndexByExt(const char *ext);
int FormatIndexByType(int type);
// Description compared case-insensitively.
int FormatIndexByDesc(const char *description);
// The extension of path's file name (after its last "."), or "".
const char *FileExtensionOf(const char *path);
// Type code named by the extension of path (after the last "." of its
// file name), or -1.
int FormatTypeOfName(const char *path);

// Type code, or -1 after a message: with index -1 the format comes from
// the path's extension (unknown: error -5 reported with the path), else
// from that entry; an entry without a bit of mask shows "This File
// Type:..." with its description.
int FormatCheckOpByName(const char *path, int index, u32 mask);
// 1 when the entry of type carries a bit of mask; 0 silently for an
// unknown type; 0 with the message box otherwise.
int FormatCheckOp(int type, u32 mask);

// A common-dialog filter string (description\0pattern\0 pairs, ended by a
// second \0), allocated with MemAlloc, or null without memory. *count is
// the number of entries to consider; it receives the number of formats
// listed when indexes is given (each listed entry's table index stored in
// order), else 0.
char *BuildFilterString(const ImageFormatEntry *table, u32 *count, u32 *indexes,
                        u32 excludeMask, u32 requireMask);

// "(%dx%dx%d %s)" with the size, depth and kind word of an image with
// these image type flags, cut to size; returns buffer (null for null).
char *ImageTypeTextOf(u32 width, u32 height, u32 bitsPerPixel, u32 typeFlags,
                      char *buffer, size_t size);

// Copies the type code, the save-option words and the plug-in word between
// an entry and a SaveOptions record (words 2 to 8; the text words of the
// record are not pointer-sized and are left alone). The caller holds
// SettingsLock.
void FormatSaveOptionsGet(int index, SaveOptions *options);
// Put also marks the entry's options as the user's for the rest of the
// run: Kept answers whether they are (an export then starts from them,
// SaveOptionsForImage). Forget clears every mark (tests).
void FormatSaveOptionsPut(int index, const SaveOptions *options);
bool FormatSaveOptionsKept(int index);
void FormatSaveOptionsForget(void);
