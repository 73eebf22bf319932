// SPDX-License-Identifier: MIT
#include "engine/PairKernel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "engine/Signature.h"
#include "engine/VectorLanes.h"

namespace tessara {

void PackedSignatures::Allocate(Buffer& rows, Buffer& ib, Buffer& jbGroups, Buffer& ihalf, std::size_t laneBytes) const {
    const std::size_t n = static_cast<std::size_t>(m_capacity);
    // Large blocks come straight from the system, whose pages are only
    // touched when an image is set.
    rows.reset(new std::uint8_t[n * kRowLanes * laneBytes]);
    ib.reset(new std::uint8_t[n * kIBound * laneBytes]);
    jbGroups.reset(new std::uint8_t[(n + 15) / 16 * kGroupRows * kGroupStride * laneBytes]);
    ihalf.reset(new std::uint8_t[n * 32 * laneBytes]);
}

void PackedSignatures::Reset(int capacity) {
    m_capacity = capacity;
    m_written = 0;
    m_narrow = true;
    m_indexed = false;
    m_placed = false;
    const std::size_t n = static_cast<std::size_t>(capacity);
    Allocate(m_rows, m_ib, m_jbGroups, m_ihalf, sizeof(std::uint16_t));
    m_isum.reset(new long long[2 * n]);
    m_jsum.reset(new long long[n]);
    m_grouped = false;
    m_sortedJSum.clear();
    m_order.clear();
    m_boxes.clear();
    m_groupOrder.clear();
    m_groupPosition.clear();
}

std::int32_t PackedSignatures::Get(const Buffer& b, std::size_t index) const {
    return m_narrow ? Lanes<std::uint16_t>(b)[index] : Lanes<std::int32_t>(b)[index];
}

void PackedSignatures::Put(Buffer& b, std::size_t index, std::int32_t value) {
    if (m_narrow) Lanes<std::uint16_t>(b)[index] = static_cast<std::uint16_t>(value);
    else Lanes<std::int32_t>(b)[index] = value;
}

void PackedSignatures::Widen() {
    Buffer rows, ib, jbGroups, ihalf;
    Allocate(rows, ib, jbGroups, ihalf, sizeof(std::int32_t));
    const std::size_t n = static_cast<std::size_t>(m_written);
    auto copy = [n](const Buffer& from, Buffer& to, std::size_t lanes) {
        std::copy_n(Lanes<std::uint16_t>(from), n * lanes, Lanes<std::int32_t>(to));
    };
    copy(m_rows, rows, kRowLanes);
    copy(m_ib, ib, kIBound);
    copy(m_ihalf, ihalf, 32);
    m_rows = std::move(rows);
    m_ib = std::move(ib);
    m_jbGroups = std::move(jbGroups);
    m_ihalf = std::move(ihalf);
    m_narrow = false;
    m_grouped = false;
    m_indexed = false;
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

void PackedSignatures::PlaceInGroupOrder(bool grouped) {
    if (m_placed == grouped) return;
    // Place q takes what place from[q] holds, cycle by cycle.
    const std::vector<int>& from = grouped ? m_groupOrder : m_groupPosition;
    const std::size_t n = from.size();
    const std::size_t laneBytes = m_narrow ? sizeof(std::uint16_t) : sizeof(std::int32_t);
    std::vector<bool> moved(n);
    std::vector<std::uint8_t> held(kRowLanes * laneBytes);
    for (const std::pair<Buffer*, std::size_t>& part :
         {std::pair<Buffer*, std::size_t>{&m_rows, kRowLanes}, {&m_ib, kIBound}, {&m_ihalf, 32}}) {
        std::uint8_t* const data = part.first->get();
        const std::size_t bytes = part.second * laneBytes;
        auto at = [data, bytes](std::size_t place) { return data + place * bytes; };
        moved.assign(n, false);
        for (std::size_t start = 0; start < n; ++start) {
            if (moved[start] || static_cast<std::size_t>(from[start]) == start) continue;
            std::copy_n(at(start), bytes, held.data());
            for (std::size_t q = start;;) {
                moved[q] = true;
                const std::size_t next = static_cast<std::size_t>(from[q]);
                if (next == start) {
                    std::copy_n(held.data(), bytes, at(q));
                    break;
                }
                std::copy_n(at(next), bytes, at(q));
                q = next;
            }
        }
    }
    m_placed = grouped;
}

void PackedSignatures::Group(int count) {
    PlaceInGroupOrder(false);
    m_capacity = std::clamp(count, 0, m_capacity);
    m_written = std::min(m_written, m_capacity);
    const std::size_t n = static_cast<std::size_t>(m_capacity);
    std::vector<std::int32_t> lanes(n * kSplitLanes);
    // The j side's edge lanes and block sums (those of alignment 2) of image k.
    auto edge = [this](std::size_t k, int e) { return Get(m_rows, k * kRowLanes + kEdgeAt + static_cast<std::size_t>(e)); };
    auto block = [this](std::size_t k, int b) {
        return Get(m_ib, k * kIBound + 2 * kBoundLanes + static_cast<std::size_t>(BlockLane(b)));
    };
    for (std::size_t k = 0; k < n; ++k) {
        std::int32_t* v = lanes.data() + k * kSplitLanes;
        for (int e = 0; e < 12; ++e) v[e] = edge(k, e);
        for (int h = 0; h < 6; ++h) v[12 + h] = block(k, h * 3) + block(k, h * 3 + 1) + block(k, h * 3 + 2);
    }
    m_groupOrder.resize(n);
    for (std::size_t k = 0; k < n; ++k) m_groupOrder[k] = static_cast<int>(k);
    SplitOrder(m_groupOrder, 0, n, lanes);
    m_groupPosition.resize(n);
    for (std::size_t p = 0; p < n; ++p) m_groupPosition[static_cast<std::size_t>(m_groupOrder[p])] = static_cast<int>(p);

    // Lanes past the last image only take part in its group's coarse test.
    constexpr std::size_t kStride = kGroupStride;
    const std::size_t groups = (n + kStride - 1) / kStride;
    for (std::size_t q = 0; q < groups * kGroupRows * kStride; ++q) Put(m_jbGroups, q, 0);
    for (std::size_t p = 0; p < n; ++p) {
        const std::size_t k = static_cast<std::size_t>(m_groupOrder[p]);
        const std::size_t group = p / kStride * kGroupRows * kStride + p % kStride;
        const std::int32_t* v = lanes.data() + k * kSplitLanes;
        for (int e = 0; e < 12; ++e) Put(m_jbGroups, group + static_cast<std::size_t>(e) * kStride, v[e]);
        for (int b = 0; b < 18; ++b) Put(m_jbGroups, group + static_cast<std::size_t>(12 + b) * kStride, block(k, b));
        for (int h = 0; h < 6; ++h) Put(m_jbGroups, group + static_cast<std::size_t>(30 + h) * kStride, v[12 + h]);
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
    PlaceInGroupOrder(true);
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
    PlaceInGroupOrder(false);
    const std::size_t kk = static_cast<std::size_t>(k);
    // Made in 32 bits, then stored in the width the set has.
    std::int32_t lanes[kRowLanes] = {};  // padding lanes are zero
    std::int32_t ib[kIBound] = {};
    std::int32_t half[32] = {};
    std::int32_t* edge = lanes + kEdgeAt;
    static constexpr int kEdge[4] = {0, 1, 62, 63};
    for (int p = 0; p < 3; ++p) {
        const std::uint32_t* plane = row + p * kPlaneCounters;
        for (int m = 0; m < kPlaneLanes; ++m) lanes[p * kPlaneLanes + m] = static_cast<std::int32_t>(plane[m]);
        for (int e = 0; e < 4; ++e) edge[p * 4 + e] = static_cast<std::int32_t>(plane[kEdge[e]]);
        for (int o = 0; o < 4; ++o)
            for (int b = 0; b < 6; ++b) {
                std::int32_t sum = 0;
                for (int m = 10 * b; m < 10 * b + 10; ++m) sum += static_cast<std::int32_t>(plane[o + m]);
                ib[o * kBoundLanes + BlockLane(p * 6 + b)] = sum;
            }
    }
    for (int o = 0; o < 4; ++o)
        for (int h = 0; h < 6; ++h) {
            const std::int32_t* blocks = ib + o * kBoundLanes + BlockLane(h * 3);
            half[o * 8 + h] = blocks[0] + blocks[1] + blocks[2];
        }
    // Every other lane (the groups' too) is one of these or a sum of blocks
    // that a half-plane sum holds.
    auto fits = [](const std::int32_t* v, int count) {
        return std::all_of(v, v + count, [](std::int32_t x) { return x >= 0 && x <= UINT16_MAX; });
    };
    m_written = std::max(m_written, k + 1);
    if (m_narrow && !(fits(lanes, kRowLanes) && fits(ib, kIBound) && fits(half, 32))) Widen();
    for (int q = 0; q < kRowLanes; ++q) Put(m_rows, kk * kRowLanes + static_cast<std::size_t>(q), lanes[q]);
    for (int q = 0; q < kIBound; ++q) Put(m_ib, kk * kIBound + static_cast<std::size_t>(q), ib[q]);
    for (int q = 0; q < 32; ++q) Put(m_ihalf, kk * 32 + static_cast<std::size_t>(q), half[q]);
    // The sums of the lanes compared: the edge, and bins o..o+59 of each plane.
    long long edgeSum = 0;
    for (int e = 0; e < kEdgeLanes; ++e) edgeSum += edge[e];
    long long sums[4];
    for (int o = 0; o < 4; ++o) {
        sums[o] = edgeSum;
        for (int p = 0; p < 3; ++p)
            for (int m = 0; m < 60; ++m) sums[o] += lanes[p * kPlaneLanes + o + m];
    }
    m_isum[2 * kk] = std::min({sums[0], sums[1], sums[2], sums[3]});
    m_isum[2 * kk + 1] = std::max({sums[0], sums[1], sums[2], sums[3]});
    m_jsum[kk] = sums[2];
    m_grouped = false;
    m_indexed = false;
}

void PackedSignatures::ComparedRow(int k, std::uint32_t* row) const {
    const std::size_t at = Place(k) * kRowLanes;
    std::fill(row, row + kSignatureCounters, 0u);
    for (int p = 0; p < 3; ++p)
        for (int m = 0; m < kPlaneLanes; ++m)
            row[p * kPlaneCounters + m] =
                static_cast<std::uint32_t>(Get(m_rows, at + static_cast<std::size_t>(p * kPlaneLanes + m)));
}

namespace {

using lanes::Lanes;
constexpr int L = PackedSignatures::kPlaneLanes;
constexpr int kEdgeAt = PackedSignatures::kEdgeAt;
constexpr int B = PackedSignatures::kBoundLanes;
constexpr int S = PackedSignatures::kGroupStride;

// The entry points of the kernel on one instruction set.
struct KernelPath {
    const char* name;
    int (*distance)(const PackedSignatures&, int, int);
    int (*distanceBelow)(const PackedSignatures&, int, int, int);
    void (*minDistances)(const PackedSignatures&, int, int, int, int*, int, int, std::vector<PairHit>*);
    void (*listMinDistances)(const PackedSignatures&, const int*, int, int*, int, int, std::vector<PairHit>*);
    void (*crossMinDistances)(const PackedSignatures&, const PackedSignatures&, int, int, int*, int, int,
                              std::vector<PairHit>*);
    void (*rowDistances)(const PackedSignatures&, int, int, int*, int);
};

// begin, begin + 1, ..., end - 1.
std::vector<int> Range(int begin, int end) {
    std::vector<int> r(static_cast<std::size_t>(std::max(0, end - begin)));
    for (std::size_t k = 0; k < r.size(); ++k) r[k] = begin + static_cast<int>(k);
    return r;
}

void SortHits(std::vector<PairHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const PairHit& a, const PairHit& b) { return a.index < b.index; });
}

// Scans the sorted images outward from source i's sums, nearest sums first,
// and stops on each side where the sums leave the window in which a distance
// below cap is still possible; visit(j) for each image met.
template <class Visit>
void ScanWindow(const PackedSignatures& s, int i, int cap, Visit visit) {
    const std::vector<long long>& sums = s.SortedJSums();
    const std::vector<int>& order = s.SortedImages();
    const long long low = s.ISumLow(i), high = s.ISumHigh(i);
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(sums.size());
    std::ptrdiff_t up = std::lower_bound(sums.begin(), sums.end(), low) - sums.begin();
    std::ptrdiff_t down = up - 1;
    for (;;) {
        const bool canUp = up < n && sums[static_cast<std::size_t>(up)] - high < cap;
        const bool canDown = down >= 0 && low - sums[static_cast<std::size_t>(down)] < cap;
        if (!canUp && !canDown) return;
        const bool takeUp =
            canUp && (!canDown || sums[static_cast<std::size_t>(up)] - high <= low - sums[static_cast<std::size_t>(down)]);
        const int j = order[static_cast<std::size_t>(takeUp ? up++ : down--)];
        if (j != i) visit(j);
    }
}

namespace plain_kernel {
using namespace lanes::plain;
constexpr const char* kPathName = "plain";
#define TESSARA_FN TESSARA_PLAIN_FN
#define TESSARA_SATURATING_LANES TESSARA_PLAIN_SATURATING_LANES
#include "engine/PairKernelBody.inc"
#undef TESSARA_SATURATING_LANES
#undef TESSARA_FN
}  // namespace plain_kernel

#if defined(TESSARA_LANES_X86)
namespace sse41_kernel {
using namespace lanes::sse41;
constexpr const char* kPathName = "sse4.1";
#define TESSARA_FN TESSARA_SSE41_FN
#define TESSARA_SATURATING_LANES TESSARA_SSE41_SATURATING_LANES
#include "engine/PairKernelBody.inc"
#undef TESSARA_SATURATING_LANES
#undef TESSARA_FN
}  // namespace sse41_kernel

namespace avx2_kernel {
using namespace lanes::avx2;
constexpr const char* kPathName = "avx2";
#define TESSARA_FN TESSARA_AVX2_FN
#define TESSARA_SATURATING_LANES TESSARA_AVX2_SATURATING_LANES
#include "engine/PairKernelBody.inc"
#undef TESSARA_SATURATING_LANES
#undef TESSARA_FN
}  // namespace avx2_kernel
#endif

#if defined(TESSARA_LANES_NEON)
namespace neon_kernel {
using namespace lanes::neon;
constexpr const char* kPathName = "neon";
#define TESSARA_FN TESSARA_NEON_FN
#define TESSARA_SATURATING_LANES TESSARA_NEON_SATURATING_LANES
#include "engine/PairKernelBody.inc"
#undef TESSARA_SATURATING_LANES
#undef TESSARA_FN
}  // namespace neon_kernel
#endif

// The paths this machine can run, best first.
std::vector<const KernelPath*> AvailablePaths() {
    std::vector<const KernelPath*> paths;
#if defined(TESSARA_LANES_X86)
    if (__builtin_cpu_supports("avx2")) paths.push_back(&avx2_kernel::kPath);
    if (__builtin_cpu_supports("sse4.1")) paths.push_back(&sse41_kernel::kPath);
#endif
#if defined(TESSARA_LANES_NEON)
    paths.push_back(&neon_kernel::kPath);
#endif
    paths.push_back(&plain_kernel::kPath);
    return paths;
}

const KernelPath* FindPath(const std::string& name) {
    for (const KernelPath* p : AvailablePaths())
        if (name == p->name) return p;
    return nullptr;
}

// The best path, or the one TESSARA_PAIR_KERNEL names when this machine has it.
const KernelPath* DefaultPath() {
    if (const char* wanted = std::getenv("TESSARA_PAIR_KERNEL"))
        if (const KernelPath* p = FindPath(wanted)) return p;
    return AvailablePaths().front();
}

std::atomic<const KernelPath*> g_path{nullptr};

const KernelPath& Path() {
    const KernelPath* p = g_path.load(std::memory_order_acquire);
    if (!p) {
        p = DefaultPath();
        g_path.store(p, std::memory_order_release);
    }
    return *p;
}

}  // namespace

int PackedPairDistance(const PackedSignatures& s, int i, int j) { return Path().distance(s, i, j); }

int PackedPairDistanceBelow(const PackedSignatures& s, int i, int j, int cap) {
    return Path().distanceBelow(s, i, j, cap);
}

void MinDistances(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out, int cap, int keepBelow,
                  std::vector<PairHit>* keep) {
    if (!keep) keepBelow = 0;
    Path().minDistances(s, count, iBegin, iEnd, out, cap, keepBelow, keep);
}

void MinDistances(const PackedSignatures& s, const int* sources, int m, int* out, int cap, int keepBelow,
                  std::vector<PairHit>* keep) {
    if (!keep) keepBelow = 0;
    if (s.Grouped()) {
        Path().listMinDistances(s, sources, m, out, cap, keepBelow, keep);
        return;
    }
    const int n = s.Capacity();
    for (int k = 0; k < m; ++k)
        Path().minDistances(s, n, sources[k], sources[k] + 1, out + k, cap, keepBelow, keep ? keep + k : nullptr);
}

void OrderByGroup(const PackedSignatures& s, int* sources, int m) {
    if (!s.Grouped()) return;
    std::sort(sources, sources + m, [&s](int a, int b) { return s.GroupPosition(a) < s.GroupPosition(b); });
}

void MinDistances(const PackedSignatures& sources, const PackedSignatures& targets, int iBegin, int iEnd, int* out,
                  int cap, int keepBelow, std::vector<PairHit>* keep) {
    if (!keep) keepBelow = 0;
    Path().crossMinDistances(sources, targets, iBegin, iEnd, out, cap, keepBelow, keep);
}

void RowDistances(const PackedSignatures& s, int count, int i, int* out, int cap) {
    Path().rowDistances(s, count, i, out, cap);
}

const char* PairKernelName() { return Path().name; }

std::vector<std::string> PairKernelPaths() {
    std::vector<std::string> names;
    for (const KernelPath* p : AvailablePaths()) names.emplace_back(p->name);
    return names;
}

bool SelectPairKernel(const std::string& name) {
    const KernelPath* p = name.empty() ? DefaultPath() : FindPath(name);
    if (!p) return false;
    g_path.store(p, std::memory_order_release);
    return true;
}

}  // namespace tessara
