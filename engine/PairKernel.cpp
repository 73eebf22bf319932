// SPDX-License-Identifier: MIT
#include "engine/PairKernel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "engine/Signature.h"
#include "engine/VectorLanes.h"
#include "platform/Threads.h"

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
constexpr int kSplitStride = 20;  // an image's split lanes, padded with zeros to whole vectors
constexpr std::size_t kRun = PackedSignatures::kBoxImages;

// The smallest and the largest value of each split lane over some images,
// four lanes at a time in the compilers' vector type (a loop over the lanes
// one by one stays scalar).
struct Spread {
    using V4 = std::int32_t __attribute__((vector_size(16)));
    static constexpr int kVectors = kSplitStride / 4;
    V4 lo[kVectors], hi[kVectors];
    Spread() {
        for (int i = 0; i < kVectors; ++i) {
            lo[i] = V4{} + INT32_MAX;
            hi[i] = V4{} + INT32_MIN;
        }
    }
    void Add(const V4* low, const V4* high) {
        for (int i = 0; i < kVectors; ++i) {
            const V4 below = low[i] < lo[i], above = high[i] > hi[i];
            lo[i] = (low[i] & below) | (lo[i] & ~below);
            hi[i] = (high[i] & above) | (hi[i] & ~above);
        }
    }
    // The split lanes of one image.
    void Add(const std::int32_t* v) {
        V4 x[kVectors];
        std::memcpy(x, v, sizeof x);
        Add(x, x);
    }
    void Add(const Spread& s) { Add(s.lo, s.hi); }
    std::int32_t Lo(int d) const { return lo[d / 4][d % 4]; }
    std::int32_t Hi(int d) const { return hi[d / 4][d % 4]; }
    // The lane of the widest spread, the first of equals.
    int Widest() const {
        int widest = 0;
        for (int d = 1; d < kSplitLanes; ++d)
            if (static_cast<long long>(Hi(d)) - Lo(d) > static_cast<long long>(Hi(widest)) - Lo(widest)) widest = d;
        return widest;
    }
};

Spread SpreadOf(const int* order, std::size_t begin, std::size_t end, const std::int32_t* lanes) {
    Spread s;
    for (std::size_t q = begin; q < end; ++q) s.Add(lanes + static_cast<std::size_t>(order[q]) * kSplitStride);
    return s;
}

// Splits [begin, end) of order (more than kRun) at a multiple of kRun near
// the middle, along lane widest: the images before the place returned hold
// the lower values.
std::size_t SplitOnce(int* order, std::size_t begin, std::size_t end, const std::int32_t* lanes, int widest) {
    const std::size_t runs = (end - begin + kRun - 1) / kRun;
    const std::size_t middle = begin + (runs + 1) / 2 * kRun;
    std::nth_element(order + begin, order + middle, order + end, [lanes, widest](int a, int b) {
        return lanes[static_cast<std::size_t>(a) * kSplitStride + static_cast<std::size_t>(widest)] <
               lanes[static_cast<std::size_t>(b) * kSplitStride + static_cast<std::size_t>(widest)];
    });
    return middle;
}

// Orders [begin, end) of order so that runs of kRun hold look-alikes: splits
// again and again until every part fits one run. Each part's order depends
// on its own images alone, so that parts can be ordered on any thread.
void SplitOrder(int* order, std::size_t begin, std::size_t end, const std::int32_t* lanes) {
    while (end - begin > kRun) {
        const std::size_t middle = SplitOnce(order, begin, end, lanes, SpreadOf(order, begin, end, lanes).Widest());
        SplitOrder(order, begin, middle, lanes);
        begin = middle;
    }
}

}  // namespace

// Place q takes what place from[q] holds. The permutation's cycles are cut
// into tasks of about kTask places: runs of whole cycles, each walked with
// its first place's lanes held aside, and pieces of the longer cycles. A
// piece's first place is copied aside before any task runs; a piece's last
// place takes that copy of the next piece's first, so that the tasks can
// run in any order, side by side.
struct PackedSignatures::Placing {
    static constexpr std::size_t kTask = 512;
    static constexpr std::size_t kNoHeld = SIZE_MAX;
    struct Task {
        std::size_t begin, end;  // in walk
        std::size_t nextHeld;    // a piece's: the copy its last place takes
    };
    // The room that Plan needs for n images, taken before any thread starts.
    Placing(std::size_t n, std::size_t laneBytes)
        : laneBytes(laneBytes), slotBytes((kRowLanes + kIBound + 32) * laneBytes), moved(n) {
        walk.reserve(n);
        const std::size_t pieces = 2 * n / kTask + 1;
        tasks.reserve(2 * pieces + 1);
        held.reset(new std::uint8_t[pieces * slotBytes]);
    }
    // Walks the cycles of the permutation (place q takes place permutation[q])
    // into tasks and copies the pieces' first places aside.
    void Plan(PackedSignatures& s, const std::vector<int>& permutation);
    // Moves the lanes of task t's places.
    void Run(PackedSignatures& s, std::size_t t) const;

    // The lanes of one image in each buffer: where they lie and how many bytes.
    struct Part {
        std::uint8_t* data;
        std::size_t bytes, heldAt;
    };
    std::array<Part, 3> Parts(PackedSignatures& s) const {
        return {Part{s.m_rows.get(), kRowLanes * laneBytes, 0}, Part{s.m_ib.get(), kIBound * laneBytes, kRowLanes * laneBytes},
                Part{s.m_ihalf.get(), 32 * laneBytes, (kRowLanes + kIBound) * laneBytes}};
    }

    const std::size_t laneBytes, slotBytes;
    const std::vector<int>* from = nullptr;
    std::vector<char> moved;
    std::vector<int> walk;
    std::vector<Task> tasks;
    std::unique_ptr<std::uint8_t[]> held;
};

void PackedSignatures::Placing::Plan(PackedSignatures& s, const std::vector<int>& permutation) {
    from = &permutation;
    const std::size_t n = permutation.size();
    std::size_t pieces = 0, runBegin = 0;
    auto closeRun = [&](std::size_t end) {
        if (end > runBegin) tasks.push_back({runBegin, end, kNoHeld});
        runBegin = end;
    };
    const std::array<Part, 3> parts = Parts(s);
    for (std::size_t start = 0; start < n; ++start) {
        if (moved[start] || static_cast<std::size_t>(permutation[start]) == start) continue;
        const std::size_t cycle = walk.size();
        for (std::size_t q = start; !moved[q]; q = static_cast<std::size_t>(permutation[q])) {
            moved[q] = 1;
            walk.push_back(static_cast<int>(q));
        }
        const std::size_t length = walk.size() - cycle;
        if (length <= kTask) {
            if (walk.size() - runBegin >= kTask) closeRun(walk.size());
            continue;
        }
        // The walk up to this cycle is one run; the cycle, pieces of kTask places.
        closeRun(cycle);
        const std::size_t first = pieces, count = (length + kTask - 1) / kTask;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t begin = cycle + k * kTask;
            tasks.push_back({begin, std::min(walk.size(), begin + kTask), first + (k + 1) % count});
            const std::size_t place = static_cast<std::size_t>(walk[begin]);
            for (const Part& p : parts) std::copy_n(p.data + place * p.bytes, p.bytes, held.get() + (first + k) * slotBytes + p.heldAt);
        }
        pieces += count;
        runBegin = walk.size();
    }
    closeRun(walk.size());
}

void PackedSignatures::Placing::Run(PackedSignatures& s, std::size_t t) const {
    const Task& task = tasks[t];
    std::uint8_t aside[kRowLanes * sizeof(std::int32_t)];
    for (const Part& p : Parts(s)) {
        auto at = [&p](std::size_t place) { return p.data + place * p.bytes; };
        if (task.nextHeld != kNoHeld) {
            for (std::size_t w = task.begin; w + 1 < task.end; ++w) {
                const std::size_t q = static_cast<std::size_t>(walk[w]);
                std::copy_n(at(static_cast<std::size_t>((*from)[q])), p.bytes, at(q));
            }
            std::copy_n(held.get() + task.nextHeld * slotBytes + p.heldAt, p.bytes,
                        at(static_cast<std::size_t>(walk[task.end - 1])));
            continue;
        }
        std::size_t start = kNoHeld;
        for (std::size_t w = task.begin; w < task.end; ++w) {
            const std::size_t q = static_cast<std::size_t>(walk[w]), next = static_cast<std::size_t>((*from)[q]);
            if (start == kNoHeld) {
                start = q;
                std::copy_n(at(q), p.bytes, aside);
            }
            if (next == start) {
                std::copy_n(aside, p.bytes, at(q));
                start = kNoHeld;
            } else {
                std::copy_n(at(next), p.bytes, at(q));
            }
        }
    }
}

void PackedSignatures::PlaceInGroupOrder(bool grouped) {
    if (m_placed == grouped) return;
    const std::vector<int>& from = grouped ? m_groupOrder : m_groupPosition;
    Placing placing(from.size(), m_narrow ? sizeof(std::uint16_t) : sizeof(std::int32_t));
    placing.Plan(*this, from);
    for (std::size_t t = 0; t < placing.tasks.size(); ++t) placing.Run(*this, t);
    m_placed = grouped;
}

template <class T>
void PackedSignatures::SplitLanes(std::int32_t* lanes, std::size_t begin, std::size_t end) const {
    const T* rows = Lanes<T>(m_rows);
    const T* ib = Lanes<T>(m_ib);
    for (std::size_t k = begin; k < end; ++k) {
        // The j side's edge lanes and block sums (those of alignment 2) of image k.
        const T* edge = rows + k * kRowLanes + kEdgeAt;
        const T* blocks = ib + k * kIBound + 2 * kBoundLanes;
        std::int32_t* v = lanes + k * kSplitStride;
        for (int e = 0; e < 12; ++e) v[e] = edge[e];
        for (int h = 0; h < 6; ++h) v[12 + h] = blocks[BlockLane(h * 3)] + blocks[BlockLane(h * 3 + 1)] + blocks[BlockLane(h * 3 + 2)];
        std::fill(v + kSplitLanes, v + kSplitStride, 0);
    }
}

template <class T>
void PackedSignatures::FillGroups(std::size_t begin, std::size_t end) {
    constexpr std::size_t kStride = kGroupStride;
    T* groups = Lanes<T>(m_jbGroups);
    Spread box;
    for (std::size_t p = begin; p < end; ++p) {
        m_groupPosition[static_cast<std::size_t>(m_groupOrder[p])] = static_cast<int>(p);
        const T* edge = PlacedRow<T>(p) + kEdgeAt;
        const T* blocks = PlacedJBound<T>(p);
        std::int32_t v[kSplitStride] = {};
        for (int e = 0; e < 12; ++e) v[e] = edge[e];
        for (int h = 0; h < 6; ++h) v[12 + h] = blocks[BlockLane(h * 3)] + blocks[BlockLane(h * 3 + 1)] + blocks[BlockLane(h * 3 + 2)];
        T* group = groups + p / kStride * kGroupRows * kStride + p % kStride;
        for (int e = 0; e < 12; ++e) group[static_cast<std::size_t>(e) * kStride] = static_cast<T>(v[e]);
        for (int b = 0; b < 18; ++b) group[static_cast<std::size_t>(12 + b) * kStride] = blocks[BlockLane(b)];
        for (int h = 0; h < 6; ++h) group[static_cast<std::size_t>(30 + h) * kStride] = static_cast<T>(v[12 + h]);
        if (p % kBoxImages == 0) box = Spread();
        box.Add(v);
        if (p % kBoxImages == kBoxImages - 1 || p + 1 == end) {
            std::int32_t* lanes = m_boxes.data() + p / kBoxImages * kBoxLanes;
            for (int d = 0; d < kSplitLanes; ++d) {
                const int at = d < 12 ? d : 32 + (d - 12);
                lanes[at] = box.Lo(d);
                lanes[at + (d < 12 ? 16 : 8)] = box.Hi(d);
            }
        }
    }
    // Lanes past the last image only take part in its group's coarse test.
    if (end == static_cast<std::size_t>(m_capacity))
        for (std::size_t p = end; p % kStride != 0; ++p)
            for (int r = 0; r < kGroupRows; ++r) groups[p / kStride * kGroupRows * kStride + static_cast<std::size_t>(r) * kStride + p % kStride] = 0;
}

void PackedSignatures::SortBySums() {
    for (int k = 0; k < m_capacity; ++k) m_order[static_cast<std::size_t>(k)] = k;
    std::sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        return m_jsum[static_cast<std::size_t>(a)] < m_jsum[static_cast<std::size_t>(b)];
    });
    for (std::size_t p = 0; p < m_order.size(); ++p) m_sortedJSum[p] = m_jsum[static_cast<std::size_t>(m_order[p])];
}

// What the threads of one Group share. Each thread takes what is left of a
// step in turn: the split lanes by blocks of images; the splits, a part at
// a time (a thread that splits a large part leaves its lower half to the
// others); the moves into group order; the group rows and boxes by blocks of
// positions, once every move is done. The sort by sums (BuildIndex) goes to
// the first thread there.
struct PackedSignatures::Grouping {
    static constexpr std::size_t kLaneBlock = 256;
    static constexpr std::size_t kSplitTask = 8 * kRun;  // split further on one thread
    static constexpr std::size_t kFillBlock = 4 * kBoxImages;
    static constexpr int kThreadImages = 1024;  // a thread more for so many images

    Grouping(PackedSignatures& s, bool sort)
        : s(s),
          n(static_cast<std::size_t>(s.m_capacity)),
          sort(sort),
          laneBlocks(std::max<std::size_t>(1, (n + kLaneBlock - 1) / kLaneBlock)),
          fillBlocks((n + kFillBlock - 1) / kFillBlock),
          lanes(new std::int32_t[n * kSplitStride]),
          placing(n, s.m_narrow ? sizeof(std::uint16_t) : sizeof(std::int32_t)) {
        parts.reserve(n / kRun + 1);
    }
    // What one thread does, until the grouping is done.
    void Work();

    PackedSignatures& s;
    const std::size_t n;
    const bool sort;
    const std::size_t laneBlocks, fillBlocks;
    const std::unique_ptr<std::int32_t[]> lanes;
    Placing placing;
    std::atomic<bool> sortTaken{false};
    std::atomic<std::size_t> nextLanes{0}, nextMove{0}, movesDone{0}, nextFill{0};
    std::mutex mutex;
    std::condition_variable wake;
    // Under mutex: the parts left to split, how many are being split, and the steps done.
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t lanesDone = 0;
    int splitting = 0;
    bool split = false, moved = false;
    Spread all;  // of every image, from the blocks of split lanes
};

void PackedSignatures::Grouping::Work() {
    if (sort && !sortTaken.exchange(true)) s.SortBySums();
    for (std::size_t b; (b = nextLanes++) < laneBlocks;) {
        const std::size_t begin = b * kLaneBlock, end = std::min(n, begin + kLaneBlock);
        if (s.m_narrow) s.SplitLanes<std::uint16_t>(lanes.get(), begin, end);
        else s.SplitLanes<std::int32_t>(lanes.get(), begin, end);
        Spread spread;
        for (std::size_t k = begin; k < end; ++k) {
            s.m_groupOrder[k] = static_cast<int>(k);
            spread.Add(lanes.get() + k * kSplitStride);
        }
        std::lock_guard<std::mutex> lock(mutex);
        all.Add(spread);
        if (++lanesDone == laneBlocks) {
            parts.emplace_back(0, n);
            wake.notify_all();
        }
    }
    int* const order = s.m_groupOrder.data();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return !parts.empty() || split; });
        if (split) break;
        auto [begin, end] = parts.back();
        parts.pop_back();
        ++splitting;
        lock.unlock();
        while (end - begin > kSplitTask) {
            const int widest = (begin == 0 && end == n ? all : SpreadOf(order, begin, end, lanes.get())).Widest();
            const std::size_t middle = SplitOnce(order, begin, end, lanes.get(), widest);
            {
                std::lock_guard<std::mutex> left(mutex);
                parts.emplace_back(begin, middle);
            }
            wake.notify_one();
            begin = middle;
        }
        SplitOrder(order, begin, end, lanes.get());
        lock.lock();
        if (--splitting == 0 && parts.empty()) {
            placing.Plan(s, s.m_groupOrder);
            split = true;
            moved = placing.tasks.empty();
            wake.notify_all();
        }
    }
    lock.unlock();
    const std::size_t moves = placing.tasks.size();
    for (std::size_t t; (t = nextMove++) < moves;) {
        placing.Run(s, t);
        if (++movesDone == moves) {
            std::lock_guard<std::mutex> done(mutex);
            moved = true;
            wake.notify_all();
        }
    }
    lock.lock();
    wake.wait(lock, [this] { return moved; });
    lock.unlock();
    for (std::size_t b; (b = nextFill++) < fillBlocks;) {
        if (s.m_narrow) s.FillGroups<std::uint16_t>(b * kFillBlock, std::min(n, (b + 1) * kFillBlock));
        else s.FillGroups<std::int32_t>(b * kFillBlock, std::min(n, (b + 1) * kFillBlock));
    }
}

void PackedSignatures::Arrange(int count, int threads, bool index) {
    PlaceInGroupOrder(false);
    m_capacity = std::clamp(count, 0, m_capacity);
    m_written = std::min(m_written, m_capacity);
    const std::size_t n = static_cast<std::size_t>(m_capacity);
    m_groupOrder.resize(n);
    m_groupPosition.resize(n);
    m_boxes.assign((n + kBoxImages - 1) / kBoxImages * kBoxLanes, 0);
    if (index) {
        m_order.resize(n);
        m_sortedJSum.resize(n);
    }
    Grouping grouping(*this, index);
    // A small set is not worth starting many threads.
    threads = std::clamp(threads, 1, m_capacity / Grouping::kThreadImages + 1);
    std::vector<std::thread> pool;
    StartThreads(pool, threads - 1, [&grouping] { grouping.Work(); });
    grouping.Work();
    for (std::thread& t : pool) t.join();
    m_placed = true;
    m_grouped = true;
    if (index) m_indexed = true;
}

void PackedSignatures::Group(int count, int threads) { Arrange(count, threads, false); }

void PackedSignatures::BuildIndex(int count, int threads) { Arrange(count, threads, true); }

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

// ScanWindow meets images by nearness of their sums, so hits gathered on such a walk need this to
// come out in ascending image number.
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
    // Splits the sorted sums at low: up walks the sums from low upward, down walks those below it.
    // With no images both sides are exhausted at once.
    std::ptrdiff_t up = std::lower_bound(sums.begin(), sums.end(), low) - sums.begin();
    std::ptrdiff_t down = up - 1;
    for (;;) {
        // The sums ascend, so the first one out of reach ends its side for good. A sum between low
        // and high gives a gap of zero or less upward. The cap is fixed for the whole scan, even
        // if the visitor finds something better on the way.
        const bool canUp = up < n && sums[static_cast<std::size_t>(up)] - high < cap;
        const bool canDown = down >= 0 && low - sums[static_cast<std::size_t>(down)] < cap;
        if (!canUp && !canDown) return;
        // With low 100, high 110, cap 20 and sums 70, 85, 95, 105, 125, 140, the visits go 105,
        // 95, 125, 85. The tie of 15 between 125 and 85 goes upward, and 70 and 140, both 30 away,
        // are left out.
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
    // Both x86 paths are built into the program whatever the machine, so the processor is asked
    // before either is offered.
    if (__builtin_cpu_supports("avx2")) paths.push_back(&avx2_kernel::kPath);
    if (__builtin_cpu_supports("sse4.1")) paths.push_back(&sse41_kernel::kPath);
#endif
#if defined(TESSARA_LANES_NEON)
    paths.push_back(&neon_kernel::kPath);
#endif
    // Needs no processor check and is always added, so the list is never empty and DefaultPath can
    // take its front.
    paths.push_back(&plain_kernel::kPath);
    return paths;
}

const KernelPath* FindPath(const std::string& name) {
    // The list is temporary, but its pointers refer to objects that live as long as the program,
    // so the result stays valid.
    for (const KernelPath* p : AvailablePaths())
        if (name == p->name) return p;
    return nullptr;
}

// The best path, or the one TESSARA_PAIR_KERNEL names when this machine has it.
const KernelPath* DefaultPath() {
    // A name that is unknown or cannot run here is passed over silently in favour of the best
    // path.
    if (const char* wanted = std::getenv("TESSARA_PAIR_KERNEL"))
        if (const KernelPath* p = FindPath(wanted)) return p;
    return AvailablePaths().front();
}

std::atomic<const KernelPath*> g_path{nullptr};

const KernelPath& Path() {
    const KernelPath* p = g_path.load(std::memory_order_acquire);
    // Chosen at first use. Threads that arrive together may each make the choice, which needs no
    // lock because they reach the same pointer.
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
    // Without a list to fill, a limit of 0 keeps the kernel from recording pairs, as no distance
    // is below 0.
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

void OrderByGroup(const PackedSignatures& s, int m, int chunk, int* order) {
    const int grouped = s.Grouped() ? std::min(m, s.Capacity()) : 0;
    // Where the next source of each chunk goes: one walk along the group order fills them all.
    std::vector<int> next(static_cast<std::size_t>(m > 0 ? (m + chunk - 1) / chunk : 0));
    for (std::size_t c = 0; c < next.size(); ++c) next[c] = static_cast<int>(c) * chunk;
    for (int p = 0; p < s.Capacity() && grouped > 0; ++p) {
        const int k = s.GroupImage(p);
        if (k < grouped) order[next[static_cast<std::size_t>(k / chunk)]++] = k;
    }
    for (int k = grouped; k < m; ++k) order[next[static_cast<std::size_t>(k / chunk)]++] = k;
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
    // An empty name goes back to the default, which still honours TESSARA_PAIR_KERNEL. An
    // unavailable name returns false and leaves the current path in place. A new choice applies to
    // calls that start afterwards.
    const KernelPath* p = name.empty() ? DefaultPath() : FindPath(name);
    if (!p) return false;
    g_path.store(p, std::memory_order_release);
    return true;
}

}  // namespace tessara
