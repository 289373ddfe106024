// virow.cpp - row stores, strips, lend records and row access.
#include "imagestore/virow.h"
#include "platform/threadexit.h"
#include "imagestore/vihooks.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vios.h"
#include "imagestore/vispill.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/threaddata.h"
#include <cstring>
#include <vector>

// Keeps pixels in strips of whole rows and serves them span by span. An access picks the strip and
// looks at its state; where needed, StripGetMemory finds a block, StripReadBack restores spilled
// pixels and ReadFileRow fetches a row from the image's file. The store list, the LRU clock and
// the active loans are shared by the whole process, so the read and store paths work under VILock.
// A store must be set up before its rows are accessed, and a strip's loan must end before a
// lasting change to its fields.
u32 VILruClock = 1;
i32 VIDirectRead = 0;
i32 VISequentialLend = 1;
i32 VISequentialUncached = 0;

// ==== the list of row stores =================================================

static VIRowStore *StoreHead, *StoreTail;

VIRowStore *VIRowStoreListHead(void)
{
    return StoreHead;
}

// The kind doubles as the "is listed" mark, so unlinking a store that is not listed does nothing.
// When a neighbour is missing, the list's head or tail is changed in its place.
static void StoreUnlink(VIRowStore *rs)
{
    if (rs->rs_kind == VISTORE_NONE)
        return;
    (rs->rs_prev ? rs->rs_prev->rs_next : StoreHead) = rs->rs_next;
    (rs->rs_next ? rs->rs_next->rs_prev : StoreTail) = rs->rs_prev;
    rs->rs_prev = rs->rs_next = nullptr;
    rs->rs_kind = VISTORE_NONE;
}

// Unlinking first makes this serve both for listing and for changing kind; a store that is already
// listed moves to the tail. VILock is also held by callers such as VIRowStoreSetup, so the lock
// has to allow the same thread to take it again.
void RowStoreSetKind(VIRowStore *rs, u32 kind, VirtualImage *owner)
{
    VILockGuard lock;
    StoreUnlink(rs);
    rs->rs_owner = owner;
    if (kind == VISTORE_NONE)
        return;
    rs->rs_kind = kind;
    rs->rs_prev = StoreTail;
    rs->rs_next = nullptr;
    (StoreTail ? StoreTail->rs_next : StoreHead) = rs;
    StoreTail = rs;
}

// ==== LRU ====================================================================

void VITouchStrip(VIStrip *s)
{
    // A strip that already has the newest stamp costs nothing, so a run of accesses to one strip
    // moves the clock once. With the clock at 1, a strip stamped 0 takes stamp 2; touching it
    // again changes nothing, and the next other strip takes 3.
    if (s->vs_stamp >= VILruClock)
        return;
    // The clock has wrapped to 0, which would make new stamps look older than existing ones, so
    // the stamp comes from VIResetLRU instead.
    if (++VILruClock == 0)
        s->vs_stamp = VIResetLRU();
    else
        s->vs_stamp = VILruClock;
}

// ==== lend records ===========================================================

static VILendRecord *ActiveLends;   // records whose spare block is lent

// Each thread's record lives on the heap, not in thread-local storage, so
// that it stays valid in ActiveLends until the thread's exit hook has given
// its loan back and freed its block.
static thread_local VILendRecord *ThreadLend;

static void ThreadLendExit(void *value)
{
    VILendRecord *L = (VILendRecord *)value;
    // Mode 0 both returns the borrower's own fields and frees the spare block. This must come
    // before MemFree, or ActiveLends would keep a pointer to a freed record.
    if (L->lr_block || L->lr_borrower)
        VILendBlockFor(nullptr, L, nullptr, 0);
    MemFree(L);
}

// Creates the record on the thread's first call. If memory runs out the result is null and the
// next call tries again; VILendBlockFor turns a null record into PV_ERR_NOVIMEM in mode 1.
VILendRecord *VIThreadLendRecord(void)
{
    if (!ThreadLend) {
        VILendRecord *L = (VILendRecord *)MemCalloc(1, sizeof(VILendRecord));
        if (L && !ThreadAtExit(ThreadLendExit, L))
            VITrace("VIThreadLendRecord(): no thread exit hook");
        ThreadLend = L;
    }
    return ThreadLend;
}

// Gives a record's borrower its own fields back (keeping its new stamp).
static void LendGiveBack(VILendRecord *L)
{
    VIStrip *b = L->lr_borrower;
    if (!b)
        return;
    // Copying lr_saved back undoes every field change made during the loan, so a spilled strip is
    // again spilled in its old slot. The stamp alone is carried over, because the strip really was
    // used in the meantime.
    u32 stamp = b->vs_stamp;
    *b = L->lr_saved;
    b->vs_stamp = stamp;
    L->lr_borrower = nullptr;
    for (VILendRecord **p = &ActiveLends; *p; p = &(*p)->lr_next) {
        if (*p == L) {
            *p = L->lr_next;
            break;
        }
    }
    L->lr_next = nullptr;
}

// Ends whatever loan a strip holds, from any thread's record.
static void EndLoanOf(VIStrip *s)
{
    // Searches all threads' records, since the thread that stores into a strip need not be the one
    // that lent it a block.
    if (!(s->vs_flags & VISTRIP_ONLOAN))
        return;
    for (VILendRecord *L = ActiveLends; L; L = L->lr_next) {
        if (L->lr_borrower == s) {
            LendGiveBack(L);
            return;
        }
    }
    s->vs_flags &= (u8)~VISTRIP_ONLOAN;   // no record knows it: not a loan
}

static void EndLoansOfStore(VIRowStore *rs)
{
    for (u32 i = 0; i < rs->rs_stripCount; i++)
        EndLoanOf(&rs->rs_strips[i]);
}

// A strip block: allocates, reclaiming between tries until reclaim gives up.
static void *AllocStripBlock(VirtualImage *caller, u32 roomFlags, u32 allocFlags)
{
    // A result of 0 from VIMakeRoomFor means another try is worthwhile; anything else ends the
    // loop with null. Reclaim may evict strips here, so callers should not rely on pointers into
    // other strips' memory across this call.
    for (;;) {
        void *b = AllocVIMemory(VIBlockSize, nullptr, allocFlags);
        if (b)
            return b;
        if (VIMakeRoomFor(caller, roomFlags) != 0)
            return nullptr;
    }
}

int VILendBlockFor(VirtualImage *caller, VILendRecord *L, VIStrip *S, int mode)
{
    if (mode != 0 && mode != 1)
        return 0;
    if (!L)
        return mode == 1 ? PV_ERR_NOVIMEM : PV_OK;
    VILockGuard lock;
    // The spare block is obtained before the old loan ends, so running out of memory leaves that
    // loan as it was. Once allocated, the block is kept and lent again to later strips.
    if (mode == 1 && !L->lr_block) {
        void *b = AllocStripBlock(caller, 0, VIMEM_STRIP);
        if (!b)
            return PV_ERR_NOVIMEM;
        L->lr_block = b;
        L->lr_data = (u8 *)b;
    }
    // The old loan ends before S is saved below. If S is itself the current borrower, lr_saved
    // then receives its own fields and not the pointers to the lent block.
    LendGiveBack(L);
    if (mode == 1 && S) {
        L->lr_borrower = S;
        L->lr_saved = *S;
        S->vs_block = L->lr_block;
        S->vs_data = L->lr_data;
        S->vs_flags |= VISTRIP_ONLOAN;
        L->lr_next = ActiveLends;
        ActiveLends = L;
    }
    // The borrower has already been given its fields back, so no strip points at the block when it
    // is freed.
    if (mode == 0 && L->lr_block) {
        FreeVIMemory(L->lr_block);
        L->lr_block = nullptr;
        L->lr_data = nullptr;
    }
    return 0;
}

int VILendBlock(PvHandle window, VILendRecord *L, VIStrip *S, int mode)
{
    return VILendBlockFor(VIRecordFromWindow(window), L, S, mode);
}

// ==== strip memory ===========================================================

// Gives a strip memory when it has none: the thread's spare block with
// VIGET_BORROW, else a block of its own. 0 or -7.
static int StripGetMemory(VirtualImage *caller, VIStrip *s, u32 flags, u32 roomFlags, u32 allocFlags)
{
    // Memory of either sort will do, a lent block included. Callers that need the strip's own
    // block must therefore call EndLoanOf first.
    if (s->vs_block)
        return 0;
    // The spare block still holds whatever its last borrower left there, and allocFlags do not
    // apply to it, so the caller has to fill the part it reads.
    if (flags & VIGET_BORROW) {
        if (VILendBlockFor(caller, VIThreadLendRecord(), s, 1) != 0 || !s->vs_block)
            return PV_ERR_NOVIMEM;
        return 0;
    }
    // A new block has no defined pixels unless allocFlags include VIMEM_ZERO. The row flags are
    // left alone here, so the caller decides when a row counts as loaded.
    void *b = AllocStripBlock(caller, roomFlags, allocFlags);
    if (!b)
        return PV_ERR_NOVIMEM;
    s->vs_block = b;
    s->vs_data = (u8 *)b;
    return 0;
}

// Reads a spilled strip back into the memory it was just given. When the
// read fails the memory is given up again and the strip stays spilled in
// its slot, so its pixels are not lost and a later access can try again.
static int StripReadBack(VIRowStore *rs, u32 idx, VIStrip *s, u32 flags)
{
    int e = SpillReadBlock(rs, s->vs_offset, s->vs_data, idx, flags & VIGET_BORROW);
    if (e == 0)
        return 0;
    // A lent block belongs to the thread's record, so it is handed back and not freed; ending the
    // loan also restores the strip's saved fields. Only a block of the strip's own goes to
    // FreeVIMemory.
    if (s->vs_flags & VISTRIP_ONLOAN) {
        EndLoanOf(s);
    } else {
        FreeVIMemory(s->vs_block);
        s->vs_block = nullptr;
        s->vs_data = nullptr;
    }
    return e;
}

// Frees every strip's block or slot and clears the row flags.
static void FreeStrips(VIRowStore *rs, bool keepStamps)
{
    if (!rs->rs_strips)
        return;
    // Loans go first: a borrower's vs_block is some thread's spare block, and freeing it below
    // would leave that thread's record with a dead pointer.
    EndLoansOfStore(rs);
    for (u32 i = 0; i < rs->rs_stripCount; i++) {
        VIStrip *s = &rs->rs_strips[i];
        if (s->vs_block)
            FreeVIMemory(s->vs_block);
        else if (s->vs_flags & VISTRIP_SPILLED)
            SpillSlotFree(rs, s->vs_offset);
        // The stamp is saved around the memset so that, with keepStamps, the strip keeps its place
        // in the LRU order although its memory is gone.
        u32 stamp = s->vs_stamp;
        std::memset(s, 0, sizeof *s);
        if (keepStamps)
            s->vs_stamp = stamp;
    }
    if (rs->rs_rowFlags)
        std::memset(rs->rs_rowFlags, 0, rs->rs_height);
}

// Fills a store's geometry and allocates its (zeroed) arrays.
static int StoreAlloc(VIRowStore *rs, u32 width, u32 height, u32 bpp, VISpillFile *spill)
{
    // The product is taken in 64 bits so that a huge width cannot wrap and pass the test. Limiting
    // a row to one block also ensures at least one row per strip, so the later divisions by
    // rs_rowsPerStrip never divide by zero.
    u64 rowBytes = (u64)width * bpp;
    if (!width || !height || !bpp || rowBytes > VIBlockSize)
        return PV_ERR_BADTYPE;
    rs->rs_width = width;
    rs->rs_height = height;
    rs->rs_bytesPerPixel = bpp;
    rs->rs_rowBytes = (u32)rowBytes;
    rs->rs_spill = spill;
    rs->rs_rowsPerStrip = VIBlockSize / rs->rs_rowBytes;
    // Rounds up so that a partly filled last strip is counted: 100 rows at 30 per strip give (100
    // + 29) / 30 = 4 strips, the last one holding 10 rows.
    rs->rs_stripCount = (height + rs->rs_rowsPerStrip - 1) / rs->rs_rowsPerStrip;
    rs->rs_rowFlags = (u8 *)MemCalloc(height, 1);
    rs->rs_strips = (VIStrip *)MemCalloc(rs->rs_stripCount, sizeof(VIStrip));
    if (!rs->rs_rowFlags || !rs->rs_strips) {
        MemFree(rs->rs_rowFlags);
        MemFree(rs->rs_strips);
        rs->rs_rowFlags = nullptr;
        rs->rs_strips = nullptr;
        return PV_ERR_NOMEM;
    }
    return PV_OK;
}

// The strips are freed while the arrays still exist, since FreeStrips finds blocks and slots
// through them. The store leaves the list before its arrays are freed, so a walk of the list
// cannot meet it without them.
static void StoreRelease(VIRowStore *rs)
{
    FreeStrips(rs, false);
    RowStoreSetKind(rs, VISTORE_NONE, nullptr);
    MemFree(rs->rs_rowFlags);
    MemFree(rs->rs_strips);
    rs->rs_rowFlags = nullptr;
    rs->rs_strips = nullptr;
    rs->rs_stripCount = 0;
}

// ==== image stores ===========================================================

int VIRowStoreSetup(VirtualImage *vi, int on)
{
    VILockGuard lock;
    VIRowStore *rs = &vi->vi_rowStore;
    if (!on) {
        StoreRelease(rs);
        return PV_OK;
    }
    // The store is listed only after its arrays exist; when StoreAlloc fails, this call does not
    // list it.
    int e = StoreAlloc(rs, vi->vi_width, vi->vi_height, vi->vi_bytesPerPixel, &ImageSpillFile);
    if (e)
        return e;
    RowStoreSetKind(rs, VISTORE_IMAGE, vi);
    return PV_OK;
}

void VIFreeImageBlocks(VirtualImage *vi)
{
    VILockGuard lock;
    FreeStrips(&vi->vi_rowStore, true);
}

void VIClearModified(VirtualImage *vi)
{
    VILockGuard lock;
    VIRowStore *rs = &vi->vi_rowStore;
    // A borrower's flags are replaced by its saved copy when the loan ends. Clearing them during
    // the loan would let an old modified flag come back.
    EndLoansOfStore(rs);
    for (u32 i = 0; i < rs->rs_stripCount; i++)
        rs->rs_strips[i].vs_flags &= (u8)~VISTRIP_MODIFIED;
    for (u32 y = 0; y < rs->rs_height; y++)
        rs->rs_rowFlags[y] &= (u8)~VIROW_WRITTEN;
    vi->vi_viewFlags &= ~(u32)VIVIEW_MODIFIED;
}

void VIFillBlankRow(const VirtualImage *vi, u8 *buffer, u32 count)
{
    const ColorRec &c = vi->vi_canvasColor;
    u8 pixel[8] = { 0 };
    if (vi->vi_colorModel == COLOR_MODEL_CMYK) {
        pixel[0] = c.cr_yellow;
        pixel[1] = c.cr_magenta;
        pixel[2] = c.cr_cyan;
        pixel[3] = c.cr_black;
    } else {
        pixel[0] = c.cr_blue;
        pixel[1] = c.cr_green;
        pixel[2] = c.cr_red;
    }
    // The row store's pixel size comes first, and the record's serves while the store has none.
    // Bytes beyond the colour components stay zero, and sizes above 8 are cut to 8.
    u32 bpp = vi->vi_rowStore.rs_bytesPerPixel ? vi->vi_rowStore.rs_bytesPerPixel : vi->vi_bytesPerPixel;
    if (bpp > sizeof pixel)
        bpp = sizeof pixel;
    if (!count || !bpp)
        return;
    std::memcpy(buffer, pixel, bpp);
    // Double the filled part until the row is full.
    size_t total = (size_t)count * bpp, done = bpp;
    while (done < total) {
        // Copying no more than is already filled keeps source and target apart, as memcpy
        // requires. For 5 pixels of 3 bytes, done goes 3, 6, 12, and a last copy of 3 bytes
        // reaches 15.
        size_t n = done < total - done ? done : total - done;
        std::memcpy(buffer + done, buffer, n);
        done += n;
    }
}

// Row input of the image's file; without one the row reads as blank.
static int ReadFileRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    const VIFormatRowOps *ops = vi->vi_rowOps;
    if (ops && ops->vr_readRow)
        return ops->vr_readRow(vi, buffer, x0, x1, y);
    // Both column bounds are inclusive, hence the + 1: columns 4 to 9 are 6 pixels.
    VIFillBlankRow(vi, buffer, x1 - x0 + 1);
    return PV_OK;
}

static int WriteFileRow(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y)
{
    const VIFormatRowOps *ops = vi->vi_rowOps;
    if (!ops || !ops->vr_writeRow)
        return PV_ERR_BADTYPE;
    // The hook is called with 1 before the write and with 0 after it, also when the write fails,
    // so the two calls stay paired.
    if (VISpillActivityHook)
        VISpillActivityHook(1);
    int e = ops->vr_writeRow(vi, buffer, x0, x1, y);
    if (VISpillActivityHook)
        VISpillActivityHook(0);
    return e;
}

// The write-back span buffer: the thread's second row buffer, or scratch
// of our own when the thread has none or the span is longer.
namespace {
struct SpanScratch { std::vector<u8> bytes; };
}

// The returned copy lies in a buffer the thread reuses, so it is good only until the next use of
// that buffer. The scratch vector grows when needed and is not shrunk here.
static u8 *SpanCopy(const u8 *buffer, size_t n)
{
    std::vector<u8> &scratch = PerThread<SpanScratch>().bytes;
    ThreadData *td = ThreadDataGet();
    u8 *out = td->td_rowBufferB;
    if (!out || n > (size_t)5 * MaxImageWidth) {
        if (scratch.size() < n)
            scratch.resize(n);
        out = scratch.data();
    }
    std::memcpy(out, buffer, n);
    return out;
}

// Tries the cheapest source first: strip memory, then the spill slot, then the blank colour, then
// the image's file. A null buffer asks only for the row to be brought in, and copies nothing.
int VIRecordGetRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags)
{
    if (!vi)
        return PV_ERR_REPORTED;
    VILockGuard lock;
    VIRowStore *rs = &vi->vi_rowStore;
    // With 32 rows per strip, row 70 is row 6 of strip 2. At 300 bytes per row and 3 per pixel,
    // columns 10 to 19 start at byte 6 * 300 + 10 * 3 = 1830 and take 30 bytes.
    u32 idx = y / rs->rs_rowsPerStrip, r = y % rs->rs_rowsPerStrip;
    VIStrip *s = &rs->rs_strips[idx];
    u8 &rf = rs->rs_rowFlags[y];
    size_t rowOff = (size_t)r * rs->rs_rowBytes;
    size_t spanOff = rowOff + (size_t)x0 * rs->rs_bytesPerPixel;
    size_t n = (size_t)(x1 - x0 + 1) * rs->rs_bytesPerPixel;
    int e;

    if (rf & VIROW_LOADED) {
        if (s->vs_data) {
            if (buffer)
                std::memcpy(buffer, s->vs_data + spanOff, n);
            VITouchStrip(s);
            return PV_OK;
        }
        if (s->vs_flags & VISTRIP_SPILLED) {
            // A direct read takes no memory and leaves the strip spilled, with its stamp
            // unchanged.
            if (flags & VIGET_DIRECT)
                return buffer ? SpillReadRow(rs, s->vs_offset, buffer, x0, x1, r) : PV_OK;
            if ((e = StripGetMemory(vi, s, flags, 0, VIMEM_STRIP)) != 0)
                return e;
            if ((e = StripReadBack(rs, idx, s, flags)) != 0)
                return e;
            if (buffer)
                std::memcpy(buffer, s->vs_data + spanOff, n);
            VITouchStrip(s);
            return PV_OK;
        }
        // A loaded row whose strip holds nothing: read it again below.
    }
    if (rf & VIROW_BLANK) {
        if (buffer)
            VIFillBlankRow(vi, buffer, x1 - x0 + 1);
        return PV_OK;
    }
    if ((e = VIEnsureFileOpen(vi)) != 0)
        return e;
    // An uncached read bypasses the strip, so the row is not marked loaded and the next access
    // reads the file again.
    if (flags & VIGET_UNCACHED)
        return buffer ? ReadFileRow(vi, buffer, x0, x1, y) : PV_OK;
    // The row is about to be marked loaded: it must go into the strip's
    // own memory, not into a lent block that goes away with the loan.
    if (!(flags & VIGET_BORROW))
        EndLoanOf(s);
    if ((e = StripGetMemory(vi, s, flags, 0, VIMEM_STRIP)) != 0)
        return e;
    // Other rows of this strip may lie in the spill slot. They must be in the block before it
    // serves as the strip's memory, since their loaded flags make later reads take them from
    // there.
    if ((s->vs_flags & VISTRIP_SPILLED) && (e = StripReadBack(rs, idx, s, flags)) != 0)
        return e;
    // Reads the full width even for a short span, because VIROW_LOADED vouches for the whole row.
    e = ReadFileRow(vi, s->vs_data + rowOff, 0, rs->rs_width - 1, y);
    VITouchStrip(s);
    if (e)
        return e;
    if (buffer)
        std::memcpy(buffer, s->vs_data + spanOff, n);
    // A row read into a lent block vanishes with the loan. Left unmarked, it is fetched from the
    // file again when next wanted.
    if (!(flags & VIGET_BORROW))
        rf |= VIROW_LOADED;
    return PV_OK;
}

// Stores a span under VILock (PutVIRow without the screen).
static int StoreSpan(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags)
{
    VIRowStore *rs = &vi->vi_rowStore;
    u32 idx = y / rs->rs_rowsPerStrip, r = y % rs->rs_rowsPerStrip;
    VIStrip *s = &rs->rs_strips[idx];
    u8 &rf = rs->rs_rowFlags[y];
    size_t rowOff = (size_t)r * rs->rs_rowBytes;
    size_t spanOff = rowOff + (size_t)x0 * rs->rs_bytesPerPixel;
    size_t n = (size_t)(x1 - x0 + 1) * rs->rs_bytesPerPixel;
    bool inStrip = true;
    int e;

    // A store never goes into a lent block: the loan would take it away.
    EndLoanOf(s);
    // This test comes after the loan has ended, so vs_data here is the strip's own memory. A strip
    // that had only a lent block now falls through to the cases below.
    if ((rf & VIROW_LOADED) && s->vs_data) {
        std::memcpy(s->vs_data + spanOff, buffer, n);
        VITouchStrip(s);
    } else if ((rf & VIROW_LOADED) && (s->vs_flags & VISTRIP_SPILLED)) {
        if (flags & VIPUT_DIRECT) {
            if ((e = SpillWriteRow(rs, s->vs_offset, buffer, x0, x1, r)) != 0)
                return e;
        } else {
            if ((e = StripGetMemory(vi, s, 0, 0, VIMEM_STRIP)) != 0)
                return e;
            if ((e = StripReadBack(rs, idx, s, 0)) != 0)
                return e;
            std::memcpy(s->vs_data + spanOff, buffer, n);
        }
        VITouchStrip(s);
    } else {
        // A blank row gets its other pixels from the canvas colour and needs no file for them; any
        // other row needs the file open to read from or write to.
        if (!(rf & VIROW_BLANK) && (e = VIEnsureFileOpen(vi)) != 0)
            return e;
        if (vi->vi_typeFlags & VITYPE_WRITEBACK) {
            const u8 *span = buffer;
            // The same buffer may still be pushed to the screen after this store, so the driver
            // gets a copy unless the caller has ruled out the push and did not ask for one.
            if (!(flags & VIPUT_NODISPLAY) || (flags & VIPUT_COPYROW))
                span = SpanCopy(buffer, n);
            if ((e = WriteFileRow(vi, span, x0, x1, y)) != 0)
                return e;
            // The pixels went to the file and not to the strip, so the strip has nothing new to
            // save and the row stays unloaded.
            inStrip = false;
        } else {
            if ((e = StripGetMemory(vi, s, 0, 0, VIMEM_STRIP)) != 0)
                return e;
            if ((s->vs_flags & VISTRIP_SPILLED) && (e = StripReadBack(rs, idx, s, 0)) != 0)
                return e;
            u8 *row = s->vs_data + rowOff;
            // The rest of the row is filled in before the span is laid over it. Otherwise, marking
            // the row loaded would expose undefined bytes outside x0 to x1.
            if (rf & VIROW_BLANK)
                VIFillBlankRow(vi, row, rs->rs_width);
            else if ((e = ReadFileRow(vi, row, 0, rs->rs_width - 1, y)) != 0)
                return e;
            std::memcpy(s->vs_data + spanOff, buffer, n);
            rf |= VIROW_LOADED;
            VITouchStrip(s);
        }
    }
    if (inStrip)
        s->vs_flags |= VISTRIP_MODIFIED;
    // Done for write-back rows too: with the blank flag still set, a later read would return the
    // canvas colour and not what was stored in the file.
    rf &= (u8)~VIROW_BLANK;
    if (!(flags & VIPUT_NOMARK)) {
        rf |= VIROW_WRITTEN;
        vi->vi_viewFlags |= VIVIEW_MODIFIED;
    }
    return PV_OK;
}

u8 *VIRecordResidentSpan(VirtualImage *vi, u32 x0, u32 y)
{
    VIRowStore *rs = &vi->vi_rowStore;
    if (!rs->rs_strips || y >= rs->rs_height || x0 >= rs->rs_width)
        return nullptr;
    VIStrip *s = &rs->rs_strips[y / rs->rs_rowsPerStrip];
    // A strip on loan is refused because changes made in the lent block would be lost when the
    // loan ends. The loaded flag is tested as well, since a strip in memory may hold rows that
    // were never filled.
    if (!(rs->rs_rowFlags[y] & VIROW_LOADED) || !s->vs_data || (s->vs_flags & VISTRIP_ONLOAN))
        return nullptr;
    return s->vs_data + (size_t)(y % rs->rs_rowsPerStrip) * rs->rs_rowBytes + (size_t)x0 * rs->rs_bytesPerPixel;
}

// Does the marking that StoreSpan does after a copy. It does not set VIROW_LOADED, so it is valid
// only for a row whose span VIRecordResidentSpan has just returned.
void VIRecordSpanStored(VirtualImage *vi, u32 y, u32 flags)
{
    VIRowStore *rs = &vi->vi_rowStore;
    VIStrip *s = &rs->rs_strips[y / rs->rs_rowsPerStrip];
    u8 &rf = rs->rs_rowFlags[y];
    VITouchStrip(s);
    s->vs_flags |= VISTRIP_MODIFIED;
    rf &= (u8)~VIROW_BLANK;
    if (!(flags & VIPUT_NOMARK)) {
        rf |= VIROW_WRITTEN;
        vi->vi_viewFlags |= VIVIEW_MODIFIED;
    }
}

// The store's lock is released at the end of the inner block, before the screen push. A failed
// store returns early, so pixels that were not kept are not shown; VIPUT_DISPLAYONLY skips the
// store altogether.
int VIRecordPutRow(VirtualImage *vi, PvHandle window, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags)
{
    if (!vi)
        return PV_ERR_REPORTED;
    if (!(flags & VIPUT_DISPLAYONLY)) {
        VILockGuard lock;
        int e = StoreSpan(vi, buffer, x0, x1, y, flags);
        if (e)
            return e;
    }
    if (!(flags & VIPUT_NODISPLAY) && VIDisplayPushRowHook)
        VIDisplayPushRowHook(window, buffer, x0, x1, y, 0);
    return PV_OK;
}

int GetVIRow(PvHandle window, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags)
{
    return VIRecordGetRow(VIRecordFromWindow(window), buffer, x0, x1, y, flags);
}

int PutVIRow(PvHandle window, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags)
{
    return VIRecordPutRow(VIRecordFromWindow(window), window, buffer, x0, x1, y, flags);
}

// ==== clipboard and import-image stores =====================================

int RowStoreInit(VIRowStore *rs, u32 width, u32 height, int mode)
{
    VILockGuard lock;
    if (mode == 0) {
        StoreRelease(rs);
        return PV_OK;
    }
    if (mode != 1)
        return PV_OK;
    // The pixel size is read from the store itself, so the caller sets it, or zeroes it to get 4,
    // before the call. A size left from earlier use is kept.
    u32 bpp = rs->rs_bytesPerPixel ? rs->rs_bytesPerPixel : 4;
    int e = StoreAlloc(rs, width, height, bpp, &ClipboardSpillFile);
    if (e)
        return e;
    // The store starts as an import image without an owner; RowStoreSetKind can move it to another
    // kind afterwards.
    RowStoreSetKind(rs, VISTORE_IMPORT, nullptr);
    return PV_OK;
}

void RowStoreFreeStrips(VIRowStore *rs)
{
    VILockGuard lock;
    FreeStrips(rs, false);
}

// Reclaim flag the clipboard and import-image stores pass (no effect).
enum { ROWSTORE_ROOM_FLAGS = 0x10 };

// Unlike VIRecordGetRow, this decides by the strip alone and ignores row flags, as there is no
// file to fall back on. The window serves only to name the caller for reclaim.
int RowStoreGetRow(PvHandle window, VIRowStore *rs, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags)
{
    VirtualImage *caller = VIRecordFromWindow(window);
    VILockGuard lock;
    u32 idx = y / rs->rs_rowsPerStrip, r = y % rs->rs_rowsPerStrip;
    VIStrip *s = &rs->rs_strips[idx];
    size_t spanOff = (size_t)r * rs->rs_rowBytes + (size_t)x0 * rs->rs_bytesPerPixel;
    size_t n = (size_t)(x1 - x0 + 1) * rs->rs_bytesPerPixel;
    int e;

    if (s->vs_data) {
        if (buffer)
            std::memcpy(buffer, s->vs_data + spanOff, n);
        VITouchStrip(s);
        return PV_OK;
    }
    // A strip with neither memory nor a slot has had nothing stored in it, so no block is
    // allocated just to read zeros.
    if (!(s->vs_flags & VISTRIP_SPILLED)) {
        // Never stored: reads as zero.
        if (buffer)
            std::memset(buffer, 0, n);
        return PV_OK;
    }
    if (flags & VIGET_DIRECT)
        return buffer ? SpillReadRow(rs, s->vs_offset, buffer, x0, x1, r) : PV_OK;
    if ((e = StripGetMemory(caller, s, flags & VIGET_BORROW, ROWSTORE_ROOM_FLAGS, VIMEM_STRIP)) != 0)
        return e;
    if ((e = StripReadBack(rs, idx, s, flags)) != 0)
        return e;
    if (buffer)
        std::memcpy(buffer, s->vs_data + spanOff, n);
    VITouchStrip(s);
    return PV_OK;
}

int RowStorePutRow(PvHandle window, VIRowStore *rs, const u8 *buffer, u32 x0, u32 x1, u32 y, u32)
{
    VirtualImage *caller = VIRecordFromWindow(window);
    VILockGuard lock;
    u32 idx = y / rs->rs_rowsPerStrip, r = y % rs->rs_rowsPerStrip;
    VIStrip *s = &rs->rs_strips[idx];
    u8 &rf = rs->rs_rowFlags[y];
    size_t rowOff = (size_t)r * rs->rs_rowBytes;
    size_t spanOff = rowOff + (size_t)x0 * rs->rs_bytesPerPixel;
    size_t n = (size_t)(x1 - x0 + 1) * rs->rs_bytesPerPixel;
    int e;

    // After this a strip that was on loan has its saved fields back, usually without memory, and
    // the block below gives it one of its own.
    EndLoanOf(s);
    if (!s->vs_data) {
        bool spilled = (s->vs_flags & VISTRIP_SPILLED) != 0;
        // A new strip starts zeroed, so rows never stored read as zero.
        u32 alloc = spilled ? VIMEM_STRIP : (VIMEM_STRIP | VIMEM_ZERO);
        if ((e = StripGetMemory(caller, s, 0, ROWSTORE_ROOM_FLAGS, alloc)) != 0)
            return e;
        // The slot's rows are restored before the new span goes in, or the neighbouring rows would
        // be lost.
        if (spilled && (e = StripReadBack(rs, idx, s, 0)) != 0)
            return e;
    }
    // A row marked blank is cleared in full first, so that columns outside the stored span read as
    // zero and not as older pixels.
    if (rf & VIROW_BLANK)
        std::memset(s->vs_data + rowOff, 0, rs->rs_rowBytes);
    std::memcpy(s->vs_data + spanOff, buffer, n);
    s->vs_flags |= VISTRIP_MODIFIED;
    // Written is set and blank cleared in one step. VIROW_LOADED is not used here, since
    // RowStoreGetRow does not look at it.
    rf = (u8)((rf | VIROW_WRITTEN) & ~VIROW_BLANK);
    VITouchStrip(s);
    return PV_OK;
}
