// SPDX-License-Identifier: MIT
// A decoded pixel buffer: a top-down 24-bit BGR buffer (lockedInfo null) or a
// bottom-up device-independent bitmap from a plug-in (lockedInfo set).
#pragma once

#include <cstdint>

#include "platform/spi.h"

namespace tessara {

// Colour word: red in bits 0-7, green in 8-15, blue in 16-23.
using ColourWord = std::uint32_t;

constexpr ColourWord MakeColour(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
constexpr unsigned RedOf(ColourWord c) { return c & 0xFF; }
constexpr unsigned GreenOf(ColourWord c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(ColourWord c) { return (c >> 16) & 0xFF; }

struct PixelImage {
    std::uint8_t* data = nullptr;  // owned (malloc), or lockedBits itself; null when empty
    int width = 0;
    int height = 0;
    int size = 0;  // bytes in data
    int bits = 24;
    int pad = 0;  // bytes after each row's pixels
    spi_hlocal infoHandle = nullptr;
    spi_hlocal bitsHandle = nullptr;
    spi_picture_info pictureInfo{};
    void* lockedBits = nullptr;
    const spi_bitmap_info_header* lockedInfo = nullptr;

    PixelImage() = default;
    PixelImage(int w, int h, int bitCount = 24) : width(w), height(h), bits(bitCount) {}
    PixelImage(const PixelImage&) = delete;
    PixelImage& operator=(const PixelImage&) = delete;
    PixelImage(PixelImage&& o) noexcept;
    PixelImage& operator=(PixelImage&& o) noexcept;
    ~PixelImage() { Release(); }

    // Frees everything: the plug-in handles, the picture information's text
    // handle and data.
    void Release();
    // Frees only the plug-in handles and picture information (a decode keeps
    // its own old data until it has the new one; pixels that live in the
    // plug-in's block go with the handles).
    void ReleaseHandles();

    // Allocates a zeroed top-down 24-bit buffer of w x h with the given row padding.
    bool Allocate(int w, int h, int rowPad);

    int Stride() const;
    bool Empty() const { return data == nullptr; }
};

}  // namespace tessara
