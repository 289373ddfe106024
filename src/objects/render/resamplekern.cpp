// objects/render/resamplekern.cpp - the row kernels of the resampling engine and the
// proxy row stretchers (see resamplekern.h).
#include "objects/render/resamplekern.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline u8 Clamp255(i64 v) { return (u8)(v < 0 ? 0 : v > 255 ? 255 : v); }

// x / d for 0 <= x < 2^24 and 1 <= d < 2^16, by a reciprocal: m =
// floor(2^40 / d) + 1 makes (x m) >> 40 exact in that range.
struct Divider {
    // The rounded-up multiplier overshoots x / d by less than 2^-16, which is smaller than the 1 /
    // d gap to the next whole number, so the shift never lands one too high. A divisor of 0 is
    // taken as 1. The product stays inside 64 bits even for d = 1 and x = 2^24 - 1.
    u64 dv_m;
    explicit Divider(u32 d) : dv_m(((u64)1 << 40) / (d ? d : 1) + 1) {}
    u32 operator()(u32 x) const { return (u32)(((u64)x * dv_m) >> 40); }
};

// Destination forms: bytes store, accumulators add.
struct StoreBytes {
    // Put keeps just the low byte, so the kernels must bring v into 0..255 before they call it.
    u8 *d;
    void Put(i32 pixel, i32 channel, i32 ps, u32 v) { d[(size_t)pixel * ps + channel] = (u8)v; }
    void Copy(i32 pixel, const u8 *src, i32 ps) { std::memcpy(d + (size_t)pixel * ps, src, (size_t)ps); }
};
// Nothing here clears the sums: the caller zeroes them before the first row, and further rows pile
// up on top until ResampleNormalizeSums or similar brings them back to bytes.
struct AddSums {
    u32 *d;
    void Put(i32 pixel, i32 channel, i32 ps, u32 v) { d[(size_t)pixel * ps + channel] += v; }
    void Copy(i32 pixel, const u8 *src, i32 ps) {
        for (i32 c = 0; c < ps; c++) d[(size_t)pixel * ps + c] += src[c];
    }
};

// PS 0: the pixel size comes at run time.
template <class Out, int PS>
void ExpandLinearPs(const u8 *src, Out out, i32 srcCount, i32 dstCount, i32 step, i32 fraction, i32 psArg)
{
    // A pixel size fixed at compile time gives the channel loops a constant length; the run-time
    // size serves the rest.
    const i32 ps = PS ? PS : psArg;
    const i32 last = srcCount - 1;
    // A one-pixel source has no right neighbour, so b then points at the same pixel and the blend
    // yields that pixel unchanged.
    i32 acc = 0, written = 0, bi = std::min(1, last);
    const u8 *a = src, *b = src + (size_t)bi * ps;
    i32 sum[RESAMPLE_MAX_PIXEL];
    // Each source pixel spans step or step + 1 outputs: their two
    // reciprocals are made once.
    const Divider divStep((u32)std::max(step, 1)), divNext((u32)(step + 1));
    for (i32 i = 0; i < srcCount && written < dstCount; i++) {
        acc += fraction;
        i32 d = step;
        // The test is strict, so an accumulator of exactly 256 waits for the next pixel. With
        // fraction 128 it runs 128, 256, 384, and the third source pixel is the first to get step
        // + 1 outputs.
        if (acc > 256) {
            d = step + 1;
            acc -= 256;
        }
        out.Copy(written++, a, ps);
        if (written >= dstCount) break;
        if (d > 1) {
            const Divider &div = d == step ? divStep : divNext;
            // The sum starts at the weights for output 1 with half the span added for rounding,
            // and each output then moves it by b - a. For a = 10, b = 20, d = 4 it runs 52, 62,
            // 72, giving 13, 15, 18 after the copied 10.
            for (i32 c = 0; c < ps; c++) sum[c] = a[c] * (d - 1) + b[c] + d / 2;
            for (i32 j = 1; j < d && written < dstCount; j++) {
                for (i32 c = 0; c < ps; c++) {
                    out.Put(written, c, ps, div((u32)sum[c]));
                    sum[c] += b[c] - a[c];
                }
                written++;
            }
        }
        a = b;
        // At the right edge b stays on the last pixel, so the outputs after it are flat.
        if (bi < last) b = src + (size_t)++bi * ps;
    }
    // A step that falls short of the destination repeats the last pixel.
    while (written < dstCount) out.Copy(written++, src + (size_t)last * ps, ps);
}

#if defined(__SSE2__)
// ExpandLinearPs for 4-byte pixels into bytes with step + 1 <= 255: the
// four channels go together in single precision. The sums are whole
// numbers below 2^16, exact in floats, and each quotient is taken as in
// MixRowsVector, exactly.
void ExpandLinear4(const u8 *src, u8 *dst, i32 srcCount, i32 dstCount, i32 step, i32 fraction)
{
    const i32 last = srcCount - 1;
    i32 acc = 0, written = 0, bi = std::min(1, last);
    const u8 *a = src, *b = src + (size_t)bi * 4;
    const __m128i zero = _mm_setzero_si128();
    // Loads one pixel through memcpy, which needs no alignment and reads no byte past the pixel,
    // then widens its channels to four floats.
    auto lanes = [&](const u8 *p) {
        u32 v;
        std::memcpy(&v, p, 4);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)v), zero), zero));
    };
    const i32 d0 = std::max(step, 1), d1 = step + 1;
    const __m128 rcp0 = _mm_set1_ps(1.0f / (float)d0), rcp1 = _mm_set1_ps(1.0f / (float)d1);
    // The rounded reciprocal can leave a whole quotient slightly below its integer, and truncation
    // would then lose 1. This nudge lifts it back and is too small to push another quotient over,
    // as those lie at least 1 / 255 short.
    const __m128 eps = _mm_set1_ps(1.0f / 1024);
    __m128 fa = lanes(a), fb = lanes(b);
    for (i32 i = 0; i < srcCount && written < dstCount; i++) {
        acc += fraction;
        i32 d = step;
        if (acc > 256) {
            d = step + 1;
            acc -= 256;
        }
        std::memcpy(dst + (size_t)written++ * 4, a, 4);
        if (written >= dstCount) break;
        if (d > 1) {
            // Spans of 1 never get here, so d is either the plain step, equal to d0, or d1; the
            // clamp in d0 just keeps the reciprocal finite for a step of 0.
            const __m128 rcp = d == d0 ? rcp0 : rcp1;
            __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fa, _mm_set1_ps((float)(d - 1))), fb),
                                    _mm_set1_ps((float)(d / 2)));
            const __m128 delta = _mm_sub_ps(fb, fa);
            for (i32 j = 1; j < d && written < dstCount; j++) {
                const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(sum, rcp), eps));
                const __m128i q8 = _mm_packus_epi16(_mm_packs_epi32(q, q), zero);
                const u32 v = (u32)_mm_cvtsi128_si32(q8);
                std::memcpy(dst + (size_t)written++ * 4, &v, 4);
                sum = _mm_add_ps(sum, delta);
            }
        }
        a = b;
        fa = fb;
        if (bi < last) {
            b = src + (size_t)++bi * 4;
            fb = lanes(b);
        }
    }
    while (written < dstCount) std::memcpy(dst + (size_t)written++ * 4, src + (size_t)last * 4, 4);
}
#endif

template <class Out>
void ExpandLinear(const u8 *src, Out out, i32 srcCount, i32 dstCount, i32 step, i32 fraction, i32 ps)
{
    // Without a source pixel the last index would be -1, so empty rows leave the destination
    // untouched.
    if (srcCount < 1 || dstCount < 1) return;
    // The per-channel work arrays hold RESAMPLE_MAX_PIXEL entries; this clamp keeps the channel
    // loops inside them.
    ps = std::clamp<i32>(ps, 1, RESAMPLE_MAX_PIXEL);
#if defined(__SSE2__)
    // The vector form writes bytes, so it must be ruled out at compile time for the accumulating
    // output, whose d is a u32 pointer. The step limit keeps its sums at or below 255 x 255 + 127.
    if constexpr (std::is_same_v<Out, StoreBytes>)
        if (ps == 4 && step >= 0 && step + 1 <= 255) return ExpandLinear4(src, out.d, srcCount, dstCount, step, fraction);
#endif
    if (ps == 4) ExpandLinearPs<Out, 4>(src, out, srcCount, dstCount, step, fraction, 4);
    else ExpandLinearPs<Out, 0>(src, out, srcCount, dstCount, step, fraction, ps);
}

// PS 0: the pixel size comes at run time.
template <class Out, bool BYTES, int PS>
void ShrinkBoxPs(const u8 *src, Out out, i32 srcCount, i32 dstCount, i32 step, i32 fraction, i64 divisor,
                 i32 psArg)
{
    const i32 ps = PS ? PS : psArg;
    const i32 last = srcCount - 1;
    // acc is the share, in 1/256, of the pixel that ends an output's box. Starting 256 ahead makes
    // the first box take step + 1 whole pixels plus the fraction; with fraction 0 it takes step
    // whole pixels and a closing pixel at full share, the same coverage.
    i32 acc = fraction + 256, si = 0;
    i32 carry[RESAMPLE_MAX_PIXEL] = {};
    for (i32 o = 0; o < dstCount; o++) {
        i32 n = step;
        if (acc > 256) {
            acc -= 256;
            n = step + 1;
        }
        // Whole pixels join what the previous box left of its closing pixel. Once the source runs
        // out, the last pixel is counted again so that the box keeps its full weight.
        for (i32 k = 0; k < n; k++) {
            const u8 *p = src + (size_t)si * ps;
            for (i32 c = 0; c < ps; c++) carry[c] += p[c];
            if (si < last) si++;
        }
        const u8 *s = src + (size_t)si * ps;
        for (i32 c = 0; c < ps; c++) {
            const i32 part = (acc * s[c] + 128) >> 8;
            if (BYTES) {
                // Step 0, fraction 128 and divisor 384 over pixels 10, 20, 30: the first box holds
                // 10 + 10, giving 13; the second holds the remaining 10 of pixel 20 plus 30,
                // giving 27.
                const i64 v = (((i64)part + carry[c]) * 256 + divisor / 2) / divisor;
                out.Put(o, c, ps, v > 255 ? 255u : (u32)v);
            } else {
                out.Put(o, c, ps, (u32)(carry[c] + part));
            }
            // The rest is taken by subtraction and not by a second rounding, so the two shares of
            // a split pixel add up to exactly its value.
            carry[c] = s[c] - part;
        }
        if (si < last) si++;
        acc += fraction;
    }
}

template <class Out, bool BYTES>
void ShrinkBox(const u8 *src, Out out, i32 srcCount, i32 dstCount, i32 step, i32 fraction, i64 divisor, i32 ps)
{
    if (srcCount < 1 || dstCount < 1) return;
    ps = std::clamp<i32>(ps, 1, RESAMPLE_MAX_PIXEL);
    // Guards the division; the accumulating form ignores the divisor.
    if (divisor < 1) divisor = 1;
    if (ps == 4) ShrinkBoxPs<Out, BYTES, 4>(src, out, srcCount, dstCount, step, fraction, divisor, 4);
    else ShrinkBoxPs<Out, BYTES, 0>(src, out, srcCount, dstCount, step, fraction, divisor, ps);
}

// Walks the source with a window of four pixels, p1 and p2 around the output position. The
// position moves by phaseStep + remStep / remDen in 1/256 of a source pixel. phaseStep must stay
// below 256, since it is the first index into row W3, the last row of the table.
template <class Out>
void ExpandCubic(const u8 *src, Out out, i32 srcCount, i32 dstCount, i32 phaseStep, i32 remStep, i32 remDen,
                 const u16 *w3, i32 ps)
{
    if (srcCount < 1 || dstCount < 1) return;
    ps = std::clamp<i32>(ps, 1, RESAMPLE_MAX_PIXEL);
    if (phaseStep < 1) phaseStep = 1;
    const i32 last = srcCount - 1;
    auto px = [&](i32 i) { return src + (size_t)std::min(i, last) * ps; };
    const u16 *w2 = w3 - 256, *w1 = w3 - 512, *w0 = w3 - 768;
    out.Copy(0, src, ps);
    i32 written = 1;
    // The window starts with the first pixel doubled, as nothing lies before it; at the far end p3
    // stays on the last pixel.
    const u8 *p0 = px(0), *p1 = px(0), *p2 = px(1), *p3 = px(2);
    i32 next = std::min(3, last);
    i32 phase = phaseStep, rem = remStep;
    while (written < dstCount) {
        const i32 a3 = w3[phase], a2 = w2[phase], a1 = w1[phase], a0 = w0[phase];
        for (i32 c = 0; c < ps; c++) {
            // The outer weights are stored as magnitudes, hence the subtraction. The result can
            // undershoot 0 or overshoot 255 next to a sharp edge, so it is clamped both ways.
            const i32 v = p1[c] * a2 + p2[c] * a1 - p0[c] * a3 - p3[c] * a0;
            out.Put(written, c, ps, v < 0 ? 0u : (u32)std::min(255, v >> 8));
        }
        written++;
        phase += phaseStep;
        rem += remStep;
        // Spreads the part of the step that 1/256 units can't express: whenever the remainder
        // passes remDen the phase gains one extra unit.
        if (rem > remDen) {
            phase++;
            rem -= remDen;
        }
        while (phase >= 256) {
            phase -= 256;
            p0 = p1; p1 = p2; p2 = p3; p3 = src + (size_t)next * ps;
            if (next < last) next++;
            // The position falls exactly on a source pixel, which is copied unweighted. With
            // phaseStep 128 the output alternates between source pixels and halfway blends.
            if (phase == 0) {
                if (written < dstCount) out.Copy(written++, p1, ps);
                phase = phaseStep;
            }
        }
    }
}

}  // namespace

// {==== bicubic table ==========================================================
void BuildBicubicTable(u16 *t, double s, int n, int phases)
{
    if (n <= 0) n = 256;
    if (phases <= 0) phases = 256;
    for (int i = 0; i < n; i++) {
        double x = 2.0 - (double)i / phases;
        double v = -s * (x * x * x - 5 * x * x + 8 * x - 4) * n;
        // This piece is zero or negative for the usual positive sharpness; abs stores its size,
        // and the kernels subtract it.
        t[i] = (u16)std::abs(std::min<long>(n, (long)std::trunc(v + 0.5)));
        x = 1.0 - (double)i / phases;
        v = (x * x * ((2 - s) * x - (3 - s)) + 1) * n;
        t[n + i] = (u16)std::abs(std::min<long>(n, (long)std::trunc(v + 0.5)));
    }
    // Reading the first two rows backwards gives W2[i] = W1[n - 1 - i] and W3[i] = W0[n - 1 - i].
    for (int k = 0; k < 2 * n; k++) t[4 * n - 1 - k] = t[k];
    // Remembers which row was corrected last, across phases too, so that consecutive corrections
    // don't fall on the same row.
    int st = 3;
    for (int i = 0; i < n; i++) {
        u16 &t0 = t[i], &t1 = t[n + i], &t2 = t[2 * n + i], &t3 = t[3 * n + i];
        auto sum = [&] { return (int)t1 + t2 - t0 - t3; };
        // Raising an outer weight lowers the sum, so those are tried first. At sharpness 0.75,
        // phase 128 starts as 152 + 151 - 23 - 23 = 257, and one outer weight goes up to 24.
        while (sum() > n) {
            if (t0 < n && st != 0) { t0++; st = 0; }
            else if (t3 < n && st != 3) { t3++; st = 3; }
            else if (t2 > 0 && st != 2) { t2--; st = 2; }
            else if (t1 > 0 && st != 1) { t1--; st = 1; }
            else { st = -1; break; }
        }
        if (st == -1) continue;
        while (sum() < n) {
            if (t0 > 0 && st != 0) { t0--; st = 0; }
            else if (t3 > 0 && st != 3) { t3--; st = 3; }
            else if (t2 < n && st != 2) { t2++; st = 2; }
            else if (t1 < n && st != 1) { t1++; st = 1; }
            else { st = -1; break; }
        }
    }
}
// }==== bicubic table ==========================================================

void ResampleExpandLinear(const u8 *src, u8 *dst, i32 sc, i32 dc, i32 step, i32 fraction, i32 ps)
{
    ExpandLinear(src, StoreBytes{ dst }, sc, dc, step, fraction, ps);
}

void ResampleExpandLinearAdd(const u8 *src, u32 *dst, i32 sc, i32 dc, i32 step, i32 fraction, i32 ps)
{
    ExpandLinear(src, AddSums{ dst }, sc, dc, step, fraction, ps);
}

#if defined(__SSE2__)
namespace {

// Sixteen bytes of (a wa + b wb + divisor / 2) / divisor where the sums fit
// 16 bits, wa + wb <= divisor <= 255 (so every quotient is at most 255.5).
// The quotient is taken in single precision as x (1 / divisor) + 2^-10,
// truncated: the product is within 2^-15 of x / divisor, an exact quotient
// n lands in [n, n + 1) and any other stays below its next integer, which
// lies at least 1 / 255 away.
i32 MixRowsVector(const u8 *a, const u8 *b, u8 *dst, i32 n, i32 wa, i32 wb, i32 divisor)
{
    const __m128i zero = _mm_setzero_si128(), vwa = _mm_set1_epi16((short)wa), vwb = _mm_set1_epi16((short)wb);
    const __m128i half = _mm_set1_epi16((short)(divisor / 2));
    const __m128 rcp = _mm_set1_ps(1.0f / (float)divisor), eps = _mm_set1_ps(1.0f / 1024);
    // Unpacking with zero reads each sum as unsigned, which matters because sums may exceed 32767.
    auto quotient = [&](__m128i x16) {   // eight 16-bit sums to eight 16-bit quotients
        const __m128 lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(x16, zero));
        const __m128 hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(x16, zero));
        const __m128i ql = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(lo, rcp), eps));
        const __m128i qh = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(hi, rcp), eps));
        return _mm_packs_epi32(ql, qh);
    };
    i32 i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128((const __m128i *)(a + i)), vb = _mm_loadu_si128((const __m128i *)(b + i));
        const __m128i xl = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), vwa),
                                                       _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), vwb)), half);
        const __m128i xh = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), vwa),
                                                       _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), vwb)), half);
        _mm_storeu_si128((__m128i *)(dst + i), _mm_packus_epi16(quotient(xl), quotient(xh)));
    }
    // Returns how many bytes were done, a multiple of 16; the caller finishes the tail.
    return i;
}

}  // namespace
#endif

// Picks the cheapest arithmetic the weights allow: vectors, then the reciprocal, then 64-bit
// division. All three round alike, so the bytes don't depend on the path or on where the vector
// part ends.
void ResampleMixRows(const u8 *a, const u8 *b, u8 *dst, i32 n, i32 wa, i32 wb, i32 divisor)
{
    if (divisor < 1) divisor = 1;
#if defined(__SSE2__)
    if (wa >= 0 && wb >= 0 && wa + wb <= divisor && divisor <= 255 && n >= 16) {
        const i32 done = MixRowsVector(a, b, dst, n, wa, wb, divisor);
        a += done;
        b += done;
        dst += done;
        n -= done;
    }
#endif
    // Keeps the largest possible numerator within the range where Divider is exact, and excludes
    // negative weights, which its unsigned input can't carry.
    if (wa >= 0 && wb >= 0 && (i64)255 * (wa + wb) + divisor < (1 << 24) && divisor < (1 << 16)) {
        const Divider div((u32)divisor);
        for (i32 i = 0; i < n; i++) {
            const u32 v = div((u32)(a[i] * wa + b[i] * wb + divisor / 2));
            dst[i] = v > 255 ? 255 : (u8)v;
        }
        return;
    }
    // Negative or very large weights end up here, so the result is clamped at both ends.
    for (i32 i = 0; i < n; i++) dst[i] = Clamp255(((i64)a[i] * wa + (i64)b[i] * wb + divisor / 2) / divisor);
}

void ResampleShrinkBox(const u8 *src, u8 *dst, i32 sc, i32 dc, i32 step, i32 fraction, i32 divisor, i32 ps)
{
    // One source pixel per output needs no averaging; the shorter of the two counts is copied.
    if (step == 0 && fraction == 0) {
        std::memcpy(dst, src, (size_t)std::min(sc, dc) * (size_t)std::clamp<i32>(ps, 1, RESAMPLE_MAX_PIXEL));
        return;
    }
    ShrinkBox<StoreBytes, true>(src, StoreBytes{ dst }, sc, dc, step, fraction, divisor, ps);
}

void ResampleShrinkBoxAdd(const u8 *src, u32 *dst, i32 sc, i32 dc, i32 step, i32 fraction, i32 ps)
{
    ShrinkBox<AddSums, false>(src, AddSums{ dst }, sc, dc, step, fraction, 1, ps);
}

void ResampleNormalizeSums(const u32 *acc, u32 *carry, u8 *dst, i32 n, i32 fraction, i64 divisor)
{
    if (divisor < 1) divisor = 1;
    if (divisor < (1 << 16) && fraction >= 0) {
        // A quotient above 255 is cut to 255: any numerator below 256 x
        // divisor (so below 2^24) divides exactly by the reciprocal.
        const Divider div((u32)divisor);
        // Numerators from here up would give 256 or more; testing first also keeps larger values
        // away from the 32-bit cast.
        const i64 top = 256 * divisor;
        for (i32 i = 0; i < n; i++) {
            const i64 a = acc[i];
            const i64 x = ((i64)carry[i] << 8) + a * fraction + divisor / 2;
            dst[i] = x >= top ? 255 : (u8)div((u32)x);
            carry[i] = (u32)(a - ((a * fraction + 128) >> 8));
        }
        return;
    }
    for (i32 i = 0; i < n; i++) {
        const i64 a = acc[i];
        const i64 v = (((i64)carry[i] << 8) + a * fraction + divisor / 2) / divisor;
        dst[i] = v > 255 ? 255 : (u8)v;
        carry[i] = (u32)(a - ((a * fraction + 128) >> 8));
    }
}

void ResampleExpandCubic(const u8 *src, u8 *dst, i32 sc, i32 dc, i32 phaseStep, i32 remStep, i32 remDen,
                         const u16 *w3, i32 ps)
{
    ExpandCubic(src, StoreBytes{ dst }, sc, dc, phaseStep, remStep, remDen, w3, ps);
}

void ResampleExpandCubicAdd(const u8 *src, u32 *dst, i32 sc, i32 dc, i32 phaseStep, i32 remStep, i32 remDen,
                            const u16 *w3, i32 ps)
{
    // A step of 256 is one source pixel per output and lies outside the phases of the weight
    // table, so the pixels are added as they are.
    if (phaseStep == 256) {
        AddSums out{ dst };
        ps = std::clamp<i32>(ps, 1, RESAMPLE_MAX_PIXEL);
        for (i32 i = 0; i < std::min(sc, dc); i++) out.Copy(i, src + (size_t)i * ps, ps);
        return;
    }
    ExpandCubic(src, AddSums{ dst }, sc, dc, phaseStep, remStep, remDen, w3, ps);
}

// Vertical counterpart of ExpandCubic: the output row lies between r1 and r2, with r0 before and
// r3 after them.
void ResampleCubicRows(const u8 *r0, const u8 *r1, const u8 *r2, const u8 *r3, u8 *dst, i32 n, i32 phase,
                       const u16 *w3)
{
    // Keeps the lookup inside row W3; the other three are reached by negative offsets, so w3 must
    // point into a full table.
    phase &= 255;
    const i32 a3 = w3[phase], a2 = w3[phase - 256], a1 = w3[phase - 512], a0 = w3[phase - 768];
    for (i32 i = 0; i < n; i++) {
        const i32 v = r1[i] * a2 + r2[i] * a1 - r0[i] * a3 - r3[i] * a0;
        dst[i] = v < 0 ? 0 : (u8)std::min(255, v >> 8);
    }
}

// {==== proxy row stretch ======================================================
void StretchRowForward(u8 *row, i32 sourceCount, i32 targetCount, i32 step, i32 fraction, i32 ps)
{
    if (ps < 1) ps = 4;
    if (targetCount < 1 || sourceCount < 1) return;
    const i32 last = sourceCount - 1;
    i32 si = 0, acc = fraction;
    for (i32 t = 0; t < targetCount; t++) {
        if (si != t) std::memmove(row + (size_t)t * ps, row + (size_t)si * ps, (size_t)ps);
        if (acc >= 256) {
            acc -= 256;
            si += step + 1;
        } else {
            si += step;
        }
        si = std::min(si, last);
        acc += fraction;
    }
}

// Works right to left because, when enlarging, the source index is never ahead of the target
// index. With repeat 2 and fraction 128 the pixels, from the last one back, are repeated 2, 3, 2,
// 3 times.
void StretchRowBackward(u8 *row, i32 sourceCount, i32 targetCount, i32 repeat, i32 fraction, i32 ps)
{
    if (ps < 1) ps = 4;
    if (targetCount < 1 || sourceCount < 1) return;
    i32 si = sourceCount - 1, acc = fraction, counter = repeat;
    for (i32 t = targetCount - 1; t >= 0; t--) {
        if (si != t) std::memmove(row + (size_t)t * ps, row + (size_t)si * ps, (size_t)ps);
        if (--counter <= 0) {
            acc += fraction;
            if (acc >= 256) {
                acc -= 256;
                counter = repeat + 1;
            } else {
                counter = repeat;
            }
            // Targets left over at the start of the row repeat pixel 0.
            if (si > 0) si--;
        }
    }
}
// }==== proxy row stretch ======================================================
