// SPDX-License-Identifier: MIT
// Shared helpers of the bundled plug-ins: input reading, the plug-in texts,
// the bitmap blocks handed to the host, compositing over white. Header-only:
// each plug-in is a shared object of its own and keeps no mutable globals.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/spi.h"

namespace tessara::spi {

// Largest picture a plug-in decodes, in pixels (width x height); the JPEG
// decoder uses the same limit. Larger pictures are refused as damaged.
constexpr long long kMaxDecodePixels = 200LL * 1000 * 1000;
// A picture may claim no more than its data can describe at the format's
// best compression: DataCanDescribe is checked before any large allocation,
// so a tiny file that claims a huge picture is refused as damaged. Pictures
// up to this many pixels pass whatever their data (a plain picture can take
// only a few bytes in some formats, and a small one costs little memory).
constexpr long long kPixelsWithoutDataCheck = 4LL * 1000 * 1000;

// Whether dataBytes of a format's data can describe `units` (pixels, or
// bytes of decoded data) when one byte of data describes at most perByte of
// them. perByte 0: the format has no such bound.
inline bool DataCanDescribe(long long pixels, std::uint64_t units, std::uint64_t dataBytes, std::uint64_t perByte) {
    if (pixels <= kPixelsWithoutDataCheck || perByte == 0) return true;
    return units / perByte <= dataBytes;
}

// Largest input read into memory.
constexpr long long kMaxInputBytes = 2LL * 1024 * 1024 * 1024;

inline bool PixelsAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxDecodePixels && height <= kMaxDecodePixels &&
           width * height <= kMaxDecodePixels;
}

// The bytes of a picture: a disk file from an offset, or a memory block.
class Input {
public:
    // SPI_OK, or the error to return.
    int Open(const char* buf, int64_t len, uint32_t flag) {
        if (!buf) return SPI_INTERNAL_ERROR;
        if ((flag & 7) == SPI_INPUT_MEMORY) {
            if (len <= 0) return SPI_NOT_SUPPORTED;
            m_data = reinterpret_cast<const std::uint8_t*>(buf);
            m_size = static_cast<std::size_t>(len);
            return SPI_OK;
        }
        if ((flag & 7) != SPI_INPUT_FILE || len < 0) return SPI_INTERNAL_ERROR;
        int fd = ::open(buf, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return SPI_FILE_READ_ERROR;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return SPI_FILE_READ_ERROR;
        }
        const long long total = st.st_size;
        if (len >= total) {
            ::close(fd);
            return SPI_NOT_SUPPORTED;
        }
        if (total - len > kMaxInputBytes) {
            ::close(fd);
            return SPI_BROKEN_DATA;
        }
        try {
            m_storage.resize(static_cast<std::size_t>(total - len));
        } catch (const std::bad_alloc&) {
            ::close(fd);
            return SPI_NO_MEMORY;
        }
        std::size_t got = 0;
        while (got < m_storage.size()) {
            ssize_t n = ::pread(fd, m_storage.data() + got, m_storage.size() - got, static_cast<off_t>(len + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {  // a read error is not the file's end: its prefix is not decoded
                ::close(fd);
                return SPI_FILE_READ_ERROR;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        m_storage.resize(got);
        if (got == 0) return SPI_NOT_SUPPORTED;
        m_data = m_storage.data();
        m_size = got;
        return SPI_OK;
    }

    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::vector<std::uint8_t> m_storage;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// The plug-in's texts: version, name, then pattern and description of each format.
inline int32_t InfoText(int32_t infono, char* buf, int32_t buflen, const char* const* texts, int count) {
    if (!buf || buflen <= 0 || infono < 0 || infono >= count) return 0;
    const std::size_t n = std::strlen(texts[infono]);
    const std::size_t room = static_cast<std::size_t>(buflen);
    const std::size_t copied = n < room ? n : room;
    std::memcpy(buf, texts[infono], copied);
    if (copied < room) buf[copied] = '\0';
    return static_cast<int32_t>(copied);
}

// A bottom-up bitmap in the two blocks the host takes over.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap() {
        spi_local_free(m_info);
        spi_local_free(m_bits);
    }

    // Palette and rows zeroed. false when out of memory or too large.
    bool Create(long long width, long long height, int bitCount) {
        if (!PixelsAllowed(width, height)) return false;
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return false;
        m_width = width;
        m_height = height;
        m_bitCount = bitCount;
        m_stride = spi_stride(width, bitCount);
        const std::uint64_t colours = bitCount == 24 ? 0 : (std::uint64_t{1} << bitCount);
        m_info = spi_local_alloc(sizeof(spi_bitmap_info_header) + colours * sizeof(spi_rgb_quad));
        m_bits = spi_local_alloc(m_stride * static_cast<std::uint64_t>(height));
        if (!m_info || !m_bits) return false;
        m_header = static_cast<spi_bitmap_info_header*>(spi_local_lock(m_info));
        m_pixels = static_cast<std::uint8_t*>(spi_local_lock(m_bits));
        m_header->size = sizeof(spi_bitmap_info_header);
        m_header->width = static_cast<int32_t>(width);
        m_header->height = static_cast<int32_t>(height);
        m_header->planes = 1;
        m_header->bit_count = static_cast<uint16_t>(bitCount);
        m_header->compression = 0;
        m_header->size_image = static_cast<uint32_t>(m_stride * static_cast<std::uint64_t>(height));
        m_header->clr_used = static_cast<uint32_t>(colours);
        return true;
    }

    spi_rgb_quad* Palette() { return reinterpret_cast<spi_rgb_quad*>(m_header + 1); }
    void SetColour(unsigned index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        spi_rgb_quad& q = Palette()[index];
        q.red = r;
        q.green = g;
        q.blue = b;
        q.reserved = 0;
    }
    void SetDensity(int32_t xPerMetre, int32_t yPerMetre) {
        m_header->x_pels_per_meter = xPerMetre;
        m_header->y_pels_per_meter = yPerMetre;
    }

    // Row y counted from the top of the picture.
    std::uint8_t* Row(long long y) { return m_pixels + static_cast<std::uint64_t>(m_height - 1 - y) * m_stride; }
    std::uint64_t Stride() const { return m_stride; }
    long long Width() const { return m_width; }
    long long Height() const { return m_height; }

    // Hands both blocks to the caller.
    int Hand(spi_hlocal* info, spi_hlocal* bits) {
        spi_local_unlock(m_info);
        spi_local_unlock(m_bits);
        *info = m_info;
        *bits = m_bits;
        m_info = nullptr;
        m_bits = nullptr;
        return SPI_OK;
    }

private:
    spi_hlocal m_info = nullptr;
    spi_hlocal m_bits = nullptr;
    spi_bitmap_info_header* m_header = nullptr;
    std::uint8_t* m_pixels = nullptr;
    long long m_width = 0, m_height = 0;
    int m_bitCount = 0;
    std::uint64_t m_stride = 0;
};

// Colour c with alpha a (0 transparent .. 255 opaque) over white.
inline std::uint8_t OverWhite(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>((c * a + 255u * (255u - a) + 127u) / 255u);
}

// Premultiplied colour c with alpha a over white.
inline std::uint8_t PremultipliedOverWhite(unsigned c, unsigned a) {
    unsigned v = c + (255u - a);
    return static_cast<std::uint8_t>(v > 255u ? 255u : v);
}

// Pixels per metre to pixels per inch, for the picture information.
inline uint16_t DotsPerInch(double perMetre) {
    double dpi = perMetre * 0.0254 + 0.5;
    if (dpi < 0 || dpi > 65535) return 0;
    return static_cast<uint16_t>(dpi);
}

inline int CallProgress(spi_progress_callback cb, int32_t done, int32_t total, intptr_t user) {
    return cb && cb(done, total, user) != 0 ? 1 : 0;
}

}  // namespace tessara::spi

// Entry points with C linkage; the bodies never let an exception out.
#define SPI_GUARDED(body)                    \
    try {                                    \
        body                                 \
    } catch (const std::bad_alloc&) {        \
        return SPI_NO_MEMORY;                \
    } catch (...) {                          \
        return SPI_INTERNAL_ERROR;           \
    }

// The four entry points of a decoder plug-in whose translation unit defines
// kTexts (four info texts), ReadInfo (data, size, info) and Decode (data,
// size, info handle slot, bits handle slot). IS_FORMAT (data, size) tells the
// format by its first bytes; HEAD_BYTES of the host's head buffer are enough.
#define SPI_DEFINE_DECODER_ENTRY_POINTS(IS_FORMAT, HEAD_BYTES)                                                     \
    extern "C" {                                                                                                    \
    SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {                                  \
        return InfoText(infono, buf, buflen, kTexts, 4);                                                            \
    }                                                                                                               \
    SPI_EXPORT int32_t IsSupported(const char*, const void* dw) {                                                  \
        return dw && IS_FORMAT(static_cast<const uint8_t*>(dw), HEAD_BYTES) ? 1 : 0;                                \
    }                                                                                                               \
    SPI_EXPORT int32_t GetPictureInfo(const char* buf, int64_t len, uint32_t flag, spi_picture_info* info) {       \
        SPI_GUARDED({                                                                                               \
            if (!info) return SPI_INTERNAL_ERROR;                                                                   \
            Input in;                                                                                               \
            int r = in.Open(buf, len, flag);                                                                        \
            if (r != SPI_OK) return r;                                                                              \
            if (!IS_FORMAT(in.Data(), in.Size())) return SPI_NOT_SUPPORTED;                                         \
            return ReadInfo(in.Data(), in.Size(), info);                                                            \
        })                                                                                                          \
    }                                                                                                               \
    SPI_EXPORT int32_t GetPicture(const char* buf, int64_t len, uint32_t flag, spi_hlocal* pHBInfo, spi_hlocal* pHBm, \
                                  spi_progress_callback cb, intptr_t lData) {                                       \
        SPI_GUARDED({                                                                                               \
            if (!pHBInfo || !pHBm) return SPI_INTERNAL_ERROR;                                                       \
            if (CallProgress(cb, 0, 1, lData)) return SPI_ABORT;                                                    \
            Input in;                                                                                               \
            int r = in.Open(buf, len, flag);                                                                        \
            if (r != SPI_OK) return r;                                                                              \
            if (!IS_FORMAT(in.Data(), in.Size())) return SPI_NOT_SUPPORTED;                                         \
            r = Decode(in.Data(), in.Size(), pHBInfo, pHBm);                                                        \
            if (r == SPI_OK && CallProgress(cb, 1, 1, lData)) {                                                     \
                *pHBInfo = spi_local_free(*pHBInfo);                                                                \
                *pHBm = spi_local_free(*pHBm);                                                                      \
                return SPI_ABORT;                                                                                   \
            }                                                                                                       \
            return r;                                                                                               \
        })                                                                                                          \
    }                                                                                                               \
    }
