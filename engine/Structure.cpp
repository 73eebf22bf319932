// SPDX-License-Identifier: MIT
#include "engine/Structure.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessara {

namespace {

constexpr int kWorkSide = 64;

// Cut-offs, measured on corpora of photographs in several versions each.
constexpr double kLayoutGrey = 0.85;
constexpr double kPictureGrey = 0.90;
constexpr double kPictureColour = 0.96;
// The key's span covers the coarse bound: a unit direction is never longer than the whole.
static_assert(kSamePictureKeySpan * kSamePictureKeySpan >= 2 - 2 * kPictureGrey + 1e-3 + 1e-3);
// A plane whose levels vary by less than one (standard deviation) has no
// layout; two such planes agree when their means are this close.
constexpr int kFlatMeanTolerance = 8;

struct Plane {
    const std::uint8_t* data;
    int cells;
};

Plane PlaneOf(const StructureSketch& s, int p) {
    return p == 0 ? Plane{s.Grey(), kSketchGreyCells} : Plane{s.Colour(p - 1), kSketchColourCells};
}

// Sum of a[i] * b[i]; n is a multiple of 16. At most 256 * 255 * 255, so 32 bits hold it.
std::int64_t Dot(const std::uint8_t* a, const std::uint8_t* b, int n) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    for (int i = 0; i < n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
#else
    std::int32_t sum = 0;
    for (int i = 0; i < n; ++i) sum += static_cast<std::int32_t>(a[i]) * b[i];
    return sum;
#endif
}

}  // namespace

StructureSketch MakeSketch(const PixelImage& work) {
    StructureSketch out;
    const int stride = work.width * 3 + work.pad;
    unsigned grey[kSketchGreyCells] = {};
    unsigned colour[3][kSketchColourCells] = {};
    for (int y = 0; y < kWorkSide; ++y) {
        const std::uint8_t* row = work.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        unsigned* greyRow = grey + (y / 4) * kSketchGreySide;
        const int colourRow = (y / 8) * kSketchColourSide;
        // Eight pixels at a time: two grey cells, one colour cell.
        for (int x = 0; x < kWorkSide; x += 8) {
            unsigned g[2] = {0, 0}, r = 0, gr = 0, b = 0;
            for (int i = 0; i < 8; ++i) {
                const std::uint8_t* p = row + 3 * (x + i);
                g[i / 4] += (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8;
                b += p[0];
                gr += p[1];
                r += p[2];
            }
            greyRow[x / 4] += g[0];
            greyRow[x / 4 + 1] += g[1];
            colour[0][colourRow + x / 8] += r;
            colour[1][colourRow + x / 8] += gr;
            colour[2][colourRow + x / 8] += b;
        }
    }
    for (int i = 0; i < kSketchGreyCells; ++i) out.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((grey[i] + 8) / 16);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < kSketchColourCells; ++i)
            out.bytes[static_cast<std::size_t>(kSketchGreyCells + p * kSketchColourCells + i)] =
                static_cast<std::uint8_t>((colour[p][i] + 32) / 64);
    return out;
}

std::string EncodeSketch(const StructureSketch& sketch) {
    return std::string(reinterpret_cast<const char*>(sketch.bytes.data()), sketch.bytes.size());
}

bool DecodeSketch(const std::string& bytes, StructureSketch& sketch) {
    if (bytes.size() != sketch.bytes.size()) return false;
    std::memcpy(sketch.bytes.data(), bytes.data(), bytes.size());
    return true;
}

PreparedSketch::PreparedSketch(const StructureSketch& sketch) : m_sketch(sketch) {
    for (int p = 0; p < 4; ++p) {
        const Plane plane = PlaneOf(m_sketch, p);
        std::int64_t sum = 0, squares = 0;
        for (int i = 0; i < plane.cells; ++i) {
            sum += plane.data[i];
            squares += plane.data[i] * plane.data[i];
        }
        m_sum[p] = static_cast<std::int32_t>(sum);
        m_spread[p] = plane.cells * squares - sum * sum;
    }
    if (m_spread[0] <= 0) return;
    // Cell i normalised is (n g_i - sum) / sqrt(n * spread); a block's unit vector has 1/4 in its 16 cells.
    const double scale = 1.0 / (4.0 * std::sqrt(static_cast<double>(kSketchGreyCells) * static_cast<double>(m_spread[0])));
    for (int k = 0; k < 16; ++k) {
        std::int64_t block = 0;
        for (int i = 0; i < 16; ++i) {
            const int y = (k / 4) * 4 + i / 4, x = (k % 4) * 4 + i % 4;
            block += kSketchGreyCells * m_sketch.Grey()[y * kSketchGreySide + x] - m_sum[0];
        }
        m_coarse[k] = static_cast<float>(static_cast<double>(block) * scale);
        m_key += (k < 8 ? 0.25f : -0.25f) * m_coarse[k];
    }
}

double PlaneCorrelation(const PreparedSketch& a, const PreparedSketch& b, int plane) {
    const Plane pa = PlaneOf(a.m_sketch, plane), pb = PlaneOf(b.m_sketch, plane);
    const std::int64_t n = pa.cells;
    // n^2 * variance below n^2: a standard deviation below one level.
    const bool flatA = a.m_spread[plane] < n * n, flatB = b.m_spread[plane] < n * n;
    if (flatA || flatB)
        return flatA && flatB && std::llabs(a.m_sum[plane] - b.m_sum[plane]) <= kFlatMeanTolerance * n ? 1.0 : 0.0;
    const std::int64_t cross =
        n * Dot(pa.data, pb.data, pa.cells) - static_cast<std::int64_t>(a.m_sum[plane]) * b.m_sum[plane];
    return static_cast<double>(cross) /
           std::sqrt(static_cast<double>(a.m_spread[plane]) * static_cast<double>(b.m_spread[plane]));
}

bool PreparedSketch::HasLayout() const {
    return m_spread[0] >= static_cast<std::int64_t>(kSketchGreyCells) * kSketchGreyCells;
}

float CoarseGreyDistance(const PreparedSketch& a, const PreparedSketch& b) {
    if (!a.HasLayout() || !b.HasLayout()) return 0;
    float distance = 0;
    for (int k = 0; k < 16; ++k) distance += (a.m_coarse[k] - b.m_coarse[k]) * (a.m_coarse[k] - b.m_coarse[k]);
    return distance;
}

bool SameLayout(const PreparedSketch& a, const PreparedSketch& b) {
    return a.HasLayout() && b.HasLayout() && PlaneCorrelation(a, b, 0) >= kLayoutGrey;
}

bool SamePicture(const PreparedSketch& a, const PreparedSketch& b) {
    if (!a.HasLayout() || !b.HasLayout()) return false;
    // For unit vectors, correlation c means squared distance 2 - 2c, and a
    // projection is never longer: a coarse distance beyond that settles it
    // (with room for rounding).
    if (CoarseGreyDistance(a, b) > static_cast<float>(2 - 2 * kPictureGrey) + 1e-3f) return false;
    if (PlaneCorrelation(a, b, 0) < kPictureGrey) return false;
    for (int p = 1; p <= 3; ++p)
        if (PlaneCorrelation(a, b, p) < kPictureColour) return false;
    return true;
}

}  // namespace tessara
