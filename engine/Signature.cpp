#include "engine/Signature.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "imageio/ImageTool.h"

namespace tessara {

SignatureBuilder::SignatureBuilder() : m_work(kWorkSize, kWorkSize) {
    m_work.Allocate(kWorkSize, kWorkSize, 0);
    std::memset(m_planes, 200, sizeof m_planes);
}

void SignatureBuilder::Build(const PixelImage& decoded, bool shapeFeatures, std::uint32_t* row) {
    CImageTool::Resample(decoded, m_work);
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

void SignatureBuilder::ApplyShapeFilters() {
    constexpr int S = kWorkSize;
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* src = m_planes[c];
        std::uint8_t* med = m_planes[3 + c];
        for (int y = 1; y < S - 1; ++y) {
            for (int x = 1; x < S - 1; ++x) {
                std::uint8_t v[9];
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) v[n++] = src[(y + dy) * S + x + dx];
                std::nth_element(v, v + 4, v + 9);
                med[y * S + x] = v[4];
            }
        }
    }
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

// Adds Σ h[v]² of one 2x2 window to bin v >> shift: each of the four pixels
// adds the number of window pixels equal to it.
inline void AddWindow(std::uint32_t* plane, const std::uint8_t* top, const std::uint8_t* bottom, int shift) {
    const std::uint8_t a = top[0], b = top[1], c = bottom[0], d = bottom[1];
    const unsigned ab = a == b, ac = a == c, ad = a == d, bc = b == c, bd = b == d, cd = c == d;
    plane[a >> shift] += 1 + ab + ac + ad;
    plane[b >> shift] += 1 + ab + bc + bd;
    plane[c >> shift] += 1 + ac + bc + cd;
    plane[d >> shift] += 1 + ad + bd + cd;
}

}  // namespace

void SignatureBuilder::AccumulateSignature(bool shapeFeatures, std::uint32_t* row) const {
    constexpr int S = kWorkSize;
    for (int y = 0; y < S - 1; ++y) {
        for (int x = 0; x < S - 1; ++x) {
            for (int p = 0; p < 3; ++p) {
                const std::uint8_t* top = m_planes[p] + y * S + x;
                AddWindow(row + p * kPlaneCounters, top, top + S, 2);
            }
            if (shapeFeatures) {
                for (int p = 0; p < 3; ++p) {
                    const std::uint8_t* top = m_planes[6 + p] + y * S + x;
                    AddWindow(row + p * kPlaneCounters, top, top + S, 1);
                }
            }
        }
    }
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
