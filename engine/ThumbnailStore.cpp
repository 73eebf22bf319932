// SPDX-License-Identifier: MIT
#include "engine/ThumbnailStore.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "imageio/JpegError.h"
#include "imageio/Thumbnail.h"

namespace tessara {
namespace {

constexpr int kQuality = 90;

}  // namespace

ThumbnailStore::Encoded ThumbnailStore::Encode(const PixelImage& source) {
    PixelImage cell;
    cell.Allocate(kThumbSize, kThumbSize, 0);
    DrawThumbnail(source, cell);
    int xoff, yoff;
    ThumbnailMargins(source.width, source.height, xoff, yoff);
    return EncodeCell(cell, xoff, yoff);
}

ThumbnailStore::Encoded ThumbnailStore::EncodeCell(const PixelImage& cell, int xoff, int yoff) {
    const int tw = 113 - 2 * xoff, th = 113 - 2 * yoff;
    if (tw <= 0 || th <= 0) return {static_cast<std::uint8_t>(xoff), static_cast<std::uint8_t>(yoff)};

    Encoded out;
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = UseJpegErrorManager(err);
    unsigned char* volatile mem = nullptr;
    unsigned long memSize = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(mem);
        return {};
    }
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    jpeg_mem_dest(&cinfo, &buffer, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(tw);
    cinfo.image_height = static_cast<JDIMENSION>(th);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const int stride = kThumbSize * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = cell.data + (yoff + 1 + static_cast<int>(cinfo.next_scanline)) * stride + (xoff + 1) * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    mem = buffer;
    jpeg_destroy_compress(&cinfo);
    out.reserve(memSize + 2);
    out.push_back(static_cast<std::uint8_t>(xoff));
    out.push_back(static_cast<std::uint8_t>(yoff));
    out.insert(out.end(), buffer, buffer + memSize);
    std::free(mem);
    return out;
}

bool ThumbnailStore::Decode(const Encoded& encoded, PixelImage& cell) {
    return DecodeBytes(encoded.data(), encoded.size(), cell);
}

bool ThumbnailStore::DecodeBytes(const std::uint8_t* encoded, std::size_t size, PixelImage& cell) {
    if (size < 2) return false;
    if (cell.data == nullptr || cell.width != kThumbSize || cell.height != kThumbSize || cell.lockedInfo)
        cell.Allocate(kThumbSize, kThumbSize, 0);
    DrawThumbnailFrame(cell);
    const int xoff = encoded[0], yoff = encoded[1];
    const int tw = 113 - 2 * xoff, th = 113 - 2 * yoff;
    if (tw <= 0 || th <= 0) return size == 2;  // a source too thin to show
    if (size < 3) return false;

    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = UseJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, encoded + 2, static_cast<unsigned long>(size - 2));
    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<int>(cinfo.image_width) != tw || static_cast<int>(cinfo.image_height) != th) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const int stride = kThumbSize * 3 + cell.pad;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = cell.data + (yoff + 1 + static_cast<int>(cinfo.output_scanline)) * stride + (xoff + 1) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void ThumbnailStore::Clear() {
    std::vector<Cell>().swap(m_cells);
    std::vector<std::unique_ptr<std::uint8_t[]>>().swap(m_blocks);
    m_blockUsed = m_blockSize = 0;
    m_bytes = 0;
}

void ThumbnailStore::Append(const Encoded& encoded) {
    if (m_blockSize - m_blockUsed < encoded.size()) {
        // Blocks grow with the store up to kBlockBytes; a larger cell has one of its own.
        const std::size_t size = std::max(encoded.size(), std::clamp<std::size_t>(m_bytes, 4096, kBlockBytes));
        m_blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
        m_blockSize = size;
        m_blockUsed = 0;
        m_bytes += size;
    }
    std::uint8_t* at = m_blocks.empty() ? nullptr : m_blocks.back().get() + m_blockUsed;
    if (!encoded.empty()) std::memcpy(at, encoded.data(), encoded.size());
    m_cells.push_back({at, encoded.size()});
    m_blockUsed += encoded.size();
}

ThumbnailStore::Encoded ThumbnailStore::Bytes(int k) const {
    if (k < 0 || k >= Count()) return {};
    const Cell& c = m_cells[static_cast<std::size_t>(k)];
    return Encoded(c.bytes, c.bytes + c.size);
}

bool ThumbnailStore::Get(int k, PixelImage& cell) const {
    if (k < 0 || k >= Count()) return false;
    const Cell& c = m_cells[static_cast<std::size_t>(k)];
    return DecodeBytes(c.bytes, c.size, cell);
}

}  // namespace tessara
