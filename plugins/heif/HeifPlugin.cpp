// SPDX-License-Identifier: MIT
// HEIF plug-in over libheif: HEIC (HEVC), AVIF (AV1) and other HEIF files.
// The primary picture with its rotation and mirroring applied, as a 24-bit
// bitmap with alpha over white.
#include <libheif/heif.h>

#include <cstdint>
#include <cstring>

#include "plugins/common/PluginCommon.h"

using namespace tessara::spi;

namespace {

const char* const kTexts[] = {"00IN", "Tessara HEIF plug-in (libheif)", "*.heic;*.heif;*.avif", "HEIFファイル"};

// The side of the largest square picture the plug-ins accept.
constexpr int kMaxSide = 14142;
static_assert(static_cast<long long>(kMaxSide) * kMaxSide <= kMaxDecodePixels, "within the pixel limit");

// libheif's own reference-counted set-up, once per load. It is never undone:
// at a process's exit libheif's static objects are gone before a plug-in's
// destructor would run, and heif_deinit then crashes the exit.
__attribute__((constructor)) void InitLibrary() { heif_init(nullptr); }

inline uint32_t U32BE(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool IsHeifBrand(const uint8_t* b) {
    static const char* const kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                          "mif1", "msf1", "avif", "avis"};
    for (const char* brand : kBrands)
        if (std::memcmp(b, brand, 4) == 0) return true;
    return false;
}

// An "ftyp" box first whose major or a compatible brand is a HEIF one.
bool IsHeif(const uint8_t* d, std::size_t size) {
    if (size < 16 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
    uint64_t boxSize = U32BE(d);
    if (boxSize < 16) return false;
    if (boxSize > size) boxSize = size;
    if (IsHeifBrand(d + 8)) return true;
    for (uint64_t at = 16; at + 4 <= boxSize; at += 4)
        if (IsHeifBrand(d + at)) return true;
    return false;
}

struct Heif {
    heif_context* ctx = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    ~Heif() {
        if (image) heif_image_release(image);
        if (handle) heif_image_handle_release(handle);
        if (ctx) heif_context_free(ctx);
    }
    int Open(const uint8_t* data, std::size_t size) {
        ctx = heif_context_alloc();
        if (!ctx) return SPI_NO_MEMORY;
        // libheif's own limit on every image it reads (the primary picture, its
        // tiles, alpha and thumbnails), as an area: the square of this side.
        heif_context_set_maximum_image_size_limit(ctx, kMaxSide);
        if (heif_context_read_from_memory_without_copy(ctx, data, size, nullptr).code != heif_error_Ok)
            return SPI_BROKEN_DATA;
        if (heif_context_get_primary_image_handle(ctx, &handle).code != heif_error_Ok) return SPI_BROKEN_DATA;
        return SPI_OK;
    }
};

int Decode(const uint8_t* data, std::size_t size, spi_hlocal* info, spi_hlocal* bits) {
    Heif h;
    int r = h.Open(data, size);
    if (r != SPI_OK) return r;
    if (!PixelsAllowed(heif_image_handle_get_width(h.handle), heif_image_handle_get_height(h.handle)))
        return SPI_BROKEN_DATA;
    const bool alpha = heif_image_handle_has_alpha_channel(h.handle) != 0;
    if (heif_decode_image(h.handle, &h.image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok)
        return SPI_BROKEN_DATA;
    const long long w = heif_image_get_width(h.image, heif_channel_interleaved);
    const long long ht = heif_image_get_height(h.image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(h.image, heif_channel_interleaved, &stride);
    if (!plane || !PixelsAllowed(w, ht) || stride < w * (alpha ? 4 : 3)) return SPI_BROKEN_DATA;
    const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(h.image);

    Bitmap bmp;
    if (!bmp.Create(w, ht, 24)) return SPI_NO_MEMORY;
    for (long long y = 0; y < ht; ++y) {
        const uint8_t* s = plane + y * static_cast<long long>(stride);
        uint8_t* d = bmp.Row(y);
        if (!alpha) {
            for (long long x = 0; x < w; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
            continue;
        }
        for (long long x = 0; x < w; ++x, s += 4, d += 3) {
            const unsigned a = s[3];
            if (premultiplied) {
                d[0] = PremultipliedOverWhite(s[2], a);
                d[1] = PremultipliedOverWhite(s[1], a);
                d[2] = PremultipliedOverWhite(s[0], a);
            } else {
                d[0] = OverWhite(s[2], a);
                d[1] = OverWhite(s[1], a);
                d[2] = OverWhite(s[0], a);
            }
        }
    }
    return bmp.Hand(info, bits);
}

int ReadInfo(const uint8_t* data, std::size_t size, spi_picture_info* out) {
    Heif h;
    int r = h.Open(data, size);
    if (r != SPI_OK) return r;
    std::memset(out, 0, sizeof *out);
    out->width = heif_image_handle_get_width(h.handle);
    out->height = heif_image_handle_get_height(h.handle);
    const int luma = heif_image_handle_get_luma_bits_per_pixel(h.handle);
    out->colour_depth = static_cast<int16_t>((luma > 0 ? luma : 8) * (heif_image_handle_has_alpha_channel(h.handle) ? 4 : 3));
    return SPI_OK;
}

}  // namespace

SPI_DEFINE_DECODER_ENTRY_POINTS(IsHeif, 2048)
