// objects/render/resample.cpp - the resampling engine: the scale stage (nearest,
// interpolating, bicubic), the rotation stage (column copy, row copy and
// the general walk with its samplers), the row and pixel writers, and the
// source readers.
#include "objects/render/resample.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "imagefiles/rowlayout.h"
#include "imagestore/vihooks.h"
#include "imagestore/viewgeom.h"
#include "imagestore/virow.h"
#include "objects/render/engineos.h"
#include "objects/render/proxybuild.h"
#include "objects/render/resamplekern.h"
#include "objects/render/rowmerge.h"
#include "objects/render/softness.h"
#include "shell/errors.h"
#include "shell/mem.h"

static const double HalfPi = 1.57079632679489661923;

double VecLength(double x, double y) { return std::sqrt(x * x + y * y); }

PvRect BoundsOfFourPoints(const PvPoint *p)
{
    PvRect r = { p[0].x, p[0].y, p[0].x, p[0].y };
    for (int i = 1; i < 4; i++) {
        r.left = std::min(r.left, p[i].x);
        r.right = std::max(r.right, p[i].x);
        r.top = std::min(r.top, p[i].y);
        r.bottom = std::max(r.bottom, p[i].y);
    }
    return r;
}

// {==== source rows ============================================================
namespace {

i32 SourceBpp(const ComposeParams *p)
{
    switch (p->cp_sourceKind) {
    case COMPOSE_SOURCE_CLIPBOARD:
        return p->cp_sourceStore && p->cp_sourceStore->rs_bytesPerPixel ? (i32)p->cp_sourceStore->rs_bytesPerPixel : 4;
    case COMPOSE_SOURCE_FILE:
        return p->cp_sourceRecord && p->cp_sourceRecord->vi_bytesPerPixel ? (i32)p->cp_sourceRecord->vi_bytesPerPixel : 4;
    case COMPOSE_SOURCE_WINDOW: {
        VirtualImage *vi = VIRecordFromWindow(p->cp_sourceWindow);
        return vi && vi->vi_bytesPerPixel ? (i32)vi->vi_bytesPerPixel : 4;
    }
    default:
        return p->cp_bytesPerPixel;
    }
}

// A fetched row in the target's colour model, the mask mode applied.
int FinishSourceRow(ComposeParams *p, u8 *row, i32 w)
{
    const i32 sb = SourceBpp(p), tb = p->cp_bytesPerPixel;
    if (sb != tb)
        ConvertRowColorModel(row, w, sb, tb, sb == 5 ? ROW_MODEL_CMYK : ROW_MODEL_RGB,
                             tb == 5 ? ROW_MODEL_CMYK : ROW_MODEL_RGB);
    RowApplyMaskMode(row, w, p->cp_maskMode, tb, &p->cp_background);
    return PV_OK;
}

// Whether the source record is at least w wide and holds row index.
bool RecordHoldsRow(const VirtualImage *vi, i32 w, i32 index)
{
    return vi && (u32)w <= vi->vi_width && index >= 0 && (u32)index < vi->vi_height;
}

}  // namespace

int FetchSourceRow(ComposeParams *p, PvHandle window, u8 *row, i32 index)
{
    const i32 w = p->cp_sourceWidth;
    // A file is read in order: a skipped row is still read past.
    if (p->cp_sourceKind == COMPOSE_SOURCE_FILE && p->cp_fileRow && w >= 1) {
        const VirtualImage *vi = p->cp_sourceRecord;
        if (!RecordHoldsRow(vi, w, index)) return PV_ERR_REPORTED;
        const int e = p->cp_fileRow(p->cp_fileReader, row, w);
        if (e || !row) return e;
        return FinishSourceRow(p, row, w);
    }
    if (!row) return PV_OK;
    if (w < 1) return PV_OK;
    int e = PV_OK;
    // The row functions trust their spans: a source smaller than the
    // parameters say is refused here.
    switch (p->cp_sourceKind) {
    case COMPOSE_SOURCE_CLIPBOARD: {
        const VIRowStore *rs = p->cp_sourceStore;
        if (!rs || (u32)w > rs->rs_width || index < 0 || (u32)index >= rs->rs_height) return PV_ERR_REPORTED;
        e = RowStoreGetRow(window, p->cp_sourceStore, row, 0, (u32)w - 1, (u32)index, 0);
        break;
    }
    case COMPOSE_SOURCE_FILE: {
        const VirtualImage *vi = p->cp_sourceRecord;
        if (!RecordHoldsRow(vi, w, index)) return PV_ERR_REPORTED;
        e = VIRecordGetRow(p->cp_sourceRecord, row, 0, (u32)w - 1, (u32)index, 0);
        break;
    }
    case COMPOSE_SOURCE_WINDOW: {
        const VirtualImage *vi = VIRecordFromWindow(p->cp_sourceWindow);
        const i64 x0 = p->cp_regionX0, x1 = x0 + w - 1, y = (i64)p->cp_regionFirstRow + index;
        if (!vi || x0 < 0 || x1 >= (i64)vi->vi_width || y < 0 || y >= (i64)vi->vi_height) return PV_ERR_REPORTED;
        e = GetVIRow(p->cp_sourceWindow, row, (u32)x0, (u32)x1, (u32)y, VIDirectRead ? (u32)VIGET_DIRECT : 0u);
        break;
    }
    default:
        std::memset(row, 0, (size_t)w * (size_t)std::max(4, p->cp_bytesPerPixel));
        return PV_OK;
    }
    if (e) return e;
    return FinishSourceRow(p, row, w);
}

namespace {

// The margins either side of a row take the fill pixel (the background
// colour with mask mode 31230, else the row's end pixels) with `alpha`;
// ends: the row's last two pixels are faded as well; edgeRow: every pixel.
void PadEdges(const ComposeParams *p, u8 *row, i32 width, i32 m, u8 alpha, int edgeRow, bool ends)
{
    const i32 bpp = p->cp_bytesPerPixel;
    if (width < 1 || bpp < 1 || bpp > 8) return;
    u8 bg[8] = {};
    const ColorRec &c = p->cp_background;
    if (bpp == 5) { bg[0] = c.cr_yellow; bg[1] = c.cr_magenta; bg[2] = c.cr_cyan; bg[3] = c.cr_black; }
    else { bg[0] = c.cr_blue; bg[1] = c.cr_green; bg[2] = c.cr_red; }
    bg[bpp - 1] = alpha;
    const bool pad = p->cp_maskMode == COMPOSE_MASK_PAD;
    u8 left[8], right[8];
    std::memcpy(left, pad ? bg : row, (size_t)bpp);
    std::memcpy(right, pad ? bg : row + (size_t)(width - 1) * bpp, (size_t)bpp);
    left[bpp - 1] = right[bpp - 1] = alpha;
    for (i32 i = 1; i <= m; i++) {
        std::memcpy(row - (size_t)i * bpp, left, (size_t)bpp);
        std::memcpy(row + (size_t)(width - 1 + i) * bpp, right, (size_t)bpp);
    }
    const i32 from = edgeRow ? 0 : ends ? std::max(0, width - 2) : width;
    for (i32 i = from; i < width; i++) {
        if (pad) std::memcpy(row + (size_t)i * bpp, bg, (size_t)bpp);
        else row[(size_t)i * bpp + bpp - 1] = alpha;
    }
}

void PadMargins(const ComposeParams *p, u8 *row, i32 width, i32 m, u8 alpha, int edgeRow)
{
    PadEdges(p, row, width, m, alpha, edgeRow, false);
}

}  // namespace

void PadRowEdges(const ComposeParams *p, u8 *row, i32 width, i32 m, u8 alpha, int edgeRow)
{
    PadEdges(p, row, width, m, alpha, edgeRow, true);
}
// }==== source rows ============================================================

namespace {

// Buffers of one transform, freed together.
struct Buffers {
    enum { BF_MAX = 40 };
    void *bf_blocks[BF_MAX] = {};
    int bf_count = 0;
    void *Take(size_t bytes) {
        if (bf_count == BF_MAX) return nullptr;
        void *b = MemAlloc(bytes ? bytes : 1);
        if (b) { std::memset(b, 0, bytes); bf_blocks[bf_count++] = b; }
        return b;
    }
    ~Buffers() { for (int i = 0; i < bf_count; i++) MemFree(bf_blocks[i]); }
};

// A step per axis: integer part and fraction in 1/256.
struct Step {
    double st_ratio;   // output / source
    double st_step;    // s, 1 or 1 / s
    i32 st_int, st_frac;
    bool st_reduce;
};

Step MakeStep(double ratio)
{
    Step s;
    s.st_ratio = ratio;
    s.st_reduce = ratio < 1.0;
    s.st_step = ratio > 1.0 ? ratio : ratio == 1.0 ? 1.0 : 1.0 / ratio;
    s.st_int = (i32)s.st_step;
    s.st_frac = (i32)std::trunc((s.st_step - s.st_int) * 256 + 0.5);
    if (s.st_frac >= 256) { s.st_int++; s.st_frac -= 256; }
    return s;
}

enum WalkMode { WALK_NONE, WALK_COLUMNS, WALK_ROWS, WALK_GENERAL };

// Bands the general walk takes together.
enum { RESAMPLE_GROUP = 16 };

struct Engine {
    ComposeParams *e_p;
    PvHandle e_window;
    i32 e_bpp;
    i32 e_srcW, e_srcH;
    i32 e_W, e_H;             // scaled row width and row count
    i32 e_needW;              // leading columns of a scaled row the output uses
    i32 e_margin;
    ResampleOutput e_out;
    PvPoint e_c[4];           // corners after the orientation swaps
    PvRect e_bounds;
    // ring of scaled rows (addressed from their margins)
    i32 e_ringSize;
    u8 *e_ring[RESAMPLE_GROUP + 4];
    u8 *e_padTop, *e_padBottom;
    i32 e_rows;               // scaled rows produced
    i32 e_slotPixels;
    // axis-aligned row writer; with e_lazyClear the output is not cleared
    // first: each row written clears its own margins, and the rows left
    // outside e_doneTop..e_doneBottom are cleared at the end
    i32 e_writeRow, e_writeStep;
    bool e_lazyClear;
    i32 e_doneTop, e_doneBottom;
    // right-angle copies
    WalkMode e_mode;
    i32 e_pos, e_posStep, e_skip, e_first, e_count;
    bool e_down, e_mirror;
    // general walk: source position = (dest - P0) mapped by the inverse
    // of [d / (W - 1) | e / (H - 1)], in 32.32 fixed point
    i64 e_jx, e_jy, e_kx, e_ky;   // d(source j, k) per destination x and y
    i64 e_j0, e_k0;               // (j, k) at destination (0, 0)
    double e_ix[2][2];
    i32 e_delay;                  // rows the sampler reads ahead of the band
    i32 e_nextBand;               // the first band not walked yet
    double e_kLast;               // the largest source row the output can need
    i32 e_rotate;
    const u16 *e_w3;
    u8 *e_pixel;
};

u8 *SlotFor(Engine &g, i32 r)   // scaled row r (pad rows outside 0..H-1)
{
    if (r < 0) return g.e_padTop;
    if (r >= g.e_H || r >= g.e_rows) return g.e_padBottom;
    return g.e_ring[r % g.e_ringSize];
}

// {==== writers ================================================================
void RowWriterSetup(Engine &g)
{
    const bool up = g.e_p->cp_engineFlags & ENGINE_MIRROR_V;
    g.e_writeRow = up ? g.e_bounds.bottom : g.e_bounds.top;
    g.e_writeStep = up ? -1 : 1;
}

void RowWriter(Engine &g, u8 *row)
{
    const i32 y = g.e_writeRow;
    g.e_writeRow += g.e_writeStep;
    const PvRect &o = g.e_out.ro_rect;
    if (y < o.top || y > o.bottom) return;
    const i32 x0 = std::max(o.left, g.e_bounds.left), x1 = std::min(o.right, g.e_bounds.left + g.e_W - 1);
    if (x0 > x1) return;
    u8 *out = g.e_out.ro_pixels + ((size_t)(y - o.top) * g.e_out.ro_stride + (size_t)(x0 - o.left)) * g.e_bpp;
    if (g.e_lazyClear) {
        std::memset(out - (size_t)(x0 - o.left) * g.e_bpp, 0, (size_t)(x0 - o.left) * g.e_bpp);
        std::memset(out + (size_t)(x1 - x0 + 1) * g.e_bpp, 0, (size_t)(o.right - x1) * g.e_bpp);
        g.e_doneTop = std::min(g.e_doneTop, y);
        g.e_doneBottom = std::max(g.e_doneBottom, y);
    }
    if (g.e_p->cp_engineFlags & ENGINE_MIRROR_H) {
        // Mirrored while copied: the ring row may be handed on again.
        for (i32 x = x0; x <= x1; x++, out += g.e_bpp)
            std::memcpy(out, row + (size_t)(g.e_W - 1 - (x - g.e_bounds.left)) * g.e_bpp, (size_t)g.e_bpp);
    } else {
        std::memcpy(out, row + (size_t)(x0 - g.e_bounds.left) * g.e_bpp, (size_t)(x1 - x0 + 1) * g.e_bpp);
    }
    g.e_out.ro_state |= RESAMPLE_WROTE_ANY | RESAMPLE_WROTE_LAST;
}

inline void PutPixel(Engine &g, i32 x, i32 y, const u8 *pixel)
{
    const PvRect &o = g.e_out.ro_rect;
    if (x < o.left || x > o.right || y < o.top || y > o.bottom) return;
    u8 *at = g.e_out.ro_pixels + ((size_t)(y - o.top) * g.e_out.ro_stride + (size_t)(x - o.left)) * g.e_bpp;
    if (g.e_bpp == 4) std::memcpy(at, pixel, 4);
    else std::memcpy(at, pixel, (size_t)g.e_bpp);
    g.e_out.ro_state |= RESAMPLE_WROTE_ANY | RESAMPLE_WROTE_LAST;
}
// }==== writers ================================================================

// {==== rotation stage =========================================================
void ResampleSetup(Engine &g)
{
    ComposeParams *p = g.e_p;
    const PvPoint *c = g.e_c;
    const PvRect &clip = g.e_out.ro_rect, &b = g.e_bounds;
    const i32 dx = c[3].x - c[0].x, dy = c[3].y - c[0].y;
    g.e_mode = WALK_GENERAL;
    if ((p->cp_engineFlags & ENGINE_RIGHT_ANGLE) && (p->cp_angle == 900 || p->cp_angle == 2700)) {
        g.e_mode = WALK_COLUMNS;
        g.e_pos = c[0].x;
        g.e_posStep = c[1].x >= c[0].x ? 1 : -1;
        g.e_down = dy >= 0;
        g.e_skip = g.e_down ? std::max(0, clip.top - b.top) : std::max(0, b.bottom - clip.bottom);
        g.e_first = std::max(0, b.top - clip.top);
        g.e_count = (b.bottom - b.top + 1) - std::max(0, clip.top - b.top) - std::max(0, b.bottom - clip.bottom);
    } else if ((p->cp_engineFlags & ENGINE_RIGHT_ANGLE) && (p->cp_angle == 0 || p->cp_angle == 1800)) {
        g.e_mode = WALK_ROWS;
        g.e_pos = c[0].y;
        g.e_posStep = c[1].y > c[0].y ? 1 : c[1].y < c[0].y ? -1 : 0;
        g.e_mirror = dx < 0;
        g.e_skip = std::max(0, clip.left - b.left);
        g.e_first = std::max(0, b.left - clip.left);
        g.e_count = (b.right - b.left + 1) - std::max(0, clip.left - b.left) - std::max(0, b.right - clip.right);
    } else {
        // Inverse of the placement: dest = P0 + j a + k b, a = d / (W - 1),
        // b = e / (H - 1).
        const double ax = (double)dx / std::max(1, g.e_W - 1), ay = (double)dy / std::max(1, g.e_W - 1);
        const double bx = (double)(c[1].x - c[0].x) / std::max(1, g.e_H - 1);
        const double by = (double)(c[1].y - c[0].y) / std::max(1, g.e_H - 1);
        const double det = ax * by - ay * bx;
        if (dx == 0 && dy == 0) {
            g.e_mode = WALK_NONE;   // the first row maps to one point: nothing
            return;
        }
        if (std::fabs(det) < 1e-12) {
            g.e_mode = WALK_NONE;
            return;
        }
        g.e_ix[0][0] = by / det;  g.e_ix[0][1] = -bx / det;   // j per (x, y)
        g.e_ix[1][0] = -ay / det; g.e_ix[1][1] = ax / det;    // k per (x, y)
        const double one = 4294967296.0;
        g.e_jx = (i64)std::llround(g.e_ix[0][0] * one);
        g.e_jy = (i64)std::llround(g.e_ix[0][1] * one);
        g.e_kx = (i64)std::llround(g.e_ix[1][0] * one);
        g.e_ky = (i64)std::llround(g.e_ix[1][1] * one);
        g.e_j0 = (i64)std::llround(-(g.e_ix[0][0] * c[0].x + g.e_ix[0][1] * c[0].y) * one);
        g.e_k0 = (i64)std::llround(-(g.e_ix[1][0] * c[0].x + g.e_ix[1][1] * c[0].y) * one);
        g.e_rotate = p->cp_rotateMethod;
        g.e_delay = g.e_rotate == RESAMPLE_CUBIC ? 2 : g.e_rotate == RESAMPLE_LINEAR ? 1 : 0;
        g.e_nextBand = -g.e_delay;
        // k is affine in the destination: its largest value over the
        // output lies at a corner of the output rectangle.
        g.e_kLast = -1e300;
        for (int i = 0; i < 4; i++) {
            const double x = (i & 1 ? clip.right : clip.left) - c[0].x, y = (i & 2 ? clip.bottom : clip.top) - c[0].y;
            g.e_kLast = std::max(g.e_kLast, g.e_ix[1][0] * x + g.e_ix[1][1] * y);
        }
    }
}

inline u8 ByteClamp(i64 v) { return (u8)(v < 0 ? 0 : v > 255 ? 255 : v); }

// Samples the band's rows at source (j, k), 32.32 fixed point, into `out`;
// rows[i] is scaled row band - 1 + i. The sums are those of Sample.
template <int METHOD, int BPP>
inline void SampleRows(const u8 *const *rows, i32 bppArg, const u16 *w3, i64 j, i64 k, u8 *out)
{
    const i32 bpp = BPP ? BPP : bppArg;
    if constexpr (METHOD == RESAMPLE_LINEAR) {
        const i32 X = (i32)(j >> 32);
        const u32 fx = (u32)(j >> 24) & 0xFF, fy = (u32)(k >> 24) & 0xFF;
        const u8 *r0 = rows[1] + (size_t)X * bpp, *r1 = rows[2] + (size_t)X * bpp;
        const u32 w00 = (256 - fx) * (256 - fy), w01 = fx * (256 - fy), w10 = (256 - fx) * fy, w11 = fx * fy;
        for (i32 c = 0; c < bpp; c++)
            out[c] = (u8)((r0[c] * w00 + r0[bpp + c] * w01 + r1[c] * w10 + r1[bpp + c] * w11 + 32768) >> 16);
    } else if constexpr (METHOD == RESAMPLE_CUBIC) {
        const i32 X = (i32)(j >> 32);
        const i32 px = (i32)((j >> 24) & 0xFF), py = (i32)((k >> 24) & 0xFF);
        const i32 wx[4] = { -(i32)w3[px], w3[px - 256], w3[px - 512], -(i32)w3[px - 768] };
        const i32 wy[4] = { -(i32)w3[py], w3[py - 256], w3[py - 512], -(i32)w3[py - 768] };
        for (i32 c = 0; c < bpp; c++) {
            i64 sum = 0;
            for (int r = 0; r < 4; r++) {
                const u8 *q = rows[r] + (size_t)(X - 1) * bpp + c;
                sum += (i64)wy[r] * (q[0] * wx[0] + q[bpp] * wx[1] + q[2 * bpp] * wx[2] + q[3 * bpp] * wx[3]);
            }
            out[c] = ByteClamp((sum + 32768) >> 16);
        }
    } else {
        const i32 X = (i32)((j + (1LL << 31)) >> 32);
        std::memcpy(out, rows[1] + (size_t)X * bpp, (size_t)bpp);
    }
}

// Why the general rotation maps each destination pixel back instead of
// stepping lines. The older way walks Bresenham lines along the images of
// the source rows, steps a 16.16 source position per pixel and keeps a
// ring of only 3 scaled rows (5 for the cubic). To sample without waiting
// for the next row its samplers read one row and one column behind, its
// first line starts from a truncated point, and its cubic reads one row
// that is not scaled yet: the picture lands 0.5 to 1.1 pixels off and the
// cubic is wrong along every row. bench/rotate_bench.cpp builds that walk
// beside this one and measures both against the exact inverse map with the
// same samplers in double precision (257 x 193 smooth noise, sharp blocks
// and thin lines at 7, 30, 45, 91 and 200 degrees, corners the images of
// the outer pixel centres as on the axis-aligned path): mean error per
// channel nearest 0.00 / bilinear 0.13 / bicubic 0.19 here against 18 / 18
// / 20 levels there, largest 0 / 2 / 3 against 255 / 248 / 255; read the
// corners as the images of the outer pixel edges instead and it is still
// 8.5 / 7.3 / 8.9 against 17 / 18 / 21. It is also slower: 1.8x / 1.4x /
// 1.1x for a whole picture, 3 to 10 times for a strip of the output, since
// it walks every line that meets the clip from end to end. What this walk
// costs is a ring of RESAMPLE_GROUP + 4 rows instead of 3 or 5; the
// source is still read once, in order.
//
// Produces every destination pixel whose source row band lies in
// bandLo..bandHi: for linear and cubic sampling the band is floor(k), for
// nearest round(k). The bands make a parallelogram of the destination; it
// is walked row by row, so each row's pixels are stored in order. (j, k)
// of a pixel come in fixed point from one origin, so every walk sees the
// same values and each pixel falls in exactly one band; the inner range
// from doubles is one pixel wider each side and the fixed-point test
// decides.
template <int METHOD, int BPP> void WalkBandsRows(Engine &g, i32 bandLo, i32 bandHi)
{
    const PvRect &clip = g.e_out.ro_rect;
    const PvRect b = g.e_bounds;
    const i32 y0 = std::max(clip.top, b.top), y1 = std::min(clip.bottom, b.bottom);
    const i32 x0 = std::max(clip.left, b.left), x1 = std::min(clip.right, b.right);
    if (x0 > x1 || y0 > y1) return;
    constexpr bool nearest = METHOD == RESAMPLE_NEAREST;
    const i32 bpp = BPP ? BPP : g.e_bpp;
    // Only bands that meet the source's rows (with a margin of one for the
    // interpolating samplers above) have pixels.
    bandLo = std::max(bandLo, nearest ? 0 : -1);
    bandHi = std::min(bandHi, g.e_H - 1);
    if (bandLo > bandHi) return;
    const double lo = nearest ? bandLo - 0.5 : bandLo, hi = (nearest ? bandHi - 0.5 : bandHi) + 1.0;
    const double jlo = nearest ? -0.5 : -1.0, jhi = nearest ? g.e_W - 0.5 : g.e_W;
    const double kmin = nearest ? -0.5 : -1.0, kmax = nearest ? g.e_H - 0.5 : g.e_H;
    const double klo = std::max(lo, kmin), khi = std::min(hi, kmax);
    if (klo >= khi) return;
    const PvPoint &P0 = g.e_c[0];
    const double (*M)[2] = g.e_ix;
    const double det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    // The rows of the bands' corners.
    i32 ua = y1, ub = y0;
    for (double kk : { klo, khi })
        for (double jj : { jlo, jhi }) {
            const double u = P0.y + (-M[1][0] * jj + M[0][0] * kk) / det;
            ua = std::min(ua, (i32)std::floor(u) - 1);
            ub = std::max(ub, (i32)std::ceil(u) + 1);
        }
    ua = std::max(ua, y0);
    ub = std::min(ub, y1);
    const u8 *rowOf[RESAMPLE_GROUP + 3];
    for (i32 i = 0; i < bandHi - bandLo + 4; i++) rowOf[i] = SlotFor(g, bandLo - 1 + i);
    const double sj = M[0][0], sk = M[1][0];   // slopes along x
    const double rj = std::fabs(sj) < 1e-15 ? 0 : 1 / sj, rk = std::fabs(sk) < 1e-15 ? 0 : 1 / sk;
    const i64 jMin = nearest ? -(1LL << 31) : -(1LL << 32);
    // The x limits are linear in y: (limit - base(y)) / slope, each stepped
    // by a constant per row.
    double kp = 0, kq = 0, jp = 0, jq = 0, dkp = 0, djp = 0;
    {
        const double ru = ua - P0.y;
        const double j0 = M[0][1] * ru - M[0][0] * P0.x, k0 = M[1][1] * ru - M[1][0] * P0.x;
        kp = (klo - k0) * rk; kq = (khi - k0) * rk; dkp = -M[1][1] * rk;
        jp = (jlo - j0) * rj; jq = (jhi - j0) * rj; djp = -M[0][1] * rj;
    }
    const i64 dj = g.e_jx, dk = g.e_kx;
    const u16 *w3 = g.e_w3;
    bool wrote = false;
    for (i32 u = ua; u <= ub; u++, kp += dkp, kq += dkp, jp += djp, jq += djp) {
        double va = x0, vb = x1;
        if (rk != 0) {
            va = std::max(va, std::ceil(std::min(kp, kq)) - 1);
            vb = std::min(vb, std::floor(std::max(kp, kq)) + 1);
        }
        if (rj != 0) {
            va = std::max(va, std::ceil(std::min(jp, jq)) - 1);
            vb = std::min(vb, std::floor(std::max(jp, jq)) + 1);
        }
        if (va > vb) continue;
        const i32 vs = (i32)va, ve = (i32)vb;
        i64 j = g.e_j0 + (i64)u * g.e_jy + (i64)vs * dj;
        i64 k = g.e_k0 + (i64)u * g.e_ky + (i64)vs * dk;
        u8 *at = g.e_out.ro_pixels + ((size_t)(u - clip.top) * g.e_out.ro_stride + (size_t)(vs - clip.left)) * bpp;
        for (i32 v = vs; v <= ve; v++, j += dj, k += dk, at += bpp) {
            const i64 kk = nearest ? k + (1LL << 31) : k, jj = nearest ? j + (1LL << 31) : j;
            const i32 band = (i32)(kk >> 32);
            if (band < bandLo || band > bandHi) continue;
            if (j < jMin || (jj >> 32) >= g.e_W) continue;
            SampleRows<METHOD, BPP>(rowOf + (band - bandLo), bpp, w3, j, k, at);
            wrote = true;
        }
    }
    if (wrote) g.e_out.ro_state |= RESAMPLE_WROTE_ANY | RESAMPLE_WROTE_LAST;
}

template <int METHOD> void WalkBandsOf(Engine &g, i32 bandLo, i32 bandHi)
{
    if (g.e_bpp == 4) WalkBandsRows<METHOD, 4>(g, bandLo, bandHi);
    else WalkBandsRows<METHOD, 0>(g, bandLo, bandHi);
}

// Walks bands bandLo..bandHi, at most RESAMPLE_GROUP at a time.
void WalkBands(Engine &g, i32 bandLo, i32 bandHi)
{
    for (i32 from = bandLo; from <= bandHi; from += RESAMPLE_GROUP) {
        const i32 to = std::min(bandHi, from + RESAMPLE_GROUP - 1);
        if (g.e_rotate == RESAMPLE_LINEAR) WalkBandsOf<RESAMPLE_LINEAR>(g, from, to);
        else if (g.e_rotate == RESAMPLE_CUBIC) WalkBandsOf<RESAMPLE_CUBIC>(g, from, to);
        else WalkBandsOf<RESAMPLE_NEAREST>(g, from, to);
    }
}

// A scaled row has been stored (row index g.e_rows - 1), or the source
// ended (flush: no row).
int ResampleRow(Engine &g, bool flush)
{
    const i32 r = g.e_rows - 1;
    switch (g.e_mode) {
    case WALK_NONE:
        return PV_OK;
    case WALK_COLUMNS: {
        if (flush) return PV_OK;
        const i32 x = g.e_pos;
        g.e_pos += g.e_posStep;
        const PvRect &o = g.e_out.ro_rect;
        if (x < o.left || x > o.right || g.e_count <= 0) return PV_OK;
        const u8 *row = SlotFor(g, r);
        for (i32 i = 0; i < g.e_count; i++) {
            const i32 oy = g.e_down ? g.e_first + i : g.e_first + g.e_count - 1 - i;
            std::memcpy(g.e_out.ro_pixels + ((size_t)oy * g.e_out.ro_stride + (size_t)(x - o.left)) * g.e_bpp,
                        row + (size_t)(g.e_skip + i) * g.e_bpp, (size_t)g.e_bpp);
        }
        g.e_out.ro_state |= RESAMPLE_WROTE_ANY | RESAMPLE_WROTE_LAST;
        return PV_OK;
    }
    case WALK_ROWS: {
        if (flush) return PV_OK;
        const i32 y = g.e_pos;
        g.e_pos += g.e_posStep;
        const PvRect &o = g.e_out.ro_rect;
        if (y < o.top || y > o.bottom || g.e_count <= 0) return PV_OK;
        u8 *row = SlotFor(g, r);
        if (g.e_mirror) MirrorRow(row, row, g.e_W, g.e_bpp);
        std::memcpy(g.e_out.ro_pixels + ((size_t)(y - o.top) * g.e_out.ro_stride + (size_t)g.e_first) * g.e_bpp,
                    row + (size_t)g.e_skip * g.e_bpp, (size_t)g.e_count * g.e_bpp);
        g.e_out.ro_state |= RESAMPLE_WROTE_ANY | RESAMPLE_WROTE_LAST;
        return PV_OK;
    }
    case WALK_GENERAL:
        // Band b can be walked once scaled row b + delay is in; the bands
        // wait until a group of them can, so the output rows are written
        // a stretch at a time. The ring holds every row a group reads.
        if (!flush) {
            const i32 ready = r - g.e_delay;
            if (ready - g.e_nextBand + 1 >= RESAMPLE_GROUP) {
                WalkBands(g, g.e_nextBand, ready);
                g.e_nextBand = ready + 1;
            }
        } else {
            const i32 ready = g.e_rows - 1 - g.e_delay;
            if (g.e_nextBand <= ready) WalkBands(g, g.e_nextBand, ready);
            g.e_nextBand = std::max(g.e_nextBand, ready + 1);
            WalkBands(g, std::max(g.e_nextBand, g.e_H - g.e_delay), g.e_H - 1);
        }
        return PV_OK;
    }
    return PV_OK;
}
// }==== rotation stage =========================================================

// {==== scale stage ============================================================
// The next ring slot for scaled row g.e_rows.
u8 *NextSlot(Engine &g) { return g.e_ring[g.e_rows % g.e_ringSize]; }

// Hands on the row just written into NextSlot(g). 1: stop reading (the
// output has been passed), 0: go on, or an error.
int Emit(Engine &g, u8 *slot)
{
    ComposeParams *p = g.e_p;
    const bool rotate = p->cp_engineFlags & ENGINE_ROTATE;
    if (g.e_rows >= g.e_H) return 1;
    if (rotate && g.e_mode == WALK_GENERAL) PadMargins(p, slot, g.e_W, g.e_margin, 0, 0);
    if (slot != g.e_ring[g.e_rows % g.e_ringSize])
        std::memcpy(g.e_ring[g.e_rows % g.e_ringSize] - (size_t)g.e_margin * g.e_bpp,
                    slot - (size_t)g.e_margin * g.e_bpp, (size_t)g.e_slotPixels * g.e_bpp);
    u8 *row = g.e_ring[g.e_rows % g.e_ringSize];
    g.e_rows++;
    if (rotate && g.e_mode == WALK_GENERAL) {
        if (g.e_rows == 1) {
            std::memcpy(g.e_padTop - (size_t)g.e_margin * g.e_bpp, row - (size_t)g.e_margin * g.e_bpp,
                        (size_t)g.e_slotPixels * g.e_bpp);
            PadMargins(p, g.e_padTop, g.e_W, g.e_margin, 0, 1);
        }
        if (g.e_rows == g.e_H) {
            std::memcpy(g.e_padBottom - (size_t)g.e_margin * g.e_bpp, row - (size_t)g.e_margin * g.e_bpp,
                        (size_t)g.e_slotPixels * g.e_bpp);
            PadMargins(p, g.e_padBottom, g.e_W, g.e_margin, 0, 1);
        }
    }
    g.e_out.ro_state &= ~(u32)RESAMPLE_WROTE_LAST;
    if (rotate) {
        int e = ResampleRow(g, false);
        if (e) return e;
    } else {
        RowWriter(g, row);
    }
    if (VIProgressHook && g.e_window) VIProgressHook(g.e_window, VIPROGRESS_STEP, 0);
    // Once the output has been entered, a row that writes nothing means
    // the rest lies beyond it (the general walk's bands can be empty
    // inside the output, so it reads on).
    if (g.e_mode != WALK_GENERAL && (g.e_out.ro_state & RESAMPLE_WROTE_ANY) &&
        !(g.e_out.ro_state & RESAMPLE_WROTE_LAST))
        return 1;
    // The general walk stops once its bands lie past everything the output
    // can need.
    if (rotate && g.e_mode == WALK_GENERAL && g.e_rows - 1 - g.e_delay > g.e_kLast + 2) return 1;
    return g.e_rows >= g.e_H ? 1 : 0;
}

// Reads source row i (zeros once the source is exhausted) into `row`.
int ReadSource(Engine &g, u8 *row, i32 i)
{
    if (EngineEscPressed()) return PV_ERR_CANCELLED;
    if (i >= g.e_srcH) {
        std::memset(row, 0, (size_t)g.e_srcW * g.e_bpp);
        return PV_OK;
    }
    return FetchSourceRow(g.e_p, g.e_window, row, i);
}

int NearestScale(Engine &g, u8 *src, const Step &sx, const Step &sy)
{
    i32 acc = sy.st_frac, next = 0;
    for (;;) {
        u8 *slot = NextSlot(g);
        int e = ReadSource(g, slot, next++);
        if (e) return e;
        if (sx.st_reduce) StretchRowForward(slot, g.e_srcW, g.e_W, sx.st_int, sx.st_frac, g.e_bpp);
        else if (sx.st_ratio > 1.0) StretchRowBackward(slot, g.e_srcW, g.e_W, sx.st_int, sx.st_frac, g.e_bpp);
        e = Emit(g, slot);
        if (e) return e > 0 ? PV_OK : e;
        i32 E;
        if (acc >= 256) { acc -= 256; E = sy.st_int; } else { E = sy.st_int - 1; }
        acc += sy.st_frac;
        if (sy.st_ratio >= 1.0) {
            for (i32 k = 0; k < E; k++) {
                u8 *dst = NextSlot(g);
                if (dst != slot) std::memcpy(dst, slot, (size_t)g.e_W * g.e_bpp);
                e = Emit(g, dst);
                if (e) return e > 0 ? PV_OK : e;
                slot = dst;
            }
        } else {
            for (i32 k = 0; k < E; k++) {
                if (EngineEscPressed()) return PV_ERR_CANCELLED;
                next++;   // dropped rows are never read
            }
        }
    }
}

// Horizontal scaling of one source row into bytes.
struct Horizontal {
    Engine *h_g;
    Step h_s;
    i32 h_phase, h_rem, h_remDen;
    bool h_cubic;
    void Bytes(const u8 *src, u8 *dst) const {
        Engine &g = *h_g;
        if (h_s.st_reduce)
            ResampleShrinkBox(src, dst, g.e_srcW, g.e_needW, h_s.st_int - 1, h_s.st_frac,
                              (i32)std::trunc(h_s.st_step * 256 + 0.5), g.e_bpp);
        else if (h_s.st_ratio == 1.0)
            std::memcpy(dst, src, (size_t)g.e_needW * g.e_bpp);
        else if (h_cubic)
            ResampleExpandCubic(src, dst, g.e_srcW, g.e_needW, h_phase, h_rem, h_remDen, BicubicW3(g.e_p->cp_kernel),
                                g.e_bpp);
        else
            ResampleExpandLinear(src, dst, g.e_srcW, g.e_needW, h_s.st_int, h_s.st_frac, g.e_bpp);
    }
    void Add(const u8 *src, u32 *dst) const {
        Engine &g = *h_g;
        if (h_s.st_reduce || h_s.st_ratio == 1.0)
            ResampleShrinkBoxAdd(src, dst, g.e_srcW, g.e_needW, h_s.st_reduce ? h_s.st_int - 1 : 0,
                                 h_s.st_reduce ? h_s.st_frac : 0, g.e_bpp);
        else if (h_cubic)
            ResampleExpandCubicAdd(src, dst, g.e_srcW, g.e_needW, h_phase, h_rem, h_remDen,
                                   BicubicW3(g.e_p->cp_kernel), g.e_bpp);
        else
            ResampleExpandLinearAdd(src, dst, g.e_srcW, g.e_needW, h_s.st_int, h_s.st_frac, g.e_bpp);
    }
};

void CubicSteps(double ratio, i32 *phase, i32 *rem, i32 *den)
{
    *phase = std::max(1, (i32)std::trunc(256.0 / ratio));
    *rem = (i32)std::trunc((256.0 - *phase * ratio) * 256.0);
    *den = std::max(1, (i32)std::trunc(ratio * 256.0));
}

int InterpolatingScale(Engine &g, Buffers &bufs, u8 *src, const Horizontal &h, const Step &sy)
{
    const size_t rowBytes = (size_t)(g.e_W + g.e_margin) * g.e_bpp;
    i32 next = 0, acc = sy.st_frac;
    if (!sy.st_reduce) {
        u8 *prev = (u8 *)bufs.Take(rowBytes), *cur = (u8 *)bufs.Take(rowBytes);
        if (!prev || !cur) return PV_ERR_NOMEM;
        int e = ReadSource(g, src, next++);
        if (e) return e;
        h.Bytes(src, prev);
        for (;;) {
            if (next < g.e_srcH) {
                e = ReadSource(g, src, next++);
                if (e) return e;
                h.Bytes(src, cur);
            }
            u8 *slot = NextSlot(g);
            std::memcpy(slot, prev, (size_t)g.e_needW * g.e_bpp);
            e = Emit(g, slot);
            if (e) return e > 0 ? PV_OK : e;
            i32 E;
            if (acc >= 256) { acc -= 256; E = sy.st_int; } else { E = sy.st_int - 1; }
            acc += sy.st_frac;
            for (i32 k = 1; k <= E; k++) {
                slot = NextSlot(g);
                ResampleMixRows(prev, cur, slot, g.e_needW * g.e_bpp, E + 1 - k, k, E + 1);
                e = Emit(g, slot);
                if (e) return e > 0 ? PV_OK : e;
            }
            std::swap(prev, cur);
        }
    }
    // Reducing vertically: running sums A and boundary row B.
    const size_t sumBytes = (size_t)(g.e_W + g.e_margin) * g.e_bpp * sizeof(u32);
    u32 *A = (u32 *)bufs.Take(sumBytes), *B = (u32 *)bufs.Take(sumBytes);
    if (!A || !B) return PV_ERR_NOMEM;
    const i32 n = g.e_needW * g.e_bpp;
    const i64 d = h.h_s.st_reduce || h.h_s.st_ratio == 1.0
                      ? (i64)std::trunc(sy.st_step * h.h_s.st_step * 256 + 0.5)
                      : (i64)std::trunc(sy.st_step * 256 + 0.5);
    auto addRow = [&](u32 *into) -> int {
        if (next < g.e_srcH) {
            int e = ReadSource(g, src, next++);
            if (e) return e;
        }   // once the source is exhausted the last row read is used again
        h.Add(src, into);
        return PV_OK;
    };
    int e = addRow(A);
    if (e) return e;
    for (;;) {
        i32 E;
        if (acc >= 256) { acc -= 256; E = sy.st_int; } else { E = sy.st_int - 1; }
        const i32 f = acc;
        acc += sy.st_frac;
        for (i32 k = 0; k < E; k++)
            if ((e = addRow(A))) return e;
        std::memset(B, 0, (size_t)n * sizeof(u32));
        if ((e = addRow(B))) return e;
        u8 *slot = NextSlot(g);
        ResampleNormalizeSums(B, A, slot, n, f, d);   // A keeps B's rest for the next row
        e = Emit(g, slot);
        if (e) return e > 0 ? PV_OK : e;
    }
}

int BicubicScale(Engine &g, Buffers &bufs, u8 *src, const Horizontal &h, const Step &sy)
{
    const size_t rowBytes = (size_t)(g.e_W + g.e_margin) * g.e_bpp;
    u8 *r[4];
    for (u8 *&q : r)
        if (!(q = (u8 *)bufs.Take(rowBytes))) return PV_ERR_NOMEM;
    i32 next = 0;
    for (int i = 1; i <= 3; i++) {
        if (next < g.e_srcH) {
            int e = ReadSource(g, src, next++);
            if (e) return e;
        }
        h.Bytes(src, r[i]);
    }
    std::memcpy(r[0], r[1], rowBytes);
    i32 P, R, den;
    CubicSteps(sy.st_ratio, &P, &R, &den);
    const u16 *w3 = BicubicW3(g.e_p->cp_kernel);
    u8 *slot = NextSlot(g);
    std::memcpy(slot, r[1], (size_t)g.e_needW * g.e_bpp);
    int e = Emit(g, slot);
    if (e) return e > 0 ? PV_OK : e;
    i32 phase = P, rem = R;
    for (;;) {
        slot = NextSlot(g);
        ResampleCubicRows(r[0], r[1], r[2], r[3], slot, g.e_needW * g.e_bpp, phase, w3);
        e = Emit(g, slot);
        if (e) return e > 0 ? PV_OK : e;
        phase += P;
        rem += R;
        if (rem >= den) { phase++; rem -= den; }
        while (phase >= 256) {
            phase -= 256;
            u8 *old = r[0];
            r[0] = r[1]; r[1] = r[2]; r[2] = r[3]; r[3] = old;
            if (next < g.e_srcH) {
                if ((e = ReadSource(g, src, next++))) return e;
                h.Bytes(src, r[3]);
            } else {
                std::memcpy(r[3], r[2], rowBytes);
            }
            if (phase == 0) {
                slot = NextSlot(g);
                std::memcpy(slot, r[1], (size_t)g.e_needW * g.e_bpp);
                e = Emit(g, slot);
                if (e) return e > 0 ? PV_OK : e;
                phase = P;
            }
        }
    }
}
// }==== scale stage ============================================================

}  // namespace

int TransformImage(ComposeParams *p, u8 *output, const PvPoint *corners, const PvRect *bounds, i32 srcW, i32 srcH,
                   const PvRect *clip, const ResampleSoftness *softness, u32 softnessArg)
{
    if (!p || !output || !corners || !clip || srcW < 1 || srcH < 1) return PV_OK;
    Engine g = {};
    g.e_p = p;
    g.e_window = p->cp_target ? p->cp_target->vi_viewWindow : nullptr;
    g.e_bpp = p->cp_bytesPerPixel >= 1 && p->cp_bytesPerPixel <= RESAMPLE_MAX_PIXEL ? p->cp_bytesPerPixel : 4;
    p->cp_bytesPerPixel = g.e_bpp;
    g.e_srcW = srcW;
    g.e_srcH = srcH;
    // The source rows are read at the size the engine's buffers are made for.
    p->cp_sourceWidth = srcW;
    p->cp_sourceHeight = srcH;
    for (int i = 0; i < 4; i++) g.e_c[i] = corners[i];

    // 1. Orientation of the source.
    p->cp_engineFlags |= ENGINE_ROTATE;
    const VirtualImage *sr = p->cp_sourceKind == COMPOSE_SOURCE_FILE ? p->cp_sourceRecord : nullptr;
    const u32 type = sr ? sr->vi_typeFlags : 0;
    if (!(p->cp_engineFlags & ENGINE_RIGHT_ANGLE) || p->cp_angle != 0) {
        if (type & VITYPE_TOPDOWN) { std::swap(g.e_c[0], g.e_c[1]); std::swap(g.e_c[3], g.e_c[2]); }
        if (type & VITYPE_RIGHTLEFT) { std::swap(g.e_c[0], g.e_c[3]); std::swap(g.e_c[1], g.e_c[2]); }
    } else {
        if (type & VITYPE_TOPDOWN) p->cp_scaleY = -p->cp_scaleY;
        if (type & VITYPE_RIGHTLEFT) p->cp_scaleX = -p->cp_scaleX;
        p->cp_engineFlags &= ~(u32)ENGINE_ROTATE;
        if (p->cp_scaleX < 0) p->cp_engineFlags |= ENGINE_MIRROR_H;
        if (p->cp_scaleY < 0) p->cp_engineFlags |= ENGINE_MIRROR_V;
    }
    g.e_bounds = BoundsOfFourPoints(g.e_c);
    (void)bounds;   // the bounds follow from the corners after the swaps

    // 2.-3. Scaled width and row count.
    const PvPoint *c = g.e_c;
    double A, Bang, L;
    const i32 dx = c[0].x - c[3].x, dy = c[0].y - c[3].y;
    if (dx && dy) { A = std::atan((double)std::abs(dy) / std::abs(dx)); g.e_W = (i32)std::trunc(VecLength(dx, dy) + 0.5); }
    else if (dy == 0) { g.e_W = std::abs(dx) + 1; A = 0; }
    else { g.e_W = std::abs(dy) + 1; A = HalfPi; }
    const i32 ex = c[0].x - c[1].x, ey = c[0].y - c[1].y;
    Bang = ey == 0 ? HalfPi : ex == 0 ? 0 : std::atan((double)std::abs(ex) / std::abs(ey));
    L = ex == 0 ? std::abs(ey) + 1 : ey == 0 ? std::abs(ex) + 1 : VecLength(ex, ey);
    g.e_H = (i32)std::trunc(L * std::cos(std::fabs(A - Bang)) + 0.5);
    if (g.e_W < 1 || g.e_H < 1) return PV_OK;
    // A placed row longer than the engine's positions can hold is refused.
    if (g.e_W > (1 << 28) || g.e_H > (1 << 28)) return PV_ERR_NOMEM;

    // 4. Ratios and margin.
    const double rx = std::fabs((double)g.e_W / srcW), ry = std::fabs((double)g.e_H / srcH);
    g.e_margin = std::max(rx > 1 ? (i32)rx : (i32)(1 / rx), 1);
    g.e_margin = std::max(g.e_margin, p->cp_rotateMethod == RESAMPLE_CUBIC ? 3 : 2);
    g.e_margin = std::min(g.e_margin, 8);
    const bool cubicUsed = p->cp_scaleMethod == RESAMPLE_CUBIC || p->cp_rotateMethod == RESAMPLE_CUBIC;
    if (cubicUsed && !p->cp_kernel) return PV_ERR_NOMEM;

    // 5. Buffers.
    Buffers bufs;
    // The general walk reads a group of bands at a time: its ring holds
    // the group's rows, the one before and the two after.
    const bool rightAngle = (p->cp_engineFlags & ENGINE_RIGHT_ANGLE) &&
                            (p->cp_angle == 0 || p->cp_angle == 900 || p->cp_angle == 1800 || p->cp_angle == 2700);
    const bool general = (p->cp_engineFlags & ENGINE_ROTATE) && !rightAngle;
    g.e_ringSize = general ? RESAMPLE_GROUP + 4 : p->cp_rotateMethod == RESAMPLE_CUBIC ? 5 : 3;
    g.e_slotPixels = std::max(g.e_W, srcW) + 2 * g.e_margin;
    const size_t slotBytes = (size_t)g.e_slotPixels * g.e_bpp;
    for (i32 i = 0; i < g.e_ringSize; i++) {
        u8 *s = (u8 *)bufs.Take(slotBytes);
        if (!s) return PV_ERR_NOMEM;
        g.e_ring[i] = s + (size_t)g.e_margin * g.e_bpp;
    }
    u8 *pt = (u8 *)bufs.Take(slotBytes), *pb = (u8 *)bufs.Take(slotBytes);
    u8 *src = (u8 *)bufs.Take((size_t)(std::max(srcW, g.e_W) + g.e_margin) * (size_t)std::max(g.e_bpp, 5));
    g.e_pixel = (u8 *)bufs.Take(RESAMPLE_MAX_PIXEL);
    if (!pt || !pb || !src || !g.e_pixel) return PV_ERR_NOMEM;
    g.e_padTop = pt + (size_t)g.e_margin * g.e_bpp;
    g.e_padBottom = pb + (size_t)g.e_margin * g.e_bpp;
    if (p->cp_kernel) g.e_w3 = BicubicW3(p->cp_kernel);

    // 6. Output area.
    PvRect area = *clip;
    u8 *work = output;
    void *block = nullptr;
    if (softness) {
        if (!RectIntersect(clip, &g.e_bounds, &area)) return PV_OK;
        size_t bytes = (size_t)(area.right - area.left + 1) * (size_t)(area.bottom - area.top + 1) * g.e_bpp;
        block = MemAlloc(bytes);
        if (!block) return PV_ERR_NOMEM;
        work = (u8 *)block;
        std::memset(work, 0, bytes);
    } else if (p->cp_engineFlags & ENGINE_ROTATE) {
        std::memset(output, 0, (size_t)(clip->right - clip->left + 1) * (size_t)(clip->bottom - clip->top + 1) * g.e_bpp);
    } else {
        // The row writer fills whole rows of the output: it clears as it
        // goes, and what it never reached is cleared at the end.
        g.e_lazyClear = true;
        g.e_doneTop = area.bottom + 1;
        g.e_doneBottom = area.top - 1;
    }
    g.e_out.ro_pixels = work;
    g.e_out.ro_rect = area;
    g.e_out.ro_stride = area.right - area.left + 1;

    // An axis-aligned placement shows only the columns up to the output's
    // right edge: the scale stage makes no more of each row.
    g.e_needW = g.e_W;
    if (!(p->cp_engineFlags & (ENGINE_ROTATE | ENGINE_MIRROR_H)))
        g.e_needW = std::clamp(area.right - g.e_bounds.left + 2, 1, g.e_W);

    // 7. Set-up call of the writers.
    p->cp_engineFlags |= ENGINE_SETUP;
    if (p->cp_engineFlags & ENGINE_ROTATE) ResampleSetup(g);
    else RowWriterSetup(g);
    p->cp_engineFlags &= ~(u32)ENGINE_LOW_BITS;

    // 9.-10. Status, progress and the scale stage.
    if (VIProgressHook && g.e_window) VIProgressHook(g.e_window, VIPROGRESS_START, g.e_H);
    const Step sx = MakeStep(rx), sy = MakeStep(ry);
    Horizontal h = { &g, sx, 0, 0, 1, p->cp_scaleMethod == RESAMPLE_CUBIC && rx > 1.0 };
    if (h.h_cubic) CubicSteps(rx, &h.h_phase, &h.h_rem, &h.h_remDen);
    int e;
    if (p->cp_scaleMethod == RESAMPLE_NEAREST) e = NearestScale(g, src, sx, sy);
    else if (p->cp_scaleMethod == RESAMPLE_CUBIC && ry > 1.0) e = BicubicScale(g, bufs, src, h, sy);
    else e = InterpolatingScale(g, bufs, src, h, sy);
    if (!e && (p->cp_engineFlags & ENGINE_ROTATE)) e = ResampleRow(g, true);

    // 11. End.
    if (g.e_lazyClear) {
        const size_t rowBytes = (size_t)g.e_out.ro_stride * g.e_bpp;
        if (g.e_doneTop > g.e_doneBottom) {
            std::memset(work, 0, rowBytes * (size_t)(area.bottom - area.top + 1));
        } else {
            std::memset(work, 0, rowBytes * (size_t)(g.e_doneTop - area.top));
            std::memset(work + rowBytes * (size_t)(g.e_doneBottom + 1 - area.top), 0,
                        rowBytes * (size_t)(area.bottom - g.e_doneBottom));
        }
    }
    if (VIProgressHook && g.e_window) VIProgressHook(g.e_window, VIPROGRESS_END, 0);
    if (block) {
        if (!e) {
            const PvRect proxy = area;
            e = SoftenProxyBuffer(softness->rs_record, work, output, &proxy, clip, softnessArg, 0);
        }
        MemFree(block);
    }
    return e;
}
