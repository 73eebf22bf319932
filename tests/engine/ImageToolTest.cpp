// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"
#include "imageio/Thumbnail.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using test::JpegKind;
using test::Rgb;
using test::TempDir;

// The cases show that FF D8 alone is enough. A one-byte or empty file, the two bytes swapped, and
// a missing file are expected to give 0, so a file that can't be read counts as not a JPEG.
TEST(IsJpegFile, LooksAtTheFirstTwoBytesOnly) {
    TempDir dir;
    const std::vector<std::pair<std::vector<std::uint8_t>, int>> cases = {
        {{0xFF, 0xD8}, 1}, {{0xFF, 0xD8, 0x00, 0x01}, 1}, {{0xFF}, 0}, {{}, 0}, {{0x00, 0xD8}, 0}, {{0xFF, 0xD9}, 0},
        {{0xD8, 0xFF}, 0},
    };
    int n = 0;
    for (const auto& [bytes, expected] : cases) {
        const std::string path = dir.File("f" + std::to_string(n++));
        test::WriteFile(path, bytes);
        EXPECT_EQ(CUtility::IsJpegFile(path), expected) << path;
    }
    EXPECT_EQ(CUtility::IsJpegFile(dir.File("missing")), 0);
}

TEST(DecodeJpeg, PadsOddWidthsAndReadsTheLastColumn) {
    TempDir dir;
    CImageTool tool(std::vector<std::string>{});
    for (int w : {5, 6, 7, 8}) {
        const std::string path = dir.File("w" + std::to_string(w) + ".jpg");
        // Columns left of the last are black, the last is white: grey JPEGs decode exactly.
        test::WriteJpeg(path, w, 3, [w](int x, int) { return x == w - 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }, 100,
                        JpegKind::Grey);
        PixelImage img;
        ASSERT_EQ(tool.DecodeJpeg(path, img), 1) << w;
        // Rows are padded to a multiple of 4 bytes. Width 5 needs 15 bytes and 1 of padding, width
        // 7 needs 21 and 3. Width 8 fills 24 exactly, and there the outer % 4 turns a padding of 4
        // into 0.
        EXPECT_EQ(img.pad, (4 - (w * 3) % 4) % 4) << w;
        EXPECT_EQ(img.size, (w * 3 + img.pad) * 3);
        EXPECT_EQ(img.bits, 24);
        EXPECT_EQ(img.lockedInfo, nullptr);
        EXPECT_GT(RedOf(GetPixel(img, w - 1, 2)), 200u) << w;
        EXPECT_LT(RedOf(GetPixel(img, 0, 2)), 60u) << w;
    }
}

TEST(DecodeJpeg, GreyProgressiveAndCmykFilesDecodeToBgr) {
    TempDir dir;
    CImageTool tool(std::vector<std::string>{});
    // The same image receives three decodes in a row, so DecodeJpeg has to replace pixels left by
    // the previous call.
    PixelImage img;

    test::WriteGreyJpeg(dir.File("grey.jpg"), 16, 16, 77);
    ASSERT_EQ(tool.DecodeJpeg(dir.File("grey.jpg"), img), 1);
    EXPECT_EQ(GetPixel(img, 9, 9), MakeColour(77, 77, 77));

    // The colours meet at 16, a multiple of the 8-pixel JPEG block, and the sampled points lie 8
    // pixels from that border. Lossy bleeding at the edges therefore hardly reaches them, and a
    // tolerance of 12 suffices.
    const auto quadrants = [](int x, int y) {
        if (y < 16) return x < 16 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
        return x < 16 ? Rgb{0, 0, 255} : Rgb{255, 255, 255};
    };
    for (JpegKind kind : {JpegKind::Progressive, JpegKind::Cmyk}) {
        const std::string path = dir.File(kind == JpegKind::Cmyk ? "cmyk.jpg" : "prog.jpg");
        test::WriteJpeg(path, 32, 32, quadrants, 95, kind);
        ASSERT_EQ(tool.DecodeJpeg(path, img), 1) << path;
        const ColourWord expected[4] = {MakeColour(255, 0, 0), MakeColour(0, 255, 0), MakeColour(0, 0, 255),
                                        MakeColour(255, 255, 255)};
        const int at[4][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
        for (int q = 0; q < 4; ++q) {
            const ColourWord c = GetPixel(img, at[q][0], at[q][1]);
            // Checking the channels separately exposes a red and blue swap, which would turn
            // quadrant 0 into quadrant 2's colour.
            EXPECT_NEAR(RedOf(c), RedOf(expected[q]), 12) << path << " quadrant " << q;
            EXPECT_NEAR(GreenOf(c), GreenOf(expected[q]), 12) << path << " quadrant " << q;
            EXPECT_NEAR(BlueOf(c), BlueOf(expected[q]), 12) << path << " quadrant " << q;
        }
    }
}

TEST(DecodeJpeg, DamagedFilesFailWithoutLeavingPixels) {
    TempDir dir;
    CImageTool tool(std::vector<std::string>{});
    // The largest values are 63 * 4 = 252 and 47 * 5 = 235, so both casts fit a byte and the
    // gradients don't wrap.
    test::WriteJpeg(dir.File("good.jpg"), 64, 48, [](int x, int y) { return Rgb{uint8_t(x * 4), uint8_t(y * 5), 9}; });
    const auto good = test::ReadFile(dir.File("good.jpg"));

    // The expected result for these files is 0, not a partial picture. By default libjpeg treats
    // an early end of data as a warning and fills in the rest, so the truncated case needs the
    // decoder to turn that into a failure.
    std::vector<std::vector<std::uint8_t>> damaged;
    damaged.push_back({0xFF, 0xD8});                                   // header only
    damaged.push_back({0xFF, 0xD8, 0x12, 0x34, 0x56});                 // garbage after SOI
    damaged.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));  // truncated
    std::vector<std::uint8_t> bomb = good;
    // Height and width of the SOF0 segment set to 60000 x 60000.
    for (std::size_t i = 2; i + 9 < bomb.size(); ++i) {
        // The marker is followed by two length bytes and one precision byte, which puts the height
        // at i + 5 and the width at i + 7, high byte first: 0xEA60 = 60000. The loop bound keeps i
        // + 8 inside the file. If no marker matched, bomb would stay a copy of good, decode, and
        // fail the check below.
        if (bomb[i] == 0xFF && bomb[i + 1] == 0xC0) {
            bomb[i + 5] = 0xEA;
            bomb[i + 6] = 0x60;
            bomb[i + 7] = 0xEA;
            bomb[i + 8] = 0x60;
            break;
        }
    }
    damaged.push_back(bomb);
    for (std::size_t k = 0; k < damaged.size(); ++k) {
        const std::string path = dir.File("bad" + std::to_string(k) + ".jpg");
        test::WriteFile(path, damaged[k]);
        // A new image for each case means that pixels found afterwards can only come from this
        // failed call.
        PixelImage img;
        EXPECT_EQ(tool.DecodeJpeg(path, img), 0) << "case " << k;
        EXPECT_EQ(img.data, nullptr) << "case " << k;
    }
    PixelImage img;
    EXPECT_EQ(tool.DecodeJpeg(dir.File("vanished.jpg"), img), 0);
    // Decoding the intact file last, with the same tool, shows that the failures above left
    // nothing behind that blocks later work, and that the source of the damaged copies was valid.
    EXPECT_EQ(tool.DecodeJpeg(dir.File("good.jpg"), img), 1);
}

// Both outcomes are accepted for nearly all files; the main point is to reach the end of the loop.
// A success must still deliver a positive width and pixels.
TEST(DecodeJpeg, DamagedSampleFilesNeverCrash) {
    const std::filesystem::path root = std::filesystem::path(TESSARA_TESTDATA_DIR) / "exif-samples";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no test data";
    CImageTool tool(std::vector<std::string>{});
    int decoded = 0, failed = 0;
    for (const char* sub : {"invalid", "tests"}) {
        // The directory iterator throws on a folder that doesn't exist, so a missing one is
        // skipped first.
        if (!std::filesystem::exists(root / sub)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / sub)) {
            if (!e.is_regular_file()) continue;
            PixelImage img;
            const int ok = tool.Decode(e.path().string(), img);
            (ok ? decoded : failed)++;
            if (e.path().filename() == "corrupted.jpg") {
                EXPECT_EQ(ok, 0) << "its entropy-coded data ends early";
            }
            if (ok) {
                EXPECT_GT(img.width, 0);
                EXPECT_NE(img.data, nullptr);
            }
        }
    }
    // Without this check the test would pass when both folders are missing or empty.
    EXPECT_GT(decoded + failed, 0);
    std::printf("damaged samples: %d decoded, %d refused\n", decoded, failed);
}

TEST(Resample, NearestTopLeftAndThinSources) {
    // With one column, every destination x has to map to source column 0. Rows map by integer
    // division: y = 7 gives 7 * 5 / 10 = 3, whose red value is 30.
    PixelImage src = test::MakeImage(1, 5, [](int, int y) { return Rgb{uint8_t(y * 10), 0, 0}; });
    PixelImage dst;
    dst.Allocate(4, 10, 0);
    Resample(src, dst);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(RedOf(GetPixel(dst, x, y)), unsigned(y * 5 / 10 * 10));
    // Each pixel stores its own coordinates as red and green, so a result pixel tells which source
    // position it came from.
    PixelImage wide = test::MakeImage(7, 3, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 0}; });
    PixelImage small;
    small.Allocate(3, 2, 3);
    Resample(wide, small);
    EXPECT_EQ(GetPixel(small, 2, 1), MakeColour(4, 1, 0)) << "sx = 2*7/3, sy = 1*3/2";
}

// Rows of a cell that are entirely black between the frame lines.
int BlackRowsAbove(const PixelImage& cell) {
    // Counts the leading run of black rows and stops at the first row with another colour, so a
    // margin below the picture isn't included. A wholly black interior gives 113.
    int n = 0;
    for (int y = 1; y < 114; ++y) {
        bool black = true;
        for (int x = 1; x < 114; ++x) black = black && GetPixel(cell, x, y) == 0;
        if (!black) break;
        ++n;
    }
    return n;
}

TEST(DrawThumbnail, MarginsAndFrame) {
    const auto white = [](int, int) { return Rgb{255, 255, 255}; };
    struct Case {
        int w, h, blackRows, pictureRows, pictureCols;
    };
    // The interior spans 1 to 113, which is 113 pixels. For 200x100, 29 black rows above and 55 of
    // picture leave 29 below. For 100x200 the margins are at the sides, so no row is entirely
    // black.
    for (const Case& c : std::vector<Case>{{300, 300, 0, 113, 113}, {200, 100, 29, 55, 113}, {100, 200, 0, 113, 55}}) {
        PixelImage src = test::MakeImage(c.w, c.h, white);
        PixelImage cell;
        cell.Allocate(116, 116, 0);
        DrawThumbnail(src, cell);
        int rows = 0, cols = 0;
        // Row and column 57 are the middle of the interior, so both lines cross the picture
        // whatever its shape. The frame colours differ from white and don't add to the counts.
        for (int y = 0; y < 116; ++y) rows += GetPixel(cell, 57, y) == MakeColour(255, 255, 255);
        for (int x = 0; x < 116; ++x) cols += GetPixel(cell, x, 57) == MakeColour(255, 255, 255);
        EXPECT_EQ(rows, c.pictureRows) << c.w << "x" << c.h;
        EXPECT_EQ(cols, c.pictureCols) << c.w << "x" << c.h;
        EXPECT_EQ(BlackRowsAbove(cell), c.blackRows) << c.w << "x" << c.h;
        const ColourWord grey = MakeColour(132, 134, 132), dark = MakeColour(1, 1, 1);
        EXPECT_EQ(GetPixel(cell, 0, 0), grey);
        // The dark lines own the corners (115, 0) and (0, 115), so the order in which the frame
        // lines are drawn matters there.
        EXPECT_EQ(GetPixel(cell, 115, 0), dark);
        EXPECT_EQ(GetPixel(cell, 0, 115), dark);
        EXPECT_EQ(GetPixel(cell, 114, 1), grey);
        EXPECT_EQ(GetPixel(cell, 1, 114), grey);
        EXPECT_EQ(GetPixel(cell, 115, 115), dark);
    }
}

// A bottom-up palette bitmap in the layout the plug-in host returns.
struct Bitmap {
    std::vector<std::uint8_t> info;
    PixelImage image;
};

Bitmap MakeBitmap(int w, int h, int bits, const std::vector<spi_rgb_quad>& palette) {
    Bitmap b;
    b.info.resize(sizeof(spi_bitmap_info_header) + palette.size() * 4);
    auto* hdr = reinterpret_cast<spi_bitmap_info_header*>(b.info.data());
    hdr->size = 40;
    hdr->width = w;
    hdr->height = h;
    hdr->bit_count = static_cast<std::uint16_t>(bits);
    std::memcpy(b.info.data() + 40, palette.data(), palette.size() * 4);
    // The stride rounds up to whole 32-bit units, while rowBytes below rounds down. For w = 5 and
    // 4 bits, the stride is (20 + 31) / 32 * 4 = 4 and rowBytes is 2, so pad becomes 2 and also
    // covers the byte holding the last column.
    const int stride = (w * bits + 31) / 32 * 4;
    const int rowBytes = bits == 24 ? w * 3 : (bits == 8 ? w : (bits == 4 ? w / 2 : w / 8));
    b.image.width = w;
    b.image.height = h;
    b.image.bits = bits;
    b.image.pad = stride - rowBytes;
    b.image.size = stride * h;
    // Zeroed rows make every pixel a test doesn't set refer to palette entry 0.
    b.image.data = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(b.image.size), 1));
    // This points into the buffer owned by info, so info must not be resized afterwards, and a
    // copied Bitmap would still refer to the original's buffer.
    b.image.lockedInfo = hdr;
    return b;
}

TEST(GetPixel, BottomUpPaletteBitmaps) {
    // Palette entries are stored blue, green, red, so {10, 20, 30} reads back as MakeColour(30,
    // 20, 10).
    const std::vector<spi_rgb_quad> pal = {{0, 0, 0, 0}, {10, 20, 30, 0}, {255, 255, 255, 0}, {1, 2, 3, 0}};
    {
        // 8-bit, 4 wide: row 0 on screen is the last row in memory.
        Bitmap b = MakeBitmap(4, 2, 8, pal);
        b.image.data[1 * 4 + 2] = 1;
        EXPECT_EQ(GetPixel(b.image, 2, 0), MakeColour(30, 20, 10));
        SetPixel(b.image, 3, 1, MakeColour(30, 60, 90));
        // The raw byte is compared because 60 lies beyond the four palette entries and couldn't be
        // looked up. Screen row 1 is the first row in memory, hence data[3].
        EXPECT_EQ(b.image.data[3], 60) << "grey index written without the palette";
        // The header belongs to b.info, so the image drops its pointer before b is destroyed. The
        // blocks below do the same.
        b.image.lockedInfo = nullptr;
    }
    {
        // 4-bit of odd width 5: the last column is in the high nibble of a byte
        // that row bytes (w div 2 = 2) do not count; the stride is 4.
        Bitmap b = MakeBitmap(5, 1, 4, pal);
        EXPECT_EQ(b.image.pad, 2);
        // The high nibble is the left pixel: column 0 uses entry 1 and column 1 uses entry 2.
        b.image.data[0] = 0x12;
        b.image.data[2] = 0x30;
        EXPECT_EQ(GetPixel(b.image, 0, 0), MakeColour(30, 20, 10));
        EXPECT_EQ(GetPixel(b.image, 1, 0), MakeColour(255, 255, 255));
        EXPECT_EQ(GetPixel(b.image, 4, 0), MakeColour(3, 2, 1));
        b.image.lockedInfo = nullptr;
    }
    {
        Bitmap b = MakeBitmap(16, 1, 1, pal);
        b.image.data[1] = 0x01;  // bit 0 of byte 1 = column 15
        EXPECT_EQ(GetPixel(b.image, 15, 0), MakeColour(30, 20, 10));
        // Bits run from the highest down, so column 14 is bit 1 of the same byte, which is clear
        // and selects entry 0.
        EXPECT_EQ(GetPixel(b.image, 14, 0), MakeColour(0, 0, 0));
        b.image.lockedInfo = nullptr;
    }
}

TEST(FittedLayout, WideAndTallDestinations) {
    // 400x300 into 200x100: the destination is wider, fitted width 133 at x 33, resampled (100 < 300).
    FittedLayout a = ComputeFittedLayout(400, 300, 200, 100, 10, 20);
    EXPECT_EQ(a.drawW, 133);
    EXPECT_EQ(a.drawX, 33);
    EXPECT_TRUE(a.resampled);
    // The out values add the destination's origin (10, 20) to the draw position: 10 + 33 = 43 on
    // the left, and 43 + 133 = 176 on the right.
    EXPECT_EQ(a.outLeft, 43);
    EXPECT_EQ(a.outTop, 20);
    EXPECT_EQ(a.outRight, 176);
    EXPECT_EQ(a.outBottom, 120);
    // A small source in a tall destination is stretched up.
    FittedLayout b = ComputeFittedLayout(50, 40, 100, 400, 0, 0);
    // The full width of 100 is used, so the height is 100 * 40 / 50 = 80, centred at (400 - 80) /
    // 2 = 160 and ending at 240.
    EXPECT_EQ(b.drawH, 80);
    EXPECT_EQ(b.drawY, 160);
    EXPECT_FALSE(b.resampled);
    EXPECT_EQ(b.outBottom, 240);
}

}  // namespace
}  // namespace tessara
