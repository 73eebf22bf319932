// SPDX-License-Identifier: MIT
// A plug-in for the host tests, built in several variants by compile
// definitions. It reads a tiny raw format ("TSTP"):
//   0 "TSTP", 4 bit count, 5 flags, 6 int16 width, 8 int16 height,
//   10 uint16 palette entries n, 12 n x (blue, green, red, 0), then the rows
//   exactly as the bitmap holds them (bottom-up, or top-down with flag 2).
// Flags: 1 hand over only the n palette entries, 2 top-down (negative
// height), 4 bits block one byte short, 8 report success without bits.
// TEST_STALL: GetPicture never returns.
// TEST_STOP: GetPicture reports SPI_ABORT (stopped), after appending the
// offset it was called with, as a line, to the file named by TEST_CALLS_LOG.
// A "PADT" file is accepted only when it is 100 bytes: 0xAB x 96 after the
// magic and zeros after that in the head.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/spi.h"

#ifndef TEST_VERSION
#define TEST_VERSION "00IN"
#endif
#ifndef TEST_MARK
#define TEST_MARK 1
#endif
#ifndef TEST_EXT
#define TEST_EXT "*.tst"
#endif
#ifndef TEST_DESC
#define TEST_DESC "テスト画像"
#endif

namespace {

bool ReadFrom(const char* path, int64_t offset, std::vector<uint8_t>& out) {
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    uint8_t buf[65536];
    ssize_t n;
    off_t at = static_cast<off_t>(offset);
    while ((n = ::pread(fd, buf, sizeof buf, at)) > 0) {
        out.insert(out.end(), buf, buf + n);
        at += n;
    }
    ::close(fd);
    return true;
}

int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" {

#ifndef TEST_NO_GETPLUGININFO
SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
    const char* text = nullptr;
#ifdef TEST_GAP
    // Formats 0 and 1, then nothing for 6 and 7, then more that must not count.
    static const char* const kTexts[] = {TEST_VERSION, "gap", "*.ga", "GA", "*.gb", "GB", "", "", "*.gc", "GC"};
    if (infono >= 0 && infono < 10) text = kTexts[infono];
#else
    static const char* const kTexts[] = {TEST_VERSION, "test plug-in", TEST_EXT, TEST_DESC};
    if (infono >= 0 && infono < 4) text = kTexts[infono];
#endif
    if (!text || !*text || buflen <= 0) return 0;
    std::size_t n = std::strlen(text);
    if (n >= static_cast<std::size_t>(buflen)) n = static_cast<std::size_t>(buflen) - 1;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return static_cast<int32_t>(n);
}
#endif

SPI_EXPORT int32_t IsSupported(const char*, const void* dw) {
    const auto* d = static_cast<const uint8_t*>(dw);
    if (std::memcmp(d, "PADT", 4) == 0) {
        for (int i = 4; i < 100; ++i)
            if (d[i] != 0xAB) return 0;
        for (int i = 100; i < 2048; ++i)
            if (d[i] != 0) return 0;
        return 1;
    }
    return std::memcmp(d, "TSTP", 4) == 0 || std::memcmp(d + 128, "TSTP", 4) == 0 ? 1 : 0;
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, int64_t len, uint32_t, spi_picture_info* info) {
    std::vector<uint8_t> f;
    if (!ReadFrom(buf, len, f) || f.size() < 12 || std::memcmp(f.data(), "TSTP", 4) != 0) return SPI_NOT_SUPPORTED;
    info->width = I16(&f[6]);
    info->height = I16(&f[8]);
    info->colour_depth = f[4];
    info->x_density = TEST_MARK;
    return SPI_OK;
}

#ifndef TEST_NO_GETPICTURE
SPI_EXPORT int32_t GetPicture(const char* buf, int64_t len, uint32_t, spi_hlocal* pHBInfo, spi_hlocal* pHBm,
                              spi_progress_callback, intptr_t) {
#ifdef TEST_STALL
    // A decoder that never returns, as one stuck on a device would; it
    // creates the file named by TEST_STALL_MARK once it is stuck.
    if (const char* mark = std::getenv("TEST_STALL_MARK")) ::close(::open(mark, O_WRONLY | O_CREAT, 0644));
    for (;;) ::pause();
#endif
#ifdef TEST_STOP
    if (const char* log = std::getenv("TEST_CALLS_LOG")) {
        const std::string line = std::to_string(len) + "\n";
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            const ssize_t written = ::write(fd, line.data(), line.size());
            (void)written;
            ::close(fd);
        }
    }
    return SPI_ABORT;
#endif
    std::vector<uint8_t> f;
    if (!ReadFrom(buf, len, f) || f.size() < 4) return SPI_NOT_SUPPORTED;
    if (std::memcmp(f.data(), "PADT", 4) == 0) {
        f.assign(12, 0);
        std::memcpy(f.data(), "TSTP", 4);
        f[4] = 24;
        f[6] = f[8] = 1;
        f.resize(12 + 4, 0xFF);
    }
    if (f.size() < 12 || std::memcmp(f.data(), "TSTP", 4) != 0) return SPI_NOT_SUPPORTED;
    const int bits = f[4], flags = f[5], w = I16(&f[6]), h = I16(&f[8]);
    const int n = f[10] | (f[11] << 8);
    const uint64_t stride = spi_stride(w, bits);
    const uint64_t rows = stride * static_cast<uint64_t>(h < 0 ? -h : h);
    if (f.size() < 12 + 4ull * n + rows) return SPI_BROKEN_DATA;
    const uint64_t full = bits <= 8 ? (1ull << bits) : 0;
    const uint64_t entries = (flags & 1) ? static_cast<uint64_t>(n) : (full > static_cast<uint64_t>(n) ? full : n);
    spi_hlocal info = spi_local_alloc(sizeof(spi_bitmap_info_header) + 4 * entries);
    spi_hlocal bm = spi_local_alloc((flags & 4) ? rows - 1 : rows);
    auto* hdr = static_cast<spi_bitmap_info_header*>(spi_local_lock(info));
    hdr->size = 40;
    hdr->width = w;
    hdr->height = (flags & 2) ? -h : h;
    hdr->planes = 1;
    hdr->bit_count = static_cast<uint16_t>(bits);
    hdr->clr_used = static_cast<uint32_t>(n);
    hdr->x_pels_per_meter = TEST_MARK;
    std::memcpy(hdr + 1, &f[12], 4u * n);
    spi_local_unlock(info);
    auto* px = static_cast<uint8_t*>(spi_local_lock(bm));
    std::memcpy(px, &f[12 + 4u * n], (flags & 4) ? rows - 1 : rows);
    spi_local_unlock(bm);
    *pHBInfo = info;
    if (flags & 8) {
        spi_local_free(bm);
        *pHBm = nullptr;
    } else {
        *pHBm = bm;
    }
    return SPI_OK;
}
#endif

}  // extern "C"
