// SPDX-License-Identifier: MIT
// Decode time per megapixel of each bundled plug-in against the JPEG path, on
// the same picture. The picture is a photograph (TESSARA_BENCH_PHOTO, or a
// Debian wallpaper when installed), else generated content; it is stored as
// JPEG and re-encoded here into every format with the formats' own encoders.
//   bench_plugins [--benchmark_filter=...]
// Counter "MPix/s": megapixels decoded per second of wall time (ms per
// megapixel = 1000 / it). Plug-in decodes include the host: the head read,
// IsSupported, GetPicture, GetPictureInfo and the copy into the image.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <gif_lib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"

namespace {

namespace fs = std::filesystem;
using tessara::CImageTool;
using tessara::PixelImage;

// Measures how fast one picture decodes from each of several file formats. The first call of
// TheCorpus gets the picture, by decoding a photograph or by computing one, holds it as packed RGB
// in a Picture and hands that to the writers, which fill a temporary directory. main then
// registers one benchmark per listed file, and BM_Decode decodes its file repeatedly and turns the
// time into megapixels per second. The order of the file list matters: entry 0 must be the JPEG,
// because BM_Decode picks the decoder by index. The directory lives as long as the static Corpus.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;  // top-down
};

// A path that cannot be opened leaves the stream in a failed state, so the one test at the end
// covers opening and writing alike.
bool WriteBytes(const std::string& path, const void* data, std::size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    return static_cast<bool>(out);
}

// Fatal errors do not come back to the caller: libjpeg's standard error handler prints its message
// and exits the process.
void WriteJpeg(const std::string& path, const Picture& p) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(p.w);
    c.image_height = static_cast<JDIMENSION>(p.h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // jpeg_write_scanlines advances next_scanline, which therefore serves as the row index.
        // JSAMPROW is not const, hence the cast; the compressor only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(&p.rgb[static_cast<std::size_t>(c.next_scanline) * p.w * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes out what the compressor still buffers, so it has to come before fclose; the
    // stdio destination does not close the file itself.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// The noise starts from a fixed seed, so the same size gives the same picture on every run and
// timings stay comparable.
Picture Generated(int w, int h) {
    Picture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    std::uint32_t noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            std::uint8_t* q = &p.rgb[3 * (static_cast<std::size_t>(y) * w + x)];
            q[0] = static_cast<std::uint8_t>(x * 255 / w + (noise >> 28));
            q[1] = static_cast<std::uint8_t>(y * 255 / h + ((noise >> 24) & 15));
            // Blue is a checkerboard of 64-pixel squares: at x = 70, y = 10 the sum 1 + 0 is odd
            // and the base is 120, at x = 70, y = 70 the sum 2 is even and the base is 0. Each
            // channel takes four different bits of the noise word, so its grain is 0..15.
            q[2] = static_cast<std::uint8_t>(((x / 64 + y / 64) % 2) * 120 + ((noise >> 20) & 15));
        }
    return p;
}

// Reads through GetPixel, which keeps the row layout of PixelImage out of the packed copy that the
// writers index directly.
Picture FromDecoded(const PixelImage& img) {
    Picture p{img.width, img.height, std::vector<std::uint8_t>(static_cast<std::size_t>(img.width) * img.height * 3)};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto c = GetPixel(img, x, y);
            std::uint8_t* q = &p.rgb[3 * (static_cast<std::size_t>(y) * img.width + x)];
            q[0] = static_cast<std::uint8_t>(tessara::RedOf(c));
            q[1] = static_cast<std::uint8_t>(tessara::GreenOf(c));
            q[2] = static_cast<std::uint8_t>(tessara::BlueOf(c));
        }
    return p;
}

void WriteBmp(const std::string& path, const Picture& p) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels are 15 bytes, (15 + 3) & ~3 gives a
    // stride of 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(p.w) * 3 + 3) & ~3u;
    // 54 bytes are the 14-byte file header and the 40-byte info header. Filling with zeros settles
    // the row padding and the header fields not set below, among them compression, where 0 means
    // none.
    std::vector<std::uint8_t> v(54 + static_cast<std::size_t>(stride) * p.h, 0);
    // Stores the low n bytes of value, least significant first, whatever the byte order of the
    // machine: 1080 (0x438) in 4 bytes becomes 38 04 00 00.
    auto put = [&](std::size_t at, std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    v[0] = 'B';
    v[1] = 'M';
    put(2, static_cast<std::uint32_t>(v.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(p.w), 4);
    put(22, static_cast<std::uint32_t>(p.h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const std::uint8_t* s = &p.rgb[3 * (static_cast<std::size_t>(y) * p.w + x)];
            // A positive height in the header means the bottom row is stored first, so the top row
            // y = 0 goes to stored row h - 1.
            std::uint8_t* d = &v[54 + static_cast<std::size_t>(stride) * (p.h - 1 - y) + 3 * x];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    WriteBytes(path, v.data(), v.size());
}

void WritePng(const std::string& path, const Picture& p) {
    // The simplified libpng API requires the rest of the structure to be zero. The row stride of 0
    // passed below stands for rows without padding, which is how Picture keeps them.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(p.w);
    img.height = static_cast<png_uint_32>(p.h);
    img.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&img, path.c_str(), 0, p.rgb.data(), 0, nullptr);
}

void WriteTiff(const std::string& path, const Picture& p) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    // The tags describe the layout of the scanlines and must be set before the first one is
    // written.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    for (int y = 0; y < p.h; ++y)
        TIFFWriteScanline(t, const_cast<std::uint8_t*>(&p.rgb[static_cast<std::size_t>(y) * p.w * 3]),
                          static_cast<std::uint32_t>(y), 0);
    TIFFClose(t);
}

void WriteWebp(const std::string& path, const Picture& p, bool lossless) {
    std::uint8_t* out = nullptr;
    // Either encoder allocates the output and returns its size, 0 on failure. The stride is w * 3
    // because the rows are unpadded; 90 is the lossy quality, as for the JPEG.
    const std::size_t n = lossless ? WebPEncodeLosslessRGB(p.rgb.data(), p.w, p.h, p.w * 3, &out)
                                   : WebPEncodeRGB(p.rgb.data(), p.w, p.h, p.w * 3, 90, &out);
    WriteBytes(path, out, n);
    WebPFree(out);
}

// 6x6x6 colour cube: a palette file of the same picture.
void WriteGif(const std::string& path, const Picture& p) {
    int err = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
    // giflib wants a power of two as the map size, so 256 entries are made for the 216 colours;
    // the pixel indices stay below 216.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 216; ++i)
        map->Colors[i] = GifColorType{static_cast<GifByteType>(i / 36 * 51), static_cast<GifByteType>(i / 6 % 6 * 51),
                                      static_cast<GifByteType>(i % 6 * 51)};
    EGifPutScreenDesc(g, p.w, p.h, 8, 0, map);
    EGifPutImageDesc(g, 0, 0, p.w, p.h, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(p.w));
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            const std::uint8_t* s = &p.rgb[3 * (static_cast<std::size_t>(y) * p.w + x)];
            // Rounds each channel to the nearest of the levels 0, 51, ..., 255 and numbers the
            // colour as the map does. For (200, 100, 30) the levels are 4, 2 and 1, the index is
            // 144 + 12 + 1 = 157, and entry 157 holds (204, 102, 51).
            line[x] = static_cast<GifPixelType>((s[0] + 25) / 51 * 36 + (s[1] + 25) / 51 * 6 + (s[2] + 25) / 51);
        }
        EGifPutLine(g, line.data(), p.w);
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
}

// Returns false when libheif has no encoder for the format or when encoding or writing fails; the
// caller then leaves the format out.
bool WriteHeif(const std::string& path, const Picture& p, heif_compression_format format) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* enc = nullptr;
    if (heif_context_get_encoder_for_format(ctx, format, &enc).code != heif_error_Ok) {
        heif_context_free(ctx);
        return false;
    }
    heif_encoder_set_lossy_quality(enc, 90);
    heif_image* img = nullptr;
    heif_image_create(p.w, p.h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, p.w, p.h, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < p.h; ++y)
        std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, &p.rgb[static_cast<std::size_t>(y) * p.w * 3],
                    static_cast<std::size_t>(p.w) * 3);
    // The file is written only if encoding succeeded, and both outcomes are folded into ok so that
    // the three releases below run either way.
    const bool ok = heif_context_encode_image(ctx, img, enc, nullptr, nullptr).code == heif_error_Ok &&
                    heif_context_write_to_file(ctx, path.c_str()).code == heif_error_Ok;
    heif_image_release(img);
    heif_encoder_release(enc);
    heif_context_free(ctx);
    return ok;
}

// Owns the directory: the constructor fills it and the destructor removes it. The paths in files
// are valid only while the object lives.
struct Corpus {
    std::string dir;
    std::string source;  // what the picture is
    std::vector<std::pair<std::string, std::string>> files;  // name, path
    long long pixels = 0;

    Corpus() {
        // The process id keeps runs going on at the same time in separate directories.
        dir = (fs::temp_directory_path() / ("tessara-bench-" + std::to_string(::getpid()))).string();
        fs::create_directories(dir);
        Picture pic;
        std::string photo;
        // A non-empty variable rules out the wallpaper, even if its file then fails to decode; in
        // that case the generated picture is used, and source tells which one it was.
        if (const char* env = std::getenv("TESSARA_BENCH_PHOTO")) photo = env;
        if (photo.empty() && fs::exists("/usr/share/backgrounds/mate/nature/Dune.jpg"))
            photo = "/usr/share/backgrounds/mate/nature/Dune.jpg";
        CImageTool tool(std::vector<std::string>{});
        PixelImage img;
        if (!photo.empty() && tool.DecodeJpeg(photo, img)) {
            pic = FromDecoded(img);
            source = photo;
        } else {
            pic = Generated(1920, 1080);
            source = "generated 1920x1080";
        }
        // Taken from the picture itself, so the rate is right for a photograph of any size.
        pixels = static_cast<long long>(pic.w) * pic.h;
        auto add = [&](const std::string& name) { files.emplace_back(name, dir + "/" + name); };
        // Must stay the first entry: BM_Decode sends index 0 to DecodeJpeg and the others to
        // DecodePlugin.
        add("photo.jpg");
        WriteJpeg(files.back().second, pic);
        add("photo.png");
        WritePng(files.back().second, pic);
        add("photo.bmp");
        WriteBmp(files.back().second, pic);
        add("photo.tif");
        WriteTiff(files.back().second, pic);
        add("photo-lossless.webp");
        WriteWebp(files.back().second, pic, true);
        add("photo-lossy.webp");
        WriteWebp(files.back().second, pic, false);
        add("photo.gif");
        WriteGif(files.back().second, pic);
        heif_init(nullptr);
        // The name is added only after a successful write, so a libheif without that encoder means
        // one benchmark fewer, not a failing one.
        if (WriteHeif(dir + "/photo.heic", pic, heif_compression_HEVC)) add("photo.heic");
        if (WriteHeif(dir + "/photo.avif", pic, heif_compression_AV1)) add("photo.avif");
        heif_deinit();
    }
    ~Corpus() {
        // The error code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Corpus& TheCorpus() {
    // Built on the first call, which main makes before registering, so writing the files falls
    // outside the timed loops.
    static Corpus corpus;
    return corpus;
}

void BM_Decode(benchmark::State& state, std::size_t index) {
    const Corpus& c = TheCorpus();
    const std::string& path = c.files[index].second;
    CImageTool tool;  // the program's own plug-in folders
    // Declared outside the loop, so each iteration decodes into the same image object.
    PixelImage img;
    const bool jpeg = index == 0;
    for (auto _ : state) {
        const int ok = jpeg ? tool.DecodeJpeg(path, img) : tool.DecodePlugin(path, img);
        if (!ok) {
            // SkipWithError does not leave the loop by itself; the break is required.
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(img.data);
    }
    // The counter holds the megapixels of one iteration; the library multiplies by the iterations
    // and divides by the time. A 1920x1080 picture is 2.0736 megapixels, so 20.736 ms per decode
    // shows as 100 MPix/s.
    state.counters["MPix/s"] =
        benchmark::Counter(static_cast<double>(c.pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(c.source + ", " + std::to_string(fs::file_size(path)) + " bytes");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const Corpus& c = TheCorpus();
    for (std::size_t i = 0; i < c.files.size(); ++i)
        benchmark::RegisterBenchmark(("Decode/" + c.files[i].first).c_str(), BM_Decode, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();  // libheif decodes on threads of its own
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
