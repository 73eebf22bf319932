#include "engine/PairKernel.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/Signature.h"

namespace tessara {

void PackedSignatures::Reset(int capacity) {
    m_capacity = capacity;
    m_indexed = false;
    const std::size_t n = static_cast<std::size_t>(capacity);
    // Large blocks come straight from the system, whose pages are only
    // touched when an image is set.
    m_i.reset(new std::int32_t[n * kISide]);
    m_j.reset(new std::int32_t[n * kJSide]);
    m_ib.reset(new std::int32_t[n * kIBound]);
    m_jb.reset(new std::int32_t[n * kJBound]);
    m_jbGroups.reset(new std::int32_t[(n + 7) / 8 * kGroupRows * 8]);
    m_ihalf.reset(new std::int32_t[n * 32]);
    m_isum.reset(new long long[2 * n]);
    m_jsum.reset(new long long[n]);
    m_grouped = false;
    m_sortedJSum.clear();
    m_order.clear();
    m_boxes.clear();
    m_groupOrder.clear();
}

namespace {

constexpr int kSplitLanes = 18;  // 12 edge lanes, 6 half-plane sums

// Orders [begin, end) of order so that runs of kBoxImages hold look-alikes:
// splits at a multiple of kBoxImages near the middle, along the lane of the
// widest spread, until every part fits one run.
void SplitOrder(std::vector<int>& order, std::size_t begin, std::size_t end, const std::vector<std::int32_t>& lanes) {
    constexpr std::size_t kRun = PackedSignatures::kBoxImages;
    while (end - begin > kRun) {
        std::int32_t lo[kSplitLanes], hi[kSplitLanes];
        std::fill_n(lo, kSplitLanes, INT32_MAX);
        std::fill_n(hi, kSplitLanes, INT32_MIN);
        for (std::size_t q = begin; q < end; ++q) {
            const std::int32_t* v = lanes.data() + static_cast<std::size_t>(order[q]) * kSplitLanes;
            for (int d = 0; d < kSplitLanes; ++d) {
                lo[d] = std::min(lo[d], v[d]);
                hi[d] = std::max(hi[d], v[d]);
            }
        }
        int widest = 0;
        for (int d = 1; d < kSplitLanes; ++d)
            if (static_cast<long long>(hi[d]) - lo[d] > static_cast<long long>(hi[widest]) - lo[widest]) widest = d;
        const std::size_t runs = (end - begin + kRun - 1) / kRun;
        const std::size_t middle = begin + (runs + 1) / 2 * kRun;
        std::nth_element(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(middle),
                         order.begin() + static_cast<std::ptrdiff_t>(end), [&](int a, int b) {
                             return lanes[static_cast<std::size_t>(a) * kSplitLanes + static_cast<std::size_t>(widest)] <
                                    lanes[static_cast<std::size_t>(b) * kSplitLanes + static_cast<std::size_t>(widest)];
                         });
        SplitOrder(order, begin, middle, lanes);
        begin = middle;
    }
}

}  // namespace

void PackedSignatures::Group(int count) {
    m_capacity = std::clamp(count, 0, m_capacity);
    const std::size_t n = static_cast<std::size_t>(m_capacity);
    std::vector<std::int32_t> lanes(n * kSplitLanes);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t* js = m_j.get() + k * kJSide;
        const std::int32_t* jb = m_jb.get() + k * kJBound;
        std::int32_t* v = lanes.data() + k * kSplitLanes;
        for (int e = 0; e < 12; ++e) v[e] = js[e];
        for (int h = 0; h < 6; ++h) v[12 + h] = jb[h * 3] + jb[h * 3 + 1] + jb[h * 3 + 2];
    }
    m_groupOrder.resize(n);
    for (std::size_t k = 0; k < n; ++k) m_groupOrder[k] = static_cast<int>(k);
    SplitOrder(m_groupOrder, 0, n, lanes);

    // Lanes past the last image only take part in its group's coarse test.
    const std::size_t groups = (n + 7) / 8;
    std::fill_n(m_jbGroups.get(), groups * kGroupRows * 8, 0);
    for (std::size_t p = 0; p < n; ++p) {
        const std::size_t k = static_cast<std::size_t>(m_groupOrder[p]);
        std::int32_t* group = m_jbGroups.get() + p / 8 * kGroupRows * 8 + p % 8;
        const std::int32_t* js = m_j.get() + k * kJSide;
        const std::int32_t* jb = m_jb.get() + k * kJBound;
        const std::int32_t* v = lanes.data() + k * kSplitLanes;
        for (int e = 0; e < 12; ++e) group[e * 8] = js[e];
        for (int b = 0; b < 18; ++b) group[(12 + b) * 8] = jb[b];
        for (int h = 0; h < 6; ++h) group[(30 + h) * 8] = v[12 + h];
    }
    const std::size_t boxes = (n + kBoxImages - 1) / kBoxImages;
    m_boxes.assign(boxes * kBoxLanes, 0);
    for (std::size_t b = 0; b < boxes; ++b) {
        std::int32_t* box = m_boxes.data() + b * kBoxLanes;
        for (int d = 0; d < kSplitLanes; ++d) {
            std::int32_t lo = INT32_MAX, hi = INT32_MIN;
            for (std::size_t p = b * kBoxImages; p < std::min(n, (b + 1) * kBoxImages); ++p) {
                const std::int32_t x = lanes[static_cast<std::size_t>(m_groupOrder[p]) * kSplitLanes + static_cast<std::size_t>(d)];
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            const int at = d < 12 ? d : 32 + (d - 12);
            box[at] = lo;
            box[at + (d < 12 ? 16 : 8)] = hi;
        }
    }
    m_grouped = true;
}

void PackedSignatures::BuildIndex(int count) {
    Group(count);
    m_order.resize(static_cast<std::size_t>(m_capacity));
    for (int k = 0; k < m_capacity; ++k) m_order[static_cast<std::size_t>(k)] = k;
    std::sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        return m_jsum[static_cast<std::size_t>(a)] < m_jsum[static_cast<std::size_t>(b)];
    });
    m_sortedJSum.resize(m_order.size());
    for (std::size_t p = 0; p < m_order.size(); ++p) m_sortedJSum[p] = m_jsum[static_cast<std::size_t>(m_order[p])];
    m_indexed = true;
}

void PackedSignatures::Set(int k, const std::uint32_t* row) {
    const std::size_t kk = static_cast<std::size_t>(k);
    std::int32_t* is = m_i.get() + kk * kISide;
    std::int32_t* js = m_j.get() + kk * kJSide;
    std::int32_t* ib = m_ib.get() + kk * kIBound;
    std::int32_t* jb = m_jb.get() + kk * kJBound;
    // Padding lanes are zero.
    std::fill(is, is + kISide, 0);
    std::fill(js, js + kJSide, 0);
    std::fill(ib, ib + kIBound, 0);
    std::fill(jb, jb + kJBound, 0);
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
            for (int b = 0; b < 6; ++b) {
                std::int32_t sum = 0;
                for (int m = 10 * b; m < 10 * b + 10; ++m) sum += static_cast<std::int32_t>(plane[o + m]);
                ib[o * kBoundLanes + p * 6 + b] = sum;
            }
        }
        std::int32_t* lanes = js + kEdgeLanes + p * kPlaneLanes;
        for (int m = 0; m < 60; ++m) lanes[m] = static_cast<std::int32_t>(plane[2 + m]);
        for (int b = 0; b < 6; ++b) {
            std::int32_t sum = 0;
            for (int m = 10 * b; m < 10 * b + 10; ++m) sum += static_cast<std::int32_t>(plane[2 + m]);
            jb[p * 6 + b] = sum;
        }
    }
    std::int32_t* half = m_ihalf.get() + kk * 32;
    std::fill(half, half + 32, 0);
    for (int o = 0; o < 4; ++o)
        for (int h = 0; h < 6; ++h) {
            const std::int32_t* blocks = ib + o * kBoundLanes + h * 3;
            half[o * 8 + h] = blocks[0] + blocks[1] + blocks[2];
        }
    long long edge = 0, jsum = 0;
    for (int e = 0; e < kEdgeLanes; ++e) edge += is[e];
    for (int m = 0; m < 3 * kPlaneLanes; ++m) jsum += js[kEdgeLanes + m];
    long long low = LLONG_MAX, high = LLONG_MIN;
    for (int o = 0; o < 4; ++o) {
        long long sum = edge;
        for (int m = 0; m < 3 * kPlaneLanes; ++m) sum += is[kEdgeLanes + o * 3 * kPlaneLanes + m];
        low = std::min(low, sum);
        high = std::max(high, sum);
    }
    m_isum[2 * kk] = low;
    m_isum[2 * kk + 1] = high;
    m_jsum[kk] = edge + jsum;
    m_grouped = false;
    m_indexed = false;
}

namespace {

using Lanes = const std::int32_t*;
constexpr int E = PackedSignatures::kEdgeLanes;
constexpr int L = PackedSignatures::kPlaneLanes;
constexpr int B = PackedSignatures::kBoundLanes;

bool g_forcePortable = false;

// ---- Portable kernel --------------------------------------------------------

inline int SumAbsDiff(Lanes a, Lanes b, int n) {
    int sum = 0;
    for (int k = 0; k < n; ++k) sum += std::abs(a[k] - b[k]);
    return sum;
}

int LowerBoundPortable(Lanes is, Lanes js, Lanes ib, Lanes jb) {
    int best = INT_MAX;
    for (int o = 0; o < 4; ++o) best = std::min(best, SumAbsDiff(ib + o * B, jb, B));
    return SumAbsDiff(is, js, E) + best;
}

// Plane by plane; stops once every alignment has reached cap.
int DistancePortable(Lanes is, Lanes js, int cap) {
    int total[4];
    const int base = SumAbsDiff(is, js, E);
    for (int o = 0; o < 4; ++o) total[o] = base;
    for (int p = 0; p < 3; ++p) {
        int low = INT_MAX;
        for (int o = 0; o < 4; ++o) {
            total[o] += SumAbsDiff(is + E + (o * 3 + p) * L, js + E + p * L, L);
            low = std::min(low, total[o]);
        }
        if (low >= cap) return low;
    }
    return std::min({total[0], total[1], total[2], total[3]});
}

// ---- AVX2 kernel ------------------------------------------------------------

#define TESSARA_AVX2 __attribute__((target("avx2")))

TESSARA_AVX2 inline __m256i AbsDiffAdd(__m256i acc, Lanes a, Lanes b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    return _mm256_add_epi32(acc, _mm256_abs_epi32(_mm256_sub_epi32(x, y)));
}

// The four lane sums of a, b, c, d in lanes 0-3.
TESSARA_AVX2 inline __m128i HorizontalSums4(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i ab = _mm256_hadd_epi32(a, b);
    const __m256i cd = _mm256_hadd_epi32(c, d);
    const __m256i abcd = _mm256_hadd_epi32(ab, cd);
    return _mm_add_epi32(_mm256_castsi256_si128(abcd), _mm256_extracti128_si256(abcd, 1));
}

TESSARA_AVX2 inline int MinLane4(__m128i v) {
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}

TESSARA_AVX2 inline int LowerBoundAvx2(Lanes is, Lanes js, Lanes ib, Lanes jb) {
    __m256i edge = AbsDiffAdd(AbsDiffAdd(_mm256_setzero_si256(), is, js), is + 8, js + 8);
    __m256i acc[4];
    for (int o = 0; o < 4; ++o) {
        acc[o] = edge;
        for (int k = 0; k < B; k += 8) acc[o] = AbsDiffAdd(acc[o], ib + o * B + k, jb + k);
    }
    return MinLane4(HorizontalSums4(acc[0], acc[1], acc[2], acc[3]));
}

TESSARA_AVX2 int DistanceAvx2(Lanes is, Lanes js, int cap) {
    const __m256i edge = AbsDiffAdd(AbsDiffAdd(_mm256_setzero_si256(), is, js), is + 8, js + 8);
    __m256i acc[4] = {edge, edge, edge, edge};
    __m128i totals = _mm_setzero_si128();
    for (int p = 0; p < 3; ++p) {
        Lanes jm = js + E + p * L;
        for (int o = 0; o < 4; ++o) {
            Lanes im = is + E + (o * 3 + p) * L;
            __m256i a = acc[o], b = _mm256_setzero_si256();
            for (int k = 0; k < L; k += 16) {
                a = AbsDiffAdd(a, im + k, jm + k);
                b = AbsDiffAdd(b, im + k + 8, jm + k + 8);
            }
            acc[o] = _mm256_add_epi32(a, b);
        }
        totals = HorizontalSums4(acc[0], acc[1], acc[2], acc[3]);
        if (p < 2 && MinLane4(totals) >= cap) break;
    }
    return MinLane4(totals);
}

TESSARA_AVX2 inline __m256i AbsDiffBroadcast(__m256i acc, std::int32_t a, Lanes b) {
    const __m256i d = _mm256_sub_epi32(_mm256_set1_epi32(a), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    return _mm256_add_epi32(acc, _mm256_abs_epi32(d));
}

// The edge part of the distances of image i to the eight images of a group.
TESSARA_AVX2 inline __m256i GroupEdgeAvx2(Lanes is, Lanes group) {
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256(), c = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int e = 0; e < 12; e += 3) {
        a = AbsDiffBroadcast(a, is[e], group + 8 * e);
        b = AbsDiffBroadcast(b, is[e + 1], group + 8 * (e + 1));
        c = AbsDiffBroadcast(c, is[e + 2], group + 8 * (e + 2));
    }
    return _mm256_add_epi32(_mm256_add_epi32(a, b), c);
}

// The smallest over the alignments of edge + sum over rows r of |i[o * stride + r] - row r of the group|.
template <int Rows>
TESSARA_AVX2 inline __m256i GroupRowsBoundAvx2(__m256i edge, Lanes i, int stride, Lanes rows) {
    __m256i acc[4] = {edge, edge, edge, edge};
#pragma GCC unroll 18
    for (int r = 0; r < Rows; ++r) {
        const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 8 * r));
#pragma GCC unroll 4
        for (int o = 0; o < 4; ++o)
            acc[o] = _mm256_add_epi32(acc[o], _mm256_abs_epi32(_mm256_sub_epi32(_mm256_set1_epi32(i[o * stride + r]), row)));
    }
    return _mm256_min_epi32(_mm256_min_epi32(acc[0], acc[1]), _mm256_min_epi32(acc[2], acc[3]));
}

// A coarse bound: the edge part plus, per half plane, |sum of i's blocks - sum of j's|.
TESSARA_AVX2 inline __m256i GroupCoarseBoundAvx2(__m256i edge, Lanes ihalf, Lanes group) {
    return GroupRowsBoundAvx2<6>(edge, ihalf, 8, group + 8 * 30);
}

// Lower bounds of image i against the eight images of a group, from the edge part.
TESSARA_AVX2 inline __m256i GroupBoundAvx2(__m256i edge, Lanes ib, Lanes group) {
    return GroupRowsBoundAvx2<18>(edge, ib, B, group + 8 * 12);
}

// |a - [lo, hi]|: how far a lies outside the interval, lane by lane.
TESSARA_AVX2 inline __m256i OutsideAvx2(__m256i a, Lanes lo, Lanes hi) {
    const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo));
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi));
    return _mm256_max_epi32(_mm256_max_epi32(_mm256_sub_epi32(l, a), _mm256_sub_epi32(a, h)), _mm256_setzero_si256());
}

// A lower bound of image i's distances to all images of a box.
TESSARA_AVX2 inline int BoxBoundAvx2(Lanes is, Lanes ihalf, Lanes box) {
    const __m256i edge =
        _mm256_add_epi32(OutsideAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(is)), box, box + 16),
                         OutsideAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(is + 8)), box + 8, box + 24));
    __m256i acc[4];
    for (int o = 0; o < 4; ++o)
        acc[o] = _mm256_add_epi32(
            edge, OutsideAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ihalf + 8 * o)), box + 32, box + 40));
    return MinLane4(HorizontalSums4(acc[0], acc[1], acc[2], acc[3]));
}

bool UseAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !g_forcePortable;
}

struct PortableKernel {
    static int Bound(Lanes is, Lanes js, Lanes ib, Lanes jb) { return LowerBoundPortable(is, js, ib, jb); }
    static int Distance(Lanes is, Lanes js, int cap) { return DistancePortable(is, js, cap); }
};

struct Avx2Kernel {
    TESSARA_AVX2 static int Bound(Lanes is, Lanes js, Lanes ib, Lanes jb) { return LowerBoundAvx2(is, js, ib, jb); }
    TESSARA_AVX2 static int Distance(Lanes is, Lanes js, int cap) { return DistanceAvx2(is, js, cap); }
};

// The distance when below cap, else a value >= cap: the bound first, then the
// planes one by one.
template <class K>
inline int DistanceBelow(const PackedSignatures& s, int i, int j, int cap) {
    const int bound = K::Bound(s.ISide(i), s.JSide(j), s.IBound(i), s.JBound(j));
    if (bound >= cap) return bound;
    return K::Distance(s.ISide(i), s.JSide(j), cap);
}

// Scans the sorted images outward from source i's sums, nearest sums first,
// and stops on each side where the sums leave the window in which a distance
// below the limit is still possible. visit(j, limit) returns the new limit.
template <class Visit>
void ScanWindow(const PackedSignatures& s, int i, int cap, Visit visit) {
    const std::vector<long long>& sums = s.SortedJSums();
    const std::vector<int>& order = s.SortedImages();
    const long long low = s.ISumLow(i), high = s.ISumHigh(i);
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(sums.size());
    std::ptrdiff_t up = std::lower_bound(sums.begin(), sums.end(), low) - sums.begin();
    std::ptrdiff_t down = up - 1;
    long long limit = cap;
    for (;;) {
        const bool canUp = up < n && sums[static_cast<std::size_t>(up)] - high < limit;
        const bool canDown = down >= 0 && low - sums[static_cast<std::size_t>(down)] < limit;
        if (!canUp && !canDown) return;
        const bool takeUp =
            canUp && (!canDown || sums[static_cast<std::size_t>(up)] - high <= low - sums[static_cast<std::size_t>(down)]);
        const int j = order[static_cast<std::size_t>(takeUp ? up++ : down--)];
        if (j != i) limit = visit(j, static_cast<int>(std::min<long long>(limit, INT_MAX)));
    }
}

template <class K>
void MinDistancesWith(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out, int cap, int keepBelow,
                      std::vector<PairHit>* keep) {
    // A tile of j stays in the second-level cache while every i of the range
    // meets it. (Scanning the sorted sums per source, as rows do, loses that
    // reuse and is slower when most sources have look-alikes.)
    constexpr int kTile = 128;
    for (int i = iBegin; i < iEnd; ++i) out[i - iBegin] = INT_MAX;
    for (int j0 = 0; j0 < count; j0 += kTile) {
        const int j1 = std::min(count, j0 + kTile);
        for (int i = iBegin; i < iEnd; ++i) {
            int& best = out[i - iBegin];
            std::vector<PairHit>* kept = keep ? &keep[i - iBegin] : nullptr;
            for (int j = j0; j < j1; ++j) {
                if (i == j) continue;
                // Exact below the best so far (or the cap), and below the keep limit.
                const int limit = std::max(keepBelow, std::min(best, cap));
                const int d = DistanceBelow<K>(s, i, j, limit);
                if (d < keepBelow) kept->push_back({j, d});
                if (d < best) best = d;
            }
        }
    }
}

// The same over the group order: a box of 64 images first, then the bounds
// of eight at a time. Tiles hold whole boxes.
template <>
TESSARA_AVX2 void MinDistancesWith<Avx2Kernel>(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out,
                                               int cap, int keepBelow, std::vector<PairHit>* keep) {
    constexpr int kTile = 2 * PackedSignatures::kBoxImages;
    alignas(32) int bounds[8];
    for (int i = iBegin; i < iEnd; ++i) out[i - iBegin] = INT_MAX;
    for (int t0 = 0; t0 < count; t0 += kTile) {
        const int t1 = std::min(count, t0 + kTile);
        for (int i = iBegin; i < iEnd; ++i) {
            int& best = out[i - iBegin];
            std::vector<PairHit>* kept = keep ? &keep[i - iBegin] : nullptr;
            Lanes is = s.ISide(i), ib = s.IBound(i), ihalf = s.IHalfSums(i);
            for (int b0 = t0; b0 < t1; b0 += PackedSignatures::kBoxImages) {
                if (BoxBoundAvx2(is, ihalf, s.Box(b0 / PackedSignatures::kBoxImages)) >=
                    std::max(keepBelow, std::min(best, cap)))
                    continue;
                const int b1 = std::min(t1, b0 + PackedSignatures::kBoxImages);
                for (int g0 = b0; g0 < b1; g0 += 8) {
                    Lanes group = s.JBoundGroup(g0 / 8);
                    // The limit only falls within a group: a group whose coarse
                    // bounds all reach it now is done.
                    const int groupLimit = std::max(keepBelow, std::min(best, cap));
                    const __m256i edge = GroupEdgeAvx2(is, group);
                    const __m256i coarse = GroupCoarseBoundAvx2(edge, ihalf, group);
                    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(groupLimit), coarse))) ==
                        0)
                        continue;
                    _mm256_store_si256(reinterpret_cast<__m256i*>(bounds), GroupBoundAvx2(edge, ib, group));
                    const int g1 = std::min(b1, g0 + 8);
                    for (int p = g0; p < g1; ++p) {
                        const int j = s.GroupImage(p);
                        if (i == j) continue;
                        const int limit = std::max(keepBelow, std::min(best, cap));
                        const int bound = bounds[p - g0];
                        const int d = bound >= limit ? bound : DistanceAvx2(is, s.JSide(j), limit);
                        if (d < keepBelow) kept->push_back({j, d});
                        if (d < best) best = d;
                    }
                }
            }
        }
    }
    if (keep)
        for (int i = iBegin; i < iEnd; ++i)
            std::sort(keep[i - iBegin].begin(), keep[i - iBegin].end(),
                      [](const PairHit& a, const PairHit& b) { return a.index < b.index; });
}

template <class K>
void RowDistancesWith(const PackedSignatures& s, int count, int i, int* out, int cap) {
    if (s.Indexed() && count == s.Capacity()) {
        // Outside the window every distance is at least cap.
        for (int j = 0; j < count; ++j)
            if (j != i) out[j] = cap;
        ScanWindow(s, i, cap, [&](int j, int limit) {
            out[j] = DistanceBelow<K>(s, i, j, cap);
            return limit;
        });
        return;
    }
    for (int j = 0; j < count; ++j)
        if (j != i) out[j] = DistanceBelow<K>(s, i, j, cap);
}

}  // namespace

int PackedPairDistance(const PackedSignatures& s, int i, int j) {
    return UseAvx2() ? DistanceAvx2(s.ISide(i), s.JSide(j), INT_MAX) : DistancePortable(s.ISide(i), s.JSide(j), INT_MAX);
}

int PackedPairDistanceBelow(const PackedSignatures& s, int i, int j, int cap) {
    return UseAvx2() ? DistanceBelow<Avx2Kernel>(s, i, j, cap) : DistanceBelow<PortableKernel>(s, i, j, cap);
}

void MinDistances(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out, int cap, int keepBelow,
                  std::vector<PairHit>* keep) {
    if (!keep) keepBelow = 0;
    if (UseAvx2() && s.Grouped() && count == s.Capacity()) {
        MinDistancesWith<Avx2Kernel>(s, count, iBegin, iEnd, out, cap, keepBelow, keep);
    } else {
        MinDistancesWith<PortableKernel>(s, count, iBegin, iEnd, out, cap, keepBelow, keep);
    }
}

void RowDistances(const PackedSignatures& s, int count, int i, int* out, int cap) {
    if (UseAvx2()) {
        RowDistancesWith<Avx2Kernel>(s, count, i, out, cap);
    } else {
        RowDistancesWith<PortableKernel>(s, count, i, out, cap);
    }
}

const char* PairKernelName() { return UseAvx2() ? "avx2" : "portable"; }

void ForcePortablePairKernel(bool on) { g_forcePortable = on; }

}  // namespace tessara
