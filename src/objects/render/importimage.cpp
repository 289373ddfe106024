// objects/render/importimage.cpp - the import-image table, opening a file into it and
// reading its reduced proxy (see importimage.h).
#include "objects/render/importimage.h"
#include <cstdio>
#include <cstring>
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/rowlayout.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "objects/render/engineos.h"
#include "objects/model/msg_objects.h"
#include "objects/render/resamplekern.h"
#include "objects/render/rowmerge.h"
#include "platform/findfile.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"

// Keeps import images in a table under handles that start at 1, and fills each one's row store
// with a reduced copy of its file. CreateIPB runs the whole path: ImportImageOpen finds the file
// and takes a slot, then ImportImageReadProxy picks a reduction and reads the rows through a
// platform library or the program's own format drivers. The public functions that touch the slot
// table take the lock for their own duration. Platform services are reached through
// ImportPlatformOps, whose defaults offer no library.
i32 ProxyQuality = 50;

// {==== platform defaults ======================================================
namespace {
int NoLibrary(const char *, int, int) { return 0; }
int NoLibrarySize(const char *, i32 *, u32 *, int) { return 0; }
void *NoLibraryOpen(const char *, int, const i32 *, i32 *, i32 *) { return nullptr; }
void NoLibraryRow(void *, u8 **row) { if (row) *row = nullptr; }
void NoLibraryClose(void *) {}
// The proxy's size limit is a percentage of this screen: 50 percent of 1024 lets a landscape file
// keep at most 512 pixels across.
void DefaultScreen(i32 *w, i32 *h) { *w = 1024; *h = 768; }
// With this answer ImportImageLocate gives up with 1, so by default a missing file yields handle 0
// and no dialog.
int IgnoreMissing(VirtualImage *, MissingBitmapRequest *) { return MISSING_IGNORE; }
void NoStatus(VirtualImage *, const char *) {}
void NoCursor(VirtualImage *) {}

const ImportPlatform DefaultPlatform = {
    NoLibrary, NoLibrarySize, NoLibraryOpen, NoLibraryRow, NoLibraryClose, DefaultScreen,
    IgnoreMissing, FindFileExists, NoStatus, NoCursor,
};
}  // namespace

ImportPlatform ImportPlatformOps = DefaultPlatform;
void ImportPlatformReset(void) { ImportPlatformOps = DefaultPlatform; }

MissingBitmapRequest *MissingBitmapRequestGet(void)
{
    // One request per thread, kept between calls: the folder chosen for one missing file can then
    // be tried for the next.
    static thread_local MissingBitmapRequest request;
    return &request;
}
// }==== platform defaults ======================================================

// {==== the table ==============================================================
namespace {

// An import record: the image record first, so the two pointers agree.
struct ImportRecord {
    // Must stay the first member: ImportImagePage and ImportImageOpen cast a VirtualImage pointer
    // straight to ImportRecord.
    VirtualImage ir_image;
    i32 ir_page;
};

ImportRecord **Slots;   // IMPORT_CHUNK_SLOTS x Chunks entries
// Live counts the filled slots. ImportImageAlloc grows the table when Live equals SlotCount(), so
// its search for a free slot afterwards cannot fail.
i32 Chunks, Live;

i32 SlotCount() { return Chunks * IMPORT_CHUNK_SLOTS; }

// Handle 1 is Slots[0], which leaves 0 free to mean no image. A handle out of range, an empty slot
// or a record carrying another handle gives null. The callers hold the lock.
ImportRecord *Valid(i32 handle)
{
    if (handle < 1 || handle > SlotCount() || !Slots) return nullptr;
    ImportRecord *r = Slots[handle - 1];
    return r && (i32)r->ir_image.vi_importHandle == handle ? r : nullptr;
}

// Also called when an allocation fails, so that a table grown for a first record does not stay
// behind empty.
void FreeTableIfEmpty()
{
    if (Live == 0 && Slots) {
        MemFree(Slots);
        Slots = nullptr;
        Chunks = 0;
    }
}

}  // namespace

VirtualImage *ImportImageAlloc(i32 *handle)
{
    VILockGuard lock;
    if (handle) *handle = 0;
    if (Live + 1 > SlotCount()) {
        const size_t n = (size_t)(Chunks + 1) * IMPORT_CHUNK_SLOTS;
        // The zeroed memory matters: a null entry is what marks a slot as free.
        ImportRecord **grown = (ImportRecord **)MemCalloc(n, sizeof(ImportRecord *));
        if (!grown) {
            FreeTableIfEmpty();
            ReportError(PV_ERR_NOMEM, nullptr);
            return nullptr;
        }
        if (Slots) {
            // SlotCount() still gives the old size here, so Chunks may be raised only after this
            // copy. Only the pointers move; the records stay where they are, and pointers handed
            // out earlier remain valid.
            std::memcpy(grown, Slots, (size_t)SlotCount() * sizeof(ImportRecord *));
            MemFree(Slots);
        }
        Slots = grown;
        Chunks++;
    }
    // The lowest free slot is taken, so handles are reused: after handle 2 of 1, 2 and 3 is freed,
    // the next image becomes 2. A caller must drop a handle once it is freed.
    i32 slot = 0;
    while (slot < SlotCount() && Slots[slot]) slot++;
    ImportRecord *r = (ImportRecord *)MemCalloc(1, sizeof(ImportRecord));
    if (!r) {
        FreeTableIfEmpty();
        ReportError(PV_ERR_NOMEM, nullptr);
        return nullptr;
    }
    r->ir_image.vi_file = PV_INVALID_FILE;
    r->ir_image.vi_importHandle = (u32)(slot + 1);
    Slots[slot] = r;
    Live++;
    if (handle) *handle = slot + 1;
    return &r->ir_image;
}

// Does nothing for a handle that is unknown or already freed. The reader is closed and the row
// store emptied while the record still exists; the slot is cleared along with it, so later lookups
// give null.
void ImportImageFree(i32 handle)
{
    VILockGuard lock;
    ImportRecord *r = Valid(handle);
    if (!r) return;
    VirtualImage *vi = &r->ir_image;
    ImportImageCloseReader(vi);
    if (vi->vi_rowStore.rs_strips || vi->vi_rowStore.rs_rowFlags) RowStoreInit(&vi->vi_rowStore, 0, 0, 0);
    Slots[handle - 1] = nullptr;
    MemFree(r);
    Live--;
    FreeTableIfEmpty();
}

void ImportImageRelease(i32 handle) { ImportImageFree(handle); }

VirtualImage *ImportImageRecord(i32 handle)
{
    VILockGuard lock;
    ImportRecord *r = Valid(handle);
    return r ? &r->ir_image : nullptr;
}

i32 ImportImagePage(const VirtualImage *record)
{
    // The handle test guards the cast: an image without an import handle is no ImportRecord and
    // has no page field behind it.
    return record && record->vi_importHandle ? ((const ImportRecord *)record)->ir_page : 0;
}

void ImportImageTableCounts(i32 *slots, i32 *chunks, i32 *live)
{
    VILockGuard lock;
    if (slots) *slots = SlotCount();
    if (chunks) *chunks = Chunks;
    if (live) *live = Live;
}
// }==== the table ==============================================================

// {==== locating and opening ===================================================
namespace {

// The name and extension of a path (after its last "\", "/" or ":").
const char *NameOf(const char *path)
{
    // "C:\a\b.tif" gives "b.tif"; a path without a separator is returned whole, and one that ends
    // in a separator gives an empty name.
    const char *n = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':') n = p + 1;
    return n;
}

// dst must hold PV_MAX_PATH characters; a longer source is cut short but still terminated.
void CopyPath(char *dst, const char *src)
{
    std::snprintf(dst, PV_MAX_PATH, "%s", src);
}

}  // namespace

// Loops until path names an existing file and then returns 0; 1 means go on without the file, -1
// that the user cancelled. path is rewritten in place when the file turns up elsewhere, so it must
// be a buffer of PV_MAX_PATH characters.
int ImportImageLocate(VirtualImage *requester, char *path, i32 *type, i32 *page)
{
    MissingBitmapRequest *rq = MissingBitmapRequestGet();
    if (requester && (requester->vi_windowFlags & VIWIN_BITMAPFRESH)) {
        // A fresh requester forgets the remembered folder, and the plain assignment of mb_flags
        // drops MISSING_USE_PATH too. The window's flag is cleared at once, so its later missing
        // files can use the new answer.
        rq->mb_newPath[0] = rq->mb_drive[0] = rq->mb_dir[0] = 0;
        rq->mb_flags = MISSING_FRESH;
        requester->vi_windowFlags &= ~(u32)VIWIN_BITMAPFRESH;
    } else {
        rq->mb_flags &= ~(u32)MISSING_FRESH;
    }
    bool triedRemembered = false;
    for (;;) {
        if (path[0] && ImportPlatformOps.ip_fileExists(path)) return 0;
        // The remembered folder gets one try per call; without triedRemembered, a later pass would
        // test it again before asking.
        if (!triedRemembered && (rq->mb_flags & MISSING_USE_PATH) && (rq->mb_drive[0] || rq->mb_dir[0])) {
            triedRemembered = true;
            char moved[PV_MAX_PATH];
            // Drive "D:", folder "\pics\" and path "C:\old\a.bmp" give "D:\pics\a.bmp". A result
            // too long for the buffer is skipped, since a cut path could name another file.
            if (std::snprintf(moved, sizeof moved, "%s%s%s", rq->mb_drive, rq->mb_dir, NameOf(path)) <
                    (int)sizeof moved &&
                ImportPlatformOps.ip_fileExists(moved)) {
                CopyPath(path, moved);
                return 0;
            }
        }
        CopyPath(rq->mb_missing, path);
        rq->mb_type = type ? *type : -1;
        rq->mb_page = page ? *page : 0;
        const int answer = ImportPlatformOps.ip_missingDialog(requester, rq);
        if (answer == MISSING_CANCEL) return -1;
        if (answer != MISSING_OK) return 1;
        // The new path is not taken on faith: the loop tests it and asks again if that file is
        // missing as well.
        CopyPath(path, rq->mb_newPath);
        if (type) *type = rq->mb_type;
        if (page) *page = rq->mb_page;
    }
}

// Returns the handle, 0 on failure or -1 when the user cancelled. A positive handle reopens that
// record, otherwise a new one is made. If the file cannot be located, a passed record is left
// alone; if a later step fails it is freed, and the caller's handle is then dead.
i32 ImportImageOpen(VirtualImage *requester, VirtualImage **out, char *path, i32 handle, i32 *type, i32 *page)
{
    if (out) *out = nullptr;
    if (!path || !path[0]) return 0;
    const int found = ImportImageLocate(requester, path, type, page);
    if (found < 0) return -1;
    if (found > 0) return 0;
    i32 h = handle;
    VirtualImage *vi = handle > 0 ? ImportImageRecord(handle) : ImportImageAlloc(&h);
    if (!vi) return 0;
    // Must come before vi_formatType is overwritten, because closing goes through the driver of
    // the old format.
    ImportImageCloseReader(vi);
    CopyPath(vi->vi_path, path);
    CopyPath(vi->vi_name, NameOf(path));
    // The format: the type given, else the one the name says.
    const i32 wanted = type ? *type : -1;
    const int index = wanted >= 0 ? FormatIndexByType(wanted) : -1;
    const int code = FormatCheckOpByName(path, index, FMT_MASK_IMPORT);
    if (code < 0) {
        ImportImageFree(h);
        return 0;
    }
    vi->vi_formatType = code;
    if (type) *type = code;
    ImportRecord *rec = (ImportRecord *)vi;
    // The library branch only measures the file and notes the page; the library is opened for rows
    // later, in ImportImageReadLibrary.
    if (ImportPlatformOps.ip_usesLibrary(path, code, 1)) {
        i32 size[2] = { 0, 0 };
        u32 bits = 0;
        const i32 pg = page ? *page : 0;
        if (!ImportPlatformOps.ip_librarySize(path, size, &bits, pg) || size[0] < 1 || size[1] < 1) {
            MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONSTOP, "%s", Msg(MSG_OBJ_IMPORT_NO_SIZE));
            ImportImageFree(h);
            return 0;
        }
        vi->vi_width = (u32)size[0];
        vi->vi_height = (u32)size[1];
        vi->vi_bitsPerPixel = bits;
        vi->vi_bytesPerPixel = 4;
        rec->ir_page = pg;
        vi->vi_typeFlags |= IMPORT_TYPE_LIBRARY;
    } else {
        // On success the reader stays open, because ImportImageReadNative goes on from it;
        // ImportImageReadProxy closes it after the rows are read.
        const int e = FmtOpenRead(code, path, vi, 4, FMT_OPEN_BUFFERS | FMT_OPEN_READ_ONLY);
        if (e) {
            ReportError(e, path);
            ImportImageFree(h);
            return 0;
        }
        // A reused record may carry the flag from an earlier library file, which would send the
        // read down the wrong branch.
        vi->vi_typeFlags &= ~(u32)IMPORT_TYPE_LIBRARY;
        if (vi->vi_width < 1 || vi->vi_height < 1) {
            ImportImageFree(h);
            return 0;
        }
    }
    if (out) *out = vi;
    return h;
}

void ImportImageCloseReader(VirtualImage *record)
{
    // vi_formatState doubles as the sign of an open reader, so closing twice, or closing a library
    // record, does nothing.
    if (!record || !record->vi_formatState) return;
    FmtCloseRead(record->vi_formatType, record);
    // The driver state is the caller's to free once the file is closed.
    MemFree(record->vi_formatState);
    record->vi_formatState = nullptr;
    record->vi_rowOps = nullptr;
}
// }==== locating and opening ===================================================

// {==== the proxy ==============================================================
i32 ImportImageReduction(u32 width, u32 height, i32 percent, i32 screenWidth, i32 screenHeight)
{
    const u64 longer = width >= height ? width : height;
    const i64 extent = width >= height ? screenWidth : screenHeight;
    // The + 50 rounds to the nearest pixel. For a 3000 x 2000 file, 50 percent of a 1024-wide
    // screen gives 512; then 3000 / 513 + 1 = 6, and 3000 / 6 = 500 fits where 3000 / 5 = 600
    // would not.
    const i64 limit = ((i64)percent * extent + 50) / 100;
    // A file that already fits is read at full size; the factor never enlarges.
    if (limit < 1 || longer <= (u64)limit) return 1;
    // The least f with longer / f <= limit.
    u64 f = longer / (u64)(limit + 1) + 1;
    if (f < 2) f = 2;
    while (f > 2 && longer / (f - 1) <= (u64)limit) f--;
    while (longer / f > (u64)limit) f++;
    return f > 0x7FFFFFFF ? 0x7FFFFFFF : (i32)f;
}

void ImportImageProxySize(u32 width, u32 height, i32 fx, i32 fy, u32 *pw, u32 *ph)
{
    // A side shorter than the reduction keeps one pixel: a 3000 x 2 file
    // at f = 6 is 500 x 1, never an empty proxy that later divides by 0.
    const u32 w = fx > 0 ? width / (u32)fx : width, h = fy > 0 ? height / (u32)fy : height;
    *pw = w ? w : 1;
    *ph = h ? h : 1;
}

namespace {

// Fits the store's 4-byte proxy of pw x ph, listed as an import image.
int ProxyStoreInit(VirtualImage *vi, u32 pw, u32 ph)
{
    VIRowStore *rs = &vi->vi_rowStore;
    // A reopened record may still hold its previous proxy, which is emptied before the new size is
    // set.
    if (rs->rs_strips || rs->rs_rowFlags) RowStoreInit(rs, 0, 0, 0);
    rs->rs_bytesPerPixel = 4;
    const int e = RowStoreInit(rs, pw, ph, 1);
    if (e) return e;
    RowStoreSetKind(rs, VISTORE_IMPORT, vi);
    return PV_OK;
}

}  // namespace

// Needs the reader that ImportImageOpen left open. Rows are read once in file order, every fy-th
// is kept and shrunk to pw pixels. Returns 0 or an error code; errors other than a cancel have
// been reported by then.
int ImportImageReadNative(VirtualImage *requester, VirtualImage *vi, const i32 reduction[2])
{
    // Both factors become divisors below, so anything under 1 is read as 1.
    const i32 fx = reduction[0] > 0 ? reduction[0] : 1, fy = reduction[1] > 0 ? reduction[1] : 1;
    u32 pw, ph;
    ImportImageProxySize(vi->vi_width, vi->vi_height, fx, fy, &pw, &ph);
    if (ProxyStoreInit(vi, pw, ph)) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return PV_ERR_REPORTED;
    }
    const i32 type = vi->vi_formatType;
    const i32 w = (i32)vi->vi_width, h = (i32)vi->vi_height;
    const u32 bpp = vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4;
    const bool topDown = (vi->vi_typeFlags & IMGF_TOP_DOWN) != 0;
    const bool mirror = (vi->vi_typeFlags & IMGF_RIGHT_TO_LEFT) != 0;
    // A row of the file, stretched, mirrored, widened to 4 bytes a pixel.
    u8 *row = (u8 *)MemAlloc((size_t)w * (bpp > 4 ? bpp : 4) + 8);
    // Mirroring comes after the reduction, so this buffer needs only pw pixels, while row must
    // hold a full file row at the wider of its own and 4 bytes a pixel.
    u8 *flip = (u8 *)MemAlloc((size_t)pw * 4 + 8);
    if (!row || !flip) {
        MemFree(row);
        MemFree(flip);
        ReportError(PV_ERR_NOMEM, nullptr);
        return PV_ERR_REPORTED;
    }
    PvHandle window = requester ? requester->vi_viewWindow : nullptr;
    int e = FmtStartRead(type, vi);
    u32 written = 0;
    // The test on written is needed when h is no multiple of fy: 11 rows at fy = 3 make a proxy of
    // 3 rows, but rows 0, 3, 6 and 9 would qualify.
    for (i32 i = 0; !e && i < h && written < ph; i++) {
        if (EngineEscPressed()) {
            e = PV_ERR_CANCELLED;
            break;
        }
        u8 *got = nullptr;
        // Skipped rows still have to be read, without a destination, because the driver moves
        // through the file one row at a time.
        if (i % fy != 0) {
            e = FmtReadNextRow(type, vi, nullptr);
            continue;
        }
        e = FmtReadNextRow(type, vi, &got);
        if (e || !got) break;
        // The steps below change the row in place, so they work on a copy and leave the driver's
        // buffer alone.
        std::memcpy(row, got, (size_t)w * bpp);
        // Conversion comes before the stretch and the mirroring, which are both told 4 bytes a
        // pixel.
        if (bpp == 5) ConvertRowColorModel(row, w, 5, 4, ROW_MODEL_CMYK, ROW_MODEL_RGB);
        else if (bpp != 4) ConvertRowDepth(row, w, (int)bpp, ROW_LAYOUT_32BIT);
        if (fx > 1) StretchRowForward(row, w, (i32)pw, fx, 0, 4);
        if (mirror) {
            MirrorRow(row, flip, (i32)pw, 4);
            std::memcpy(row, flip, (size_t)pw * 4);
        }
        // File rows run in stored order: a top-down file fills the proxy
        // from its top row down.
        const u32 y = topDown ? ph - 1 - written : written;
        // Row 0 of the store is the bottom one: with ph = 500, the first row of a top-down file
        // goes to 499, that of any other file to 0.
        e = RowStorePutRow(window, &vi->vi_rowStore, row, 0, pw - 1, y, 0);
        written++;
    }
    MemFree(row);
    MemFree(flip);
    // A cancel is passed on without a message.
    if (e && e != PV_ERR_CANCELLED && e != PV_ERR_REPORTED) ReportError(e, vi->vi_path);
    return e;
}

int ImportImageReadLibrary(VirtualImage *requester, VirtualImage *vi, const i32 reduction[2])
{
    const i32 fx = reduction[0] > 0 ? reduction[0] : 1, fy = reduction[1] > 0 ? reduction[1] : 1;
    u32 pw, ph;
    ImportImageProxySize(vi->vi_width, vi->vi_height, fx, fy, &pw, &ph);
    const i32 page = vi->vi_formatType == IMPORT_TYPE_PHOTOCD ? 0 : ImportImagePage(vi);
    const i32 wanted[2] = { (i32)pw, (i32)ph };
    i32 dw = 0, dh = 0;
    void *reader = ImportPlatformOps.ip_libraryOpen(vi->vi_path, page, wanted, &dw, &dh);
    // The store is sized by dw x dh, the size the library really delivers, which may differ from
    // the one asked for.
    if (!reader || dw < 1 || dh < 1) {
        // A reader that opened but gave no usable size must still be closed.
        if (reader) ImportPlatformOps.ip_libraryClose(reader);
        MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONSTOP, "%s", Msg(MSG_OBJ_IMPORT_NO_PROXY));
        return PV_ERR_REPORTED;
    }
    int e = ProxyStoreInit(vi, (u32)dw, (u32)dh);
    if (e) {
        ReportError(PV_ERR_NOMEM, nullptr);
        e = PV_ERR_REPORTED;
    }
    PvHandle window = requester ? requester->vi_viewWindow : nullptr;
    for (i32 y = 0; !e && y < dh; y++) {
        if (EngineEscPressed()) {
            e = PV_ERR_CANCELLED;
            break;
        }
        u8 *row = nullptr;
        // The library is given no row number: rows are stored in the order it delivers them,
        // starting at y = 0.
        ImportPlatformOps.ip_libraryRow(reader, &row);
        if (!row) {
            // A null row before dh rows have arrived is treated as a truncated file and fails the
            // whole proxy.
            e = PV_ERR_EOF;
            break;
        }
        e = RowStorePutRow(window, &vi->vi_rowStore, row, 0, (u32)dw - 1, (u32)y, 0);
    }
    ImportPlatformOps.ip_libraryClose(reader);
    if (e && e != PV_ERR_CANCELLED && e != PV_ERR_REPORTED) ReportError(e, vi->vi_path);
    return e;
}

i32 ImportImageReadProxy(VirtualImage *requester, i32 handle, i32 percent)
{
    VirtualImage *vi = ImportImageRecord(handle);
    if (!vi) return 0;
    i32 sw = 0, sh = 0;
    ImportPlatformOps.ip_screenSize(&sw, &sh);
    const i32 f = ImportImageReduction(vi->vi_width, vi->vi_height, percent, sw, sh);
    // One factor for both axes keeps the image's proportions.
    const i32 reduction[2] = { f, f };
    char kind[96], text[PV_MAX_PATH + 128];
    ImageTypeTextOf(vi->vi_width, vi->vi_height, vi->vi_bitsPerPixel, vi->vi_typeFlags, kind, sizeof kind);
    std::snprintf(text, sizeof text, Msg(MSG_OBJ_IMPORT_READING), vi->vi_name, kind);
    ImportPlatformOps.ip_status(requester, text);
    int e;
    if (vi->vi_typeFlags & IMPORT_TYPE_LIBRARY) {
        e = ImportImageReadLibrary(requester, vi, reduction);
    } else {
        e = ImportImageReadNative(requester, vi, reduction);
        // The native reader is closed on failure as well; the library branch closes its own.
        ImportImageCloseReader(vi);
    }
    ImportPlatformOps.ip_status(requester, "");
    ImportPlatformOps.ip_cursorUpdate(requester);
    if (e) {
        // Any failure, a cancel included, frees the record, so the caller must not use the handle
        // after a 0.
        ImportImageFree(handle);
        return 0;
    }
    return handle;
}

i32 CreateIPB(VirtualImage *requester, const char *path, i32 handle, i32 *width, i32 *height, i32 *type, i32 *page)
{
    if (width) *width = 0;
    if (height) *height = 0;
    // A path that is too long is refused here, because CopyPath would cut it without notice.
    if (!path || !path[0] || std::strlen(path) >= PV_MAX_PATH) return 0;
    char where[PV_MAX_PATH];
    CopyPath(where, path);
    VirtualImage *vi = nullptr;
    // Working copies: the caller's type and page change only once the file is open, and path
    // itself is not modified when the file is found elsewhere.
    i32 t = type ? *type : -1, p = page ? *page : 0;
    const i32 h = ImportImageOpen(requester, &vi, where, handle, &t, &p);
    if (h <= 0) return h;
    if (type) *type = t;
    if (page) *page = p;
    const i32 quality = ProxyQuality < 1 ? 1 : ProxyQuality > 999 ? 999 : ProxyQuality;
    const i32 r = ImportImageReadProxy(requester, h, quality);
    if (r <= 0) return r;
    vi = ImportImageRecord(r);
    // The caller gets the proxy's size, not the file's: a 3000 x 2000 file at factor 6 answers 500
    // x 333.
    if (width) *width = vi ? (i32)vi->vi_rowStore.rs_width : 0;
    if (height) *height = vi ? (i32)vi->vi_rowStore.rs_height : 0;
    return r;
}
// }==== the proxy ==============================================================

// {==== reclaim ================================================================
i32 ImportImageOldestStrip(VIRowStore **store, u32 *stamp)
{
    VILockGuard lock;
    i32 best = -1;
    if (store) *store = nullptr;
    for (i32 s = 0; s < SlotCount(); s++) {
        ImportRecord *r = Slots[s];
        if (!r || (i32)r->ir_image.vi_importHandle != s + 1) continue;
        // The same stamp goes to each store in turn, and the last store to answer an index wins.
        // The scan therefore relies on VIFindOldestStrip comparing against the stamp found so far.
        // The index means something only together with *store.
        const i32 i = VIFindOldestStrip(&r->ir_image.vi_rowStore, stamp);
        if (i >= 0) {
            best = i;
            if (store) *store = &r->ir_image.vi_rowStore;
        }
    }
    return best;
}

void ImportImageResetLru(void)
{
    VILockGuard lock;
    for (i32 s = 0; s < SlotCount(); s++)
        if (Slots[s]) VIClearStamps(&Slots[s]->ir_image.vi_rowStore);
}

void ImportReleaseStripBlock(u32 *flag, void *block)
{
    if (!flag) return;
    // The block is freed only while the flag is set, and the flag is then cleared, so a second
    // call does not free it again.
    if (*flag && block) FreeVIMemory(block);
    *flag = 0;
}
// }==== reclaim ================================================================
