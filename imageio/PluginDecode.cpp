// SPDX-License-Identifier: MIT
// Decoding through the plug-in host: the image's pixels are the plug-in's own
// bottom-up block, whose handles stay locked while it is held.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imageio/ImageTool.h"
#include "imageio/SusieHost.h"

namespace tessara {
namespace {

// Checks the header a plug-in handed over and makes sure its palette is
// complete, so that pixel access can index any 1-, 4- or 8-bit value. A
// shorter palette block is replaced by a full one with the missing entries
// black. Returns false for a bitmap this program cannot read.
bool CheckInfoBlock(spi_hlocal& info) {
    const std::uint64_t blockSize = spi_local_size(info);
    if (blockSize < sizeof(spi_bitmap_info_header)) return false;
    auto* header = static_cast<const spi_bitmap_info_header*>(spi_local_lock(info));
    if (!header) return false;
    const std::uint32_t headerSize = header->size;
    const int bitCount = header->bit_count;
    const bool usable = headerSize >= sizeof(spi_bitmap_info_header) && headerSize <= blockSize &&
                        header->compression == 0 &&
                        (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24);
    spi_local_unlock(info);
    if (!usable) return false;
    if (bitCount == 24) return true;
    const std::uint64_t needed = headerSize + (std::uint64_t{4} << bitCount);
    if (blockSize >= needed) return true;
    spi_hlocal full = spi_local_alloc(needed);
    if (!full) return false;
    void* from = spi_local_lock(info);
    void* to = spi_local_lock(full);
    std::memcpy(to, from, static_cast<std::size_t>(blockSize));
    spi_local_unlock(full);
    spi_local_unlock(info);
    spi_local_free(info);
    info = full;
    return true;
}

}  // namespace

int CImageTool::DecodePlugin(const std::string& path, PixelImage& image) {
    image.ReleaseHandles();
    m_pluginReservation.Release();
    spi_hlocal info = nullptr;
    spi_hlocal bits = nullptr;
    if (m_host->LoadPicture(path.c_str(), &info, &bits, &image.pictureInfo, &m_pluginReservation) != 0 ||
        !CheckInfoBlock(info)) {
        spi_local_free(info);
        spi_local_free(bits);
        m_pluginReservation.Release();
        // A failed decode leaves an empty image, never old pixels under a new header.
        image.Release();
        return 0;
    }
    std::free(image.data);
    image.data = nullptr;
    image.size = 0;
    image.infoHandle = info;
    image.bitsHandle = bits;
    image.lockedInfo = static_cast<const spi_bitmap_info_header*>(spi_local_lock(info));
    image.lockedBits = spi_local_lock(bits);

    const spi_bitmap_info_header& h = *image.lockedInfo;
    const long long width = h.width;
    const bool topDown = h.height < 0;
    const long long height = topDown ? -static_cast<long long>(h.height) : h.height;
    const int bitCount = h.bit_count;
    if (width <= 0 || height <= 0 || width * height > kMaxDecodePixels || !image.lockedBits) {
        image.Release();
        m_pluginReservation.Release();
        return 0;
    }
    long long rowBytes = 0;
    switch (bitCount) {
    case 24:
        rowBytes = width * 3;
        break;
    case 8:
        rowBytes = width;
        break;
    case 4:
        rowBytes = width / 2;
        break;
    default:
        rowBytes = width / 8;
        break;
    }
    const long long stride = static_cast<long long>(spi_stride(width, bitCount));
    const long long size = stride * height;
    // The plug-in's block must hold every row that is read.
    if (static_cast<std::uint64_t>(size) > spi_local_size(bits)) {
        image.Release();
        m_pluginReservation.Release();
        return 0;
    }
    auto* rows = static_cast<std::uint8_t*>(image.lockedBits);
    if (topDown) {
        // Rows given top-down are turned in place to bottom-up, like every other plug-in image.
        std::vector<std::uint8_t> swap(static_cast<std::size_t>(stride));
        for (long long r = 0, s = height - 1; r < s; ++r, --s) {
            std::uint8_t* a = rows + r * stride;
            std::uint8_t* b = rows + s * stride;
            std::memcpy(swap.data(), a, swap.size());
            std::memcpy(a, b, swap.size());
            std::memcpy(b, swap.data(), swap.size());
        }
    }
    image.data = rows;
    image.size = static_cast<int>(size);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bits = bitCount;
    image.pad = static_cast<int>(stride - rowBytes);
    return 1;
}

void CImageTool::ReleaseBudget() { m_pluginReservation.Release(); }

}  // namespace tessara
