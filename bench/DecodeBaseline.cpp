// SPDX-License-Identifier: MIT
// Decode-only baseline: decodes every file named on stdin (one path a line)
// with the program's JPEG path, spread over N threads, and prints the files,
// megapixels and wall time. Usage: decode-baseline [THREADS] < list
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "imageio/ImageTool.h"

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : static_cast<int>(std::thread::hardware_concurrency());
    std::vector<std::string> files;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty()) files.push_back(line);
    std::atomic<std::size_t> next{0};
    std::atomic<long long> pixels{0};
    std::atomic<int> decoded{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            tessara::CImageTool tool(std::vector<std::string>{});
            tessara::PixelImage img;
            for (std::size_t k; (k = next++) < files.size();) {
                if (tool.DecodeJpeg(files[k], img)) {
                    pixels += static_cast<long long>(img.width) * img.height;
                    ++decoded;
                }
            }
        });
    for (auto& t : pool) t.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("files\t%zu\ndecoded\t%d\nmegapixels\t%.1f\nthreads\t%d\nseconds\t%.3f\n", files.size(), decoded.load(),
                pixels.load() / 1e6, threads, secs);
    return 0;
}
