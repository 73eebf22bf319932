// Pair distances over signatures packed for vector arithmetic.
#pragma once

#include <cstdint>
#include <vector>

namespace tessara {

// Each image is kept twice, once as the first of a pair (i) and once as the
// second (j), so that every alignment is one run of lane-wise |a - b| sums:
//   i side: 16 edge lanes (bins 0, 1, 62, 63 of the three planes, 4 zero), then
//           for each alignment o = 0..3, three planes of 64 lanes holding bins
//           o..o+59 and 4 zero lanes;
//   j side: 16 edge lanes as above, then three planes of 64 lanes holding bins
//           2..61 and 4 zero lanes.
class PackedSignatures {
public:
    static constexpr int kEdgeLanes = 16;
    static constexpr int kPlaneLanes = 64;
    static constexpr int kISide = kEdgeLanes + 4 * 3 * kPlaneLanes;  // 784
    static constexpr int kJSide = kEdgeLanes + 3 * kPlaneLanes;      // 208

    void Reset(int capacity);
    // Packs image k from its 768-counter row.
    void Set(int k, const std::uint32_t* row);
    int Capacity() const { return m_capacity; }

    const std::int32_t* ISide(int k) const { return m_i.data() + static_cast<std::size_t>(k) * kISide; }
    const std::int32_t* JSide(int k) const { return m_j.data() + static_cast<std::size_t>(k) * kJSide; }

private:
    int m_capacity = 0;
    std::vector<std::int32_t> m_i;
    std::vector<std::int32_t> m_j;
};

// PairDistance of images i and j, exactly.
int PackedPairDistance(const PackedSignatures& s, int i, int j);

// For every i in [iBegin, iEnd): the smallest PairDistance(i, j) over j in
// [0, count), j != i (INT_MAX when there is none).
void MinDistances(const PackedSignatures& s, int count, int iBegin, int iEnd, int* out);

// For one i: PairDistance(i, j) for every j in [0, count) (out[i] is left alone).
void RowDistances(const PackedSignatures& s, int count, int i, int* out);

// Which kernel runs: "avx2" or "portable".
const char* PairKernelName();
// Forces the portable kernel (tests, benchmarks).
void ForcePortablePairKernel(bool on);

}  // namespace tessara
