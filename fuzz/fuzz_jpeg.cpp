// SPDX-License-Identifier: MIT
// The JPEG decoding front on one input: the format test on its first bytes,
// then a whole decode from a file, as a run decodes it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imageio/ImageTool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static tessara::CImageTool tool(std::vector<std::string>{});
    if (fd < 0) std::abort();
    if (!tessara::CUtility::IsJpegHead(data, size)) return 0;
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    tessara::PixelImage image;
    if (tool.DecodeJpeg(path, image) == 1) {
        if (!image.data || image.width <= 0 || image.height <= 0) __builtin_trap();
        volatile std::uint8_t last = image.data[image.size - 1];
        (void)last;
    }
    return 0;
}
