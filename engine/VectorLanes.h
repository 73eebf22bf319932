// SPDX-License-Identifier: MIT
// Eight 32-bit lanes, as the pair kernel uses them, on each instruction set
// it can run on. Every set has the same operations under the same names in a
// namespace of its own, each function compiled for that set only (the
// TESSARA_*_FN attribute), so that one binary can hold them all and choose at
// run time. The lanes wrap on overflow on every set. Lanes load from eight
// 32-bit values, or from eight unsigned 16-bit ones widened.
//
// Beside them, on the vector sets, W: sixteen unsigned 16-bit lanes whose
// sums saturate at 65,535, for lower bounds that are only compared with
// limits below that (a saturated sum is itself at least any such limit).
// Plain C++ has none (TESSARA_SATURATING_LANES 0): sixteen lanes one by one
// are no faster than eight.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
// Both x86 namespaces are compiled in whatever the build's own target is, so the caller must check
// the processor before entering either.
#define TESSARA_LANES_X86 1
#include <immintrin.h>
#elif defined(__aarch64__)
// Limited to AArch64 because the across-vector operations used below, such as vaddvq and vminvq,
// do not exist on 32-bit ARM.
#define TESSARA_LANES_NEON 1
#include <arm_neon.h>
#endif

namespace tessara::lanes {

using Lanes = const std::int32_t*;
using NarrowLanes = const std::uint16_t*;

// ---- Plain C++, on any machine ----------------------------------------------

namespace plain {

// No target attribute: this set must run wherever the binary does.
#define TESSARA_PLAIN_FN inline
#define TESSARA_PLAIN_SATURATING_LANES 0

// Unsigned lanes, so that sums wrap as the vector sets' do; compared as signed.
struct V {
    std::uint32_t v[8];
};

// Keeps the bits and reads them as two's complement: 0xFFFFFFFF becomes -1.
inline std::int32_t Signed(std::uint32_t x) { return static_cast<std::int32_t>(x); }

TESSARA_PLAIN_FN V Zero() { return V{}; }
TESSARA_PLAIN_FN V Set1(std::int32_t a) {
    V r;
    for (std::uint32_t& x : r.v) x = static_cast<std::uint32_t>(a);
    return r;
}
TESSARA_PLAIN_FN V Load(Lanes p) {
    V r;
    for (int k = 0; k < 8; ++k) r.v[k] = static_cast<std::uint32_t>(p[k]);
    return r;
}
// Zero-extended, so 65,535 stays 65,535 and does not turn into -1; the vector sets widen the same
// way.
TESSARA_PLAIN_FN V Load(NarrowLanes p) {
    V r;
    for (int k = 0; k < 8; ++k) r.v[k] = p[k];
    return r;
}
TESSARA_PLAIN_FN void Store(std::int32_t* p, V a) {
    for (int k = 0; k < 8; ++k) p[k] = Signed(a.v[k]);
}
// Unsigned addition wraps modulo 2^32, whereas overflow of signed lanes would be undefined
// behaviour.
TESSARA_PLAIN_FN V Add(V a, V b) {
    for (int k = 0; k < 8; ++k) a.v[k] += b.v[k];
    return a;
}
TESSARA_PLAIN_FN V Sub(V a, V b) {
    for (int k = 0; k < 8; ++k) a.v[k] -= b.v[k];
    return a;
}
// |a - b| lane by lane.
TESSARA_PLAIN_FN V AbsDiff(V a, V b) {
    for (int k = 0; k < 8; ++k) {
        // For 3 and 5 the difference wraps to 0xFFFFFFFE, which is -2 as signed, and 0 - d gives
        // 2. A difference of exactly 2^31 has no positive counterpart and stays negative, as it
        // does with the vector abs instructions.
        const std::uint32_t d = a.v[k] - b.v[k];
        a.v[k] = Signed(d) < 0 ? 0u - d : d;
    }
    return a;
}
TESSARA_PLAIN_FN V Min(V a, V b) {
    // Compared as signed: a lane holding 0xFFFFFFFF counts as -1 and is smaller than 0.
    for (int k = 0; k < 8; ++k) a.v[k] = Signed(a.v[k]) < Signed(b.v[k]) ? a.v[k] : b.v[k];
    return a;
}
TESSARA_PLAIN_FN V Max(V a, V b) {
    for (int k = 0; k < 8; ++k) a.v[k] = Signed(a.v[k]) > Signed(b.v[k]) ? a.v[k] : b.v[k];
    return a;
}
// Lanes 0-3 of a, the others zero.
TESSARA_PLAIN_FN V KeepLow4(V a) {
    for (int k = 4; k < 8; ++k) a.v[k] = 0;
    return a;
}
// The smallest of the four lane sums of a, b, c and d.
TESSARA_PLAIN_FN std::int32_t MinSum4(V a, V b, V c, V d) {
    // Four independent totals, each over all eight lanes of one argument; they wrap, and only the
    // final minimum treats them as signed.
    std::uint32_t sum[4] = {};
    for (int k = 0; k < 8; ++k) {
        sum[0] += a.v[k];
        sum[1] += b.v[k];
        sum[2] += c.v[k];
        sum[3] += d.v[k];
    }
    return std::min({Signed(sum[0]), Signed(sum[1]), Signed(sum[2]), Signed(sum[3])});
}
// Whether some lane of a is below limit.
TESSARA_PLAIN_FN bool AnyBelow(V a, std::int32_t limit) {
    bool any = false;
    for (std::uint32_t x : a.v) any |= Signed(x) < limit;
    return any;
}
// Bit k set where lane k of a is below limit.
TESSARA_PLAIN_FN unsigned BelowMask(V a, std::int32_t limit) {
    unsigned mask = 0;
    // With limit 4 and lanes 1, 9, 2, 9, 9, 9, 9, 9, lanes 0 and 2 are below, so the mask is 1 + 4
    // = 5. A lane equal to the limit is not below it.
    for (int k = 0; k < 8; ++k) mask |= static_cast<unsigned>(Signed(a.v[k]) < limit) << k;
    return mask;
}

}  // namespace plain

#if defined(TESSARA_LANES_X86)

// ---- AVX2: one 256-bit register -----------------------------------------------

namespace avx2 {

// The attribute allows AVX2 instructions in these functions without building the whole program for
// AVX2. Running one on a processor without them raises an illegal instruction.
#define TESSARA_AVX2_FN __attribute__((target("avx2"))) inline
#define TESSARA_AVX2_SATURATING_LANES 1

using V = __m256i;

TESSARA_AVX2_FN V Zero() { return _mm256_setzero_si256(); }
TESSARA_AVX2_FN V Set1(std::int32_t a) { return _mm256_set1_epi32(a); }
// An unaligned load, so p needs no more than the alignment of its element type.
TESSARA_AVX2_FN V Load(Lanes p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
// Reads exactly eight 16-bit values, 16 bytes, and zero-extends each to 32 bits.
TESSARA_AVX2_FN V Load(NarrowLanes p) { return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
TESSARA_AVX2_FN void Store(std::int32_t* p, V a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a); }
TESSARA_AVX2_FN V Add(V a, V b) { return _mm256_add_epi32(a, b); }
TESSARA_AVX2_FN V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
TESSARA_AVX2_FN V AbsDiff(V a, V b) { return _mm256_abs_epi32(_mm256_sub_epi32(a, b)); }
TESSARA_AVX2_FN V Min(V a, V b) { return _mm256_min_epi32(a, b); }
TESSARA_AVX2_FN V Max(V a, V b) { return _mm256_max_epi32(a, b); }
// Bits 4 to 7 of the blend mask are set, so lanes 4-7 come from the zero register and 0-3 from a.
TESSARA_AVX2_FN V KeepLow4(V a) { return _mm256_blend_epi32(a, _mm256_setzero_si256(), 0xF0); }
TESSARA_AVX2_FN std::int32_t MinSum4(V a, V b, V c, V d) {
    // hadd adds neighbours within each 128-bit half only. After two rounds the low half holds the
    // sums of lanes 0-3 of a, b, c and d, and the high half those of lanes 4-7; adding the halves
    // completes the four totals.
    const __m256i abcd = _mm256_hadd_epi32(_mm256_hadd_epi32(a, b), _mm256_hadd_epi32(c, d));
    __m128i v = _mm_add_epi32(_mm256_castsi256_si128(abcd), _mm256_extracti128_si256(abcd, 1));
    // Takes the minimum across four lanes by swapping pairs, then neighbours. Totals 7, 3, 9, 5
    // become 7, 3, 7, 3 and then 3 in every lane, so lane 0 can be returned.
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}
TESSARA_AVX2_FN unsigned BelowMask(V a, std::int32_t limit) {
    // The comparison is written as limit > a, since AVX2 has only equal and greater-than for
    // integers. It fills a lane with ones, and movemask collects the top bit of each, lane 0 in
    // bit 0.
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(limit), a))));
}
TESSARA_AVX2_FN bool AnyBelow(V a, std::int32_t limit) { return BelowMask(a, limit) != 0; }

using W = __m256i;

// The cast to short only satisfies the intrinsic's signature; the 16 bits are unchanged, so 65,535
// still fills a lane with ones.
TESSARA_AVX2_FN W Set1W(std::uint16_t a) { return _mm256_set1_epi16(static_cast<short>(a)); }
TESSARA_AVX2_FN W LoadW(NarrowLanes p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
TESSARA_AVX2_FN void StoreW(std::uint16_t* p, W a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a); }
// Saturating subtraction gives 0 in the order that would go negative, so OR-ing both orders leaves
// the distance: for 3 and 10, 0 | 7 = 7.
TESSARA_AVX2_FN W AbsDiffW(W a, W b) { return _mm256_or_si256(_mm256_subs_epu16(a, b), _mm256_subs_epu16(b, a)); }
// Sticks at the top instead of wrapping: 65,000 + 1,000 gives 65,535. A wrapped sum of 464 would
// look like a small bound and pass a limit it exceeds.
TESSARA_AVX2_FN W AddSatW(W a, W b) { return _mm256_adds_epu16(a, b); }
TESSARA_AVX2_FN W MinW(W a, W b) { return _mm256_min_epu16(a, b); }
// limit must be at least 1 and fit in 16 bits: at 0, limit - 1 would become 65,535 and every lane
// would count as below.
TESSARA_AVX2_FN unsigned BelowMaskW(W a, int limit) {
    // a < limit where max(a, limit - 1) is limit - 1.
    const __m256i top = _mm256_set1_epi16(static_cast<short>(limit - 1));
    // There is no unsigned 16-bit less-than here, hence the detour through max. With limit 10, top
    // is 9: a lane of 9 stays equal to top and is below, a lane of 10 is not.
    const __m256i below = _mm256_cmpeq_epi16(_mm256_max_epu16(a, top), top);
    // Packing turns each 0xFFFF into 0xFF and keeps zeros, giving one byte a lane. The halves are
    // separated first because a 256-bit pack works within halves and would put the lanes out of
    // order.
    const __m128i bytes = _mm_packs_epi16(_mm256_castsi256_si128(below), _mm256_extracti128_si256(below, 1));
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
}

}  // namespace avx2

// ---- SSE4.1: two 128-bit registers --------------------------------------------

namespace sse41 {

// SSE4.1 includes the earlier SSSE3, from which the abs and hadd instructions below come.
#define TESSARA_SSE41_FN __attribute__((target("sse4.1"))) inline
#define TESSARA_SSE41_SATURATING_LANES 1

// lo holds lanes 0-3 and hi lanes 4-7; the masks and KeepLow4 depend on this order.
struct V {
    __m128i lo, hi;
};

TESSARA_SSE41_FN V Zero() { return {_mm_setzero_si128(), _mm_setzero_si128()}; }
TESSARA_SSE41_FN V Set1(std::int32_t a) { return {_mm_set1_epi32(a), _mm_set1_epi32(a)}; }
TESSARA_SSE41_FN V Load(Lanes p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4))};
}
TESSARA_SSE41_FN V Load(NarrowLanes p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // One 16-byte load serves both halves: the low four values are widened directly, the high four
    // by interleaving them with zeros, which become the upper 16 bits.
    return {_mm_cvtepu16_epi32(v), _mm_unpackhi_epi16(v, _mm_setzero_si128())};
}
TESSARA_SSE41_FN void Store(std::int32_t* p, V a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), a.hi);
}
TESSARA_SSE41_FN V Add(V a, V b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
TESSARA_SSE41_FN V Sub(V a, V b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
TESSARA_SSE41_FN V AbsDiff(V a, V b) {
    return {_mm_abs_epi32(_mm_sub_epi32(a.lo, b.lo)), _mm_abs_epi32(_mm_sub_epi32(a.hi, b.hi))};
}
TESSARA_SSE41_FN V Min(V a, V b) { return {_mm_min_epi32(a.lo, b.lo), _mm_min_epi32(a.hi, b.hi)}; }
TESSARA_SSE41_FN V Max(V a, V b) { return {_mm_max_epi32(a.lo, b.lo), _mm_max_epi32(a.hi, b.hi)}; }
TESSARA_SSE41_FN V KeepLow4(V a) { return {a.lo, _mm_setzero_si128()}; }
TESSARA_SSE41_FN std::int32_t MinSum4(V a, V b, V c, V d) {
    // Folding hi onto lo first leaves four partial sums for each argument, and two rounds of hadd
    // then reduce them to the totals of a, b, c and d. As the additions wrap, their order does not
    // change the result.
    const __m128i ab = _mm_hadd_epi32(_mm_add_epi32(a.lo, a.hi), _mm_add_epi32(b.lo, b.hi));
    const __m128i cd = _mm_hadd_epi32(_mm_add_epi32(c.lo, c.hi), _mm_add_epi32(d.lo, d.hi));
    __m128i v = _mm_hadd_epi32(ab, cd);
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}
TESSARA_SSE41_FN bool AnyBelow(V a, std::int32_t limit) {
    const __m128i l = _mm_set1_epi32(limit);
    // Only whether some lane passed matters, so the two halves are merged before a single
    // movemask.
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpgt_epi32(l, a.lo), _mm_cmpgt_epi32(l, a.hi)))) != 0;
}
TESSARA_SSE41_FN unsigned BelowMask(V a, std::int32_t limit) {
    const __m128i l = _mm_set1_epi32(limit);
    const int lo = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(l, a.lo)));
    const int hi = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(l, a.hi)));
    // The shift binds tighter than the OR: lanes 4-7 move to bits 4-7 and lanes 0-3 keep bits 0-3.
    return static_cast<unsigned>(lo | hi << 4);
}

// lo holds lanes 0-7 and hi lanes 8-15, the order in which LoadW reads them and BelowMaskW numbers
// its bits.
struct W {
    __m128i lo, hi;
};

TESSARA_SSE41_FN W Set1W(std::uint16_t a) {
    const __m128i v = _mm_set1_epi16(static_cast<short>(a));
    return {v, v};
}
TESSARA_SSE41_FN W LoadW(NarrowLanes p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))};
}
TESSARA_SSE41_FN void StoreW(std::uint16_t* p, W a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), a.hi);
}
TESSARA_SSE41_FN W AbsDiffW(W a, W b) {
    return {_mm_or_si128(_mm_subs_epu16(a.lo, b.lo), _mm_subs_epu16(b.lo, a.lo)),
            _mm_or_si128(_mm_subs_epu16(a.hi, b.hi), _mm_subs_epu16(b.hi, a.hi))};
}
TESSARA_SSE41_FN W AddSatW(W a, W b) { return {_mm_adds_epu16(a.lo, b.lo), _mm_adds_epu16(a.hi, b.hi)}; }
TESSARA_SSE41_FN W MinW(W a, W b) { return {_mm_min_epu16(a.lo, b.lo), _mm_min_epu16(a.hi, b.hi)}; }
// The same max-and-equal test as in the AVX2 set, with the same need for a limit of at least 1.
// Packing lo before hi puts lane k in byte k, and so in bit k.
TESSARA_SSE41_FN unsigned BelowMaskW(W a, int limit) {
    const __m128i top = _mm_set1_epi16(static_cast<short>(limit - 1));
    const __m128i lo = _mm_cmpeq_epi16(_mm_max_epu16(a.lo, top), top);
    const __m128i hi = _mm_cmpeq_epi16(_mm_max_epu16(a.hi, top), top);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
}

}  // namespace sse41

#endif  // TESSARA_LANES_X86

#if defined(TESSARA_LANES_NEON)

// ---- NEON (AArch64): two 128-bit registers -------------------------------------

namespace neon {

// Advanced SIMD belongs to the standard AArch64 target, so no attribute is needed.
#define TESSARA_NEON_FN inline
#define TESSARA_NEON_SATURATING_LANES 1

struct V {
    int32x4_t lo, hi;
};

TESSARA_NEON_FN V Zero() { return {vdupq_n_s32(0), vdupq_n_s32(0)}; }
TESSARA_NEON_FN V Set1(std::int32_t a) { return {vdupq_n_s32(a), vdupq_n_s32(a)}; }
TESSARA_NEON_FN V Load(Lanes p) { return {vld1q_s32(p), vld1q_s32(p + 4)}; }
TESSARA_NEON_FN V Load(NarrowLanes p) {
    const uint16x8_t v = vld1q_u16(p);
    // Widened as unsigned and only then reinterpreted as signed, which changes no value, as
    // everything up to 65,535 fits.
    return {vreinterpretq_s32_u32(vmovl_u16(vget_low_u16(v))), vreinterpretq_s32_u32(vmovl_high_u16(v))};
}
TESSARA_NEON_FN void Store(std::int32_t* p, V a) {
    vst1q_s32(p, a.lo);
    vst1q_s32(p + 4, a.hi);
}
TESSARA_NEON_FN V Add(V a, V b) { return {vaddq_s32(a.lo, b.lo), vaddq_s32(a.hi, b.hi)}; }
TESSARA_NEON_FN V Sub(V a, V b) { return {vsubq_s32(a.lo, b.lo), vsubq_s32(a.hi, b.hi)}; }
// vabdq would widen the difference; the other sets wrap it, and so does this.
TESSARA_NEON_FN V AbsDiff(V a, V b) { return {vabsq_s32(vsubq_s32(a.lo, b.lo)), vabsq_s32(vsubq_s32(a.hi, b.hi))}; }
TESSARA_NEON_FN V Min(V a, V b) { return {vminq_s32(a.lo, b.lo), vminq_s32(a.hi, b.hi)}; }
TESSARA_NEON_FN V Max(V a, V b) { return {vmaxq_s32(a.lo, b.lo), vmaxq_s32(a.hi, b.hi)}; }
TESSARA_NEON_FN V KeepLow4(V a) { return {a.lo, vdupq_n_s32(0)}; }
TESSARA_NEON_FN std::int32_t MinSum4(V a, V b, V c, V d) {
    // The pairwise additions end in one vector with the totals of a, b, c and d in lanes 0 to 3,
    // of which vminvq takes the signed minimum.
    const int32x4_t ab = vpaddq_s32(vaddq_s32(a.lo, a.hi), vaddq_s32(b.lo, b.hi));
    const int32x4_t cd = vpaddq_s32(vaddq_s32(c.lo, c.hi), vaddq_s32(d.lo, d.hi));
    return vminvq_s32(vpaddq_s32(ab, cd));
}
TESSARA_NEON_FN bool AnyBelow(V a, std::int32_t limit) {
    const int32x4_t l = vdupq_n_s32(limit);
    return vmaxvq_u32(vorrq_u32(vcltq_s32(a.lo, l), vcltq_s32(a.hi, l))) != 0;
}
TESSARA_NEON_FN unsigned BelowMask(V a, std::int32_t limit) {
    // NEON has no movemask, so each lane's all-ones result is cut down to a bit of its own and the
    // lanes are added. The bits are distinct, so the sum equals their OR: lanes 1 and 6 below give
    // 2 + 64 = 66.
    static constexpr std::uint32_t kLow[4] = {1, 2, 4, 8}, kHigh[4] = {16, 32, 64, 128};
    const int32x4_t l = vdupq_n_s32(limit);
    const uint32x4_t bits =
        vorrq_u32(vandq_u32(vcltq_s32(a.lo, l), vld1q_u32(kLow)), vandq_u32(vcltq_s32(a.hi, l), vld1q_u32(kHigh)));
    return vaddvq_u32(bits);
}

struct W {
    uint16x8_t lo, hi;
};

TESSARA_NEON_FN W Set1W(std::uint16_t a) { return {vdupq_n_u16(a), vdupq_n_u16(a)}; }
TESSARA_NEON_FN W LoadW(NarrowLanes p) { return {vld1q_u16(p), vld1q_u16(p + 8)}; }
TESSARA_NEON_FN void StoreW(std::uint16_t* p, W a) {
    vst1q_u16(p, a.lo);
    vst1q_u16(p + 8, a.hi);
}
// The distance of two unsigned 16-bit values fits in 16 bits, so vabdq matches the x86 sets here,
// with no wrapping to imitate.
TESSARA_NEON_FN W AbsDiffW(W a, W b) { return {vabdq_u16(a.lo, b.lo), vabdq_u16(a.hi, b.hi)}; }
TESSARA_NEON_FN W AddSatW(W a, W b) { return {vqaddq_u16(a.lo, b.lo), vqaddq_u16(a.hi, b.hi)}; }
TESSARA_NEON_FN W MinW(W a, W b) { return {vminq_u16(a.lo, b.lo), vminq_u16(a.hi, b.hi)}; }
TESSARA_NEON_FN unsigned BelowMaskW(W a, int limit) {
    static constexpr std::uint8_t kBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    // NEON compares unsigned lanes directly, so the limit itself is used and not limit - 1. It
    // must fit in 16 bits, because the cast would cut 65,536 down to 0 and no lane would be below.
    const uint16x8_t l = vdupq_n_u16(static_cast<std::uint16_t>(limit));
    const uint8x8_t bits = vld1_u8(kBits);
    // Each comparison result is narrowed to a byte and masked to its own bit. Eight distinct bits
    // add up to 255 at most, so the 8-bit sum cannot overflow; lanes 8-15 then go to the upper
    // byte of the mask.
    const unsigned lo = vaddv_u8(vand_u8(vmovn_u16(vcltq_u16(a.lo, l)), bits));
    const unsigned hi = vaddv_u8(vand_u8(vmovn_u16(vcltq_u16(a.hi, l)), bits));
    return lo | hi << 8;
}

}  // namespace neon

#endif  // TESSARA_LANES_NEON

}  // namespace tessara::lanes
