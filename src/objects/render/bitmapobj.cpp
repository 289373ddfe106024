// objects/render/bitmapobj.cpp - the bitmap renderers: proxies on the screen
// (FrameBuildProxy, ImportImageToProxy) and the full-resolution render of
// a bitmap file into the image (RenderBitmapObject).
#include "objects/render/proxybuild.h"
#include <cstdio>
#include <cstring>
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "objects/render/importimage.h"
#include "objects/model/msg_objects.h"
#include "objects/render/resamplekern.h"
#include "objects/render/softness.h"
#include "queue/queuetargets.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

namespace {

// "Unable To Display Frame Proxy Image" shows once until a build succeeds.
bool ProxyReported;

void ReportProxyFailure()
{
    // Proxies are rebuilt as the view redraws, so without this flag a lasting memory shortage
    // would bring up the message again and again.
    if (ProxyReported) return;
    ProxyReported = true;
    ReportError(PV_ERR_NOMEM, Msg(MSG_OBJ_NO_FRAME_PROXY));
}

u32 ComposeMaskOf(u32 mode)
{
    // Matte and Alpha both end in the default case and are composed through the source's alpha.
    switch (mode) {
    case BITMAP_MASK_NONE: return COMPOSE_MASK_OPAQUE;
    case BITMAP_MASK_CLEAR: return COMPOSE_MASK_KEY_COLOUR;
    default: return COMPOSE_MASK_ALPHA;
    }
}

ColorRec KeyColour()
{
    // The thread's own settings go before the master settings; with neither, the key colour is all
    // zero.
    SettingsBlock *s = ThreadSettings();
    if (!s) s = MasterSettings;
    ColorRec c = {};
    if (s) c = s->sb_canvasColor;
    return c;
}

// Angle, scales and engine flags of a placement.
void PlaceParams(ComposeParams *p, const BitmapPlacement *pl)
{
    p->cp_maskMode = ComposeMaskOf(pl->bp_maskMode);
    p->cp_opacity = 255;
    p->cp_scaleX = pl->bp_width;
    p->cp_scaleY = pl->bp_height;
    p->cp_angle = ((pl->bp_angle % 3600) + 3600) % 3600;
    p->cp_skew = pl->bp_skew;
    // An unskewed placement at a multiple of 900, a quarter turn, can take the engine's
    // right-angle route. 2700 qualifies, 450 does not.
    p->cp_engineFlags = pl->bp_skew == 0 && p->cp_angle % 900 == 0 ? (u32)ENGINE_RIGHT_ANGLE : 0u;
    // The method must be set before this call, since it is lowered here. RenderBitmapObject relies
    // on that when it decides whether a cubic table is needed.
    if ((p->cp_engineFlags & ENGINE_RIGHT_ANGLE) && p->cp_rotateMethod == RESAMPLE_CUBIC)
        p->cp_rotateMethod = RESAMPLE_LINEAR;
}

}  // namespace

// {==== proxies ================================================================
void RowApplyMaskMode(u8 *row, i32 count, u32 mode, i32 bpp, const ColorRec *key)
{
    bool clear = false;
    switch (mode) {
    case ROW_MASK_NONE_DIALOG: case ROW_MASK_NONE_QUEUE: case ROW_MASK_NONE_PASTE:
        break;
    case ROW_MASK_CLEAR_DIALOG: case ROW_MASK_CLEAR_QUEUE: case ROW_MASK_CLEAR_PASTE:
        clear = true;
        break;
    default:
        return;   // Alpha, Matte and the rest keep the row's own alpha
    }
    const ColorRec k = key ? *key : ColorRec{};
    // The key is laid out in the row's byte order: blue, green, red for 4-byte pixels, and yellow,
    // magenta, cyan, black for 5-byte ones.
    const u8 keyBytes[4] = { bpp == 5 ? k.cr_yellow : k.cr_blue, bpp == 5 ? k.cr_magenta : k.cr_green,
                             bpp == 5 ? k.cr_cyan : k.cr_red, k.cr_black };
    // The last byte of a pixel is its alpha and takes no part in the comparison. In Clear mode a
    // pixel equal to the key gets alpha 0, and all others get 255.
    const size_t colours = bpp == 5 ? 4 : 3;
    for (i32 i = 0; i < count; i++, row += bpp)
        row[bpp - 1] = clear && std::memcmp(row, keyBytes, colours) == 0 ? 0 : 255;
}

void ProxyBufferRelease(ProxyBuffer *proxy)
{
    if (!proxy) return;
    // Only the memory goes and its pointers are cleared, so releasing twice does no harm.
    // Position, size and flags stay until the next build writes them.
    if (proxy->pb_block) FreeVIMemory(proxy->pb_block);
    proxy->pb_block = nullptr;
    proxy->pb_pixels = nullptr;
}

int FrameBuildProxy(VirtualImage *view, const BitmapPlacement *pl, const PvRect *rect, ComposeParams *params,
                    ProxyBuffer *proxy)
{
    if (!proxy) return 0;
    if (!view || !pl || !rect || !params) {
        ProxyBufferRelease(proxy);
        return 0;
    }
    const PvRect bounds = BoundsOfFourPoints(pl->bp_corners);
    PvRect box;
    if (!RectIntersect(&bounds, rect, &box)) {
        // Off the part to draw: the old proxy only moves with the frame.
        const i32 mx = bounds.left - proxy->pb_posX, my = bounds.top - proxy->pb_posY;
        // The pixels are kept and just the rectangle moves: if the frame's left edge went from 10
        // to 25, both x edges shift by 15.
        proxy->pb_x0 += mx;
        proxy->pb_x1 += mx;
        proxy->pb_y0 += my;
        proxy->pb_y1 += my;
        proxy->pb_posX = bounds.left;
        proxy->pb_posY = bounds.top;
        return 0;
    }
    proxy->pb_posX = bounds.left;
    proxy->pb_posY = bounds.top;
    ProxyBufferRelease(proxy);
    proxy->pb_flags = 0;
    // Only what the view shows is built: a frame partly outside it is
    // built again, not moved, when it moves.
    const PvRect visible = { 0, 0, view->vi_viewRight - view->vi_viewLeft, view->vi_viewTop - view->vi_viewBottom };
    // The proxy covers the visible part of the frame, not just the rectangle to draw, so later
    // redraws of other parts can use it.
    if (!RectIntersect(&bounds, &visible, &box)) return 0;
    if (box.left != bounds.left || box.top != bounds.top || box.right != bounds.right || box.bottom != bounds.bottom)
        proxy->pb_flags |= PROXY_PARTIAL;
    // Softening reads neighbouring pixels, so the box gets a margin on each side, wide enough for
    // both softness values. It is cut off again below.
    const i32 grow = pl->bp_softness[0] > 0 ? pl->bp_softness[0] + pl->bp_softness[1] : 0;
    box.left -= grow;
    box.top -= grow;
    box.right += grow;
    box.bottom += grow;
    // Both edges belong to the box, so a box from 0 to 99 is 100 wide. The 64-bit type keeps the
    // sum from overflowing.
    const i64 w = (i64)box.right - box.left + 1, h = (i64)box.bottom - box.top + 1;
    // Twice the size of the pixels is reserved; the rows themselves fill the first half.
    const size_t bytes = (size_t)(w * 4) * (size_t)h * 2;
    if (w < 1 || h < 1 || w > (1 << 20) || h > (1 << 20)) return 0;
    size_t granted = bytes;
    void *data = nullptr;
    void *block = AllocVIMemoryRetry(view->vi_viewWindow, &granted, &data, bytes, VIMEM_HEAP | VIMEM_MAPFALLBACK);
    // A grant smaller than asked for is no use, because the code below writes the full size.
    if (!block || granted < bytes) {
        if (block) FreeVIMemory(data);
        ReportProxyFailure();
        return 0;
    }
    // Pixels the engine does not write stay at zero, so they have alpha 0 and are transparent.
    std::memset(data, 0, bytes);
    proxy->pb_block = data;
    proxy->pb_pixels = (u8 *)data;
    proxy->pb_width = (i32)w;
    proxy->pb_height = (i32)h;
    proxy->pb_x0 = box.left;
    proxy->pb_y0 = box.top;
    proxy->pb_x1 = box.right;
    proxy->pb_y1 = box.bottom;
    proxy->pb_bytesPerPixel = 4;
    proxy->pb_stride = (i32)w * 4;

    // The frame's geometry through the resampling engine, nearest
    // neighbour on both stages: the proxy is interactive feedback.
    params->cp_bytesPerPixel = 4;
    // The caller's methods are overwritten here, before PlaceParams looks at them.
    params->cp_scaleMethod = RESAMPLE_NEAREST;
    params->cp_rotateMethod = RESAMPLE_NEAREST;
    PlaceParams(params, pl);
    // The corners and bounds describe the whole frame, while box limits the output to the part
    // that was allocated.
    const int e = TransformImage(params, proxy->pb_pixels, pl->bp_corners, &bounds, params->cp_sourceWidth,
                                 params->cp_sourceHeight, &box, nullptr, 0);
    if (e) {
        ProxyBufferRelease(proxy);
        ReportError(e, nullptr);   // Escape too: the row read was refused
        return 0;
    }
    if (grow > 0) {
        // Soften with the margin under the border, then cut the margin off.
        VirtualImage *four = (VirtualImage *)MemAlloc(sizeof(VirtualImage));
        // If this allocation fails the proxy stays unsoftened, but the margin is still cut off
        // below.
        if (four) {
            // The copy lets the softener see 4-byte pixels without changing the view's own record.
            // Its pointers are shared with the view, so only the copy itself is freed.
            std::memcpy(four, view, sizeof *four);
            four->vi_bytesPerPixel = 4;
            SoftenProxyBuffer(four, proxy->pb_pixels, nullptr, &box, nullptr, (u32)pl->bp_softness[0],
                              (u32)pl->bp_softness[1]);
            MemFree(four);
        }
        // With a box 116 wide and a margin of 8, the proxy left is 100 wide.
        const i32 nw = (i32)w - 2 * grow, nh = (i32)h - 2 * grow;
        if (nw < 1 || nh < 1) {
            ProxyBufferRelease(proxy);
            return 0;
        }
        // Rows move towards the start of the same buffer. Going from the top down is safe for the
        // data, since each target lies before its source and never covers a row still to be moved.
        for (i32 y = 0; y < nh; y++)
            std::memmove(proxy->pb_pixels + (size_t)y * nw * 4,
                         proxy->pb_pixels + (size_t)(y + grow) * proxy->pb_stride + (size_t)grow * 4, (size_t)nw * 4);
        // Clears what the shorter rows left behind, up to the end of the block.
        std::memset(proxy->pb_pixels + (size_t)nw * 4 * nh, 0, bytes - (size_t)nw * 4 * nh);
        proxy->pb_width = nw;
        proxy->pb_height = nh;
        proxy->pb_x0 += grow;
        proxy->pb_y0 += grow;
        proxy->pb_x1 -= grow;
        proxy->pb_y1 -= grow;
        proxy->pb_stride = nw * 4;
    }
    // The flags are added rather than assigned, so PROXY_PARTIAL from above is kept.
    proxy->pb_flags |= PROXY_STORED | PROXY_LAST_STORED;
    ProxyReported = false;
    return 1;
}

int ImportImageToProxy(VirtualImage *vi, const BitmapPlacement *pl, const PvRect *clip, i32 handle, PvRect *covered,
                       u8 **pixels, void **block)
{
    // The outputs are cleared first, so a caller sees null pointers after any early return.
    if (pixels) *pixels = nullptr;
    if (block) *block = nullptr;
    VirtualImage *rec = ImportImageRecord(handle);
    // The proxy is resampled from the rows held in memory, so a record without strips or with an
    // empty size has nothing to offer.
    if (!rec || !rec->vi_rowStore.rs_strips || rec->vi_rowStore.rs_width < 1 || rec->vi_rowStore.rs_height < 1)
        return 0;
    ComposeParams p = {};
    p.cp_sourceKind = COMPOSE_SOURCE_CLIPBOARD;
    p.cp_sourceStore = &rec->vi_rowStore;
    p.cp_sourceWidth = (i32)rec->vi_rowStore.rs_width;
    p.cp_sourceHeight = (i32)rec->vi_rowStore.rs_height;
    p.cp_background = KeyColour();
    // Starting from a zeroed buffer means there is no earlier proxy to release or move.
    ProxyBuffer pb = {};
    if (!FrameBuildProxy(vi, pl, clip, &p, &pb)) return 0;
    if (covered) *covered = { pb.pb_x0, pb.pb_y0, pb.pb_x1, pb.pb_y1 };
    if (pixels) *pixels = pb.pb_pixels;
    // The local ProxyBuffer is not released here: the block now belongs to the caller, who must
    // free it with FreeVIMemory.
    if (block) *block = pb.pb_block;
    return 1;
}
// }==== proxies ================================================================

// {==== full resolution ========================================================
namespace {

// What TransformImage gets back as cp_fileReader on each row call. It lives on
// RenderBitmapObject's stack, so it is valid only during that call.
struct FileRows {
    VirtualImage *fr_record;
    void *fr_library;     // the library read, or null for the native driver
    i32 fr_bpp;
};

int ReadFileRow(void *reader, u8 *row, i32 count)
{
    FileRows *f = (FileRows *)reader;
    u8 *got = nullptr;
    if (f->fr_library) {
        // A null row means the engine wants to pass over this one; the reader still advances, but
        // nothing is fetched or copied.
        ImportPlatformOps.ip_libraryRow(f->fr_library, row ? &got : nullptr);
    } else {
        const int e = FmtReadNextRow(f->fr_record->vi_formatType, f->fr_record, row ? &got : nullptr);
        if (e) return e;
    }
    if (row) {
        // A reader that hands out no row counts as the end of the file. Otherwise the row is
        // copied, because the buffer belongs to the reader.
        if (!got) return PV_ERR_EOF;
        std::memcpy(row, got, (size_t)count * (size_t)f->fr_bpp);
    }
    return PV_OK;
}

}  // namespace

int RenderBitmapObject(VirtualImage *target, const char *path, const BitmapPlacement *pl, const PvRect *clip,
                       u8 *output, i32 type, i32 page)
{
    if (!output || !target || !path || !pl || !clip) return PV_OK;
    // Only a placement that meets the clip opens the file.
    const PvRect bounds = BoundsOfFourPoints(pl->bp_corners);
    PvRect meet;
    // A bitmap outside the clip is a success that leaves the output as it was.
    if (!RectIntersect(&bounds, clip, &meet)) return PV_OK;
    VirtualImage *rec = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    if (!rec) return PV_ERR_NOMEM;
    rec->vi_file = PV_INVALID_FILE;
    std::snprintf(rec->vi_path, sizeof rec->vi_path, "%s", path);
    const char *name = path;
    // Ends with name just after the last separator, so for "a/b/c.tif" it points to "c.tif"; a
    // path without one is its own name.
    for (const char *c = path; *c; c++)
        if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
    std::snprintf(rec->vi_name, sizeof rec->vi_name, "%s", name);
    // A negative type means the format is not known beforehand, and -1 is passed on for it.
    const int index = type >= 0 ? FormatIndexByType(type) : -1;
    const int code = FormatCheckOpByName(path, index, FMT_MASK_IMPORT);
    if (code < 0) {
        MemFree(rec);
        return PV_ERR_BADTYPE;
    }
    rec->vi_formatType = code;
    FileRows rows = { rec, nullptr, 4 };
    int e = PV_OK;
    if (ImportPlatformOps.ip_usesLibrary(path, code, 0)) {
        i32 size[2] = { 0, 0 };
        u32 bits = 0;
        // The page is ignored for this type; the first one is used both for the size and for
        // opening.
        const i32 pg = code == IMPORT_TYPE_PHOTOCD ? 0 : page;
        if (!ImportPlatformOps.ip_librarySize(path, size, &bits, pg) || size[0] < 1 || size[1] < 1) {
            MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONSTOP, "%s", Msg(MSG_OBJ_IMPORT_NO_SIZE));
            MemFree(rec);
            return PV_ERR_REPORTED;
        }
        rec->vi_width = (u32)size[0];
        rec->vi_height = (u32)size[1];
        rec->vi_bytesPerPixel = 4;
        rec->vi_typeFlags = IMPORT_TYPE_LIBRARY;
        i32 w = 0, h = 0;
        rows.fr_library = ImportPlatformOps.ip_libraryOpen(path, pg, nullptr, &w, &h);
        // An image the library cannot decode draws nothing.
        if (!rows.fr_library || w < 1 || h < 1) {
            if (rows.fr_library) ImportPlatformOps.ip_libraryClose(rows.fr_library);
            MemFree(rec);
            return PV_OK;
        }
        // The size given by the opened reader replaces the one asked for earlier, since the rows
        // come from this reader.
        rec->vi_width = (u32)w;
        rec->vi_height = (u32)h;
    } else {
        e = FmtOpenRead(code, path, rec, 4, FMT_OPEN_BUFFERS | FMT_OPEN_READ_ONLY);
        if (e) {
            ReportError(e, path);
            MemFree(rec);
            return e;
        }
        rows.fr_bpp = rec->vi_bytesPerPixel ? (i32)rec->vi_bytesPerPixel : 4;
        // An error here does not return at once: the steps below are skipped through e, and the
        // shared ending closes the reader and reports it.
        e = FmtStartRead(code, rec);
    }
    ComposeParams p = {};
    p.cp_target = target;
    p.cp_bytesPerPixel = target->vi_bytesPerPixel ? (i32)target->vi_bytesPerPixel : 4;
    p.cp_sourceKind = COMPOSE_SOURCE_FILE;
    p.cp_sourceRecord = rec;
    p.cp_fileRow = ReadFileRow;
    p.cp_fileReader = &rows;
    // A setting outside 1..3 falls back to method 2, for scaling and rotation alike.
    p.cp_scaleMethod = ObjectBitmapScaleMethod >= 1 && ObjectBitmapScaleMethod <= 3 ? ObjectBitmapScaleMethod : 2;
    p.cp_rotateMethod = ObjectBitmapRotateMethod >= 1 && ObjectBitmapRotateMethod <= 3 ? ObjectBitmapRotateMethod : 2;
    p.cp_background = KeyColour();
    PlaceParams(&p, pl);
    u16 *table = nullptr;
    // Checked after PlaceParams, which may have turned a cubic rotation into a linear one; the
    // table is then built only if the scaling is cubic.
    if (!e && (p.cp_scaleMethod == RESAMPLE_CUBIC || p.cp_rotateMethod == RESAMPLE_CUBIC)) {
        table = (u16 *)MemAlloc(sizeof(u16) * BICUBIC_TABLE_SIZE);
        if (!table) e = PV_ERR_NOMEM;
        else BuildBicubicTable(table, (BicubicSharpness < 0 ? 75 : BicubicSharpness) / 100.0, 256, 256);
        p.cp_kernel = table;
    }
    if (!e) {
        char text[PV_MAX_PATH + 64];
        std::snprintf(text, sizeof text, Msg(MSG_OBJ_RENDERING_BITMAP), path);
        ImportPlatformOps.ip_status(target, text);
        ResampleSoftness soft = { target };
        // The output is laid out for the clip rectangle, while corners and bounds place the whole
        // bitmap. Without softness a null pointer switches that stage off.
        e = TransformImage(&p, output, pl->bp_corners, &bounds, (i32)rec->vi_width, (i32)rec->vi_height, clip,
                           pl->bp_softness[0] > 0 ? &soft : nullptr, (u32)pl->bp_softness[0]);
        ImportPlatformOps.ip_status(target, "");
    }
    // Success, cancel and failure all come through here, and the reader must be closed before the
    // record it uses is freed.
    if (rows.fr_library) ImportPlatformOps.ip_libraryClose(rows.fr_library);
    else ImportImageCloseReader(rec);
    MemFree(table);
    MemFree(rec);
    // Cancels and errors already shown pass through silently. Any other error is shown once with
    // the path and returned as reported, so the caller does not show it again.
    if (e && e != PV_ERR_CANCELLED && e != PV_ERR_REPORTED) {
        ReportError(e, path);
        return PV_ERR_REPORTED;
    }
    return e;
}
// }==== full resolution ========================================================
