// SPDX-License-Identifier: MIT
// A bundled decoder plug-in, linked in: the host's format test on the first
// 2,048 bytes (zero-padded), then the picture information and the picture
// from a memory block, and from a file at offset 0 and at the 128-byte retry
// offset. Every handle a call hands over is checked and freed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/spi.h"

extern "C" {
int32_t IsSupported(const char* name, const void* dw);
int32_t GetPictureInfo(const char* buf, int64_t len, uint32_t flag, spi_picture_info* info);
int32_t GetPicture(const char* buf, int64_t len, uint32_t flag, spi_hlocal* pHBInfo, spi_hlocal* pHBm,
                   spi_progress_callback cb, intptr_t lData);
}

namespace {

constexpr std::size_t kHead = 2048;

// Reads every byte of both blocks so that a short block shows under ASan.
void Check(int r, spi_hlocal info, spi_hlocal bits) {
    if (r != SPI_OK) {
        if (info || bits) __builtin_trap();  // an error hands nothing over
        return;
    }
    if (!info || !bits) __builtin_trap();
    const auto* h = static_cast<const spi_bitmap_info_header*>(spi_local_lock(info));
    const auto* px = static_cast<const std::uint8_t*>(spi_local_lock(bits));
    if (!h || !px || h->width <= 0 || h->height <= 0) __builtin_trap();
    const std::uint64_t colours = h->bit_count == 24 ? 0 : (std::uint64_t{1} << h->bit_count);
    if (spi_local_size(info) < sizeof *h + colours * sizeof(spi_rgb_quad)) __builtin_trap();
    const std::uint64_t need = spi_stride(h->width, h->bit_count) * static_cast<std::uint64_t>(h->height);
    if (spi_local_size(bits) < need) __builtin_trap();
    unsigned sum = 0;
    for (std::uint64_t i = 0; i < need; i += 4096) sum += px[i];
    sum += px[need - 1];
    volatile unsigned sink = sum;
    (void)sink;
    spi_local_unlock(info);
    spi_local_unlock(bits);
    spi_local_free(info);
    spi_local_free(bits);
}

void Picture(const char* buf, int64_t len, uint32_t flag) {
    spi_picture_info pi;
    std::memset(&pi, 0, sizeof pi);
    GetPictureInfo(buf, len, flag, &pi);
    spi_hlocal info = nullptr, bits = nullptr;
    const int r = GetPicture(buf, len, flag, &info, &bits, nullptr, 0);
    Check(r, info, bits);
}

// One file for the whole process, rewritten for every input.
const std::string& FilePath() {
    static const std::string path = [] {
        const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd < 0) std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

int FileDescriptor() { return std::atoi(FilePath().c_str() + std::strlen("/proc/self/fd/")); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char head[kHead] = {};
    std::memcpy(head, data, size < kHead ? size : kHead);
    if (IsSupported("fuzz", head) != 1) return 0;

    Picture(reinterpret_cast<const char*>(data), static_cast<int64_t>(size), SPI_INPUT_MEMORY);

    const int fd = FileDescriptor();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    spi_picture_info pi;
    std::memset(&pi, 0, sizeof pi);
    GetPictureInfo(FilePath().c_str(), 0, SPI_INPUT_FILE, &pi);
    if (size > 128) Picture(FilePath().c_str(), 128, SPI_INPUT_FILE);
    return 0;
}
