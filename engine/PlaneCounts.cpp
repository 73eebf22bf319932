// SPDX-License-Identifier: MIT
#include "engine/PlaneCounts.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessara {

namespace {

constexpr int S = 64;

// Summed over every 2x2 window, each pixel adds the number of window pixels
// equal to it: per pixel, the number of windows holding it, plus for each
// equal pair of pixels, 1 to each of the two for every window holding both.
// So every pixel gets a weight, its windows plus twice those of each equal
// pair it is the upper (or left) pixel of, with its right, lower, lower right
// and lower left neighbour, and the plane's share is the weighted histogram of
// its values. A weight is at most 4 + 4 + 4 + 2 + 2.
//
// The weights of a pixel's windows and pairs depend only on whether it lies
// on the first, a middle or the last row, and on its column.
struct RowWeights {
    alignas(16) std::uint8_t windows[S];
    alignas(16) std::uint8_t right[S];
    alignas(16) std::uint8_t down[S];
    alignas(16) std::uint8_t downRight[S];
    alignas(16) std::uint8_t downLeft[S];
};

constexpr int Span(int k) { return (k > 0) + (k < S - 1); }  // windows along one axis

constexpr RowWeights MakeRowWeights(int y) {
    RowWeights w{};
    const bool last = y == S - 1;
    for (int x = 0; x < S; ++x) {
        w.windows[x] = static_cast<std::uint8_t>(Span(x) * Span(y));
        w.right[x] = static_cast<std::uint8_t>(x < S - 1 ? 2 * Span(y) : 0);
        w.down[x] = static_cast<std::uint8_t>(last ? 0 : 2 * Span(x));
        w.downRight[x] = static_cast<std::uint8_t>(!last && x < S - 1 ? 2 : 0);
        w.downLeft[x] = static_cast<std::uint8_t>(!last && x > 0 ? 2 : 0);
    }
    return w;
}

constexpr RowWeights kRowWeights[3] = {MakeRowWeights(0), MakeRowWeights(1), MakeRowWeights(S - 1)};

const RowWeights& WeightsOfRow(int y) { return kRowWeights[y == 0 ? 0 : (y == S - 1 ? 2 : 1)]; }

// The weights of row r's pixels; d is the row below (r itself on the last
// row, where every pair weight below is 0).
inline void PixelWeightsPlain(const std::uint8_t* r, const std::uint8_t* d, const RowWeights& c, std::uint8_t* w) {
    for (int x = 0; x < S; ++x) {
        const std::uint8_t v = r[x];
        // The bytes read past the row's ends (d[-1], the last of row r, and
        // r[64], d[64]) have weight 0.
        w[x] = static_cast<std::uint8_t>(c.windows[x] + (v == r[x + 1] ? c.right[x] : 0) + (v == d[x] ? c.down[x] : 0) +
                                         (v == d[x + 1] ? c.downRight[x] : 0) +
                                         (v == d[x - 1] ? c.downLeft[x] : 0));
    }
}

#if defined(__SSE2__)
inline void PixelWeightsSse2(const std::uint8_t* r, const std::uint8_t* d, const RowWeights& c, std::uint8_t* w) {
    auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto weights = [&](const std::uint8_t* a) { return _mm_load_si128(reinterpret_cast<const __m128i*>(a)); };
    for (int x = 0; x < S; x += 16) {
        const __m128i v = load(r + x);
        __m128i sum = weights(c.windows + x);
        sum = _mm_add_epi8(sum, _mm_and_si128(_mm_cmpeq_epi8(v, load(r + x + 1)), weights(c.right + x)));
        sum = _mm_add_epi8(sum, _mm_and_si128(_mm_cmpeq_epi8(v, load(d + x)), weights(c.down + x)));
        sum = _mm_add_epi8(sum, _mm_and_si128(_mm_cmpeq_epi8(v, load(d + x + 1)), weights(c.downRight + x)));
        sum = _mm_add_epi8(sum, _mm_and_si128(_mm_cmpeq_epi8(v, load(d + x - 1)), weights(c.downLeft + x)));
        _mm_store_si128(reinterpret_cast<__m128i*>(w + x), sum);
    }
}
#endif

#if defined(__SSE2__)
// out[v >> shift] += the four histograms' sum at v, sixteen values at a time.
// Every bin's total fits 16 bits, as every value's does.
void FoldSse2(const std::uint16_t (*h)[256], int shift, std::uint32_t* out) {
    auto load = [](const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto add = [](std::uint32_t* o, __m128i v) {
        __m128i* p = reinterpret_cast<__m128i*>(o);
        _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), v));
    };
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi32(0xFFFF);
    for (int v = 0; v < 256; v += 16) {
        __m128i sum[2];
        for (int k = 0; k < 2; ++k) {
            const int at = v + 8 * k;
            sum[k] = _mm_add_epi16(_mm_add_epi16(load(h[0] + at), load(h[1] + at)), _mm_add_epi16(load(h[2] + at), load(h[3] + at)));
        }
        if (shift == 0) {
            for (int k = 0; k < 2; ++k) {
                add(out + v + 8 * k, _mm_unpacklo_epi16(sum[k], zero));
                add(out + v + 8 * k + 4, _mm_unpackhi_epi16(sum[k], zero));
            }
            continue;
        }
        // Sums of the pairs of values, then of the quadruples.
        const __m128i pairs0 = _mm_add_epi32(_mm_and_si128(sum[0], low), _mm_srli_epi32(sum[0], 16));
        const __m128i pairs1 = _mm_add_epi32(_mm_and_si128(sum[1], low), _mm_srli_epi32(sum[1], 16));
        if (shift == 1) {
            add(out + v / 2, pairs0);
            add(out + v / 2 + 4, pairs1);
            continue;
        }
        const __m128 a = _mm_castsi128_ps(pairs0), b = _mm_castsi128_ps(pairs1);
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        add(out + v / 4, _mm_add_epi32(even, odd));
    }
}
#endif

template <bool kVector>
void Accumulate(const std::uint8_t* plane, int shift, std::uint32_t* out) {
    // Four partial histograms, so that runs of equal values do not chain
    // their increments. No value's total exceeds 63 x 63 x 16, so 16 bits
    // hold every partial sum and their sum.
    std::uint16_t h[4][256];
    std::memset(h, 0, sizeof h);
    alignas(16) std::uint8_t w[S];
    for (int y = 0; y < S; ++y) {
        const std::uint8_t* r = plane + y * S;
        const std::uint8_t* d = y < S - 1 ? r + S : r;
#if defined(__SSE2__)
        if constexpr (kVector) {
            PixelWeightsSse2(r, d, WeightsOfRow(y), w);
        } else {
            PixelWeightsPlain(r, d, WeightsOfRow(y), w);
        }
#else
        PixelWeightsPlain(r, d, WeightsOfRow(y), w);
#endif
        for (int x = 0; x < S; x += 4) {
            h[0][r[x]] = static_cast<std::uint16_t>(h[0][r[x]] + w[x]);
            h[1][r[x + 1]] = static_cast<std::uint16_t>(h[1][r[x + 1]] + w[x + 1]);
            h[2][r[x + 2]] = static_cast<std::uint16_t>(h[2][r[x + 2]] + w[x + 2]);
            h[3][r[x + 3]] = static_cast<std::uint16_t>(h[3][r[x + 3]] + w[x + 3]);
        }
    }
#if defined(__SSE2__)
    if constexpr (kVector) {
        FoldSse2(h, shift, out);
        return;
    }
#endif
    for (int v = 0; v < 256; ++v) out[v >> shift] += static_cast<std::uint32_t>(h[0][v] + h[1][v] + h[2][v] + h[3][v]);
}

}  // namespace

void AccumulatePlane(const std::uint8_t* plane, int shift, std::uint32_t* out) { Accumulate<true>(plane, shift, out); }

void AccumulatePlanePlain(const std::uint8_t* plane, int shift, std::uint32_t* out) {
    Accumulate<false>(plane, shift, out);
}

}  // namespace tessara
