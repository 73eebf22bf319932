// SPDX-License-Identifier: MIT
// The JPEG decoding front on one input: the format test on its first bytes,
// then a whole decode from a file, as a run decodes it; then the run's
// sampled decode, from the coefficients and by its own choice of route, which
// must give what the whole picture gives wherever both decode it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/SampledDecode.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"
#include "imageio/Thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static tessara::CImageTool tool(std::vector<std::string>{});
    // As on a decoding thread: each input meets the decoder the one before left.
    static tessara::SampledJpegDecoder sampled;
    if (fd < 0) std::abort();
    if (!tessara::CUtility::IsJpegHead(data, size)) return 0;
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    tessara::PixelImage image;
    const bool whole = tool.DecodeJpeg(path, image) == 1;
    tessara::PixelImage expectedWork, expectedCell;
    if (whole) {
        if (!image.data || image.width <= 0 || image.height <= 0) __builtin_trap();
        volatile std::uint8_t last = image.data[image.size - 1];
        (void)last;
        expectedWork.Allocate(64, 64, 0);
        expectedCell.Allocate(tessara::kThumbSize, tessara::kThumbSize, 0);
        tessara::Resample(image, expectedWork);
        tessara::DrawThumbnail(image, expectedCell);
    }
    using Route = tessara::SampledJpegDecoder::Route;
    for (const Route route : {Route::Coefficients, Route::Auto}) {
        const bool thumbnail = route == Route::Coefficients;
        sampled.SetRoute(route);
        tessara::PixelImage work;
        work.Allocate(64, 64, 0);
        const int result = sampled.Decode(path, work, thumbnail);
        if (result != (whole ? 1 : 0)) __builtin_trap();
        if (!whole) continue;
        if (std::memcmp(work.data, expectedWork.data, 64 * 64 * 3) != 0) __builtin_trap();
        if (thumbnail && std::memcmp(sampled.Cell().data, expectedCell.data,
                                     tessara::kThumbSize * tessara::kThumbSize * 3) != 0)
            __builtin_trap();
    }
    return 0;
}
