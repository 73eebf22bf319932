// SPDX-License-Identifier: MIT
// The bundled plug-ins, through CImageTool, on fixtures made here with the
// formats' own encoders (and a few hand-made BMPs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef HAVE_PNG
#include <png.h>
#endif
#ifdef HAVE_GIF
#include <gif_lib.h>
#endif
#ifdef HAVE_TIFF
#include <tiffio.h>
#endif
#ifdef HAVE_WEBP
#include <webp/encode.h>
#endif
#ifdef HAVE_HEIF
#include <libheif/heif.h>
#endif

#include <jpeglib.h>

#include "PluginFixtures.h"
#include "engine/MatchEngine.h"
#include "engine/Signature.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"

namespace tessara {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Looks for the plug-in's .spi file in the build folder. The HAVE_ macros say whether a library
// was there to write the fixture, while this says whether the plug-in that reads it was built; a
// format is tested when both hold, so a build without an optional library skips rather than fails.
bool HavePlugin(const char* name) {
    return test::FileExists(std::string(TESSARA_PLUGIN_BUILD_DIR) + "/" + name + ".spi");
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// ahead of the first decode. Used inside a helper it would leave just the helper and the test
// would run on.
#define REQUIRE_PLUGIN(name) \
    if (!HavePlugin(name)) GTEST_SKIP() << name << ".spi was not built"

// An RGB picture, top-down, 3 bytes per pixel (red, green, blue).
struct Rgb {
    // Both sizes stay in step with px, which holds exactly 3 * w * h bytes with no padding between
    // rows. The encoders below work out their row addresses from that.
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    // No range check: x must be below w and y below h. In a 37-wide picture pixel (2, 1) starts at
    // byte 3 * (1 * 37 + 2) = 117.
    ColourWord At(int x, int y) const {
        const std::uint8_t* p = &px[3 * (static_cast<std::size_t>(y) * w + x)];
        return MakeColour(p[0], p[1], p[2]);
    }
};

// A fixed pattern from the coordinates, so a test can state the wanted colour of any pixel. The
// default width matters: 37 pixels take 111 bytes, which is no multiple of 4, so formats that pad
// their rows need a pad byte here and a stride mistake shows as shifted pixels.
Rgb TestPicture(int w = 37, int h = 23) {
    Rgb p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* q = &p.px[3 * (static_cast<std::size_t>(y) * w + x)];
            // The cast keeps the low 8 bits, so the values wrap: at x = 36, y = 22 the sum 274 is
            // stored as 18.
            q[0] = static_cast<std::uint8_t>(x * 7 + y);
            q[1] = static_cast<std::uint8_t>(y * 11 + (x & 3) * 50);
            q[2] = static_cast<std::uint8_t>((x * y) ^ 0x5A);
        }
    return p;
}

// ---- Encoders ----------------------------------------------------------------

void PutBmp(std::vector<std::uint8_t>& v, std::uint32_t value, int bytes) {
    // Low byte first, as BMP stores its numbers: 0x0102 written in 2 bytes gives 02 01. With bytes
    // = 4 the largest shift is 24, so it stays within the 32-bit value.
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BMP with a 40-byte (or larger, zero-filled) info header.
std::vector<std::uint8_t> MakeBmp(std::uint32_t infoSize, int w, int h, int bits, std::uint32_t compression,
                                  const std::vector<std::uint32_t>& paletteOrMasks,
                                  const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> v = {'B', 'M'};
    // The pixels start after the 14-byte file header, the info header and 4 bytes for each palette
    // entry or mask. With a 40-byte header and two colours that is 14 + 40 + 8 = 62.
    const std::uint32_t off = 14 + infoSize + 4 * static_cast<std::uint32_t>(paletteOrMasks.size());
    PutBmp(v, off + static_cast<std::uint32_t>(data.size()), 4);
    PutBmp(v, 0, 4);
    PutBmp(v, off, 4);
    PutBmp(v, infoSize, 4);
    PutBmp(v, static_cast<std::uint32_t>(w), 4);
    // A negative height passes through as its two's complement, -2 becoming FE FF FF FF. BMP reads
    // that as rows stored from the top down.
    PutBmp(v, static_cast<std::uint32_t>(h), 4);
    PutBmp(v, 1, 2);
    PutBmp(v, static_cast<std::uint32_t>(bits), 2);
    PutBmp(v, compression, 4);
    PutBmp(v, static_cast<std::uint32_t>(data.size()), 4);
    PutBmp(v, 2835, 4);
    PutBmp(v, 2835, 4);
    // The colour count is stated for palette depths alone. It lets a 4-bit file carry three
    // entries instead of the full 16; for deeper pictures the list holds bit masks, which must not
    // be counted as colours.
    PutBmp(v, bits <= 8 ? static_cast<std::uint32_t>(paletteOrMasks.size()) : 0, 4);
    PutBmp(v, 0, 4);
    // The fields above fill 54 bytes, so for a 40-byte header this changes nothing. For a 124-byte
    // header it adds 84 zero bytes, which the caller may patch afterwards. It has to come before
    // the palette, which follows the whole header.
    v.resize(14 + infoSize, 0);
    for (std::uint32_t e : paletteOrMasks) PutBmp(v, e, 4);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// Turns the top-down RGB picture into an uncompressed 24-bit BMP, whose rows run from the bottom
// up, hold blue, green, red, and are padded to 4 bytes.
std::vector<std::uint8_t> Bmp24(const Rgb& p) {
    // Rounds the row up to a multiple of 4: 37 pixels give 111 bytes, (111 + 3) / 4 * 4 = 112. The
    // buffer starts as zeros, so the pad bytes need no separate write.
    const std::size_t stride = (static_cast<std::size_t>(p.w) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> rows(stride * p.h, 0);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const ColourWord c = p.At(x, y);
            // Picture row y goes to file row h - 1 - y, so row 0 of the picture is the last one in
            // the file.
            std::uint8_t* d = &rows[stride * (p.h - 1 - y) + 3 * x];
            d[0] = static_cast<std::uint8_t>(BlueOf(c));
            d[1] = static_cast<std::uint8_t>(GreenOf(c));
            d[2] = static_cast<std::uint8_t>(RedOf(c));
        }
    return MakeBmp(40, p.w, p.h, 24, 0, {}, rows);
}

// A JPEG of the picture, by libjpeg's encoder.
void WriteJpegRgb(const std::string& path, const Rgb& p) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so no return codes are
    // checked below.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper alone, not from the calling test. The test then
    // goes on and fails at its own decode.
    ASSERT_NE(f, nullptr) << path;
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(p.w);
    c.image_height = static_cast<JDIMENSION>(p.h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Takes its settings from in_color_space, so the colour space is set before it, and the
    // quality after it because the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < p.h; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(&p.px[3 * static_cast<std::size_t>(y) * static_cast<std::size_t>(p.w)]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Writes out what the encoder still holds, so it must run before the stream is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

#ifdef HAVE_PNG
// What WritePng needs beyond the size and the rows. The defaults describe a plain 8-bit RGB file;
// an empty palette or an empty trnsAlpha leaves out the PLTE or tRNS chunk.
struct PngSpec {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    // One alpha value per palette entry, in palette order. PNG takes entries past the end of the
    // list as opaque.
    std::vector<std::uint8_t> trnsAlpha;
};

// rows: top-down, packed as PNG stores them.
void WritePng(const std::string& path, int w, int h, const PngSpec& s, const std::vector<std::vector<std::uint8_t>>& rows) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The null handlers select libpng's own error and warning functions.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), s.depth, s.colourType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PLTE and tRNS are set before png_write_info, which is the call that writes the chunks
    // standing ahead of the pixel data.
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trnsAlpha.empty())
        png_set_tRNS(png, info, s.trnsAlpha.data(), static_cast<int>(s.trnsAlpha.size()), nullptr);
    png_write_info(png, info);
    // png_write_image wants a pointer for each row of the picture, so rows must hold h entries of
    // full packed length. It makes the Adam7 passes itself, so an interlaced file takes the same
    // rows in the same order.
    std::vector<png_bytep> ptrs;
    for (const auto& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, ptrs.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Cuts the picture into rows for WritePng: row y is the byte range from 3 * y * w up to 3 * (y +
// 1) * w, which fits the default 8-bit RGB spec with no repacking.
void WritePngRgb(const std::string& path, const Rgb& p, bool interlace = false) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < p.h; ++y)
        rows.emplace_back(p.px.begin() + 3 * static_cast<std::ptrdiff_t>(y) * p.w,
                          p.px.begin() + 3 * static_cast<std::ptrdiff_t>(y + 1) * p.w);
    PngSpec s;
    s.interlace = interlace;
    WritePng(path, p.w, p.h, s, rows);
}
#endif

#ifdef HAVE_TIFF
// The tags that differ between the TIFF fixtures. The defaults give an LZW-compressed 8-bit RGB
// file; a test changes the fields its layout needs, and these must agree with how its rows are
// packed.
struct TiffSpec {
    int samples = 3;
    int bits = 8;
    int photometric = PHOTOMETRIC_RGB;
    int compression = COMPRESSION_LZW;
    bool alpha = false;  // last sample is unassociated alpha
    // For a palette picture each of the three needs 2 to the power of bits entries, so 256 at 8
    // bits. An empty red means no colour map is written.
    std::vector<std::uint16_t> red, green, blue;  // colour map
};

void WriteTiff(const std::string& path, int w, int h, const TiffSpec& s, const std::vector<std::vector<std::uint8_t>>& rows) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    // The samples of a pixel lie next to each other (RGBRGB), which is how the rows arrive. With
    // separate planes each channel would need scanlines of its own.
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    // Five rows to a strip splits all but the smallest pictures: the 23 rows of the default
    // picture become four strips of 5 and one of 3, so a reader has to join strips and cope with a
    // short last one.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
    // Without this tag the fourth sample of an RGB picture has no stated meaning, and a reader
    // could not tell it for alpha.
    if (s.alpha) {
        std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!s.red.empty()) TIFFSetField(t, TIFFTAG_COLORMAP, s.red.data(), s.green.data(), s.blue.data());
    // The tags must all be set before the first scanline. The last argument picks a plane and has
    // no effect for interleaved samples.
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, const_cast<std::uint8_t*>(rows[y].data()), static_cast<std::uint32_t>(y), 0);
    // Closing also writes the pending strip and the directory; until then the file cannot be read
    // back.
    TIFFClose(t);
}

void WriteTiffRgb(const std::string& path, const Rgb& p) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < p.h; ++y)
        rows.emplace_back(p.px.begin() + 3 * static_cast<std::ptrdiff_t>(y) * p.w,
                          p.px.begin() + 3 * static_cast<std::ptrdiff_t>(y + 1) * p.w);
    WriteTiff(path, p.w, p.h, TiffSpec{}, rows);
}
#endif

#ifdef HAVE_WEBP
// Encodes straight from px, whose row length is w * 3 with no padding. The library allocates the
// output, so it is copied into a vector and then given back with WebPFree.
std::vector<std::uint8_t> WebpLossless(const Rgb& p) {
    std::uint8_t* out = nullptr;
    const std::size_t n = WebPEncodeLosslessRGB(p.px.data(), p.w, p.h, p.w * 3, &out);
    std::vector<std::uint8_t> v(out, out + n);
    WebPFree(out);
    return v;
}
#endif

#ifdef HAVE_GIF
// 8-bit GIF: indices top-down, colour map of `colours` entries (colour words).
void WriteGif(const std::string& path, int screenW, int screenH, int left, int top, int w, int h,
              const std::vector<ColourWord>& colours, const std::vector<std::uint8_t>& indices, int transparent,
              bool interlace = false) {
    // Writes a one-frame GIF. The frame may be smaller than the screen and sit at (left, top);
    // indices covers the frame, not the screen. A negative transparent means that no index is
    // transparent.
    int err = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
    ASSERT_NE(g, nullptr);
    // A GIF colour map holds a power of two entries, so the count is rounded up: three colours
    // give bits = 2 and a map of 4. The loop starts at 1, the smallest map being 2 entries.
    int bits = 1;
    while ((1 << bits) < static_cast<int>(colours.size())) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    for (std::size_t i = 0; i < colours.size(); ++i)
        map->Colors[i] = GifColorType{static_cast<GifByteType>(RedOf(colours[i])),
                                      static_cast<GifByteType>(GreenOf(colours[i])),
                                      static_cast<GifByteType>(BlueOf(colours[i]))};
    // Asks for the GIF89a signature, the version that knows the graphic control extension written
    // below.
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, screenW, screenH, bits, 0, map);
    if (transparent >= 0) {
        // The first byte sets the transparency flag, the next two are a delay of 0 and the last is
        // the transparent index. The extension applies to the image that follows it, so it must
        // come before the image descriptor.
        GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(g, left, top, w, h, interlace, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    // First row and step of the four GIF interlace passes. For 11 rows the order is 0, 8, then 4,
    // then 2, 6, 10, then 1, 3, 5, 7, 9.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    std::vector<int> order;
    // The interlace flag in the descriptor does not make giflib reorder anything: EGifPutLine
    // writes the rows as they come, so they have to be handed over in pass order.
    if (interlace) {
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < h; y += steps[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < h; ++y) order.push_back(y);
    }
    for (int y : order) {
        // EGifPutLine takes a writable row, so each one is copied out of the const picture first.
        std::memcpy(line.data(), &indices[static_cast<std::size_t>(y) * w], static_cast<std::size_t>(w));
        EGifPutLine(g, line.data(), w);
    }
    EGifCloseFile(g, &err);
    // The screen descriptor keeps a copy of the colour map, so this one still belongs to the
    // helper.
    GifFreeMapObject(map);
}
#endif

// ---- Checks ------------------------------------------------------------------

class BundledTest : public ::testing::Test {
protected:
    // One tool serves all tests of the suite, so the plug-in folder is given once and the same
    // tool meets good and damaged files one after the other.
    static void SetUpTestSuite() { tool = new CImageTool({TESSARA_PLUGIN_BUILD_DIR}); }
    static void TearDownTestSuite() {
        delete tool;
        tool = nullptr;
    }
    std::string Path(const std::string& name) const { return dir.File(name); }

    // Compares all pixels with the source. The size checks come first and return on a mismatch, so
    // a smaller image is never read outside its bounds. The first wrong pixel also ends the
    // comparison, which keeps one shifted row from printing hundreds of failures.
    static void ExpectPixels(const PixelImage& image, const Rgb& want) {
        ASSERT_EQ(image.width, want.w);
        ASSERT_EQ(image.height, want.h);
        for (int y = 0; y < want.h; ++y)
            for (int x = 0; x < want.w; ++x)
                ASSERT_EQ(GetPixel(image, x, y), want.At(x, y)) << "at " << x << "," << y;
    }

    static CImageTool* tool;
    // Google Test builds a new fixture object for each test, so each has a folder of its own and
    // names such as "a.png" or "cut" cannot clash between tests.
    TempDir dir;
};

CImageTool* BundledTest::tool = nullptr;

// The fixtures are all lossless, so the decoded pixels must equal the picture exactly, whichever
// plug-in delivered them. The interlaced PNG goes through the same checks as the plain one.
TEST_F(BundledTest, SamePictureDecodesIdenticallyFromEveryLosslessFormat) {
    const Rgb pic = TestPicture();
    std::vector<std::pair<std::string, std::string>> files;  // plug-in, file
    WriteFile(Path("p.bmp"), Bmp24(pic));
    files.emplace_back("bmp", Path("p.bmp"));
#ifdef HAVE_PNG
    WritePngRgb(Path("p.png"), pic);
    WritePngRgb(Path("pi.png"), pic, true);
    files.emplace_back("png", Path("p.png"));
    files.emplace_back("png", Path("pi.png"));
#endif
#ifdef HAVE_TIFF
    WriteTiffRgb(Path("p.tif"), pic);
    files.emplace_back("tiff", Path("p.tif"));
#endif
#ifdef HAVE_WEBP
    WriteFile(Path("p.webp"), WebpLossless(pic));
    files.emplace_back("webp", Path("p.webp"));
#endif
    for (const auto& [plugin, file] : files) {
        SCOPED_TRACE(file);
        // Passes over one format and keeps the others; REQUIRE_PLUGIN would end the whole test
        // here.
        if (!HavePlugin(plugin.c_str())) continue;
        PixelImage image;
        ASSERT_EQ(tool->Decode(file, image), 1);
        EXPECT_EQ(image.bits, 24);
        // The pad is what spi_stride adds to a row beyond its pixel bytes, which are 111 for the
        // 37-wide picture.
        EXPECT_EQ(image.pad, static_cast<int>(spi_stride(pic.w, 24)) - pic.w * 3);
        EXPECT_EQ(image.pictureInfo.width, pic.w);
        EXPECT_EQ(image.pictureInfo.height, pic.h);
        ExpectPixels(image, pic);
    }
}

#ifdef HAVE_PNG
TEST_F(BundledTest, PngPaletteGreyAndAlpha) {
    REQUIRE_PLUGIN("png");
    const int w = 11, h = 3;
    // Packs palette indices or grey levels with the leftmost pixel in the high bits, as PNG stores
    // them. At depth 1 pixel 10 is bit 10: byte 1, shifted by 8 - 1 - 2 = 5. Eleven such pixels
    // take (11 + 7) / 8 = 2 bytes, so the last byte is partly unused.
    auto pack = [&](int depth, auto index) {
        std::vector<std::vector<std::uint8_t>> rows;
        for (int y = 0; y < h; ++y) {
            std::vector<std::uint8_t> r((static_cast<std::size_t>(w) * depth + 7) / 8, 0);
            for (int x = 0; x < w; ++x) {
                const int bit = x * depth;
                r[bit / 8] |= static_cast<std::uint8_t>(index(x, y) << (8 - depth - bit % 8));
            }
            rows.push_back(r);
        }
        return rows;
    };
    // wantBits is the depth of the decoded image: 1, 4 and 8 bits stay as they are, while 2 bits
    // are expected to be widened to 8.
    struct Case {
        const char* name;
        int colourType, depth, wantBits;
    } cases[] = {
        {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, 1}, {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, 8},
        {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4, 4}, {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, 8},
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, 1},       {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, 8},
        {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, 4},       {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int levels = 1 << c.depth;
        // With x up to 10 and y up to 2 the index reaches 14 at most. So i * 9 stays at 126 or
        // below for the pixels compared, and the wanted colours below need no cut to 8 bits even
        // though later palette entries wrap.
        auto index = [&](int x, int y) { return (x + 2 * y) % levels; };
        PngSpec s;
        s.colourType = c.colourType;
        s.depth = c.depth;
        // The colour type is part of the loop condition, so a grey picture gets no entries and
        // WritePng writes no palette for it.
        for (int i = 0; i < levels && c.colourType == PNG_COLOR_TYPE_PALETTE; ++i)
            s.palette.push_back(png_color{static_cast<png_byte>(i * 9), static_cast<png_byte>(255 - i),
                                          static_cast<png_byte>(i * 3)});
        WritePng(Path("c.png"), w, h, s, pack(c.depth, index));
        PixelImage image;
        ASSERT_EQ(tool->Decode(Path("c.png"), image), 1);
        EXPECT_EQ(image.bits, c.wantBits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = index(x, y);
                ColourWord want;
                if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
                    want = MakeColour(static_cast<unsigned>(i * 9), static_cast<unsigned>(255 - i),
                                      static_cast<unsigned>(i * 3));
                } else {
                    // Grey levels are stretched over 0 to 255: 2 bits give 0, 85, 170 and 255, 4
                    // bits give steps of 17, and 8 bits stay unchanged.
                    const unsigned v = static_cast<unsigned>(i * 255 / (levels - 1));
                    want = MakeColour(v, v, v);
                }
                ASSERT_EQ(GetPixel(image, x, y), want) << x << "," << y;
            }
    }

    // Alpha: RGBA, and a palette whose tRNS makes entry 1 half transparent.
    PngSpec rgba;
    rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    WritePng(Path("a.png"), 2, 1, rgba, {{200, 100, 0, 255, 200, 100, 0, 0}});
    PixelImage image;
    ASSERT_EQ(tool->Decode(Path("a.png"), image), 1);
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(200, 100, 0));
    // Same colour as its neighbour but with alpha 0: blended over white, nothing of the 200, 100,
    // 0 may remain.
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(255, 255, 255));

    PngSpec trns;
    trns.colourType = PNG_COLOR_TYPE_PALETTE;
    trns.palette = {{0, 0, 0}, {0, 0, 0}};
    trns.depth = 1;
    trns.trnsAlpha = {255, 128};
    WritePng(Path("t.png"), 2, 1, trns, {{0x40}});  // indices 0, 1
    ASSERT_EQ(tool->Decode(Path("t.png"), image), 1);
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(0, 0, 0));
    // Black with alpha 128 over white leaves 255 - 128 = 127 in each channel.
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(127, 127, 127));
}
#endif

TEST_F(BundledTest, BmpDepthsAndLayouts) {
    REQUIRE_PLUGIN("bmp");
    PixelImage image;
    // 1-bit, 9 wide: two bytes of pixels and two of padding per row.
    WriteFile(Path("1.bmp"), MakeBmp(40, 9, 2, 1, 0, {0x000000, 0xFFFFFF},
                                     {0xAA, 0x80, 0, 0, /* top row: */ 0x55, 0x00, 0, 0}));
    ASSERT_EQ(tool->Decode(Path("1.bmp"), image), 1);
    EXPECT_EQ(image.bits, 1);
    // The file's first row is the bottom one, so 0xAA 0x80 is y = 1 and 0x55 0x00 is y = 0. 0x55
    // is 01010101: pixel 0 is black and pixel 1 white. Pixel 8 comes from the top bit of the
    // second byte, set in the bottom row and clear in the top one.
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(0, 0, 0));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(255, 255, 255));
    EXPECT_EQ(GetPixel(image, 0, 1), MakeColour(255, 255, 255));
    EXPECT_EQ(GetPixel(image, 8, 1), MakeColour(255, 255, 255));
    EXPECT_EQ(GetPixel(image, 8, 0), MakeColour(0, 0, 0));

    // 4-bit, 3 wide, palette entries given in the file as 0x00RRGGBB.
    WriteFile(Path("4.bmp"), MakeBmp(40, 3, 1, 4, 0, {0x102030, 0x405060, 0x708090}, {0x12, 0x00, 0, 0}));
    ASSERT_EQ(tool->Decode(Path("4.bmp"), image), 1);
    EXPECT_EQ(image.bits, 4);
    // The bytes 0x12 0x00 hold the indices 1, 2, 0, high half first. Written low byte first,
    // 0x405060 lies in the file as 60 50 40 00, the blue, green, red order of a BMP palette.
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(0x40, 0x50, 0x60));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(0x70, 0x80, 0x90));
    EXPECT_EQ(GetPixel(image, 2, 0), MakeColour(0x10, 0x20, 0x30));

    // 8-bit, top-down (negative height).
    WriteFile(Path("8.bmp"), MakeBmp(40, 2, -2, 8, 0, {0x000000, 0xFF0000, 0x00FF00}, {1, 2, 0, 0, 2, 1, 0, 0}));
    ASSERT_EQ(tool->Decode(Path("8.bmp"), image), 1);
    // With the negative height the first stored row, indices 1 and 2, is the top one: red, then
    // green. Read from the bottom up, this pixel would be green.
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(255, 0, 0));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(0, 255, 0));
    EXPECT_EQ(GetPixel(image, 0, 1), MakeColour(0, 255, 0));

    // RLE8: a run of 3 of index 1, end of line, 3 absolute pixels (2, 1, 0) padded to a word, end of bitmap.
    WriteFile(Path("rle.bmp"), MakeBmp(40, 3, 2, 8, 1, {0x000000, 0x0000FF, 0xFFFF00},
                                       {3, 1, 0, 0, 0, 3, 2, 1, 0, 0, 0, 1}));
    ASSERT_EQ(tool->Decode(Path("rle.bmp"), image), 1);
    EXPECT_EQ(GetPixel(image, 2, 1), MakeColour(0, 0, 255));  // bottom row
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(255, 255, 0));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(0, 0, 255));
    EXPECT_EQ(GetPixel(image, 2, 0), MakeColour(0, 0, 0));
    // The same stream with the absolute run replaced by a delta: skipped pixels are index 0.
    WriteFile(Path("delta.bmp"), MakeBmp(40, 3, 2, 8, 1, {0x000000, 0x0000FF, 0xFFFF00}, {3, 1, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1}));
    ASSERT_EQ(tool->Decode(Path("delta.bmp"), image), 1);
    // The delta 0, 2, 1, 0 moves one pixel right and no row up, past (0, 0); the run of one that
    // follows colours (1, 0).
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(0, 0, 0));
    EXPECT_EQ(GetPixel(image, 0, 1), MakeColour(0, 0, 255));

    // 16-bit 5-5-5 (default masks) and 5-6-5 (bit fields) become 24-bit.
    WriteFile(Path("555.bmp"), MakeBmp(40, 1, 1, 16, 0, {}, {0x1F, 0x7C, 0, 0}));  // red 31, blue 31
    ASSERT_EQ(tool->Decode(Path("555.bmp"), image), 1);
    EXPECT_EQ(image.bits, 24);
    // The word is 0x7C1F. Five bits must stretch to the full range, 31 becoming 255; a plain shift
    // by 3 would stop at 248.
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(255, 0, 255));
    WriteFile(Path("565.bmp"), MakeBmp(40, 1, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0, 0}));
    ASSERT_EQ(tool->Decode(Path("565.bmp"), image), 1);
    // The three masks take the palette's place after the 40-byte header. The word 0x07E0 has all
    // six green bits set, so green must come out as 255.
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(0, 255, 0));

    // 32-bit: plain (fourth byte ignored) and with an alpha mask (blended over white).
    WriteFile(Path("32.bmp"), MakeBmp(40, 1, 1, 32, 0, {}, {10, 20, 30, 0}));
    ASSERT_EQ(tool->Decode(Path("32.bmp"), image), 1);
    // The fourth byte is 0. Taken for alpha it would turn the pixel white, so this shows that it
    // is ignored when no mask names it.
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(30, 20, 10));
    std::vector<std::uint8_t> v5 = MakeBmp(124, 2, 1, 32, 3, {}, {0, 0, 255, 255, 0, 0, 0, 0});
    const std::uint32_t masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // In the larger header the red, green, blue and alpha masks are fields of the header itself,
    // starting 40 bytes into it. MakeBmp left them zero, so they are filled in here at offset 54.
    std::memcpy(&v5[14 + 40], masks, sizeof masks);
    WriteFile(Path("v5.bmp"), v5);
    ASSERT_EQ(tool->Decode(Path("v5.bmp"), image), 1);
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(255, 0, 0));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(255, 255, 255));
}

#ifdef HAVE_GIF
// Decodes the same frame in both row orders and expects the same picture. The whole screen must
// come back, not just the frame, with white wherever the frame does not reach or its index is
// transparent.
TEST_F(BundledTest, GifFirstFrameTransparencyAndInterlace) {
    REQUIRE_PLUGIN("gif");
    const std::vector<ColourWord> colours = {MakeColour(255, 0, 0), MakeColour(0, 255, 0), MakeColour(0, 0, 255)};
    // Eleven rows give all four interlace passes at least one row, the second pass having row 4
    // alone.
    const int w = 5, h = 11;
    std::vector<std::uint8_t> idx(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) idx[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>((x + y) % 3);
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace ? "interlaced" : "progressive");
        // Frame at (1, 2) on a 7 x 14 screen; index 2 is transparent.
        WriteGif(Path("g.gif"), 7, 14, 1, 2, w, h, colours, idx, 2, interlace);
        PixelImage image;
        ASSERT_EQ(tool->Decode(Path("g.gif"), image), 1);
        EXPECT_EQ(image.bits, 8);
        ASSERT_EQ(image.width, 7);
        ASSERT_EQ(image.height, 14);
        EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(255, 255, 255)) << "outside the frame";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = (x + y) % 3;
                const ColourWord want = i == 2 ? MakeColour(255, 255, 255) : colours[static_cast<std::size_t>(i)];
                // The frame's offset is added on the image side: frame pixel (0, 0) is screen
                // pixel (1, 2).
                ASSERT_EQ(GetPixel(image, x + 1, y + 2), want) << x << "," << y;
            }
    }
}
#endif

#ifdef HAVE_TIFF
TEST_F(BundledTest, TiffPaletteGreyBilevelAndAlpha) {
    REQUIRE_PLUGIN("tiff");
    PixelImage image;
    // Palette, 8-bit: the colour map is 16-bit per channel.
    TiffSpec pal;
    pal.samples = 1;
    pal.photometric = PHOTOMETRIC_PALETTE;
    pal.red.assign(256, 0);
    pal.green.assign(256, 0);
    pal.blue.assign(256, 0);
    // The 16-bit map values must come down to 8 bits: 0xFFFF to 255 and 0x8080 to 128. Taking the
    // high byte and dividing by 257 agree on both.
    pal.red[1] = 0xFFFF;
    pal.blue[2] = 0x8080;
    WriteTiff(Path("pal.tif"), 3, 1, pal, {{0, 1, 2}});
    ASSERT_EQ(tool->Decode(Path("pal.tif"), image), 1);
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(0, 0, 0));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(255, 0, 0));
    EXPECT_EQ(GetPixel(image, 2, 0), MakeColour(0, 0, 128));

    TiffSpec grey;
    grey.samples = 1;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    WriteTiff(Path("grey.tif"), 3, 1, grey, {{0, 77, 255}});
    ASSERT_EQ(tool->Decode(Path("grey.tif"), image), 1);
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(77, 77, 77));

    // 1-bit, white is zero (fax style).
    TiffSpec bilevel;
    bilevel.samples = 1;
    bilevel.bits = 1;
    bilevel.photometric = PHOTOMETRIC_MINISWHITE;
    bilevel.compression = COMPRESSION_CCITTFAX4;
    WriteTiff(Path("bw.tif"), 10, 2, bilevel, {{0x80, 0x40}, {0xFF, 0xC0}});
    ASSERT_EQ(tool->Decode(Path("bw.tif"), image), 1);
    // A set bit is black here. Row 0 is 0x80 0x40, so of its ten pixels just 0 and 9 are black;
    // row 1 is black throughout. Read with the opposite meaning, each of these checks would fail.
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(0, 0, 0));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(255, 255, 255));
    EXPECT_EQ(GetPixel(image, 9, 0), MakeColour(0, 0, 0));
    EXPECT_EQ(GetPixel(image, 5, 1), MakeColour(0, 0, 0));

    TiffSpec rgba;
    rgba.samples = 4;
    rgba.alpha = true;
    WriteTiff(Path("rgba.tif"), 2, 1, rgba, {{10, 20, 30, 255, 10, 20, 30, 0}});
    ASSERT_EQ(tool->Decode(Path("rgba.tif"), image), 1);
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(10, 20, 30));
    // Alpha 0 must give plain white, as it does for the other formats with transparency.
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(255, 255, 255));
}
#endif

#ifdef HAVE_WEBP
TEST_F(BundledTest, WebpAlphaOverWhiteAndLossy) {
    REQUIRE_PLUGIN("webp");
    const std::uint8_t rgba[] = {200, 100, 50, 255, 200, 100, 50, 0};
    std::uint8_t* out = nullptr;
    // The 8 is the row length in bytes: two pixels of four bytes.
    std::size_t n = WebPEncodeLosslessRGBA(rgba, 2, 1, 8, &out);
    WriteFile(Path("a.webp"), std::vector<std::uint8_t>(out, out + n));
    WebPFree(out);
    PixelImage image;
    ASSERT_EQ(tool->Decode(Path("a.webp"), image), 1);
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(200, 100, 50));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(255, 255, 255));

    const Rgb pic = TestPicture(64, 48);
    n = WebPEncodeRGB(pic.px.data(), pic.w, pic.h, pic.w * 3, 90, &out);
    WriteFile(Path("lossy.webp"), std::vector<std::uint8_t>(out, out + n));
    WebPFree(out);
    ASSERT_EQ(tool->Decode(Path("lossy.webp"), image), 1);
    // Lossy coding changes pixel values, so only the size is compared for this file.
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
}
#endif

#ifdef HAVE_HEIF
// Mean absolute difference per channel between the decoded image and the picture.
double MeanDifference(const PixelImage& image, const Rgb& pic) {
    // Sums the three channel differences of each pixel and divides by 3 * w * h; a picture off by
    // 6 in one channel throughout gives 2.0. The image must have the picture's size, which the
    // caller asserts first.
    double sum = 0;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const ColourWord a = GetPixel(image, x, y), b = pic.At(x, y);
            // The channels are turned into int before subtracting, so a negative difference does
            // not wrap around as an unsigned one would.
            sum += std::abs(static_cast<int>(RedOf(a)) - static_cast<int>(RedOf(b))) +
                   std::abs(static_cast<int>(GreenOf(a)) - static_cast<int>(GreenOf(b))) +
                   std::abs(static_cast<int>(BlueOf(a)) - static_cast<int>(BlueOf(b)));
        }
    return sum / (3.0 * pic.w * pic.h);
}

// Encodes a smooth picture with libheif; false when no encoder is there.
bool WriteHeif(const std::string& path, const Rgb& pic, heif_compression_format format) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* enc = nullptr;
    // Without an encoder for the format just the context exists so far, so it alone is freed. The
    // false result lets callers pass over the format.
    if (heif_context_get_encoder_for_format(ctx, format, &enc).code != heif_error_Ok) {
        heif_context_free(ctx);
        return false;
    }
    heif_encoder_set_lossy_quality(enc, 95);
    heif_image* img = nullptr;
    heif_image_create(pic.w, pic.h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, pic.w, pic.h, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    // libheif chooses the row length of its plane, which may exceed 3 * w, so the rows are copied
    // one at a time to multiples of stride.
    for (int y = 0; y < pic.h; ++y) std::memcpy(plane + y * stride, &pic.px[3 * static_cast<std::size_t>(y) * pic.w], 3 * static_cast<std::size_t>(pic.w));
    // The file is written only after the encoding succeeded. A failure of either step also returns
    // false, and the releases below run in both cases.
    const bool ok = heif_context_encode_image(ctx, img, enc, nullptr, nullptr).code == heif_error_Ok &&
                    heif_context_write_to_file(ctx, path.c_str()).code == heif_error_Ok;
    heif_image_release(img);
    heif_encoder_release(enc);
    heif_context_free(ctx);
    return ok;
}

// Slow ramps across x and y with a constant blue: at width 64 red rises by about 4 a pixel, up to
// 63 * 255 / 64 = 251. Lossy codecs keep such a picture closely, which the jumps and wraps of
// TestPicture would not allow.
Rgb SmoothPicture(int w, int h) {
    Rgb p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* q = &p.px[3 * (static_cast<std::size_t>(y) * w + x)];
            q[0] = static_cast<std::uint8_t>(x * 255 / w);
            q[1] = static_cast<std::uint8_t>(y * 255 / h);
            q[2] = 128;
        }
    return p;
}

TEST_F(BundledTest, HeicAndAvifDecodeCloseToTheirSource) {
    REQUIRE_PLUGIN("heif");
    heif_init(nullptr);
    const Rgb pic = SmoothPicture(64, 48);
    for (auto [format, name] : {std::pair{heif_compression_HEVC, "p.heic"}, std::pair{heif_compression_AV1, "p.avif"}}) {
        SCOPED_TRACE(name);
        // The fixture is made on the spot, so a format this libheif can read but not write goes
        // untested here.
        if (!WriteHeif(Path(name), pic, format)) continue;  // no encoder in this libheif
        PixelImage image;
        ASSERT_EQ(tool->Decode(Path(name), image), 1);
        ASSERT_EQ(image.width, pic.w);
        ASSERT_EQ(image.height, pic.h);
        // Exact equality cannot be asked of lossy files. The bound still catches swapped channels:
        // red and blue exchanged would differ far more over these ramps.
        EXPECT_LT(MeanDifference(image, pic), 6.0);
    }
    heif_deinit();
}
#endif

TEST_F(BundledTest, SampleFilesDecode) {
    const std::filesystem::path root = std::filesystem::path(TESSARA_TESTDATA_DIR) / "exif-samples";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no test data";
    int decoded = 0;
    for (const char* sub : {"tiff", "heic"}) {
        // The folder is named after the file type and the plug-in after its library, so "heic"
        // needs the plug-in "heif".
        if (!HavePlugin(sub == std::string("tiff") ? "tiff" : "heif")) continue;
        for (const auto& e : std::filesystem::directory_iterator(root / sub)) {
            SCOPED_TRACE(e.path().string());
            PixelImage image;
            ASSERT_EQ(tool->Decode(e.path().string(), image), 1);
            EXPECT_GT(image.width, 0);
            EXPECT_GT(image.height, 0);
            EXPECT_EQ(image.pictureInfo.width > 0, true);
            ++decoded;
        }
    }
    // Keeps the test from passing with nothing decoded. Once the test data folder exists, at least
    // one sample must have been read.
    EXPECT_GT(decoded, 0);
}

// ---- Damaged, truncated and hostile files ----------------------------------------

// One small valid file of every format that has a plug-in here.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ValidFiles(const TempDir& dir) {
    // Pairs a plug-in name with the bytes of a file. A format is listed when its library could
    // write the fixture, whether or not the plug-in was built, so callers still ask HavePlugin.
    // The fixtures go through files in dir because several encoders write only to a path.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    const Rgb pic = TestPicture(40, 30);
    out.emplace_back("bmp", Bmp24(pic));
#ifdef HAVE_PNG
    WritePngRgb(dir.File("v.png"), pic);
    out.emplace_back("png", ReadFile(dir.File("v.png")));
#endif
#ifdef HAVE_TIFF
    WriteTiffRgb(dir.File("v.tif"), pic);
    out.emplace_back("tiff", ReadFile(dir.File("v.tif")));
#endif
#ifdef HAVE_WEBP
    out.emplace_back("webp", WebpLossless(pic));
#endif
#ifdef HAVE_GIF
    std::vector<std::uint8_t> idx(40 * 30);
    // The remainder keeps the indices at 0 to 2, inside the three colours given to WriteGif.
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<std::uint8_t>(i * 7 % 3);
    WriteGif(dir.File("v.gif"), 40, 30, 0, 0, 40, 30, {MakeColour(1, 2, 3), MakeColour(4, 5, 6), MakeColour(7, 8, 9)},
             idx, -1);
    out.emplace_back("gif", ReadFile(dir.File("v.gif")));
#endif
#ifdef HAVE_HEIF
    heif_init(nullptr);
    // The one entry that depends on the machine at run time: without an HEVC encoder the list has
    // no HEIF file.
    if (WriteHeif(dir.File("v.heic"), SmoothPicture(64, 48), heif_compression_HEVC))
        out.emplace_back("heif", ReadFile(dir.File("v.heic")));
    heif_deinit();
#endif
    return out;
}

TEST_F(BundledTest, TruncatedFilesFailCleanly) {
    for (const auto& [plugin, bytes] : ValidFiles(dir)) {
        if (!HavePlugin(plugin.c_str())) continue;
        PixelImage image;
        WriteFile(Path("whole"), bytes);
        // The uncut file must decode first, so that a failure below can be put down to the cut.
        // The names carry no extension, so the format has to be found from the content.
        ASSERT_EQ(tool->Decode(Path("whole"), image), 1) << plugin;
        // Cuts inside the headers and inside the data. The 40 x 30 BMP is 54 + 30 * 120 = 3654
        // bytes, so its last two cuts keep 1218 and 1827.
        for (std::size_t keep : {std::size_t{4}, std::size_t{20}, bytes.size() / 3, bytes.size() / 2}) {
            SCOPED_TRACE(plugin + " cut to " + std::to_string(keep) + " bytes");
            WriteFile(Path("cut"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
            EXPECT_EQ(tool->Decode(Path("cut"), image), 0);
            // The same image object held the whole picture at first, so this also checks that a
            // failed Decode leaves no earlier pixels behind.
            EXPECT_TRUE(image.Empty());
        }
    }
}

TEST_F(BundledTest, DamagedFilesNeverCrash) {
    // A fixed seed: mt19937 yields the same numbers on all platforms, so for the same input files
    // a failing round can be repeated.
    std::mt19937 rng(1234);
    for (const auto& [plugin, bytes] : ValidFiles(dir)) {
        if (!HavePlugin(plugin.c_str())) continue;
        SCOPED_TRACE(plugin);
        for (int round = 0; round < 60; ++round) {
            std::vector<std::uint8_t> damaged = bytes;
            const int hits = 1 + static_cast<int>(rng() % 8);
            // Since C++17 the right side of an assignment is worked out first, so the new byte is
            // drawn before its position and the sequence does not depend on the compiler.
            for (int i = 0; i < hits; ++i) damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
            WriteFile(Path("damaged"), damaged);
            PixelImage image;
            // Either result is accepted, as a changed pixel byte may leave a valid file. What must
            // hold is that success brings a size within the limit and failure an empty image.
            if (tool->Decode(Path("damaged"), image) == 1) {
                EXPECT_GT(image.width, 0);
                // Widened before multiplying, since the product of two large int sizes could
                // overflow.
                EXPECT_LE(static_cast<long long>(image.width) * image.height, kMaxDecodePixels);
            } else {
                EXPECT_TRUE(image.Empty());
            }
        }
    }
}

TEST_F(BundledTest, PicturesAboveThePixelLimitAreRefused) {
    PixelImage image;
    // Tiny files that announce 15000 x 15000 = 225 million pixels.
    if (HavePlugin("bmp")) {
        // The file is 14 + 40 + 8 + 2 = 64 bytes long. RLE lets it end the bitmap at once, so its
        // shortness is no fault of format and the announced size has to be what is refused.
        WriteFile(Path("big.bmp"), MakeBmp(40, 15000, 15000, 8, 1, {0, 0xFFFFFF}, {0, 1}));  // RLE8: end of bitmap
        EXPECT_EQ(tool->Decode(Path("big.bmp"), image), 0);
        WriteFile(Path("ok.bmp"), MakeBmp(40, 100, 100, 8, 1, {0, 0xFFFFFF}, {0, 1}));
        EXPECT_EQ(tool->Decode(Path("ok.bmp"), image), 1) << "the same file at a small size decodes";
    }
#ifdef HAVE_GIF
    if (HavePlugin("gif")) {
        // The large size is that of the screen; the frame itself is a single pixel. A check of the
        // frame alone would let this through.
        WriteGif(Path("big.gif"), 15000, 15000, 0, 0, 1, 1, {MakeColour(1, 2, 3), MakeColour(4, 5, 6)}, {0}, -1);
        EXPECT_EQ(tool->Decode(Path("big.gif"), image), 0);
    }
#endif
#ifdef HAVE_PNG
    if (HavePlugin("png")) {
        // A valid header only: the size is refused before any row is read.
        FILE* f = std::fopen(Path("big.png").c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, 15000, 15000, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Destroyed without png_write_end, so the file stops after the header chunks and holds no
        // pixel data.
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        EXPECT_EQ(tool->Decode(Path("big.png"), image), 0);
    }
#endif
}

TEST_F(BundledTest, PlainPicturesAboveTheUncheckedSizeStillDecode) {
    // One colour compresses as far as a format goes; these are real files, and
    // their size must not be taken for a false claim.
    const int w = 2500, h = 2000;
    // Five million pixels, 15,000,000 bytes of RGB, all of them 200. That is neither black nor
    // white, so pixels left at a default fill can be told from decoded ones.
    const Rgb plain{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 200)};
    std::vector<std::pair<std::string, std::string>> files;  // plug-in, path
#ifdef HAVE_PNG
    WritePngRgb(Path("plain.png"), plain);
    files.emplace_back("png", Path("plain.png"));
#endif
#ifdef HAVE_TIFF
    WriteTiffRgb(Path("plain.tif"), plain);
    files.emplace_back("tiff", Path("plain.tif"));
#endif
#ifdef HAVE_GIF
    WriteGif(Path("plain.gif"), w, h, 0, 0, w, h, {MakeColour(200, 200, 200), MakeColour(0, 0, 0)},
             std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0), -1);
    files.emplace_back("gif", Path("plain.gif"));
#endif
#ifdef HAVE_WEBP
    WriteFile(Path("plain.webp"), WebpLossless(plain));
    files.emplace_back("webp", Path("plain.webp"));
#endif
    for (const auto& [plugin, path] : files) {
        if (!HavePlugin(plugin.c_str())) continue;
        SCOPED_TRACE(plugin);
        PixelImage image;
        ASSERT_EQ(tool->Decode(path, image), 1);
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        // The last pixel of the last row: a decoder that stopped early would not have reached it.
        EXPECT_EQ(GetPixel(image, w - 1, h - 1), MakeColour(200, 200, 200));
    }
}

// Four threads with a tool each decode the same files at the same time, and their results must
// match those of the suite's tool, taken beforehand.
TEST_F(BundledTest, ToolsInSeveralThreadsDecodeAlike) {
    const auto files = ValidFiles(dir);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!HavePlugin(files[i].first.c_str())) continue;
        paths.push_back(Path("t" + std::to_string(i)));
        WriteFile(paths.back(), files[i].second);
    }
    std::vector<std::vector<ColourWord>> reference;
    for (const std::string& p : paths) {
        PixelImage image;
        ASSERT_EQ(tool->Decode(p, image), 1) << p;
        // Two opposite corners stand for the picture. They are collected before the threads start,
        // and from then on paths and reference are only read, so no lock is needed.
        reference.push_back({GetPixel(image, 0, 0), GetPixel(image, image.width - 1, image.height - 1)});
    }
    // One counter per thread, so no two threads write the same element. The totals are read after
    // the joins.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The tool is local to the thread, so no tool is shared between threads.
            CImageTool own({TESSARA_PLUGIN_BUILD_DIR});
            for (int round = 0; round < 5; ++round)
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    PixelImage image;
                    // A failed decode is counted before the corners are looked at, since the ||
                    // does not go on to read pixels of an empty image. Mismatches are counted here
                    // and asserted on the main thread.
                    if (own.Decode(paths[i], image) != 1 ||
                        reference[i] != std::vector<ColourWord>{GetPixel(image, 0, 0),
                                                                GetPixel(image, image.width - 1, image.height - 1)})
                        ++mismatches[static_cast<std::size_t>(t)];
                }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Files the plug-ins decode take their place in a run among JPEG files: image
// numbers in input order, and the signatures (with or without the shape
// features), facts, thumbnails and rates of their decoded pictures.
TEST_F(BundledTest, PluginDecodedFilesTakeTheirPlaceInARun) {
    REQUIRE_PLUGIN("bmp");
    Rgb pic{48, 32, std::vector<std::uint8_t>(48 * 32 * 3)};
    for (std::size_t i = 0; i < pic.px.size(); ++i) {
        // i counts bytes: i / 3 is the pixel, its remainder by 48 the column and its quotient the
        // row. The largest values are 47 * 5 = 235, 31 * 7 = 217 and 90 + 47 + 31 = 168, so
        // nothing wraps.
        const std::size_t x = i / 3 % 48, y = i / 3 / 48;
        pic.px[i] = static_cast<std::uint8_t>(i % 3 == 0 ? x * 5 : i % 3 == 1 ? y * 7 : 90 + x + y);
    }
    const Rgb other = TestPicture(33, 41);
    std::vector<std::string> files, decodable;
    // Records the run's input order and, beside it, the names expected to survive. Files must be
    // added in the order wanted, since the position in decodable is used below as the image
    // number.
    auto add = [&](const std::string& name, bool decodes) {
        files.push_back(Path(name));
        if (decodes) decodable.push_back(Path(name));
    };
    WriteJpegRgb(Path("a.jpg"), pic);
    add("a.jpg", true);
    WriteFile(Path("b.bmp"), Bmp24(pic));
    add("b.bmp", true);
    const std::vector<std::uint8_t> whole = Bmp24(other);
    // Sixty bytes keep the 54 header bytes and 6 of the pixel data, so the header reads well and
    // the file fails for its missing rows.
    WriteFile(Path("cut.bmp"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + 60));
    add("cut.bmp", false);
    WriteFile(Path("c.bmp"), whole);
    add("c.bmp", true);
#ifdef HAVE_PNG
    if (HavePlugin("png")) {
        WritePngRgb(Path("d.png"), pic);
        add("d.png", true);
    }
#endif
#ifdef HAVE_TIFF
    if (HavePlugin("tiff")) {
        WriteTiffRgb(Path("e.tif"), other);
        add("e.tif", true);
    }
#endif
    WriteJpegRgb(Path("f.jpg"), other);
    add("f.jpg", true);
    for (int shape : {0, 1}) {
        SCOPED_TRACE(shape == 1 ? "shape features" : "colour only");
        CMatchEngine engine;
        engine.m_inputFiles = files;
        engine.m_threads = 2;
        engine.m_shapeFeatures = shape;
        engine.m_usePluginFolders = true;
        engine.m_pluginFolders = {TESSARA_PLUGIN_BUILD_DIR};
        ASSERT_EQ(engine.RunComparison(), 1);
        // Two threads may finish in any order, yet the names must follow the input. The cut file
        // takes no number: c.bmp is image 2 although it was the fourth input.
        ASSERT_EQ(engine.m_decodedNames, decodable);
        std::vector<std::vector<std::uint32_t>> rows;
        SignatureBuilder builder;
        for (std::size_t k = 0; k < decodable.size(); ++k) {
            PixelImage image;
            ASSERT_EQ(tool->Decode(decodable[k], image), 1) << decodable[k];
            // The expected signature is built here from a separate decode, into a zeroed row. The
            // same rows serve again below for the rates.
            rows.emplace_back(kSignatureCounters, 0);
            builder.Build(image, shape == 1, rows.back().data());
            const int i = static_cast<int>(k);
            // The run keeps the compared bins (0-63 of each plane).
            const SignatureRowData packed = engine.SignatureRow(i);
            for (int c = 0; c < kSignatureCounters; ++c) {
                // c runs over all planes in one sequence; the remainder is the bin within its
                // plane, and the higher bins are not compared.
                if (c % kPlaneCounters >= kComparedBins) continue;
                ASSERT_EQ(packed[c], rows.back()[static_cast<std::size_t>(c)]) << decodable[k];
            }
            EXPECT_EQ(engine.m_decodedFacts[k].pixels, std::int64_t{image.width} * image.height) << decodable[k];
            EXPECT_FALSE(engine.m_thumbnails.Bytes(i).empty()) << decodable[k];
        }
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (const CCandidate& c : engine.Candidates(static_cast<int>(i)))
                EXPECT_EQ(c.rate, MatchRate(PairDistance(rows[i].data(), rows[static_cast<std::size_t>(c.index)].data())))
                    << decodable[i] << " against " << decodable[static_cast<std::size_t>(c.index)];
        // Searched by name because the entry exists only where the PNG plug-in was built and its
        // fixture written.
        const auto png = std::find(decodable.begin(), decodable.end(), Path("d.png"));
        if (png != decodable.end()) {
            // Image 1 is b.bmp, which follows a.jpg in each build. Both files hold the same pixels
            // without loss, so the rate must be the full 10000, with or without shape features;
            // the JPEG of the picture could not promise that.
            EXPECT_EQ(engine.Rate(1, static_cast<int>(png - decodable.begin())), 10000) << "the PNG of the BMP's picture";
        }
    }
}

}  // namespace
}  // namespace tessara
