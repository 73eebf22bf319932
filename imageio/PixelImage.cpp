// SPDX-License-Identifier: MIT
#include "imageio/PixelImage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tessara {

// Manages the memory behind an image, whose pixels are either a heap block the image owns or a
// plug-in block it holds locked. Release runs ReleaseHandles first, which nulls data when it
// points into the locked block, so the free that follows gets a heap block or null. Allocate and
// move assignment both begin with Release, and the move constructor relies on the default member
// initialisers to make that call harmless.
PixelImage::PixelImage(PixelImage&& o) noexcept { *this = std::move(o); }

PixelImage& PixelImage::operator=(PixelImage&& o) noexcept {
    if (this != &o) {
        Release();
        data = std::exchange(o.data, nullptr);
        // The source keeps its dimensions; its null data is what marks it as empty.
        width = o.width;
        height = o.height;
        size = std::exchange(o.size, 0);
        bits = o.bits;
        pad = o.pad;
        infoHandle = std::exchange(o.infoHandle, nullptr);
        bitsHandle = std::exchange(o.bitsHandle, nullptr);
        pictureInfo = std::exchange(o.pictureInfo, spi_picture_info{});
        lockedBits = std::exchange(o.lockedBits, nullptr);
        lockedInfo = std::exchange(o.lockedInfo, nullptr);
    }
    return *this;
}

void PixelImage::ReleaseHandles() {
    // Pixels that are the plug-in's own block go with it.
    if (data && data == lockedBits) {
        data = nullptr;
        size = 0;
    }
    if (lockedInfo) spi_local_unlock(infoHandle);
    if (lockedBits) spi_local_unlock(bitsHandle);
    lockedInfo = nullptr;
    lockedBits = nullptr;
    if (infoHandle) infoHandle = spi_local_free(infoHandle);
    if (bitsHandle) bitsHandle = spi_local_free(bitsHandle);
    infoHandle = nullptr;
    bitsHandle = nullptr;
    // The text-information slot is never filled on this platform (see spi.h);
    // the record is cleared with the handles.
    pictureInfo = spi_picture_info{};
}

void PixelImage::Release() {
    ReleaseHandles();
    std::free(data);
    data = nullptr;
    size = 0;
}

bool PixelImage::Allocate(int w, int h, int rowPad) {
    Release();
    std::size_t bytes = (static_cast<std::size_t>(w) * 3 + static_cast<std::size_t>(rowPad)) * static_cast<std::size_t>(h);
    // A request for zero bytes still asks for one, so a null result means that allocation failed.
    data = static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!data) return false;
    width = w;
    height = h;
    bits = 24;
    pad = rowPad;
    size = static_cast<int>(bytes);
    return true;
}

// The quotients round down just as in DecodePlugin, which sets pad to the real stride minus the
// same quotient, so the sum gives the stride back for odd widths too.
int PixelImage::Stride() const {
    switch (bits) {
    case 8:
        return width + pad;
    case 4:
        return width / 2 + pad;
    case 1:
        return width / 8 + pad;
    default:
        return width * 3 + pad;
    }
}

}  // namespace tessara
