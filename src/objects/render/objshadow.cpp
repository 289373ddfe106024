// objects/render/objshadow.cpp - one object's cast shadow, fill and edge, plain or soft.
#include "objects/render/objshadow.h"
#include <algorithm>
#include <cstring>
#include "imagestore/vimage.h"
#include "objects/render/objcurve.h"
#include "objects/model/objreport.h"
#include "objects/render/objrow.h"
#include "objects/render/shade.h"
#include "shell/mem.h"

// Draws one object as a cast shadow followed by its fill and edge, each part going straight
// through the scan converter or getting a blurred border. ObjRenderShadowed lends the fill
// attributes to the shadow, raises a per-thread flag and sends the shadow, like the object itself,
// through ObjRenderFillEdge. That prepares the bitmap or gradient of a part and hands it to
// RenderPlain or PolySoftEdge, which both build a Job from the attributes and run PolyRender with
// it. Job::Init reads the attributes once, so temporary attribute changes and bitmap preparation
// have to come before it, while later adjustments go into the Job's own style.
static const char kModule[] = "poly.c";

// Lines reported for the soft border's allocations.
enum {
    LINE_COLUMN_SUMS = 3791, LINE_ORDERED = 3804, LINE_RING = 3819, LINE_RING_ROW = 3842,
    LINE_SOURCE_ROW = 3896, LINE_OUTPUT_ROW = 3936,
};

void (*ObjRenderShowRect)(VirtualImage *vi, const PolyRect *rect);

namespace {

struct ShadowThread {
    // Nonzero only around the shadow's ObjRenderFillEdge call. It makes Job::Init move the
    // polygon, switches the edge off and stops the fill from preparing its own bitmap or mesh.
    int shadowPass;
    i32 softRadius;
    // Counts down in SoftAlloc: 1 fails the next allocation, 3 the third from now. At 0 the
    // countdown is over and allocations run normally.
    int failAt;
};
thread_local ShadowThread tlsShadow;

// Returns zeroed memory, which callers rely on: the column sums must start at 0 and the ring's row
// pointers at null. A request for 0 bytes becomes 1 byte, so a null result means failure, which is
// reported here; callers only have to unwind.
void *SoftAlloc(size_t bytes, int line)
{
    void *p = nullptr;
    if (!(tlsShadow.failAt > 0 && --tlsShadow.failAt == 0))
        p = MemCalloc(bytes ? bytes : 1, 1);
    if (!p)
        ObjReportSourceError(kModule, line);
    return p;
}

u8 Clamp255(i32 v) { return (u8)(v < 0 ? 0 : v > 255 ? 255 : v); }

// A cancel counts as a failure even when the step itself succeeded, so rendering ends at the next
// check.
bool Stopped(int ok) { return !ok || ObjDisplayStateGet()->ds_cancelCode != 0; }

void MapToDevice(void *ctx, i32 *x, i32 *y) { ObjToDevice(x, y, (const ObjView *)ctx); }

// Everything one scan-converter render of an object needs, built from the
// attributes as they stand (the temporary changes included).
struct Job {
    // The members point at one another: rr at style, style at pen, target at view and soft, and
    // the gradient context at the Job itself. A Job must therefore stay where it was built and not
    // be copied or moved once Init has run. Because rr holds a pointer to style, changes made to
    // style after Init still reach the writers.
    ObjView view;
    PolyStyle style;
    PolyPen pen;
    PolyPenRow *penRows = nullptr;
    ObjRowRender rr;
    PolyTarget target;
    PolySoftMask soft;

    ObjAttributes *attr = nullptr;

    static void ShowDirty(void *vi, const PolyRect *dirty)
    {
        if (ObjRenderShowRect)
            ObjRenderShowRect((VirtualImage *)vi, dirty);
    }

    ~Job() { MemFree(penRows); }

    // The gradient of row y from the mesh placed in the attributes, at the
    // opacity of the part (as the style holds it for this render).
    static int GradientRow(void *ctx, i32 y, u8 *row, i32 origin, i32 count, const PolyRect *, int edge)
    {
        // Returning 0 when there is no mesh lets the caller fall back to grey rows, as
        // PolySoftEdge does.
        Job *j = (Job *)ctx;
        if (!j->attr->oa_mesh || count <= 0)
            return 0;
        // The clip is exactly the pixels asked for on this one row: origin 10 and count 5 give
        // columns 10 to 14, inclusive.
        const PolyRect clip = { origin, y, origin + count - 1, y };
        // Read from the style at call time rather than stored, so an opacity changed between
        // passes takes effect.
        const u8 opacity = edge ? j->style.ps_edgeOpacity : j->style.ps_opacity;
        return ShadeFillRowAt(y, j->attr, opacity, row, origin, &clip, j->rr.rr_imageBpp, !j->rr.rr_intoImage);
    }

    // 1, or 0 after reporting (the nib could not be made).
    int Init(ObjAttributes *a, VirtualImage *vi)
    {
        std::memset(&style, 0, sizeof style);
        std::memset(&pen, 0, sizeof pen);
        std::memset(&rr, 0, sizeof rr);
        std::memset(&target, 0, sizeof target);
        std::memset(&soft, 0, sizeof soft);
        ObjViewOf(vi, &view);
        ObjWorld *w = vi->vi_objWorld;
        style.ps_edgeOverFill = a->oa_edgeOverFill;
        style.ps_noFill = a->oa_outlineOnly;
        style.ps_fillKind = (u8)a->oa_fillKind;
        style.ps_opacity = Clamp255(a->oa_fillOpacity);
        // Uses the opacity after clamping: an attribute of 300 becomes 255 and does not turn
        // blending on by itself, while 254 does.
        style.ps_blend = (a->oa_fillTranslucent || style.ps_opacity < 255) ? 1 : 0;
        style.ps_nibShape = (u8)a->oa_nibShape;
        style.ps_edgeFillKind = (u8)a->oa_edgePaintKind;
        style.ps_edgeOpacity = Clamp255(a->oa_edgeOpacity);
        style.ps_softness = a->oa_fillSoftness;
        style.ps_edgeSoftness = a->oa_edgeSoftness;
        style.ps_mergeWord = a->oa_maskWord;
        // Without a nib the pen pointer stays null from the memset. Otherwise the Job owns the
        // rows MakeDot returns and frees them in its destructor, so they must outlive every
        // PolyRender call made with this style.
        if (a->oa_nibShape != OBJ_NIB_NONE) {
            i32 rows = 0, half = 0;
            penRows = MakeDot(a, &rows, &half, &view);
            if (!penRows)
                return 0;
            pen = { rows, half, penRows };
            style.ps_pen = &pen;
        }
        rr.rr_window = vi->vi_viewWindow;
        rr.rr_clip = w->ow_clip;
        rr.rr_intoImage = w->ow_renderIntoImage ? 1 : 0;
        // Only two source layouts exist here: 5 bytes or more counts as CMYK with 5, and anything
        // smaller is treated as 4.
        rr.rr_imageBpp = (u8)(vi->vi_bytesPerPixel >= 5 ? 5 : 4);
        rr.rr_style = &style;
        // The solid fill colour is the first gradient point's colour, which is why the shadow
        // swaps that point's colour and not a separate attribute.
        rr.rr_fillColour = a->oa_points[0].gp_colour;
        rr.rr_show = ShowDirty;
        rr.rr_showCtx = vi;
        rr.rr_edgeColour = a->oa_edgeColour;
        attr = a;
        rr.rr_gradientRow = GradientRow;
        rr.rr_gradientCtx = this;
        // What a render lays into the display rows is shown in the view at
        // once (its dirty rectangle), as the soft borders are.
        rr.rr_show = ShowDirty;
        rr.rr_showCtx = vi;
        target.pt_map = MapToDevice;
        target.pt_mapCtx = &view;
        target.pt_intoImage = rr.rr_intoImage;
        // Needs rr_intoImage and rr_imageBpp set above. A CMYK image gives 5 while rendering into
        // it but 4 while it is only being displayed.
        target.pt_pixelSize = ObjRowPixelSize(&rr);
        ObjRowSinkInit(&rr, &target.pt_sink);
        // The bitmap fill's prepared pixels, and the shadow colour laid
        // over them when the bitmap's shape casts the shadow.
        target.pt_bitmap.bp_pixels = w->ow_render.rs_bitmapPixels;
        target.pt_bitmap.bp_rect = w->ow_render.rs_bitmapRect;
        target.pt_bitmap.bp_stride = w->ow_render.rs_bitmapStride;
        {
            const ColorRec &sc = a->oa_shadowColour;
            // The shadow colour must match the byte order of the target's pixels: yellow, magenta,
            // cyan, black in a CMYK image, otherwise blue, green, red.
            const bool inks = rr.rr_intoImage && rr.rr_imageBpp >= 5;
            target.pt_bitmap.bp_shadowColour[0] = inks ? sc.cr_yellow : sc.cr_blue;
            target.pt_bitmap.bp_shadowColour[1] = inks ? sc.cr_magenta : sc.cr_green;
            target.pt_bitmap.bp_shadowColour[2] = inks ? sc.cr_cyan : sc.cr_red;
            target.pt_bitmap.bp_shadowColour[3] = sc.cr_black;
        }
        if (tlsShadow.shadowPass) {
            // The polygon moves by the shadow offset in device units
            // (sub-pixels while supersampling); window y runs downwards.
            i32 dx, dy;
            AngleOffset(a->oa_shadowAngle, a->oa_shadowDistance, &dx, &dy);
            ObjLengthToDevice(&dx, &dy, &view);
            if (!w->ow_renderIntoImage)
                dy = -dy;
            target.pt_shadowPass = 1;
            // The offset stays in sub-pixels while supersampling, unlike the whole-pixel offset
            // ObjRenderShadowed passes to the bitmap preparation.
            target.pt_shadowDx = dx;
            target.pt_shadowDy = dy;
        }
        return 1;
    }
};

// The part (fill 0, edge 1) alone, without a soft border.
int RenderPlain(ContourList contours, ObjAttributes *a, int ss, PolyRect *clip, int pass, int unionFlag,
                VirtualImage *vi, int edge)
{
    // Init sets up both parts, and the unwanted one is then switched off in the Job's style,
    // leaving the caller's attributes alone. Only POLY_FAILED becomes 0, so a part with nothing to
    // draw still counts as success.
    Job j;
    if (!j.Init(a, vi))
        return 0;
    if (edge)
        j.style.ps_noFill = 1;
    else
        j.style.ps_nibShape = OBJ_NIB_NONE;
    j.style.ps_softness = j.style.ps_edgeSoftness = 0;
    return PolyRender(contours, &j.style, ss, clip, pass, unionFlag, &j.target) != POLY_FAILED;
}

// The current scan line in pixels.
i64 ScanPixel(int ss) { return ss ? PolyScanLine() >> POLY_SUB_SHIFT : PolyScanLine(); }

// The buffers of one soft border, freed together.
struct SoftBuffers {
    u32 *sums = nullptr;
    const u8 **ordered = nullptr;
    u8 **ring = nullptr;
    i32 n = 0;
    u8 *solid = nullptr, *src = nullptr, *out = nullptr;
    // The ring rows have to be freed before the array that holds their pointers. This also runs on
    // every early return, so failure paths need not free any buffer themselves.
    ~SoftBuffers()
    {
        if (ring)
            for (i32 i = 0; i < n; i++) MemFree(ring[i]);
        MemFree(ring);
        MemFree(ordered);
        MemFree(sums);
        MemFree(solid);
        MemFree(src);
        MemFree(out);
    }
};

} // namespace

int ObjShadowPassActive(void) { return tlsShadow.shadowPass; }
i32 ObjSoftRadius(void) { return tlsShadow.softRadius; }
void ObjShadowSetAllocFailure(int nth) { tlsShadow.failAt = nth; }

// Keeps one running sum per column over the n rows in the ring, then slides an n-wide window
// across those sums. On entry after the first call, sums holds the n - 1 rows that stay in the
// window; the newest row is added here and the oldest taken off at the end. Calls must therefore
// follow one another row by row, with sums zeroed before the first.
void BoxBlurRows(u8 *out, u8 *const *ring, const u8 **ordered, u32 *sums, i32 outWidth, i32 oldest, int first,
                 i32 n)
{
    // Unrolls the ring by age: n = 3 and oldest = 2 give slots 2, 0, 1, so the last entry is the
    // row just rendered.
    for (i32 i = 0; i < n; i++) ordered[i] = ring[(oldest + i) % n];
    const i32 cols = outWidth + n - 1;
    if (first) {
        for (i32 i = 0; i < n; i++)
            for (i32 x = 0; x < cols; x++) sums[x] += ordered[i][x];
    } else {
        const u8 *newest = ordered[n - 1];
        for (i32 x = 0; x < cols; x++) sums[x] += newest[x];
    }
    const u32 area = (u32)n * (u32)n;
    u32 s = 0;
    // Primes the window with one column fewer than it needs, since the loop below adds the missing
    // one before each division. With n = 3 and a fully covered mask each column sum is 765, the
    // window reaches 2295, and 2295 / 9 gives 255.
    for (i32 x = 0; x < n - 1; x++) s += sums[x];
    for (i32 x = 0; x < outWidth; x++) {
        s += sums[x + n - 1];
        out[x] = (u8)(s / area);
        // Drops the leftmost column after the output, leaving n - 1 columns for the next pixel.
        s -= sums[x];
    }
    const u8 *old = ordered[0];
    // The oldest row leaves the sums now because the caller overwrites its ring slot before the
    // next call.
    for (i32 x = 0; x < cols; x++) sums[x] -= old[x];
}

// Runs the whole scan in one call, whatever pass the caller names: a setup pass, one row pass per
// mask row, and a free pass. Each mask row enters the ring, the ring is averaged into coverage,
// and the coverage scales the alpha of a source row that the row writers lay down.
int PolySoftEdge(ContourList contours, ObjAttributes *a, int ss, PolyRect *clip, int pass, int unionFlag,
                 VirtualImage *vi, int edge)
{
    // A part that would be invisible is a success with nothing drawn.
    if (edge ? (a->oa_nibShape == OBJ_NIB_NONE || a->oa_edgeOpacity <= 0)
             : (a->oa_fillKind == OBJ_FILL_NONE || a->oa_fillOpacity <= 0))
        return 1;
    Job j;
    if (!j.Init(a, vi))
        return 0;
    // The other part stays off for the duration.
    if (edge) {
        j.style.ps_fillKind = POLY_FILL_NONE;
        j.style.ps_noFill = 1;
    } else {
        j.style.ps_nibShape = OBJ_NIB_NONE;
    }
    i32 rx = edge ? a->oa_edgeSoftness : a->oa_fillSoftness, ry = rx;
    ObjLengthToDevice(&rx, &ry, &j.view);
    // Supersampled lengths come back in sub-pixels, but the blur works on whole pixels.
    if (ss)
        rx /= OBJ_SS_SIZE;
    const i32 r = std::max<i32>(0, std::min<i32>(rx, 0x3FFF));
    tlsShadow.softRadius = r;
    j.soft.sm_active = 1;
    j.soft.sm_radius = r;
    j.target.pt_soft = &j.soft;

    const PolyRect caller = *clip;
    // Shape up to r pixels outside the caller's clip still bleeds into it, so the mask is scanned
    // over a larger rectangle. The sums are made in 64 bits so that adding r cannot wrap, and the
    // limits leave headroom for later scaling.
    PolyRect grown = { (i32)std::max<i64>((i64)caller.left - r, INT32_MIN / 8),
                       (i32)std::max<i64>((i64)caller.top - r, INT32_MIN / 8),
                       (i32)std::min<i64>((i64)caller.right + r, INT32_MAX / 8),
                       (i32)std::min<i64>((i64)caller.bottom + r, INT32_MAX / 8) };
    PolyRect pc = grown;
    const i32 setup = PolyRender(contours, &j.style, ss, &pc, POLY_PASS_SETUP, unionFlag, &j.target);
    // The free pass runs even when the setup failed or found nothing. Only a failed setup returns
    // 0; otherwise the free pass decides the result.
    if (setup == POLY_FAILED || setup == POLY_NOTHING) {
        const i32 freed = PolyRender(contours, &j.style, ss, &pc, POLY_PASS_FREE, unionFlag, &j.target);
        return setup == POLY_FAILED ? 0 : freed;
    }
    (void)pass;
    const PolyRect M = j.soft.sm_maskRect, D = j.soft.sm_drawnRect;
    // Every exit after a successful setup has to run the free pass; SoftBuffers looks after the
    // arrays.
    auto fail = [&]() {
        PolyRender(contours, &j.style, ss, &pc, POLY_PASS_FREE, unionFlag, &j.target);
        return 0;
    };
    if (M.right < M.left || M.bottom < M.top)
        return PolyRender(contours, &j.style, ss, &pc, POLY_PASS_FREE, unionFlag, &j.target);
    // Step the scan to the first drawn row without output.
    j.soft.sm_row = nullptr;
    // A row pass takes no row number and simply continues from the current scan line, so rows
    // above both limits have to be stepped past first.
    for (i32 guard = 0; ScanPixel(ss) < D.top && ScanPixel(ss) < grown.top; guard++)
        if (PolyRender(contours, &j.style, ss, &pc, POLY_PASS_ROW, unionFlag, &j.target) != POLY_DONE)
            break;

    // The averaging square has an odd side so that it centres on a pixel: radius 2 gives 5 rows by
    // 5 columns.
    const i32 n = 2 * r + 1;
    const i32 W = M.right - M.left + 1;
    SoftBuffers b;
    b.sums = (u32 *)SoftAlloc(sizeof(u32) * ((size_t)W + 1), LINE_COLUMN_SUMS);
    if (!b.sums) return fail();
    b.ordered = (const u8 **)SoftAlloc(sizeof(u8 *) * (size_t)n, LINE_ORDERED);
    if (!b.ordered) return fail();
    b.ring = (u8 **)SoftAlloc(sizeof(u8 *) * (size_t)n, LINE_RING);
    if (!b.ring) return fail();
    // Set before the rows are allocated, so a failure partway still lets the destructor reach
    // those already made.
    b.n = n;
    for (i32 i = 0; i < n; i++) {
        b.ring[i] = (u8 *)SoftAlloc((size_t)W + 1, LINE_RING_ROW);
        if (!b.ring[i]) return fail();
    }
    // Renders mask row my into a cleared ring row: 1, or 0 when the scan
    // failed (the loop ends, what was drawn stays).
    auto maskRow = [&](u8 *row, i32 my) {
        std::memset(row, 0, (size_t)W + 1);
        // Rows outside the drawn rectangle stay zero and do not advance the scan. Since the scan
        // only moves forward, maskRow has to be called with my rising by one each time.
        if (my < D.top || my > D.bottom)
            return 1;
        j.soft.sm_row = row;
        const i32 res = PolyRender(contours, &j.style, ss, &pc, POLY_PASS_ROW, unionFlag, &j.target);
        // Cleared again so that no later pass writes into a ring row that has since been reused.
        j.soft.sm_row = nullptr;
        return res != POLY_FAILED ? 1 : 0;
    };
    bool scanOk = true;
    // Loads all but one of the rows the first square needs; the main loop renders the last one
    // itself.
    for (i32 i = 0; i < n - 1 && scanOk; i++) scanOk = maskRow(b.ring[i], M.top + i) != 0;

    // The square must fit inside the mask, so r columns fall away on each side. A mask from 0 to
    // 19 with r = 2 has W = 20 and outWidth = 16: out[0] averages columns 0 to 4 and belongs to
    // pixel 2, the value outLeft takes.
    const i32 outWidth = W - 2 * r;
    const u32 ps = j.target.pt_pixelSize;
    // Keeps the buffer sizes positive when the mask is narrower than the square; the main loop
    // then does not run.
    const i32 srcCount = std::max<i32>(outWidth, 1);
    b.solid = (u8 *)SoftAlloc((size_t)srcCount * ps, LINE_SOURCE_ROW);
    if (!b.solid) return fail();
    b.src = (u8 *)SoftAlloc((size_t)srcCount * ps, LINE_SOURCE_ROW);
    if (!b.src) return fail();
    b.out = (u8 *)SoftAlloc((size_t)srcCount, LINE_OUTPUT_ROW);
    if (!b.out) return fail();

    const u32 kind = edge ? (u32)a->oa_edgePaintKind : (u32)a->oa_fillKind;
    const bool shadow = tlsShadow.shadowPass != 0;
    const bool bitmap = !shadow && kind == POLY_FILL_BITMAP;
    // An edge treats any kind other than none, solid and bitmap as a gradient, while a fill asks
    // PolyIsGradient. A shadow is never a gradient, whatever the object's own fill is.
    const bool gradient = !shadow && !bitmap && (edge ? kind != POLY_FILL_NONE && kind != POLY_FILL_SOLID
                                                      : PolyIsGradient(kind));
    // Solid rows are made once; the shadow's colour and opacity are the
    // fill's for the duration of the shadow.
    if (bitmap) {
        std::memset(b.solid, 0, (size_t)srcCount * ps);
    } else if (!gradient) {
        const int cmykDisplay = !j.rr.rr_intoImage && j.rr.rr_imageBpp >= 5;
        PolySolidRow(b.solid, srcCount, edge ? &j.rr.rr_edgeColour : &j.rr.rr_fillColour,
                     edge ? j.style.ps_edgeOpacity : j.style.ps_opacity, ps, cmykDisplay);
    }
    const PolyRect box = D;
    const i32 outLeft = M.left + r;
    PolyRect shown = { std::max(outLeft, caller.left), 0, std::min(M.right - r, caller.right), 0 };
    shown.top = std::max(M.top + r, caller.top);
    shown.bottom = std::min(M.bottom - r, caller.bottom);
    // With r = 1 slots 0 and 1 are already loaded. The first turn fills slot 2 and outputs row
    // M.top + 1; then oldest becomes 1 and newest 0, so the next mask row replaces the one no
    // longer needed.
    i32 oldest = 0, newest = n - 1;
    bool first = true;
    for (i32 y = M.top + r; y <= M.bottom - r && scanOk && outWidth > 0; y++) {
        scanOk = maskRow(b.ring[newest], y + r) != 0;
        if (!scanOk)
            break;
        BoxBlurRows(b.out, b.ring, b.ordered, b.sums, outWidth, oldest, first ? 1 : 0, n);
        first = false;
        oldest = (oldest + 1) % n;
        newest = (newest + 1) % n;
        // Tested only after the blur: rows outside the caller's clip must still pass through the
        // ring and the sums, or the rows that follow would be averaged wrongly.
        if (y < caller.top || y > caller.bottom)
            continue;
        if (gradient) {
            if (!j.target.pt_sink.sk_gradientRow ||
                !j.target.pt_sink.sk_gradientRow(j.target.pt_sink.sk_ctx, y, b.src, outLeft, outWidth, &box, edge)) {
                // Without gradient rows the part shows opaque grey, as the scan converter does.
                for (i32 x = 0; x < outWidth; x++) {
                    u8 *p = b.src + (size_t)x * ps;
                    std::memset(p, 128, ps - 1);
                    p[ps - 1] = 255;
                }
            }
        } else {
            // A fresh copy is needed for each row because the alpha bytes are scaled in place
            // below.
            std::memcpy(b.src, b.solid, (size_t)outWidth * ps);
        }
        for (i32 x = 0; x < outWidth; x++) {
            // Alpha is the last byte of a source pixel in both the 4-byte and the 5-byte layout.
            u8 *alpha = b.src + (size_t)x * ps + ps - 1;
            const u32 v = b.out[x];
            if (v == 0) *alpha = 0;
            else if (v < 255) *alpha = (u8)((*alpha * v) >> 8);
        }
        // Lay down each run of blurred coverage inside the caller's clip.
        i32 x = shown.left;
        while (x <= shown.right) {
            while (x <= shown.right && b.out[x - outLeft] == 0) x++;
            // The writers take inclusive ends, so a run stops at x - 1. With outLeft 10 and
            // coverage 0, 0, 5, 9, 0 the span is 12 to 13, and its source pointer starts at the
            // pixel for 12.
            if (x > shown.right) break;
            const i32 x0 = x;
            while (x <= shown.right && b.out[x - outLeft] != 0) x++;
            u8 *span = b.src + (size_t)(x0 - outLeft) * ps;
            const int e = (bitmap && !j.rr.rr_intoImage) ? ObjRowCompositeSpan(&j.rr, span, x0, x - 1, y)
                                                         : ObjRowMaskSpan(&j.rr, span, x0, x - 1, y);
            if (e) { scanOk = false; break; }
        }
    }
    // Shown once for the whole border rather than row by row, also when the scan stopped early, so
    // that what was drawn becomes visible.
    if (!j.rr.rr_intoImage && ObjRenderShowRect && shown.left <= shown.right && shown.top <= shown.bottom)
        ObjRenderShowRect(vi, &shown);
    const i32 freed = PolyRender(contours, &j.style, ss, &pc, POLY_PASS_FREE, unionFlag, &j.target);
    tlsShadow.softRadius = 0;
    return freed;
}

// Draws the two parts in the order the flag asks for, and skips the second when the first fails.
// The scan may change the clip it is handed, so the caller's rectangle is put back between the
// parts and at the end.
int ObjRenderFillEdge(ContourList contours, ObjAttributes *a, int ss, PolyRect *clip, int pass, int unionFlag,
                      VirtualImage *vi, ObjRecord *o, int fillPrepared, const ObjTransform *t)
{
    ObjWorld *w = vi->vi_objWorld;
    const PolyRect saved = *clip;
    const bool shadow = tlsShadow.shadowPass != 0;
    const bool openPath = o && o->or_kind == OBJ_OPEN_PATH;
    auto releaseStrip = [&]() {
        // Only display renders release the strip here; while rendering into the image it is left
        // alone.
        if (!w->ow_renderIntoImage && w->ow_render.rs_stripBlock)
            ObjDisplay.ds_releaseStrip(vi);
    };
    auto fillPart = [&]() -> int {
        if (a->oa_fillKind == OBJ_FILL_NONE || a->oa_outlineOnly)
            return 1;
        const i32 softness = a->oa_fillSoftness;
        bool preparedHere = false;
        // The bitmap is not prepared here when the caller has already done so, for open paths, or
        // during a shadow, whose bitmap ObjRenderShadowed prepares with its offset.
        if (a->oa_fillKind == OBJ_FILL_BITMAP && !fillPrepared && !openPath && !shadow && o) {
            if (Stopped(ObjDisplay.ds_bitmapFill(o, vi, 0, 0)))
                return 0;
            preparedHere = true;
            // A bitmap with a mask word is drawn plain: zeroing the softness sends it to
            // RenderPlain, and the saved value returns right after the render.
            if (a->oa_maskWord != 0)
                a->oa_fillSoftness = 0;
        } else if (!fillPrepared && !shadow && PolyIsGradient((u32)a->oa_fillKind) && o) {
            // The mesh is placed just before its part is drawn, because GradientRow reads whatever
            // mesh the attributes hold at that moment. The fourth argument selects the fill with 0
            // and the edge with 1.
            if (!ObjDisplay.ds_placeMesh(a, o->or_baseBox, t, 0, vi))
                return 0;
        }
        const int r = a->oa_fillSoftness ? PolySoftEdge(contours, a, ss, clip, pass, unionFlag, vi, 0)
                                         : RenderPlain(contours, a, ss, clip, pass, unionFlag, vi, 0);
        a->oa_fillSoftness = softness;
        if (preparedHere)
            releaseStrip();
        return r;
    };
    auto edgePart = [&]() -> int {
        // A shadow is cast by the filled shape alone, so the edge reports success without drawing.
        if (a->oa_nibShape == OBJ_NIB_NONE || shadow)
            return 1;
        const i32 softness = a->oa_edgeSoftness;
        bool preparedHere = false;
        if (a->oa_edgePaintKind == OBJ_FILL_BITMAP && !fillPrepared && o) {
            if (Stopped(ObjDisplay.ds_bitmapFill(o, vi, 0, 0)))
                return 0;
            preparedHere = true;
            if (a->oa_maskWord != 0)
                a->oa_edgeSoftness = 0;
        } else if (PolyIsGradient((u32)a->oa_edgePaintKind) && !fillPrepared && o) {
            if (!ObjDisplay.ds_placeMesh(a, o->or_baseBox, t, 1, vi))
                return 0;
        }
        const int r = a->oa_edgeSoftness ? PolySoftEdge(contours, a, ss, clip, pass, unionFlag, vi, 1)
                                         : RenderPlain(contours, a, ss, clip, pass, unionFlag, vi, 1);
        a->oa_edgeSoftness = softness;
        if (preparedHere)
            releaseStrip();
        return r;
    };
    int r;
    if (a->oa_edgeOverFill) {
        r = fillPart();
        *clip = saved;
        if (r) r = edgePart();
    } else {
        r = edgePart();
        *clip = saved;
        if (r) r = fillPart();
    }
    *clip = saved;
    return r;
}

thread_local const ObjTransform *ObjRenderTransform;

int ObjRenderShadowed(ContourList contours, ObjAttributes *a, int ss, PolyRect *clip, int pass, int unionFlag,
                      VirtualImage *vi, ObjRecord *o, int fillPrepared, const ObjTransform *t)
{
    // The bitmap fill of a member is placed by the member's composed transform.
    struct TransformScope {
        // Restoring the previous value rather than null lets renders nest on one thread, and the
        // destructor covers every return below.
        const ObjTransform *saved;
        explicit TransformScope(const ObjTransform *now) : saved(ObjRenderTransform) { ObjRenderTransform = now; }
        ~TransformScope() { ObjRenderTransform = saved; }
    } scope(t);
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    // Having nothing to render, as in outline view, counts as success.
    if (!w || w->ow_outlineView || !a)
        return 1;
    const PolyRect saved = *clip;
    const bool back = ObjDisplayStateGet()->ds_shadowPass != 0;
    const bool openPath = o && o->or_kind == OBJ_OPEN_PATH;
    int result = 1;
    // Display runs a separate pass for background shadows. A shadow flagged for the background is
    // drawn only in that pass, any other only in the normal pass, so it is not laid down twice.
    if (a->oa_shadowOn && !a->oa_outlineOnly && !openPath && back == (a->oa_shadowOnBackground != 0)) {
        const i32 softness = a->oa_fillSoftness, opacity = a->oa_fillOpacity, nib = a->oa_nibShape;
        const u8 blend = a->oa_fillTranslucent;
        const ColorRec colour = a->oa_points[0].gp_colour;
        const i32 kind = a->oa_fillKind;
        // Must run on every way out once the attributes below have been changed, including a
        // failed or cancelled bitmap preparation.
        auto restore = [&]() {
            a->oa_points[0].gp_colour = colour;
            a->oa_fillKind = kind;
            a->oa_fillTranslucent = blend;
            a->oa_fillOpacity = opacity;
            a->oa_nibShape = nib;
            a->oa_fillSoftness = softness;
        };
        a->oa_fillSoftness = a->oa_shadowSoftness;
        a->oa_fillOpacity = a->oa_shadowOpacity;
        a->oa_nibShape = OBJ_NIB_NONE;
        // Forces blending even at a shadow opacity of 255, where Job::Init would otherwise leave
        // it off.
        a->oa_fillTranslucent = 1;
        const bool maskedBitmap = kind == OBJ_FILL_BITMAP && a->oa_maskWord != 0;
        // Gradients and bitmaps without a mask word cast a flat shadow of their outline. Making
        // the kind solid also keeps the later steps from looking for a mesh or bitmap pixels.
        if (!maskedBitmap) {
            a->oa_points[0].gp_colour = a->oa_shadowColour;
            a->oa_fillKind = OBJ_FILL_SOLID;
        } else if (!fillPrepared && o) {
            // The bitmap's own shape casts the shadow: its pixels are
            // prepared moved by the offset, in device pixels.
            ObjView v;
            ObjViewOf(vi, &v);
            i32 dx, dy;
            AngleOffset(a->oa_shadowAngle, a->oa_shadowDistance, &dx, &dy);
            ObjLengthToDevice(&dx, &dy, &v);
            if (!w->ow_renderIntoImage)
                dy = -dy;
            if (ss) {
                // The offset arrives in sub-pixels while supersampling, but bitmap pixels can only
                // be moved by whole ones.
                dx >>= OBJ_SS_SHIFT;
                dy >>= OBJ_SS_SHIFT;
            }
            if (Stopped(ObjDisplay.ds_bitmapFill(o, vi, dx, dy))) {
                restore();
                return 0;
            }
            a->oa_fillSoftness = 0;
        }
        tlsShadow.shadowPass = 1;
        result = ObjRenderFillEdge(contours, a, ss, clip, pass, unionFlag, vi, o, fillPrepared, t);
        // Has to be cleared before the object's own render below, which would otherwise be
        // displaced and lose its edge.
        tlsShadow.shadowPass = 0;
        *clip = saved;
        // ObjRenderFillEdge releases only a strip it prepared itself, so the one prepared above
        // for the shadow is released here.
        if (maskedBitmap && w->ow_render.rs_stripBlock && !w->ow_renderIntoImage && !fillPrepared)
            ObjDisplay.ds_releaseStrip(vi);
        restore();
    }
    // The background pass draws shadows only; the fill and edge follow in the normal pass.
    if (back)
        return result;
    if (result)
        result = ObjRenderFillEdge(contours, a, ss, clip, pass, unionFlag, vi, o, fillPrepared, t);
    *clip = saved;
    return result;
}
