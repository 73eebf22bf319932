// SPDX-License-Identifier: MIT
// Pair distances over signatures packed for vector arithmetic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessara {

// Each image is kept once, as one row of lanes that serves as the first of a
// pair (i) and as the second (j): three planes of 64 lanes holding bins 0-63,
// then 16 edge lanes (bins 0, 1, 62, 63 of the three planes, 4 zero). Every
// alignment is one run of lane-wise |a - b| sums over 64 lanes of each plane:
// from bin o of i (o = 0..3) against bin 2 of j, of which the last four lanes
// (past the 60 compared bins) are left out.
// Beside them, block sums for a lower bound: for each alignment, the sums of
// six blocks of ten compared bins per plane (24 lanes: plane p's six at 8p,
// the other two zero); j's are those of alignment 2. Since sum |a - b| >=
// |sum a - sum b| over every block, the edge distance plus the smallest
// block-sum distance over the alignments never exceeds the distance, and the
// planes' shares of it bound the planes not yet summed.
//
// Group (before any all-pairs search) lays the j-side bound lanes out sixteen
// images at a time, in an order that keeps look-alike images together: a
// median split, again and again, along the lane with the widest spread, into
// runs of 64; the rows and sums move to that order too. Each run of 64 has a
// box (the smallest and largest value of each edge and half-plane lane), and
// since |a - b| is at least a's distance from any interval that holds b, a
// source far from a box is far from all 64.
//
// With BuildIndex, the images are also sorted by the sum of their j side's
// lanes. For any alignment the distance is at least |sum of i's lanes - sum of
// j's lanes|, so a row of one source need only look at the images whose sum
// lies within the cap: it scans outward from its own sums and stops where the
// sorted sums leave that window.
class PackedSignatures {
public:
    static constexpr int kEdgeLanes = 16;
    static constexpr int kPlaneLanes = 64;
    static constexpr int kEdgeAt = 3 * kPlaneLanes;           // the edge lanes' place in a row
    static constexpr int kRowLanes = kEdgeAt + kEdgeLanes;    // 208
    static constexpr int kBoundLanes = 24;
    static constexpr int kIBound = 4 * kBoundLanes;
    // The lane of block r (0-17: plane r / 6, block r % 6) in a row of block sums.
    static constexpr int BlockLane(int r) { return r / 6 * 8 + r % 6; }

    // Room for capacity images, not yet written.
    void Reset(int capacity);
    // Packs image k from its 768-counter row.
    void Set(int k, const std::uint32_t* row);
    // Keeps only the first count images (all of them set) and lays out their
    // groups and boxes; needed before MinDistances. On up to threads threads
    // (the calling one among them), with the same result on any number.
    void Group(int count, int threads = 1);
    void Group() { Group(m_capacity); }
    bool Grouped() const { return m_grouped; }
    // Group, then sorts the images by their sums.
    void BuildIndex(int count, int threads = 1);
    void BuildIndex() { BuildIndex(m_capacity); }
    bool Indexed() const { return m_indexed; }
    int Capacity() const { return m_capacity; }

    // The lanes are kept as 16-bit values while every lane of every image set
    // fits (the colour counters never exceed 63,504), else as 32-bit ones:
    // T is std::uint16_t when Narrow(), else std::int32_t.
    bool Narrow() const { return m_narrow; }
    // Once grouped, the rows, block sums and half-plane sums are kept in the
    // group order, so that a box's images lie side by side in memory: image k
    // at place GroupPosition(k). The Placed forms take the place itself.
    template <class T>
    const T* Row(int k) const {
        return PlacedRow<T>(Place(k));
    }
    template <class T>
    const T* IBound(int k) const {
        return Lanes<T>(m_ib) + Place(k) * kIBound;
    }
    template <class T>
    const T* JBound(int k) const {
        return IBound<T>(k) + 2 * kBoundLanes;
    }
    template <class T>
    const T* PlacedRow(std::size_t place) const {
        return Lanes<T>(m_rows) + place * kRowLanes;
    }
    template <class T>
    const T* PlacedJBound(std::size_t place) const {
        return Lanes<T>(m_ib) + place * kIBound + 2 * kBoundLanes;
    }
    // Image k as a 768-counter row of the bins that take part in comparisons
    // (0-63 of each plane); the others are zero.
    void ComparedRow(int k, std::uint32_t* row) const;
    // Group order: position p holds image GroupImage(p).
    int GroupImage(int p) const { return m_groupOrder[static_cast<std::size_t>(p)]; }
    // The position of image k in the group order.
    int GroupPosition(int k) const { return m_groupPosition[static_cast<std::size_t>(k)]; }
    // The j-side bound lanes of the images at positions 16w..16w+15 side by
    // side: row r (kGroupStride lanes on) holds lane r (12 edge values, the 18
    // block sums, then the 6 half-plane sums: blocks 0-2 and 3-5 of each
    // plane) of each of the sixteen. JBoundGroup gives the eight of positions
    // 8g..8g+7, a half of those rows.
    static constexpr int kGroupRows = 36;
    static constexpr int kGroupStride = 16;
    template <class T>
    const T* JBoundWideGroup(int w) const {
        return Lanes<T>(m_jbGroups) + static_cast<std::size_t>(w) * kGroupRows * kGroupStride;
    }
    template <class T>
    const T* JBoundGroup(int g) const {
        return JBoundWideGroup<T>(g / 2) + g % 2 * 8;
    }
    // The box of positions 64b..64b+63: 16 edge lanes low, 16 high, 8
    // half-plane lanes low, 8 high (padding lanes 0).
    static constexpr int kBoxImages = 64;
    static constexpr int kBoxLanes = 48;
    const std::int32_t* Box(int b) const { return m_boxes.data() + static_cast<std::size_t>(b) * kBoxLanes; }
    // Image k's half-plane sums of the blocks, for each alignment: [o * 8 + p * 2 + h], lanes 6 and 7 zero.
    template <class T>
    const T* IHalfSums(int k) const {
        return Lanes<T>(m_ihalf) + Place(k) * 32;
    }

    // Sums of image k's lanes: as the first of a pair, the smallest and the
    // largest over the four alignments; as the second.
    long long ISumLow(int k) const { return m_isum[2 * static_cast<std::size_t>(k)]; }
    long long ISumHigh(int k) const { return m_isum[2 * static_cast<std::size_t>(k) + 1]; }
    // The index: j sums in ascending order, and the image at each position.
    const std::vector<long long>& SortedJSums() const { return m_sortedJSum; }
    const std::vector<int>& SortedImages() const { return m_order; }

private:
    using Buffer = std::unique_ptr<std::uint8_t[]>;
    template <class T>
    static const T* Lanes(const Buffer& b) {
        return reinterpret_cast<const T*>(b.get());
    }
    template <class T>
    static T* Lanes(Buffer& b) {
        return reinterpret_cast<T*>(b.get());
    }
    void Allocate(Buffer& rows, Buffer& ib, Buffer& jbGroups, Buffer& ihalf, std::size_t laneBytes) const;
    // Lane index of a buffer in the current width, read and written.
    std::int32_t Get(const Buffer& b, std::size_t index) const;
    void Put(Buffer& b, std::size_t index, std::int32_t value);
    // Copies the images set so far into 32-bit lanes and keeps them so.
    void Widen();
    // Where image k's lanes are kept.
    std::size_t Place(int k) const {
        return static_cast<std::size_t>(m_placed ? m_groupPosition[static_cast<std::size_t>(k)] : k);
    }
    // Moves every image's lanes to its place in the group order, or back to
    // its own number.
    void PlaceInGroupOrder(bool grouped);
    // The steps of Group and BuildIndex that threads share, and the moves
    // of a placing cut into parts that threads can take.
    struct Grouping;
    struct Placing;
    // Lanes of the median splits (12 edge lanes, 6 half-plane sums) of
    // images [begin, end), kept by their number.
    template <class T>
    void SplitLanes(std::int32_t* lanes, std::size_t begin, std::size_t end) const;
    // The group rows, boxes and group positions of the positions [begin,
    // end) (begin a multiple of kBoxImages), from the lanes in group order.
    template <class T>
    void FillGroups(std::size_t begin, std::size_t end);
    // The images by their j sums into SortedImages and SortedJSums (sized beforehand).
    void SortBySums();
    // Group, and with index BuildIndex.
    void Arrange(int count, int threads, bool index);

    int m_capacity = 0;
    int m_written = 0;  // images 0..m_written-1 may have been set
    bool m_narrow = true;
    bool m_grouped = false;
    bool m_indexed = false;
    bool m_placed = false;  // the lanes are kept in the group order
    // Left unwritten until Set, so that room for many images costs nothing
    // before they arrive.
    Buffer m_rows, m_ib, m_jbGroups, m_ihalf;
    std::unique_ptr<long long[]> m_isum, m_jsum;
    std::vector<long long> m_sortedJSum;
    std::vector<std::int32_t> m_boxes;
    std::vector<int> m_groupOrder, m_groupPosition;
    std::vector<int> m_order;
};

// A pair found below a distance: the second image and the exact distance.
struct PairHit {
    int index;
    int distance;
};

// PairDistance of images i and j, exactly.
int PackedPairDistance(const PackedSignatures& s, int i, int j);

// PairDistance of images i and j when it is below cap; otherwise some value
// >= cap (the pair is not computed to the end).
int PackedPairDistanceBelow(const PackedSignatures& s, int i, int j, int cap);

// With Group and count == Capacity(), over the group order and its bounds;
// otherwise image by image. For every i in
// [iBegin, iEnd): the smallest PairDistance(i, j) over j in
// [0, count), j != i, when it is below cap; otherwise a value >= cap
// (INT_MAX when no pair was computed). With keep (one vector per i of the
// range), also every j whose distance is below keepBelow, in ascending j,
// with its exact distance.
void MinDistances(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out, int cap, int keepBelow = 0,
                  std::vector<PairHit>* keep = nullptr);

// The same for the sources listed, against all Capacity() images of s:
// out[k] and keep[k] are those of sources[k]. Sources near each other in the
// group order (OrderByGroup) share most of the memory their work reads.
void MinDistances(const PackedSignatures& s, const int* sources, int m, int* out, int cap, int keepBelow = 0,
                  std::vector<PairHit>* keep = nullptr);

// Sources 0..m-1 into order, in chunks of chunk sources (the last may be
// shorter), each chunk's sources by their position in s's group order when
// grouped, else ascending.
void OrderByGroup(const PackedSignatures& s, int m, int chunk, int* order);

// The same between two sets: for every source i in [iBegin, iEnd) of
// sources, its smallest PairDistance to the images of targets (which must be
// grouped, Group()), and with keep its hits among them. No pair is skipped:
// the sets hold different images.
void MinDistances(const PackedSignatures& sources, const PackedSignatures& targets, int iBegin, int iEnd, int* out,
                  int cap, int keepBelow = 0, std::vector<PairHit>* keep = nullptr);

// For one i: PairDistance(i, j) for every j in [0, count) when below cap,
// else a value >= cap (out[i] is left alone).
void RowDistances(const PackedSignatures& s, int count, int i, int* out, int cap);

// The kernel runs on one of the instruction-set paths this machine has:
// "avx2", "sse4.1", "neon" or "plain" (every machine). The best one by
// default, or the one the environment variable TESSARA_PAIR_KERNEL names.
// Every path gives the same distances.
const char* PairKernelName();
// The paths this machine can run, best first.
std::vector<std::string> PairKernelPaths();
// Switches to the path of that name (the default one for ""); false, and no
// change, when this machine cannot run it. Not while a run is comparing.
bool SelectPairKernel(const std::string& name);

}  // namespace tessara
