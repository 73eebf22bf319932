// SPDX-License-Identifier: MIT
// The layout of a picture in a few hundred bytes, and the check that two
// pictures are the same one (scaled, recompressed, slightly cropped, somewhat
// brighter or darker) rather than two pictures with similar colours.
//
// The sketch is made from the 64x64 working image of the signature: a 16x16
// grey copy (means of 4x4 blocks) and an 8x8 copy of each colour plane (means
// of 8x8 blocks). Two sketches are compared by normalised cross-correlation,
// which does not change when a plane is brightened or its contrast raised.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imageio/PixelImage.h"

namespace tessara {

constexpr int kSketchGreySide = 16;
constexpr int kSketchColourSide = 8;
constexpr int kSketchGreyCells = kSketchGreySide * kSketchGreySide;
constexpr int kSketchColourCells = kSketchColourSide * kSketchColourSide;

// The stored form: 256 grey bytes, then 64 red, 64 green and 64 blue bytes.
struct StructureSketch {
    std::array<std::uint8_t, kSketchGreyCells + 3 * kSketchColourCells> bytes{};

    const std::uint8_t* Grey() const { return bytes.data(); }
    const std::uint8_t* Colour(int plane) const { return bytes.data() + kSketchGreyCells + plane * kSketchColourCells; }
    bool operator==(const StructureSketch&) const = default;
};

// Version of the sketch and of its stored bytes; bumped when either changes.
constexpr int kSketchVersion = 1;

// The sketch of a 64x64 working image (top-down blue-green-red).
StructureSketch MakeSketch(const PixelImage& work);
// The same from the working image's three planes, 64 x 64 bytes each, as
// SignatureBuilder::Plane gives them.
StructureSketch MakeSketch(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue);

// The stored bytes, and back (false when they are not one sketch).
std::string EncodeSketch(const StructureSketch& sketch);
bool DecodeSketch(const std::string& bytes, StructureSketch& sketch);

// A sketch with the sums its comparisons need, computed once per image.
class PreparedSketch {
public:
    PreparedSketch() = default;
    explicit PreparedSketch(const StructureSketch& sketch);
    explicit PreparedSketch(const PixelImage& work) : PreparedSketch(MakeSketch(work)) {}

    const StructureSketch& Sketch() const { return m_sketch; }
    // False when the grey copy has no variation (a standard deviation below
    // one level): a blank picture, whose sameness nothing here can confirm.
    bool HasLayout() const;
    // The top half of the coarse grey copy less its bottom half (a unit
    // direction of it): two sketches whose keys differ by more than
    // kSamePictureKeySpan never pass SamePicture, so pairs may be sought
    // among sketches sorted by key.
    float Key() const { return m_key; }

private:
    friend double PlaneCorrelation(const PreparedSketch& a, const PreparedSketch& b, int plane);
    StructureSketch m_sketch;
    // Per plane (grey, red, green, blue): the sum and n * sum of squares - sum^2.
    std::int32_t m_sum[4] = {0, 0, 0, 0};
    std::int64_t m_spread[4] = {0, 0, 0, 0};
    // The grey copy, zero mean and unit length, projected on its sixteen 4x4
    // corners' means (an orthonormal set): a cheap lower bound of how far
    // apart two grey copies are.
    float m_coarse[16] = {};
    float m_key = 0;
    friend float CoarseGreyDistance(const PreparedSketch& a, const PreparedSketch& b);
};

// See PreparedSketch::Key.
constexpr float kSamePictureKeySpan = 0.45f;

// A lower bound, up to rounding, of 2 - 2 x the grey correlation (the squared
// distance of the normalised grey copies), from sixteen numbers an image; 0
// when either grey copy has no variation.
float CoarseGreyDistance(const PreparedSketch& a, const PreparedSketch& b);

// The correlation (-1..1) of one plane of two sketches: 0 grey, 1-3 red,
// green, blue. A plane with no variation correlates 1 with another such plane
// of nearly the same level, and 0 with anything else.
double PlaneCorrelation(const PreparedSketch& a, const PreparedSketch& b, int plane);

// The layout agrees: enough for two pictures whose colours already match
// (their rate reaches the threshold). Never for a picture without layout.
bool SameLayout(const PreparedSketch& a, const PreparedSketch& b);

// The same picture on the sketches alone: layout and every colour plane agree
// closely, so the colours differ at most by brightness and contrast. Never for
// a picture without layout.
bool SamePicture(const PreparedSketch& a, const PreparedSketch& b);

}  // namespace tessara
