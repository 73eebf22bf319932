// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Groups.h"
#include "engine/MatchEngine.h"
#include "engine/SampledDecode.h"
#include "engine/Signature.h"
#include "engine/Structure.h"
#include "imageio/ImageTool.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using test::Rgb;
using test::TempDir;

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// A picture on the unit square: a sky-to-ground gradient, coloured blobs and
// a fine texture, placed by seed. Colour values before clamping.
struct Scene {
    // Moves the blob centres and shifts the texture. The gradient does not depend on it, so scenes
    // with different seeds still share their overall colouring.
    int seed = 1;
    struct Colour {
        double r, g, b;
    };
    // Works in fractions of the picture, not pixels, so versions of different sizes sample the
    // same scene. Every blend lies between the gradient and a blob colour, and the texture adds at
    // most 18 either way, so the results stay between 22 and 238; values beyond 0 to 255 come only
    // from a version's colour change.
    Colour At(double u, double v) const {
        Colour c{60 + 120 * (1 - v), 90 + 100 * (1 - v), 200 - 120 * v};
        for (int k = 0; k < 5; ++k) {
            // fmod wraps each centre back into the unit square. With seed 1 and k = 0, cx is 0.17
            // * 3.3 = 0.561, and cy is 0.29 * 2 * 2.1 = 1.218, wrapped to 0.218.
            const double cx = std::fmod(0.17 * (k + 1) * (seed + 2.3), 1.0), cy = std::fmod(0.29 * (k + 2) * (seed + 1.1), 1.0);
            // Squared distance over 0.02, so a blob's weight falls to 1/e about 0.14 of the
            // picture's side from its centre.
            const double d = ((u - cx) * (u - cx) + (v - cy) * (v - cy)) / 0.02;
            const double w = std::exp(-d);
            const Colour blob{k % 2 ? 220.0 : 40.0, k % 3 ? 160.0 : 60.0, k % 2 ? 40.0 : 200.0};
            // Blobs are laid on one after another, so where two overlap the later one covers the
            // earlier. A weight of 1 gives the pure blob colour, 0 leaves the colour as it was.
            c = {c.r + w * (blob.r - c.r), c.g + w * (blob.g - c.g), c.b + w * (blob.b - c.b)};
        }
        // The same amount goes to all three channels, so the texture changes brightness and leaves
        // the differences between channels alone.
        const double t = 18 * std::sin(90 * u + seed) * std::sin(70 * v);
        return {c.r + t, c.g + t, c.b + t};
    }
};

// How a version of the scene is drawn into w x h pixels: which part of the
// scene, and what is done to the colours.
struct Version {
    // Also the file name, so within one directory a second version of the same name overwrites the
    // first.
    std::string name;
    int w, h;
    double crop = 0;  // fraction cut from each side
    // Receives u and v as scene coordinates, after flip and crop, so a change tied to a place
    // stays with the same part of the scene in each version. The result need not be clamped.
    std::function<Scene::Colour(Scene::Colour, double u, double v)> colours = nullptr;  // none: unchanged
    int quality = 90;
    bool flip = false;
};

// Writes a version as JPEG (2x2 samples a pixel) and returns the prepared
// sketch of the file as a run makes it.
PreparedSketch SketchOf(const TempDir& dir, const Scene& scene, const Version& version) {
    // The JPEG has to be written in full before the decoder below opens the same path; the sketch
    // therefore includes the compression losses of the version's quality.
    const std::string path = dir.File(version.name + ".jpg");
    test::WriteJpeg(
        path, version.w, version.h,
        [&](int x, int y) {
            double r = 0, g = 0, b = 0;
            for (int s = 0; s < 4; ++s) {
                // The four samples sit at 1/4 and 3/4 of the pixel in each direction; s % 2 picks
                // the column and the whole-number division s / 2 the row. This averaging softens
                // the fine texture in small versions instead of picking up stray points of it.
                double u = (x + 0.25 + 0.5 * (s % 2)) / version.w, v = (y + 0.25 + 0.5 * (s / 2)) / version.h;
                if (version.flip) v = 1 - v;
                // Maps the full picture onto the part that is kept: with a crop of 0.02, u runs
                // from 0.02 to 0.98.
                u = version.crop + u * (1 - 2 * version.crop);
                v = version.crop + v * (1 - 2 * version.crop);
                const Scene::Colour c = version.colours ? version.colours(scene.At(u, v), u, v) : scene.At(u, v);
                // Each sample is clamped before averaging, so an overbright one cannot make up for
                // a darker neighbour: 275 and 235 average to 245, not 255. Each adds a quarter, so
                // the four make a mean.
                r += std::clamp(c.r, 0.0, 255.0) / 4;
                g += std::clamp(c.g, 0.0, 255.0) / 4;
                b += std::clamp(c.b, 0.0, 255.0) / 4;
            }
            return Rgb{Clamp(r), Clamp(g), Clamp(b)};
        },
        version.quality);
    SampledJpegDecoder decoder;
    PixelImage work;
    work.Allocate(kWorkSize, kWorkSize, 0);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. After a failure the test goes on with whatever the work image
    // holds.
    EXPECT_EQ(decoder.Decode(path, work, false), 1);
    return PreparedSketch(work);
}

// One factor for all channels keeps their proportions. Nothing is clamped here; SketchOf does that
// for each sample.
Scene::Colour Scale(Scene::Colour c, double f) { return {c.r * f, c.g * f, c.b * f}; }

TEST(Structure, CopiesOfOnePicturePass) {
    TempDir dir;
    const Scene scene;
    const PreparedSketch original = SketchOf(dir, scene, {"orig", 480, 360});
    // Fields are given by position, so the crop and colour change must be filled in before a
    // quality can be set. The 460 x 345 crop is about 96% of 480 x 360, matching 0.02 cut from
    // each side, so details keep their size in pixels. A factor of 1.04 cannot clip, as 238
    // becomes 247.5, whereas 1.15 clips values above 221.
    const std::vector<Version> copies = {
        {"half", 240, 180},
        {"quarter", 120, 90},
        {"q60", 480, 360, 0, nullptr, 60},
        {"q30-small", 320, 240, 0, {}, 30},
        {"crop", 460, 345, 0.02},
        {"bright4", 480, 360, 0, [](Scene::Colour c, double, double) { return Scale(c, 1.04); }},
        {"bright15", 480, 360, 0, [](Scene::Colour c, double, double) { return Scale(c, 1.15); }},
        {"darker", 480, 360, 0, [](Scene::Colour c, double, double) { return Scale(c, 0.85); }},
        {"contrast", 480, 360, 0,
         [](Scene::Colour c, double, double) { return Scene::Colour{128 + 1.2 * (c.r - 128), 128 + 1.2 * (c.g - 128), 128 + 1.2 * (c.b - 128)}; }},
        {"crop-bright-small", 300, 225, 0.02, [](Scene::Colour c, double, double) { return Scale(c, 1.06); }, 75},
    };
    for (const Version& v : copies) {
        const PreparedSketch copy = SketchOf(dir, scene, v);
        EXPECT_TRUE(SamePicture(original, copy)) << v.name;
        // The answer must not depend on which picture comes first, so both orders are tried.
        EXPECT_TRUE(SamePicture(copy, original)) << v.name;
        EXPECT_TRUE(SameLayout(original, copy)) << v.name;
    }
}

TEST(Structure, OtherPicturesWithTheSameColoursFail) {
    TempDir dir;
    const Scene scene;
    const PreparedSketch original = SketchOf(dir, scene, {"orig", 400, 300});
    Version flipped{"flipped", 400, 300};
    flipped.flip = true;  // upside down: every colour as often as before
    // Drawing is deterministic, so writing the flipped file again for the next check yields the
    // same picture.
    EXPECT_FALSE(SameLayout(original, SketchOf(dir, scene, flipped)));
    EXPECT_FALSE(SamePicture(original, SketchOf(dir, scene, flipped)));
    // These scenes keep the gradient and differ in blobs and texture, so a shared light-to-dark
    // run from top to bottom must not be enough to pass.
    for (int seed : {2, 3, 5}) {
        const PreparedSketch other = SketchOf(dir, Scene{seed}, {"other" + std::to_string(seed), 400, 300});
        EXPECT_FALSE(SameLayout(original, other)) << seed;
        EXPECT_FALSE(SamePicture(original, other)) << seed;
    }
}

TEST(Structure, RecolouredPartFailsTheCheckAlone) {
    // The same layout with one half's blue taken down: not a brightness
    // change, so only a rate that reaches the threshold could let it through.
    TempDir dir;
    const Scene scene;
    const PreparedSketch original = SketchOf(dir, scene, {"orig", 400, 300});
    // Blue has a weight of only 29/256 in the grey level: taking it from 200 to 120 lowers the
    // grey by about 9. The layout therefore survives, while the blue plane changes clearly in one
    // half.
    const PreparedSketch tinted = SketchOf(dir, scene, {"tinted", 400, 300, 0, [](Scene::Colour c, double u, double) {
                                                             return u > 0.5 ? Scene::Colour{c.r, c.g, c.b * 0.6} : c;
                                                         }});
    EXPECT_TRUE(SameLayout(original, tinted));
    EXPECT_FALSE(SamePicture(original, tinted));
}

// Blank pictures are never confirmed; a colour plane without variation (no
// blue at all) agrees with another such plane at nearly the same level.
TEST(Structure, PlanesWithoutVariation) {
    // The gain applies to red and green only; blue is the same value at every pixel, so its plane
    // has no variation even in a textured picture. Untextured pictures are flat in all three
    // channels.
    auto picture = [](double gain, int blue, bool textured) {
        return PreparedSketch(test::MakeImage(kWorkSize, kWorkSize, [=](int x, int y) {
            const int v = textured ? 40 + x * 2 + (y / 8) * 12 : 137;
            return Rgb{Clamp(v * gain), Clamp((v + 30) * gain), static_cast<std::uint8_t>(blue)};
        }));
    };
    struct Case {
        const char* name;
        PreparedSketch a, b;
        bool layout, picture;
    };
    // A blank picture is refused even against an identical one, since flat planes offer no layout
    // to compare. In the last two cases the blue plane is flat on both sides, so its level
    // decides: 0 against 0 passes, 0 against 200 fails although red and green are identical.
    const Case cases[] = {
        {"blank, same colour", picture(1, 137, false), picture(1, 137, false), false, false},
        {"blank and textured", picture(1, 137, false), picture(1, 137, true), false, false},
        {"no blue, brighter", picture(1, 0, true), picture(1.05, 0, true), true, true},
        {"no blue against some blue", picture(1, 0, true), picture(1, 200, true), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameLayout(c.a, c.b), c.layout) << c.name;
        EXPECT_EQ(SamePicture(c.a, c.b), c.picture) << c.name;
        EXPECT_EQ(SamePicture(c.b, c.a), c.picture) << c.name;
    }
}

// SamePicture settles most pairs on a coarse bound first, and pairs are
// sought among sketches sorted by key; neither may ever be above the true
// distance. A change that is constant over 16x16 pixels is all in the coarse
// part (the bound is as tight as it gets), one between the top and bottom
// halves mostly in the key; noise is mostly in neither.
TEST(Structure, CoarseBoundsNeverAboveTheDistance) {
    auto picture = [](int change, bool halves, int noise) {
        return PreparedSketch(test::MakeImage(kWorkSize, kWorkSize, [&](int x, int y) {
            // A hash of the position stands in for random numbers, so the noise is the same in
            // every run. The arithmetic is unsigned, where overflow wraps in a defined way.
            const unsigned h = (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u) * 2654435761u;
            // The top byte is folded into -noise to +noise: for 40, the remainder by 81 is 0 to
            // 80, and taking off 40 leaves -40 to 40.
            const int n = noise ? static_cast<int>(h >> 24) % (2 * noise + 1) - noise : 0;
            // The change is added in one set of pixels and subtracted in the other: the top 32
            // rows against the rest, or a chessboard of 16 x 16 blocks. Without noise, large
            // changes may clip, but whole blocks clip alike and stay constant.
            const bool up = halves ? y < 32 : (x / 16 + y / 16) % 2 == 1;
            const int v = 60 + (x / 16) * 30 + (y / 16) * 10 + (up ? change : -change) + n;
            return Rgb{Clamp(v), Clamp(v + 20), Clamp(v - 20)};
        }));
    };
    const PreparedSketch base = picture(0, false, 0);
    for (bool halves : {false, true}) {
        for (int noise : {0, 40}) {
            for (int change = 0; change <= 60; change += 2) {
                const PreparedSketch other = picture(change, halves, noise);
                // For vectors of mean zero and length one, the squared distance is 2 - 2r, where r
                // is their correlation: r = 1 gives 0 and r = 0.9 gives 0.2.
                const double distance = 2 - 2 * PlaneCorrelation(base, other, 0);
                const double coarse = CoarseGreyDistance(base, other), key = other.Key() - base.Key();
                EXPECT_LE(coarse, distance + 1e-4) << change << " " << noise;
                // The key difference is squared to put it on the scale of the distance. With the
                // check above this gives a chain, key gap squared <= coarse <= distance, so a pair
                // ruled out by either bound is also too far apart by the full distance. The 1e-4
                // allows for rounding.
                EXPECT_LE(key * key, coarse + 1e-4) << change << " " << noise;
                if (noise == 0) {
                    EXPECT_NEAR(coarse, distance, 1e-4) << change;
                }
            }
        }
    }
}

// The sketch written out: grey levels rounded per pixel, cell means rounded half up.
StructureSketch PlainSketch(const PixelImage& work) {
    StructureSketch out;
    // Sums start at zero and have ample room: a grey cell adds 16 pixels, at most 4080, and a
    // colour cell 64 pixels, at most 16320.
    unsigned grey[kSketchGreyCells] = {}, colour[3][kSketchColourCells] = {};
    for (int y = 0; y < kWorkSize; ++y)
        for (int x = 0; x < kWorkSize; ++x) {
            // Pixels are stored blue, green, red, and each row may end in padding, which the row
            // step has to include.
            const std::uint8_t* p = work.data + y * (kWorkSize * 3 + work.pad) + 3 * x;
            // The weights add up to 256, so white stays 255, and the 128 rounds each pixel to the
            // nearest level before it is summed. A grey cell covers 4 x 4 pixels, 16 cells to a
            // row.
            grey[(y / 4) * 16 + x / 4] += (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8;
            // Reversing the channel index puts the planes in the order red, green, blue. Colour
            // cells cover 8 x 8 pixels, 8 to a row.
            for (int c = 0; c < 3; ++c) colour[c][(y / 8) * 8 + x / 8] += p[2 - c];
        }
    // Adding half the divisor rounds halves up: a sum of 24 over 16 pixels is 1.5 and becomes 2.
    for (int i = 0; i < kSketchGreyCells; ++i) out.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((grey[i] + 8) / 16);
    // The colour planes follow the grey cells one after another, so green cell 5 lands at byte 256
    // + 64 + 5 = 325.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kSketchColourCells; ++i)
            out.bytes[static_cast<std::size_t>(kSketchGreyCells + c * kSketchColourCells + i)] =
                static_cast<std::uint8_t>((colour[c][i] + 32) / 64);
    return out;
}

TEST(Structure, SketchIsTheCellMeans) {
    auto noise = [](int x, int y, int c) { return static_cast<std::uint8_t>((x * 7919u + y * 104729u + c * 31u) * 2654435761u >> 24); };
    // In "grey halves" the pixels round to 6 and 7, so a cell sums to 104 and its mean of 6.5
    // becomes 7; rounding only the sum would give 96 / 16 = 6. In "cell halves" one pixel in 16 is
    // 8, a mean of 0.5 that must become 1, and the 8 x 8 colour cells have the same mean.
    const std::vector<std::pair<const char*, test::PixelFn>> pictures = {
        {"black", [](int, int) { return Rgb{0, 0, 0}; }},
        {"white", [](int, int) { return Rgb{255, 255, 255}; }},
        {"red", [](int, int) { return Rgb{255, 0, 0}; }},
        {"green", [](int, int) { return Rgb{0, 255, 0}; }},
        {"blue", [](int, int) { return Rgb{0, 0, 255}; }},
        // Grey levels each rounded up from one half, so that rounding the cell sums instead shows.
        {"grey halves", [](int x, int y) { return (x + y) % 2 ? Rgb{0, 9, 2} : Rgb{1, 10, 3}; }},  // 5.5 and 6.5
        // Cell sums a half above a whole mean, in every cell: half up, never down.
        {"cell halves", [](int x, int y) { return x % 4 == 0 && y % 4 == 0 ? Rgb{8, 8, 8} : Rgb{0, 0, 0}; }},
        {"gradients", [](int x, int y) { return Rgb{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), static_cast<std::uint8_t>(x ^ y)}; }},
        {"noise", [&](int x, int y) { return Rgb{noise(x, y, 0), noise(x, y, 1), noise(x, y, 2)}; }},
        {"bright noise", [&](int x, int y) { return Rgb{static_cast<std::uint8_t>(200 + noise(x, y, 0) % 56), static_cast<std::uint8_t>(255 - noise(x, y, 1) % 9), static_cast<std::uint8_t>(250 + noise(x, y, 2) % 6)}; }},
    };
    for (const auto& [name, pixel] : pictures) {
        PixelImage work = test::MakeImage(kWorkSize, kWorkSize, pixel);
        // Both ways of making a sketch are held against this plain calculation, so an error shared
        // by the two would still show.
        const StructureSketch expected = PlainSketch(work);
        EXPECT_EQ(MakeSketch(work), expected) << name;
        // From the planes the signature builder leaves, as a run makes it.
        SignatureBuilder builder;
        // Copies the raw bytes, padding included, so the builder's working image must have the
        // same size and row layout as this one.
        std::memcpy(builder.WorkingImage().data, work.data, static_cast<std::size_t>(work.size));
        std::vector<std::uint32_t> row(kSignatureCounters, 0);
        // The planes are read only after this call has filled them. The counters in row are an
        // output the call needs, and this test does not look at them.
        builder.BuildFromWorkingImage(false, row.data());
        EXPECT_EQ(MakeSketch(builder.Plane(0), builder.Plane(1), builder.Plane(2)), expected) << name;
    }
}

TEST(Structure, StoredBytesRoundTrip) {
    PixelImage work = test::MakeImage(kWorkSize, kWorkSize, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), static_cast<std::uint8_t>(x ^ y)};
    });
    const StructureSketch sketch = MakeSketch(work);
    const std::string bytes = EncodeSketch(sketch);
    // 256 grey cells and three colour planes of 64 cells, one byte each, make 448.
    EXPECT_EQ(bytes.size(), 448u);
    StructureSketch back;
    ASSERT_TRUE(DecodeSketch(bytes, back));
    EXPECT_EQ(back.bytes, sketch.bytes);
    // One byte too few and one too many are both refused. These calls reuse back only after its
    // contents have been compared, so it does not matter what a refused decode leaves in it.
    EXPECT_FALSE(DecodeSketch(bytes.substr(1), back));
    EXPECT_FALSE(DecodeSketch(bytes + "x", back));
}

// A run over a picture, its upside-down copy (the same colour statistics, so
// a top rate) and a brighter, slightly cropped copy.
TEST(Structure, EngineVerifiedCandidates) {
    TempDir dir;
    const Scene scene;
    const std::vector<Version> versions = {
        {"a-orig", 400, 300},
        {"b-flipped", 400, 300, 0, nullptr, 90, true},
        {"c-bright", 380, 285, 0.02, [](Scene::Colour c, double, double) { return Scale(c, 1.12); }},
        {"d-other", 400, 300},
    };
    // Called only to write the files; the returned sketches are dropped, as the engine makes its
    // own.
    for (const Version& v : versions) SketchOf(dir, v.name == "d-other" ? Scene{4} : scene, v);
    CMatchEngine engine;
    // The order here fixes the indices used below: 0 the original, 1 the flipped copy, 2 the
    // brighter copy, 3 the other scene.
    for (const Version& v : versions) engine.m_inputFiles.push_back(dir.File(v.name + ".jpg"));
    engine.m_usePluginFolders = true;
    engine.m_threads = 2;
    ASSERT_EQ(engine.RunComparison(), 1);
    ASSERT_EQ(engine.m_decodedCount, 4);

    auto indices = [](const std::vector<CCandidate>& list) {
        std::vector<int> out;
        for (const CCandidate& c : list) out.push_back(c.index);
        return out;
    };
    // The rate can differ with the order of the pair, so the lower one is used. Dividing whole
    // numbers rounds down, so 9876 gives 98 and both orders reach the threshold.
    const int threshold = std::min(engine.Rate(0, 1), engine.Rate(1, 0)) / 100;
    // This and the next line secure the setup: the wrong picture must pass by rate and the right
    // one must fail, or the checks that follow would prove nothing about the verification.
    ASSERT_GE(threshold, 90) << "the upside-down copy keeps the colour statistics";
    ASSERT_LT(engine.Rate(0, 2) / 100, threshold) << "the brighter copy is below the threshold by its rate";
    EXPECT_EQ(indices(engine.Candidates(0, threshold)), std::vector<int>({1}));
    const std::vector<CCandidate> verified = engine.VerifiedCandidates(0, threshold);
    // ASSERT stops the test here if the list is not exactly this one entry, so verified[0] below
    // exists.
    ASSERT_EQ(indices(verified), std::vector<int>({2}));
    EXPECT_EQ(verified[0].rate, engine.Rate(0, 2)) << "the rate stays the signature's";
    EXPECT_EQ(indices(engine.VerifiedCandidates(2, threshold)), std::vector<int>({0}));
    EXPECT_TRUE(engine.VerifiedCandidates(1, threshold).empty());
    // Takes no threshold: the brighter copy is found by its structure, even though its rate is too
    // low.
    EXPECT_EQ(engine.Twins(0), std::vector<int>({2}));
    EXPECT_TRUE(engine.Verified(0, 2, threshold));
    EXPECT_FALSE(engine.Verified(0, 1, threshold));

    // Groups: the rate alone joins the upside-down copy; with the check the
    // brighter copy joins instead, with its own rate.
    GroupOptions options;
    options.threshold = threshold;
    options.keep = KeepPolicy::First;
    // Both group builders get the same options, so the differing member comes from the structure
    // check alone.
    const std::vector<ImageGroup> byRate = BuildGroups(engine, options);
    ASSERT_EQ(byRate.size(), 1u);
    EXPECT_EQ(byRate[0].keeper, 0);
    ASSERT_EQ(byRate[0].members.size(), 1u);
    EXPECT_EQ(byRate[0].members[0].index, 1);
    const std::vector<ImageGroup> verifiedGroups = BuildVerifiedGroups(engine, options);
    ASSERT_EQ(verifiedGroups.size(), 1u);
    EXPECT_EQ(verifiedGroups[0].keeper, 0);
    ASSERT_EQ(verifiedGroups[0].members.size(), 1u);
    EXPECT_EQ(verifiedGroups[0].members[0].index, 2);
    EXPECT_EQ(verifiedGroups[0].members[0].rate, engine.Rate(0, 2));
    // An extra check of the caller's must pass as well.
    options.accept = [](int, int) { return false; };
    // The callback refuses every pair, so even the pair that passed the structure check must not
    // form a group.
    EXPECT_TRUE(BuildVerifiedGroups(engine, options).empty());

    // A single-source run finds the same.
    CMatchEngine single;
    single.m_inputFiles = engine.m_inputFiles;
    single.m_singleSource = 1;
    single.m_usePluginFolders = true;
    ASSERT_EQ(single.RunComparison(), 1);
    EXPECT_EQ(indices(single.VerifiedCandidates(0, threshold)), std::vector<int>({2}));
}

// Real photographs: smaller, recompressed, cropped and brightened copies pass;
// the upside-down copy does not.
TEST(Structure, Photographs) {
    const std::filesystem::path root = std::filesystem::path(TESSARA_TESTDATA_DIR) / "exif-samples";
    // A missing folder skips the test, whereas a folder without a usable photograph fails at the
    // final count.
    if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no test photographs at " << root;
    TempDir dir;
    CImageTool tool(std::vector<std::string>{});
    int photos = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.path().extension() != ".jpg") continue;
        PixelImage full;
        // Files that do not decode are passed over and not counted. The 200 pixel minimum keeps
        // the half-size copy at 100 or more per side, still above the 64 x 64 work image.
        if (tool.DecodeJpeg(entry.path().string(), full) != 1 || full.width < 200 || full.height < 200) continue;
        const int stride = full.Stride();
        auto pixel = [&](double u, double v) {
            // Takes the nearest stored pixel; the min keeps a u of 1.0 on the last column instead
            // of one past it.
            const int x = std::min(full.width - 1, static_cast<int>(u * full.width));
            const int y = std::min(full.height - 1, static_cast<int>(v * full.height));
            const std::uint8_t* p = full.data + static_cast<std::size_t>(y) * stride + 3 * x;
            return Scene::Colour{double(p[2]), double(p[1]), double(p[0])};
        };
        // Does for a photograph what SketchOf does for a scene, with the same sampling, flip and
        // crop. Only the upper limit is applied to the samples, as stored pixels times a positive
        // gain cannot fall below zero.
        auto write = [&](const std::string& name, int w, int h, double crop, double gain, int quality, bool flip) {
            const std::string path = dir.File(name);
            test::WriteJpeg(
                path, w, h,
                [&](int x, int y) {
                    double r = 0, g = 0, b = 0;
                    for (int s = 0; s < 4; ++s) {
                        double u = (x + 0.25 + 0.5 * (s % 2)) / w, v = (y + 0.25 + 0.5 * (s / 2)) / h;
                        if (flip) v = 1 - v;
                        const Scene::Colour c = pixel(crop + u * (1 - 2 * crop), crop + v * (1 - 2 * crop));
                        r += std::min(255.0, c.r * gain) / 4;
                        g += std::min(255.0, c.g * gain) / 4;
                        b += std::min(255.0, c.b * gain) / 4;
                    }
                    return Rgb{Clamp(r), Clamp(g), Clamp(b)};
                },
                quality);
            SampledJpegDecoder decoder;
            PixelImage work;
            work.Allocate(kWorkSize, kWorkSize, 0);
            EXPECT_EQ(decoder.Decode(path, work, false), 1);
            return PreparedSketch(work);
        };
        const std::string name = entry.path().stem().string();
        const int w = full.width, h = full.height;
        // The reference is itself written again as a JPEG, at quality 95 and full size, so all
        // sketches compared here come through the same encoder and decoder.
        const PreparedSketch original = write(name + "-orig.jpg", w, h, 0, 1, 95, false);
        EXPECT_TRUE(SamePicture(original, write(name + "-half.jpg", w / 2, h / 2, 0, 1, 90, false))) << name;
        EXPECT_TRUE(SamePicture(original, write(name + "-q60.jpg", w, h, 0, 1, 60, false))) << name;
        // 24/25 is the 96% left after cutting 0.02 from each side. Multiplying first keeps the
        // whole-number division accurate: 400 * 24 / 25 is 384, while 24 / 25 alone would be 0.
        EXPECT_TRUE(SamePicture(original, write(name + "-crop.jpg", w * 24 / 25, h * 24 / 25, 0.02, 1, 90, false))) << name;
        EXPECT_TRUE(SamePicture(original, write(name + "-bright.jpg", w, h, 0, 1.04, 90, false))) << name;
        EXPECT_FALSE(SameLayout(original, write(name + "-flip.jpg", w, h, 0, 1, 90, true))) << name;
        ++photos;
    }
    // Without this, a folder in which every file was passed over would count as a success.
    EXPECT_GT(photos, 0);
}

}  // namespace
}  // namespace tessara
