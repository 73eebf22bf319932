// SPDX-License-Identifier: MIT
#include "engine/Signature.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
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

namespace {

void SplitPlain(const std::uint8_t* bgr, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue) {
    for (int i = 0; i < kWorkSize * kWorkSize; ++i) {
        red[i] = bgr[3 * i + 2];
        green[i] = bgr[3 * i + 1];
        blue[i] = bgr[3 * i];
    }
}

#if defined(__SSE2__)
// Byte shuffles that take channel c of sixteen pixels out of the part'th 16
// of their 48 bytes (0x80: from another part).
struct SplitShuffles {
    alignas(16) std::uint8_t index[3][3][16];
};

constexpr SplitShuffles MakeSplitShuffles() {
    SplitShuffles s{};
    for (int c = 0; c < 3; ++c)
        for (int part = 0; part < 3; ++part)
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + c - 16 * part;
                s.index[c][part][i] = static_cast<std::uint8_t>(at >= 0 && at < 16 ? at : 0x80);
            }
    return s;
}

constexpr SplitShuffles kSplitShuffles = MakeSplitShuffles();

__attribute__((target("ssse3"))) void SplitSsse3(const std::uint8_t* bgr, std::uint8_t* red, std::uint8_t* green,
                                                 std::uint8_t* blue) {
    __m128i shuffle[3][3];
    for (int c = 0; c < 3; ++c)
        for (int part = 0; part < 3; ++part)
            shuffle[c][part] = _mm_load_si128(reinterpret_cast<const __m128i*>(kSplitShuffles.index[c][part]));
    std::uint8_t* planes[3] = {blue, green, red};
    for (int i = 0; i < kWorkSize * kWorkSize; i += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(bgr + 3 * i);
        const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1), d = _mm_loadu_si128(p + 2);
        for (int c = 0; c < 3; ++c) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, shuffle[c][0]), _mm_shuffle_epi8(b, shuffle[c][1])),
                                           _mm_shuffle_epi8(d, shuffle[c][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + i), v);
        }
    }
}

bool HasSsse3() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has;
}
#endif

}  // namespace

void SignatureBuilder::SplitChannels() {
#if defined(__SSE2__)
    if (HasSsse3()) {
        SplitSsse3(m_work.data, m_planes[0], m_planes[1], m_planes[2]);
        return;
    }
#endif
    SplitPlain(m_work.data, m_planes[0], m_planes[1], m_planes[2]);
}

namespace {

#if !defined(__SSE2__)
// The fifth smallest of p[0..8] by a fixed network of min/max exchanges.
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
#endif

#if defined(__SSE2__)
inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// The middle one of three.
inline __m128i Middle(__m128i a, __m128i b, __m128i c) {
    return _mm_max_epu8(_mm_min_epu8(a, b), _mm_min_epu8(_mm_max_epu8(a, b), c));
}

// The 3x3 median of the interior pixels of one plane, sixteen at a time. The
// three pixels of each column are sorted once a row; the median of the nine
// is then the middle of the largest of the three columns' smallest, the
// middle of their middles and the smallest of their largest. The last run of
// sixteen overlaps the one before it.
void MedianPlane(const std::uint8_t* src, std::uint8_t* med) {
    constexpr int S = kWorkSize;
    alignas(16) std::uint8_t low[S], mid[S], high[S];
    for (int y = 1; y < S - 1; ++y) {
        for (int x = 0; x < S; x += 16) {
            const __m128i a = Load16(src + (y - 1) * S + x), b = Load16(src + y * S + x), c = Load16(src + (y + 1) * S + x);
            const __m128i lowAB = _mm_min_epu8(a, b), highAB = _mm_max_epu8(a, b);
            const __m128i other = _mm_min_epu8(highAB, c);
            Store16(low + x, _mm_min_epu8(lowAB, other));
            Store16(mid + x, _mm_max_epu8(lowAB, other));
            Store16(high + x, _mm_max_epu8(highAB, c));
        }
        for (int x : {1, 17, 33, 47}) {
            const __m128i lows = _mm_max_epu8(_mm_max_epu8(Load16(low + x - 1), Load16(low + x)), Load16(low + x + 1));
            const __m128i mids = Middle(Load16(mid + x - 1), Load16(mid + x), Load16(mid + x + 1));
            const __m128i highs = _mm_min_epu8(_mm_min_epu8(Load16(high + x - 1), Load16(high + x)), Load16(high + x + 1));
            Store16(med + y * S + x, Middle(lows, mids, highs));
        }
    }
}

// The 3x3 Laplacian of the interior pixels of one plane, saturated to 0..255:
// sums of each column's three pixels, then of three columns, in 16-bit lanes
// (|value| <= 2040); the signed-to-unsigned pack saturates. The last run of
// sixteen overlaps the one before it.
void LaplacianPlane(const std::uint8_t* src, std::uint8_t* lap) {
    constexpr int S = kWorkSize;
    const __m128i zero = _mm_setzero_si128();
    alignas(16) std::uint16_t column[S];
    for (int y = 1; y < S - 1; ++y) {
        for (int x = 0; x < S; x += 16) {
            const __m128i a = Load16(src + (y - 1) * S + x), b = Load16(src + y * S + x), c = Load16(src + (y + 1) * S + x);
            Store16(column + x, _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                              _mm_unpacklo_epi8(c, zero)));
            Store16(column + x + 8, _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                                  _mm_unpackhi_epi8(c, zero)));
        }
        for (int x : {1, 17, 33, 47}) {
            const __m128i centre = Load16(src + y * S + x);
            __m128i v[2];
            for (int h = 0; h < 2; ++h) {
                const std::uint16_t* at = column + x + 8 * h;
                const __m128i nine = _mm_add_epi16(_mm_add_epi16(Load16(at - 1), Load16(at)), Load16(at + 1));
                const __m128i c = h == 0 ? _mm_unpacklo_epi8(centre, zero) : _mm_unpackhi_epi8(centre, zero);
                // 9 x centre - the nine: 8 x centre - the eight neighbours.
                v[h] = _mm_sub_epi16(_mm_add_epi16(_mm_slli_epi16(c, 3), c), nine);
            }
            Store16(lap + y * S + x, _mm_packus_epi16(v[0], v[1]));
        }
    }
}
#else
// The 3x3 median of the interior pixels of one plane.
void MedianPlane(const std::uint8_t* src, std::uint8_t* med) {
    constexpr int S = kWorkSize;
    for (int y = 1; y < S - 1; ++y)
        for (int x = 1; x < S - 1; ++x) {
            std::uint8_t v[9];
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v[n++] = src[(y + dy) * S + x + dx];
            med[y * S + x] = Median9(v, [](std::uint8_t a, std::uint8_t b) { return std::min(a, b); },
                                     [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
        }
}

// The 3x3 Laplacian of the interior pixels of one plane, saturated to 0..255.
void LaplacianPlane(const std::uint8_t* src, std::uint8_t* lap) {
    constexpr int S = kWorkSize;
    for (int y = 1; y < S - 1; ++y)
        for (int x = 1; x < S - 1; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += src[(y + dy) * S + x + dx];
            const int v = 9 * src[y * S + x] - sum;  // 8 x centre - the eight neighbours
            lap[y * S + x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
}
#endif

}  // namespace

void SignatureBuilder::ApplyShapeFilters() {
    for (int c = 0; c < 3; ++c) MedianPlane(m_planes[c], m_planes[3 + c]);
    for (int c = 0; c < 3; ++c) LaplacianPlane(m_planes[3 + c], m_planes[6 + c]);
}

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
