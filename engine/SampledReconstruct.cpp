// SPDX-License-Identifier: MIT
#include "engine/SampledReconstruct.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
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
    std::int32_t kmat[8][8];  // [output][input]
#if defined(__SSE2__)
    // The same, in pairs for multiply-adds: pass1Pairs[row][p] holds the
    // weights of inputs 2p and 2p+1 (every weight fits in 16 bits);
    // pass2Pairs[p][half] the weights of inputs 2p and 2p+1 for the outputs
    // 4 * half to 4 * half + 3.
    std::int32_t pass1Pairs[8][4];
    __m128i pass2Pairs[4][2];
#endif
    int crR[256], cbB[256];
    std::int32_t crG[256], cbG[256];
    Tables() {
        for (int j = 0; j < 8; ++j) {
            long long in[8] = {}, out[8];
            in[j] = 1;
            Pass(in, out);
            for (int i = 0; i < 8; ++i) kmat[i][j] = static_cast<std::int32_t>(out[i]);
        }
#if defined(__SSE2__)
        auto half = [](std::int32_t v) { return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)); };
        for (int i = 0; i < 8; ++i)
            for (int p = 0; p < 4; ++p)
                pass1Pairs[i][p] = static_cast<std::int32_t>(half(kmat[i][2 * p]) | (half(kmat[i][2 * p + 1]) << 16));
        for (int p = 0; p < 4; ++p)
            for (int h = 0; h < 2; ++h) {
                alignas(16) std::int16_t v[8];
                for (int c = 0; c < 4; ++c) {
                    v[2 * c] = static_cast<std::int16_t>(kmat[4 * h + c][2 * p]);
                    v[2 * c + 1] = static_cast<std::int16_t>(kmat[4 * h + c][2 * p + 1]);
                }
                pass2Pairs[p][h] = _mm_load_si128(reinterpret_cast<const __m128i*>(v));
            }
#endif
        constexpr int kScale = 16;
        constexpr long long kHalf = 1LL << (kScale - 1);
        auto fix = [](double v) { return static_cast<long long>(v * (1L << kScale) + 0.5); };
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

// How a component's samples become picture samples along one axis.
struct Tap {
    int near, far;  // component samples; far == near where the edge rule keeps one sample
    int bias;
};

struct ComponentPlan {
    bool fancyH = false, fancyV = false;
    int hr = 1, vr = 1;
    int width = 0, height = 0;  // downsampled size
};

// The picture's samples of one component on the grid, one byte each.
class ComponentSampler {
public:
    ComponentSampler(jpeg_decompress_struct& cinfo, jvirt_barray_ptr array, const jpeg_component_info& comp,
                     const ComponentPlan& plan)
        : m_cinfo(cinfo), m_array(array), m_plan(plan) {
        for (int k = 0; k < 64; ++k) {
            m_quant16[k] = static_cast<std::int16_t>(comp.quant_table->quantval[k]);
            m_quant[k] = m_quant16[k];
        }
    }

    // Writes rowCount x colCount samples to out; false when a block is out of bounds.
    bool Sample(const SampleGrid& grid, std::uint8_t* out) {
        m_rowTaps.resize(static_cast<std::size_t>(grid.rowCount));
        m_colTaps.resize(static_cast<std::size_t>(grid.colCount));
        MakeTaps(grid.rows, grid.rowCount, m_plan.vr, m_plan.fancyV, m_plan.height, m_plan.fancyH && m_plan.fancyV,
                 m_rowTaps, m_uRows);
        MakeTaps(grid.cols, grid.colCount, m_plan.hr, m_plan.fancyH, m_plan.width, m_plan.fancyH && m_plan.fancyV,
                 m_colTaps, m_uCols);
        // Tap positions become indexes into the unique lists.
        Index(m_rowTaps, m_uRows);
        Index(m_colTaps, m_uCols);
        const std::size_t nc = m_uCols.size();
        m_samples.assign(m_uRows.size() * nc, 0);
        if (!Reconstruct()) return false;
        const std::uint8_t* s = m_samples.data();
        for (int i = 0; i < grid.rowCount; ++i) {
            const Tap& rt = m_rowTaps[static_cast<std::size_t>(i)];
            const std::uint8_t* r0 = s + static_cast<std::size_t>(rt.near) * nc;
            const std::uint8_t* r1 = s + static_cast<std::size_t>(rt.far) * nc;
            std::uint8_t* o = out + static_cast<std::size_t>(i) * static_cast<std::size_t>(grid.colCount);
            if (m_plan.fancyH && m_plan.fancyV) {
                for (int j = 0; j < grid.colCount; ++j) {
                    const Tap& ct = m_colTaps[static_cast<std::size_t>(j)];
                    const int nearSum = 3 * r0[ct.near] + r1[ct.near];
                    const int farSum = 3 * r0[ct.far] + r1[ct.far];
                    o[j] = static_cast<std::uint8_t>((3 * nearSum + farSum + ct.bias) >> 4);
                }
            } else if (m_plan.fancyH) {
                for (int j = 0; j < grid.colCount; ++j) {
                    const Tap& ct = m_colTaps[static_cast<std::size_t>(j)];
                    o[j] = static_cast<std::uint8_t>((3 * r0[ct.near] + r0[ct.far] + ct.bias) >> 2);
                }
            } else if (m_plan.fancyV) {
                for (int j = 0; j < grid.colCount; ++j) {
                    const Tap& ct = m_colTaps[static_cast<std::size_t>(j)];
                    o[j] = static_cast<std::uint8_t>((3 * r0[ct.near] + r1[ct.near] + rt.bias) >> 2);
                }
            } else {
                for (int j = 0; j < grid.colCount; ++j) o[j] = r0[m_colTaps[static_cast<std::size_t>(j)].near];
            }
        }
        return true;
    }

private:
    // Triangle filtering: picture sample p lies between component samples
    // p / 2 (weight 3) and its neighbour on p's side (weight 1). Across the
    // picture the neighbour beyond the first or last sample is that sample
    // itself. Horizontally in both-ways filtering the biases are 8 and 7 (of
    // 16), otherwise 1 and 2 (of 4); the vertical bias of both-ways filtering
    // is taken by the horizontal step.
    static void MakeTaps(const int* pos, int count, int ratio, bool fancy, int size, bool both,
                         std::vector<Tap>& taps, std::vector<int>& unique) {
        unique.clear();
        for (int k = 0; k < count; ++k) {
            const int p = pos[k];
            Tap& t = taps[static_cast<std::size_t>(k)];
            if (fancy) {
                t.near = p >> 1;
                const bool odd = (p & 1) != 0;
                t.far = odd ? std::min(t.near + 1, size - 1) : std::max(t.near - 1, 0);
                t.bias = both ? (odd ? 7 : 8) : (odd ? 2 : 1);
            } else {
                t.near = t.far = p / ratio;
                t.bias = 0;
            }
            unique.push_back(t.near);
            unique.push_back(t.far);
        }
        std::sort(unique.begin(), unique.end());
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    }

    static void Index(std::vector<Tap>& taps, const std::vector<int>& unique) {
        for (Tap& t : taps) {
            t.near = static_cast<int>(std::lower_bound(unique.begin(), unique.end(), t.near) - unique.begin());
            t.far = static_cast<int>(std::lower_bound(unique.begin(), unique.end(), t.far) - unique.begin());
        }
    }

    // The samples at every unique row x unique column, block by block.
    bool Reconstruct() {
        const std::size_t nr = m_uRows.size(), nc = m_uCols.size();
        for (std::size_t r = 0; r < nr;) {
            const int blockRow = m_uRows[r] >> 3;
            std::size_t rEnd = r;
            while (rEnd < nr && (m_uRows[rEnd] >> 3) == blockRow) ++rEnd;
            JBLOCKARRAY rows = (*m_cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&m_cinfo), m_array,
                                                                 static_cast<JDIMENSION>(blockRow), 1, FALSE);
            for (std::size_t c = 0; c < nc;) {
                const int blockCol = m_uCols[c] >> 3;
                std::size_t cEnd = c;
                while (cEnd < nc && (m_uCols[cEnd] >> 3) == blockCol) ++cEnd;
                if (!Block(rows[0][blockCol], r, rEnd, c, cEnd)) return false;
                c = cEnd;
            }
            r = rEnd;
        }
        return true;
    }

    // The samples of one block at unique rows [r0, r1) and columns [c0, c1).
    bool Block(const JCOEF* block, std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) {
        // The coefficient rows that hold a value, and the columns up to the last one that does.
        unsigned rowsUsed = 0;
        std::uint64_t any[2] = {0, 0};
        for (int u = 0; u < 8; ++u) {
            std::uint64_t bits[2];
            std::memcpy(bits, block + 8 * u, sizeof bits);
            if ((bits[0] | bits[1]) == 0) continue;
            rowsUsed |= 1u << u;
            any[0] |= bits[0];
            any[1] |= bits[1];
        }
        const int width = any[1] ? 5 + (63 - __builtin_clzll(any[1])) / 16
                                 : (any[0] ? 1 + (63 - __builtin_clzll(any[0])) / 16 : 1);
        const std::size_t nc = m_uCols.size();
        if (rowsUsed <= 1 && width == 1) {
            // Only the DC value: the block is flat. The first pass gives four
            // times the dequantised value, the second rounds it down by 32.
            const std::int32_t d = static_cast<std::int32_t>(block[0]) * m_quant[0];
            const std::int32_t w = 4 * d;
            if (w > kMaxPass1 || w < -kMaxPass1) return false;
            const int v = (w + 16) >> 5;
            if (v < kMinPass2 || v > kMaxPass2) return false;
            for (std::size_t r = r0; r < r1; ++r) std::memset(m_samples.data() + r * nc + c0, Clamp(v + 128), c1 - c0);
            return true;
        }
#if defined(__SSE2__)
        return BlockSse2(block, rowsUsed, width, r0, r1, c0, c1);
#else
        return BlockPlain(block, rowsUsed, width, r0, r1, c0, c1);
#endif
    }

#if defined(__SSE2__)
    bool BlockSse2(const JCOEF* block, unsigned rowsUsed, int width, std::size_t r0, std::size_t r1, std::size_t c0,
                   std::size_t c1) {
        const Tables& t = TheTables();
        const __m128i zero = _mm_setzero_si128();
        const __m128i maxD = _mm_set1_epi32(kMaxDequantised), minD = _mm_set1_epi32(-kMaxDequantised);
        __m128i bad = zero;
        __m128i d[8];
        for (int u = 0; u < 8; ++u) {
            if (!(rowsUsed & (1u << u))) {
                d[u] = zero;
                continue;
            }
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * u));
            const __m128i q = _mm_load_si128(reinterpret_cast<const __m128i*>(m_quant16 + 8 * u));
            const __m128i lo = _mm_mullo_epi16(c, q), hi = _mm_mulhi_epi16(c, q);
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
        const __m128i maxW = _mm_set1_epi32(kMaxPass1), minW = _mm_set1_epi32(-kMaxPass1);
        const __m128i maxV = _mm_set1_epi32(kMaxPass2), minV = _mm_set1_epi32(kMinPass2);
        const __m128i round1 = _mm_set1_epi32(1 << (kConstBits - kPass1Bits - 1));
        const __m128i round2 = _mm_set1_epi32((1 << (kConstBits + kPass1Bits + 2)) + (128 << (kConstBits + kPass1Bits + 3)));
        const int widthPairs = (width + 1) / 2;
        const std::size_t nc = m_uCols.size();
        for (std::size_t r = r0; r < r1; ++r) {
            const int row = m_uRows[r] & 7;
            __m128i a0 = round1, a1 = round1;
            for (unsigned left = pairs; left; left &= left - 1) {
                const int p = __builtin_ctz(left);
                const __m128i m = _mm_set1_epi32(t.pass1Pairs[row][p]);
                a0 = _mm_add_epi32(a0, _mm_madd_epi16(lowPair[p], m));
                a1 = _mm_add_epi32(a1, _mm_madd_epi16(highPair[p], m));
            }
            a0 = _mm_srai_epi32(a0, kConstBits - kPass1Bits);
            a1 = _mm_srai_epi32(a1, kConstBits - kPass1Bits);
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(a0, maxW), _mm_cmplt_epi32(a0, minW)));
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(a1, maxW), _mm_cmplt_epi32(a1, minW)));
            const __m128i w = _mm_packs_epi32(a0, a1);
            // Second pass: all eight columns of the row, centred on 128.
            __m128i o0 = round2, o1 = round2;
            for (int p = 0; p < widthPairs; ++p) {
                const __m128i wp = BroadcastPair(w, p);
                o0 = _mm_add_epi32(o0, _mm_madd_epi16(t.pass2Pairs[p][0], wp));
                o1 = _mm_add_epi32(o1, _mm_madd_epi16(t.pass2Pairs[p][1], wp));
            }
            o0 = _mm_srai_epi32(o0, kConstBits + kPass1Bits + 3);
            o1 = _mm_srai_epi32(o1, kConstBits + kPass1Bits + 3);
            const __m128i c128 = _mm_set1_epi32(128);
            const __m128i v0 = _mm_sub_epi32(o0, c128), v1 = _mm_sub_epi32(o1, c128);
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(v0, maxV), _mm_cmplt_epi32(v0, minV)));
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(v1, maxV), _mm_cmplt_epi32(v1, minV)));
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(o0, o1), zero);
            alignas(16) std::uint8_t px[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(px), bytes);
            std::uint8_t* out = m_samples.data() + r * nc;
            for (std::size_t c = c0; c < c1; ++c) out[c] = px[m_uCols[c] & 7];
        }
        return _mm_movemask_epi8(bad) == 0;
    }

    static __m128i BroadcastPair(__m128i w, int p) {
        switch (p) {
        case 0: return _mm_shuffle_epi32(w, 0x00);
        case 1: return _mm_shuffle_epi32(w, 0x55);
        case 2: return _mm_shuffle_epi32(w, 0xAA);
        default: return _mm_shuffle_epi32(w, 0xFF);
        }
    }
#endif

    bool BlockPlain(const JCOEF* block, unsigned rowsUsed, int width, std::size_t r0, std::size_t r1, std::size_t c0,
                    std::size_t c1) {
        const Tables& t = TheTables();
        // The dequantised coefficients of the rows that hold a value.
        std::int32_t in[8][8];
        int peak = 0;
        for (unsigned used = rowsUsed; used; used &= used - 1) {
            const int u = __builtin_ctz(used);
            for (int k = 0; k < width; ++k) {
                const std::int32_t d = static_cast<std::int32_t>(block[8 * u + k]) * m_quant[8 * u + k];
                peak = std::max(peak, d < 0 ? -d : d);
                in[u][k] = d;
            }
        }
        if (peak > kMaxDequantised) return false;
        constexpr int kShift1 = kConstBits - kPass1Bits;
        constexpr int kShift2 = kConstBits + kPass1Bits + 3;
        const std::size_t nc = m_uCols.size();
        for (std::size_t r = r0; r < r1; ++r) {
            // First pass (columns) at this row: coefficient row u adds kmat[row][u] times its values.
            const std::int32_t* m = t.kmat[m_uRows[r] & 7];
            std::int32_t w[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (unsigned used = rowsUsed; used; used &= used - 1) {
                const int u = __builtin_ctz(used);
                for (int k = 0; k < width; ++k) w[k] += m[u] * in[u][k];
            }
            for (int k = 0; k < width; ++k) {
                w[k] = (w[k] + (1 << (kShift1 - 1))) >> kShift1;
                if (w[k] > kMaxPass1 || w[k] < -kMaxPass1) return false;
            }
            // Second pass (rows), only at the columns read.
            std::uint8_t* out = m_samples.data() + r * nc;
            for (std::size_t c = c0; c < c1; ++c) {
                const std::int32_t* mc = t.kmat[m_uCols[c] & 7];
                std::int32_t acc = 1 << (kShift2 - 1);
                for (int k = 0; k < width; ++k) acc += mc[k] * w[k];
                const int v = acc >> kShift2;
                if (v < kMinPass2 || v > kMaxPass2) return false;
                out[c] = Clamp(v + 128);
            }
        }
        return true;
    }

    jpeg_decompress_struct& m_cinfo;
    jvirt_barray_ptr m_array;
    ComponentPlan m_plan;
    std::int32_t m_quant[64];
    alignas(16) std::int16_t m_quant16[64];  // as the library's multiplier table holds them
    std::vector<Tap> m_rowTaps, m_colTaps;
    std::vector<int> m_uRows, m_uCols;
    std::vector<std::uint8_t> m_samples;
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

}  // namespace

bool SampledLayoutSupported(const jpeg_decompress_struct& cinfo) {
    ComponentPlan plans[3];
    return PlanComponents(cinfo, plans);
}

bool ReconstructSamples(jpeg_decompress_struct& cinfo, jvirt_barray_control** arrays, const SampleGrid* grids,
                        int gridCount, std::vector<std::uint8_t>& scratch) {
    ComponentPlan plans[3];
    if (!PlanComponents(cinfo, plans)) return false;
    const int n = cinfo.num_components;
    for (int c = 0; c < n; ++c)
        if (!cinfo.comp_info[c].quant_table || static_cast<int>(cinfo.comp_info[c].downsampled_width) <= 0 ||
            static_cast<int>(cinfo.comp_info[c].downsampled_height) <= 0)
            return false;
    const Tables& t = TheTables();
    for (int g = 0; g < gridCount; ++g) {
        const SampleGrid& grid = grids[g];
        if (grid.rowCount <= 0 || grid.colCount <= 0) continue;
        const std::size_t plane = static_cast<std::size_t>(grid.rowCount) * static_cast<std::size_t>(grid.colCount);
        scratch.resize(plane * static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            ComponentSampler sampler(cinfo, arrays[c], cinfo.comp_info[c], plans[c]);
            if (!sampler.Sample(grid, scratch.data() + plane * static_cast<std::size_t>(c))) return false;
        }
        const std::uint8_t* p0 = scratch.data();
        const std::uint8_t* p1 = p0 + plane;
        const std::uint8_t* p2 = p1 + plane;
        for (int i = 0; i < grid.rowCount; ++i) {
            std::uint8_t* o = grid.dst + static_cast<std::size_t>(i) * grid.stride;
            const std::size_t base = static_cast<std::size_t>(i) * static_cast<std::size_t>(grid.colCount);
            for (int j = 0; j < grid.colCount; ++j, o += 3) {
                const std::size_t k = base + static_cast<std::size_t>(j);
                if (n == 1) {
                    o[0] = o[1] = o[2] = p0[k];
                } else if (cinfo.jpeg_color_space == JCS_RGB) {
                    o[0] = p2[k];
                    o[1] = p1[k];
                    o[2] = p0[k];
                } else {
                    const int y = p0[k], cb = p1[k], cr = p2[k];
                    o[0] = Clamp(y + t.cbB[cb]);
                    o[1] = Clamp(y + ((t.cbG[cb] + t.crG[cr]) >> 16));
                    o[2] = Clamp(y + t.crR[cr]);
                }
            }
        }
    }
    return true;
}

}  // namespace tessara
