// objects/render/rowmerge.cpp - the row merge engine: the mergers (Normal and the eight
// merge modes, premultiplied or straight sources, 4- or 5-byte pixels,
// keep masks), the generic alpha merge, the opacity blend, the target-alpha
// mask, MergeRow into an image row and the compose row driver.
//
// Each merger is a template instantiated per form, mode, pixel size and
// keep-mask use; the public entry points pick one instance per call, so
// the pixel loop carries no per-pixel dispatch.
#include "objects/render/rowmerge.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "imagefiles/rowlayout.h"
#include "imagestore/vihooks.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "objects/render/engineos.h"
#include "objects/render/resample.h"
#include "platform/threadexit.h"
#include "rastertools/blend.h"
#include "rastertools/cmykcalib.h"
#include "rastertools/pixrow.h"
#include "shell/absent.h"
#include "shell/errors.h"
#include "objects/render/rowmergevec.h"   // last: it includes nothing itself

// {==== mode functions and per-pixel forms ====================================
namespace {

enum Form { NORMAL_PRE, NORMAL_STRAIGHT, MODE_PRE, MODE_STRAIGHT };

template <int M> inline int ModeR(int d, int s)
{
    if constexpr (M == MERGE_MODE_ADD) return std::min(d + s, 255);
    else if constexpr (M == MERGE_MODE_DARKER) return std::min(d, s);
    else if constexpr (M == MERGE_MODE_DIFFERENCE) return std::abs(s - d);
    else if constexpr (M == MERGE_MODE_DOUBLE) return d + (((255 - d) * s + 255) >> 8);
    else if constexpr (M == MERGE_MODE_LIGHTER) return std::max(d, s);
    else if constexpr (M == MERGE_MODE_MULTIPLY) return d - (((255 - s) * d + 255) >> 8);
    else if constexpr (M == MERGE_MODE_SUB_SOURCE) return std::max(d - s, 0);
    else if constexpr (M == MERGE_MODE_SUB_TARGET) return std::max(s - d, 0);
    else return s;
}

// Screens the target alpha t with the source alpha a.
inline u8 Screen(u32 t, u32 a)
{
    if (t == 0) return (u8)a;
    if (t == 255) return 255;
    return (u8)(255 - (((255 - t) * (255 - a) + 128) >> 8));
}

template <Form F, int M, bool CMYK> inline u8 Combine(int d, int s, int a)
{
    if constexpr (F == NORMAL_PRE) {
        if (a == 255) return (u8)s;
        return (u8)std::min(255, ((d * (256 - a) + 128) >> 8) + s);
    } else if constexpr (F == NORMAL_STRAIGHT) {
        if (a == 255) return (u8)s;
        return (u8)((d * (255 - a) + s * a + 255) >> 8);
    } else {
        const int r = CMYK ? 255 - ModeR<M>(255 - d, 255 - s) : ModeR<M>(d, s);
        if constexpr (F == MODE_STRAIGHT) return (u8)(((255 - a) * d + a * r + 255) >> 8);
        else return (u8)std::min(255, (((256 - a) * d + 128) >> 8) + r);
    }
}

#if defined(__SSE2__)
// {==== four pixels at a time (4-byte pixels, no keep mask) ===================
// The same formulas on 16-bit lanes, two pixels per register; every
// intermediate stays below 65536 and below 32768 where it is packed.
template <int M> inline __m128i ModeV(__m128i d, __m128i s)
{
    const __m128i k255 = _mm_set1_epi16(255);
    if constexpr (M == MERGE_MODE_ADD) return _mm_min_epi16(_mm_add_epi16(d, s), k255);
    else if constexpr (M == MERGE_MODE_DARKER) return _mm_min_epi16(d, s);
    else if constexpr (M == MERGE_MODE_DIFFERENCE) return _mm_sub_epi16(_mm_max_epi16(d, s), _mm_min_epi16(d, s));
    else if constexpr (M == MERGE_MODE_DOUBLE)
        return _mm_add_epi16(d, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, d), s), k255), 8));
    else if constexpr (M == MERGE_MODE_LIGHTER) return _mm_max_epi16(d, s);
    else if constexpr (M == MERGE_MODE_MULTIPLY)
        return _mm_sub_epi16(d, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, s), d), k255), 8));
    else if constexpr (M == MERGE_MODE_SUB_SOURCE) return _mm_subs_epu16(d, s);
    else if constexpr (M == MERGE_MODE_SUB_TARGET) return _mm_subs_epu16(s, d);
    else return s;
}

inline __m128i Select(__m128i mask, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
inline __m128i AlphaLanes(__m128i x)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

template <Form F, int M> inline __m128i MergeHalf(__m128i d, __m128i s)
{
    const __m128i k255 = _mm_set1_epi16(255), k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i a = AlphaLanes(s), t = AlphaLanes(d);
    __m128i col;
    if constexpr (F == NORMAL_PRE) {
        col = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(k256, a)), k128), 8), s);
        col = Select(_mm_cmpeq_epi16(a, k255), s, col);
    } else if constexpr (F == NORMAL_STRAIGHT) {
        col = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(k255, a)), _mm_mullo_epi16(s, a)), k255), 8);
    } else {
        const __m128i r = ModeV<M>(d, s);
        if constexpr (F == MODE_STRAIGHT)
            col = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(k255, a)), _mm_mullo_epi16(r, a)), k255), 8);
        else
            col = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(k256, a)), k128), 8), r);
    }
    __m128i scr = _mm_sub_epi16(
        k255, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, t), _mm_sub_epi16(k255, a)), k128), 8));
    scr = Select(_mm_cmpeq_epi16(t, zero), a, scr);
    const __m128i res = Select(alphaLane, scr, col);
    return Select(_mm_cmpeq_epi16(a, zero), d, res);
}

// Merges count / 4 groups of four pixels; returns the pixels done.
template <Form F, int M> i32 MergeQuads(const u8 *src, u8 *dst, i32 count)
{
    const __m128i zero = _mm_setzero_si128();
    i32 i = 0;
    for (; i + 4 <= count; i += 4, src += 16, dst += 16) {
        const __m128i s = _mm_loadu_si128((const __m128i *)src);
        // Four transparent source pixels (the common case around a shape)
        // leave the target as it is.
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) & 0x8888) == 0x8888) continue;
        const __m128i d = _mm_loadu_si128((const __m128i *)dst);
        const __m128i lo = MergeHalf<F, M>(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i hi = MergeHalf<F, M>(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
        _mm_storeu_si128((__m128i *)dst, _mm_packus_epi16(lo, hi));
    }
    return i;
}
// }==== four pixels at a time =================================================

// {==== vector operations on 128-bit registers =================================
struct VecOps128 {
    typedef __m128i T;
    enum { PIXELS = 4 };
    static T Load(const u8 *p) { return _mm_loadu_si128((const __m128i *)p); }
    static void Store(u8 *p, T v) { _mm_storeu_si128((__m128i *)p, v); }
    static T Zero() { return _mm_setzero_si128(); }
    static T Set32(u32 v) { return _mm_set1_epi32((int)v); }
    static T Set16(short v) { return _mm_set1_epi16(v); }
    static T Set16x4(short a, short b, short c, short d) { return _mm_set_epi16(d, c, b, a, d, c, b, a); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }   // ~a & b
    static T AddsU8(T a, T b) { return _mm_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm_subs_epu8(a, b); }
    static T MinU8(T a, T b) { return _mm_min_epu8(a, b); }
    static T MaxU8(T a, T b) { return _mm_max_epu8(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Mullo16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Srli16_8(T a) { return _mm_srli_epi16(a, 8); }
    static T MulRound(T x, T m) { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(128)), 8); }
    static T CmpEq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    static T UnpackLo8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
    static T UnpackHi8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
    static T PackUs16(T a, T b) { return _mm_packus_epi16(a, b); }
    // The source alphas of the low and high pixel pairs, each in all four
    // 16-bit lanes of its pixel.
    static T AlphaLanesLo(T s) { return AlphaLanes(_mm_unpacklo_epi8(s, _mm_setzero_si128())); }
    static T AlphaLanesHi(T s) { return AlphaLanes(_mm_unpackhi_epi8(s, _mm_setzero_si128())); }
    // Bytes of a where the mask bytes are set, else of b.
    static T Select(T mask, T a, T b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    static bool AllOnes(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
};
// }==== vector operations on 128-bit registers =================================
#endif

}  // namespace

static bool mergeWideForbidden = false;

// The 256-bit mergers run where the processor (and the system, which must
// save the wide registers) has them; tests may hold them back.
bool MergeWideOn()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !mergeWideForbidden;
#else
    return false;
#endif
}

void MergeWideForbid(bool forbid) { mergeWideForbidden = forbid; }

namespace {

// BPP 0: the pixel size comes at run time.
template <Form F, int M, int BPP, bool KEEP>
void MergeLoop(const u8 *src, u8 *dst, i32 count, i32 bppArg, u32 keep)
{
    const int bpp = BPP ? BPP : bppArg;
    constexpr bool modeForm = F == MODE_PRE || F == MODE_STRAIGHT;
    const bool cmyk = modeForm && bpp == 5;
    const int colours = cmyk ? 3 : bpp - 1;
    bool kept[8] = {};
    bool alphaKept = false;
    if (KEEP) {
        for (int j = 0; j < colours; j++) kept[j] = (keep >> (bpp - 2 - j)) & 1;
        alphaKept = (keep >> (bpp - 1)) & 1;
    }
#if defined(__SSE2__)
    if constexpr (BPP == 4 && !KEEP && (F == NORMAL_PRE || F == MODE_PRE)) {
        MergeGroupsFn wide = MergeWideOn() ? MergeGroupsWide(F == NORMAL_PRE, M) : nullptr;
        const i32 done = wide ? wide(src, dst, count) : rowmergevec::MergeGroupsPre<VecOps128, F == NORMAL_PRE, M>(src, dst, count);
        src += (size_t)done * 4;
        dst += (size_t)done * 4;
        count -= done;
    } else if constexpr (BPP == 4 && !KEEP) {
        const i32 done = MergeQuads<F, M>(src, dst, count);
        src += (size_t)done * 4;
        dst += (size_t)done * 4;
        count -= done;
    }
#endif
    for (i32 i = 0; i < count; i++, src += bpp, dst += bpp) {
        const int a = src[bpp - 1];
        if (a == 0) continue;
        for (int j = 0; j < colours; j++) {
            if (KEEP && kept[j]) continue;
            dst[j] = cmyk ? Combine<F, M, true>(dst[j], src[j], a) : Combine<F, M, false>(dst[j], src[j], a);
        }
        if (!alphaKept) dst[bpp - 1] = Screen(dst[bpp - 1], (u32)a);
    }
}

typedef void (*LoopFn)(const u8 *, u8 *, i32, i32, u32);

template <Form F, int M> LoopFn PickLoop(i32 bpp, bool keep)
{
    if (bpp == 4) return keep ? MergeLoop<F, M, 4, true> : MergeLoop<F, M, 4, false>;
    if (bpp == 5) return keep ? MergeLoop<F, M, 5, true> : MergeLoop<F, M, 5, false>;
    return keep ? MergeLoop<F, M, 0, true> : MergeLoop<F, M, 0, false>;
}

template <Form F> LoopFn PickMode(int mode, i32 bpp, bool keep)
{
    switch (mode) {
    case MERGE_MODE_ADD:        return PickLoop<F, MERGE_MODE_ADD>(bpp, keep);
    case MERGE_MODE_DARKER:     return PickLoop<F, MERGE_MODE_DARKER>(bpp, keep);
    case MERGE_MODE_DIFFERENCE: return PickLoop<F, MERGE_MODE_DIFFERENCE>(bpp, keep);
    case MERGE_MODE_DOUBLE:     return PickLoop<F, MERGE_MODE_DOUBLE>(bpp, keep);
    case MERGE_MODE_LIGHTER:    return PickLoop<F, MERGE_MODE_LIGHTER>(bpp, keep);
    case MERGE_MODE_MULTIPLY:   return PickLoop<F, MERGE_MODE_MULTIPLY>(bpp, keep);
    case MERGE_MODE_SUB_SOURCE: return PickLoop<F, MERGE_MODE_SUB_SOURCE>(bpp, keep);
    case MERGE_MODE_SUB_TARGET: return PickLoop<F, MERGE_MODE_SUB_TARGET>(bpp, keep);
    default:                    return PickLoop<F, MERGE_MODE_NORMAL>(bpp, keep);
    }
}

inline i32 Bpp(i32 bpp) { return bpp <= 0 ? 4 : std::min<i32>(bpp, 8); }

}  // namespace
// }==== mode functions and per-pixel forms ====================================

int MergeModeValue(int mode, int d, int s)
{
    switch (mode) {
    case MERGE_MODE_ADD:        return ModeR<MERGE_MODE_ADD>(d, s);
    case MERGE_MODE_DARKER:     return ModeR<MERGE_MODE_DARKER>(d, s);
    case MERGE_MODE_DIFFERENCE: return ModeR<MERGE_MODE_DIFFERENCE>(d, s);
    case MERGE_MODE_DOUBLE:     return ModeR<MERGE_MODE_DOUBLE>(d, s);
    case MERGE_MODE_LIGHTER:    return ModeR<MERGE_MODE_LIGHTER>(d, s);
    case MERGE_MODE_MULTIPLY:   return ModeR<MERGE_MODE_MULTIPLY>(d, s);
    case MERGE_MODE_SUB_SOURCE: return ModeR<MERGE_MODE_SUB_SOURCE>(d, s);
    case MERGE_MODE_SUB_TARGET: return ModeR<MERGE_MODE_SUB_TARGET>(d, s);
    default:                    return s;
    }
}

// {==== mergers ================================================================
void MergeRowPremultiplied(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32)
{
    bpp = Bpp(bpp);
    PickLoop<NORMAL_PRE, MERGE_MODE_NORMAL>(bpp, keep != 0)(s, d, n, bpp, keep);
}

void MergeRowBlend(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32)
{
    bpp = Bpp(bpp);
    PickLoop<NORMAL_STRAIGHT, MERGE_MODE_NORMAL>(bpp, keep != 0)(s, d, n, bpp, keep);
}

void MergeRowModesCmyk(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 flags)
{
    PickMode<MODE_PRE>(FlagsToMergeMode(flags), 5, keep != 0)(s, d, n, 5, keep);
}

void MergeRowModesBlendCmyk(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 flags)
{
    PickMode<MODE_STRAIGHT>(FlagsToMergeMode(flags), 5, keep != 0)(s, d, n, 5, keep);
}

void MergeRowModes(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 flags)
{
    bpp = Bpp(bpp);
    if (bpp == 5) return MergeRowModesCmyk(s, d, n, bpp, keep, flags);
    PickMode<MODE_PRE>(FlagsToMergeMode(flags), bpp, keep != 0)(s, d, n, bpp, keep);
}

void MergeRowModesBlend(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 flags)
{
    bpp = Bpp(bpp);
    if (bpp == 5) return MergeRowModesBlendCmyk(s, d, n, bpp, keep, flags);
    PickMode<MODE_STRAIGHT>(FlagsToMergeMode(flags), bpp, keep != 0)(s, d, n, bpp, keep);
}

MergeRowFn MergeRowPick(u32 flags)
{
    const bool mode = (flags & BLEND_MODE_BITS) != 0;
    if (flags & BLEND_STRAIGHT) return mode ? MergeRowModesBlend : MergeRowBlend;
    return mode ? MergeRowModes : MergeRowPremultiplied;
}

void MergeRowAlpha(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 flags)
{
    bpp = Bpp(bpp);
    const bool straight = flags & MERGE_ALPHA_STRAIGHT, keepAlpha = flags & MERGE_ALPHA_KEEP;
    for (i32 i = 0; i < count; i++, src += bpp, dst += bpp) {
        const u32 a = src[bpp - 1];
        if (a == 0) continue;
        if (a == 255) {
            std::memcpy(dst, src, (size_t)bpp - 1);
            if (!keepAlpha) dst[bpp - 1] = 255;
            continue;
        }
        for (i32 j = 0; j < bpp - 1; j++) {
            const u32 d = dst[j], s = src[j];
            dst[j] = straight ? (u8)((s * a + d * (255 - a) + 255) >> 8)
                              : (u8)std::min<u32>(255, s + ((d * (256 - a) + 128) >> 8));
        }
        if (!keepAlpha) dst[bpp - 1] = Screen(dst[bpp - 1], a);
    }
}

void BlendRowsOpacity(u8 *row, const u8 *unmerged, u32 o, i32 count, i32 bpp)
{
    if (o > 255) o = 255;
    const size_t n = (size_t)count * (size_t)Bpp(bpp);
    for (size_t i = 0; i < n; i++) row[i] = (u8)((row[i] * o + unmerged[i] * (255 - o) + 255) >> 8);
}

void MaskRowByTargetAlpha(u8 *src, const u8 *dst, i32 count, i32 bpp, u32 flags)
{
    bpp = Bpp(bpp);
    for (i32 i = 0; i < count; i++, src += bpp, dst += bpp) {
        u32 m = dst[bpp - 1];
        if (flags & MASK_BY_ALPHA_INVERT) m = 255 - m;
        if (m == 255) continue;
        if (flags & MASK_BY_ALPHA_STRAIGHT) {
            src[bpp - 1] = m == 0 ? 0 : (u8)((src[bpp - 1] * m + 255) >> 8);
        } else if (m == 0) {
            src[bpp - 1] = 0;
        } else {
            for (i32 j = 0; j < bpp; j++) src[j] = (u8)((src[j] * m + 255) >> 8);
        }
    }
}

void MergeRowByMode(u8 *row, const u8 *unmerged, i32 count, i32 bpp, int mode)
{
    if (mode < MERGE_MODE_FIRST_BIT || mode > MERGE_MODE_LAST) return;
    bpp = Bpp(bpp);
    for (i32 i = 0; i < count; i++, row += bpp, unmerged += bpp)
        for (i32 j = 0; j < bpp - 1; j++) row[j] = (u8)MergeModeValue(mode, unmerged[j], row[j]);
}
// }==== mergers ================================================================

// {==== MergeRow ===============================================================
namespace {

enum { BLEND_AS_IS = 0x10 };   // write the source row as it is

// Scratch rows of MergeRow, kept by the thread and grown on demand.
enum { SCRATCH_TARGET, SCRATCH_UNMERGED, SCRATCH_SOURCE, SCRATCH_RUN, SCRATCH_COUNT };
struct ScratchRows { std::vector<u8> rows[SCRATCH_COUNT]; };

u8 *Scratch(int slot, size_t bytes)
{
    std::vector<u8> &v = PerThread<ScratchRows>().rows[slot];
    if (v.size() < bytes) v.resize(bytes);
    return v.data();
}

bool MaskModeOn(const VirtualImage *vi)
{
    const u32 m = vi->vi_maskView[0];
    return m != 0 && m != IMAGE_MASK_OFF;   // 0: a record whose tables were never set
}

}  // namespace

u32 MergeRowKeepMask(const VirtualImage *vi)
{
    const i32 bpp = Bpp((i32)vi->vi_bytesPerPixel);
    u32 keep = vi->vi_channelMask;
    if (vi->vi_colorModel == COLOR_MODEL_HLS) keep &= ~7u;
    if (MaskModeOn(vi)) keep |= 1u << (bpp - 1);
    return keep;
}

namespace {
// Asks for every cache line of a span at once: a merge would otherwise
// meet its misses one after another.
inline void PrefetchSpan(const u8 *p, size_t bytes)
{
    for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i, 1);
    __builtin_prefetch(p + bytes - 1, 1);
}
// The row a thread merged last into which record, and the way its rows go.
struct PrefetchTrack {
    const VirtualImage *pt_record;
    u32 pt_y;
    i32 pt_step;
};
thread_local PrefetchTrack tlsPrefetch;

// Before a merge into the resident span `row` (columns x0.. of row y): a
// fill lays its rows one after another, so the same columns of the row it
// most likely merges next are asked for now, and those of this row unless
// the last merge asked for them.
void PrefetchRows(VirtualImage *vi, const u8 *row, i32 x0, i32 y, size_t bytes)
{
    PrefetchTrack &t = tlsPrefetch;
    const bool predicted = t.pt_record == vi && t.pt_step && (i32)t.pt_y + t.pt_step == y;
    if (!predicted) PrefetchSpan(row, bytes);
    if (t.pt_record == vi && (i32)t.pt_y != y) t.pt_step = y > (i32)t.pt_y ? 1 : -1;
    t.pt_record = vi;
    t.pt_y = (u32)y;
    if (t.pt_step && (u32)(y + t.pt_step) < vi->vi_height)
        if (const u8 *next = VIRecordResidentSpan(vi, (u32)x0, (u32)(y + t.pt_step)))
            PrefetchSpan(next, bytes);
}
}  // namespace

// The merge of a source span into the span of the image row it lands on
// (the strip's own bytes, or a copy of them).
static void MergeSpanSteps(VirtualImage *vi, const u8 *src, u8 *row, i32 n, i32 bpp, u32 opacity, u32 flags)
{
    const size_t bytes = (size_t)n * (size_t)bpp;
    const bool noise = vi->vi_noise[0] || vi->vi_noise[1] || vi->vi_noise[2] || vi->vi_noise[3];
    const bool hls = vi->vi_colorModel == COLOR_MODEL_HLS && bpp == 4;
    const bool masked = MaskModeOn(vi);
    const bool straight = flags & BLEND_STRAIGHT;
    const bool asIs = !straight && (flags & BLEND_AS_IS);
    const u32 keep = MergeRowKeepMask(vi);
    u8 *unmerged = nullptr;
    if (opacity < 255) {
        unmerged = Scratch(SCRATCH_UNMERGED, bytes);
        std::memcpy(unmerged, row, bytes);
    }
    const u8 *s = src;
    if (masked || hls || noise) {
        u8 *copy = Scratch(SCRATCH_SOURCE, bytes);
        std::memcpy(copy, src, bytes);
        if (masked)
            MaskRowByTargetAlpha(copy, row, n, bpp,
                                 (vi->vi_maskView[1] == IMAGE_MASK_OUTSIDE ? (u32)MASK_BY_ALPHA_INVERT : 0u) |
                                     (straight ? (u32)MASK_BY_ALPHA_STRAIGHT : 0u));
        if (hls) RowRgbToHls(copy, n);
        if (noise) RowAddNoise(copy, copy, n, vi->vi_noise, (u16)std::rand(), bpp);
        if (hls) RowMergeHls(copy, row, n, vi->vi_channelMask);
        s = copy;
    }
    if (asIs) std::memcpy(row, s, bytes);
    else MergeRowPick(flags)(s, row, n, bpp, keep, flags);
    if (unmerged) BlendRowsOpacity(row, unmerged, opacity, n, bpp);
}

// n 4-byte pixels under one straight source pixel, merged Normal without
// a keep mask: what MergeRowBlend lays for a row of that pixel.
static void MergeSolidRun(const u8 *px, u8 *d, i32 n)
{
    const u32 a = px[3];
    if (a == 0 || n <= 0) return;
    u32 v;
    std::memcpy(&v, px, 4);
    if (a == 255) {
        for (i32 i = 0; i < n; i++) std::memcpy(d + (size_t)i * 4, &v, 4);
        return;
    }
    i32 i = 0;
#if defined(__SSE2__)
    // The colour lanes take (d x (255 - a) + s x a + 255) >> 8. The alpha
    // lane works on 255 - t: the screen 255 - (((255 - t) x (255 - a) +
    // 128) >> 8) is then the same multiply-add, its complement taken after
    // packing; a target alpha of 0 takes a.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16((short)(255 - a));
    const __m128i add = _mm_set_epi16(128, (short)(px[2] * a + 255), (short)(px[1] * a + 255), (short)(px[0] * a + 255),
                                      128, (short)(px[2] * a + 255), (short)(px[1] * a + 255), (short)(px[0] * a + 255));
    const __m128i alphaBytes = _mm_set1_epi32((int)0xFF000000), av = _mm_set1_epi32((int)(a << 24));
    for (; i + 4 <= n; i += 4) {
        u8 *p = d + (size_t)i * 4;
        const __m128i dv = _mm_loadu_si128((const __m128i *)p);
        const __m128i x = _mm_xor_si128(dv, alphaBytes);
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), keep), add), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), keep), add), 8);
        const __m128i r = _mm_xor_si128(_mm_packus_epi16(lo, hi), alphaBytes);
        const __m128i clear = _mm_and_si128(_mm_cmpeq_epi8(dv, zero), alphaBytes);
        _mm_storeu_si128((__m128i *)p, _mm_or_si128(_mm_andnot_si128(clear, r), _mm_and_si128(clear, av)));
    }
#endif
    for (; i < n; i++) {
        u8 *p = d + (size_t)i * 4;
        for (int j = 0; j < 3; j++) p[j] = (u8)((p[j] * (255 - a) + px[j] * a + 255) >> 8);
        p[3] = Screen(p[3], a);
    }
}

// Merges into row y's resident span where it lies, under the lock that
// finds it; the screen gets a copy once the lock is left. False when the
// row is not resident (nothing is done then).
template <class Merge>
static bool MergeResident(PvHandle window, VirtualImage *vi, i32 x0, i32 x1, i32 y, u32 putFlags, size_t bytes,
                          Merge merge)
{
    const bool push = !(putFlags & VIPUT_NODISPLAY) && VIDisplayPushRowHook;
    u8 *shown = nullptr;
    {
        VILockGuard lock;
        u8 *row = VIRecordResidentSpan(vi, (u32)x0, (u32)y);
        if (!row) return false;
        PrefetchRows(vi, row, x0, y, bytes);
        merge(row);
        VIRecordSpanStored(vi, (u32)y, putFlags);
        if (!push) return true;
        shown = Scratch(SCRATCH_TARGET, bytes);
        std::memcpy(shown, row, bytes);
    }
    VIDisplayPushRowHook(window, shown, (u32)x0, (u32)x1, (u32)y, 0);
    return true;
}

int MergeRowRun(PvHandle window, const u8 *src, i32 x0, i32 x1, i32 y, u32 getFlags, u32 putFlags,
                const u8 *run, i32 r0, i32 r1)
{
    VirtualImage *vi = VIRecordFromWindow(window);
    if (!vi) return PV_ERR_REPORTED;
    if (x0 > x1 || x0 < 0 || y < 0 || (u32)x1 >= vi->vi_width || (u32)y >= vi->vi_height) return PV_OK;
    const i32 n = x1 - x0 + 1;
    const size_t bytes = (size_t)n * 4;
    const bool noise = vi->vi_noise[0] || vi->vi_noise[1] || vi->vi_noise[2] || vi->vi_noise[3];
    if (Bpp((i32)vi->vi_bytesPerPixel) == 4 && vi->vi_rowStore.rs_bytesPerPixel == 4 && !vi->vi_maskPlane &&
        !(putFlags & VIPUT_DISPLAYONLY) && !noise && vi->vi_colorModel != COLOR_MODEL_HLS && !MaskModeOn(vi) &&
        MergeRowKeepMask(vi) == 0) {
        if (MergeResident(window, vi, x0, x1, y, putFlags, bytes, [&](u8 *row) {
                MergeRowBlend(src, row, r0 - x0, 4, 0, BLEND_STRAIGHT);
                MergeSolidRun(run, row + (size_t)(r0 - x0) * 4, r1 - r0 + 1);
                MergeRowBlend(src + (size_t)(r1 + 1 - x0) * 4, row + (size_t)(r1 + 1 - x0) * 4, x1 - r1, 4, 0,
                              BLEND_STRAIGHT);
            }))
            return PV_OK;
    }
    // Elsewhere the run's pixels are laid into a copy of the source.
    const size_t ps = (size_t)Bpp((i32)vi->vi_bytesPerPixel);
    u8 *copy = Scratch(SCRATCH_RUN, (size_t)n * ps);
    std::memcpy(copy, src, (size_t)n * ps);
    for (i32 x = r0; x <= r1; x++) std::memcpy(copy + (size_t)(x - x0) * ps, run, ps);
    return MergeRow(window, copy, x0, x1, y, getFlags, putFlags, 255, BLEND_STRAIGHT);
}

int MergeRow(PvHandle window, const u8 *src, i32 x0, i32 x1, i32 y, u32 getFlags, u32 putFlags,
             u32 opacity, u32 flags)
{
    VirtualImage *vi = VIRecordFromWindow(window);
    if (!vi) return PV_ERR_REPORTED;
    if (x0 > x1 || x0 < 0 || y < 0 || (u32)x1 >= vi->vi_width || (u32)y >= vi->vi_height) return PV_OK;
    const i32 bpp = Bpp((i32)vi->vi_bytesPerPixel);
    const i32 n = x1 - x0 + 1;
    const size_t bytes = (size_t)n * (size_t)bpp;
    if (opacity > 255) opacity = 255;
    const bool noise = vi->vi_noise[0] || vi->vi_noise[1] || vi->vi_noise[2] || vi->vi_noise[3];
    const bool hls = vi->vi_colorModel == COLOR_MODEL_HLS && bpp == 4;
    const bool masked = MaskModeOn(vi);
    const bool straight = flags & BLEND_STRAIGHT;
    // A premultiplied source with the as-is bit replaces the span; it still
    // needs the target when an opacity blends it in.
    const bool asIs = !straight && (flags & BLEND_AS_IS);

    // As is, nothing to blend: the source goes straight into the image.
    if (asIs && opacity == 255 && !masked && !hls && !noise && !vi->vi_maskPlane)
        return VIRecordPutRow(vi, window, src, (u32)x0, (u32)x1, (u32)y, putFlags);
    // A row resident in its strip is merged where it lies, under the lock
    // that finds it; the screen gets a copy once the lock is left.
    if (!vi->vi_maskPlane && !(putFlags & VIPUT_DISPLAYONLY) && bpp == (i32)vi->vi_rowStore.rs_bytesPerPixel) {
        if (MergeResident(window, vi, x0, x1, y, putFlags, bytes,
                          [&](u8 *row) { MergeSpanSteps(vi, src, row, n, bpp, opacity, flags); }))
            return PV_OK;
    }
    u8 *row = Scratch(SCRATCH_TARGET, bytes);
    if (!asIs || opacity < 255 || masked) {
        int e = VIRecordGetRow(vi, row, (u32)x0, (u32)x1, (u32)y, getFlags);
        if (e) return e;
    }
    if (vi->vi_maskPlane) {
        int e = GetMaskRow(window, nullptr, (u32)x0, (u32)x1, (u32)y, getFlags);
        return e ? e : PV_ERR_REPORTED;
    }
    MergeSpanSteps(vi, src, row, n, bpp, opacity, flags);
    return VIRecordPutRow(vi, window, row, (u32)x0, (u32)x1, (u32)y, putFlags);
}
// }==== MergeRow ===============================================================

i32 ConvertRowColorModel(u8 *row, i32 count, i32 fromBpp, i32 toBpp, int fromModel, int toModel)
{
    i32 bpp = fromBpp;
    if (fromModel == ROW_MODEL_RGB && toModel == ROW_MODEL_CMYK) {
        if (bpp != 4) ConvertRowDepth(row, count, bpp, ROW_LAYOUT_32BIT);
        CmykConvertRow(nullptr, row, count, toBpp, 0);
        return toBpp;
    }
    if (fromModel == ROW_MODEL_CMYK && toModel == ROW_MODEL_RGB) {
        CmykConvertRow(nullptr, row, count, bpp, CMYK_TO_RGB);
        bpp = 4;
    }
    if (bpp != toBpp) {
        ConvertRowDepth(row, count, bpp, toBpp);
        bpp = toBpp;
    }
    return bpp;
}

// {==== compose rows ===========================================================
namespace {

struct DriveState {
    u32 ds_get, ds_put;
    i32 ds_row, ds_step;
    size_t ds_offset;          // bytes of the source row before the target's left
    PvRect ds_target;
    PvHandle ds_window;
};
thread_local DriveState tlsDrive;

}  // namespace

int MergeRowsDriver(PvHandle window, ComposeParams *p, const PvRect *target, const PvRect *source,
                    MergeRowsBlock *progress, const u8 *row)
{
    DriveState &ds = tlsDrive;
    const u32 f = p->cp_engineFlags;
    const i32 bpp = Bpp(p->cp_bytesPerPixel);
    if (f & MERGE_DRIVE_START) {
        if (!target || !source) return PV_ERR_REPORTED;
        ds.ds_get = ds.ds_put = VIDirectRead ? (u32)VIGET_DIRECT : 0u;
        ds.ds_offset = target->left > source->left ? (size_t)bpp * (size_t)(target->left - source->left) : 0;
        ds.ds_target = *target;
        ds.ds_window = window;
        ds.ds_row = (f & MERGE_DRIVE_FROM_TARGET) ? target->top : source->top;
        ds.ds_step = 1;
        if (f & ~(u32)(MERGE_DRIVE_UPWARD - 1)) {
            ds.ds_step = -1;
            ds.ds_row = source->bottom;
        }
    }
    const u32 opacity = p->cp_opacity;
    if ((f & MERGE_DRIVE_BLOCK) && progress) {
        const u8 *r = progress->mb_rows;
        for (i32 i = 0; i < progress->mb_count; i++, r += progress->mb_stride) {
            if (EngineEscPressed()) return PV_ERR_CANCELLED;
            // One step of the window's progress meter per row.
            if (VIProgressHook) VIProgressHook(ds.ds_window, VIPROGRESS_STEP, 0);
            if (ds.ds_row >= ds.ds_target.top && ds.ds_row <= ds.ds_target.bottom) {
                int e = MergeRow(ds.ds_window, r + ds.ds_offset, ds.ds_target.left, ds.ds_target.right, ds.ds_row,
                                 ds.ds_get, ds.ds_put, opacity, p->cp_blendFlags);
                if (e) return e;
            }
            ds.ds_row += ds.ds_step;
        }
    }
    if ((f & MERGE_DRIVE_ROW) && row) {
        if (EngineEscPressed()) return PV_ERR_CANCELLED;
        if (ds.ds_row >= ds.ds_target.top && ds.ds_row <= ds.ds_target.bottom) {
            int e = MergeRow(ds.ds_window, row + ds.ds_offset, ds.ds_target.left, ds.ds_target.right, ds.ds_row,
                             ds.ds_get, ds.ds_put, opacity, p->cp_blendFlags);
            if (e) return e;
            if (progress) progress->mb_flags |= 3;
        }
        ds.ds_row += ds.ds_step;
    }
    return PV_OK;
}

int ComposeRowSink(ComposeParams *p, u8 *row, i32 count, MergeRowsBlock *progress)
{
    if (p->cp_engineFlags & MERGE_DRIVE_MIRROR) MirrorRow(row, row, count, Bpp(p->cp_bytesPerPixel));
    const u32 saved = p->cp_engineFlags;
    p->cp_engineFlags = (saved & ~(u32)MERGE_DRIVE_LOW_BITS) | MERGE_DRIVE_ROW;
    int e = MergeRowsDriver(nullptr, p, nullptr, nullptr, progress, row);
    p->cp_engineFlags = saved;
    return e;
}

int ComposeCore(ComposeParams *, PvHandle, const PvRect *, const PvPoint *) { return PV_OK; }
// }==== compose rows ===========================================================
