// SPDX-License-Identifier: MIT
// Decode-only baseline: decodes every file named on stdin (one path a line)
// spread over N threads, and prints the files, megapixels and wall time.
// Usage: decode-baseline [THREADS [MODE]] < list, MODE one of
//   full     the program's whole-picture JPEG path (default)
//   floor    entropy decoding only: jpeg_read_coefficients of every file, the
//            floor of any exact decode
//   sampled  the run's sampled decode (64x64 working image), as compare uses it
//   thumbs   the same with the thumbnail cell, as the window uses it
//   rows, rowthumbs  the same two decoding every picture row by row
//   coefficients, coefthumbs  the same two rebuilding every picture that can
//            be from its coefficients
//   check    sampled and thumbs, rebuilt from coefficients wherever they can
//            be and as the run decodes them, against the whole picture's
//            pixels resampled and thumbnailed: prints each file that differs
//            or whose result differs, and counts
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "engine/SampledDecode.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"
#include "imageio/Thumbnail.h"

namespace {

struct FloorError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void FloorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<FloorError*>(cinfo->err)->jump, 1); }
void FloorQuiet(j_common_ptr, int) {}

// Entropy decoding of every block; the picture's pixels, or 0 when it fails.
long long DecodeFloor(const std::string& path, std::vector<char>& buffer) {
    tessara::CInputFile file(path, buffer);
    if (!file.Stream()) return 0;
    jpeg_decompress_struct cinfo;
    FloorError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = FloorExit;
    err.pub.emit_message = FloorQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file.Stream());
    jpeg_read_header(&cinfo, TRUE);
    const long long pixels = static_cast<long long>(cinfo.image_width) * cinfo.image_height;
    jpeg_read_coefficients(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : static_cast<int>(std::thread::hardware_concurrency());
    const std::string mode = argc > 2 ? argv[2] : "full";
    if (mode != "full" && mode != "floor" && mode != "sampled" && mode != "thumbs" && mode != "check" &&
        mode != "rows" && mode != "rowthumbs" && mode != "coefficients" && mode != "coefthumbs") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    std::vector<std::string> files;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty()) files.push_back(line);
    std::atomic<std::size_t> next{0};
    std::atomic<long long> pixels{0};
    std::atomic<int> decoded{0}, rebuilt{0}, differ{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            tessara::CImageTool tool(std::vector<std::string>{});
            tessara::PixelImage img, work, rowWork;
            work.Allocate(64, 64, 0);
            rowWork.Allocate(64, 64, 0);
            std::vector<char> buffer(tessara::kJpegStreamBuffer);
            tessara::SampledJpegDecoder sampled, automatic;
            tessara::PixelImage referenceCell;
            referenceCell.Allocate(tessara::kThumbSize, tessara::kThumbSize, 0);
            if (mode == "rows" || mode == "rowthumbs") sampled.SetRoute(tessara::SampledJpegDecoder::Route::Rows);
            if (mode == "check" || mode == "coefficients" || mode == "coefthumbs")
                sampled.SetRoute(tessara::SampledJpegDecoder::Route::Coefficients);
            for (std::size_t k; (k = next++) < files.size();) {
                const std::string& path = files[k];
                if (mode == "full") {
                    if (tool.DecodeJpeg(path, img)) {
                        pixels += static_cast<long long>(img.width) * img.height;
                        ++decoded;
                    }
                } else if (mode == "floor") {
                    if (const long long p = DecodeFloor(path, buffer)) {
                        pixels += p;
                        ++decoded;
                    }
                } else if (mode == "check") {
                    // The whole picture's pixels, resampled and thumbnailed, are the reference.
                    const int whole = tool.DecodeJpeg(path, img);
                    if (whole) {
                        tessara::Resample(img, rowWork);
                        tessara::DrawThumbnail(img, referenceCell);
                    }
                    for (const bool thumbs : {false, true})
                        for (tessara::SampledJpegDecoder* d : {&sampled, &automatic}) {
                            const int a = d->Decode(path, work, thumbs);
                            bool same = a == whole;
                            if (same && a == 1)
                                same = std::memcmp(work.data, rowWork.data, 64 * 64 * 3) == 0 &&
                                       (!thumbs || std::memcmp(d->Cell().data, referenceCell.data,
                                                               tessara::kThumbSize * tessara::kThumbSize * 3) == 0);
                            if (!same) {
                                ++differ;
                                std::printf("differs\t%s\t%s\t%s\t%d\t%d\n", path.c_str(),
                                            d == &sampled ? "coefficients" : "auto", thumbs ? "thumbs" : "work", a, whole);
                            }
                            if (!thumbs && d == &sampled) {
                                decoded += a;
                                rebuilt += sampled.LastFromCoefficients() ? 1 : 0;
                                if (a) pixels += static_cast<long long>(sampled.Width()) * sampled.Height();
                            }
                        }
                } else if (sampled.Decode(path, work, mode == "thumbs" || mode == "rowthumbs" || mode == "coefthumbs")) {
                    pixels += static_cast<long long>(sampled.Width()) * sampled.Height();
                    ++decoded;
                    rebuilt += sampled.LastFromCoefficients() ? 1 : 0;
                }
            }
        });
    for (auto& t : pool) t.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("files\t%zu\ndecoded\t%d\nmegapixels\t%.1f\nthreads\t%d\nseconds\t%.3f\n", files.size(), decoded.load(),
                pixels.load() / 1e6, threads, secs);
    if (mode != "full" && mode != "floor")
        std::printf("from_coefficients\t%d\n", rebuilt.load());
    if (mode == "check") std::printf("differ\t%d\n", differ.load());
    return 0;
}
