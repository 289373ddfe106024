// fmtfile.h - image files through the format operations: the file probe,
// the row loop of a native save (sequential or in place), the disk-space
// check, start-up and thread end, and what the TGA and TIFF drivers share.
//
// Start-up calls ImageFormatsInit() once, before any image file is opened:
// it installs the TGA and TIFF drivers in ImageFormatProcs. Every thread
// that handled image files calls ImageFilesThreadEnd() before it ends.
//
// A native save:
//   FmtOpenWrite(type, path, copy, bpp)     // writes beside path
//   ImageWriteDirtyRows(window, copy, 0)    // every row, in stored order
//   FmtCloseWrite(type, copy)               // completes the file, then
//                                           // puts it in place of path
// The new file replaces the old one only when it is complete; a failed or
// cancelled save leaves the old file as it was and the image modified.
#pragma once
#include "imagefiles/imgio.h"
#include "platform/fileio.h"
#include "platform/pvbase.h"

struct VirtualImage;
struct ImageFileInfo;

// Write flags of ImageWriteDirtyRows.
enum FmtWriteFlags : u32 {
    FMT_WRITE_NOLEND   = 0x200,   // fetch rows without the thread's spare block
    FMT_WRITE_INPLACE  = 0x800,   // only the modified rows, into the image's own file
};

// Access flag of the row reads of a save (GetVIRow).
enum { FMT_GET_SAVE = 0x20 };

void ImageFormatsInit(void);
void ImageFilesThreadEnd(void);

// Fills info (its owner and page words are the caller's); 0 or a negative
// code. Files on a removable drive get IMGF_REMOVABLE whatever the result.
int  ImageFileProbe(const char *path, int type, ImageFileInfo *info);
// Writes the rows of window's image through the operations of image's
// format (see above); 0 or a code already given to ReportError.
int  ImageWriteDirtyRows(PvHandle window, VirtualImage *image, u32 writeFlags);
// 0 when the volume of path can take `bytes` more bytes, -12 when not,
// -2 on a system error while pre-allocating (PreAllocate on).
int  EnsureDiskSpace(const char *path, PvFile file, u64 bytes);

// Size, "%d/%d/%d (%d:%d:%d)" date text (per thread, overwritten by the
// next call) and read-only mark of a probed file into info.
void FmtFileFacts(const char *path, ImageFileInfo *info);

// {==== shared by the drivers

enum { FMT_STATE_MAGIC = 0x46544D53, FMT_IO_BUFFER = 65520 };

// The first member of TgaState and TifState.
struct FmtStateHeader {
    u32 fs_magic;                  // FMT_STATE_MAGIC
    u32 fs_writing;                // 1 while the state is a writer's
    i32 fs_format;                 // FMT_TYPE_TGA or FMT_TYPE_TIFF: whose state it is
    PvFile fs_file;                // the open file, PV_INVALID_FILE when closed
    ImgIo fs_io;                   // byte access over fs_file
    u32 fs_generation;             // new for every open of a file
    u32 fs_fileFlags;              // reader: the type flags the file gave (row order)
    VirtualImage *fs_source;       // writer: record whose marks a complete file clears
    void *fs_prevState;            // writer: the record's state before the write (its reader)
    char fs_finalPath[PV_MAX_PATH];   // writer: where the file goes when complete
    char fs_tempPath[PV_MAX_PATH];    // writer: the file being written
};

// The header of an image's driver state, or null.
FmtStateHeader *FmtStateOf(const VirtualImage *image);

// {==== row helpers the drivers share ====
// A span of columns x0..x1 of row y lies inside the image.
bool FmtSpanOk(const VirtualImage *vi, u32 x0, u32 x1, u32 y);
// The file's row that holds image row y (rows count from the bottom).
u32  FmtStoredRowOf(const FmtStateHeader *h, const VirtualImage *vi, u32 y);
// Bytes per pixel of the image's rows in memory.
u32  FmtStoreBpp(const VirtualImage *vi);
// Turns a whole delivered row (`delivered` bytes per pixel) into the
// store's layout in place, mirrors a right-to-left file's row, and copies
// columns x0..x1 into the buffer. The row holds room for the wider layout.
void FmtFinishSpan(const VirtualImage *vi, const FmtStateHeader *h, u8 *row, u32 delivered,
                   u8 *buffer, u32 x0, u32 x1);
// The write hook's half of FmtFinishSpan: columns x0..x1 of a row in the
// store's layout into tmp as delivered, mirrored for a right-to-left file;
// *x0 and *x1 become the file's columns.
void FmtSpanForFile(const VirtualImage *vi, const FmtStateHeader *h, const u8 *buffer, u8 *tmp,
                    u32 delivered, u32 *x0, u32 *x1);
// A driver's reader: its stored row `stored`, delivered, in a row it keeps.
typedef int (*FmtDeliverRow)(VirtualImage *vi, FmtStateHeader *h, u32 stored, u8 **row);
// Columns x0..x1 of image row y through deliver into buffer: as delivered
// (`delivered` bytes a pixel), or with toStore finished for the store
// (FmtFinishSpan). PV_ERR_NOFILEINFO unless h is a reader's state.
int  FmtReadSpan(VirtualImage *vi, FmtStateHeader *h, FmtDeliverRow deliver, u32 delivered,
                 bool toStore, u8 *buffer, u32 x0, u32 x1, u32 y);
// ReadRow: the stored row *next through deliver (skipped when row is
// null), and *next moves on. PV_ERR_EOF past the last row,
// PV_ERR_NOFILEINFO unless h is a reader's state.
int  FmtReadRowAt(VirtualImage *vi, FmtStateHeader *h, FmtDeliverRow deliver, u32 *next, u8 **row);
// The image's reader state: while a writer is the record's state (the
// record is being saved), the reader it replaced, which still serves the
// image's rows. Null when none.
FmtStateHeader *FmtReaderOf(const VirtualImage *image);
// The image's state of a format, or null (the state of another format is
// not one). FmtTakeState makes the image ready for a reader's state:
// another format's reader is closed and freed; 1 when the image may then
// take one, 0 when a writer holds the record.
FmtStateHeader *FmtStateOfFormat(const VirtualImage *image, int format);
int  FmtTakeState(VirtualImage *image, int format);
// A fresh generation number.
u32  FmtNextGeneration(void);
// A zeroed driver state of `size` bytes (its first member the header),
// of format, with no file; null when out of memory.
FmtStateHeader *FmtNewState(size_t size, int format);
// Makes h the image's reader state (no row hooks yet) and opens its file
// at path (FmtOpenExisting) for a new generation; 0 or -2.
int  FmtOpenReaderFile(VirtualImage *image, FmtStateHeader *h, const char *path, u32 openFlags);

// Opens an existing file for reading and writing, unshared, unless
// FMT_OPEN_READ_ONLY; falling back to reading only, shared, which adds
// IMGF_READ_ONLY and IMGF_NO_REWRITE to *typeFlags. 0 or -2.
int  FmtOpenExisting(const char *path, u32 openFlags, u32 *typeFlags, PvFile *file);
// Opens the image's file again after its handle was released: read only
// when the image carries IMGF_READ_ONLY. 0, -2 (errno EMFILE when out of
// handles) or -13 without a state.
int  FmtReopenFile(VirtualImage *image);
// Whether a save may put its file at path: 0 when path does not exist or
// may be replaced; -2 with the system's access-denied error saved (shown
// as "Access denied.") when it is read-only. Every save, native or through
// the image-format library, asks this before it writes anything.
int  FmtTargetWritable(const char *path);
// Creates the file a writer writes: a new file beside path. 0 or -2
// (a read-only path is refused by FmtTargetWritable).
int  FmtCreateBeside(FmtStateHeader *h, const char *path, u32 sharing);
// Closes a writer's file; when complete, puts it in place of the final
// path (0, or -2 when that fails), else deletes it. Clears the source's
// modified marks when the file took its place.
int  FmtFinishWrite(FmtStateHeader *h, bool complete);
// Closes a reader's file and marks it closed in the header and the image.
void FmtCloseFile(VirtualImage *image);
// Opens path for reading and runs probe over it; true when the file
// opened and probe answered CODEC_OK.
bool FmtProbeFile(const char *path, int (*probe)(ImgIo *io, ImageFileInfo *info), ImageFileInfo *info);
// Whether ConvertRowDepth converts between the layouts.
bool FmtPairConverts(int from, int to);

// }==== shared by the drivers
