// vispill.cpp - spill files, slots, eviction and reclaim.
#include "imagestore/vispill.h"
#include "imagestore/vihooks.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vios.h"
#include "imagestore/virow.h"
#include "platform/sysapi.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/threaddata.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

// Frees memory by evicting image strips, and keeps the pixels of those that cannot be re-read in a
// temporary file divided into slots. A failed allocation asks for room; the search picks the strip
// with the lowest stamp, and that strip is dropped, written into its image's file or spilled,
// after which its block is freed. Spilled pixels are read back later by offset. Slot bitmaps,
// strips and the LRU clock are shared, so code that changes them holds VILockGuard, which must
// allow nesting because these functions call one another while holding it. Spilling needs an
// opened spill file, since without a bitmap no slot can be claimed.
VISpillFile ImageSpillFile = { "", PV_INVALID_FILE, nullptr, 0 };
VISpillFile ClipboardSpillFile = { "", PV_INVALID_FILE, nullptr, 0 };
i64 SpillFileMinSize = 262144;
i64 SpillFileMaxSize = 2147483647;
i64 ClipSpillMinSize = 262144;
i64 ClipSpillMaxSize = 2147483647;
i32 SpillDeleteAtExit = 1;

static const char ImageSpillName[] = "ZMBSPILL.TMP";

// Null counts as closed too, so a zero-filled record is treated like one holding PV_INVALID_FILE.
static bool HandleValid(PvFile f)
{
    return f != PV_INVALID_FILE && f != nullptr;
}

// ==== the file ===============================================================

int SetFileLength(PvFile file, i64 length)
{
    int e = PV_OK;
    // FileSetEnd works at the current position, so the seek must come first; a failed seek skips
    // it and leaves the length alone.
    if (FileSeek(file, length, FSEEK_SET) < 0 || !FileSetEnd(file))
        e = SaveLastError(PV_ERR_SYSTEM);
    // The handle is gone after this even on success, which is why SpillFileOpen has to open the
    // file a second time.
    FileClose(file);
    return e;
}

// Runs in two stages: create the file, write its header and set its length, then reopen it and
// build an empty bitmap. The handle is stored last, so a failure at any stage leaves the record
// closed. An already open file returns at once and keeps its slots.
int SpillFileOpen(VISpillFile *sf, const char *folder, const char *fileName)
{
    VILockGuard lock;
    if (HandleValid(sf->sf_handle))
        return PV_OK;
    int n = std::snprintf(sf->sf_name, sizeof sf->sf_name, "%s%s", folder, fileName);
    // A result equal to the buffer size is already a truncated path, because the terminating zero
    // needs one byte. errno is set by hand since no system call has failed here.
    if (n < 0 || n >= (int)sizeof sf->sf_name) {
        errno = ENAMETOOLONG;
        return SaveLastError(PV_ERR_SYSTEM);
    }
    PvFile h = FileOpen(sf->sf_name, FOPEN_READWRITE | FOPEN_CREATE, 0);
    if (!HandleValid(h))
        return SaveLastError(PV_ERR_SYSTEM);
    static const u8 zeros[SPILL_HEADER_BYTES] = { 0 };
    if (FileWrite(h, zeros, sizeof zeros) != sizeof zeros) {
        // The error is saved before FileClose, which could otherwise replace it.
        SaveLastError(0);
        FileClose(h);
        return PV_ERR_SYSTEM;
    }
    // The record's address alone decides which pair of size limits applies.
    const bool clip = sf == &ClipboardSpillFile;
    const i64 minSize = clip ? ClipSpillMinSize : SpillFileMinSize;
    // A reference, so raising the maximum below changes the global setting and not just a local
    // copy.
    i64 &maxSize = clip ? ClipSpillMaxSize : SpillFileMaxSize;
    // This has its own return code so that SpillFileCreate can tell a failed length from other
    // system errors and show a different message.
    if (SetFileLength(h, minSize) != PV_OK)
        return PV_ERR_REPORTED;
    h = FileOpen(sf->sf_name, FOPEN_READWRITE, 0);
    if (!HandleValid(h))
        return SaveLastError(PV_ERR_SYSTEM);
    if (maxSize < minSize)
        maxSize = minSize;
    // With a maximum of 10 blocks this gives 10 slots. The cap keeps each slot number within i32,
    // where SpillSlotAlloc uses -1 for none.
    i64 slots = maxSize / VIBlockSize;
    if (slots > 0x7FFFFFFF)
        slots = 0x7FFFFFFF;
    // Rounds up to whole bytes and adds one: 10 slots take 17 / 8 + 1 = 3 bytes. With 0 slots one
    // byte is still requested.
    u8 *bitmap = (u8 *)MemCalloc(((size_t)slots + 7) / 8 + 1, 1);
    if (!bitmap) {
        FileClose(h);
        return PV_ERR_NOMEM;
    }
    // SpillEnsureOpen and SpillFileOpen both test the handle only, so a bitmap may remain from
    // earlier use and is released before being replaced.
    MemFree(sf->sf_bitmap);
    sf->sf_bitmap = bitmap;
    sf->sf_slotCount = (u32)slots;
    sf->sf_handle = h;
    return PV_OK;
}

void SpillFileClose(VISpillFile *sf, int deleteFile)
{
    VILockGuard lock;
    if (HandleValid(sf->sf_handle))
        FileClose(sf->sf_handle);
    // The name is left in place, but with the bitmap gone SpillSlotAlloc and SpillSlotFree do
    // nothing until SpillFileOpen runs again.
    sf->sf_handle = PV_INVALID_FILE;
    if (sf->sf_name[0]) {
        if (deleteFile)
            FileDelete(sf->sf_name);
        else
            VIOsClearArchive(sf->sf_name);
    }
    MemFree(sf->sf_bitmap);
    sf->sf_bitmap = nullptr;
    sf->sf_slotCount = 0;
}

// The thread's saved system error as text.
static void SavedErrorText(char *out, size_t size)
{
    // Uses the text for the saved code when there is one, else falls back to errno; callers that
    // fail without a system call therefore set errno first.
    u32 code = ThreadDataGet()->td_savedError;
    if (!code || !SysErrorText(code, out, size))
        std::snprintf(out, size, "%s", std::strerror(errno));
}

int SpillFileCreate(void)
{
    VILockGuard lock;
    if (HandleValid(ImageSpillFile.sf_handle))
        return PV_OK;
    char folder[PV_MAX_PATH];
    int e;
    if (!VIOsTempFolder(folder, sizeof folder)) {
        errno = ENOENT;
        e = SaveLastError(PV_ERR_SYSTEM);
        // SpillFileOpen was not reached, so the bare file name is stored for the message below to
        // show.
        std::snprintf(ImageSpillFile.sf_name, sizeof ImageSpillFile.sf_name, "%s", ImageSpillName);
    } else {
        e = SpillFileOpen(&ImageSpillFile, folder, ImageSpillName);
    }
    char text[256];
    switch (e) {
    case PV_OK:
        break;
    case PV_ERR_REPORTED:   // setting the length failed
        SavedErrorText(text, sizeof text);
        MessageBoxF(nullptr, nullptr, 0, "%s\n%s", text, Msg(MSG_VI_SPILL_MIN_TOO_LARGE));
        return -4;
    case PV_ERR_NOMEM:
        MessageBoxF(nullptr, nullptr, 0, "%s\n%s", Msg(MSG_ERR_NOMEM), Msg(MSG_VI_SPILL_NO_STATUS));
        return PV_ERR_NOMEM;
    default:
        SavedErrorText(text, sizeof text);
        MessageBoxF(nullptr, nullptr, 0, "%s '%s'", text, ImageSpillFile.sf_name);
        return PV_ERR_SYSTEM;
    }
    return PV_OK;
}

void SpillFileDelete(void)
{
    VILockGuard lock;
    // Once closed, a second call does nothing, so the file is not deleted or touched twice.
    if (!HandleValid(ImageSpillFile.sf_handle))
        return;
    SpillFileClose(&ImageSpillFile, SpillDeleteAtExit);
}

// ==== slots ==================================================================

i32 SpillSlotAlloc(VIRowStore *rs)
{
    VILockGuard lock;
    VISpillFile *sf = rs->rs_spill;
    if (!sf || !sf->sf_bitmap)
        return -1;
    // First-fit search: full bytes are skipped whole, and within a byte the highest bit is the
    // lowest slot. Slot 10 is byte 1, mask 0x80 >> 2 = 0x20.
    for (u32 byte = 0; byte * 8 < sf->sf_slotCount; byte++) {
        u8 b = sf->sf_bitmap[byte];
        if (b == 0xFF)
            continue;
        for (u32 bit = 0; bit < 8; bit++) {
            u32 slot = byte * 8 + bit;
            // The last byte can hold bits past the end: with 10 slots, bits 2 to 7 of byte 1 name
            // no slot and must not be handed out.
            if (slot >= sf->sf_slotCount)
                return -1;
            if (!(b & (0x80 >> bit))) {
                sf->sf_bitmap[byte] = (u8)(b | (0x80 >> bit));
                return (i32)slot;
            }
        }
    }
    return -1;
}

void SpillSlotFree(VIRowStore *rs, u64 offset)
{
    VILockGuard lock;
    VISpillFile *sf = rs->rs_spill;
    // An offset of 0 is what a strip without a slot carries, so freeing it is harmless.
    if (offset < SPILL_HEADER_BYTES || !sf || !sf->sf_bitmap)
        return;
    // The division rounds down, so an offset anywhere inside a slot frees that slot.
    u64 slot = (offset - SPILL_HEADER_BYTES) / VIBlockSize;
    if (slot >= sf->sf_slotCount)
        return;
    sf->sf_bitmap[slot / 8] &= (u8)~(0x80 >> (slot % 8));
}

static u64 SlotOffset(u32 slot)
{
    return SPILL_HEADER_BYTES + (u64)slot * VIBlockSize;
}

// Opens the store's spill file by name when its handle is closed.
static int SpillEnsureOpen(VISpillFile *sf)
{
    if (!sf)
        return PV_ERR_SYSTEM;
    if (HandleValid(sf->sf_handle))
        return PV_OK;
    // Opens without FOPEN_CREATE: an empty new file would hold none of the strips whose offsets
    // point into it.
    PvFile h = sf->sf_name[0] ? FileOpen(sf->sf_name, FOPEN_READWRITE, 0) : PV_INVALID_FILE;
    if (!HandleValid(h))
        return SaveLastError(PV_ERR_SYSTEM);
    sf->sf_handle = h;
    return PV_OK;
}

static void Activity(int code)
{
    if (VISpillActivityHook)
        VISpillActivityHook(code);
}

// Moves `count` bytes at `offset`: reads into `in` or writes `out`.
// Returns the bytes moved, or -1 when positioning failed.
static i64 Transfer(VISpillFile *sf, u64 offset, u8 *in, const u8 *out, size_t count)
{
    // A failed seek returns before the activity hook is called, so each non-zero code is followed
    // by a 0.
    if (FileSeek(sf->sf_handle, (i64)offset, FSEEK_SET) < 0)
        return -1;
    // A non-null `in` selects reading, reported as 2; writing is reported as 1.
    Activity(in ? 2 : 1);
    size_t n = in ? FileRead(sf->sf_handle, in, count) : FileWrite(sf->sf_handle, out, count);
    Activity(0);
    return (i64)n;
}

int SpillWriteBlock(VIRowStore *rs, u32 idx)
{
    VILockGuard lock;
    VIStrip *s = &rs->rs_strips[idx];
    i32 slot = SpillSlotAlloc(rs);
    if (slot < 0)
        return PV_ERR_SPILLFULL;
    u64 offset = SlotOffset((u32)slot);
    int e = SpillEnsureOpen(rs->rs_spill);
    // The full strip size is used even for a last strip with fewer rows, so its buffer must be
    // that large too. SpillReadBlock uses the same count.
    size_t count = (size_t)rs->rs_rowsPerStrip * rs->rs_rowBytes;
    // A short write counts as a failure, as does the -1 of a failed seek.
    if (e == PV_OK && Transfer(rs->rs_spill, offset, nullptr, s->vs_data, count) != (i64)count)
        e = SaveLastError(PV_ERR_SYSTEM);
    if (e) {
        // The strip keeps its memory; the slot is not left claimed.
        SpillSlotFree(rs, offset);
        return e;
    }
    // The block is only forgotten here, not freed; EvictStrip saved the pointer beforehand and
    // frees it after success.
    s->vs_block = nullptr;
    s->vs_data = nullptr;
    s->vs_offset = offset;
    s->vs_flags |= VISTRIP_SPILLED;
    return PV_OK;
}

int SpillReadBlock(VIRowStore *rs, u64 offset, u8 *dest, u32 idx, u32 access)
{
    VILockGuard lock;
    VIStrip *s = &rs->rs_strips[idx];
    int e = SpillEnsureOpen(rs->rs_spill);
    if (e)
        return e;
    size_t count = (size_t)rs->rs_rowsPerStrip * rs->rs_rowBytes;
    i64 n = Transfer(rs->rs_spill, offset, dest, nullptr, count);
    // A failed seek and a short read are reported apart: only the first saves a system error.
    if (n < 0)
        return SaveLastError(PV_ERR_SYSTEM);
    if (n != (i64)count)
        return PV_ERR_EOF;
    // A borrowing read keeps the slot and the offset, so the copy in the file can still be found.
    // Otherwise the slot may be reused at once, and the offset must be forgotten with it.
    if (!(access & VIGET_BORROW)) {
        SpillSlotFree(rs, offset);
        s->vs_offset = 0;
    }
    s->vs_flags &= (u8)~VISTRIP_SPILLED;
    return PV_OK;
}

int SpillReadRow(VIRowStore *rs, u64 offset, u8 *buffer, u32 x0, u32 x1, u32 r)
{
    VILockGuard lock;
    int e = SpillEnsureOpen(rs->rs_spill);
    if (e)
        return e;
    // Here r counts from the strip's first row, not the image's. With offset 18, 300 bytes per
    // row, 3 per pixel, r = 2 and x0 = 10, the position is 18 + 600 + 30 = 648.
    u64 at = offset + (u64)r * rs->rs_rowBytes + (u64)x0 * rs->rs_bytesPerPixel;
    // x1 is included: columns 10 to 19 at 3 bytes per pixel give 30 bytes.
    size_t count = (size_t)(x1 - x0 + 1) * rs->rs_bytesPerPixel;
    i64 n = Transfer(rs->rs_spill, at, buffer, nullptr, count);
    if (n < 0)
        return SaveLastError(PV_ERR_SYSTEM);
    return n == (i64)count ? PV_OK : PV_ERR_EOF;
}

int SpillWriteRow(VIRowStore *rs, u64 offset, const u8 *buffer, u32 x0, u32 x1, u32 r)
{
    VILockGuard lock;
    int e = SpillEnsureOpen(rs->rs_spill);
    if (e)
        return e;
    u64 at = offset + (u64)r * rs->rs_rowBytes + (u64)x0 * rs->rs_bytesPerPixel;
    size_t count = (size_t)(x1 - x0 + 1) * rs->rs_bytesPerPixel;
    if (Transfer(rs->rs_spill, at, nullptr, buffer, count) != (i64)count)
        return SaveLastError(PV_ERR_SYSTEM);
    return PV_OK;
}

// ==== eviction ===============================================================

static u32 StripRows(const VIRowStore *rs, u32 idx)
{
    // The last strip may be short: with height 100 and 32 rows per strip, strip 3 starts at row 96
    // and has 4 rows. The index must name an existing strip, or the unsigned subtraction below
    // wraps.
    u32 first = idx * rs->rs_rowsPerStrip;
    u32 rows = rs->rs_height - first;
    return rows < rs->rs_rowsPerStrip ? rows : rs->rs_rowsPerStrip;
}

int VIDiscardBlock(VIRowStore *rs, u32 idx)
{
    VILockGuard lock;
    VIStrip *s = &rs->rs_strips[idx];
    u32 first = idx * rs->rs_rowsPerStrip, rows = StripRows(rs, idx);
    // Row flags are indexed by image row, so the strip's range is cleared; without this the rows
    // would still count as loaded with no memory behind them.
    for (u32 y = first; y < first + rows; y++)
        rs->rs_rowFlags[y] &= (u8)~VIROW_LOADED;
    s->vs_block = nullptr;
    s->vs_data = nullptr;
    s->vs_offset = 0;
    s->vs_flags = 0;
    return PV_OK;
}

// Retries the reopen as long as the process is out of handles and another image's file can be
// closed, one file per round. An image without a reopen operation counts as ready.
int VIEnsureFileOpen(VirtualImage *vi)
{
    const VIFormatRowOps *ops = vi->vi_rowOps;
    if (!ops || !ops->vr_reopen)
        return PV_OK;
    for (;;) {
        // Cleared so that an EMFILE left by an earlier call is not taken for the result of this
        // one.
        errno = 0;
        int e = ops->vr_reopen(vi);
        if (e == PV_OK)
            return PV_OK;
        if (e != PV_ERR_SYSTEM || errno != EMFILE || !VIReleaseFileHandle(nullptr))
            return e;
    }
}

int VIWriteBackBlockFor(VirtualImage *vi, u32 idx)
{
    if (!vi)
        return PV_ERR_REPORTED;
    VILockGuard lock;
    // The file may have been closed by VIReleaseFileHandle to gain a handle, so it is reopened
    // before writing.
    if (VIEnsureFileOpen(vi) != PV_OK)
        return PV_ERR_SYSTEM;
    const VIFormatRowOps *ops = vi->vi_rowOps;
    if (!ops || !ops->vr_writeRow)
        return PV_ERR_BADTYPE;
    VIRowStore *rs = &vi->vi_rowStore;
    VIStrip *s = &rs->rs_strips[idx];
    u32 first = idx * rs->rs_rowsPerStrip, rows = StripRows(rs, idx);
    for (u32 r = 0; r < rows; r++) {
        // Rows without the written flag are skipped, as they hold nothing new for the file.
        if (!(rs->rs_rowFlags[first + r] & VIROW_WRITTEN))
            continue;
        Activity(1);
        int e = ops->vr_writeRow(vi, s->vs_data + (size_t)r * rs->rs_rowBytes, 0, rs->rs_width - 1, first + r);
        Activity(0);
        // A failed row keeps the whole strip in memory with every row
        // still loaded: nothing of it is lost, the file has it twice at
        // most.
        if (e)
            return e;
    }
    // Runs only after the last row was written, so an error above never leaves a strip with some
    // rows unloaded.
    for (u32 r = 0; r < rows; r++)
        rs->rs_rowFlags[first + r] &= (u8)~VIROW_LOADED;
    s->vs_block = nullptr;
    s->vs_data = nullptr;
    s->vs_offset = 0;
    s->vs_flags = 0;
    return PV_OK;
}

int VIWriteBackBlock(PvHandle window, u32 idx)
{
    return VIWriteBackBlockFor(VIRecordFromWindow(window), idx);
}

i32 VIFindOldestStrip(VIRowStore *rs, u32 *lowest)
{
    if (!rs || !rs->rs_strips)
        return -1;
    i32 found = -1;
    for (u32 i = 0; i < rs->rs_stripCount; i++) {
        const VIStrip *s = &rs->rs_strips[i];
        // The comparison is strict, so the first strip wins a tie. With *lowest 7 and stamps 9, 4,
        // 4 the result is index 1 and *lowest becomes 4; a following store must then beat 4, which
        // lets one variable find the minimum over several stores.
        if (s->vs_block && !(s->vs_flags & VISTRIP_ONLOAN) && s->vs_stamp < *lowest) {
            *lowest = s->vs_stamp;
            found = (i32)i;
        }
    }
    return found;
}

// Writes out or drops strip i of a store and frees its block; 0, or 1
// when it could not be written (the strip is unchanged then).
static int EvictStrip(VIRowStore *rs, u32 idx)
{
    VIStrip *s = &rs->rs_strips[idx];
    // Saved first because each way of evicting sets vs_block to null.
    void *block = s->vs_block;
    int e;
    if (rs->rs_kind == VISTORE_IMAGE && rs->rs_owner) {
        VirtualImage *vi = rs->rs_owner;
        // Rows can be dropped only when the image's file can deliver
        // them again at random; without row input there is no such file.
        bool reread = !(vi->vi_typeFlags & (VITYPE_SEQUENTIAL | VITYPE_NORANDOM))
                      && vi->vi_rowOps && vi->vi_rowOps->vr_readRow;
        // Unmodified rows that can be re-read cost no write at all. The others go to the image's
        // own file if it takes write-back, else to the spill file.
        if (!(s->vs_flags & VISTRIP_MODIFIED) && reread)
            e = VIDiscardBlock(rs, idx);
        else if (vi->vi_typeFlags & VITYPE_WRITEBACK)
            e = VIWriteBackBlockFor(vi, idx);
        else
            e = SpillWriteBlock(rs, idx);
    } else {
        e = SpillWriteBlock(rs, idx);
    }
    if (e) {
        VITrace("VISwapOutLRU(): strip %u not written out, code %d", idx, e);
        return 1;
    }
    FreeVIMemory(block);
    return 0;
}

int VISwapOutLRUFor(VirtualImage *caller, u32 flags)
{
    VILockGuard lock;
    // Starting at the clock means that a strip stamped with the current value does not qualify as
    // a candidate and can only become the fallback.
    u32 lowest = VILruClock;
    VIRowStore *cand = nullptr, *fallback = nullptr;
    i32 ci = -1, fi = -1;
    auto consider = [&](VIRowStore *rs) {
        i32 i = VIFindOldestStrip(rs, &lowest);
        if (i >= 0) {
            cand = rs;
            ci = i;
        }
    };
    // Without a calling image, neither image nor mask strips are considered, only those of the
    // clipboard and import stores.
    if (caller) {
        for (VIRowStore *rs = VIRowStoreListHead(); rs; rs = rs->rs_next) {
            if (rs->rs_kind != VISTORE_IMAGE)
                continue;
            // Masks are examined before the spare-own test, so the caller's masks can be evicted
            // even when its image strips are spared.
            for (VIRowStore *m = VIRowStoreListHead(); m; m = m->rs_next)
                if (m->rs_kind == VISTORE_MASK && m->rs_owner == rs->rs_owner)
                    consider(m);
            if (rs->rs_owner == caller && (flags & VIROOM_SPAREOWN))
                continue;
            for (u32 i = 0; i < rs->rs_stripCount; i++) {
                const VIStrip *s = &rs->rs_strips[i];
                if (!s->vs_block || (s->vs_flags & VISTRIP_ONLOAN))
                    continue;
                if (s->vs_stamp < lowest) {
                    lowest = s->vs_stamp;
                    cand = rs;
                    ci = (i32)i;
                } else if (!cand) {
                    // Remembers a strip that is not older than the limit, for use only if no store
                    // yields a real candidate; later ones replace earlier ones.
                    fallback = rs;
                    fi = (i32)i;
                }
            }
        }
    }
    for (VIRowStore *rs = VIRowStoreListHead(); rs; rs = rs->rs_next)
        if (rs->rs_kind == VISTORE_CLIPBOARD && !(flags & VIROOM_SPARECLIPBOARD))
            consider(rs);
    for (VIRowStore *rs = VIRowStoreListHead(); rs; rs = rs->rs_next)
        if (rs->rs_kind == VISTORE_IMPORT)
            consider(rs);
    if (!cand) {
        if (!fallback)
            return 1;
        cand = fallback;
        ci = fi;
    }
    return EvictStrip(cand, (u32)ci);
}

int VISwapOutLRU(PvHandle window, u32 flags)
{
    return VISwapOutLRUFor(VIRecordFromWindow(window), flags);
}

int VIMakeRoomFor(VirtualImage *caller, u32 flags)
{
    if (SpillDisabled == 1)
        return 1;
    // One call evicts at most one strip, so callers needing more room must call again.
    return VISwapOutLRUFor(caller, flags);
}

int VIMakeRoom(PvHandle window, u32, u32 flags)
{
    return VIMakeRoomFor(VIRecordFromWindow(window), flags);
}

void VIClearStamps(VIRowStore *rs)
{
    if (!rs || !rs->rs_strips)
        return;
    VILockGuard lock;
    for (u32 i = 0; i < rs->rs_stripCount; i++)
        rs->rs_strips[i].vs_stamp = 0;
}

u32 VIResetLRU(void)
{
    VILockGuard lock;
    MessageBoxF(nullptr, nullptr, 0, "%s", Msg(MSG_VI_LRU_OVERFLOW));
    // A clock of 1 lies above the zeroed stamps, so the strict comparison in the search still
    // finds them. Their former order is lost, and ties go to the first strip met.
    VILruClock = 1;
    for (VIRowStore *rs = VIRowStoreListHead(); rs; rs = rs->rs_next)
        VIClearStamps(rs);
    return 0;
}

int VIReleaseFileHandle(PvHandle)
{
    VILockGuard lock;
    for (VIRowStore *rs = VIRowStoreListHead(); rs; rs = rs->rs_next) {
        if (rs->rs_kind != VISTORE_IMAGE)
            continue;
        VirtualImage *vi = rs->rs_owner;
        if (!vi)
            return 0;
        if (!VIFileIsOpen(vi))
            continue;
        // The format's own close operation is preferred, so that its state is closed along with
        // the file.
        if (vi->vi_rowOps && vi->vi_rowOps->vr_close)
            vi->vi_rowOps->vr_close(vi);
        else
            FileClose(vi->vi_file);
        vi->vi_file = PV_INVALID_FILE;
        return 1;
    }
    return 0;
}

// ==== work buffers ===========================================================

void *AllocVIMemoryRetry(PvHandle window, size_t *size, void **out, size_t minimum, u32 flags)
{
    VirtualImage *caller = VIRecordFromWindow(window);
    VILockGuard lock;
    // `cur` is the size being tried; `step` is the value halved once the minimum has failed as
    // well.
    size_t cur = *size, step = minimum;
    int failures = 0, fallbackSteps = 0, meterLeft = 0;
    void *p = nullptr;
    while (cur != 0) {
        p = AllocVIMemory(cur, out, flags);
        if (p)
            break;
        if (failures++ == 0) {
            if (VIStatusTextHook)
                VIStatusTextHook(window, Msg(MSG_VI_ALLOCATING));
            if (VIProgressHook)
                VIProgressHook(window, VIPROGRESS_START, 5);
            meterLeft = 5;
        } else if (VIProgressHook) {
            // The total is unknown, so the meter runs in rounds: after a start, four failures
            // advance it and the fifth starts it again.
            if (--meterLeft <= 0) {
                VIProgressHook(window, VIPROGRESS_START, 5);
                meterLeft = 5;
            } else {
                VIProgressHook(window, VIPROGRESS_STEP, 0);
            }
        }
        // Each success retries the same size. The first stage spares the caller's own image
        // strips; the second, at the minimum size, allows them too; later stages no longer evict.
        if (fallbackSteps <= 1 &&
            VIMakeRoomFor(caller, fallbackSteps == 0 ? (u32)VIROOM_SPAREOWN : 0u) == 0)
            continue;
        // For a size of 1000 and a minimum of 400, the sizes tried are 1000, 400, 200, 100 and so
        // on down to 1; then `cur` becomes 0 and the loop ends in failure. With a minimum of 0 the
        // full size is kept for the second stage, and the next step ends the loop.
        if (++fallbackSteps == 1) {
            if (minimum)
                cur = minimum;
        } else {
            step /= 2;
            cur = step;
        }
    }
    // Status text and meter are reset only if a failure had started them.
    if (failures) {
        if (VIProgressHook)
            VIProgressHook(window, VIPROGRESS_END, 0);
        if (VIStatusTextHook)
            VIStatusTextHook(window, "");
    }
    *size = p ? cur : 0;
    return p;
}
