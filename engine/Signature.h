// SPDX-License-Identifier: MIT
// Image signatures (768 counters) and the match rate between two of them.
#pragma once

#include <cstdint>

#include "engine/PlaneCounts.h"
#include "imageio/PixelImage.h"

namespace tessara {

constexpr int kSignatureCounters = 768;  // three planes of 256: red, green, blue
constexpr int kPlaneCounters = 256;
constexpr int kComparedBins = 64;  // only bins 0-63 of each plane take part in comparisons
constexpr int kWorkSize = 64;      // the working image is 64 x 64

// Builds signatures. Holds the 64x64 working image and the nine planes, made
// once and reused for every image (one builder per thread).
//
// Shape planes: the 3x3 median and the 3x3 Laplacian are computed for the
// interior pixels (1..62 in both directions) only; border pixels are never
// written and keep the fill value 200. The median is the fifth smallest of the
// nine values. The Laplacian kernel is
//     -1 -1 -1
//     -1  8 -1
//     -1 -1 -1
// applied to the median planes, its result saturated to 0..255.
class SignatureBuilder {
public:
    SignatureBuilder();

    // Adds the image's signature into row (768 counters, normally zeroed).
    void Build(const PixelImage& decoded, bool shapeFeatures, std::uint32_t* row);
    // The same from a working image already resampled into WorkingImage().
    void BuildFromWorkingImage(bool shapeFeatures, std::uint32_t* row);

    // The planes of the last Build (0-2 red, green, blue; 3-5 medians; 6-8 Laplacians).
    const std::uint8_t* Plane(int index) const { return m_planes[index]; }
    PixelImage& WorkingImage() { return m_work; }

private:
    void SplitChannels();
    void ApplyShapeFilters();
    void AccumulateSignature(bool shapeFeatures, std::uint32_t* row) const;

    PixelImage m_work;
    std::uint8_t m_planes[9][kWorkSize * kWorkSize + kPlaneReadPast];
};

// Sum over the three planes of |S_i[p][c] - S_j[p][d]|.
int BinDistance(const std::uint32_t* si, const std::uint32_t* sj, int c, int d);

// The best of the four alignments of bins 2-61 of j against bins of i; not symmetric.
int PairDistance(const std::uint32_t* si, const std::uint32_t* sj);

// Distance to rate in hundredths of a percent, 0..10000.
int MatchRate(int distance);

// The smallest distance at which MatchRate gives 0: distances from here on need
// not be known exactly.
constexpr int kZeroRateDistance = 46666;

// The smallest distance whose rate no longer reaches the threshold (whole
// percent); INT_MAX when every distance reaches it (threshold 0).
int ThresholdDistance(int threshold);

// A candidate reaches a threshold in whole percent when rate div 100 >= threshold.
constexpr bool ReachesThreshold(int rate, int threshold) { return rate / 100 >= threshold; }

}  // namespace tessara
