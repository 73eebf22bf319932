// SPDX-License-Identifier: MIT
// The sampled decode rebuilt from coefficients against the row-by-row decode
// of the same pixels, on generated files of every layout it handles.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/SampledDecode.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"
#include "imageio/Thumbnail.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

struct Layout {
    const char* name;
    int h[3], v[3];  // sampling factors of the components
};

struct Options {
    int quality = 90;
    bool grey = false;
    bool rgb = false;  // stored as RGB, without the colour transform
    bool progressive = false;
    bool arithmetic = false;
    int restartRows = 0;
};

// A picture with flat areas, smooth gradients, hard edges, saturated corners
// and noise, so that the IDCT's range limit and the upsampling's rounding
// both come into play.
std::vector<std::uint8_t> Picture(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
            const int band = (x / 5 + y / 3) % 4;
            const int noise = static_cast<int>(rng() % 64);
            p[0] = static_cast<std::uint8_t>(band == 0 ? 255 : (band == 1 ? 0 : (x * 255 / (w > 1 ? w - 1 : 1))));
            p[1] = static_cast<std::uint8_t>(((x ^ y) & 8) ? 250 : noise);
            p[2] = static_cast<std::uint8_t>(band == 3 ? noise * 4 : (y * 7 + x * 3) & 255);
        }
    return px;
}

void WriteTestJpeg(const std::string& path, int w, int h, const Layout& layout, const Options& o, unsigned seed) {
    const std::vector<std::uint8_t> px = Picture(w, h, seed);
    const auto pixel = [&px, w](int x, int y) {
        const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
        return test::Rgb{p[0], p[1], p[2]};
    };
    test::WriteJpeg(path, w, h, pixel, o.quality, o.grey ? test::JpegKind::Grey : test::JpegKind::Colour,
                    [&](jpeg_compress_struct& cinfo) {
                        if (o.rgb) jpeg_set_colorspace(&cinfo, JCS_RGB);
                        for (int c = 0; c < cinfo.num_components; ++c) {
                            cinfo.comp_info[c].h_samp_factor = layout.h[c];
                            cinfo.comp_info[c].v_samp_factor = layout.v[c];
                        }
                        if (o.progressive) jpeg_simple_progression(&cinfo);
                        cinfo.arith_code = o.arithmetic ? TRUE : FALSE;
                        cinfo.restart_in_rows = o.restartRows;
                    });
}

enum class Rebuilt { Yes, No, Either };

// Both decodes of one file, with and without the thumbnail, and the row
// decode (which skips the rows it does not read) against the pixels of the
// whole picture; rebuilt tells whether the sampled one must have rebuilt the
// pixels itself.
void ExpectSameAsRows(const std::string& path, const std::string& what, Rebuilt rebuilt = Rebuilt::Yes) {
    CImageTool tool(std::vector<std::string>{});
    PixelImage full, expectedWork, expectedCell;
    const int whole = tool.DecodeJpeg(path, full);
    if (whole == 1) {
        expectedWork.Allocate(64, 64, 0);
        expectedCell.Allocate(kThumbSize, kThumbSize, 0);
        Resample(full, expectedWork);
        DrawThumbnail(full, expectedCell);
    }
    for (const bool thumbnail : {false, true}) {
        SampledJpegDecoder rows;
        rows.SetRoute(SampledJpegDecoder::Route::Rows);
        PixelImage rowWork;
        rowWork.Allocate(64, 64, 0);
        const int b = rows.Decode(path, rowWork, thumbnail);
        ASSERT_EQ(b, whole) << what;
        if (b == 1) {
            EXPECT_EQ(std::memcmp(rowWork.data, expectedWork.data, 64 * 64 * 3), 0) << what << " (rows, working image)";
            if (thumbnail) {
                EXPECT_EQ(std::memcmp(rows.Cell().data, expectedCell.data, kThumbSize * kThumbSize * 3), 0)
                    << what << " (rows, thumbnail cell)";
            }
        }
        // The rebuild on every instruction-set path this machine has.
        for (const std::string& kernel : SampledReconstructPaths()) {
            ASSERT_TRUE(SelectSampledReconstruct(kernel));
            const std::string on = what + " (" + kernel + ")";
            // One decoder for every file, as on a decoding thread: each picture
            // finds the coefficient room as the one before left it.
            static SampledJpegDecoder sampled;
            sampled.SetRoute(SampledJpegDecoder::Route::Coefficients);
            PixelImage work;
            work.Allocate(64, 64, 0);
            const int a = sampled.Decode(path, work, thumbnail);
            ASSERT_EQ(a, b) << on;
            if (b != 1) continue;
            if (rebuilt != Rebuilt::Either) {
                EXPECT_EQ(sampled.LastFromCoefficients(), rebuilt == Rebuilt::Yes) << on;
            }
            EXPECT_EQ(std::memcmp(work.data, rowWork.data, 64 * 64 * 3), 0) << on << " (working image)";
            if (thumbnail) {
                EXPECT_EQ(std::memcmp(sampled.Cell().data, rows.Cell().data, kThumbSize * kThumbSize * 3), 0)
                    << on << " (thumbnail cell)";
                EXPECT_EQ(sampled.ThumbXoff(), rows.ThumbXoff()) << on;
                EXPECT_EQ(sampled.ThumbYoff(), rows.ThumbYoff()) << on;
            }
        }
        ASSERT_TRUE(SelectSampledReconstruct(""));
    }
}

const Layout kLayouts[] = {
    {"4:4:4", {1, 1, 1}, {1, 1, 1}}, {"4:2:2", {2, 1, 1}, {1, 1, 1}}, {"4:2:0", {2, 1, 1}, {2, 1, 1}},
    {"4:4:0", {1, 1, 1}, {2, 1, 1}}, {"4:1:1", {4, 1, 1}, {1, 1, 1}}, {"4:1:0", {4, 1, 1}, {2, 1, 1}},
    {"2x2 with 1x2 chroma", {2, 1, 1}, {2, 2, 2}}, {"2x1 everywhere", {2, 2, 2}, {1, 1, 1}},
    {"1x4 chroma 1x1", {1, 1, 1}, {4, 1, 1}}, {"3x1", {3, 1, 1}, {1, 1, 1}},
    {"chroma sampled apart", {2, 1, 2}, {2, 1, 1}},
};

// Sizes around the block, MCU and sampling-grid edges: one pixel wide or
// high, odd, not multiples of 8 or 16, below and above 64 and 113; and one
// large enough that the working image and the thumbnail share few blocks.
const int kSizes[][2] = {{1, 1},   {1, 37},  {53, 1},  {2, 2},   {3, 5},    {7, 9},   {17, 15},
                         {33, 47}, {63, 65}, {64, 64}, {112, 113}, {130, 77}, {97, 211}, {250, 131},
                         {1400, 1000}};

TEST(SampledDecode, EveryLayoutAndSizeAsTheRowDecode) {
    test::TempDir dir;
    const std::string path = dir.File("t.jpg");
    unsigned seed = 1;
    for (const Layout& layout : kLayouts)
        for (const auto& size : kSizes) {
            WriteTestJpeg(path, size[0], size[1], layout, Options{}, seed++);
            ExpectSameAsRows(path, std::string(layout.name) + " " + std::to_string(size[0]) + "x" +
                                       std::to_string(size[1]));
        }
}

TEST(SampledDecode, CodingsAndColourSpacesAsTheRowDecode) {
    test::TempDir dir;
    const std::string path = dir.File("t.jpg");
    struct Case {
        const char* name;
        Options options;
    };
    std::vector<Case> cases;
    Options o;
    o.grey = true;
    cases.push_back({"grey", o});
    o = Options{};
    o.rgb = true;
    cases.push_back({"rgb", o});
    o = Options{};
    o.progressive = true;
    cases.push_back({"progressive", o});
    o.grey = true;
    cases.push_back({"progressive grey", o});
    o = Options{};
    o.restartRows = 1;
    cases.push_back({"restart markers", o});
    o = Options{};
    o.arithmetic = true;
    cases.push_back({"arithmetic", o});
    o.progressive = true;
    cases.push_back({"arithmetic progressive", o});
    for (const int quality : {5, 50, 100}) {
        o = Options{};
        o.quality = quality;
        cases.push_back({quality == 5 ? "quality 5" : (quality == 50 ? "quality 50" : "quality 100"), o});
    }
    const int sizes[][2] = {{1, 9}, {29, 1}, {45, 31}, {64, 64}, {140, 119}};
    unsigned seed = 100;
    for (const Case& c : cases)
        for (const Layout& layout : {kLayouts[0], kLayouts[2], kLayouts[3]})
            for (const auto& size : sizes) {
                WriteTestJpeg(path, size[0], size[1], layout, c.options, seed++);
                ExpectSameAsRows(path, std::string(c.name) + " " + layout.name + " " + std::to_string(size[0]) + "x" +
                                           std::to_string(size[1]));
            }
}

// Quantisation values raised after encoding give dequantised coefficients no
// encoder makes, where the library's vector and plain IDCTs part ways: the
// sampled decode leaves such a picture to the row decode.
TEST(SampledDecode, OutOfRangeCoefficientsGoToTheRowDecode) {
    test::TempDir dir;
    const std::string path = dir.File("t.jpg");
    Options o;
    o.quality = 100;
    WriteTestJpeg(path, 48, 40, kLayouts[2], o, 7);
    std::vector<std::uint8_t> bytes = test::ReadFile(path);
    bool patched = false;
    for (std::size_t i = 2; i + 4 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] != 0xDB) continue;
        const std::size_t length = static_cast<std::size_t>(bytes[i + 2]) << 8 | bytes[i + 3];
        for (std::size_t k = i + 4; k < i + 2 + length && k < bytes.size(); ++k)
            if ((k - (i + 4)) % 65 != 0) bytes[k] = 200;  // the values, not the table headers
        patched = true;
        i += 1 + length;
    }
    ASSERT_TRUE(patched);
    test::WriteFile(path, bytes);
    ExpectSameAsRows(path, "patched quantisation", Rebuilt::No);
}

// Damaged files are refused, or kept, as the row decode refuses or keeps them.
TEST(SampledDecode, DamagedFilesAsTheRowDecode) {
    test::TempDir dir;
    const std::string good = dir.File("good.jpg");
    for (const bool progressive : {false, true}) {
        Options o;
        o.progressive = progressive;
        WriteTestJpeg(good, 120, 90, kLayouts[2], o, 11);
        const std::vector<std::uint8_t> bytes = test::ReadFile(good);
        const std::string path = dir.File("bad.jpg");
        const std::string kind = progressive ? "progressive " : "baseline ";
        int refused = 0;
        // Cut at many places, the end marker alone included.
        for (std::size_t cut : {bytes.size() - 2, bytes.size() - 1, bytes.size() - 40, bytes.size() / 2,
                                bytes.size() / 3, std::size_t{700}, std::size_t{200}}) {
            test::WriteFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
            ExpectSameAsRows(path, kind + "cut at " + std::to_string(cut));
            SampledJpegDecoder d;
            PixelImage work;
            work.Allocate(64, 64, 0);
            refused += d.Decode(path, work, false) == 0;
        }
        EXPECT_GT(refused, 0) << kind;
        // Bytes of the entropy-coded data overwritten.
        for (std::size_t at : {bytes.size() / 2, bytes.size() * 3 / 4}) {
            std::vector<std::uint8_t> broken = bytes;
            for (std::size_t k = at; k < at + 16; ++k) broken[k] = static_cast<std::uint8_t>(k * 37);
            test::WriteFile(path, broken);
            ExpectSameAsRows(path, kind + "overwritten at " + std::to_string(at), Rebuilt::Either);
        }
    }
}

TEST(SampledDecode, CancelledDecodesFailAndTheCoefficientsAreBudgeted) {
    test::TempDir dir;
    const std::string path = dir.File("t.jpg");
    const int side = 2000;
    Options o;
    o.progressive = true;
    WriteTestJpeg(path, side, side, kLayouts[0], o, 3);
    PixelImage work;
    work.Allocate(64, 64, 0);
    std::atomic<int> cancel{1};
    DecodeLimits limits;
    limits.cancel = &cancel;
    EXPECT_EQ(SampledJpegDecoder().Decode(path, work, true, limits), 0);
    // Three full-size components of 250 x 250 blocks, 128 bytes each.
    DecodeBudget budget(std::uint64_t{1} << 30);
    limits.budget = &budget;
    cancel.store(0);
    SampledJpegDecoder decoder;
    EXPECT_EQ(decoder.Decode(path, work, true, limits), 1);
    EXPECT_TRUE(decoder.LastFromCoefficients()) << "a progressive picture is rebuilt from its coefficients";
    EXPECT_GE(budget.Peak(), std::uint64_t{3} * 250 * 250 * 128);
    WriteTestJpeg(path, 240, 120, kLayouts[2], Options{}, 4);
    EXPECT_EQ(decoder.Decode(path, work, true, limits), 1);
    EXPECT_TRUE(decoder.LastFromCoefficients()) << "a small single scan is rebuilt";
    // 4:2:0, 2,100 rows: 132 rows of MCUs, over twice the 64 rows kept.
    WriteTestJpeg(path, 40, 2100, kLayouts[2], Options{}, 4);
    EXPECT_EQ(decoder.Decode(path, work, false, limits), 1);
    EXPECT_FALSE(decoder.LastFromCoefficients()) << "a single scan of many more rows than kept is decoded row by row";
}

TEST(SampledDecode, CoefficientsLiveInTheDecodersOwnMemoryFromPictureToPicture) {
    test::TempDir dir;
    const std::string big = dir.File("big.jpg"), small = dir.File("small.jpg");
    WriteTestJpeg(big, 640, 480, kLayouts[2], Options{}, 5);
    WriteTestJpeg(small, 320, 240, kLayouts[2], Options{}, 6);
    PixelImage work;
    work.Allocate(64, 64, 0);
    SampledJpegDecoder decoder;
    decoder.SetRoute(SampledJpegDecoder::Route::Coefficients);
    ASSERT_EQ(decoder.Decode(big, work, true), 1);
    ASSERT_TRUE(decoder.LastFromCoefficients());
    // 4:2:0: 80 x 60 luma blocks and two 40 x 30 chroma planes, 128 bytes a block.
    const std::size_t room = decoder.Memory().Size();
    EXPECT_GE(room, std::size_t{80 * 60 + 2 * 40 * 30} * 128);
    ASSERT_EQ(decoder.Decode(small, work, true), 1);
    EXPECT_EQ(decoder.Memory().Size(), room) << "a smaller picture reuses the room";
    // 4:4:4 at 2400 x 1800: 26 MB of coefficients, more than is kept between pictures.
    WriteTestJpeg(big, 2400, 1800, kLayouts[0], Options{}, 7);
    ASSERT_EQ(decoder.Decode(big, work, true), 1);
    ASSERT_TRUE(decoder.LastFromCoefficients());
    EXPECT_EQ(decoder.Memory().Size(), 0u) << "a large picture's room is given back after it";
}

}  // namespace
}  // namespace tessara
