// SPDX-License-Identifier: MIT
#include "imageio/ImageTool.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "codec/Cipher.h"
#include "imageio/SusieHost.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"

namespace tessara {

// Any failure to open or read counts as "not a JPEG", so Decode passes such a file on to
// DecodePlugin, and the error surfaces there.
int CUtility::IsJpegFile(const std::string& path) {
    const int fd = OpenInputFile(path);
    if (fd < 0) return 0;
    unsigned char head[2] = {0, 0};
    const ssize_t n = ::pread(fd, head, 2, 0);
    ::close(fd);
    // pread returns -1 on error; cast directly to size_t that would become a huge length, so it is
    // turned into 0.
    return IsJpegHead(head, n > 0 ? static_cast<std::size_t>(n) : 0);
}

int CUtility::IsJpegHead(const unsigned char* bytes, std::size_t n) {
    unsigned char head[3] = {0, 0, 0};
    std::memcpy(head, bytes, n < 2 ? n : 2);
    // The length stops at the first zero byte: FF D8 gives 2 and the text "FFD8", while FF 00
    // gives 1 and can no longer match. Two bytes make four digits plus the terminator, hence
    // hex[5].
    int len = head[0] == 0 ? 0 : (head[1] == 0 ? 1 : 2);
    char hex[5];
    CCipher().Bin2CharHex(hex, head, len);
    return std::strcmp(hex, "FFD8") == 0 ? 1 : 0;
}

CInputFile::CInputFile(const std::string& path, std::vector<char>& buffer) : m_file(nullptr) {
    const int fd = OpenInputFile(path);
    if (fd < 0) return;
    m_file = ::fdopen(fd, "rb");
    // A failed fdopen does not take over the descriptor, so it must be closed here; after success,
    // fclose in the destructor closes both.
    if (!m_file) {
        ::close(fd);
        return;
    }
    // Must come before the first read. The stream keeps using the vector's storage, so the vector
    // may not be resized or destroyed until this object is gone.
    std::setvbuf(m_file, buffer.data(), _IOFBF, buffer.size());
}

CInputFile::~CInputFile() {
    if (m_file) std::fclose(m_file);
}

// Needs a non-null Stream(). The rewind matters because DecodeJpegRows starts at the stream's
// current position.
bool CInputFile::IsJpeg() {
    unsigned char head[2];
    const std::size_t n = std::fread(head, 1, 2, m_file);
    std::fseek(m_file, 0, SEEK_SET);
    return CUtility::IsJpegHead(head, n) == 1;
}

CImageTool::CImageTool() : m_host(std::make_unique<CSusieHost>()) {
    for (const std::string& folder : GetPluginFolders()) m_host->LoadPlugins(folder);
}

CImageTool::CImageTool(const std::vector<std::string>& pluginFolders) : m_host(std::make_unique<CSusieHost>()) {
    for (const std::string& folder : pluginFolders) m_host->LoadPlugins(folder);
}

// Defined here because the header only forward-declares CSusieHost, and unique_ptr needs the
// complete type to delete it.
CImageTool::~CImageTool() = default;

// The host gets a pointer to the member copy, so the caller's struct may go away, but the cancel
// flag and budget it points to must outlive the decodes.
void CImageTool::SetLimits(const DecodeLimits& limits) {
    m_limits = limits;
    m_host->SetLimits(&m_limits);
}

int CImageTool::Decode(const std::string& path, PixelImage& image) {
    return CUtility::IsJpegFile(path) ? DecodeJpeg(path, image) : DecodePlugin(path, image);
}

namespace {

// Decodes the whole image into a padded top-down buffer.
class BufferSink : public JpegRowSink {
public:
    bool Begin(int width, int height) override {
        m_width = width;
        m_height = height;
        const long long rowBytes = static_cast<long long>(width) * 3;
        // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, pad 1 and stride 16.
        m_pad = static_cast<int>((rowBytes + 3) / 4 * 4 - rowBytes);
        m_stride = static_cast<std::size_t>(rowBytes + m_pad);
        m_size = m_stride * static_cast<std::size_t>(height);
        m_data = static_cast<std::uint8_t*>(std::calloc(m_size, 1));
        return m_data != nullptr;
    }
    // Must match the size Begin allocates, since the budget is charged with this figure before
    // Begin runs.
    std::uint64_t Bytes(int width, int height) const override {
        return (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4 * static_cast<std::uint64_t>(height);
    }
    std::uint8_t* RowBuffer(int y) override { return m_data + m_stride * static_cast<std::size_t>(y); }
    void Row(int y, const std::uint8_t* bgr) override {
        std::uint8_t* dst = RowBuffer(y);
        // Rows decoded in place arrive with bgr equal to dst; CMYK pictures are converted in a
        // scratch row and need the copy.
        if (bgr != dst) std::memcpy(dst, bgr, static_cast<std::size_t>(m_width) * 3);
    }
    ~BufferSink() override { std::free(m_data); }

    std::uint8_t* Take() { return std::exchange(m_data, nullptr); }

    int m_width = 0, m_height = 0, m_pad = 0;
    std::size_t m_stride = 0, m_size = 0;
    std::uint8_t* m_data = nullptr;
};

}  // namespace

int CImageTool::DecodeJpeg(const std::string& path, PixelImage& image) {
    // Must precede the free below: after a plug-in decode, data points into a locked plug-in
    // block, which free cannot take.
    image.ReleaseHandles();
    BufferSink sink;
    // The old pixels are freed only once the new image is known to decode.
    if (!DecodeJpegRows(path, sink, m_limits)) {
        image.Release();
        return 0;
    }
    std::free(image.data);
    image.data = sink.Take();
    image.width = sink.m_width;
    image.height = sink.m_height;
    // Fits an int: 200 million pixels take 600 MB, plus at most 3 padding bytes per row.
    image.size = static_cast<int>(sink.m_size);
    image.bits = 24;
    image.pad = sink.m_pad;
    return 1;
}

// Decoding through the plug-in host: the image's pixels are the plug-in's own
// bottom-up block, whose handles stay locked while it is held.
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
    // The palette follows the header at its stated size, 4 bytes per entry: a 40-byte header with
    // 8 bits needs 40 + 4 * 256 = 1064 bytes.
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
    // The caller's handle now names the new block, so pointers locked from the old one are
    // invalid; on a false return the caller still owns info.
    info = full;
    return true;
}

}  // namespace

int CImageTool::DecodePlugin(const std::string& path, PixelImage& image) {
    image.ReleaseHandles();
    // Given back before loading, so that the new request does not compete with bytes held for the
    // previous picture.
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
    // From here the image owns both handles, which is why the later failure paths call only
    // image.Release().
    image.infoHandle = info;
    image.bitsHandle = bits;
    image.lockedInfo = static_cast<const spi_bitmap_info_header*>(spi_local_lock(info));
    image.lockedBits = spi_local_lock(bits);

    const spi_bitmap_info_header& h = *image.lockedInfo;
    const long long width = h.width;
    const bool topDown = h.height < 0;
    // Widened before negating, because the negative of the smallest 32-bit height does not fit an
    // int.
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
    // Only 1 bit per pixel gets here; CheckInfoBlock refused other depths.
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
        // With height 5, rows 0 and 4, then 1 and 3, change places and row 2 stays. The locked
        // header keeps its negative height; image.height is the positive one.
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
    // Measured from the rounded-down rowBytes: 10 pixels at 1 bit give rowBytes 1, so with a
    // stride of 4 the pad is 3 and includes the byte holding the last two pixels.
    image.pad = static_cast<int>(stride - rowBytes);
    return 1;
}

void CImageTool::ReleaseBudget() { m_pluginReservation.Release(); }

}  // namespace tessara
