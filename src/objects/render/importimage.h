// objects/render/importimage.h - import images: image files shown by bitmap objects and
// bitmap fills, each held as a window-less image record whose row store
// is a reduced copy of the file (the proxy), in one process-wide table.
//
// Usage:
//   1. CreateIPB(record, path, 0, &w, &h, &type, &page) finds the file
//      (ImportImageLocate: the remembered folder, then the Missing Bitmap
//      dialog), opens it into a new slot (ImportImageOpen) and reads its
//      proxy (ImportImageReadProxy at ProxyQuality percent of the screen).
//      The result is the handle (slot + 1), 0 or a negative code.
//   2. ImportImageRecord(handle) gives the record while the handle is
//      valid; its vi_rowStore holds the proxy (4 bytes a pixel), its
//      width and height are the file's.
//   3. ImportImageFree(handle) frees the record and its proxy; the table
//      goes with its last record.
// The table and its counts are guarded by VILock, which the image-memory
// reclaim of any thread takes too (ImportImageOldestStrip). The library
// reads and the dialogs come through ImportPlatform, filled on Windows at
// load; the native build reads only the program's own formats.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;
struct VIRowStore;

enum { IMPORT_CHUNK_SLOTS = 32 };
// Import record type flag: the file is read through the image-format library.
enum : u32 { IMPORT_TYPE_LIBRARY = 0x80000 };
// The PhotoCD type code, which reads page 0 and asks no page.
enum { IMPORT_TYPE_PHOTOCD = 28 };
// Missing Bitmap answers and request flags.
enum { MISSING_OK = 1, MISSING_CANCEL = 2, MISSING_IGNORE = 7805 };
enum : u32 { MISSING_USE_PATH = 0x1, MISSING_FRESH = 0x2 };

// The calling thread's Missing Bitmap request: kept for the thread, so a
// remembered folder serves every later missing file of one object-file load.
struct MissingBitmapRequest {
    char mb_missing[PV_MAX_PATH];   // the path not found
    char mb_newPath[PV_MAX_PATH];   // the path the user gave
    char mb_drive[3];               // remembered drive ("C:") and folder
    char mb_dir[PV_MAX_PATH];
    i32 mb_type, mb_page;
    u32 mb_flags;                   // MISSING_USE_PATH, MISSING_FRESH
};
MissingBitmapRequest *MissingBitmapRequestGet(void);

// What import images need of the platform. Every slot has a default: no
// library (usesLibrary 0, the reads fail), a 1024 x 768 screen, missing
// files ignored, files found by FindFileExists.
struct ImportPlatform {
    // 0 native, 1 the library, 1025 the library with a page to choose.
    int (*ip_usesLibrary)(const char *path, int type, int askPage);
    // Width, height and bits from the library's header: 1, or 0 on failure.
    int (*ip_librarySize)(const char *path, i32 size[2], u32 *bits, int page);
    // Opens a library read at the wanted size (null: the file's own):
    // a reader state, or null. Rows come bottom first, 4 bytes a pixel.
    void *(*ip_libraryOpen)(const char *path, int page, const i32 *wanted, i32 *width, i32 *height);
    void (*ip_libraryRow)(void *reader, u8 **row);   // null row: skip it
    void (*ip_libraryClose)(void *reader);
    // Screen width and height in pixels.
    void (*ip_screenSize)(i32 *width, i32 *height);
    // The Missing Bitmap dialog (owner: the requesting record's view):
    // MISSING_OK, MISSING_CANCEL or MISSING_IGNORE.
    int (*ip_missingDialog)(VirtualImage *requester, MissingBitmapRequest *request);
    int (*ip_fileExists)(const char *path);
    // Status text of the requesting window ("" clears it) and its cursor.
    void (*ip_status)(VirtualImage *requester, const char *text);
    void (*ip_cursorUpdate)(VirtualImage *requester);
};
extern ImportPlatform ImportPlatformOps;
void ImportPlatformReset(void);

// Proxy quality: percent of the screen extent, 1..999 (PROXYQUAL=).
extern i32 ProxyQuality;

// ---- the table ---------------------------------------------------------------
// A zeroed record in the first empty slot (the table grows by a chunk of
// 32 slots); *handle receives slot + 1. Null after reporting -3.
VirtualImage *ImportImageAlloc(i32 *handle);
// Frees the record of a valid handle, its proxy strips and row store.
void ImportImageFree(i32 handle);
void ImportImageRelease(i32 handle);
// The record of a valid handle, or null.
VirtualImage *ImportImageRecord(i32 handle);
// The page an import record reads (library files).
i32 ImportImagePage(const VirtualImage *record);
// Slots, chunks and live records (tests and the trace).
void ImportImageTableCounts(i32 *slots, i32 *chunks, i32 *live);

// ---- opening and reading -------------------------------------------------------
// Finds the file: 0 found (path may have changed), 1 ignored, -1 cancelled.
int ImportImageLocate(VirtualImage *requester, char *path, i32 *type, i32 *page);
// Opens the file into a slot (handle <= 0: a new one): the handle, 0 when
// it failed or was ignored, -1 when cancelled. *type is a type code.
i32 ImportImageOpen(VirtualImage *requester, VirtualImage **out, char *path, i32 handle, i32 *type, i32 *page);
// Closes the reader of an opened record and frees its driver state.
void ImportImageCloseReader(VirtualImage *record);
// The reduction factor of a w x h image at `percent` of the screen
// extent along its longer side: 1, or the least f from 2 up with
// longer / f <= limit.
i32 ImportImageReduction(u32 width, u32 height, i32 percent, i32 screenWidth, i32 screenHeight);
// The proxy size of a reduction: at least one column and one row.
void ImportImageProxySize(u32 width, u32 height, i32 fx, i32 fy, u32 *proxyWidth, u32 *proxyHeight);
// Reads the proxy of a valid handle: the handle, or 0 after the handle
// was freed (a failure or Escape).
i32 ImportImageReadProxy(VirtualImage *requester, i32 handle, i32 percent);
// The reads into the proxy store: 0, -1 (Escape), -4 or a code.
int ImportImageReadNative(VirtualImage *requester, VirtualImage *record, const i32 reduction[2]);
int ImportImageReadLibrary(VirtualImage *requester, VirtualImage *record, const i32 reduction[2]);
// ImportImageOpen, then ImportImageReadProxy at ProxyQuality: the handle
// (>= 1), 0 or a negative code; the out size is the proxy's.
i32 CreateIPB(VirtualImage *requester, const char *path, i32 handle, i32 *width, i32 *height, i32 *type,
              i32 *page);

// ---- reclaim ------------------------------------------------------------------
// Among all valid records, the in-memory proxy strip with the smallest
// stamp below *stamp (lowered to it): its index and *store, or -1.
i32 ImportImageOldestStrip(VIRowStore **store, u32 *stamp);
// Clears the stamps of every proxy store.
void ImportImageResetLru(void);
// Frees an image-memory block when the flag word is set; clears the word.
void ImportReleaseStripBlock(u32 *flag, void *block);
