// SPDX-License-Identifier: MIT
#include "engine/Signature.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imageio/PixelAccess.h"

namespace tessara {

SignatureBuilder::SignatureBuilder() : m_work(kWorkSize, kWorkSize) {
    m_work.Allocate(kWorkSize, kWorkSize, 0);
    std::memset(m_planes, 200, sizeof m_planes);
}

void SignatureBuilder::Build(const PixelImage& decoded, bool shapeFeatures, std::uint32_t* row) {
    Resample(decoded, m_work);
    BuildFromWorkingImage(shapeFeatures, row);
}

void SignatureBuilder::BuildFromWorkingImage(bool shapeFeatures, std::uint32_t* row) {
    SplitChannels();
    if (shapeFeatures) ApplyShapeFilters();
    AccumulateSignature(shapeFeatures, row);
}

void SignatureBuilder::SplitChannels() {
    for (int y = 0; y < kWorkSize; ++y) {
        for (int x = 0; x < kWorkSize; ++x) {
            const std::uint8_t* p = m_work.data + (y * kWorkSize + x) * 3;
            const int i = y * kWorkSize + x;
            m_planes[0][i] = p[2];
            m_planes[1][i] = p[1];
            m_planes[2][i] = p[0];
        }
    }
}

namespace {

// The fifth smallest of p[0..8] by a fixed network of min/max exchanges, so
// that it runs on sixteen pixels at once as well as on one.
template <class V, class Min, class Max>
inline V Median9(V* p, Min min, Max max) {
    auto sort = [&](int a, int b) {
        const V lo = min(p[a], p[b]);
        p[b] = max(p[a], p[b]);
        p[a] = lo;
    };
    sort(1, 2), sort(4, 5), sort(7, 8), sort(0, 1), sort(3, 4), sort(6, 7), sort(1, 2), sort(4, 5), sort(7, 8);
    sort(0, 3), sort(5, 8), sort(4, 7), sort(3, 6), sort(1, 4), sort(2, 5), sort(4, 7), sort(4, 2), sort(6, 4);
    sort(4, 2);
    return p[4];
}

// The 3x3 median of the interior pixels of one plane.
void MedianPlane(const std::uint8_t* src, std::uint8_t* med) {
    constexpr int S = kWorkSize;
    for (int y = 1; y < S - 1; ++y) {
#if defined(__SSE2__)
        // Sixteen pixels at a time; the last run overlaps the one before it.
        for (int x : {1, 17, 33, 47}) {
            __m128i v[9];
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    v[n++] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (y + dy) * S + x + dx));
            const __m128i m = Median9(v, [](__m128i a, __m128i b) { return _mm_min_epu8(a, b); },
                                      [](__m128i a, __m128i b) { return _mm_max_epu8(a, b); });
            _mm_storeu_si128(reinterpret_cast<__m128i*>(med + y * S + x), m);
        }
#else
        for (int x = 1; x < S - 1; ++x) {
            std::uint8_t v[9];
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v[n++] = src[(y + dy) * S + x + dx];
            med[y * S + x] = Median9(v, [](std::uint8_t a, std::uint8_t b) { return std::min(a, b); },
                                     [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
        }
#endif
    }
}

}  // namespace

void SignatureBuilder::ApplyShapeFilters() {
    constexpr int S = kWorkSize;
    for (int c = 0; c < 3; ++c) MedianPlane(m_planes[c], m_planes[3 + c]);
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* src = m_planes[3 + c];
        std::uint8_t* lap = m_planes[6 + c];
        for (int y = 1; y < S - 1; ++y) {
            for (int x = 1; x < S - 1; ++x) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) sum += src[(y + dy) * S + x + dx];
                const int v = 9 * src[y * S + x] - sum;  // 8 x centre - the eight neighbours
                lap[y * S + x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
}

namespace {

// Bit x set where a[x] == b[x], for the 64 pixels of a row.
inline std::uint64_t EqualMask(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 64; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))) << k;
    }
#else
    for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(a[k] == b[k]) << k;
#endif
    return mask;
}

// Adds the plane's share of the signature to out (bins v >> shift).
//
// Summed over every 2x2 window, each pixel adds the number of window pixels
// equal to it. That is, per pixel, the number of windows holding it, plus for
// each equal pair of pixels, 1 to each of the two for every window holding
// both: one window for a diagonal pair, and for a horizontal (vertical) pair
// the number of window rows (columns) that hold its row (column).
void AccumulatePlane(const std::uint8_t* plane, int shift, std::uint32_t* out) {
    constexpr int S = kWorkSize;
    // Four partial histograms of the pixel values, so that runs of equal
    // values do not chain their increments; folded into bins at the end.
    // Partial counts may wrap below zero: only their sum is used.
    std::uint32_t h[4][256];
    std::memset(h, 0, sizeof h);
    // Windows per pixel: 4 inside, 2 on the border, 1 in the corners.
    for (int i = 0; i < S * S; i += 4) {
        h[0][plane[i]] += 4;
        h[1][plane[i + 1]] += 4;
        h[2][plane[i + 2]] += 4;
        h[3][plane[i + 3]] += 4;
    }
    const std::uint8_t* last = plane + (S - 1) * S;
    for (int k = 0; k < S; ++k) {
        h[0][plane[k]] -= 2;
        h[1][last[k]] -= 2;
        h[2][plane[k * S]] -= 2;
        h[3][plane[k * S + S - 1]] -= 2;
    }
    h[0][plane[0]] += 1;
    h[1][plane[S - 1]] += 1;
    h[2][last[0]] += 1;
    h[3][last[S - 1]] += 1;
    auto span = [](int k) { return static_cast<std::uint32_t>((k > 0) + (k < S - 1)); };
    auto addPairs = [&](std::uint64_t mask, const std::uint8_t* r, std::uint32_t weight) {
        for (; mask; mask &= mask - 1) {
            const int x = __builtin_ctzll(mask);
            h[x & 3][r[x]] += weight;
        }
    };
    constexpr std::uint64_t kFirst63 = ~0ull >> 1;  // pixels 0..62 have a right-hand neighbour
    for (int y = 0; y < S; ++y) {
        const std::uint8_t* r = plane + y * S;
        // Horizontal pairs (x, x + 1), weighted by the windows holding their row.
        std::uint8_t next[64];
        std::memcpy(next, r + 1, 63);
        next[63] = 0;
        addPairs(EqualMask(r, next) & kFirst63, r, 2 * span(y));
        if (y == S - 1) break;
        const std::uint8_t* d = r + S;
        // Vertical pairs, weighted by the windows holding their column.
        for (std::uint64_t m = EqualMask(r, d); m; m &= m - 1) {
            const int x = __builtin_ctzll(m);
            h[x & 3][r[x]] += 2 * span(x);
        }
        // Diagonal pairs (x, y)-(x + 1, y + 1) and (x + 1, y)-(x, y + 1): one window each.
        std::uint8_t down1[64];
        std::memcpy(down1, d + 1, 63);
        down1[63] = 0;
        addPairs(EqualMask(r, down1) & kFirst63, r, 2);
        addPairs(EqualMask(next, d) & kFirst63, next, 2);
    }
    for (int v = 0; v < 256; ++v) out[v >> shift] += h[0][v] + h[1][v] + h[2][v] + h[3][v];
}

}  // namespace

void SignatureBuilder::AccumulateSignature(bool shapeFeatures, std::uint32_t* row) const {
    for (int p = 0; p < 3; ++p) AccumulatePlane(m_planes[p], 2, row + p * kPlaneCounters);
    if (shapeFeatures)
        for (int p = 0; p < 3; ++p) AccumulatePlane(m_planes[6 + p], 1, row + p * kPlaneCounters);
}

int BinDistance(const std::uint32_t* si, const std::uint32_t* sj, int c, int d) {
    int sum = 0;
    for (int p = 0; p < 3; ++p)
        sum += std::abs(static_cast<int>(si[p * kPlaneCounters + c]) - static_cast<int>(sj[p * kPlaneCounters + d]));
    return sum;
}

int PairDistance(const std::uint32_t* si, const std::uint32_t* sj) {
    const int base = BinDistance(si, sj, 0, 0) + BinDistance(si, sj, 1, 1) + BinDistance(si, sj, 62, 62) +
                     BinDistance(si, sj, 63, 63);
    static constexpr int kAlign[4][2] = {{0, 2}, {1, 1}, {2, 0}, {3, -1}};
    int best = INT_MAX;
    for (const auto& a : kAlign) {
        int total = base;
        for (int m = a[0]; m < a[0] + 60; ++m) total += BinDistance(si, sj, m, m + a[1]);
        if (total < best) best = total;
    }
    return best;
}

int MatchRate(int distance) {
    const double a = distance * (1.0 / 381024.0) * 100.0;
    double r = 100.0 - (2.0 / 3.0) * (a * a);
    if (r < 0) r = 0;
    return static_cast<int>(r * 100.0);
}

int ThresholdDistance(int threshold) {
    if (threshold <= 0) return INT_MAX;
    // MatchRate falls as the distance grows: the first distance below the threshold.
    int lo = 0, hi = kZeroRateDistance;
    if (ReachesThreshold(MatchRate(hi), threshold)) return INT_MAX;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (ReachesThreshold(MatchRate(mid), threshold)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace tessara
