// tiffdir.h - TIFF file structure: the 8-byte header, image file
// directories, tag values, and setting tags while a file is written.
//
// Files may be "II" (little-endian) or "MM" (big-endian) on reading; the
// program writes "II" only. Every offset and count read from a file is
// checked against the file's size before it is used, and a directory chain
// that comes back to a directory already visited is damage. The byte-swap
// flag and the directory position live in the calling thread's TiffState
// (tiffstate.h); a failure leaves its CodecStatus in TiffLastStatus().
//
// Directory kinds: 0 is the full image (NewSubfileType without the reduced
// bit 0x1, so multi-page directories with 0x2 count), 1 a reduced image.
#pragma once
#include "imagefiles/imgio.h"
#include "platform/pvbase.h"

enum TiffTagId {
    TIFFTAG_NEWSUBFILETYPE = 254, TIFFTAG_SUBFILETYPE = 255,
    TIFFTAG_IMAGEWIDTH = 256, TIFFTAG_IMAGELENGTH = 257, TIFFTAG_BITSPERSAMPLE = 258,
    TIFFTAG_COMPRESSION = 259, TIFFTAG_PHOTOMETRIC = 262, TIFFTAG_STRIPOFFSETS = 273,
    TIFFTAG_ORIENTATION = 274, TIFFTAG_SAMPLESPERPIXEL = 277, TIFFTAG_ROWSPERSTRIP = 278,
    TIFFTAG_STRIPBYTECOUNTS = 279, TIFFTAG_XRESOLUTION = 282, TIFFTAG_YRESOLUTION = 283,
    TIFFTAG_PLANARCONFIG = 284, TIFFTAG_RESOLUTIONUNIT = 296, TIFFTAG_PREDICTOR = 317,
    TIFFTAG_COLORMAP = 320, TIFFTAG_EXTRASAMPLES = 338,
};

enum TiffFieldType { TIFF_BYTE = 1, TIFF_ASCII = 2, TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5 };

enum { TIFF_HEADER_SIZE = 8, TIFF_ENTRY_SIZE = 12, TIFF_VERSION = 42,
       TIFF_MAX_DIRECTORIES = 1024 };   // directories walked before a chain counts as damaged

enum TiffDirKind { TIFF_KIND_FULL = 0, TIFF_KIND_REDUCED = 1 };

struct TiffHeader {
    u8  th_order[2];         // "II" or "MM"
    u16 th_version;          // host order
    u32 th_firstIfd;         // host order
};

// One directory entry: tag, type and count in host order; the value field
// as stored (file byte order).
struct TiffEntry {
    u16 te_tag;
    u16 te_type;
    u32 te_count;
    u8  te_value[4];
    u64 te_filePos;          // where the entry lies in the file
};

// A directory loaded whole.
struct TiffDir {
    u64 td_offset;           // of its entry count
    u64 td_pointerPos;       // of the 4-byte offset that leads to it (4 for the first)
    u32 td_count;
    TiffEntry *td_entries;   // MemAlloc'ed, td_capacity entries
    u32 td_capacity;
};

// Size of one item of a field type (0 for types not read).
u32  TiffTypeSize(u32 type);
// The type the program sets a tag with, 0 for a tag it cannot set.
u32  TiffTagType(u32 tag);

// Reads the header at offset 0 and sets the thread's byte-swap flag;
// 1 when it is "II" or "MM" with version 42, else 0.
int  TiffReadHeader(ImgIo *io, TiffHeader *h);
// 8 when TiffReadHeader succeeds, else 0.
int  TiffCheckHeader(ImgIo *io, TiffHeader *h);

// Finds the first directory of kind and loads its entries (room for
// `spare` more); 1, or 0 when there is none or the file is damaged.
// Free with TiffDirFree.
int  TiffLoadDirectory(ImgIo *io, u32 kind, TiffDir *dir, u32 spare);
void TiffDirFree(TiffDir *dir);
const TiffEntry *TiffDirFind(const TiffDir *dir, u32 tag);

// Finds the first directory of kind: 1 with its entry count and pointer
// position, the thread's directory position set to its offset; else 0.
int  TiffFindDirectory(ImgIo *io, u32 kind, u32 *count, u64 *pointerPos);
int  TiffFindTag(ImgIo *io, u32 kind, u32 tag, TiffEntry *entry);

// Values of an entry in host order into buffer: the size in bytes, 0 when
// absent, larger than bufferSize, outside the file or unreadable. A SHORT
// read into a 4-byte buffer is widened to 32 bits.
u32  TiffGetTag(ImgIo *io, u32 kind, u32 tag, void *buffer, u32 bufferSize);
u32  TiffEntryGet(ImgIo *io, const TiffEntry *e, void *buffer, u32 bufferSize);
// Up to max BYTE, SHORT or LONG values widened to 32 bits: the count read,
// or -1 when the values lie outside the file, cannot be read or the type
// is not an integer type.
i64  TiffEntryInts(ImgIo *io, const TiffEntry *e, u32 *out, u32 max);
// The first integer value of a tag of dir, or def when absent; 0 when
// it is present but unreadable, else 1.
int  TiffDirInt(ImgIo *io, const TiffDir *dir, u32 tag, u32 def, u32 *out);

// The count of StripOffsets (stored in the thread's state), or -1.
i64  TiffStripCount(ImgIo *io, u32 kind);
// Fills offsets (max entries) with the strip offsets: 0, -1 (absent or
// damaged) or -2 (read failed).
int  TiffReadStripOffsets(ImgIo *io, u32 kind, u32 *offsets, u32 max);

// Sets one tag in the directory of kind of a file open for reading and
// writing ("II" only), creating the header and the directory when missing;
// entries stay sorted by tag. value holds size bytes of items of the tag's
// type in host order. 1 on success, 0 on failure.
int  TiffSetTag(ImgIo *io, u32 kind, u32 tag, const void *value, u32 size);
// Rewrites one entry of a directory in place (count and value field).
int  TiffPatchEntry(ImgIo *io, const TiffEntry *e, u32 type, u32 count, u32 value);

// CodecStatus of the last failure of the TIFF layers on this thread.
int  TiffLastStatus(void);
