// vispill.h - spill files and reclaim.
//
// A spill file holds strips written out of memory, one per slot: 18 zero
// bytes, then slots of VIBlockSize bytes; slot i lies at 18 + i x
// VIBlockSize (64-bit offsets). A slot bitmap marks the slots in use (bit
// 0x80 >> (i mod 8) of byte i / 8). Nothing in the file names a strip;
// the strip's offset is the only link, and the contents mean nothing
// after the process ends.
//
// Reclaim picks the in-memory strip with the lowest LRU stamp over every
// listed row store and evicts it: an unmodified strip whose rows the
// image's file can deliver again is dropped, a strip of a write-back image
// is written into the image's file, any other is spilled. A strip that
// cannot be written out keeps its memory and its pixels.
#pragma once
#include "platform/pvbase.h"
#include "platform/fileio.h"

struct VIRowStore;
struct VirtualImage;

enum : u32 { SPILL_HEADER_BYTES = 18 };

struct VISpillFile {
    char sf_name[PV_MAX_PATH];   // full path
    PvFile sf_handle;            // PV_INVALID_FILE while closed
    u8 *sf_bitmap;               // one bit per slot, 1 = in use
    u32 sf_slotCount;
};

// The image spill file "ZMBSPILL.TMP" and the internal clipboard's.
extern VISpillFile ImageSpillFile;
extern VISpillFile ClipboardSpillFile;
// Length given at creation, and the largest length (slot count = max /
// VIBlockSize; raised to the minimum when smaller).
extern i64 SpillFileMinSize;
extern i64 SpillFileMaxSize;
// The same two of the internal clipboard's spill file.
extern i64 ClipSpillMinSize;
extern i64 ClipSpillMaxSize;
// Delete the file at exit (0: keep it and clear its archive attribute).
extern i32 SpillDeleteAtExit;

// Opens the image spill file in the temporary folder (0, or -2, -3, -4
// after showing the message); 0 at once when it is open already.
int  SpillFileCreate(void);
// Closes and deletes it (see SpillDeleteAtExit) and frees its bitmap;
// nothing when it is not open.
void SpillFileDelete(void);
// Opens (creating or reusing) `fileName` in `folder` as a spill file, all
// slots free, with the sizes of its kind (the clipboard's for
// ClipboardSpillFile, the image store's for any other); no message. 0, -2
// (system error saved), -3 or -4.
int  SpillFileOpen(VISpillFile *sf, const char *folder, const char *fileName);
// Closes a spill file, deleting it when asked, and frees its bitmap.
void SpillFileClose(VISpillFile *sf, int deleteFile);
// Sets a file's end at `length` and closes the handle in every case; 0 or -2.
int  SetFileLength(PvFile file, i64 length);

// The lowest free slot, now in use; -1 when none.
i32  SpillSlotAlloc(VIRowStore *store);
// Frees the slot at a spill offset (offsets below 18 name no slot).
void SpillSlotFree(VIRowStore *store, u64 offset);
// Writes strip i to a free slot: 0, -6 no free slot, -2. On success the
// strip is spilled and holds no block (the caller frees the old one); on
// failure it is unchanged and the slot is free again.
int  SpillWriteBlock(VIRowStore *store, u32 strip);
// Reads a strip back from `offset` into `dest`: 0, -2, -15 (short). Frees
// the slot unless access holds VIGET_BORROW; clears the spilled flag. On
// failure nothing changes.
int  SpillReadBlock(VIRowStore *store, u64 offset, u8 *dest, u32 strip, u32 access);
// Columns x0..x1 of row r of a spilled strip, read or written in place.
int  SpillReadRow(VIRowStore *store, u64 offset, u8 *buffer, u32 x0, u32 x1, u32 r);
int  SpillWriteRow(VIRowStore *store, u64 offset, const u8 *buffer, u32 x0, u32 x1, u32 r);

// Flags of reclaim.
enum VIRoomFlags : u32 {
    VIROOM_SPAREOWN       = 0x01,  // leave the calling image's own strips alone
    VIROOM_SPARECLIPBOARD = 0x40,  // leave the internal clipboard's strips alone
};
// Frees one strip block: 0 when one was freed, 1 when nothing could be.
// With SpillDisabled nothing is freed. The strip index plays no part.
int  VIMakeRoom(PvHandle window, u32 strip, u32 flags);
int  VIMakeRoomFor(VirtualImage *caller, u32 flags);
int  VISwapOutLRU(PvHandle window, u32 flags);
int  VISwapOutLRUFor(VirtualImage *caller, u32 flags);
// The in-memory strip (not on loan) with the lowest stamp strictly below
// *lowest, which it lowers; -1 when none.
i32  VIFindOldestStrip(VIRowStore *store, u32 *lowest);
// Drops strip i: its rows lose "loaded"; block, data, flags become 0.
int  VIDiscardBlock(VIRowStore *store, u32 strip);
// Writes the written rows of strip i into the image's file; on success the
// strip holds nothing and its rows lose "loaded". 0, -4, -2 or the
// operation's code (the strip then keeps its memory and rows).
int  VIWriteBackBlock(PvHandle window, u32 strip);
int  VIWriteBackBlockFor(VirtualImage *vi, u32 strip);
// On the LRU clock's wrap: shows "LRU Counter Overflow", sets every stamp
// to 0 and the clock to 1; returns 0.
u32  VIResetLRU(void);
void VIClearStamps(VIRowStore *store);
// Closes the first open image file among the listed images; 1 when one
// was closed.
int  VIReleaseFileHandle(PvHandle window);
// Allocates a work buffer, reclaiming strips and then shrinking the
// request to `minimum`, minimum / 2, ...; *size receives the size
// allocated (0 on failure).
void *AllocVIMemoryRetry(PvHandle window, size_t *size, void **out, size_t minimum, u32 flags);

// Makes sure an image's file is open through its reopen operation,
// closing other images' files while the process is out of file handles.
int  VIEnsureFileOpen(VirtualImage *vi);
