// objects/render/softness.cpp - streamed erosion and box average of the alpha plane, the
// softness command and the softening of proxy buffers (see softness.h).
#include "objects/render/softness.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "imagestore/vihooks.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "objects/render/engineos.h"
#include "objects/render/objdisp.h"
#include "objects/render/rowmerge.h"
#include "rastertools/filltool.h"
#include "rastertools/pixrow.h"
#include "shell/absent.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

thread_local u32 SoftAreaOpacity = 255;
thread_local u32 SoftMergeMode = 6430;

// {==== streamed filter ========================================================
namespace {

// Per-thread state. Source rows hold columns x0 - (e + b) .. x1 + (e + b)
// of the image (edges repeated); eroded rows columns x0 - b .. x1 + b.
struct SoftState {
    i32 ss_b, ss_e, ss_width;        // radii and the widest output row
    i32 ss_bpp;
    i32 ss_srcRows, ss_boxRows;      // ring sizes
    i32 ss_srcCols, ss_boxCols;
    u8 *ss_block;                    // image memory holding both rings
    u8 *ss_src;                      // ss_srcRows x ss_srcCols x bpp
    u8 *ss_box;                      // ss_boxRows x ss_boxCols
    i32 *ss_counts;                  // non-zero alphas per source column (heap,
    i32 *ss_sums;                    // with the eroded alpha sums per box column)
    i32 ss_next;                     // next source row to fetch
    i32 ss_firstFetched;
    i32 ss_nextOut;                  // row the next call must ask for
    i32 ss_x0;
    bool ss_on;
};
thread_local SoftState tlsSoft;

u8 *SrcRow(SoftState &s, i32 y) { return s.ss_src + (size_t)(((y % s.ss_srcRows) + s.ss_srcRows) % s.ss_srcRows) * s.ss_srcCols * s.ss_bpp; }
u8 *BoxRow(SoftState &s, i32 y) { return s.ss_box + (size_t)(((y % s.ss_boxRows) + s.ss_boxRows) % s.ss_boxRows) * s.ss_boxCols; }

// Reads image row y (clamped or zero) into ring row y, columns repeated.
int FetchRowClamped(SoftState &s, SoftFilter *f, i32 y, u32 getFlags)
{
    u8 *row = SrcRow(s, y);
    const i32 bpp = s.ss_bpp, pad = s.ss_e + s.ss_b;
    if (y < 0 || y >= f->sf_height) {
        if (f->sf_flags & SOFT_ZERO_OUTSIDE) {
            std::memset(row, 0, (size_t)s.ss_srcCols * bpp);
            return PV_OK;
        }
        y = std::clamp(y, 0, f->sf_height - 1);
    }
    const i32 want0 = s.ss_x0 - pad, want1 = want0 + s.ss_srcCols - 1;
    const i32 r0 = std::max(want0, 0), r1 = std::min(want1, f->sf_width - 1);
    u8 *at = row + (size_t)(r0 - want0) * bpp;
    int e = f->sf_fetch[0](f->sf_context, at, r0, r1, y, getFlags | 32);
    if (e == -8 && f->sf_fetch[1]) e = f->sf_fetch[1](f->sf_context, at, r0, r1, y, getFlags | 32);
    if (e) return e;
    for (i32 c = want0; c < r0; c++) std::memcpy(row + (size_t)(c - want0) * bpp, at, (size_t)bpp);
    const u8 *last = row + (size_t)(r1 - want0) * bpp;
    for (i32 c = r1 + 1; c <= want1; c++) std::memcpy(row + (size_t)(c - want0) * bpp, last, (size_t)bpp);
    return PV_OK;
}

// Erodes row y (the centre of source rows y - e .. y + e, whose counts are
// in ss_counts) into box-ring row y.
void ErodeRow(SoftState &s, i32 y)
{
    const i32 e = s.ss_e, full = (2 * e + 1) * (2 * e + 1), bpp = s.ss_bpp;
    const u8 *src = SrcRow(s, y);
    u8 *out = BoxRow(s, y);
    i32 sum = 0;
    for (i32 c = 0; c < 2 * e; c++) sum += s.ss_counts[c];
    for (i32 c = 0; c < s.ss_boxCols; c++) {
        sum += s.ss_counts[c + 2 * e];
        out[c] = sum == full ? src[(size_t)(c + e) * bpp + bpp - 1] : 0;
        sum -= s.ss_counts[c];
    }
}

void CountRow(SoftState &s, i32 y, i32 sign)
{
    const u8 *row = SrcRow(s, y);
    const i32 bpp = s.ss_bpp;
    for (i32 c = 0; c < s.ss_srcCols; c++) s.ss_counts[c] += sign * (row[(size_t)c * bpp + bpp - 1] != 0);
}

void SumBoxRow(SoftState &s, i32 y, i32 sign)
{
    const u8 *row = BoxRow(s, y);
    for (i32 c = 0; c < s.ss_boxCols; c++) s.ss_sums[c] += sign * row[c];
}

// Fetches source row N and brings the counts, the eroded rows and the box
// sums up to it. first: the first row fetched for this run.
int Advance(SoftState &s, SoftFilter *f, i32 N, u32 getFlags)
{
    const i32 e = s.ss_e, b = s.ss_b;
    if (N - (2 * e + 1) >= s.ss_firstFetched) CountRow(s, N - (2 * e + 1), -1);
    int r = FetchRowClamped(s, f, N, getFlags);
    if (r) return r;
    CountRow(s, N, +1);
    const i32 eroded = N - e;                       // its window is complete
    if (eroded - e >= s.ss_firstFetched) {
        if (eroded - (2 * b + 1) >= s.ss_firstFetched + e) SumBoxRow(s, eroded - (2 * b + 1), -1);
        ErodeRow(s, eroded);
        SumBoxRow(s, eroded, +1);
    }
    s.ss_next = N + 1;
    return PV_OK;
}

}  // namespace

int SoftnessBegin(PvHandle window, const SoftnessRadii *radii, i32 width)
{
    SoftnessEnd();
    SoftState &s = tlsSoft;
    s = SoftState{};
    s.ss_b = std::max(0, radii ? radii->sr_box : SOFTNESS_RADIUS);
    s.ss_e = std::max(0, radii ? radii->sr_erosion : SOFTNESS_RADIUS);
    s.ss_width = std::max(1, width);
    s.ss_bpp = 8;   // room for any pixel size; the filter says which
    s.ss_srcRows = std::max(2 * s.ss_e + 2, s.ss_e + s.ss_b + 1);
    s.ss_boxRows = 2 * s.ss_b + 2;
    s.ss_srcCols = s.ss_width + 2 * (s.ss_e + s.ss_b);
    s.ss_boxCols = s.ss_width + 2 * s.ss_b;
    const size_t srcBytes = (size_t)s.ss_srcRows * s.ss_srcCols * s.ss_bpp;
    const size_t boxBytes = (size_t)s.ss_boxRows * s.ss_boxCols;
    // The two rings are one block of image memory, which may free least
    // recently used strips to make room; at most half the budget, and no
    // smaller than the rings.
    const size_t rings = srcBytes + boxBytes;
    size_t granted = rings;
    void *data = nullptr;
    const bool fits = StartMemoryBudget <= 0 || rings <= (size_t)(StartMemoryBudget / 2);
    void *block = fits ? AllocVIMemoryRetry(window, &granted, &data, rings, VIMEM_HEAP | VIMEM_MAPFALLBACK) : nullptr;
    if (block && granted < rings) {
        FreeVIMemory(data);
        block = nullptr;
    }
    s.ss_counts = block ? (i32 *)MemCalloc((size_t)s.ss_srcCols + s.ss_boxCols, sizeof(i32)) : nullptr;
    if (!block || !s.ss_counts) {
        if (block) FreeVIMemory(data);
        s = SoftState{};
        ReportError(PV_ERR_NOMEM, nullptr);
        return PV_ERR_REPORTED;
    }
    std::memset(data, 0, rings);
    s.ss_block = (u8 *)data;
    s.ss_sums = s.ss_counts + s.ss_srcCols;
    s.ss_src = s.ss_block;
    s.ss_box = s.ss_src + srcBytes;
    s.ss_on = true;
    return PV_OK;
}

void SoftnessEnd(void)
{
    SoftState &s = tlsSoft;
    if (s.ss_block) FreeVIMemory(s.ss_block);
    if (s.ss_counts) MemFree(s.ss_counts);
    s = SoftState{};
}

int SoftnessRow(SoftFilter *f, u8 *out, i32 x0, i32 x1, i32 y, u32 getFlags)
{
    SoftState &s = tlsSoft;
    if (!s.ss_on || !f || x1 < x0 || x1 - x0 + 1 > s.ss_width) return PV_ERR_REPORTED;
    const i32 e = s.ss_e, b = s.ss_b, bpp = f->sf_bpp >= 1 && f->sf_bpp <= 8 ? f->sf_bpp : 4;
    if ((f->sf_flags & SOFT_FIRST_ROW) || y != s.ss_nextOut || x0 != s.ss_x0 || bpp != s.ss_bpp) {
        // Prime: rows y - (e + b) .. y + (e + b) - 1.
        s.ss_bpp = bpp;
        s.ss_x0 = x0;
        std::fill(s.ss_counts, s.ss_counts + s.ss_srcCols, 0);
        std::fill(s.ss_sums, s.ss_sums + s.ss_boxCols, 0);
        s.ss_firstFetched = y - (e + b);
        for (i32 N = s.ss_firstFetched; N < y + e + b; N++) {
            int r = Advance(s, f, N, getFlags);
            if (r) return r;
        }
        f->sf_flags &= ~(u32)SOFT_FIRST_ROW;
    }
    int r = Advance(s, f, y + e + b, getFlags);
    if (r) return r;
    s.ss_nextOut = y + 1;
    const i32 n = x1 - x0 + 1, area = (2 * b + 1) * (2 * b + 1);
    const u8 *centre = SrcRow(s, y) + (size_t)(e + b) * bpp;
    std::memcpy(out, centre, (size_t)n * bpp);
    i32 sum = 0;
    for (i32 c = 0; c < 2 * b; c++) sum += s.ss_sums[c];
    for (i32 x = 0; x < n; x++) {
        sum += s.ss_sums[x + 2 * b];
        out[(size_t)x * bpp + bpp - 1] = (u8)(sum / area);
        sum -= s.ss_sums[x];
    }
    return PV_OK;
}
// }==== streamed filter ========================================================

// {==== lasso mask rows ========================================================
namespace {

// The calling thread's lasso softness: the size k (0 = none), the last k
// mask rows and their column sums. The window covers the newest k rows
// and k columns centred on each pixel, columns beyond the row repeated.
struct LassoSoftState {
    i32 ls_size, ls_width;
    std::vector<u8> ls_ring;      // k rows of ls_width bytes
    std::vector<i32> ls_sums;     // per column, over the ring's rows
    i32 ls_next;                  // ring row the next mask row replaces
    bool ls_first;                // the ring is primed with the first row
};
thread_local LassoSoftState tlsLasso;

}  // namespace

int LassoSoftBegin(i32 size, i32 width)
{
    LassoSoftEnd();
    LassoSoftState &l = tlsLasso;
    if (size <= 0 || width <= 0) return PV_OK;
    try {
        l.ls_ring.assign((size_t)size * (size_t)width, 0);
        l.ls_sums.assign((size_t)width, 0);
    } catch (...) {
        LassoSoftEnd();
        return PV_ERR_NOMEM;
    }
    l.ls_size = size;
    l.ls_width = width;
    l.ls_next = 0;
    l.ls_first = true;
    return PV_OK;
}

void LassoSoftEnd(void)
{
    tlsLasso = LassoSoftState{};
}

i32 LassoSoftSize(void)
{
    return tlsLasso.ls_size;
}

void BoxBlurMaskRow(u8 *mask, i32 width)
{
    LassoSoftState &l = tlsLasso;
    const i32 k = l.ls_size;
    if (k <= 0 || width <= 0) return;
    const i32 n = std::min(width, l.ls_width);
    if (l.ls_first) {
        for (i32 r = 0; r < k; r++) std::memcpy(&l.ls_ring[(size_t)r * l.ls_width], mask, (size_t)n);
        for (i32 x = 0; x < n; x++) l.ls_sums[(size_t)x] = k * mask[x];
        l.ls_first = false;
    } else {
        u8 *old = &l.ls_ring[(size_t)l.ls_next * l.ls_width];
        for (i32 x = 0; x < n; x++) l.ls_sums[(size_t)x] += mask[x] - old[x];
        std::memcpy(old, mask, (size_t)n);
        l.ls_next = (l.ls_next + 1) % k;
    }
    const i32 left = k / 2, area = k * k;
    auto sumAt = [&](i32 x) { return l.ls_sums[(size_t)std::clamp(x, 0, n - 1)]; };
    i32 run = 0;
    for (i32 x = -left; x < k - left; x++) run += sumAt(x);
    for (i32 x = 0; x < n; x++) {
        mask[x] = (u8)(run / area);
        run += sumAt(x + k - left) - sumAt(x - left);
    }
}

int LassoSoftRow(u8 *mask, i32 width, VirtualImage *vi)
{
    const int e = LassoMaskRow(mask, width, vi);
    if (e == PV_OK && tlsLasso.ls_size) BoxBlurMaskRow(mask, width);
    return e;
}
// }==== lasso mask rows ========================================================

// {==== the command ============================================================
namespace {

// Row access of ApplySoftness: the image's rows, or a proxy buffer.
struct SoftTarget {
    const VirtualImage *st_vi;      // the fields the command reads
    PvHandle st_window;             // image rows (null: the buffer)
    u8 *st_buffer;                  // proxy rows, st_vi's width and bpp
};

int TargetGet(void *ctx, u8 *buf, i32 x0, i32 x1, i32 y, u32 flags)
{
    SoftTarget *t = (SoftTarget *)ctx;
    if (t->st_window) return GetVIRow(t->st_window, buf, (u32)x0, (u32)x1, (u32)y, flags & ~32u);
    const size_t bpp = t->st_vi->vi_bytesPerPixel;
    std::memcpy(buf, t->st_buffer + ((size_t)y * t->st_vi->vi_width + (size_t)x0) * bpp, (size_t)(x1 - x0 + 1) * bpp);
    return PV_OK;
}

int TargetPut(SoftTarget *t, const u8 *buf, i32 x0, i32 x1, i32 y, u32 flags)
{
    if (t->st_window) return PutVIRow(t->st_window, buf, (u32)x0, (u32)x1, (u32)y, flags);
    const size_t bpp = t->st_vi->vi_bytesPerPixel;
    std::memcpy(t->st_buffer + ((size_t)y * t->st_vi->vi_width + (size_t)x0) * bpp, buf, (size_t)(x1 - x0 + 1) * bpp);
    return PV_OK;
}

void StatusText(PvHandle window, const char *text)
{
    if (VIStatusTextHook) VIStatusTextHook(window, text);
}

void Progress(PvHandle window, int op, int steps)
{
    if (VIProgressHook) VIProgressHook(window, op, steps);
}

// The fill tool's mask over columns x0..x1 of row y (255 marked, 0 not):
// its reader gives the marked bounds' columns only.
int FillMaskRow(PvHandle window, u8 *mask, i32 x0, i32 x1, i32 y)
{
    const VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    const FillRecord *fr = vi ? vi->vi_fillRecord : nullptr;
    if (!fr) return PV_ERR_REPORTED;
    std::memset(mask, 0, (size_t)(x1 - x0 + 1));
    const i32 a = std::max(fr->fr_minX, x0), b = std::min(fr->fr_maxX, x1);
    if (fr->fr_maxX < fr->fr_minX || a > b) return PV_OK;
    std::vector<u8> marked((size_t)(fr->fr_maxX - fr->fr_minX + 1));
    const int e = FillMaskRowToBytes(window, marked.data(), (u32)y);
    if (e) return e;
    std::memcpy(mask + (a - x0), marked.data() + (a - fr->fr_minX), (size_t)(b - a + 1));
    return PV_OK;
}

int RunSoftness(SoftTarget &t, const PvRect *rect, int maskSource, int command, u32 opacity)
{
    const VirtualImage *vi = t.st_vi;
    PvHandle statusWindow = vi->vi_viewWindow;
    if (command != SOFTNESS_COMMAND) {
        Progress(statusWindow, VIPROGRESS_END, 0);
        StatusText(statusWindow, "");
        return PV_OK;
    }
    const i32 bpp = vi->vi_bytesPerPixel >= 1 && vi->vi_bytesPerPixel <= 8 ? (i32)vi->vi_bytesPerPixel : 4;
    PvRect r = *rect;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, (i32)vi->vi_width - 1);
    r.bottom = std::min(r.bottom, (i32)vi->vi_height - 1);
    if (r.left > r.right || r.top > r.bottom) return PV_OK;
    const i32 n = r.right - r.left + 1;
    const u32 o = std::min<u32>(opacity, 255);
    const SoftnessRadii radii = { SOFTNESS_RADIUS, SOFTNESS_RADIUS };
    int e = SoftnessBegin(t.st_window, &radii, n);
    if (e) return e;

    const u32 maskMode = vi->vi_maskView[0] ? vi->vi_maskView[0] : (u32)IMAGE_MASK_OFF;
    const bool outside = vi->vi_maskView[1] == IMAGE_MASK_OUTSIDE;
    const size_t bytes = (size_t)n * bpp;
    std::vector<u8> unmerged, copy, mask, result, table;
    try {
        unmerged.resize(bytes);
        result.resize(bytes);
        mask.assign((size_t)n, maskSource == SOFT_MASK_WHOLE || maskSource == SOFT_MASK_PROXY ? 255 : 0);
        if (maskMode == IMAGE_MASK_EDIT_AREAS) copy.resize(bytes);
        table.resize(256);
    } catch (...) {
        SoftnessEnd();
        return PV_ERR_NOMEM;
    }
    u32 keep = vi->vi_channelMask;
    if (vi->vi_colorModel == COLOR_MODEL_HLS) keep &= ~7u;
    if (maskMode == IMAGE_MASK_EDIT_AREAS) keep |= 1u << (bpp - 1);
    if (maskMode == IMAGE_MASK_BUILD) keep |= (1u << (bpp - 1)) - 1;
    const bool noise = vi->vi_noise[0] || vi->vi_noise[1] || vi->vi_noise[2] || vi->vi_noise[3];
    const bool hls = vi->vi_colorModel == COLOR_MODEL_HLS && bpp == 4;
    const bool straightCopy = maskSource == SOFT_MASK_WHOLE && o == 255 && keep == 0 && maskMode == IMAGE_MASK_OFF;
    for (u32 i = 0; i < 256; i++) table[i] = (u8)((255 + i * o) >> 8);
    // The fill panel's merge mode, from the thread's settings when it has
    // them.
    const SettingsBlock *settings = ThreadSettings();
    const u32 mergeMode = settings ? settings->sb_mergeMode : SoftMergeMode;
    const u32 access = VIDirectRead ? (u32)VIGET_DIRECT : 0u;

    char status[256];
    std::snprintf(status, sizeof status, "%s, %s", Msg(MSG_OBJ_APPLYING_SOFTNESS), Msg(MSG_PRESS_ESC));
    StatusText(statusWindow, status);
    Progress(statusWindow, VIPROGRESS_START, r.bottom - r.top + 1);

    SoftFilter f = {};
    f.sf_flags = SOFT_FIRST_ROW;
    f.sf_width = (i32)vi->vi_width;
    f.sf_height = (i32)vi->vi_height;
    f.sf_fetch[0] = f.sf_fetch[1] = TargetGet;
    f.sf_context = &t;
    f.sf_bpp = bpp;
    for (i32 y = r.top; y <= r.bottom && !e; y++) {
        if (EngineEscPressed()) { e = PV_ERR_CANCELLED; break; }
        if ((e = TargetGet(&t, unmerged.data(), r.left, r.right, y, access))) break;
        u8 *dest = unmerged.data();
        if (maskMode == IMAGE_MASK_EDIT_AREAS) {
            std::memcpy(copy.data(), unmerged.data(), bytes);
            if (vi->vi_maskPlane && t.st_window) {
                e = GetMaskRow(t.st_window, nullptr, (u32)r.left, (u32)r.right, (u32)y, access);
                if (!e) e = PV_ERR_REPORTED;
                break;
            }
        }
        if (maskSource == SOFT_MASK_LASSO && (e = LassoSoftRow(mask.data(), n, (VirtualImage *)vi))) break;
        if (maskSource == SOFT_MASK_FILL && (e = FillMaskRow(t.st_window, mask.data(), r.left, r.right, y))) break;
        if ((e = SoftnessRow(&f, result.data(), r.left, r.right, y, access))) break;
        if (maskMode != IMAGE_MASK_BUILD) {
            if (hls) {
                RowRgbToHls(result.data(), n);
                if (noise) RowAddNoise(result.data(), result.data(), n, vi->vi_noise, (u16)std::rand(), bpp);
                RowMergeHls(result.data(), unmerged.data(), n, vi->vi_channelMask);
            } else if (noise) {
                RowAddNoise(result.data(), result.data(), n, vi->vi_noise, (u16)std::rand(), bpp);
            }
            MergeRowByMode(result.data(), unmerged.data(), n, bpp, (int)mergeMode);
        }
        if (maskMode == IMAGE_MASK_EDIT_AREAS) {
            // Only the masked areas change: the image's alpha (or its
            // complement outside) weighs the result against the row.
            for (i32 x = 0; x < n; x++) {
                u8 *q = result.data() + (size_t)x * bpp;
                const u8 *u = copy.data() + (size_t)x * bpp;
                const u32 w = outside ? 255u - u[bpp - 1] : u[bpp - 1];
                for (i32 c = 0; c < bpp - 1; c++) q[c] = RowBlendByte(u[c], q[c], w);
                q[bpp - 1] = u[bpp - 1];
            }
            dest = copy.data();
        }
        if (straightCopy) std::memcpy(dest, result.data(), bytes);
        else RowCopyUnderMask(result.data(), dest, mask.data(), n, keep, o < 255 ? table.data() : nullptr, bpp);
        if ((e = TargetPut(&t, dest, r.left, r.right, y, access))) break;
        Progress(statusWindow, VIPROGRESS_STEP, 0);
    }
    Progress(statusWindow, VIPROGRESS_END, 0);
    StatusText(statusWindow, "");
    SoftnessEnd();
    return e;
}

}  // namespace

int ApplySoftness(PvHandle window, const PvRect *rect, int maskSource, int command)
{
    VirtualImage *vi = VIRecordFromWindow(window);
    if (!vi || !rect) return PV_ERR_REPORTED;
    // The area opacity of the calling thread's settings.
    const SettingsBlock *settings = ThreadSettings();
    const u32 opacity = settings ? SettingsToolOpacity(settings) : SoftAreaOpacity;
    SoftTarget t = { vi, window, nullptr };
    return RunSoftness(t, rect, maskSource, command, opacity);
}

int SoftenProxyBuffer(VirtualImage *record, u8 *proxy, u8 *dest, const PvRect *proxyRect, const PvRect *destRect,
                      u32, u32)
{
    if (!record || !proxy || !proxyRect) return PV_OK;
    const i32 w = proxyRect->right - proxyRect->left + 1, h = proxyRect->bottom - proxyRect->top + 1;
    if (w < 1 || h < 1) return PV_OK;
    // A copy of the record describes the proxy: the real record (which
    // other threads may be showing) stays as it is.
    VirtualImage *view = (VirtualImage *)MemAlloc(sizeof(VirtualImage));
    if (!view) return PV_ERR_NOMEM;
    std::memcpy(view, record, sizeof(VirtualImage));
    view->vi_width = (u32)w;
    view->vi_height = (u32)h;
    if (view->vi_bytesPerPixel < 1 || view->vi_bytesPerPixel > 8) view->vi_bytesPerPixel = 4;
    view->vi_maskView[0] = IMAGE_MASK_BUILD;
    view->vi_maskView[1] = IMAGE_MASK_INSIDE;
    view->vi_maskView[3] = 255;
    view->vi_maskPlane = nullptr;
    // Full opacity whatever the settings say: only the alpha is edited.
    SoftTarget t = { view, nullptr, proxy };
    const PvRect whole = { 0, 0, w - 1, h - 1 };
    int e = RunSoftness(t, &whole, SOFT_MASK_PROXY, SOFTNESS_COMMAND, 255);
    const size_t bpp = view->vi_bytesPerPixel;
    MemFree(view);
    if (e || !dest || !destRect) return e;
    const i32 l = std::max(proxyRect->left, destRect->left), r = std::min(proxyRect->right, destRect->right);
    const i32 tp = std::max(proxyRect->top, destRect->top), b = std::min(proxyRect->bottom, destRect->bottom);
    if (l > r || tp > b) return PV_OK;
    const i32 dw = destRect->right - destRect->left + 1;
    for (i32 y = tp; y <= b; y++)
        std::memcpy(dest + ((size_t)(y - destRect->top) * dw + (size_t)(l - destRect->left)) * bpp,
                    proxy + ((size_t)(y - proxyRect->top) * w + (size_t)(l - proxyRect->left)) * bpp,
                    (size_t)(r - l + 1) * bpp);
    return PV_OK;
}
// }==== the command ============================================================
