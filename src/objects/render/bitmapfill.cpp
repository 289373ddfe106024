// objects/render/bitmapfill.cpp - the bitmap-fill table and the fill renderer (see
// objfills.h).
#include "objects/render/objfills.h"
#include <cstdio>
#include <cstring>
#include "imagestore/vihooks.h"
#include "imagestore/vimem.h"
#include "objects/render/bitmapchoice.h"
#include "objects/render/importimage.h"
#include "objects/render/objdisp.h"
#include "objects/render/resample.h"
#include "objects/model/msg_objects.h"
#include "objects/model/objrec.h"
#include "objects/render/objshadow.h"
#include "objects/model/objxform.h"
#include "shell/errors.h"
#include "rastertools/blend.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "shell/mem.h"
#include "shell/msgtable.h"

// {==== the table ==============================================================
namespace {

// Objects keep an index into this array in oa_bitmapFill, so an entry is refilled in place or
// appended, never removed singly. It is read and changed under VILockGuard. A pointer into it must
// not outlive the lock, because adding a path moves the table to a new block.
BitmapFillEntry *Entries;
i32 EntryCount;

void Fill(BitmapFillEntry *e, const char *path, i32 w, i32 h, i32 handle, i32 p1, i32 p2, u32 flags)
{
    std::snprintf(e->bf_path, sizeof e->bf_path, "%s", path);
    e->bf_width = w;
    e->bf_height = h;
    e->bf_handle = handle;
    e->bf_param1 = p1;
    e->bf_param2 = p2;
    e->bf_flags = flags;
}

// Creates the proxy (create) or only measures the image: 0 with the
// handle (0 when measured) and size, or the code to return.
i32 CreateOrMeasure(const char *path, VirtualImage *vi, int create, i32 *p1, i32 *p2, i32 *handle, i32 *w, i32 *h)
{
    char where[PV_MAX_PATH];
    std::snprintf(where, sizeof where, "%s", path);
    if (create) {
        const i32 r = CreateIPB(vi, where, 0, w, h, p1, p2);
        VITrace("CreateIPB returned %d", r);
        // A usable handle is 1 or more. Failures move down by one so that 0 can mean success here:
        // a result of 0 is returned as -1, and -1 as -2.
        if (r < 1) return r - 1;
        *handle = r;
        // The entry keeps the image's own size.
        if (VirtualImage *rec = ImportImageRecord(r)) {
            *w = (i32)rec->vi_width;
            *h = (i32)rec->vi_height;
        }
        return 0;
    }
    // Measuring opens the image only to read its size. Type and page are local copies, so the
    // caller's values stay as they were, and handle 0 leaves the opening to the first display.
    VirtualImage *rec = nullptr;
    i32 type = *p1, page = *p2;
    const i32 opened = ImportImageOpen(vi, &rec, where, 0, &type, &page);
    if (opened <= 0 || !rec) return -1;
    *w = (i32)rec->vi_width;
    *h = (i32)rec->vi_height;
    ImportImageCloseReader(rec);
    ImportImageFree(opened);
    *handle = 0;
    return 0;
}

}  // namespace

i32 BitmapFillLoad(const char *path, VirtualImage *vi, int reload, int create, i32 param1, i32 param2, u32 flags)
{
    // A longer path would be cut short in CreateOrMeasure's buffer and could name another file.
    if (!path || !path[0] || std::strlen(path) >= PV_MAX_PATH) return -1;
    {
        VILockGuard lock;
        for (i32 i = 0; i < EntryCount; i++) {
            // The match is exact, so a path spelled with different case gets an entry of its own.
            if (std::strcmp(Entries[i].bf_path, path) != 0) continue;
            // A known path without reload keeps its stored parameters and flags; the ones passed
            // in are ignored.
            if (!reload) return i;
            // The released handle never stays in the entry: another import
            // image may take its slot, and the fill would show that one.
            if (Entries[i].bf_handle > 0) ImportImageRelease(Entries[i].bf_handle);
            Entries[i].bf_handle = 0;
            // Reload without create only drops the proxy; ObjRenderBitmapFill opens the file again
            // when the fill is next shown.
            if (!create) return i;
            i32 p1 = param1, p2 = param2, handle = 0, w = 0, h = 0;
            const i32 r = CreateOrMeasure(path, vi, 1, &p1, &p2, &handle, &w, &h);
            // On failure the entry keeps its index, path and old size with handle 0, so objects
            // that refer to it still find it.
            if (r) return r;
            Fill(&Entries[i], path, w, h, handle, p1, p2, flags);
            return i;
        }
    }
    // A new path: the file is read outside the lock.
    i32 p1 = param1, p2 = param2, handle = 0, w = 0, h = 0;
    const i32 r = CreateOrMeasure(path, vi, create, &p1, &p2, &handle, &w, &h);
    if (r) return r;
    VILockGuard lock;
    // The larger table is filled before the old one is freed, so a failed allocation leaves the
    // existing entries as they were.
    BitmapFillEntry *grown = (BitmapFillEntry *)MemCalloc((size_t)EntryCount + 1, sizeof(BitmapFillEntry));
    if (!grown) {
        // No entry will hold the new proxy, so its handle is given back here.
        if (handle > 0) ImportImageRelease(handle);
        return -1;
    }
    if (Entries) std::memcpy(grown, Entries, (size_t)EntryCount * sizeof(BitmapFillEntry));
    MemFree(Entries);
    Entries = grown;
    Fill(&Entries[EntryCount], path, w, h, handle, p1, p2, flags);
    // The old count is the new entry's index: with two entries stored, 2 is returned and the count
    // becomes 3.
    return EntryCount++;
}

i32 BitmapFillCount(void)
{
    VILockGuard lock;
    return EntryCount;
}

int BitmapFillEntryCopy(i32 index, BitmapFillEntry *out)
{
    // The caller gets a copy and can use it after the lock is gone, even if the table is moved
    // meanwhile.
    VILockGuard lock;
    if (index < 0 || index >= EntryCount || !out) return 0;
    *out = Entries[index];
    return 1;
}

int BitmapFillEntryGet(i32 index, char *path, i32 *param1, i32 *param2, u32 *flags)
{
    BitmapFillEntry e;
    if (!BitmapFillEntryCopy(index, &e)) return 0;
    // The caller's buffer must have room for the whole stored path; no length is checked here.
    std::strcpy(path, e.bf_path);
    *param1 = e.bf_param1;
    *param2 = e.bf_param2;
    *flags = e.bf_flags;
    return 1;
}

void BitmapFillTableFree(void)
{
    // Handles are released before the array that holds them. Indexes still kept by objects then
    // fail the range check in BitmapFillEntryCopy, and those objects draw no bitmap fill.
    VILockGuard lock;
    for (i32 i = 0; i < EntryCount; i++)
        if (Entries[i].bf_handle > 0) ImportImageRelease(Entries[i].bf_handle);
    MemFree(Entries);
    Entries = nullptr;
    EntryCount = 0;
}
// }==== the table ==============================================================

// {==== the fill renderer ======================================================
u32 BitmapMaskModeOf(u32 mergeWord)
{
    static const u32 Modes[4] = { BITMAP_MASK_NONE, BITMAP_MASK_CLEAR, BITMAP_MASK_MATTE, BITMAP_MASK_ALPHA };
    // Only the low two bits choose the mode, the rest belong to the merge mode: a word of 6 gives
    // index 2, Matte.
    return Modes[mergeWord & 3];
}

int BitmapPlacementBuild(const ObjRecord *o, const ObjTransform *t, VirtualImage *vi, i32 dx, i32 dy, int softAlpha,
                         BitmapPlacement *pl)
{
    std::memset(pl, 0, sizeof *pl);
    ObjWorld *w = vi->vi_objWorld;
    const ObjAttributes *a = o->or_attr;
    pl->bp_one[0] = pl->bp_one[1] = 1;
    // A full turn is 3600 units. The double remainder also brings negative angles into 0..3599:
    // -900 becomes 2700.
    pl->bp_angle = ((t->ot_angle % 3600) + 3600) % 3600;
    // The skew becomes thousandths of the unscaled width: 50 on a width of 200 gives 250. A zero
    // width would divide by zero, so the raw skew is kept.
    pl->bp_skew = t->ot_width0 ? (i32)((i64)t->ot_skew * 1000 / t->ot_width0) : t->ot_skew;
    pl->bp_left = o->or_displayBox[0];
    pl->bp_top = o->or_displayBox[1];
    const i32 soft = a->oa_fillSoftness;
    // Softness is handled in one of two ways. With a zero mask word the fill is enlarged to reach
    // under the soft edge; with any other word the softness goes into bp_softness for the bitmap's
    // own edge.
    const bool grow = soft > 0 && a->oa_maskWord == 0;
    double width = t->ot_width, height = t->ot_height;
    if (grow) {
        // A negative width is a mirrored object, so it grows away from zero: -100 with softness 10
        // becomes -120.
        width += width < 0 ? -2.0 * soft : 2.0 * soft;
        height += height < 0 ? -2.0 * soft : 2.0 * soft;
    }
    pl->bp_width = width;
    // The sign of the height differs between the two targets, so the display gets the vertical
    // direction opposite to a render into the image.
    pl->bp_height = w->ow_renderIntoImage ? height : -height;
    pl->bp_mergeWord = a->oa_maskWord;
    pl->bp_maskMode = BitmapMaskModeOf(a->oa_maskWord);
    ObjView v;
    ObjViewOf(vi, &v);
    if (soft > 0 && a->oa_maskWord != 0) {
        i32 sx = soft, sy = soft;
        ObjLengthToDevice(&sx, &sy, &v);
        // A supersampled view uses a quarter of the device softness, but never less than one
        // pixel, so a small softness does not vanish.
        if (w->ow_supersample) sx /= 4;
        if (sx < 1) sx = 1;
        pl->bp_softness[0] = sx;
        pl->bp_softness[1] = softAlpha ? sx : 0;
    }
    // The base box, grown in the object's own units so that its placed
    // size grows by twice the softness.
    i32 box[4] = { o->or_baseBox[0], o->or_baseBox[1], o->or_baseBox[2], o->or_baseBox[3] };
    if (grow) {
        // Converts the softness back through the object's scale. With softness 10, base width 100
        // and placed width 200, gx is 5, which the transform doubles to 10 on each side. A zero
        // width has no scale, so the softness is used as it is.
        const i32 gx = t->ot_width ? (i32)((i64)soft * t->ot_width0 / (t->ot_width < 0 ? -t->ot_width : t->ot_width)) : soft;
        const i32 gy = t->ot_height ? (i32)((i64)soft * t->ot_height0 / (t->ot_height < 0 ? -t->ot_height : t->ot_height)) : soft;
        box[0] -= gx;
        box[2] += gx;
        box[1] -= gy;
        box[3] += gy;
    }
    // Source corners (x0,y0), (x0,y1), (x1,y1), (x1,y0): the source's row 0
    // is its bottom row, the box's least y.
    const i32 src[4][2] = { { box[0], box[1] }, { box[0], box[3] }, { box[2], box[3] }, { box[2], box[1] } };
    double s = 0, c = 1;
    AngleSinCos(t->ot_angle, &s, &c);
    for (int i = 0; i < 4; i++) {
        i32 x = src[i][0], y = src[i][1];
        // The object's transform comes first, then the view's mapping to window pixels; dx and dy
        // are added last and so are window pixels.
        XformApply(t, &x, &y, s, c);
        ObjToWindow(&x, &y, &v);
        pl->bp_corners[i] = { x + dx, y + dy };
    }
    const PvRect b = BoundsOfFourPoints(pl->bp_corners);
    const PolyRect &clip = w->ow_clip;
    // Edges are inclusive, so a placement that shares just one pixel column or row with the clip
    // still counts as visible.
    return !(b.right < clip.left || b.left > clip.right || b.bottom < clip.top || b.top > clip.bottom);
}

namespace {

void ClearPixels(ObjWorld *w)
{
    // Null pixels mark that there is no bitmap; the rectangle is still set to the clip so that no
    // old bounds remain.
    w->ow_render.rs_bitmapPixels = nullptr;
    w->ow_render.rs_bitmapRect = w->ow_clip;
    w->ow_render.rs_bitmapStride = 0;
}

}  // namespace

uintptr_t ObjRenderBitmapFill(ObjRecord *o, const ObjTransform *t, VirtualImage *vi, i32 dx, i32 dy, int softAlpha,
                              int edge)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w || !o || !o->or_attr || !t) return 0;
    // The result means different things per target. For the display it is the address of the pixel
    // block, or 0 for no bitmap. For a render into the image 1 means go on, even with nothing
    // drawn, and 0 means stop.
    const bool display = !w->ow_renderIntoImage;
    const ObjAttributes *a = o->or_attr;
    if ((!edge && o->or_kind == OBJ_OPEN_PATH) || a->oa_bitmapFill < 0) {
        if (display) ClearPixels(w);
        return display ? 0 : 1;
    }
    BitmapFillEntry entry;
    if (!BitmapFillEntryCopy(a->oa_bitmapFill, &entry)) {
        if (display) ClearPixels(w);
        return display ? 0 : 1;
    }
    if (display) {
        if (entry.bf_handle <= 0 || !ImportImageRecord(entry.bf_handle)) {
            // Opened on first show; a file that cannot be read stays empty.
            i32 fw = 0, fh = 0, p1 = entry.bf_param1, p2 = entry.bf_param2;
            const i32 r = CreateIPB(vi, entry.bf_path, 0, &fw, &fh, &p1, &p2);
            VILockGuard lock;
            // The file was opened without the lock, so the table may have been freed meanwhile;
            // the index is checked again before the entry is written.
            if (a->oa_bitmapFill < EntryCount) {
                BitmapFillEntry &e = Entries[a->oa_bitmapFill];
                e.bf_handle = r > 0 ? r : 0;
                if (r > 0) {
                    VirtualImage *rec = ImportImageRecord(r);
                    e.bf_width = rec ? (i32)rec->vi_width : fw;
                    e.bf_height = rec ? (i32)rec->vi_height : fh;
                    e.bf_param1 = p1;
                    e.bf_param2 = p2;
                }
            }
            entry.bf_handle = r > 0 ? r : 0;
        }
        if (entry.bf_handle <= 0 || !ImportImageRecord(entry.bf_handle)) {
            ClearPixels(w);
            return 0;
        }
    }
    BitmapPlacement pl;
    if (!BitmapPlacementBuild(o, t, vi, dx, dy, softAlpha, &pl)) return display ? 0 : 1;
    const PvRect clip = { w->ow_clip.left, w->ow_clip.top, w->ow_clip.right, w->ow_clip.bottom };
    if (!display) {
        // The strip buffer covers the strip: the fill is rendered there.
        u8 *strip = (u8 *)w->ow_render.rs_stripBlock;
        const i32 bpp = vi->vi_bytesPerPixel ? (i32)vi->vi_bytesPerPixel : 4;
        w->ow_render.rs_bitmapPixels = strip;
        w->ow_render.rs_bitmapRect = w->ow_clip;
        // Strip rows are packed without padding: a clip from 0 to 99 at 4 bytes per pixel gives a
        // stride of 400.
        w->ow_render.rs_bitmapStride = (w->ow_clip.right - w->ow_clip.left + 1) * bpp;
        if (!strip) return 1;
        const int r = RenderBitmapObject(vi, entry.bf_path, &pl, &clip, strip, entry.bf_param1, entry.bf_param2);
        if (r) {
            // A cancel stays distinguishable from a failure; every other error is stored as
            // already reported.
            ObjDisplayStateGet()->ds_cancelCode = r == PV_ERR_CANCELLED ? PV_ERR_CANCELLED : PV_ERR_REPORTED;
            return 0;
        }
        return 1;
    }
    PvRect covered = {};
    u8 *pixels = nullptr;
    void *block = nullptr;
    if (!ImportImageToProxy(vi, &pl, &clip, entry.bf_handle, &covered, &pixels, &block)) {
            ClearPixels(w);
        return 0;
    }
    // The world takes over the block here, and ObjBitmapFillRelease frees it once the object is
    // drawn.
    w->ow_render.rs_stripBlock = block;
    w->ow_render.rs_bitmapPixels = pixels;
    w->ow_render.rs_bitmapRect = { covered.left, covered.top, covered.right, covered.bottom };
    w->ow_render.rs_bitmapStride = (covered.right - covered.left + 1) * 4;
    return (uintptr_t)block;
}

void ObjBitmapFillRelease(VirtualImage *vi)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w) return;
    // Only a display fill allocated its block. In a render into the image the strip buffer is
    // shared by the whole strip, so just the references to it are cleared.
    if (!w->ow_renderIntoImage) {
        if (w->ow_render.rs_stripBlock) FreeVIMemory(w->ow_render.rs_stripBlock);
        w->ow_render.rs_stripBlock = nullptr;
    }
    ClearPixels(w);
}

namespace {

// The display's slot: 1, or 0 when a render into the image failed.
int DisplayBitmapFill(ObjRecord *o, VirtualImage *vi, i32 dx, i32 dy)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w || !o) return 1;
    // A transform set in ObjRenderTransform takes the place of the object's own.
    const ObjTransform *t = ObjRenderTransform ? ObjRenderTransform : o->or_transform;
    const uintptr_t r = ObjRenderBitmapFill(o, t, vi, dx, dy, 1, 0);
    // A display fill without a bitmap is no error, so only a render into the image can report 0.
    return w->ow_renderIntoImage ? (r ? 1 : 0) : 1;
}

}  // namespace

void ObjBitmapFillInstall(void)
{
    ObjDisplay.ds_bitmapFill = DisplayBitmapFill;
    ObjDisplay.ds_releaseStrip = ObjBitmapFillRelease;
}
// }==== the fill renderer ======================================================

u32 BitmapSelectionMergeWord(u32 maskControl, u32 mergeMode)
{
    u32 mask;
    switch (maskControl) {
    case BITMAP_MASK_CLEAR: case 31203: case 31612: mask = 1; break;
    case BITMAP_MASK_MATTE: case 31205: mask = 2; break;
    case BITMAP_MASK_ALPHA: case 31204: mask = 3; break;
    default: mask = 0; break;
    }
    // Ids outside 6430..6438 add no mode bits. The low two bits of the flags are cleared to leave
    // room for the mask: flags of 0x10 with Matte give 0x12.
    const u32 mode = mergeMode >= 6430 && mergeMode <= 6438 ? (u32)MergeModeToFlags((int)mergeMode, 0) : 0u;
    return mask | (mode & ~3u);
}

