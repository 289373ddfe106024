// fmtprocs.h - the format operation table of the natively handled image
// formats, the image type flags and the facts of an image file.
//
// ImageFormatProcs holds, for each of the thirteen operations, one slot
// per type code 0..100. Every slot starts with a default: the two opens
// give -5 (image type not supported), the other eleven give 0 and do
// nothing, so a format without a driver fails at its open and callers
// never test for missing slots. A format module installs its driver with
// FmtInstallDriver; a null member of the driver keeps the default.
//
// Calling order (rows are numbered from the bottom, row 0 the bottom row):
//   reader:  OpenRead, then StartRead + ReadNextRow per stored row, or
//            ReadSegment in any order (after Reopen when the handle was
//            released), or Rewind + ReadRow; then CloseRead.
//   writer:  OpenWrite, StartWrite, WriteNextRow per row, CloseWrite.
//   in place: OpenRead with buffers, WriteSegment per row, WriteSegment
//            with a null row (flush), CloseRead.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;

// Image type flags: how a file stores its rows (VirtualImage, ImageFileInfo).
enum ImageTypeFlags : u32 {
    IMGF_COMPRESSED     = 0x1,
    IMGF_COLORMAPPED    = 0x2,
    IMGF_RIGHT_TO_LEFT  = 0x4,
    IMGF_TOP_DOWN       = 0x8,       // first stored row is the top row
    IMGF_MONOCHROME     = 0x100,     // under 8 bits per pixel
    IMGF_SEQUENTIAL     = 0x200,     // rows cannot be read by position
    IMGF_NO_REWRITE     = 0x400,     // cannot be rewritten in place
    IMGF_WRITE_BACK     = 0x800,     // modified strips go back into the file
    IMGF_CMYK           = 0x2000,
    IMGF_LZW            = 0x4000,
    IMGF_PARTIAL        = 0x8000,    // the file does not hold every channel
    IMGF_DITHER16       = 0x10000,   // dither to 32 levels when writing 16 bits
    IMGF_GREY8          = 0x20000,
    IMGF_READ_ONLY      = 0x40000,
    IMGF_LIBRARY        = 0x80000,   // read through the image-format library
    IMGF_REMOVABLE      = 0x200,     // ImageFileInfo only: on a removable drive
};

// FmtOpenRead open flags.
enum FmtOpenFlags : u32 { FMT_OPEN_BUFFERS = 0x1, FMT_OPEN_READ_ONLY = 0x2 };

// The facts of an image file (ImageFileProbe); fourteen words.
struct ImageFileInfo {
    void *fi_owner;              // the caller's word (image record or null)
    i32 fi_type;                 // format type code
    u32 fi_fileSize;             // bytes
    const char *fi_dateText;     // static "%d/%d/%d (%d:%d:%d)" of the last write
    u32 fi_width, fi_height;
    u32 fi_originX, fi_originY;
    u32 fi_resolutionX, fi_resolutionY;   // dots per inch
    u32 fi_bitsPerPixel;
    u32 fi_typeFlags;            // ImageTypeFlags (+ IMGF_REMOVABLE)
    u32 fi_page;                 // page asked for, 0 = first
    u32 fi_options;              // bit 0 read by the library path
};

enum { FMT_TYPE_SLOTS = 101 };   // type codes 0..100

// The operations of one format.
typedef int (*FmtOpenReadFn)(const char *path, VirtualImage *image, u32 wantedBytesPerPixel, u32 openFlags);
typedef int (*FmtOpenWriteFn)(const char *path, VirtualImage *image, u32 suppliedBytesPerPixel);
typedef int (*FmtImageFn)(VirtualImage *image);
// Row handover: *row receives (or for writers gives back) a row pointer;
// a null row pointer passed to the readers skips a row.
typedef int (*FmtRowFn)(VirtualImage *image, u8 **row);
typedef int (*FmtSegmentFn)(VirtualImage *image, u8 *buffer, u32 x0, u32 x1, u32 y);

struct FmtDriver {
    FmtOpenReadFn fd_openRead;       // 0
    FmtImageFn    fd_reopen;         // 1
    FmtImageFn    fd_closeRead;      // 2
    FmtImageFn    fd_startRead;      // 3
    FmtRowFn      fd_readNextRow;    // 4
    FmtOpenWriteFn fd_openWrite;     // 5
    FmtRowFn      fd_startWrite;     // 6
    FmtRowFn      fd_writeNextRow;   // 7
    FmtImageFn    fd_closeWrite;     // 8
    FmtSegmentFn  fd_readSegment;    // 9
    FmtSegmentFn  fd_writeSegment;   // 10
    FmtImageFn    fd_rewind;         // 11
    FmtRowFn      fd_readRow;        // 12
};

// One row per operation, one slot per type code.
struct ImageFormatProcsTable {
    FmtOpenReadFn  fp_openRead[FMT_TYPE_SLOTS];
    FmtImageFn     fp_reopen[FMT_TYPE_SLOTS];
    FmtImageFn     fp_closeRead[FMT_TYPE_SLOTS];
    FmtImageFn     fp_startRead[FMT_TYPE_SLOTS];
    FmtRowFn       fp_readNextRow[FMT_TYPE_SLOTS];
    FmtOpenWriteFn fp_openWrite[FMT_TYPE_SLOTS];
    FmtRowFn       fp_startWrite[FMT_TYPE_SLOTS];
    FmtRowFn       fp_writeNextRow[FMT_TYPE_SLOTS];
    FmtImageFn     fp_closeWrite[FMT_TYPE_SLOTS];
    FmtSegmentFn   fp_readSegment[FMT_TYPE_SLOTS];
    FmtSegmentFn   fp_writeSegment[FMT_TYPE_SLOTS];
    FmtImageFn     fp_rewind[FMT_TYPE_SLOTS];
    FmtRowFn       fp_readRow[FMT_TYPE_SLOTS];
};

extern ImageFormatProcsTable ImageFormatProcs;

// Installs a format's operations in the slots of its type code (0..100);
// null members keep the defaults. 1, or 0 for a type out of range.
int FmtInstallDriver(int type, const FmtDriver *driver);
// Puts every slot of type back to the defaults.
void FmtResetDriver(int type);

// Calls through the table by type code. A type outside 0..100 behaves
// like a format without a driver (-5 from the opens, 0 otherwise).
int FmtOpenRead(int type, const char *path, VirtualImage *image, u32 wantedBytesPerPixel, u32 openFlags);
int FmtReopen(int type, VirtualImage *image);
int FmtCloseRead(int type, VirtualImage *image);
int FmtStartRead(int type, VirtualImage *image);
int FmtReadNextRow(int type, VirtualImage *image, u8 **row);
int FmtOpenWrite(int type, const char *path, VirtualImage *image, u32 suppliedBytesPerPixel);
int FmtStartWrite(int type, VirtualImage *image, u8 **buffer);
int FmtWriteNextRow(int type, VirtualImage *image, u8 **buffer);
int FmtCloseWrite(int type, VirtualImage *image);
int FmtReadSegment(int type, VirtualImage *image, u8 *buffer, u32 x0, u32 x1, u32 y);
int FmtWriteSegment(int type, VirtualImage *image, u8 *row, u32 x0, u32 x1, u32 y);
int FmtRewind(int type, VirtualImage *image);
int FmtReadRow(int type, VirtualImage *image, u8 **row);
