// SPDX-License-Identifier: MIT
#include "imageio/PixelAccess.h"

#include <cstddef>
#include <cstdint>

namespace tessara {

namespace {

// The palette starts right after the header at the size the header itself states, so longer header
// variants work too. Needs lockedInfo to be set.
inline const spi_rgb_quad* Palette(const PixelImage& image) {
    return reinterpret_cast<const spi_rgb_quad*>(reinterpret_cast<const std::uint8_t*>(image.lockedInfo) +
                                                 image.lockedInfo->size);
}

inline ColourWord PaletteColour(const PixelImage& image, unsigned index) {
    const spi_rgb_quad& q = Palette(image)[index];
    return MakeColour(q.red, q.green, q.blue);
}

inline ColourWord BgrColour(const std::uint8_t* p) { return MakeColour(p[2], p[1], p[0]); }

}  // namespace

ColourWord GetPixel(const PixelImage& image, int x, int y) {
    const std::uint8_t* data = image.data;
    if (!image.lockedInfo) return BgrColour(data + static_cast<std::size_t>(y) * (image.width * 3 + image.pad) + 3 * x);
    // Plug-in rows run bottom-up: with height 4, y = 0 is stored row 3.
    std::size_t r = static_cast<std::size_t>(image.height - 1 - y);
    switch (image.bits) {
    case 24:
        return BgrColour(data + r * (image.width * 3 + image.pad) + 3 * x);
    case 8:
        return PaletteColour(image, data[r * (image.width + image.pad) + x]);
    case 4: {
        // Two pixels share a byte, the left one in the high half. For an odd width, width / 2
        // rounds down and pad covers the rest of the row, because DecodePlugin takes pad as the
        // stride less that rounded value.
        std::uint8_t b = data[r * (image.width / 2 + image.pad) + x / 2];
        return PaletteColour(image, (x % 2 == 0) ? (b >> 4) : (b & 0x0F));
    }
    case 1: {
        // Bit 7 is the leftmost pixel: x = 10 reads bit 5 of byte 1.
        std::uint8_t b = data[r * (image.width / 8 + image.pad) + x / 8];
        return PaletteColour(image, (b >> (7 - x % 8)) & 1);
    }
    default:
        return 0;
    }
}

void SetPixel(PixelImage& image, int x, int y, ColourWord colour) {
    std::uint8_t* p = nullptr;
    if (!image.lockedInfo) {
        p = image.data + static_cast<std::size_t>(y) * (image.width * 3 + image.pad) + 3 * x;
    } else if (image.bits == 24) {
        p = image.data + static_cast<std::size_t>(image.height - 1 - y) * (image.width * 3 + image.pad) + 3 * x;
    } else if (image.bits == 8) {
        std::size_t r = static_cast<std::size_t>(image.height - 1 - y);
        // The mean of the three channels is stored as the pixel value itself, without a palette
        // search: 10, 20 and 60 give 30.
        image.data[r * (image.width + image.pad) + x] =
            static_cast<std::uint8_t>((RedOf(colour) + GreenOf(colour) + BlueOf(colour)) / 3);
        return;
    } else {
        return;
    }
    p[2] = static_cast<std::uint8_t>(RedOf(colour));
    p[1] = static_cast<std::uint8_t>(GreenOf(colour));
    p[0] = static_cast<std::uint8_t>(BlueOf(colour));
}

void CopyPixels(const PixelImage& source, PixelImage& destination) {
    // There is no bounds check, so the destination must be at least as wide and high as the
    // source.
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) SetPixel(destination, x, y, GetPixel(source, x, y));
}

void Resample(const PixelImage& source, PixelImage& destination) {
    const int W = source.width, H = source.height, w = destination.width, h = destination.height;
    // Two top-down buffers share the BGR layout, so their bytes can be copied without going
    // through colour words.
    const bool fast = !source.lockedInfo && !destination.lockedInfo;
    // accY holds y * H, so accY / h stays below H: 5 rows into 3 take rows 0, 1 and 3. An empty
    // destination skips the loops and their divisions.
    long long accY = 0;
    for (int y = 0; y < h; ++y, accY += H) {
        const int sy = static_cast<int>(accY / h);
        long long accX = 0;
        if (fast) {
            const std::uint8_t* srow = source.data + static_cast<std::size_t>(sy) * (W * 3 + source.pad);
            std::uint8_t* drow = destination.data + static_cast<std::size_t>(y) * (w * 3 + destination.pad);
            for (int x = 0; x < w; ++x, accX += W) {
                const std::uint8_t* s = srow + 3 * (accX / w);
                drow[3 * x] = s[0];
                drow[3 * x + 1] = s[1];
                drow[3 * x + 2] = s[2];
            }
        } else {
            for (int x = 0; x < w; ++x, accX += W)
                SetPixel(destination, x, y, GetPixel(source, static_cast<int>(accX / w), sy));
        }
    }
}

}  // namespace tessara
