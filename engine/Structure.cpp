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

// Reduces a 64x64 picture to a small sketch of cell means, and decides from two sketches whether
// the pictures share a layout or are the same picture. MakeSketch sums pixel blocks into 16x16
// grey cells and 8x8 cells for each of red, green and blue. PreparedSketch then works out the
// sums, spreads and coarse grey projection that the comparisons reuse. SamePicture goes from cheap
// to costly: the layout test, the coarse distance, the grey correlation, then the colour planes.
// The sums have an SSE2 and a plain form, which must give equal results.
constexpr int kWorkSide = 64;

// Cut-offs, measured on corpora of photographs in several versions each.
constexpr double kLayoutGrey = 0.85;
// SamePicture asks for this on the grey plane and for the higher cut-off on each colour plane. It
// also sets the coarse bound: 2 - 2 * 0.90 = 0.2 as a squared distance.
constexpr double kPictureGrey = 0.90;
constexpr double kPictureColour = 0.96;
// The key's span covers the coarse bound: a unit direction is never longer than the whole.
static_assert(kSamePictureKeySpan * kSamePictureKeySpan >= 2 - 2 * kPictureGrey + 1e-3 + 1e-3);
// A plane whose levels vary by less than one (standard deviation) has no
// layout; two such planes agree when their means are this close.
constexpr int kFlatMeanTolerance = 8;

// A view into a sketch's bytes, valid only while that sketch lives.
struct Plane {
    const std::uint8_t* data;
    int cells;
};

// Plane 0 is grey and planes 1 to 3 are Colour(0) to Colour(2). The sums and spreads of
// PreparedSketch use the same numbering.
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
        // Interleaving with zero widens the bytes to 16 bits; madd then multiplies them and adds
        // neighbouring products into four 32-bit lanes.
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)));
    }
    // Folds the four lanes into one: this line adds the swapped halves, the next the swapped
    // neighbours, which leaves the total in the lowest lane.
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

namespace {

constexpr int kGreyCell = kWorkSide / kSketchGreySide;      // 4
constexpr int kColourCell = kWorkSide / kSketchColourSide;  // 8

// Cells from sums: the mean of each, rounded half up.
void StoreMeans(const unsigned* sums, int cells, unsigned cellPixels, std::uint8_t* out) {
    // Adding half the divisor does the rounding: a 4x4 block with sum 40 has mean 2.5 and gives
    // (40 + 8) / 16 = 3, while sum 39 gives 2. The largest mean stays 255, so the cast loses
    // nothing.
    for (int i = 0; i < cells; ++i) out[i] = static_cast<std::uint8_t>((sums[i] + cellPixels / 2) / cellPixels);
}

#if defined(__SSE2__)
// Sums of the 8x8 blocks of one plane, eight to a block row.
void ColourSums(const std::uint8_t* plane, unsigned* sums) {
    const __m128i zero = _mm_setzero_si128();
    for (int by = 0; by < kSketchColourSide; ++by) {
        // Each accumulator covers 16 pixels across, two blocks. The sum of absolute differences
        // from zero adds the eight bytes of each half separately, which is one row of one block.
        __m128i acc[4] = {zero, zero, zero, zero};
        for (int y = by * kColourCell; y < (by + 1) * kColourCell; ++y)
            for (int k = 0; k < 4; ++k)
                acc[k] = _mm_add_epi64(
                    acc[k], _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + y * kWorkSide + 16 * k)), zero));
        for (int k = 0; k < 4; ++k) {
            // The low half is the left block of the two, the high half the right one. A sum is at
            // most 64 * 255 = 16320, so taking 32 bits is enough.
            sums[by * kSketchColourSide + 2 * k] = static_cast<unsigned>(_mm_cvtsi128_si32(acc[k]));
            sums[by * kSketchColourSide + 2 * k + 1] = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(acc[k], 8)));
        }
    }
}

// Grey levels of eight pixels, 16 bits each: (29 b + 150 g + 77 r + 128) >> 8,
// which stays below 65536.
inline __m128i Grey8(__m128i r, __m128i g, __m128i b) {
    // The weights add up to 256, so white gives (255 * 256 + 128) >> 8 = 255. The sum can pass
    // 32767, so the final shift must be the logical one, which brings in no sign bits.
    __m128i sum = _mm_mullo_epi16(b, _mm_set1_epi16(29));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(g, _mm_set1_epi16(150)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(r, _mm_set1_epi16(77)));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Sums of the grey levels of the 4x4 blocks, sixteen to a block row.
void GreySums(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, unsigned* sums) {
    const __m128i zero = _mm_setzero_si128();
    // Bytes 0-3 and 8-11 of sixteen grey levels: the first and third of their four blocks.
    const __m128i even = _mm_set_epi32(0, -1, 0, -1);
    for (int by = 0; by < kSketchGreySide; ++by) {
        // Two accumulators for each 16 pixels: one for the first and third 4-pixel blocks, one for
        // the second and fourth.
        __m128i acc[8];
        for (__m128i& a : acc) a = zero;
        for (int y = by * kGreyCell; y < (by + 1) * kGreyCell; ++y)
            for (int k = 0; k < 4; ++k) {
                const int at = y * kWorkSide + 16 * k;
                const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + at));
                const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + at));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + at));
                const __m128i lo = Grey8(_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(b, zero));
                const __m128i hi = Grey8(_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(b, zero));
                // Grey levels are at most 255, so the saturating pack changes none of them.
                const __m128i grey = _mm_packus_epi16(lo, hi);
                // With the other blocks masked out, each 8-byte half holds the pixels of one block
                // only, so one sum per half is that block's row.
                acc[2 * k] = _mm_add_epi64(acc[2 * k], _mm_sad_epu8(_mm_and_si128(grey, even), zero));
                acc[2 * k + 1] = _mm_add_epi64(acc[2 * k + 1], _mm_sad_epu8(_mm_andnot_si128(even, grey), zero));
            }
        unsigned* row = sums + by * kSketchGreySide;
        for (int k = 0; k < 4; ++k) {
            // Puts the blocks back in order from left to right: the even accumulator gives columns
            // 4k and 4k + 2, the odd one 4k + 1 and 4k + 3.
            row[4 * k] = static_cast<unsigned>(_mm_cvtsi128_si32(acc[2 * k]));
            row[4 * k + 1] = static_cast<unsigned>(_mm_cvtsi128_si32(acc[2 * k + 1]));
            row[4 * k + 2] = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(acc[2 * k], 8)));
            row[4 * k + 3] = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(acc[2 * k + 1], 8)));
        }
    }
}
#else
void ColourSums(const std::uint8_t* plane, unsigned* sums) {
    for (int i = 0; i < kSketchColourCells; ++i) sums[i] = 0;
    for (int y = 0; y < kWorkSide; ++y)
        for (int x = 0; x < kWorkSide; ++x)
            sums[(y / kColourCell) * kSketchColourSide + x / kColourCell] += plane[y * kWorkSide + x];
}

void GreySums(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, unsigned* sums) {
    for (int i = 0; i < kSketchGreyCells; ++i) sums[i] = 0;
    for (int y = 0; y < kWorkSide; ++y)
        for (int x = 0; x < kWorkSide; ++x) {
            const int i = y * kWorkSide + x;
            // Each pixel is rounded to a grey level before it is added, as in Grey8. Rounding only
            // the block's total would give sketches that differ from the SSE2 ones.
            sums[(y / kGreyCell) * kSketchGreySide + x / kGreyCell] += (29u * blue[i] + 150u * green[i] + 77u * red[i] + 128) >> 8;
        }
}
#endif

}  // namespace

// Each plane must hold 64 * 64 bytes with no gaps between rows. The sketch stores the grey cells
// first, then the red, green and blue ones.
StructureSketch MakeSketch(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue) {
    StructureSketch out;
    unsigned grey[kSketchGreyCells];
    GreySums(red, green, blue, grey);
    StoreMeans(grey, kSketchGreyCells, kGreyCell * kGreyCell, out.bytes.data());
    const std::uint8_t* planes[3] = {red, green, blue};
    for (int p = 0; p < 3; ++p) {
        unsigned colour[kSketchColourCells];
        ColourSums(planes[p], colour);
        StoreMeans(colour, kSketchColourCells, kColourCell * kColourCell,
                   out.bytes.data() + kSketchGreyCells + p * kSketchColourCells);
    }
    return out;
}

// Splits interleaved pixels, stored blue, green, red, into planes. The picture must be at least
// 64x64, since the first 64 rows and columns are read without a test.
StructureSketch MakeSketch(const PixelImage& work) {
    // Rows are stepped over with their padding, so pad must be the number of bytes after the last
    // pixel of a row.
    const int stride = work.width * 3 + work.pad;
    std::uint8_t planes[3][kWorkSide * kWorkSide];
    for (int y = 0; y < kWorkSide; ++y) {
        const std::uint8_t* row = work.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < kWorkSide; ++x) {
            planes[0][y * kWorkSide + x] = row[3 * x + 2];
            planes[1][y * kWorkSide + x] = row[3 * x + 1];
            planes[2][y * kWorkSide + x] = row[3 * x];
        }
    }
    return MakeSketch(planes[0], planes[1], planes[2]);
}

std::string EncodeSketch(const StructureSketch& sketch) {
    return std::string(reinterpret_cast<const char*>(sketch.bytes.data()), sketch.bytes.size());
}

bool DecodeSketch(const std::string& bytes, StructureSketch& sketch) {
    // A wrong length leaves the sketch as it was and keeps the copy within both buffers.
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
        // This is n^2 times the variance, kept as an exact integer: 0 when all cells are equal.
        // The products can pass 32 bits, hence the 64-bit sums.
        m_spread[p] = plane.cells * squares - sum * sum;
    }
    // Equal cells would make the scale below a division by zero.
    if (m_spread[0] <= 0) return;
    // Cell i normalised is (n g_i - sum) / sqrt(n * spread); a block's unit vector has 1/4 in its 16 cells.
    const double scale = 1.0 / (4.0 * std::sqrt(static_cast<double>(kSketchGreyCells) * static_cast<double>(m_spread[0])));
    for (int k = 0; k < 16; ++k) {
        std::int64_t block = 0;
        for (int i = 0; i < 16; ++i) {
            // k picks one of 4x4 blocks and i a cell within it. For k = 5 and i = 6 this is row 4
            // + 1 = 5, column 4 + 2 = 6.
            const int y = (k / 4) * 4 + i / 4, x = (k % 4) * 4 + i % 4;
            block += kSketchGreyCells * m_sketch.Grey()[y * kSketchGreySide + x] - m_sum[0];
        }
        m_coarse[k] = static_cast<float>(static_cast<double>(block) * scale);
        // Projects the coarse vector on one more unit direction (16 * 0.25^2 = 1), the upper half
        // of the picture against the lower. Apart from rounding, two keys therefore differ by no
        // more than the square root of the coarse distance.
        m_key += (k < 8 ? 0.25f : -0.25f) * m_coarse[k];
    }
}

// Pearson correlation of two planes, from -1 to 1 apart from rounding. Flat planes are settled
// first, because their spread may be zero and their small variations say little.
double PlaneCorrelation(const PreparedSketch& a, const PreparedSketch& b, int plane) {
    const Plane pa = PlaneOf(a.m_sketch, plane), pb = PlaneOf(b.m_sketch, plane);
    const std::int64_t n = pa.cells;
    // n^2 * variance below n^2: a standard deviation below one level.
    const bool flatA = a.m_spread[plane] < n * n, flatB = b.m_spread[plane] < n * n;
    if (flatA || flatB)
        return flatA && flatB && std::llabs(a.m_sum[plane] - b.m_sum[plane]) <= kFlatMeanTolerance * n ? 1.0 : 0.0;
    // Has the same factor n as the spreads, so it cancels in the quotient. One sum is widened
    // before the multiplication, as two grey sums of up to 65280 can have a product beyond 32
    // bits.
    const std::int64_t cross =
        n * Dot(pa.data, pb.data, pa.cells) - static_cast<std::int64_t>(a.m_sum[plane]) * b.m_sum[plane];
    return static_cast<double>(cross) /
           std::sqrt(static_cast<double>(a.m_spread[plane]) * static_cast<double>(b.m_spread[plane]));
}

// The same limit as the flat test in PlaneCorrelation, so a sketch that passes here never takes
// the flat branch for plane 0.
bool PreparedSketch::HasLayout() const {
    return m_spread[0] >= static_cast<std::int64_t>(kSketchGreyCells) * kSketchGreyCells;
}

// A squared distance, a lower bound on that of the full normalised grey planes. Without a layout
// the answer 0 rules nothing out, so callers must test HasLayout themselves.
float CoarseGreyDistance(const PreparedSketch& a, const PreparedSketch& b) {
    if (!a.HasLayout() || !b.HasLayout()) return 0;
    float distance = 0;
    for (int k = 0; k < 16; ++k) distance += (a.m_coarse[k] - b.m_coarse[k]) * (a.m_coarse[k] - b.m_coarse[k]);
    return distance;
}

// The layout tests are needed because PlaneCorrelation gives 1 for two flat planes of similar
// level, which would make two blank pictures match.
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
    // A colour plane flat in only one picture correlates as 0 and refuses the match. Flat in both
    // with means at most 8 apart, it counts as 1 and passes.
    for (int p = 1; p <= 3; ++p)
        if (PlaneCorrelation(a, b, p) < kPictureColour) return false;
    return true;
}

}  // namespace tessara
