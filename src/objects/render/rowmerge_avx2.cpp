// objects/render/rowmerge_avx2.cpp - the premultiplied row mergers of 4-byte pixels on
// 256-bit registers, eight pixels at a time (rowmergevec.h holds the body;
// rowmerge.cpp calls these only where the processor has the instructions).
//
// Everything this file includes comes before the target switch below, so
// no inline function of a shared header is built for the wider set here.
#include "objects/render/rowmerge.h"
#include "rastertools/blend.h"
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PV_MERGE_WIDE 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#endif
#include "objects/render/rowmergevec.h"

#if defined(PV_MERGE_WIDE)
namespace {

struct VecOps256 {
    typedef __m256i T;
    enum { PIXELS = 8 };
    static T Load(const u8 *p) { return _mm256_loadu_si256((const __m256i *)p); }
    static void Store(u8 *p, T v) { _mm256_storeu_si256((__m256i *)p, v); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T Set32(u32 v) { return _mm256_set1_epi32((int)v); }
    static T Set16(short v) { return _mm256_set1_epi16(v); }
    static T Set16x4(short a, short b, short c, short d)
    {
        return _mm256_set_epi16(d, c, b, a, d, c, b, a, d, c, b, a, d, c, b, a);
    }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }   // ~a & b
    static T AddsU8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm256_subs_epu8(a, b); }
    static T MinU8(T a, T b) { return _mm256_min_epu8(a, b); }
    static T MaxU8(T a, T b) { return _mm256_max_epu8(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Mullo16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Srli16_8(T a) { return _mm256_srli_epi16(a, 8); }
    // (x 128 m + 2^14) >> 15 is (x m + 128) >> 8; x 128 stays below 2^15.
    static T MulRound(T x, T m) { return _mm256_mulhrs_epi16(_mm256_slli_epi16(x, 7), m); }
    static T CmpEq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
    // Unpacking and packing both work within each 128-bit half, so a
    // round trip keeps the pixel order.
    static T UnpackLo8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
    static T UnpackHi8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
    static T PackUs16(T a, T b) { return _mm256_packus_epi16(a, b); }
    // The source alphas of the low and high pixel pairs of each half, each
    // in all four 16-bit lanes of its pixel (a shuffle of the packed bytes).
    static T AlphaLanesLo(T s)
    {
        const char z = (char)0x80;
        return _mm256_shuffle_epi8(s, _mm256_setr_epi8(3, z, 3, z, 3, z, 3, z, 7, z, 7, z, 7, z, 7, z,
                                                       3, z, 3, z, 3, z, 3, z, 7, z, 7, z, 7, z, 7, z));
    }
    static T AlphaLanesHi(T s)
    {
        const char z = (char)0x80;
        return _mm256_shuffle_epi8(s, _mm256_setr_epi8(11, z, 11, z, 11, z, 11, z, 15, z, 15, z, 15, z, 15, z,
                                                       11, z, 11, z, 11, z, 11, z, 15, z, 15, z, 15, z, 15, z));
    }
    // Bytes of a where the mask bytes are set, else of b.
    static T Select(T mask, T a, T b) { return _mm256_blendv_epi8(b, a, mask); }
    static bool AllOnes(T m) { return _mm256_movemask_epi8(m) == -1; }
};

template <bool NORMAL, int M> i32 Groups(const u8 *src, u8 *dst, i32 count)
{
    return rowmergevec::MergeGroupsPre<VecOps256, NORMAL, M>(src, dst, count);
}

}  // namespace

MergeGroupsFn MergeGroupsWide(bool normal, int mode)
{
    if (normal) return Groups<true, MERGE_MODE_NORMAL>;
    switch (mode) {
    case MERGE_MODE_ADD:        return Groups<false, MERGE_MODE_ADD>;
    case MERGE_MODE_DARKER:     return Groups<false, MERGE_MODE_DARKER>;
    case MERGE_MODE_DIFFERENCE: return Groups<false, MERGE_MODE_DIFFERENCE>;
    case MERGE_MODE_DOUBLE:     return Groups<false, MERGE_MODE_DOUBLE>;
    case MERGE_MODE_LIGHTER:    return Groups<false, MERGE_MODE_LIGHTER>;
    case MERGE_MODE_MULTIPLY:   return Groups<false, MERGE_MODE_MULTIPLY>;
    case MERGE_MODE_SUB_SOURCE: return Groups<false, MERGE_MODE_SUB_SOURCE>;
    case MERGE_MODE_SUB_TARGET: return Groups<false, MERGE_MODE_SUB_TARGET>;
    default:                    return Groups<false, MERGE_MODE_NORMAL>;
    }
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
MergeGroupsFn MergeGroupsWide(bool, int) { return nullptr; }
#endif
