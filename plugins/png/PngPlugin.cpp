// SPDX-License-Identifier: MIT
// PNG plug-in over libpng. Palette files and grey files without
// transparency keep 1-, 4- or 8-bit indices; everything else becomes 24-bit,
// with transparent pixels blended over white. libpng's errors return here
// through longjmp; it never prints or exits.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/common/PluginCommon.h"

using namespace tessara::spi;

namespace {

// Reads a PNG held in memory through libpng, either as a bitmap or as header facts alone. The
// exported calls open the input, check the 8-byte signature and pass the bytes to Decode or
// ReadInfo. Both build a Context, let Begin attach the reader, and set the jump point before
// parsing; a libpng error then lands back in them as broken data. DecodeRows picks an indexed or
// 24-bit layout, fixes libpng's transformations, and only then fetches rows.
const char* const kTexts[] = {"00IN", "Tessara PNG plug-in (libpng)", "*.png", "PNGファイル"};

struct Source {
    const uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void ReadData(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap. png_error does not return, so the
    // copy below runs only when all n bytes are there.
    if (n > s->size - s->pos) png_error(png, "truncated");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

// Lands at the setjmp in Decode or ReadInfo, so parsing must start only after that call.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Everything that must outlive a longjmp lives here, owned by the caller of setjmp.
struct Context {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source{};
    Bitmap bitmap;
    std::vector<png_bytep> rows;
    std::unique_ptr<uint8_t[]> scratch;  // uninitialised: every byte is decoded before it is read

    // libpng accepts a null png here, so a Context whose Begin stopped halfway is released the
    // same way.
    ~Context() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool Begin(Context& c, const uint8_t* data, std::size_t size) {
    c.source = Source{data, size, 0};
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!c.png) return false;
    c.info = png_create_info_struct(c.png);
    if (!c.info) return false;
    // libpng keeps this pointer to c.source, so the Context must stay at its address while
    // reading.
    png_set_read_fn(c.png, &c.source, ReadData);
    // CRC errors in ancillary chunks are tolerated; in critical ones they fail.
    png_set_crc_action(c.png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    return true;
}

// Runs under setjmp: only trivially destructible locals.
int DecodeRows(Context& c) {
    png_structp png = c.png;
    png_infop info = c.info;
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colour = png_get_color_type(png, info);
    // Checked before any buffer is sized from the file's width and height.
    if (!PixelsAllowed(w, h)) return SPI_BROKEN_DATA;
    // The rows as filtered, one filter byte each, inflated at deflate's best ratio.
    const uint64_t filteredRow = 1 + (static_cast<uint64_t>(w) * png_get_channels(png, info) * depth + 7) / 8;
    // Example: a 1-bit grey row 10 pixels wide is 1 + (10 + 7) / 8 = 3 bytes with its filter byte.
    if (!DataCanDescribe(static_cast<long long>(w) * h, filteredRow * h, c.source.size, 1032))
        return SPI_BROKEN_DATA;
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    // With any other unit pHYs gives only the pixels' aspect ratio, so it is ignored.
    const bool phys = png_get_pHYs(png, info, &xRes, &yRes, &unit) != 0 && unit == PNG_RESOLUTION_METER;

    // Palette transparency can be blended into the colour table, so such files stay indexed; grey
    // with tRNS takes the 24-bit branch.
    const bool indexed = colour == PNG_COLOR_TYPE_PALETTE || (colour == PNG_COLOR_TYPE_GRAY && !trns);
    if (indexed) {
        // Depth 2 is unpacked to one index per byte without scaling: 0x1B becomes 0, 1, 2, 3. Grey
        // of depth 16 is scaled down to 8.
        const int outBits = depth == 1 ? 1 : depth == 4 ? 4 : 8;
        if (depth == 2) png_set_packing(png);
        if (depth == 16) png_set_scale_16(png);
        // Must precede png_read_update_info. The count is not needed, since png_read_image makes
        // every pass itself.
        const int passes = png_set_interlace_handling(png);
        (void)passes;
        png_read_update_info(png, info);
        if (!c.bitmap.Create(w, h, outBits)) return SPI_NO_MEMORY;
        if (colour == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            if (!png_get_PLTE(png, info, &palette, &count)) return SPI_BROKEN_DATA;
            png_bytep alpha = nullptr;
            int alphaCount = 0;
            if (trns) png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
            const int limit = 1 << outBits;
            for (int i = 0; i < count && i < limit; ++i) {
                // tRNS may list fewer entries than the palette; the rest are opaque.
                const unsigned a = i < alphaCount ? alpha[i] : 255u;
                c.bitmap.SetColour(static_cast<unsigned>(i), OverWhite(palette[i].red, a),
                                   OverWhite(palette[i].green, a), OverWhite(palette[i].blue, a));
            }
        } else {
            // Levels follow the file's depth, not outBits: depth 2 sets four entries, 0, 85, 170
            // and 255, in an 8-bit bitmap. Depth 4 steps by 17.
            const int levels = 1 << (depth > 8 ? 8 : depth);
            for (int i = 0; i < levels; ++i) {
                const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
                c.bitmap.SetColour(static_cast<unsigned>(i), v, v, v);
            }
        }
        c.rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) c.rows[y] = c.bitmap.Row(y);
        png_read_image(png, c.rows.data());
    } else {
        // Together these calls leave 8-bit BGR, or BGRA when the file has an alpha channel or
        // tRNS, which expand turns into alpha.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (!c.bitmap.Create(w, h, 24)) return SPI_NO_MEMORY;
        // Read after the update, so it counts the transformed channels rather than the file's.
        const int channels = png_get_channels(png, info);
        if (channels == 3) {
            c.rows.resize(h);
            for (png_uint_32 y = 0; y < h; ++y) c.rows[y] = c.bitmap.Row(y);
            png_read_image(png, c.rows.data());
        } else if (channels == 4) {
            // BGRA: one row at a time, or the whole picture when it is interlaced.
            const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
            // Interlaced rows are complete only after the last pass, so all are held: 1000 x 1000
            // takes 4,000,000 bytes instead of 4,000.
            const png_uint_32 held = passes > 1 ? h : 1;
            c.scratch.reset(new uint8_t[rowBytes * held]);
            if (passes > 1) {
                c.rows.resize(h);
                for (png_uint_32 y = 0; y < h; ++y) c.rows[y] = c.scratch.get() + rowBytes * y;
                png_read_image(png, c.rows.data());
            }
            for (png_uint_32 y = 0; y < h; ++y) {
                // Without interlacing each row reuses the start of scratch, and the read below
                // fills it before s is used.
                const uint8_t* s = c.scratch.get() + (passes > 1 ? rowBytes * y : 0);
                if (passes == 1) png_read_row(png, c.scratch.get(), nullptr);
                uint8_t* d = c.bitmap.Row(y);
                for (png_uint_32 x = 0; x < w; ++x, s += 4, d += 3) {
                    d[0] = OverWhite(s[0], s[3]);
                    d[1] = OverWhite(s[1], s[3]);
                    d[2] = OverWhite(s[2], s[3]);
                }
            }
        } else {
            return SPI_BROKEN_DATA;
        }
    }
    if (phys) {
        // A value beyond int32_t becomes 0 instead of turning negative in the cast.
        c.bitmap.SetDensity(static_cast<int32_t>(xRes > 0x7FFFFFFF ? 0 : xRes),
                            static_cast<int32_t>(yRes > 0x7FFFFFFF ? 0 : yRes));
    }
    // png_read_end is not called, so chunks after the image data are not parsed and cannot fail
    // the picture.
    return SPI_OK;
}

int Decode(const uint8_t* data, std::size_t size, spi_hlocal* info, spi_hlocal* bits) {
    Context c;
    if (!Begin(c, data, size)) return SPI_NO_MEMORY;
    // c is built before the jump point, so returning from here after an error still runs its
    // destructor.
    if (setjmp(png_jmpbuf(c.png))) return SPI_BROKEN_DATA;
    const int r = DecodeRows(c);
    if (r != SPI_OK) return r;
    return c.bitmap.Hand(info, bits);
}

int ReadInfo(const uint8_t* data, std::size_t size, spi_picture_info* out) {
    Context c;
    if (!Begin(c, data, size)) return SPI_NO_MEMORY;
    if (setjmp(png_jmpbuf(c.png))) return SPI_BROKEN_DATA;
    // Stops at the first image data, so no pixels are decoded and damage in them goes unnoticed
    // here.
    png_read_info(c.png, c.info);
    std::memset(out, 0, sizeof *out);
    out->width = static_cast<int32_t>(png_get_image_width(c.png, c.info));
    out->height = static_cast<int32_t>(png_get_image_height(c.png, c.info));
    // Describes the file, not the bitmap: 16-bit RGBA reports 64, though Decode yields 24.
    out->colour_depth = static_cast<int16_t>(png_get_bit_depth(c.png, c.info) * png_get_channels(c.png, c.info));
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    // Without a metre-based pHYs both densities stay 0 from the memset. 3780 per metre is about 96
    // per inch.
    if (png_get_pHYs(c.png, c.info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        out->x_density = DotsPerInch(xRes);
        out->y_density = DotsPerInch(yRes);
    }
    return SPI_OK;
}

}  // namespace

extern "C" {

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
    return InfoText(infono, buf, buflen, kTexts, 4);
}

// No length is passed, so dw must point to at least 8 readable bytes. The name is ignored.
SPI_EXPORT int32_t IsSupported(const char*, const void* dw) {
    return dw && png_sig_cmp(static_cast<png_const_bytep>(dw), 0, 8) == 0 ? 1 : 0;
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, int64_t len, uint32_t flag, spi_picture_info* info) {
    SPI_GUARDED({
        if (!info) return SPI_INTERNAL_ERROR;
        Input in;
        int r = in.Open(buf, len, flag);
        if (r != SPI_OK) return r;
        if (in.Size() < 8 || png_sig_cmp(in.Data(), 0, 8) != 0) return SPI_NOT_SUPPORTED;
        return ReadInfo(in.Data(), in.Size(), info);
    })
}

// Progress is reported before the input is opened and after decoding; a nonzero answer aborts. On
// the late abort both finished handles are freed here, so the caller receives no picture to
// release.
SPI_EXPORT int32_t GetPicture(const char* buf, int64_t len, uint32_t flag, spi_hlocal* pHBInfo, spi_hlocal* pHBm,
                              spi_progress_callback cb, intptr_t lData) {
    SPI_GUARDED({
        if (!pHBInfo || !pHBm) return SPI_INTERNAL_ERROR;
        if (CallProgress(cb, 0, 1, lData)) return SPI_ABORT;
        Input in;
        int r = in.Open(buf, len, flag);
        if (r != SPI_OK) return r;
        if (in.Size() < 8 || png_sig_cmp(in.Data(), 0, 8) != 0) return SPI_NOT_SUPPORTED;
        r = Decode(in.Data(), in.Size(), pHBInfo, pHBm);
        if (r == SPI_OK && CallProgress(cb, 1, 1, lData)) {
            *pHBInfo = spi_local_free(*pHBInfo);
            *pHBm = spi_local_free(*pHBm);
            return SPI_ABORT;
        }
        return r;
    })
}

}  // extern "C"
