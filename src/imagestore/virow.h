// virow.h - row stores, strips and row access.
//
// A row store cuts an image into strips of whole rows, each fitting one
// block of VIBlockSize bytes. A strip is in memory, in a slot of a spill
// file (vispill.h), or absent; a row that no strip holds is blank (canvas
// colour) or still lies in the image's own file. All pixel traffic goes
// through GetVIRow and PutVIRow, a span of one row at a time; clipboard and
// import-image stores use RowStoreGetRow and RowStorePutRow.
//
// Every row store is kept in one process-wide list (under VILock) so that
// reclaim can find the least recently used strip of the whole process.
//
// A thread reading an image top to bottom may lend its spare block
// (VILendRecord) to one strip at a time. A strip on loan is never evicted;
// any store into it, or any row load that would mark a row loaded in it,
// first gives the loan back.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;
struct VISpillFile;

// Row flags (one byte per row).
enum VIRowFlags : u8 {
    VIROW_LOADED  = 0x01,   // the row's pixels lie in its strip
    VIROW_WRITTEN = 0x02,   // stored since the image was last saved
    VIROW_BLANK   = 0x08,   // canvas colour only; nothing holds it
};

// Strip flags.
enum VIStripFlags : u8 {
    VISTRIP_MODIFIED = 0x01,  // must be written out before its memory is reused
    VISTRIP_SPILLED  = 0x02,  // vs_offset names its spill slot
    VISTRIP_ONLOAN   = 0x04,  // vs_block is a thread's lent block
};

struct VIStrip {
    void *vs_block;         // the image-memory block it owns (null: none)
    u8   *vs_data;          // its pixels while in memory (the block)
    u64   vs_offset;        // byte offset of its slot while spilled
    u32   vs_stamp;         // least-recently-used stamp (0: oldest)
    u8    vs_flags;         // VIStripFlags
};

// Kinds of row store, the order in which reclaim visits them.
enum VIStoreKind : u32 {
    VISTORE_NONE      = 0,  // not listed
    VISTORE_IMAGE     = 1,  // an image's own rows (owner: its record)
    VISTORE_MASK      = 2,  // an image's fill-tool mask (owner: that image)
    VISTORE_CLIPBOARD = 3,  // the internal clipboard's image
    VISTORE_IMPORT    = 4,  // an import image
};

struct VIRowStore {
    u32 rs_width;            // pixels per row
    u32 rs_height;           // rows
    u32 rs_bytesPerPixel;
    u32 rs_rowBytes;         // width x bytes per pixel
    VISpillFile *rs_spill;   // the spill file of its spilled strips
    u8 *rs_rowFlags;         // VIRowFlags, one per row
    VIStrip *rs_strips;
    u32 rs_stripCount;       // ceil(height / rows per strip)
    u32 rs_rowsPerStrip;     // VIBlockSize / row bytes
    // The process-wide list of stores.
    u32 rs_kind;             // VIStoreKind
    VirtualImage *rs_owner;
    VIRowStore *rs_prev, *rs_next;
};

// A thread's spare strip block and the strip it is lent to.
struct VILendRecord {
    void *lr_block;          // the spare block (null: none yet)
    u8 *lr_data;
    VIStrip *lr_borrower;    // the strip holding it (null: none)
    VIStrip lr_saved;        // the borrower's fields before the loan
    VILendRecord *lr_next;   // list of records with a borrower
};

// Process-wide LRU clock (starts at 1).
extern u32 VILruClock;
// Switches of the row loops that read a whole image in order.
extern i32 VIDirectRead;          // adds VIGET_DIRECT
extern i32 VISequentialLend;      // adds VIGET_BORROW
extern i32 VISequentialUncached;  // adds VIGET_UNCACHED

enum VIGetFlags : u32 {
    VIGET_UNCACHED = 0x001,   // read a row in the file straight into the buffer
    VIGET_DIRECT   = 0x002,   // read a spilled span straight from the spill file
    VIGET_BORROW   = 0x200,   // use the thread's spare block; keep spill slots
};
enum VIPutFlags : u32 {
    VIPUT_DIRECT      = 0x002,  // write a spilled span straight into the spill file
    VIPUT_DISPLAYONLY = 0x020,  // store nothing; only push to the screen
    VIPUT_NODISPLAY   = 0x040,  // do not push to the screen
    VIPUT_COPYROW     = 0x080,  // write-back image: hand the driver a copy
    VIPUT_NOMARK      = 0x100,  // leave the row unwritten and the image unmodified
};

// Span access to an image (window: its edit window or view). Results: 0,
// -4 no record, -7 no memory, -2 spill file error, -15 spill file short,
// or the image-file operation's code. Callers guarantee
// 0 <= x0 <= x1 < width and y < height.
int GetVIRow(PvHandle window, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);
int PutVIRow(PvHandle window, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);
// The same on a record; `window` only receives the screen push.
int VIRecordGetRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);
int VIRecordPutRow(VirtualImage *vi, PvHandle window, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);

// In-place access to a resident span, for a caller that holds VILock from
// the look-up to the mark: the bytes of columns x0.. of row y when the row
// is loaded in a strip that is in memory and not on loan, else null (the
// caller then goes through VIRecordGetRow and VIRecordPutRow). After
// changing the span the caller marks the row stored, as VIRecordPutRow's
// store would (flags: VIPUT_NOMARK), and pushes it to the screen itself.
u8  *VIRecordResidentSpan(VirtualImage *vi, u32 x0, u32 y);
void VIRecordSpanStored(VirtualImage *vi, u32 y, u32 flags);

// Mode 1 lends the thread's spare block to strip S (allocating it first);
// mode 0 (S null) ends the loan and frees the spare block; other modes do
// nothing. 0 or -7.
int VILendBlock(PvHandle window, VILendRecord *lend, VIStrip *strip, int mode);
int VILendBlockFor(VirtualImage *caller, VILendRecord *lend, VIStrip *strip, int mode);
// The calling thread's lend record.
VILendRecord *VIThreadLendRecord(void);

// Fills `count` pixels with the image's canvas colour (alpha 0).
void VIFillBlankRow(const VirtualImage *vi, u8 *buffer, u32 count);
// After a save: clears every strip's modified flag, every row's written
// flag and the image's modified view flag.
void VIClearModified(VirtualImage *vi);
// Frees every strip's block or spill slot; zeroes strips (stamps stay)
// and row flags.
void VIFreeImageBlocks(VirtualImage *vi);
// Equips (on = 1) the image's own row store from the record's width,
// height and bytes per pixel, on the image spill file, or frees it (0).
// 0, -3 no memory, -5 a row does not fit a strip block.
int VIRowStoreSetup(VirtualImage *vi, int on);

// Clipboard and import-image stores on the clipboard spill file. Mode 1
// fills the store (bytes per pixel 0 becomes 4) and lists it as an import
// image; mode 0 frees its strips and arrays. 0, -3 or -5.
int  RowStoreInit(VIRowStore *store, u32 width, u32 height, int mode);
// Lists a store under a kind and owner, or moves it to another kind;
// kind VISTORE_NONE takes it off the list.
void RowStoreSetKind(VIRowStore *store, u32 kind, VirtualImage *owner);
void RowStoreFreeStrips(VIRowStore *store);
int  RowStoreGetRow(PvHandle window, VIRowStore *store, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);
int  RowStorePutRow(PvHandle window, VIRowStore *store, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);

// The first listed store (caller holds VILock); follow rs_next.
VIRowStore *VIRowStoreListHead(void);
// Stamps a strip as just used (advances the clock when needed).
void VITouchStrip(VIStrip *strip);
