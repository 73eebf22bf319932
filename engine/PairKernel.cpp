#include "engine/PairKernel.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/Signature.h"

namespace tessara {

void PackedSignatures::Reset(int capacity) {
    m_capacity = capacity;
    m_i.assign(static_cast<std::size_t>(capacity) * kISide, 0);
    m_j.assign(static_cast<std::size_t>(capacity) * kJSide, 0);
}

void PackedSignatures::Set(int k, const std::uint32_t* row) {
    std::int32_t* is = m_i.data() + static_cast<std::size_t>(k) * kISide;
    std::int32_t* js = m_j.data() + static_cast<std::size_t>(k) * kJSide;
    static constexpr int kEdge[4] = {0, 1, 62, 63};
    for (int p = 0; p < 3; ++p) {
        const std::uint32_t* plane = row + p * kPlaneCounters;
        for (int e = 0; e < 4; ++e) {
            is[p * 4 + e] = static_cast<std::int32_t>(plane[kEdge[e]]);
            js[p * 4 + e] = static_cast<std::int32_t>(plane[kEdge[e]]);
        }
        for (int o = 0; o < 4; ++o) {
            std::int32_t* lanes = is + kEdgeLanes + (o * 3 + p) * kPlaneLanes;
            for (int m = 0; m < 60; ++m) lanes[m] = static_cast<std::int32_t>(plane[o + m]);
        }
        std::int32_t* lanes = js + kEdgeLanes + p * kPlaneLanes;
        for (int m = 0; m < 60; ++m) lanes[m] = static_cast<std::int32_t>(plane[2 + m]);
    }
}

namespace {

bool g_forcePortable = false;

inline int SumAbsDiff(const std::int32_t* a, const std::int32_t* b, int n) {
    int sum = 0;
    for (int k = 0; k < n; ++k) sum += std::abs(a[k] - b[k]);
    return sum;
}

int DistancePortable(const std::int32_t* is, const std::int32_t* js) {
    constexpr int E = PackedSignatures::kEdgeLanes, L = PackedSignatures::kPlaneLanes;
    const int base = SumAbsDiff(is, js, E);
    int best = INT_MAX;
    for (int o = 0; o < 4; ++o) {
        const int total = base + SumAbsDiff(is + E + o * 3 * L, js + E, 3 * L);
        if (total < best) best = total;
    }
    return best;
}

__attribute__((target("avx2"))) inline __m256i AbsDiffAdd(__m256i acc, const std::int32_t* a, const std::int32_t* b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    return _mm256_add_epi32(acc, _mm256_abs_epi32(_mm256_sub_epi32(x, y)));
}

__attribute__((target("avx2"))) inline int HorizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

__attribute__((target("avx2"))) int DistanceAvx2(const std::int32_t* is, const std::int32_t* js) {
    constexpr int E = PackedSignatures::kEdgeLanes, L = PackedSignatures::kPlaneLanes;
    __m256i base = _mm256_setzero_si256();
    base = AbsDiffAdd(base, is, js);
    base = AbsDiffAdd(base, is + 8, js + 8);
    const std::int32_t* jm = js + E;
    __m256i acc[4];
    for (int o = 0; o < 4; ++o) {
        const std::int32_t* im = is + E + o * 3 * L;
        __m256i a = base, b = _mm256_setzero_si256();
        for (int k = 0; k < 3 * L; k += 16) {
            a = AbsDiffAdd(a, im + k, jm + k);
            b = AbsDiffAdd(b, im + k + 8, jm + k + 8);
        }
        acc[o] = _mm256_add_epi32(a, b);
    }
    int best = INT_MAX;
    for (int o = 0; o < 4; ++o) best = std::min(best, HorizontalSum(acc[o]));
    return best;
}

bool UseAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !g_forcePortable;
}

template <int (*Distance)(const std::int32_t*, const std::int32_t*)>
void MinDistancesWith(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out) {
    // Blocks of i stay in cache while every j streams past them once.
    constexpr int kBlock = 8;
    for (int i0 = iBegin; i0 < iEnd; i0 += kBlock) {
        const int i1 = std::min(iEnd, i0 + kBlock);
        for (int i = i0; i < i1; ++i) out[i - iBegin] = INT_MAX;
        for (int j = 0; j < count; ++j) {
            const std::int32_t* js = s.JSide(j);
            for (int i = i0; i < i1; ++i) {
                if (i == j) continue;
                const int d = Distance(s.ISide(i), js);
                if (d < out[i - iBegin]) out[i - iBegin] = d;
            }
        }
    }
}

}  // namespace

int PackedPairDistance(const PackedSignatures& s, int i, int j) {
    return UseAvx2() ? DistanceAvx2(s.ISide(i), s.JSide(j)) : DistancePortable(s.ISide(i), s.JSide(j));
}

void MinDistances(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out) {
    if (UseAvx2()) {
        MinDistancesWith<DistanceAvx2>(s, count, iBegin, iEnd, out);
    } else {
        MinDistancesWith<DistancePortable>(s, count, iBegin, iEnd, out);
    }
}

void RowDistances(const PackedSignatures& s, int count, int i, int* out) {
    const bool avx2 = UseAvx2();
    const std::int32_t* is = s.ISide(i);
    for (int j = 0; j < count; ++j) {
        if (j == i) continue;
        out[j] = avx2 ? DistanceAvx2(is, s.JSide(j)) : DistancePortable(is, s.JSide(j));
    }
}

const char* PairKernelName() { return UseAvx2() ? "avx2" : "portable"; }

void ForcePortablePairKernel(bool on) { g_forcePortable = on; }

}  // namespace tessara
