// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/PairKernel.h"
#include "engine/PlaneCounts.h"
#include "engine/Signature.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using test::MakeImage;
using test::Rgb;

// Checks how images become signature rows and how two rows turn into a distance and a rate. Images
// built in memory go through the builder into a row of counters, which is set against a plain
// histogram count or hand-worked numbers. The packed kernel tests fill rows with seeded random
// values, take the plain pair distance as the reference and require the same results on each path
// the machine offers. The selected kernel path is shared state that the packed calls read without
// being passed it, so a path is selected before those calls.
std::vector<std::uint32_t> SignatureOf(const PixelImage& img, bool shape = false) {
    std::vector<std::uint32_t> row(kSignatureCounters, 0);
    SignatureBuilder builder;
    // Build writes through a raw pointer, so the row must already hold kSignatureCounters values.
    builder.Build(img, shape, row.data());
    return row;
}

// The 40x30 picture does not have the size of the 64x64 planes, so it is resized on the way; a
// single colour survives that, and each plane ends up holding one value.
std::vector<std::uint32_t> UniformSignature(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return SignatureOf(MakeImage(40, 30, [&](int, int) { return Rgb{r, g, b}; }));
}

// The window loop written out with histograms, as a check of the builder's
// counting of equal pixels.
std::vector<std::uint32_t> HistogramSignature(const SignatureBuilder& b, bool shape) {
    std::vector<std::uint32_t> row(kSignatureCounters, 0);
    // 63 steps each way, not 64: a 2x2 window starting at 63 would read past the plane.
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 63; ++x) {
            // Adds one plane's window to counter block p. A group gets the sum of its values'
            // squared counts, not the square of their sum: pixels 100, 100, 101 and 103 all fall
            // in group 25 (levels 100 to 103) and add 4 + 1 + 1 = 6, while four pixels of 100 add
            // 16.
            auto add = [&](const std::uint8_t* plane, int p, int binsPerGroup, int groups) {
                int h[256] = {};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) h[plane[(y + dy) * 64 + x + dx]]++;
                for (int g = 0; g < groups; ++g)
                    for (int k = 0; k < binsPerGroup; ++k)
                        row[p * 256 + g] += h[binsPerGroup * g + k] * h[binsPerGroup * g + k];
            };
            for (int p = 0; p < 3; ++p) add(b.Plane(p), p, 4, 64);
            // The shape planes add into the same three blocks as the colours, with 128 groups of 2
            // levels instead of 64 groups of 4, so the lower counters then mix both.
            if (shape)
                for (int p = 0; p < 3; ++p) add(b.Plane(6 + p), p, 2, 128);
        }
    return row;
}

// On a flat plane each of the 63 x 63 = 3969 windows holds four equal pixels, worth 4 x 4 = 16, so
// one counter takes 3969 x 16 = 63504. Red 200 lands in group 50, green 37 in group 9 and blue 5
// in group 1.
TEST(Signature, UniformColourFillsOneBinPerPlane) {
    const auto s = UniformSignature(200, 37, 5);
    for (int p = 0; p < 3; ++p) {
        const int bin = p == 0 ? 200 / 4 : (p == 1 ? 37 / 4 : 5 / 4);
        for (int g = 0; g < 256; ++g) EXPECT_EQ(s[p * 256 + g], g == bin ? 63504u : 0u) << p << "/" << g;
    }
}

TEST(Signature, WindowLoopMatchesHistograms) {
    std::mt19937 rnd(7);
    // The highest level times the step has to fit a byte: 6 levels of 40 end at 200, 3 levels of
    // 90 at 180. The fixed seed gives the same images in each run.
    auto byte = [&](int levels, int step) { return static_cast<std::uint8_t>(rnd() % levels * step); };
    // Images whose windows hold equal pixels in every direction, rarely, or always.
    const std::vector<std::pair<const char*, std::function<Rgb(int, int)>>> kinds = {
        {"few levels", [&](int, int) { return Rgb{byte(6, 40), byte(3, 90), byte(256, 1)}; }},
        {"noise", [&](int, int) { return Rgb{byte(256, 1), byte(256, 1), byte(256, 1)}; }},
        {"flat", [](int, int) { return Rgb{9, 130, 255}; }},
        {"stripes", [](int x, int y) { return Rgb{static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 3), 7}; }},
        {"diagonals", [](int x, int y) {
             // x + y is constant along one diagonal and x - y along the other, so in the source
             // image the first two channels repeat only at opposite corners of a window. The 200
             // keeps the difference positive, as y is at most 60, and the casts wrap values above
             // 255.
             return Rgb{static_cast<std::uint8_t>((x + y) * 2), static_cast<std::uint8_t>((x + 200 - y) * 2),
                        static_cast<std::uint8_t>((x / 2 + y / 3) % 3 * 100)};
         }},
    };
    for (const auto& [name, pixel] : kinds) {
        for (bool shape : {false, true}) {
            // 97x61 makes Build scale one axis down and the other up. The reference count reads
            // the planes after that step, so this test covers the counting and not the scaling.
            PixelImage img = MakeImage(97, 61, pixel);
            SignatureBuilder b;
            std::vector<std::uint32_t> row(kSignatureCounters, 0);
            b.Build(img, shape, row.data());
            EXPECT_EQ(row, HistogramSignature(b, shape)) << name << ", shape " << shape;
            // There are at most 128 groups even with shape on, so the upper half of each block
            // must stay zero.
            for (int p = 0; p < 3; ++p)
                for (int g = 128; g < 256; ++g) EXPECT_EQ(row[p * 256 + g], 0u);
        }
    }
}

// Planes whose equal pixels lie in every direction, along the borders, and
// across the ends of rows (where the next byte is the next row's first pixel).
struct CraftedPlane {
    const char* name;
    std::function<int(int x, int y)> value;
};

std::vector<CraftedPlane> CraftedPlanes() {
    auto noise = [](int x, int y, int levels) { return static_cast<int>((x * 7919u + y * 104729u) * 2654435761u >> 24) % levels; };
    return {
        {"flat", [](int, int) { return 37; }},
        {"flat 255", [](int, int) { return 255; }},
        {"rows", [](int, int y) { return y * 4; }},
        {"columns", [](int x, int) { return x; }},
        {"stripes two wide", [](int x, int y) { return (x / 2 + y / 3) % 2 * 200; }},
        {"checkerboard", [](int x, int y) { return (x + y) % 2 * 255; }},
        {"diagonals", [](int x, int y) { return (x + y) % 256; }},
        {"anti-diagonals", [](int x, int y) { return (x - y + 64) % 256; }},
        {"noise", [=](int x, int y) { return noise(x, y, 256); }},
        {"noise of three levels", [=](int x, int y) { return noise(x, y, 3) * 100; }},
        {"runs along the raster", [](int x, int y) { return (y * 64 + x + 1) / 2 % 256; }},
        {"runs of three along the raster", [](int x, int y) { return (y * 64 + x) / 3 % 7; }},
        {"row ends equal their starts", [=](int x, int y) { return x == 63 ? y : (x == 0 ? y : noise(x, y, 256)); }},
        {"row end equals the next row's start", [=](int x, int y) { return x == 63 || x == 0 ? (x == 0 ? y : y + 1) : 250 - noise(x, y, 200); }},
        {"border rows and columns flat", [=](int x, int y) { return x == 0 || y == 0 || x == 63 || y == 63 ? 9 : 20 + noise(x, y, 200); }},
        {"first and last rows equal", [=](int x, int y) { return y == 0 || y == 63 ? x : 100 + noise(x, y, 100); }},
        {"corners only", [](int x, int y) { return (x == 0 || x == 63) && (y == 0 || y == 63) ? 1 : 2 + (x * 3 + y * 5) % 250; }},
    };
}

// The window loop written out: each 2x2 window adds the square of its count of each value.
std::vector<std::uint32_t> WindowCounts(const std::uint8_t* plane, int shift) {
    std::vector<std::uint32_t> out(256, 0);
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 63; ++x) {
            int h[256] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) h[plane[(y + dy) * 64 + x + dx]]++;
            for (int v = 0; v < 256; ++v) out[static_cast<std::size_t>(v >> shift)] += static_cast<std::uint32_t>(h[v] * h[v]);
        }
    return out;
}

TEST(PlaneCounts, EqualTheWindowLoopOnCraftedPlanes) {
    using Counter = void (*)(const std::uint8_t*, int, std::uint32_t*);
    const std::vector<std::pair<const char*, Counter>> counters = {{"vector", AccumulatePlane},
                                                                   {"plain", AccumulatePlanePlain}};
    for (const CraftedPlane& c : CraftedPlanes()) {
        std::vector<std::uint8_t> plane(64 * 64 + kPlaneReadPast);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) plane[static_cast<std::size_t>(y * 64 + x)] = static_cast<std::uint8_t>(c.value(x, y));
        // The bytes past the plane repeat its last row: read there, they would pair with it.
        std::copy(plane.begin() + 63 * 64, plane.begin() + 64 * 64, plane.begin() + 64 * 64);
        for (int shift : {0, 1, 2}) {
            const std::vector<std::uint32_t> expected = WindowCounts(plane.data(), shift);
            for (const auto& [path, count] : counters) {
                // Added to what is there, as the planes of one signature share counters.
                std::vector<std::uint32_t> out(256, 5);
                count(plane.data(), shift, out.data());
                for (std::uint32_t& v : out) v -= 5;
                ASSERT_EQ(out, expected) << c.name << ", shift " << shift << ", " << path;
            }
        }
    }
}

TEST(Signature, ColourPlanesAreTheWorkingImagesChannels) {
    SignatureBuilder b;
    PixelImage& work = b.WorkingImage();
    for (int i = 0; i < work.size; ++i) work.data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    std::vector<std::uint32_t> row(kSignatureCounters, 0);
    b.BuildFromWorkingImage(false, row.data());
    for (int i = 0; i < kWorkSize * kWorkSize; ++i) {
        ASSERT_EQ(b.Plane(0)[i], work.data[3 * i + 2]) << "red " << i;
        ASSERT_EQ(b.Plane(1)[i], work.data[3 * i + 1]) << "green " << i;
        ASSERT_EQ(b.Plane(2)[i], work.data[3 * i]) << "blue " << i;
    }
}

TEST(Signature, ShapePlanesKeepTheirBorderAndSaturate) {
    // A bright square on black: the Laplacian is strongly negative just outside
    // the square (saturates to 0) and strongly positive just inside it.
    PixelImage img = MakeImage(64, 64, [](int x, int y) {
        const bool in = x >= 20 && x < 44 && y >= 20 && y < 44;
        return in ? Rgb{250, 250, 250} : Rgb{0, 0, 0};
    });
    SignatureBuilder b;
    std::vector<std::uint32_t> row(kSignatureCounters, 0);
    // The picture already has the planes' size, so the positions checked below are the picture's
    // own. Planes 3 to 5 hold the 3x3 median of the colours, and planes 6 to 8 the Laplacian of
    // that median.
    b.Build(img, true, row.data());
    for (int i = 0; i < 64; ++i) {
        // Border pixels have no full 3x3 neighbourhood, so these rows hold the constant 200
        // instead of a filter result.
        EXPECT_EQ(b.Plane(3)[i], 200) << "top border of the median keeps the fill";
        EXPECT_EQ(b.Plane(6)[63 * 64 + i], 200) << "bottom border of the Laplacian keeps the fill";
    }
    EXPECT_EQ(b.Plane(3)[30 * 64 + 30], 250);
    EXPECT_EQ(b.Plane(6)[30 * 64 + 30], 0) << "flat area";
    // Row 19 lies just above the square: 3 of the 9 pixels are bright, so the median is 0 and the
    // Laplacian is 9 x 0 - 3 x 250 = -750.
    EXPECT_EQ(b.Plane(6)[19 * 64 + 30], 0) << "negative values saturate to 0";
    // Column 20 is the first one inside: 6 of the 9 pixels are bright, so the median keeps 250 and
    // the result is 9 x 250 - 6 x 250 = 750.
    EXPECT_EQ(b.Plane(6)[30 * 64 + 20], 255) << "inside the edge, 750 saturates to 255";
}

// Recomputes each inner pixel from the builder's own planes. The outer ring is skipped as a centre
// but still read as a neighbour, so the border fill enters the Laplacian in rows and columns 1 and
// 62.
TEST(Signature, ShapePlanesMatchAPlainMedianAndLaplacian) {
    std::mt19937 rnd(3);
    for (int levels : {256, 5}) {
        PixelImage img = MakeImage(64, 64, [&](int, int) {
            // The step spreads the levels over a byte: 256 levels give step 1, 5 levels give step
            // 63 and the values 0, 63, 126, 189 and 252. Nine pixels with five possible values
            // must repeat some, which tries the median on ties.
            auto v = [&] { return static_cast<std::uint8_t>(rnd() % levels * (255 / (levels - 1))); };
            return Rgb{v(), v(), v()};
        });
        SignatureBuilder b;
        std::vector<std::uint32_t> row(kSignatureCounters, 0);
        b.Build(img, true, row.data());
        for (int c = 0; c < 3; ++c)
            for (int y = 1; y < 63; ++y)
                for (int x = 1; x < 63; ++x) {
                    std::vector<int> v;
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            v.push_back(b.Plane(c)[(y + dy) * 64 + x + dx]);
                            sum += b.Plane(3 + c)[(y + dy) * 64 + x + dx];
                        }
                    std::sort(v.begin(), v.end());
                    ASSERT_EQ(b.Plane(3 + c)[y * 64 + x], v[4]) << levels << " " << c << " " << x << "," << y;
                    // Nine times the centre minus the whole block, centre included, equals eight
                    // times the centre minus its neighbours.
                    const int lap = std::clamp(9 * b.Plane(3 + c)[y * 64 + x] - sum, 0, 255);
                    ASSERT_EQ(b.Plane(6 + c)[y * 64 + x], lap) << levels << " " << c << " " << x << "," << y;
                }
    }
}

// Rates are hundredths of a percent, thresholds whole percents. Distance 20869 is the last to
// reach 80 percent and 20870 the first to miss it. Past the zero point the rate stays 0 up to
// INT_MAX and must not turn negative.
TEST(MatchRate, WorkedValues) {
    const std::vector<std::pair<int, int>> cases = {
        {0, 10000}, {3810, 9933}, {10000, 9540}, {20869, 8000}, {20870, 7999}, {46666, 0}, {381024, 0}, {INT_MAX, 0},
    };
    for (auto [d, rate] : cases) EXPECT_EQ(MatchRate(d), rate) << d;
    EXPECT_TRUE(ReachesThreshold(8000, 80));
    EXPECT_FALSE(ReachesThreshold(7999, 80));
}

// The rate expected with grey i as the first argument and grey j as the second; the order matters,
// as 100 against 92 and 92 against 100 show.
struct GreyCase {
    int i, j, rate;
};

// Greys fall into bins by division by 4. From 100 (bin 25), the greys 104, 108 and 96 are shifts
// of +1, +2 and -1, which still match in full; 112 is +3 and 92 is -2, and both drop to 0. Turned
// round, 92 against 100 is +2 and matches. 0 against 8 is also +2 but must fail, so the tolerance
// does not hold at bin 0.
TEST(PairDistance, UniformGreysAlignOrNot) {
    const std::vector<GreyCase> cases = {
        {100, 104, 10000}, {100, 108, 10000}, {100, 96, 10000}, {100, 112, 0},
        {100, 92, 0},      {0, 8, 0},         {92, 100, 10000},
    };
    for (const auto& c : cases) {
        const auto si = UniformSignature(c.i, c.i, c.i), sj = UniformSignature(c.j, c.j, c.j);
        EXPECT_EQ(MatchRate(PairDistance(si.data(), sj.data())), c.rate) << c.i << " against " << c.j;
    }
    const auto a = UniformSignature(100, 100, 100), b = UniformSignature(112, 112, 112);
    // With no bin lining up, each plane counts 63504 on either side: 3 x 2 x 63504 = 381024.
    EXPECT_EQ(PairDistance(a.data(), b.data()), 381024);
}

TEST(PairDistance, ShiftedBinsLineUpInOneAlignment) {
    // Image j's bins are image i's moved by k bins: +1, +2 and -1 line up, -2 and +3 do not.
    std::mt19937 rnd(3);
    std::vector<std::uint32_t> si(kSignatureCounters, 0);
    // Bins 8 to 55 leave room at both ends, so shifts from -2 to +3 stay within 0 to 63. The + 1
    // keeps each of these bins above zero, so a misaligned run leaves something over at its ends.
    for (int p = 0; p < 3; ++p)
        for (int g = 8; g < 56; ++g) si[p * 256 + g] = rnd() % 5000 + 1;
    for (int shift : {1, 2, -1, -2, 3}) {
        std::vector<std::uint32_t> sj(kSignatureCounters, 0);
        for (int p = 0; p < 3; ++p)
            for (int g = 8; g < 56; ++g) sj[p * 256 + g + shift] = si[p * 256 + g];
        const bool aligned = shift == 1 || shift == 2 || shift == -1;
        EXPECT_EQ(PairDistance(si.data(), sj.data()) == 0, aligned) << "shift " << shift;
    }
}

// Shape planes can fill counters 64 to 127 of a block, yet the distance must ignore them: large
// values there in one row alone still give 0.
TEST(PairDistance, BinsAboveSixtyFourNeverCount) {
    auto a = UniformSignature(50, 60, 70);
    auto b = a;
    for (int p = 0; p < 3; ++p)
        for (int g = 64; g < 128; ++g) b[p * 256 + g] = 12345;
    EXPECT_EQ(PairDistance(a.data(), b.data()), 0);
}

TEST(PackedKernel, EqualsPlainDistanceOnEveryPath) {
    // Counters that fit 16 bits, and sets whose later images (as the shape
    // features can make them) need 32, by a counter or by the sums of counters
    // that each fit: the images before are widened.
    enum Width { kNarrow, kWideCounter, kWideSums };
    for (const Width width : {kNarrow, kWideCounter, kWideSums}) {
        SCOPED_TRACE(width == kNarrow ? "16-bit lanes" : width == kWideCounter ? "a wide counter" : "wide sums");
        const bool wide = width != kNarrow;
        // Signatures from near-identical to unrelated, so that the lower bound and
        // the early stop both decide some pairs.
        std::mt19937 rnd(11);
        const int n = 150;  // not a multiple of the kernel's groups of eight or boxes of 64
        std::vector<std::vector<std::uint32_t>> rows(n, std::vector<std::uint32_t>(kSignatureCounters, 0));
        PackedSignatures packed;
        packed.Reset(n);
        for (int k = 0; k < n; ++k) {
            for (int p = 0; p < 3; ++p)
                for (int g = 0; g < 64; ++g) {
                    const int family = k % 4;
                    const int centre = 10 + 12 * family + p;
                    const int spread = std::abs(g - centre);
                    rows[k][p * 256 + g] = spread < 12 ? 3000 - 200 * spread + rnd() % (k % 3 == 0 ? 900 : 60) : rnd() % 30;
                    // One counter above 32767 (as a flat colour gives) whose sums still fit 16 bits.
                    if (k % 7 == 0) rows[k][p * 256 + g] = g == 40 ? 40000 + rnd() % 20000 : rnd() % 30;
                    // Bins 64-127, as the shape features fill them, never take part.
                    if (k % 2 == 1) rows[k][p * 256 + 64 + g] = rnd() % 4000;
                    const bool widened = k >= n / 2 && k % 5 == 0;
                    if (width == kWideCounter && widened && g == 10 + 12 * (k % 4)) rows[k][p * 256 + g] += 70000;
                    if (width == kWideSums && widened && g >= 20 && g < 30) rows[k][p * 256 + g] += 9000;
                }
            packed.Set(k, rows[k].data());
        }
        EXPECT_EQ(packed.Narrow(), !wide);
        // Image order first, then the group order, then the sorted sums as well,
        // each on every instruction-set path this machine has.
        for (int layout = 0; layout < 3; ++layout) {
            if (layout == 1) packed.Group();
            if (layout == 2) packed.BuildIndex();
            for (const std::string& path : PairKernelPaths()) {
                ASSERT_TRUE(SelectPairKernel(path));
                for (int cap : {INT_MAX, kZeroRateDistance, 5000}) {
                    std::vector<int> mins(n);
                    MinDistances(packed, n, 0, n, mins.data(), cap);
                    for (int i = 0; i < n; ++i) {
                        int best = INT_MAX;
                        std::vector<int> row(n, -1);
                        RowDistances(packed, n, i, row.data(), cap);
                        for (int j = 0; j < n; ++j) {
                            if (i == j) continue;
                            const int d = PairDistance(rows[i].data(), rows[j].data());
                            ASSERT_EQ(PackedPairDistance(packed, i, j), d) << PairKernelName() << " " << i << "," << j;
                            if (d < cap) {
                                ASSERT_EQ(row[j], d) << PairKernelName() << " cap " << cap;
                                ASSERT_EQ(PackedPairDistanceBelow(packed, i, j, cap), d);
                            } else {
                                ASSERT_GE(row[j], cap);
                            }
                            best = std::min(best, d);
                        }
                        if (best < cap) {
                            EXPECT_EQ(mins[i], best) << PairKernelName() << " cap " << cap;
                        } else {
                            EXPECT_GE(mins[i], cap);
                        }
                    }
                }
                // Pairs kept below a limit: exactly those, in ascending j, with exact distances.
                for (int keepBelow : {3000, 20000}) {
                    std::vector<int> mins(n);
                    std::vector<std::vector<PairHit>> kept(n);
                    MinDistances(packed, n, 0, n, mins.data(), kZeroRateDistance, keepBelow, kept.data());
                    for (int i = 0; i < n; ++i) {
                        std::vector<std::pair<int, int>> expected, got;
                        for (int j = 0; j < n; ++j) {
                            const int d = PairDistance(rows[i].data(), rows[j].data());
                            if (j != i && d < keepBelow) expected.emplace_back(j, d);
                        }
                        for (const PairHit& h : kept[i]) got.emplace_back(h.index, h.distance);
                        ASSERT_EQ(got, expected) << PairKernelName() << " keep below " << keepBelow << " i " << i;
                    }
                }
            }
        }
    }
    SelectPairKernel("");
}

}  // namespace
}  // namespace tessara

namespace tessara {
namespace {

// Image i's best distance to the others and its pairs below keepBelow, as the
// plain distance gives them.
struct PlainResult {
    int best = INT_MAX;
    std::vector<std::pair<int, int>> kept;
};

PlainResult PlainDistances(const std::vector<std::vector<std::uint32_t>>& rows, int i, int keepBelow) {
    PlainResult r;
    for (int j = 0; j < static_cast<int>(rows.size()); ++j) {
        if (j == i) continue;
        const int d = PairDistance(rows[i].data(), rows[j].data());
        r.best = std::min(r.best, d);
        if (d < keepBelow) r.kept.emplace_back(j, d);
    }
    return r;
}

// Sets of sizes around the groups of eight, the boxes of 64 and the tiles of
// 128, made of exact duplicates and near copies, so that the layout's splits
// meet ties and empty spreads.
TEST(PackedKernel, GroupLayoutEdgesAndDuplicates) {
    std::mt19937 rnd(23);
    for (int n : {1, 2, 8, 9, 64, 65, 128, 129, 200}) {
        std::vector<std::vector<std::uint32_t>> rows(n, std::vector<std::uint32_t>(kSignatureCounters, 0));
        PackedSignatures packed;
        packed.Reset(n + 5);  // room for more than arrive
        for (int k = 0; k < n; ++k) {
            const int kind = k % 3;  // 0: one signature over and over; 1: near copies; 2: spread
            for (int p = 0; p < 3; ++p)
                for (int g = 0; g < 64; ++g)
                    rows[k][p * 256 + g] = kind == 0 ? 900 : kind == 1 ? 900 + rnd() % 40 : rnd() % 3000;
            packed.Set(k, rows[k].data());
        }
        packed.BuildIndex(n);
        ASSERT_EQ(packed.Capacity(), n);
        for (const std::string& path : PairKernelPaths()) {
            ASSERT_TRUE(SelectPairKernel(path));
            const int keepBelow = 20000;
            std::vector<int> mins(n);
            std::vector<std::vector<PairHit>> kept(n);
            MinDistances(packed, n, 0, n, mins.data(), kZeroRateDistance, keepBelow, kept.data());
            for (int i = 0; i < n; ++i) {
                const auto [best, expected] = PlainDistances(rows, i, keepBelow);
                std::vector<std::pair<int, int>> got;
                for (const PairHit& h : kept[i]) got.emplace_back(h.index, h.distance);
                ASSERT_EQ(got, expected) << PairKernelName() << " n " << n << " i " << i;
                if (best < kZeroRateDistance) {
                    ASSERT_EQ(mins[i], best) << "n " << n << " i " << i;
                } else {
                    ASSERT_GE(mins[i], kZeroRateDistance) << "n " << n << " i " << i;
                }
            }
        }
    }
    SelectPairKernel("");
}

// The returned distance is an exclusive limit: it misses the threshold itself, while the distance
// before it still reaches it. That fits the strict comparison with keepBelow in the kernel tests.
// Threshold 0 rules nothing out, hence INT_MAX.
TEST(MatchRate, ThresholdDistanceIsTheFirstDistanceBelow) {
    EXPECT_EQ(ThresholdDistance(0), INT_MAX);
    EXPECT_EQ(ThresholdDistance(80), 20870);
    for (int t : {1, 50, 80, 99, 100}) {
        const int d = ThresholdDistance(t);
        EXPECT_FALSE(ReachesThreshold(MatchRate(d), t)) << t;
        EXPECT_TRUE(ReachesThreshold(MatchRate(d - 1), t)) << t;
    }
}

}  // namespace
}  // namespace tessara

namespace tessara {
namespace {

// Between two sets: every source against every image of the other set (its
// own copy there included: the sets hold different images), with exact
// minima and kept pairs.
TEST(PackedKernel, MinDistancesBetweenTwoSets) {
    std::mt19937 rnd(31);
    // With wide, some counters need 32-bit lanes.
    auto make = [&](int n, bool wide, std::vector<std::vector<std::uint32_t>>& rows, PackedSignatures& packed) {
        rows.assign(static_cast<std::size_t>(n), std::vector<std::uint32_t>(kSignatureCounters, 0));
        packed.Reset(n);
        for (int k = 0; k < n; ++k) {
            for (int p = 0; p < 3; ++p)
                for (int g = 0; g < 64; ++g) rows[k][p * 256 + g] = k % 2 ? 900 + rnd() % 40 : rnd() % 3000;
            if (wide && k % 2) rows[k][256 + 20] += 70000;
            packed.Set(k, rows[k].data());
        }
    };
    struct Sets {
        int na, nb;
        bool wideA, wideB;
    };
    for (auto [na, nb, wideA, wideB] : {Sets{70, 130, false, false}, Sets{70, 130, true, false}, Sets{70, 130, false, true},
                                        Sets{70, 130, true, true}, Sets{9, 1, false, false}, Sets{5, 0, false, false}}) {
        std::vector<std::vector<std::uint32_t>> a, b;
        PackedSignatures pa, pb;
        make(na, wideA, a, pa);
        make(nb, wideB, b, pb);
        if (nb > 0) {
            b[0] = a[0];  // the same signature in both sets: distance 0
            pb.Set(0, b[0].data());
        }
        pb.Group();
        for (const std::string& path : PairKernelPaths()) {
            ASSERT_TRUE(SelectPairKernel(path));
            const int keepBelow = 20000;
            std::vector<int> mins(static_cast<std::size_t>(na));
            std::vector<std::vector<PairHit>> kept(static_cast<std::size_t>(na));
            MinDistances(pa, pb, 0, na, mins.data(), kZeroRateDistance, keepBelow, kept.data());
            for (int i = 0; i < na; ++i) {
                int best = INT_MAX;
                std::vector<std::pair<int, int>> expected, got;
                for (int j = 0; j < nb; ++j) {
                    const int d = PairDistance(a[i].data(), b[j].data());
                    best = std::min(best, d);
                    if (d < keepBelow) expected.emplace_back(j, d);
                }
                for (const PairHit& h : kept[i]) got.emplace_back(h.index, h.distance);
                ASSERT_EQ(got, expected) << path << " " << na << "x" << nb << " i " << i;
                if (best < kZeroRateDistance) {
                    ASSERT_EQ(mins[i], best) << path << " i " << i;
                } else {
                    ASSERT_GE(mins[i], kZeroRateDistance) << path << " i " << i;
                }
            }
            if (nb > 0) {
                EXPECT_EQ(mins[0], 0);
            }
            EXPECT_EQ(pa.Narrow(), !wideA);
        }
    }
    SelectPairKernel("");
}

}  // namespace
}  // namespace tessara

namespace tessara {
namespace {

// Sources listed in any order (a shuffled part of the set), and a set grouped,
// changed and grouped again: each listed source's minimum and kept pairs as
// the plain distance gives them, and each image's row where it was put.
TEST(PackedKernel, ListedSourcesAndRegrouping) {
    std::mt19937 rnd(41);
    const int n = 150;
    std::vector<std::vector<std::uint32_t>> rows(n, std::vector<std::uint32_t>(kSignatureCounters, 0));
    auto fill = [&](int k) {
        // Families of near copies, so that many pairs lie near the limits.
        for (int p = 0; p < 3; ++p)
            for (int g = 0; g < 64; ++g) {
                const int spread = std::abs(g - (12 + 9 * (k % 5) + p));
                rows[k][p * 256 + g] = spread < 10 ? 2500 - 220 * spread + rnd() % 700 : rnd() % 40;
            }
    };
    PackedSignatures packed;
    packed.Reset(n);
    for (int k = 0; k < n; ++k) {
        fill(k);
        packed.Set(k, rows[k].data());
    }
    std::vector<int> sources(n);
    for (int k = 0; k < n; ++k) sources[k] = k;
    std::shuffle(sources.begin(), sources.end(), rnd);
    sources.resize(97);
    auto check = [&](const char* stage) {
        for (int k = 0; k < n; ++k) {
            std::vector<std::uint32_t> row(kSignatureCounters);
            packed.ComparedRow(k, row.data());
            for (int b = 0; b < 64; ++b) ASSERT_EQ(row[256 + b], rows[k][256 + b]) << stage << " image " << k;
        }
        for (const std::string& path : PairKernelPaths()) {
            ASSERT_TRUE(SelectPairKernel(path));
            for (int keepBelow : {0, 9000, 20000}) {
                std::vector<int> mins(sources.size());
                std::vector<std::vector<PairHit>> kept(sources.size());
                MinDistances(packed, sources.data(), static_cast<int>(sources.size()), mins.data(), kZeroRateDistance,
                             keepBelow, keepBelow > 0 ? kept.data() : nullptr);
                for (std::size_t k = 0; k < sources.size(); ++k) {
                    const int i = sources[k];
                    const auto [best, expected] = PlainDistances(rows, i, keepBelow);
                    std::vector<std::pair<int, int>> got;
                    for (const PairHit& h : kept[k]) got.emplace_back(h.index, h.distance);
                    ASSERT_EQ(got, expected) << stage << " " << path << " keep below " << keepBelow << " i " << i;
                    ASSERT_EQ(mins[k], best) << stage << " " << path << " i " << i;
                }
            }
        }
    };
    packed.BuildIndex();
    check("grouped");
    // Images changed after grouping, then the set grouped again.
    for (int k : {0, 77, n - 1}) {
        fill(k);
        packed.Set(k, rows[k].data());
    }
    packed.BuildIndex();
    check("grouped again");
    SelectPairKernel("");
}

}  // namespace
}  // namespace tessara

namespace tessara {
namespace {

// The lanes a group's splits and box look at, from an image's counters: the
// edge bins 0, 1, 62, 63 of each plane, then the sums of bins 2-31 and 32-61.
std::vector<std::int32_t> SplitLanesOf(const std::vector<std::uint32_t>& row) {
    std::vector<std::int32_t> v;
    for (int p = 0; p < 3; ++p)
        for (int b : {0, 1, 62, 63}) v.push_back(static_cast<std::int32_t>(row[p * kPlaneCounters + b]));
    for (int h = 0; h < 6; ++h) {
        std::int32_t sum = 0;
        for (int b = 2 + 30 * (h % 2); b < 32 + 30 * (h % 2); ++b) sum += static_cast<std::int32_t>(row[h / 2 * kPlaneCounters + b]);
        v.push_back(sum);
    }
    return v;
}

// The group order as one thread splits the whole set: at a multiple of 64
// near the middle along the lane of the widest spread, lower half first.
void PlainSplits(std::vector<int>& order, std::size_t begin, std::size_t end, const std::vector<std::vector<std::int32_t>>& lanes) {
    if (end - begin <= 64) return;
    int widest = 0;
    long long widestSpread = -1;
    for (int d = 0; d < 18; ++d) {
        const auto [lo, hi] = std::minmax_element(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(end),
                                                  [&](int a, int b) { return lanes[a][d] < lanes[b][d]; });
        const long long spread = static_cast<long long>(lanes[*hi][d]) - lanes[*lo][d];
        if (spread > widestSpread) widest = d, widestSpread = spread;
    }
    const std::size_t middle = begin + ((end - begin + 63) / 64 + 1) / 2 * 64;
    std::nth_element(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(middle),
                     order.begin() + static_cast<std::ptrdiff_t>(end), [&](int a, int b) { return lanes[a][widest] < lanes[b][widest]; });
    PlainSplits(order, begin, middle, lanes);
    PlainSplits(order, middle, end, lanes);
}

// Thousands of images, of which many near copies and exact duplicates (ties
// in the splits), grouped on one and on several threads: the same order as
// the plain splits, boxes that hold their images' lanes and no more, every
// image's lanes where its position says, and group rows and sorted sums
// alike on every thread count; in 16-bit and 32-bit lanes.
TEST(PackedKernel, GroupingOnThreadsKeepsThePlainLayout) {
    const int n = 5000;  // a part of a box left over, long cycles in the moves
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "32-bit lanes" : "16-bit lanes");
        std::mt19937 rnd(59);
        std::vector<std::vector<std::uint32_t>> rows(n, std::vector<std::uint32_t>(kSignatureCounters, 0));
        for (int k = 0; k < n; ++k) {
            if (k % 10 == 9) {
                rows[k] = rows[rnd() % k];
                continue;
            }
            const int family = static_cast<int>(rnd() % 40);
            for (int p = 0; p < 3; ++p)
                for (int g = 0; g < 64; ++g) {
                    const int spread = std::abs(g - (family + 10 + p));
                    rows[k][p * kPlaneCounters + g] = spread < 12 ? 2500 - 180 * spread + rnd() % 400 : rnd() % 50;
                }
            if (wide && k % 7 == 0) rows[k][kPlaneCounters + 62] += 70000;
        }
        // One image near the end whose edge bin alone makes its lane the widest of the whole set.
        rows[n - 2][63] = wide ? 200000 : 65000;
        std::vector<std::vector<std::int32_t>> lanes(n);
        for (int k = 0; k < n; ++k) lanes[k] = SplitLanesOf(rows[k]);
        std::vector<int> plain(n);
        for (int k = 0; k < n; ++k) plain[k] = k;
        PlainSplits(plain, 0, n, lanes);

        auto grouped = [&](int threads) {
            auto packed = std::make_unique<PackedSignatures>();
            packed->Reset(n);
            for (int k = 0; k < n; ++k) packed->Set(k, rows[k].data());
            packed->BuildIndex(n, threads);
            return packed;
        };
        const std::unique_ptr<PackedSignatures> one = grouped(1);
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            const std::unique_ptr<PackedSignatures> packed = grouped(threads);
            const PackedSignatures& s = *packed;
            ASSERT_EQ(s.Narrow(), !wide);
            for (int p = 0; p < n; ++p) {
                ASSERT_EQ(s.GroupImage(p), plain[p]) << "position " << p;
                ASSERT_EQ(s.GroupPosition(plain[p]), p);
            }
            for (int b = 0; b * 64 < n; ++b) {
                const std::int32_t* box = s.Box(b);
                for (int d = 0; d < 18; ++d) {
                    std::int32_t lo = INT32_MAX, hi = INT32_MIN;
                    for (int p = b * 64; p < std::min(n, b * 64 + 64); ++p) {
                        lo = std::min(lo, lanes[plain[p]][d]);
                        hi = std::max(hi, lanes[plain[p]][d]);
                    }
                    const int at = d < 12 ? d : 32 + (d - 12);
                    ASSERT_EQ(box[at], lo) << "box " << b << " lane " << d;
                    ASSERT_EQ(box[at + (d < 12 ? 16 : 8)], hi) << "box " << b << " lane " << d;
                }
            }
            for (int k = 0; k < n; ++k) {
                std::vector<std::uint32_t> row(kSignatureCounters);
                s.ComparedRow(k, row.data());
                for (int p = 0; p < 3; ++p)
                    for (int g = 0; g < 64; ++g)
                        ASSERT_EQ(row[p * kPlaneCounters + g], rows[k][p * kPlaneCounters + g]) << "image " << k;
            }
            auto same = [&](auto lane) {
                using T = decltype(lane);
                for (int k = 0; k < n; ++k) {
                    ASSERT_TRUE(std::equal(s.IBound<T>(k), s.IBound<T>(k) + 4 * 24, one->IBound<T>(k))) << "image " << k;
                    ASSERT_TRUE(std::equal(s.IHalfSums<T>(k), s.IHalfSums<T>(k) + 32, one->IHalfSums<T>(k))) << "image " << k;
                }
                const int rowLanes = PackedSignatures::kGroupRows * PackedSignatures::kGroupStride;
                for (int w = 0; w * 16 < n; ++w)
                    ASSERT_TRUE(std::equal(s.JBoundWideGroup<T>(w), s.JBoundWideGroup<T>(w) + rowLanes, one->JBoundWideGroup<T>(w)))
                        << "group " << w;
            };
            if (wide) same(std::int32_t{});
            else same(std::uint16_t{});
            ASSERT_EQ(s.SortedImages(), one->SortedImages());
            ASSERT_EQ(s.SortedJSums(), one->SortedJSums());
        }
        // The sources of a run in chunks, each chunk's in the group order: one source, a
        // chunk and a bit, every image.
        for (const int m : {1, 1100, n}) {
            const int chunk = 1024;
            std::vector<int> order(m);
            OrderByGroup(*one, m, chunk, order.data());
            for (int c = 0; c < m; c += chunk) {
                std::vector<int> expected;
                for (int p = 0; p < n; ++p)
                    if (plain[p] >= c && plain[p] < std::min(m, c + chunk)) expected.push_back(plain[p]);
                ASSERT_EQ(std::vector<int>(order.begin() + c, order.begin() + std::min(m, c + chunk)), expected)
                    << m << " sources, chunk at " << c;
            }
        }
    }
}

}  // namespace
}  // namespace tessara
