// SPDX-License-Identifier: MIT
#include "engine/ThumbnailStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>

#include "imageio/JpegError.h"
#include "imageio/Thumbnail.h"

namespace tessara {
namespace {

// The libjpeg quality, on its scale of 0 to 100, that EncodeCell uses for a picture area. Decoding
// does not need it, since a JPEG stream carries its own quantisation tables, so cells stored at
// another quality would still be read.
constexpr int kQuality = 90;

}  // namespace

ThumbnailStore::Encoded ThumbnailStore::Encode(const PixelImage& source) {
    // The source is drawn into a full cell first, and only then is the area inside its margins
    // compressed. Margins and drawing must agree on the source's size, or the crop would cut into
    // the picture or take in black.
    PixelImage cell;
    cell.Allocate(kThumbSize, kThumbSize, 0);
    DrawThumbnail(source, cell);
    int xoff, yoff;
    ThumbnailMargins(source.width, source.height, xoff, yoff);
    return EncodeCell(cell, xoff, yoff);
}

ThumbnailStore::Encoded ThumbnailStore::EncodeCell(const PixelImage& cell, int xoff, int yoff) {
    // The picture area is at most 113 pixels a side, starting at row and column 1. With xoff 20 it
    // is 113 - 40 = 73 wide and covers columns 21 to 93. From a margin of 57 on nothing is left,
    // and the two margin bytes alone are the whole encoding.
    const int tw = 113 - 2 * xoff, th = 113 - 2 * yoff;
    if (tw <= 0 || th <= 0) return {static_cast<std::uint8_t>(xoff), static_cast<std::uint8_t>(yoff)};

    Encoded out;
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    // Zeroed before setjmp, so that an error while the compressor is being created still finds a
    // null memory manager, which jpeg_destroy_compress passes over.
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
        // next_scanline counts from 0 and is advanced by jpeg_write_scanlines, so it also picks
        // the row. Without margins the first pixel lies at 348 + 3 = 351 bytes, one row down and
        // one pixel in.
        JSAMPROW row = cell.data + (yoff + 1 + static_cast<int>(cinfo.next_scanline)) * stride + (xoff + 1) * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    mem = buffer;
    jpeg_destroy_compress(&cinfo);
    // Layout of an encoded cell: xoff, yoff, then the JPEG stream. DecodeBytes relies on this
    // order.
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
    // The frame is drawn before the stream is examined, so a false return from here on leaves the
    // cell with its old picture gone.
    DrawThumbnailFrame(cell);
    const int xoff = encoded[0], yoff = encoded[1];
    const int tw = 113 - 2 * xoff, th = 113 - 2 * yoff;
    // Two bytes are right only for margins that leave no picture; then the frame alone is the
    // finished cell.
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
    // The stream's size must be the one the margins imply. The row pointers below are computed
    // from the margins, and a larger picture would be written past its area and out of the cell.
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

ThumbnailStore::~ThumbnailStore() { Clear(); }

void ThumbnailStore::Clear() {
    // Swapping with an empty vector releases the capacity too, which clear() would keep. The
    // folder and limit of SpillTo stay in force, and a past spill failure is forgotten, so the
    // store can be filled again.
    std::vector<Cell>().swap(m_cells);
    std::vector<Block>().swap(m_blocks);
    m_blockUsed = 0;
    m_memoryBytes = m_spilledBytes = 0;
    m_firstInMemory = 0;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_spillFailed = false;
}

void ThumbnailStore::SpillTo(const std::string& folder, std::size_t memoryBytes) {
    m_spillFolder = folder;
    m_spillAbove = memoryBytes;
}

namespace {

// An unnamed file in folder, open for reading and writing; -1 when none can be made.
int OpenUnnamedFile(const std::string& folder) {
    // The error is not looked at here: if the folder is missing, opening a file in it fails below
    // and gives -1.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    // Reached when O_TMPFILE is not defined or the file system refuses it. mkostemp replaces the
    // six X's in place, and unlinking the open file at once leaves its space to be freed when the
    // descriptor is closed.
    std::string name = folder + "/thumbnails-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

// Moves size bytes at offset with pread or pwrite, through interruptions and
// short counts.
template <class Op, class Byte>
bool AllAt(Op op, int fd, Byte* bytes, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        // A short count moves all three positions on: 4 of 10 bytes done leaves 6 at offset + 4.
        // Zero counts as failure, since at the end of a file pread would return it for ever.
        const ssize_t n = op(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
    return AllAt(::pwrite, fd, bytes, size, offset);
}

bool ReadAll(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
    return AllAt(::pread, fd, bytes, size, offset);
}

}  // namespace

// Writes the oldest full blocks to the file while the blocks in memory exceed the limit.
void ThumbnailStore::Spill() {
    if (m_spillFolder.empty() || m_spillFailed) return;
    // The last block is never written out, because Append still fills it. With blocks of 4,096,
    // 4,096 and 8,192 bytes and a limit of 10,000, the first two go and 8,192 bytes remain.
    while (m_memoryBytes > m_spillAbove && m_firstInMemory + 1 < m_blocks.size()) {
        if (m_fd < 0 && (m_fd = OpenUnnamedFile(m_spillFolder)) < 0) {
            m_spillFailed = true;
            return;
        }
        Block& b = m_blocks[m_firstInMemory];
        // The memory is released only after the whole block is written, so a failure leaves its
        // cells readable. Blocks are written at full size, unused tail included, which keeps each
        // cell's offset in its block valid in the file.
        if (!WriteAll(m_fd, b.data.get(), b.size, m_spilledBytes)) {
            m_spillFailed = true;
            return;
        }
        b.offset = m_spilledBytes;
        b.data.reset();
        m_spilledBytes += b.size;
        m_memoryBytes -= b.size;
        ++m_firstInMemory;
    }
}

void ThumbnailStore::Append(const Encoded& encoded) {
    const std::size_t lastSize = m_blocks.empty() ? 0 : m_blocks.back().size;
    // A cell never spans two blocks; what is left of the last one stays unused when the next cell
    // does not fit.
    if (lastSize - m_blockUsed < encoded.size() || m_blocks.empty()) {
        // Blocks grow with the store up to kBlockBytes; a larger cell has one of its own.
        const std::size_t held = m_memoryBytes + m_spilledBytes;
        // Spilled bytes count as held, so block sizes do not shrink after a spill. Small cells
        // give blocks of 4,096, 4,096, 8,192, 16,384 bytes and so on up to kBlockBytes.
        const std::size_t size = std::max(encoded.size(), std::clamp<std::size_t>(held, 4096, kBlockBytes));
        m_blocks.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(size), size, 0});
        m_blockUsed = 0;
        m_memoryBytes += size;
        Spill();
    }
    Block& b = m_blocks.back();
    if (!encoded.empty()) std::memcpy(b.data.get() + m_blockUsed, encoded.data(), encoded.size());
    // An empty encoding gets an entry as well, so that index k stays the k-th cell appended; Get
    // returns false for it.
    m_cells.push_back({static_cast<std::uint32_t>(m_blocks.size() - 1), static_cast<std::uint32_t>(m_blockUsed),
                       static_cast<std::uint32_t>(encoded.size())});
    m_blockUsed += encoded.size();
}

// A pointer into a block holds only until that block is spilled or the store cleared; a pointer
// into buffer lives as long as buffer. Null means the file could not be read.
const std::uint8_t* ThumbnailStore::CellBytes(const Cell& c, Encoded& buffer) const {
    const Block& b = m_blocks[c.block];
    if (b.data) return b.data.get() + c.at;
    buffer.resize(c.size);
    if (c.size > 0 && !ReadAll(m_fd, buffer.data(), c.size, b.offset + c.at)) return nullptr;
    return buffer.data();
}

ThumbnailStore::Encoded ThumbnailStore::Bytes(int k) const {
    if (k < 0 || k >= Count()) return {};
    const Cell& c = m_cells[static_cast<std::size_t>(k)];
    Encoded buffer;
    const std::uint8_t* bytes = CellBytes(c, buffer);
    if (!bytes) return {};
    // Bytes read from the file are already in a vector of their own and are returned without a
    // second copy.
    if (bytes == buffer.data()) return buffer;
    return Encoded(bytes, bytes + c.size);
}

bool ThumbnailStore::Get(int k, PixelImage& cell) const {
    if (k < 0 || k >= Count()) return false;
    const Cell& c = m_cells[static_cast<std::size_t>(k)];
    Encoded buffer;
    const std::uint8_t* bytes = CellBytes(c, buffer);
    return bytes && DecodeBytes(bytes, c.size, cell);
}

}  // namespace tessara
