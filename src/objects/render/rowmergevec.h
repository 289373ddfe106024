// objects/render/rowmergevec.h - the vector body of the premultiplied row mergers (Normal
// and the merge modes, 4-byte pixels, no keep mask), written once over a
// set of vector operations so that rowmerge.cpp builds it on 128-bit
// registers and rowmerge_avx2.cpp on 256-bit ones.
//
// Usage:
//   1. Include the intrinsics header of the width first, then this file,
//      then define an operations struct (see VecOps128 in rowmerge.cpp).
//      Besides the plain lane operations it has MulRound(x, m), (x m + 128)
//      >> 8 on 16-bit lanes for x <= 255 and m <= 256.
//   2. Call MergeGroupsPre<Ops, NORMAL, M> with the source, the target and
//      the pixel count; it merges whole groups of Ops::PIXELS pixels and
//      returns how many pixels it did. The caller merges the rest.
// The results are the per-pixel formulas of rowmerge.cpp byte for byte:
//   colour = min(255, ((256 - a) d + 128) >> 8) + r), r = s for Normal (and
//            s outright where a = 255), else the mode of d and s;
//   alpha  = a where t = 0, else 255 - (((255 - t)(255 - a) + 128) >> 8);
//   a = 0 leaves the target pixel as it is.
// The alpha is worked in the complement 255 - t, so one multiply serves
// colour and alpha: x (m) with x = d or 255 - t, m = 256 - a or 255 - a.
// This header includes nothing: the including file sets the target first.
#pragma once

// The 256-bit build of the body (rowmerge_avx2.cpp): the merger of the
// form and mode, or null for a mode it does not cover. Call only where
// MergeWideOn says the processor has the instructions.
typedef i32 (*MergeGroupsFn)(const u8 *src, u8 *dst, i32 count);
MergeGroupsFn MergeGroupsWide(bool normal, int mode);
bool MergeWideOn();
// Tests: true keeps every merger on 128-bit registers.
void MergeWideForbid(bool forbid);

namespace rowmergevec {

// The mode value r of target d and source s on bytes. Darker, lighter,
// difference, add and the two subtractions stay within bytes; double and
// multiply go through 16-bit lanes (dl, dh, sl, sh: the unpacked bytes).
template <class V, int M>
inline typename V::T ModeBytes(typename V::T d, typename V::T s, typename V::T dl, typename V::T dh,
                               typename V::T sl, typename V::T sh)
{
    if constexpr (M == MERGE_MODE_ADD) return V::AddsU8(d, s);
    else if constexpr (M == MERGE_MODE_DARKER) return V::MinU8(d, s);
    else if constexpr (M == MERGE_MODE_DIFFERENCE) return V::Or(V::SubsU8(d, s), V::SubsU8(s, d));
    else if constexpr (M == MERGE_MODE_LIGHTER) return V::MaxU8(d, s);
    else if constexpr (M == MERGE_MODE_SUB_SOURCE) return V::SubsU8(d, s);
    else if constexpr (M == MERGE_MODE_SUB_TARGET) return V::SubsU8(s, d);
    else if constexpr (M == MERGE_MODE_DOUBLE || M == MERGE_MODE_MULTIPLY) {
        const typename V::T k255 = V::Set16(255);
        auto half = [&](typename V::T x, typename V::T y) {
            if constexpr (M == MERGE_MODE_DOUBLE)   // x + (((255 - x) y + 255) >> 8)
                return V::Add16(x, V::Srli16_8(V::Add16(V::Mullo16(V::Sub16(k255, x), y), k255)));
            else                                    // x - (((255 - y) x + 255) >> 8)
                return V::Sub16(x, V::Srli16_8(V::Add16(V::Mullo16(V::Sub16(k255, y), x), k255)));
        };
        return V::PackUs16(half(dl, sl), half(dh, sh));
    } else {
        return s;
    }
}

template <class V, bool NORMAL, int M> i32 MergeGroupsPre(const u8 *src, u8 *dst, i32 count)
{
    typedef typename V::T T;
    const T zero = V::Zero();
    const T amask = V::Set32(0xFF000000u);
    // 256 for the colour lanes, 255 for the alpha lane of each pixel.
    const T k = V::Set16x4(256, 256, 256, 255);
    i32 i = 0;
    for (; i + V::PIXELS <= count; i += V::PIXELS, src += 4 * V::PIXELS, dst += 4 * V::PIXELS) {
        const T s = V::Load(src);
        const T sa = V::And(s, amask);
        const T transparent = V::CmpEq32(sa, zero);
        // A group of transparent source pixels (the common case around a
        // shape) leaves the target as it is.
        if (V::AllOnes(transparent)) continue;
        const T d = V::Load(dst);
        const T xd = V::Xor(d, amask);   // the alpha byte becomes 255 - t
        const T dl = V::UnpackLo8(xd, zero), dh = V::UnpackHi8(xd, zero);
        const T ml = V::Sub16(k, V::AlphaLanesLo(s)), mh = V::Sub16(k, V::AlphaLanesHi(s));
        const T pl = V::MulRound(dl, ml), ph = V::MulRound(dh, mh);
        const T prod = V::PackUs16(pl, ph);   // every lane is at most 255
        T r;
        if constexpr (NORMAL) r = s;
        else r = ModeBytes<V, M>(d, s, dl, dh, V::UnpackLo8(s, zero), V::UnpackHi8(s, zero));
        T res = V::Xor(V::AddsU8(prod, V::AndNot(amask, r)), amask);
        // A transparent target takes the source alpha as it is.
        const T tz = V::And(V::CmpEq32(V::And(d, amask), zero), amask);
        res = V::Select(tz, s, res);
        if constexpr (NORMAL) res = V::Select(V::CmpEq32(sa, amask), s, res);
        res = V::Select(transparent, d, res);
        V::Store(dst, res);
    }
    return i;
}

}  // namespace rowmergevec
