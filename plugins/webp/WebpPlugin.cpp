// SPDX-License-Identifier: MIT
// WebP plug-in over libwebp: still pictures (lossy and lossless) and the
// first frame of an animation, as 24-bit bitmaps with alpha over white.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/common/PluginCommon.h"

using namespace tessara::spi;

namespace {

const char* const kTexts[] = {"00IN", "Tessara WebP plug-in (libwebp)", "*.webp", "WebPファイル"};

bool IsWebp(const uint8_t* d, std::size_t size) {
    return size >= 16 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0 &&
           (std::memcmp(d + 12, "VP8 ", 4) == 0 || std::memcmp(d + 12, "VP8L", 4) == 0 ||
            std::memcmp(d + 12, "VP8X", 4) == 0);
}

struct Demux {
    WebPDemuxer* demux = nullptr;
    WebPIterator iter{};
    bool haveFrame = false;
    ~Demux() {
        if (haveFrame) WebPDemuxReleaseIterator(&iter);
        if (demux) WebPDemuxDelete(demux);
    }
};

struct Output {
    WebPDecBuffer* buffer = nullptr;
    ~Output() {
        if (buffer) WebPFreeDecBuffer(buffer);
    }
};

// Most pixels one byte of a bitstream describes: a lossy macroblock of 256
// pixels takes a bit or more for its modes. A lossless bitstream has no hard
// bound (one-symbol codes take no bits); libwebp writes a plain one-colour
// picture at about 26,000 pixels a byte, and this bound leaves room above it.
constexpr uint64_t kLossyPixelsPerByte = 2048;
constexpr uint64_t kLosslessPixelsPerByte = 32768;

// Decodes one still bitstream with alpha into BGRA and blends it over white
// at (left, top) of the bitmap. With `canvas`, the bitmap outside the frame
// is made white once the frame has decoded.
int DecodeBlended(const uint8_t* data, std::size_t size, Bitmap& bmp, long long left, long long top, bool canvas) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return SPI_INTERNAL_ERROR;
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return SPI_BROKEN_DATA;
    const long long w = config.input.width, h = config.input.height;
    if (!PixelsAllowed(w, h) || left + w > bmp.Width() || top + h > bmp.Height()) return SPI_BROKEN_DATA;
    config.output.colorspace = MODE_BGRA;
    Output out;
    out.buffer = &config.output;
    if (WebPDecode(data, size, &config) != VP8_STATUS_OK) return SPI_BROKEN_DATA;
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    const std::size_t rowBytes = static_cast<std::size_t>(bmp.Width() * 3);
    for (long long cy = 0; cy < bmp.Height() && canvas; ++cy) {
        uint8_t* row = bmp.Row(cy);
        if (cy < top || cy >= top + h) {
            std::memset(row, 255, rowBytes);
            continue;
        }
        std::memset(row, 255, static_cast<std::size_t>(left * 3));
        std::memset(row + (left + w) * 3, 255, rowBytes - static_cast<std::size_t>((left + w) * 3));
    }
    for (long long y = 0; y < h; ++y) {
        const uint8_t* s = rgba.rgba + y * rgba.stride;
        uint8_t* d = bmp.Row(top + y) + 3 * left;
        for (long long x = 0; x < w; ++x, s += 4, d += 3) {
            d[0] = OverWhite(s[0], s[3]);
            d[1] = OverWhite(s[1], s[3]);
            d[2] = OverWhite(s[2], s[3]);
        }
    }
    return SPI_OK;
}

int Decode(const uint8_t* data, std::size_t size, spi_hlocal* info, spi_hlocal* bits) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return SPI_BROKEN_DATA;

    if (features.has_animation) {
        WebPData whole{data, size};
        Demux dm;
        dm.demux = WebPDemux(&whole);
        if (!dm.demux) return SPI_BROKEN_DATA;
        const long long cw = WebPDemuxGetI(dm.demux, WEBP_FF_CANVAS_WIDTH);
        const long long ch = WebPDemuxGetI(dm.demux, WEBP_FF_CANVAS_HEIGHT);
        if (!PixelsAllowed(cw, ch)) return SPI_BROKEN_DATA;
        // The canvas outside the frames is held to the frames' bound.
        if (!DataCanDescribe(cw * ch, static_cast<uint64_t>(cw * ch), size, kLosslessPixelsPerByte))
            return SPI_BROKEN_DATA;
        dm.haveFrame = WebPDemuxGetFrame(dm.demux, 1, &dm.iter) != 0;
        if (!dm.haveFrame) return SPI_BROKEN_DATA;
        Bitmap bmp;
        if (!bmp.Create(cw, ch, 24)) return SPI_NO_MEMORY;
        const int r = DecodeBlended(dm.iter.fragment.bytes, dm.iter.fragment.size, bmp, dm.iter.x_offset,
                                    dm.iter.y_offset, true);
        if (r != SPI_OK) return r;
        return bmp.Hand(info, bits);
    }

    const long long w = features.width, h = features.height;
    if (!PixelsAllowed(w, h)) return SPI_BROKEN_DATA;
    const uint64_t perByte = features.format == 1 ? kLossyPixelsPerByte : kLosslessPixelsPerByte;
    if (!DataCanDescribe(w * h, static_cast<uint64_t>(w * h), size, perByte)) return SPI_BROKEN_DATA;
    Bitmap bmp;
    if (!bmp.Create(w, h, 24)) return SPI_NO_MEMORY;
    if (features.has_alpha) {
        const int r = DecodeBlended(data, size, bmp, 0, 0, false);
        if (r != SPI_OK) return r;
        return bmp.Hand(info, bits);
    }
    // Opaque: straight into the bitmap, flipped to bottom-up rows.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return SPI_INTERNAL_ERROR;
    config.options.flip = 1;
    config.output.colorspace = MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = bmp.Row(h - 1);
    config.output.u.RGBA.stride = static_cast<int>(bmp.Stride());
    config.output.u.RGBA.size = static_cast<std::size_t>(bmp.Stride() * static_cast<uint64_t>(h));
    Output out;
    out.buffer = &config.output;
    if (WebPDecode(data, size, &config) != VP8_STATUS_OK) return SPI_BROKEN_DATA;
    return bmp.Hand(info, bits);
}

int ReadInfo(const uint8_t* data, std::size_t size, spi_picture_info* out) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return SPI_BROKEN_DATA;
    std::memset(out, 0, sizeof *out);
    out->width = features.width;
    out->height = features.height;
    if (features.has_animation) {
        WebPData whole{data, size};
        Demux dm;
        dm.demux = WebPDemux(&whole);
        if (dm.demux) {
            out->width = static_cast<int32_t>(WebPDemuxGetI(dm.demux, WEBP_FF_CANVAS_WIDTH));
            out->height = static_cast<int32_t>(WebPDemuxGetI(dm.demux, WEBP_FF_CANVAS_HEIGHT));
        }
    }
    out->colour_depth = features.has_alpha ? 32 : 24;
    return SPI_OK;
}

}  // namespace

SPI_DEFINE_DECODER_ENTRY_POINTS(IsWebp, 16)
