// SPDX-License-Identifier: MIT
#include "engine/SampledReconstruct.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tessara {
namespace {

// The accurate integer IDCT is linear up to its final rounding shift: every
// output of one 1-D pass is an integer combination of its eight inputs. Kmat
// holds those combinations, found by running the pass on unit inputs, so one
// output costs one dot product and only the outputs read are computed.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr long long kFix0298 = 2446, kFix0390 = 3196, kFix0541 = 4433, kFix0765 = 6270, kFix0899 = 7373,
                    kFix1175 = 9633, kFix1501 = 12299, kFix1847 = 15137, kFix1961 = 16069, kFix2053 = 16819,
                    kFix2562 = 20995, kFix3072 = 25172;

// One 1-D pass before its descaling, as the library's islow IDCT computes it.
void Pass(const long long in[8], long long out[8]) {
    long long z2 = in[2], z3 = in[6];
    long long z1 = (z2 + z3) * kFix0541;
    long long tmp2 = z1 + z3 * -kFix1847;
    long long tmp3 = z1 + z2 * kFix0765;
    z2 = in[0];
    z3 = in[4];
    long long tmp0 = (z2 + z3) * (1LL << kConstBits);
    long long tmp1 = (z2 - z3) * (1LL << kConstBits);
    const long long tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    tmp0 = in[7];
    tmp1 = in[5];
    tmp2 = in[3];
    tmp3 = in[1];
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    long long z4 = tmp1 + tmp3;
    const long long z5 = (z3 + z4) * kFix1175;
    tmp0 *= kFix0298;
    tmp1 *= kFix2053;
    tmp2 *= kFix3072;
    tmp3 *= kFix1501;
    z1 *= -kFix0899;
    z2 *= -kFix2562;
    z3 *= -kFix1961;
    z4 *= -kFix0390;
    z3 += z5;
    z4 += z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;
    out[0] = tmp10 + tmp3;
    out[7] = tmp10 - tmp3;
    out[1] = tmp11 + tmp2;
    out[6] = tmp11 - tmp2;
    out[2] = tmp12 + tmp1;
    out[5] = tmp12 - tmp1;
    out[3] = tmp13 + tmp0;
    out[4] = tmp13 - tmp0;
}

struct Tables {
    std::int32_t kmat[8][8];  // [output][input]; every weight fits in 16 bits
    // The same in pairs for multiply-adds of 16-bit values. First pass, for
    // output row r: weights of coefficient rows (0, 2) and (1, 3) in the two
    // halves of avxPass1[r][0], rows (4, 6) and (5, 7) in avxPass1[r][1].
    // Second pass: the weights of inputs 2p and 2p+1 for outputs 0 to 7 in
    // avxPass2[p]; in sse2Pass2[p][half], for outputs 4 * half to 4 * half + 3.
    alignas(32) std::int16_t avxPass1[8][2][16];
    alignas(32) std::int16_t avxPass2[4][16];
    alignas(16) std::int16_t sse2Pass2[4][2][8];
    std::int32_t sse2Pass1[8][4];  // output row r: the weights of coefficient rows 2p and 2p+1
    int crR[256], cbB[256];
    std::int32_t crG[256], cbG[256];
    std::int32_t fixR, fixB, fixGr, fixGb;  // the factors of those tables, in 16 fraction bits
    Tables() {
        for (int j = 0; j < 8; ++j) {
            long long in[8] = {}, out[8];
            in[j] = 1;
            Pass(in, out);
            for (int i = 0; i < 8; ++i) kmat[i][j] = static_cast<std::int32_t>(out[i]);
        }
        auto k16 = [this](int i, int j) { return static_cast<std::int16_t>(kmat[i][j]); };
        for (int r = 0; r < 8; ++r)
            for (int part = 0; part < 2; ++part)
                for (int e = 0; e < 16; ++e) {
                    // Half h of part holds rows 4 * part + h and 4 * part + h + 2.
                    const int h = e / 8, u = 4 * part + h + ((e & 1) ? 2 : 0);
                    avxPass1[r][part][e] = k16(r, u);
                }
        for (int p = 0; p < 4; ++p)
            for (int c = 0; c < 8; ++c) {
                avxPass2[p][2 * c] = k16(c, 2 * p);
                avxPass2[p][2 * c + 1] = k16(c, 2 * p + 1);
                sse2Pass2[p][c / 4][2 * (c % 4)] = k16(c, 2 * p);
                sse2Pass2[p][c / 4][2 * (c % 4) + 1] = k16(c, 2 * p + 1);
            }
        auto half = [](std::int32_t v) { return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)); };
        for (int i = 0; i < 8; ++i)
            for (int p = 0; p < 4; ++p)
                sse2Pass1[i][p] = static_cast<std::int32_t>(half(kmat[i][2 * p]) | (half(kmat[i][2 * p + 1]) << 16));
        constexpr int kScale = 16;
        constexpr long long kHalf = 1LL << (kScale - 1);
        auto fix = [](double v) { return static_cast<long long>(v * (1L << kScale) + 0.5); };
        fixR = static_cast<std::int32_t>(fix(1.40200));
        fixB = static_cast<std::int32_t>(fix(1.77200));
        fixGr = static_cast<std::int32_t>(fix(0.71414));
        fixGb = static_cast<std::int32_t>(fix(0.34414));
        for (int i = 0; i < 256; ++i) {
            const long long x = i - 128;
            crR[i] = static_cast<int>((fix(1.40200) * x + kHalf) >> kScale);
            cbB[i] = static_cast<int>((fix(1.77200) * x + kHalf) >> kScale);
            crG[i] = static_cast<std::int32_t>(-fix(0.71414) * x);
            cbG[i] = static_cast<std::int32_t>(-fix(0.34414) * x + kHalf);
        }
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

inline std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Within these bounds every 16-bit step of the library's vector IDCT (the
// dequantised coefficients, their pairwise sums, the first pass's outputs and
// their sums) holds the exact value its plain code computes, and the final
// range limit saturates as the plain code's table does.
constexpr int kMaxDequantised = 16383;
constexpr int kMaxPass1 = 16383;
constexpr int kMinPass2 = -512, kMaxPass2 = 511;
constexpr int kShift1 = kConstBits - kPass1Bits;
constexpr int kShift2 = kConstBits + kPass1Bits + 3;

// kMaxDequantised / q for the factors below 256; a factor of 0 lets every
// coefficient through but -32768.
const std::uint16_t* TheLimits() {
    static const auto limits = [] {
        std::array<std::uint16_t, 256> l{};
        l[0] = 32767;
        for (int q = 1; q < 256; ++q) l[static_cast<std::size_t>(q)] = static_cast<std::uint16_t>(kMaxDequantised / q);
        return l;
    }();
    return limits.data();
}

// The dequantisation of one component: its factors, and for each the largest
// coefficient whose product stays within kMaxDequantised.
struct Quant {
    alignas(32) std::int16_t factor[64];
    alignas(32) std::uint16_t limit[64];
    explicit Quant(const JQUANT_TBL& table) {
        for (int k = 0; k < 64; ++k) {
            // As the library's multiplier table holds them: 16 bits, signed.
            factor[k] = static_cast<std::int16_t>(table.quantval[k]);
            const int q = factor[k] < 0 ? -factor[k] : factor[k];
            limit[k] = q < 256 ? TheLimits()[q] : static_cast<std::uint16_t>(kMaxDequantised / q);
        }
    }
};

// One row of blocks of a component: at each block column listed, the rows
// listed of the block (0 to 7, ascending), at all eight columns, written to
// dst + i * stride + 8 * slot for the i-th row and the slot-th block listed.
struct BlockRowJob {
    const JBLOCK* blocks;
    const int* blockCols;
    int blockCount;
    const int* rows;
    int rowCount;
    std::uint8_t* dst;  // the first row's, at the first block's
    std::size_t stride;
    const Quant* quant;
    int* order;  // room for three times blockCount slots
};

// A block of its DC value alone is flat: the first pass gives four times the
// dequantised value, the second rounds it down by 32. False when out of bounds.
inline bool FlatValue(const JCOEF* block, const Quant& q, std::uint8_t& value) {
    const std::int32_t w = 4 * (static_cast<std::int32_t>(block[0]) * q.factor[0]);
    if (w > kMaxPass1 || w < -kMaxPass1) return false;
    const int v = (w + 16) >> 5;
    if (v < kMinPass2 || v > kMaxPass2) return false;
    value = Clamp(v + 128);
    return true;
}

bool BlockRowPlain(const BlockRowJob& job) {
    const Tables& t = TheTables();
    const Quant& q = *job.quant;
    for (int s = 0; s < job.blockCount; ++s) {
        const JCOEF* block = job.blocks[job.blockCols[s]];
        // The coefficient rows that hold a value, and the columns up to the last one that does.
        unsigned rowsUsed = 0;
        int width = 1;
        for (int u = 0; u < 8; ++u)
            for (int k = 0; k < 8; ++k)
                if (block[8 * u + k]) {
                    rowsUsed |= 1u << u;
                    width = std::max(width, k + 1);
                }
        if (rowsUsed <= 1 && width == 1) {
            std::uint8_t v;
            if (!FlatValue(block, q, v)) return false;
            for (int i = 0; i < job.rowCount; ++i) std::memset(job.dst + i * job.stride + 8 * s, v, 8);
            continue;
        }
        std::int32_t in[8][8];
        for (unsigned used = rowsUsed; used; used &= used - 1) {
            const int u = __builtin_ctz(used);
            for (int k = 0; k < width; ++k) {
                const std::int32_t d = static_cast<std::int32_t>(block[8 * u + k]) * q.factor[8 * u + k];
                if (d > kMaxDequantised || d < -kMaxDequantised) return false;
                in[u][k] = d;
            }
        }
        for (int i = 0; i < job.rowCount; ++i) {
            // First pass (columns) at this row: coefficient row u adds kmat[row][u] times its values.
            const std::int32_t* m = t.kmat[job.rows[i]];
            std::int32_t w[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (unsigned used = rowsUsed; used; used &= used - 1) {
                const int u = __builtin_ctz(used);
                for (int k = 0; k < width; ++k) w[k] += m[u] * in[u][k];
            }
            for (int k = 0; k < width; ++k) {
                w[k] = (w[k] + (1 << (kShift1 - 1))) >> kShift1;
                if (w[k] > kMaxPass1 || w[k] < -kMaxPass1) return false;
            }
            // Second pass (rows) at every column of the block.
            std::uint8_t* out = job.dst + i * job.stride + 8 * s;
            for (int c = 0; c < 8; ++c) {
                const std::int32_t* mc = t.kmat[c];
                std::int32_t acc = 1 << (kShift2 - 1);
                for (int k = 0; k < width; ++k) acc += mc[k] * w[k];
                const int v = acc >> kShift2;
                if (v < kMinPass2 || v > kMaxPass2) return false;
                out[c] = Clamp(v + 128);
            }
        }
    }
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
#define TESSARA_RECONSTRUCT_X86 1

__m128i BroadcastPair(__m128i w, int p) {
    switch (p) {
    case 0: return _mm_shuffle_epi32(w, 0x00);
    case 1: return _mm_shuffle_epi32(w, 0x55);
    case 2: return _mm_shuffle_epi32(w, 0xAA);
    default: return _mm_shuffle_epi32(w, 0xFF);
    }
}

bool BlockRowSse2(const BlockRowJob& job) {
    const Tables& t = TheTables();
    const Quant& q = *job.quant;
    const __m128i zero = _mm_setzero_si128();
    const __m128i maxD = _mm_set1_epi32(kMaxDequantised), minD = _mm_set1_epi32(-kMaxDequantised);
    const __m128i maxW = _mm_set1_epi32(kMaxPass1), minW = _mm_set1_epi32(-kMaxPass1);
    const __m128i maxV = _mm_set1_epi32(kMaxPass2 + 128), minV = _mm_set1_epi32(kMinPass2 + 128);
    const __m128i round1 = _mm_set1_epi32(1 << (kShift1 - 1));
    const __m128i round2 = _mm_set1_epi32((1 << (kShift2 - 1)) + (128 << kShift2));
    __m128i bad = zero;
    for (int s = 0; s < job.blockCount; ++s) {
        const JCOEF* block = job.blocks[job.blockCols[s]];
        __m128i c[8], any = zero;
        unsigned rowsUsed = 0;
        for (int u = 0; u < 8; ++u) {
            c[u] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * u));
            any = _mm_or_si128(any, c[u]);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(c[u], zero)) != 0xFFFF) rowsUsed |= 1u << u;
        }
        const unsigned columns = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero))) & 0xFFFF;
        const int width = columns ? (31 - __builtin_clz(columns)) / 2 + 1 : 1;
        if (rowsUsed <= 1 && width == 1) {
            std::uint8_t v;
            if (!FlatValue(block, q, v)) return false;
            for (int i = 0; i < job.rowCount; ++i) std::memset(job.dst + i * job.stride + 8 * s, v, 8);
            continue;
        }
        __m128i d[8];
        for (int u = 0; u < 8; ++u) {
            if (!(rowsUsed & (1u << u))) {
                d[u] = zero;
                continue;
            }
            const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(q.factor + 8 * u));
            const __m128i lo = _mm_mullo_epi16(c[u], f), hi = _mm_mulhi_epi16(c[u], f);
            const __m128i p0 = _mm_unpacklo_epi16(lo, hi), p1 = _mm_unpackhi_epi16(lo, hi);
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(p0, maxD), _mm_cmplt_epi32(p0, minD)));
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(p1, maxD), _mm_cmplt_epi32(p1, minD)));
            d[u] = lo;
        }
        // Coefficient rows 2p and 2p+1 side by side, for multiply-adds of both at once.
        __m128i lowPair[4], highPair[4];
        unsigned pairs = 0;
        for (int p = 0; p < 4; ++p) {
            if (!(rowsUsed & (3u << (2 * p)))) continue;
            pairs |= 1u << p;
            lowPair[p] = _mm_unpacklo_epi16(d[2 * p], d[2 * p + 1]);
            highPair[p] = _mm_unpackhi_epi16(d[2 * p], d[2 * p + 1]);
        }
        const int widthPairs = (width + 1) / 2;
        for (int i = 0; i < job.rowCount; ++i) {
            const int row = job.rows[i];
            __m128i a0 = round1, a1 = round1;
            for (unsigned left = pairs; left; left &= left - 1) {
                const int p = __builtin_ctz(left);
                const __m128i m = _mm_set1_epi32(t.sse2Pass1[row][p]);
                a0 = _mm_add_epi32(a0, _mm_madd_epi16(lowPair[p], m));
                a1 = _mm_add_epi32(a1, _mm_madd_epi16(highPair[p], m));
            }
            a0 = _mm_srai_epi32(a0, kShift1);
            a1 = _mm_srai_epi32(a1, kShift1);
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(a0, maxW), _mm_cmplt_epi32(a0, minW)));
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(a1, maxW), _mm_cmplt_epi32(a1, minW)));
            const __m128i w = _mm_packs_epi32(a0, a1);
            // Second pass: all eight columns of the row, centred on 128.
            __m128i o0 = round2, o1 = round2;
            for (int p = 0; p < widthPairs; ++p) {
                const __m128i wp = BroadcastPair(w, p);
                o0 = _mm_add_epi32(o0, _mm_madd_epi16(
                                           _mm_load_si128(reinterpret_cast<const __m128i*>(t.sse2Pass2[p][0])), wp));
                o1 = _mm_add_epi32(o1, _mm_madd_epi16(
                                           _mm_load_si128(reinterpret_cast<const __m128i*>(t.sse2Pass2[p][1])), wp));
            }
            o0 = _mm_srai_epi32(o0, kShift2);
            o1 = _mm_srai_epi32(o1, kShift2);
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(o0, maxV), _mm_cmplt_epi32(o0, minV)));
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(o1, maxV), _mm_cmplt_epi32(o1, minV)));
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(o0, o1), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(job.dst + i * job.stride + 8 * s), bytes);
        }
    }
    return _mm_movemask_epi8(bad) == 0;
}

void TriangleRowSse2(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, std::size_t count,
                     int biasRight, int biasLeft) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i br = _mm_set1_epi16(static_cast<short>(biasRight)), bl = _mm_set1_epi16(static_cast<short>(biasLeft));
    auto sums = [zero](const std::uint8_t* a, const std::uint8_t* b) {
        const __m128i va = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero);
        const __m128i vb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), zero);
        return _mm_add_epi16(_mm_add_epi16(va, _mm_add_epi16(va, va)), vb);
    };
    for (std::size_t x = 0; x < count; x += 8) {
        const __m128i v0 = sums(near + x, far + x), v1 = sums(near + x + 1, far + x + 1);
        const __m128i r3 = _mm_add_epi16(v0, _mm_add_epi16(v0, v0)), l3 = _mm_add_epi16(v1, _mm_add_epi16(v1, v1));
        const __m128i r = _mm_srli_epi16(_mm_add_epi16(r3, _mm_add_epi16(v1, br)), 4);
        const __m128i l = _mm_srli_epi16(_mm_add_epi16(l3, _mm_add_epi16(v0, bl)), 4);
        const __m128i both = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), _mm_packus_epi16(l, l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 1), both);
    }
}

// The same with 256-bit registers, two coefficient rows to a register. The
// blocks are sorted first, without branches, into flat ones, those whose
// values all lie in rows and columns 0 to 3, and the others; each kind is
// then rebuilt in a loop of its own, so that no branch depends on the
// coefficients of a block (an encoder's output would mispredict them). The
// bounds are kept as running maxima checked once for the row of blocks.
struct Avx2Bounds {
    __m256i overLimit, peak1, peak2;
};

__attribute__((target("avx2"))) inline __m256i Load32(const void* p) {
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

template <bool kLow>
__attribute__((target("avx2"))) inline void BlockAvx2(const JCOEF* block, const Quant& q, const int* rows,
                                                      int rowCount, std::uint8_t* out, std::size_t stride,
                                                      Avx2Bounds& bounds) {
    const Tables& t = TheTables();
    const __m256i round1 = _mm256_set1_epi32(1 << (kShift1 - 1));
    // Outputs come out 384 above their value, so that the bound is one unsigned maximum.
    const __m256i round2 = _mm256_set1_epi32((1 << (kShift2 - 1)) + (-kMinPass2 << kShift2));
    const __m256i offset = _mm256_set1_epi32(-kMinPass2 - 128);
    const __m256i c01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i c23 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 16));
    // |coefficient| within its limit: the dequantised value fits in 14 bits and 16-bit products are exact.
    __m256i over = _mm256_or_si256(_mm256_subs_epu16(_mm256_abs_epi16(c01), Load32(q.limit)),
                                   _mm256_subs_epu16(_mm256_abs_epi16(c23), Load32(q.limit + 16)));
    const __m256i d01 = _mm256_mullo_epi16(c01, _mm256_load_si256(reinterpret_cast<const __m256i*>(q.factor)));
    const __m256i d23 = _mm256_mullo_epi16(c23, _mm256_load_si256(reinterpret_cast<const __m256i*>(q.factor + 16)));
    // Rows 0 and 2 (low half) and 1 and 3 (high half) interleaved: columns 0-3, then 4-7; the same for 4-7.
    const __m256i p0lo = _mm256_unpacklo_epi16(d01, d23), p0hi = _mm256_unpackhi_epi16(d01, d23);
    __m256i p1lo = _mm256_setzero_si256(), p1hi = _mm256_setzero_si256();
    if (!kLow) {
        const __m256i c45 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const __m256i c67 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 48));
        over = _mm256_or_si256(over, _mm256_or_si256(_mm256_subs_epu16(_mm256_abs_epi16(c45), Load32(q.limit + 32)),
                                                     _mm256_subs_epu16(_mm256_abs_epi16(c67), Load32(q.limit + 48))));
        const __m256i d45 = _mm256_mullo_epi16(c45, _mm256_load_si256(reinterpret_cast<const __m256i*>(q.factor + 32)));
        const __m256i d67 = _mm256_mullo_epi16(c67, _mm256_load_si256(reinterpret_cast<const __m256i*>(q.factor + 48)));
        p1lo = _mm256_unpacklo_epi16(d45, d67);
        p1hi = _mm256_unpackhi_epi16(d45, d67);
    }
    bounds.overLimit = _mm256_or_si256(bounds.overLimit, over);
    for (int i = 0; i < rowCount; ++i, out += stride) {
        const int row = rows[i];
        const __m256i k0 = Load32(t.avxPass1[row][0]);
        __m256i w;
        if (kLow) {
            // Columns 4-7 hold nothing: the halves of the sums of columns 0-3 are added.
            const __m256i lo = _mm256_madd_epi16(p0lo, k0);
            w = _mm256_add_epi32(lo, _mm256_permute2x128_si256(lo, lo, 0x81));
        } else {
            const __m256i k1 = Load32(t.avxPass1[row][1]);
            const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(p0lo, k0), _mm256_madd_epi16(p1lo, k1));
            const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(p0hi, k0), _mm256_madd_epi16(p1hi, k1));
            // Each half holds part of the sums of columns 0-3 (lo) and 4-7 (hi).
            w = _mm256_add_epi32(_mm256_permute2x128_si256(lo, hi, 0x20), _mm256_permute2x128_si256(lo, hi, 0x31));
        }
        w = _mm256_srai_epi32(_mm256_add_epi32(w, round1), kShift1);
        bounds.peak1 = _mm256_max_epu32(bounds.peak1, _mm256_abs_epi32(w));
        const __m128i w16 = _mm_packs_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
        const __m256i wb = _mm256_broadcastsi128_si256(w16);
        __m256i o = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(wb, 0x00), Load32(t.avxPass2[0])),
                                     _mm256_madd_epi16(_mm256_shuffle_epi32(wb, 0x55), Load32(t.avxPass2[1])));
        if (!kLow) {
            const __m256i o2 = _mm256_madd_epi16(_mm256_shuffle_epi32(wb, 0xAA), Load32(t.avxPass2[2]));
            const __m256i o3 = _mm256_madd_epi16(_mm256_shuffle_epi32(wb, 0xFF), Load32(t.avxPass2[3]));
            o = _mm256_add_epi32(o, _mm256_add_epi32(o2, o3));
        }
        o = _mm256_srai_epi32(_mm256_add_epi32(o, round2), kShift2);
        bounds.peak2 = _mm256_max_epu32(bounds.peak2, o);
        o = _mm256_sub_epi32(o, offset);
        const __m128i o16 = _mm_packs_epi32(_mm256_castsi256_si128(o), _mm256_extracti128_si256(o, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(o16, o16));
    }
}

__attribute__((target("avx2"))) bool BlockRowAvx2(const BlockRowJob& job) {
    const JBLOCK* const blocks = job.blocks;
    const int* const blockCols = job.blockCols;
    const int blockCount = job.blockCount, rowCount = job.rowCount;
    const std::size_t stride = job.stride;
    int* const flat = job.order;
    int* const low = flat + blockCount;
    int* const full = low + blockCount;
    int flats = 0, lows = 0, fulls = 0;
    const __m256i acMask = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i highColumns = _mm256_setr_epi16(0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1);
    for (int s = 0; s < blockCount; ++s) {
        const JCOEF* block = blocks[blockCols[s]];
        const __m256i c01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i c23 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 16));
        const __m256i high = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 48)));
        const __m256i rest = _mm256_or_si256(c23, high);
        const int isFlat = _mm256_testz_si256(c01, acMask) & _mm256_testz_si256(rest, rest);
        const int isLow = (1 - isFlat) & _mm256_testz_si256(high, high) &
                          _mm256_testz_si256(_mm256_or_si256(c01, c23), highColumns);
        flat[flats] = s;
        low[lows] = s;
        full[fulls] = s;
        flats += isFlat;
        lows += isLow;
        fulls += 1 - isFlat - isLow;
    }
    for (int k = 0; k < flats; ++k) {
        const int s = flat[k];
        std::uint8_t v;
        if (!FlatValue(blocks[blockCols[s]], *job.quant, v)) return false;
        std::uint8_t* out = job.dst + 8 * static_cast<std::size_t>(s);
        for (int i = 0; i < rowCount; ++i, out += stride) std::memset(out, v, 8);
    }
    Avx2Bounds bounds{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int k = 0; k < lows; ++k)
        BlockAvx2<true>(blocks[blockCols[low[k]]], *job.quant, job.rows, rowCount,
                        job.dst + 8 * static_cast<std::size_t>(low[k]), stride, bounds);
    for (int k = 0; k < fulls; ++k)
        BlockAvx2<false>(blocks[blockCols[full[k]]], *job.quant, job.rows, rowCount,
                         job.dst + 8 * static_cast<std::size_t>(full[k]), stride, bounds);
    const __m256i limit1 = _mm256_set1_epi32(kMaxPass1), limit2 = _mm256_set1_epi32(kMaxPass2 - kMinPass2);
    const __m256i within = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(bounds.peak1, limit1), limit1),
                                            _mm256_cmpeq_epi32(_mm256_max_epu32(bounds.peak2, limit2), limit2));
    return _mm256_testz_si256(bounds.overLimit, bounds.overLimit) && _mm256_movemask_epi8(within) == -1;
}
#endif

// Colour conversion of one row of samples to blue-green-red, with the
// library's YCbCr tables.
void YccRowPlain(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* o,
                 std::size_t count) {
    const Tables& t = TheTables();
    for (std::size_t j = 0; j < count; ++j, o += 3) {
        const int yv = y[j], b = cb[j], r = cr[j];
        o[0] = Clamp(yv + t.cbB[b]);
        o[1] = Clamp(yv + ((t.cbG[b] + t.crG[r]) >> 16));
        o[2] = Clamp(yv + t.crR[r]);
    }
}

// Triangle filtering along a plane row, both ways or horizontally alone, to
// the row upsampled: with v = 3 * near + far of the two rows (4 * near when
// they are one), the picture samples between plane samples x and x + 1,
// (3 * v[x] + v[x + 1] + biasRight) >> 4 and (v[x] + 3 * v[x + 1] + biasLeft)
// >> 4, to out[2 * x + 1] and out[2 * x + 2]. Out[0] and the picture's last
// sample are the caller's. The vector versions write whole vectors, up to 32
// samples past 2 * count, and read the rows up to 17 past count: the arrays
// and the plane have room.
void TriangleRowPlain(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, std::size_t count,
                      int biasRight, int biasLeft) {
    for (std::size_t x = 0; x < count; ++x) {
        const int v0 = 3 * near[x] + far[x], v1 = 3 * near[x + 1] + far[x + 1];
        out[2 * x + 1] = static_cast<std::uint8_t>((3 * v0 + v1 + biasRight) >> 4);
        out[2 * x + 2] = static_cast<std::uint8_t>((v0 + 3 * v1 + biasLeft) >> 4);
    }
}

#if defined(TESSARA_RECONSTRUCT_X86)
// Sixteen 32-bit lanes to sixteen bytes, saturated.
__attribute__((target("avx2"))) inline __m128i PackBytes(__m256i lo, __m256i hi) {
    const __m128i a = _mm_packs_epi32(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
    const __m128i b = _mm_packs_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
    return _mm_packus_epi16(a, b);
}

// The tables' values computed in 32-bit lanes, sixteen pixels at a time.
__attribute__((target("avx2"))) void YccRowAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                                std::uint8_t* o, std::size_t count) {
    const Tables& t = TheTables();
    const __m256i c128 = _mm256_set1_epi32(128), half = _mm256_set1_epi32(1 << 15);
    const __m256i kB = _mm256_set1_epi32(t.fixB), kR = _mm256_set1_epi32(t.fixR);
    const __m256i kGb = _mm256_set1_epi32(-t.fixGb), kGr = _mm256_set1_epi32(-t.fixGr);
    // Blue, green and red of sixteen pixels into three runs of sixteen bytes each.
    const __m128i take[3][3] = {
        {_mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5),
         _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1),
         _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1)},
        {_mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1),
         _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10),
         _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1)},
        {_mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1),
         _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1),
         _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15)},
    };
    std::size_t j = 0;
    for (; j + 16 <= count; j += 16, o += 48) {
        __m256i ch[3][2];
        for (int h = 0; h < 2; ++h) {
            const __m256i yv = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + j + 8 * h)));
            const __m256i b = _mm256_sub_epi32(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + j + 8 * h))), c128);
            const __m256i r = _mm256_sub_epi32(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + j + 8 * h))), c128);
            ch[0][h] = _mm256_add_epi32(yv, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(b, kB), half), 16));
            const __m256i g = _mm256_add_epi32(_mm256_mullo_epi32(b, kGb), _mm256_mullo_epi32(r, kGr));
            ch[1][h] = _mm256_add_epi32(yv, _mm256_srai_epi32(_mm256_add_epi32(g, half), 16));
            ch[2][h] = _mm256_add_epi32(yv, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, kR), half), 16));
        }
        const __m128i bgr[3] = {PackBytes(ch[0][0], ch[0][1]), PackBytes(ch[1][0], ch[1][1]),
                                 PackBytes(ch[2][0], ch[2][1])};
        for (int part = 0; part < 3; ++part) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(bgr[0], take[part][0]),
                                                        _mm_shuffle_epi8(bgr[1], take[part][1])),
                                           _mm_shuffle_epi8(bgr[2], take[part][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * part), v);
        }
    }
    YccRowPlain(y + j, cb + j, cr + j, o, count - j);
}

// 3 * a + b of sixteen samples.
__attribute__((target("avx2"))) inline __m256i VerticalSums16(const std::uint8_t* a, const std::uint8_t* b) {
    const __m256i va = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    const __m256i vb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return _mm256_add_epi16(_mm256_add_epi16(va, _mm256_add_epi16(va, va)), vb);
}

__attribute__((target("avx2"))) void TriangleRowAvx2(const std::uint8_t* near, const std::uint8_t* far,
                                                     std::uint8_t* out, std::size_t count, int biasRight,
                                                     int biasLeft) {
    const __m256i br = _mm256_set1_epi16(static_cast<short>(biasRight));
    const __m256i bl = _mm256_set1_epi16(static_cast<short>(biasLeft));
    const __m256i interleave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10,
                                                3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    for (std::size_t x = 0; x < count; x += 16) {
        const __m256i v0 = VerticalSums16(near + x, far + x), v1 = VerticalSums16(near + x + 1, far + x + 1);
        const __m256i r = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(v0, _mm256_add_epi16(v0, v0)), _mm256_add_epi16(v1, br)), 4);
        const __m256i l = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(v1, _mm256_add_epi16(v1, v1)), _mm256_add_epi16(v0, bl)), 4);
        // Eight bytes of r, then eight of l, in each half: interleaved, they are in order.
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(r, l), interleave);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x + 1), bytes);
    }
}

// Sixteen grid columns at a time, from the windows of 32 samples that hold
// them: each half of a window shuffled to the columns it holds, the rest zero.
__attribute__((target("avx2"))) void ShuffleRowAvx2(const std::uint8_t* from, const SampleScratch::Shuffles& plan,
                                                    std::uint8_t* out) {
    const std::size_t chunks = plan.firstWindow.size() - 1;
    for (std::size_t k = 0; k < chunks; ++k) {
        __m256i acc = _mm256_setzero_si256();
        for (int w = plan.firstWindow[k]; w < plan.firstWindow[k + 1]; ++w) {
            const std::size_t at = static_cast<std::size_t>(w);
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + plan.windowAt[at]));
            const __m256i take = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.controls.data() + 32 * at));
            acc = _mm256_or_si256(acc, _mm256_shuffle_epi8(bytes, take));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k),
                         _mm_or_si128(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)));
    }
}
#endif

using BlockRowFn = bool (*)(const BlockRowJob&);
using YccRowFn = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
using TriangleRowFn = void (*)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t, int, int);
using ShuffleRowFn = void (*)(const std::uint8_t*, const SampleScratch::Shuffles&, std::uint8_t*);

struct ReconstructPath {
    const char* name;
    BlockRowFn run;
    YccRowFn ycc;
    TriangleRowFn triangle;
    ShuffleRowFn shuffle;  // none where the instruction set has no byte shuffle
};

std::vector<ReconstructPath> AvailableReconstructPaths() {
    std::vector<ReconstructPath> paths;
#if defined(TESSARA_RECONSTRUCT_X86)
    if (__builtin_cpu_supports("avx2"))
        paths.push_back({"avx2", BlockRowAvx2, YccRowAvx2, TriangleRowAvx2, ShuffleRowAvx2});
    paths.push_back({"sse2", BlockRowSse2, YccRowPlain, TriangleRowSse2, nullptr});
#endif
    paths.push_back({"plain", BlockRowPlain, YccRowPlain, TriangleRowPlain, nullptr});
    return paths;
}

const std::vector<ReconstructPath>& Paths() {
    static const std::vector<ReconstructPath> paths = AvailableReconstructPaths();
    return paths;
}

std::atomic<const ReconstructPath*> g_path{nullptr};

// The best path, or the one TESSARA_SAMPLE_KERNEL names when this machine has it.
const ReconstructPath& DefaultPath() {
    static const ReconstructPath* const chosen = [] {
        if (const char* wanted = std::getenv("TESSARA_SAMPLE_KERNEL"))
            for (const ReconstructPath& p : Paths())
                if (std::strcmp(wanted, p.name) == 0) return &p;
        return &Paths().front();
    }();
    return *chosen;
}

const ReconstructPath& CurrentPath() {
    const ReconstructPath* p = g_path.load(std::memory_order_acquire);
    return p ? *p : DefaultPath();
}

struct ComponentPlan {
    bool fancyH = false, fancyV = false;
    int hr = 1, vr = 1;
    int width = 0, height = 0;  // downsampled size
};

bool PlanComponents(const jpeg_decompress_struct& cinfo, ComponentPlan plans[3]) {
    if (cinfo.data_precision != 8 || cinfo.CCIR601_sampling) return false;
    const bool grey = cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool colour = cinfo.num_components == 3 &&
                        (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB);
    if (!grey && !colour) return false;
    if (cinfo.scale_num != cinfo.scale_denom || !cinfo.do_fancy_upsampling || cinfo.dct_method != JDCT_ISLOW)
        return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        if (comp.h_samp_factor <= 0 || comp.v_samp_factor <= 0 || cinfo.max_h_samp_factor % comp.h_samp_factor ||
            cinfo.max_v_samp_factor % comp.v_samp_factor)
            return false;
        ComponentPlan& p = plans[c];
        p.hr = cinfo.max_h_samp_factor / comp.h_samp_factor;
        p.vr = cinfo.max_v_samp_factor / comp.v_samp_factor;
        p.width = static_cast<int>(comp.downsampled_width);
        p.height = static_cast<int>(comp.downsampled_height);
        // The library's choices: triangle filters for 2:1 horizontally (more
        // than two samples wide), 2:1 vertically, and both; boxes otherwise.
        p.fancyH = p.hr == 2 && (p.vr == 1 || p.vr == 2) && p.width > 2;
        p.fancyV = p.vr == 2 && (p.hr == 1 || (p.hr == 2 && p.width > 2));
    }
    return true;
}

// Triangle filtering: picture sample p lies between component samples p / 2
// (weight 3) and its neighbour on p's side (weight 1). Across the picture the
// neighbour beyond the first or last sample is that sample itself. Box
// filtering takes sample p / ratio.
inline void Taps(int p, int ratio, bool fancy, int size, int& near, int& far) {
    if (fancy) {
        near = p >> 1;
        far = (p & 1) ? std::min(near + 1, size - 1) : std::max(near - 1, 0);
    } else {
        near = far = p / ratio;
    }
}

// Calls take(g, near, far) for the taps of every position that grid g reads
// along one axis of a component, grid by grid.
template <class Take>
void ForEachTap(const SampleGrid* grids, int gridCount, bool rowsAxis, int ratio, bool fancy, int size, Take take) {
    for (int g = 0; g < gridCount; ++g) {
        const SampleGrid& grid = grids[g];
        if (grid.rowCount <= 0 || grid.colCount <= 0) continue;
        const int count = rowsAxis ? grid.rowCount : grid.colCount;
        const int* pos = rowsAxis ? grid.rows : grid.cols;
        for (int k = 0; k < count; ++k) {
            int near, far;
            Taps(pos[k], ratio, fancy, size, near, far);
            take(g, near, far);
        }
    }
}

// The component samples the grids read along one axis, ascending and once
// each, found by marking every tap.
void NeededSamples(const SampleGrid* grids, int gridCount, bool rowsAxis, int ratio, bool fancy, int size,
                   std::vector<int>& out, std::vector<std::uint8_t>& marks) {
    marks.assign(static_cast<std::size_t>(size), 0);
    ForEachTap(grids, gridCount, rowsAxis, ratio, fancy, size, [&marks](int, int near, int far) {
        marks[static_cast<std::size_t>(near)] = 1;
        marks[static_cast<std::size_t>(far)] = 1;
    });
    out.resize(static_cast<std::size_t>(size));
    std::size_t n = 0;
    for (int x = 0; x < size; ++x) {
        out[n] = x;
        n += marks[static_cast<std::size_t>(x)];
    }
    out.resize(n);
}

// Along one axis of a component: the blocks holding a sample that grid g
// reads, in counts[g], and (returned) those holding one that any grid reads.
std::size_t BlocksRead(const SampleGrid* grids, int gridCount, bool rowsAxis, int ratio, bool fancy, int size,
                       std::vector<int>& stamps, std::size_t* counts) {
    // The last grid that read a sample of each block, plus one.
    stamps.assign(static_cast<std::size_t>(size + 7) / 8, 0);
    std::fill_n(counts, gridCount, 0);
    std::size_t all = 0;
    ForEachTap(grids, gridCount, rowsAxis, ratio, fancy, size, [&](int g, int near, int far) {
        for (const int x : {near, far}) {
            int& stamp = stamps[static_cast<std::size_t>(x >> 3)];
            if (stamp == g + 1) continue;
            all += stamp == 0;
            stamp = g + 1;
            ++counts[g];
        }
    });
    return all;
}

// Which samples of one component the grids read (every row needed at every
// column of the blocks that hold a column needed), and where they lie in its
// plane.
void LayOutComponent(const ComponentPlan& plan, const SampleGrid* grids, int gridCount, std::size_t widthInBlocks,
                     SampleScratch::Component& k, std::vector<std::uint8_t>& marks) {
    NeededSamples(grids, gridCount, true, plan.vr, plan.fancyV, plan.height, k.rows, marks);
    NeededSamples(grids, gridCount, false, plan.hr, plan.fancyH, plan.width, k.cols, marks);
    k.blocks.clear();
    for (const int x : k.cols)
        if (k.blocks.empty() || k.blocks.back() != x >> 3) k.blocks.push_back(x >> 3);
    const std::size_t stride = 8 * k.blocks.size();
    if (k.blockSlot.size() < widthInBlocks) k.blockSlot.resize(widthInBlocks);
    for (std::size_t s = 0; s < k.blocks.size(); ++s)
        k.blockSlot[static_cast<std::size_t>(k.blocks[s])] = static_cast<int>(s);
    if (k.colOffset.size() < static_cast<std::size_t>(plan.width))
        k.colOffset.resize(static_cast<std::size_t>(plan.width));
    for (const int x : k.cols)
        k.colOffset[static_cast<std::size_t>(x)] = 8 * k.blockSlot[static_cast<std::size_t>(x >> 3)] + (x & 7);
    if (k.rowOffset.size() < static_cast<std::size_t>(plan.height))
        k.rowOffset.resize(static_cast<std::size_t>(plan.height));
    for (std::size_t r = 0; r < k.rows.size(); ++r)
        k.rowOffset[static_cast<std::size_t>(k.rows[r])] = static_cast<int>(r * stride);
}

// Reconstructs the samples of one component laid out as in lay into its plane.
bool ReconstructComponent(jpeg_decompress_struct& cinfo, jvirt_barray_ptr array, const jpeg_component_info& comp,
                          const SampleScratch::Component& lay, SampleScratch::Component& k, BlockRowFn run) {
    const std::size_t stride = 8 * lay.blocks.size();
    // Room for whole vector loads past the end.
    k.plane.resize(lay.rows.size() * stride + 64);
    const Quant quant(*comp.quant_table);
    int inBlock[8];
    if (k.order.size() < 3 * lay.blocks.size()) k.order.resize(3 * lay.blocks.size());
    BlockRowJob job;
    job.order = k.order.data();
    job.blockCols = lay.blocks.data();
    job.blockCount = static_cast<int>(lay.blocks.size());
    job.rows = inBlock;
    job.stride = stride;
    job.quant = &quant;
    for (std::size_t r = 0; r < lay.rows.size();) {
        const int blockRow = lay.rows[r] >> 3;
        job.dst = k.plane.data() + r * stride;
        int n = 0;
        for (; r < lay.rows.size() && (lay.rows[r] >> 3) == blockRow; ++r, ++n) inBlock[n] = lay.rows[r] & 7;
        JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), array,
                                                           static_cast<JDIMENSION>(blockRow), 1, FALSE);
        job.blocks = rows[0];
        job.rowCount = n;
        if (!run(job)) return false;
    }
    return true;
}

// The windows and shuffles that take the samples at index[0] to index[cols - 1]
// to their columns; false, and no plan, where they would cost more than
// taking the columns one by one.
bool PlanShuffles(const int* index, std::size_t cols, SampleScratch::Shuffles& plan) {
    const std::size_t chunks = (cols + 15) / 16;
    plan.firstWindow.resize(chunks + 1);
    plan.windowAt.clear();
    int windows = 0;
    for (std::size_t k = 0; k < chunks; ++k) {
        const std::size_t end = std::min(cols, 16 * k + 16);
        const auto [low, high] = std::minmax_element(index + 16 * k, index + end);
        plan.firstWindow[k] = windows;
        windows += (*high - *low) / 32 + 1;
        // About one window per four columns costs what the columns one by one do.
        if (4 * static_cast<std::size_t>(windows) > cols + 15) return false;
        for (int at = *low; at <= *high; at += 32) plan.windowAt.push_back(at);
    }
    plan.firstWindow[chunks] = windows;
    plan.controls.assign(32 * static_cast<std::size_t>(windows), 0x80);
    for (std::size_t j = 0; j < cols; ++j) {
        const int first = plan.firstWindow[j / 16];
        const int q = index[j] - plan.windowAt[static_cast<std::size_t>(first)];
        // The window's half that holds the sample, at the column's place in the chunk.
        plan.controls[32 * static_cast<std::size_t>(first + q / 32) + 16 * static_cast<std::size_t>(q % 32 / 16) +
                      j % 16] = static_cast<std::uint8_t>(q % 16);
    }
    return true;
}

inline bool SameSampling(const ComponentPlan& a, const ComponentPlan& b) {
    return a.hr == b.hr && a.vr == b.vr && a.width == b.width && a.height == b.height && a.fancyH == b.fancyH &&
           a.fancyV == b.fancyV;
}

// The samples of one grid row on plane rows near and far (picture row p):
// those rows themselves without upsampling, otherwise the row upsampled into
// u. edgeAt: the picture's first and last sample, where their outer sides are
// read, or -1.
const std::uint8_t* UpsampledRow(const ComponentPlan& plan, const std::uint8_t* near, const std::uint8_t* far, int p,
                                 std::size_t width, const int edgeAt[2], std::uint8_t* u, const ReconstructPath& path) {
    if (plan.fancyH) {
        // Both ways the biases are 7 and 8 (of 16); horizontally alone 2 and
        // 1 (of 4), on four times the samples.
        const int biasRight = plan.fancyV ? 7 : 8, biasLeft = plan.fancyV ? 8 : 4;
        path.triangle(near, far, u, width, biasRight, biasLeft);
        for (int e = 0; e < 2; ++e)
            if (const int at = edgeAt[e]; at >= 0) {
                const int v = 3 * near[at] + far[at];
                u[2 * at + e] = static_cast<std::uint8_t>((4 * v + (e ? biasRight : biasLeft)) >> 4);
            }
        return u;
    }
    if (plan.fancyV) {
        const int bias = (p & 1) ? 2 : 1;
        for (std::size_t x = 0; x < width; ++x) u[x] = static_cast<std::uint8_t>((3 * near[x] + far[x] + bias) >> 2);
        return u;
    }
    return near;
}

// Rebuilds the grids' pixels from one plane per component that serves them all.
bool RebuildGrids(jpeg_decompress_struct& cinfo, jvirt_barray_control** arrays, const ComponentPlan* plans,
                  const SampleGrid* grids, int gridCount, SampleScratch& scratch, const ReconstructPath& path) {
    const int n = cinfo.num_components;
    // A component sampled as the one before it (the two chroma ones, as a
    // rule) is read alike: it shares that one's layout and column places.
    int layout[3];
    for (int c = 0; c < n; ++c) {
        layout[c] = c > 0 && SameSampling(plans[c], plans[c - 1]) ? layout[c - 1] : c;
        if (layout[c] == c)
            LayOutComponent(plans[c], grids, gridCount, cinfo.comp_info[c].width_in_blocks, scratch.components[c],
                            scratch.marks);
        if (!ReconstructComponent(cinfo, arrays[c], cinfo.comp_info[c], scratch.components[layout[c]],
                                  scratch.components[c], path.run))
            return false;
    }
    for (int g = 0; g < gridCount; ++g) {
        const SampleGrid& grid = grids[g];
        if (grid.rowCount <= 0 || grid.colCount <= 0) continue;
        const std::size_t cols = static_cast<std::size_t>(grid.colCount);
        // Per component: where each grid column lies in its plane row, or in
        // the row upsampled, twice as wide with triangle filtering.
        scratch.taps.resize(3 * cols);
        // Room for whole vectors of sixteen columns.
        const std::size_t lineStride = (cols + 15) & ~static_cast<std::size_t>(15);
        scratch.line.resize(3 * lineStride);
        bool shuffled[3] = {};
        int edgeAt[3][2];
        for (int c = 0; c < n; ++c) {
            const ComponentPlan& plan = plans[c];
            const SampleScratch::Component& k = scratch.components[c];
            const std::size_t width = 8 * scratch.components[layout[c]].blocks.size();
            if (plan.fancyH || plan.fancyV) scratch.components[c].upsampled.resize(2 * width + 64);
            edgeAt[c][0] = edgeAt[c][1] = -1;
            if (layout[c] != c) {
                edgeAt[c][0] = edgeAt[layout[c]][0];
                edgeAt[c][1] = edgeAt[layout[c]][1];
                continue;
            }
            int* index = scratch.taps.data() + static_cast<std::size_t>(c) * cols;
            for (std::size_t j = 0; j < cols; ++j) {
                int near, far;
                const int p = grid.cols[j];
                Taps(p, plan.hr, plan.fancyH, plan.width, near, far);
                const int nearAt = k.colOffset[static_cast<std::size_t>(near)];
                index[j] = plan.fancyH ? 2 * nearAt + (p & 1) : nearAt;
                if (plan.fancyH && far == near) edgeAt[c][p & 1] = nearAt;
            }
            shuffled[c] = path.shuffle && PlanShuffles(index, cols, scratch.components[c].shuffles);
        }
        int lastNear[3] = {-1, -1, -1}, lastFar[3] = {-1, -1, -1};
        for (int i = 0; i < grid.rowCount; ++i) {
            const int p = grid.rows[i];
            bool changed = false;
            const std::uint8_t* from[3] = {};
            for (int c = 0; c < n; ++c) {
                const ComponentPlan& plan = plans[c];
                const SampleScratch::Component& lay = scratch.components[layout[c]];
                SampleScratch::Component& k = scratch.components[c];
                int near, far;
                Taps(p, plan.vr, plan.fancyV, plan.height, near, far);
                // The same two rows as the grid row before give the same
                // samples: rows that differ tell the side of the row, and one
                // row rounds alike on both sides.
                if (near == lastNear[c] && far == lastFar[c]) continue;
                lastNear[c] = near;
                lastFar[c] = far;
                changed = true;
                from[c] = UpsampledRow(plan, k.plane.data() + lay.rowOffset[static_cast<std::size_t>(near)],
                                       k.plane.data() + lay.rowOffset[static_cast<std::size_t>(far)], p,
                                       8 * lay.blocks.size(), edgeAt[c], k.upsampled.data(), path);
            }
            // Components read alike (and so changed alike) in one pass.
            for (int c = 0; c < n; ++c) {
                if (!from[c]) continue;
                const int* index = scratch.taps.data() + static_cast<std::size_t>(layout[c]) * cols;
                std::uint8_t* o = scratch.line.data() + static_cast<std::size_t>(c) * lineStride;
                const std::uint8_t* f = from[c];
                if (shuffled[layout[c]]) {
                    path.shuffle(f, scratch.components[layout[c]].shuffles, o);
                } else if (c + 1 < n && layout[c + 1] == layout[c]) {
                    std::uint8_t* o1 = o + lineStride;
                    const std::uint8_t* f1 = from[++c];
                    for (std::size_t j = 0; j < cols; ++j) {
                        const int at = index[j];
                        o[j] = f[at];
                        o1[j] = f1[at];
                    }
                } else {
                    for (std::size_t j = 0; j < cols; ++j) o[j] = f[index[j]];
                }
            }
            const std::uint8_t* p0 = scratch.line.data();
            const std::uint8_t* p1 = p0 + lineStride;
            const std::uint8_t* p2 = p1 + lineStride;
            std::uint8_t* o = grid.dst + static_cast<std::size_t>(i) * grid.stride;
            if (!changed) {
                std::memcpy(o, o - grid.stride, 3 * cols);
            } else if (n == 1) {
                for (std::size_t j = 0; j < cols; ++j, o += 3) o[0] = o[1] = o[2] = p0[j];
            } else if (cinfo.jpeg_color_space == JCS_RGB) {
                for (std::size_t j = 0; j < cols; ++j, o += 3) {
                    o[0] = p2[j];
                    o[1] = p1[j];
                    o[2] = p0[j];
                }
            } else {
                path.ycc(p0, p1, p2, o, cols);
            }
        }
    }
    return true;
}

}  // namespace

bool SampledLayoutSupported(const jpeg_decompress_struct& cinfo) {
    ComponentPlan plans[3];
    return PlanComponents(cinfo, plans);
}

bool ReconstructSamples(jpeg_decompress_struct& cinfo, jvirt_barray_control** arrays, const SampleGrid* grids,
                        int gridCount, SampleScratch& scratch) {
    ComponentPlan plans[3];
    if (!PlanComponents(cinfo, plans)) return false;
    for (int c = 0; c < cinfo.num_components; ++c)
        if (!cinfo.comp_info[c].quant_table || static_cast<int>(cinfo.comp_info[c].downsampled_width) <= 0 ||
            static_cast<int>(cinfo.comp_info[c].downsampled_height) <= 0)
            return false;
    const ReconstructPath& path = CurrentPath();
    // Grids on a large picture share few blocks: each is rebuilt on its own
    // when that visits fewer blocks than one plane for them all.
    if (gridCount > 1) {
        const ComponentPlan& plan = plans[0];
        std::vector<std::size_t>& counts = scratch.blockCounts;
        counts.resize(2 * static_cast<std::size_t>(gridCount));
        const std::size_t rows =
            BlocksRead(grids, gridCount, true, plan.vr, plan.fancyV, plan.height, scratch.stamps, counts.data());
        const std::size_t cols = BlocksRead(grids, gridCount, false, plan.hr, plan.fancyH, plan.width, scratch.stamps,
                                            counts.data() + gridCount);
        std::size_t apart = 0;
        for (std::size_t g = 0; g < static_cast<std::size_t>(gridCount); ++g)
            apart += counts[g] * counts[static_cast<std::size_t>(gridCount) + g];
        if (apart < rows * cols) {
            for (int g = 0; g < gridCount; ++g)
                if (!RebuildGrids(cinfo, arrays, plans, grids + g, 1, scratch, path)) return false;
            return true;
        }
    }
    return RebuildGrids(cinfo, arrays, plans, grids, gridCount, scratch, path);
}

std::vector<std::string> SampledReconstructPaths() {
    std::vector<std::string> names;
    for (const ReconstructPath& p : Paths()) names.push_back(p.name);
    return names;
}

const char* SampledReconstructName() { return CurrentPath().name; }

bool SelectSampledReconstruct(const std::string& name) {
    for (const ReconstructPath& p : Paths())
        if (name.empty() ? &p == &DefaultPath() : name == p.name) {
            g_path.store(&p, std::memory_order_release);
            return true;
        }
    return false;
}

}  // namespace tessara
