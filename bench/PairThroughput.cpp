// SPDX-License-Identifier: MIT
// Pair-phase throughput on signatures drawn from real photographs.
//
// Usage: pair-throughput COUNT [THREADS...] < list-of-photos
//
// Each synthetic image is a random crop (35-100 % of each side, anywhere) of a
// random photograph of the list, resampled to 64x64 and signed like a decoded
// file. Every ordered pair's best-rate search then runs as in a comparison
// run (block-sum bound and early stop below the zero-rate distance), on each
// thread count in turn; and once more on one thread with every pair computed
// in full, for the raw kernel speed. TESSARA_PAIR_KERNEL=avx2, sse4.1, neon or
// plain picks the instruction-set path (default: the best this machine has).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/PairKernel.h"
#include "engine/Signature.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"

using namespace tessara;

namespace {

double TimePairs(const PackedSignatures& s, int n, int threads, int cap, std::vector<int>& out) {
    constexpr int kBlock = 128;  // as in a comparison run
    const int blocks = (n + kBlock - 1) / kBlock;
    std::atomic<int> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int b; (b = next++) < blocks;) {
                const int begin = b * kBlock, end = std::min(n, begin + kBlock);
                MinDistances(s, n, begin, end, out.data() + begin, cap);
            }
        });
    for (auto& t : pool) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pair-throughput COUNT [THREADS...] < photos\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    std::vector<int> threadCounts;
    for (int a = 2; a < argc; ++a) threadCounts.push_back(std::atoi(argv[a]));
    if (threadCounts.empty()) threadCounts = {1, 2, 4, 8, 16};

    CImageTool tool(std::vector<std::string>{});
    std::vector<PixelImage> photos;
    for (std::string line; std::getline(std::cin, line) && photos.size() < 400;) {
        PixelImage img;
        if (!line.empty() && tool.DecodeJpeg(line, img)) photos.push_back(std::move(img));
    }
    if (photos.empty()) {
        std::fprintf(stderr, "no photographs decoded\n");
        return 1;
    }

    std::mt19937 rnd(12345);
    PackedSignatures packed;
    packed.Reset(n);
    SignatureBuilder builder;
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(n) * kSignatureCounters);
    for (int k = 0; k < n; ++k) {
        std::uint32_t* row = rows.data() + static_cast<std::size_t>(k) * kSignatureCounters;
        const PixelImage& src = photos[rnd() % photos.size()];
        const int cw = std::max(1, static_cast<int>(src.width * (0.35 + 0.65 * (rnd() % 1000) / 1000.0)));
        const int ch = std::max(1, static_cast<int>(src.height * (0.35 + 0.65 * (rnd() % 1000) / 1000.0)));
        const int x0 = static_cast<int>(rnd() % static_cast<unsigned>(src.width - cw + 1));
        const int y0 = static_cast<int>(rnd() % static_cast<unsigned>(src.height - ch + 1));
        // Nearest-neighbour samples of the crop, as Resample takes them.
        PixelImage& work = builder.WorkingImage();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                SetPixel(work, x, y, GetPixel(src, x0 + x * cw / 64, y0 + y * ch / 64));
        builder.BuildFromWorkingImage(false, row);
        packed.Set(k, row);
    }

    if (std::getenv("TESSARA_PAIR_INDEX")) {
        packed.BuildIndex();
    } else {
        packed.Group();
    }
    std::vector<int> out(static_cast<std::size_t>(n));
    const double pairs = static_cast<double>(n) * (n - 1);
    std::printf("images\t%d\nphotographs\t%zu\nkernel\t%s\n", n, photos.size(), PairKernelName());
    std::printf("threads\tseconds\tMpairs/s\tMpairs/s/thread\n");
    for (int t : threadCounts) {
        const double secs = TimePairs(packed, n, t, kZeroRateDistance, out);
        std::printf("%d\t%.3f\t%.1f\t%.1f\n", t, secs, pairs / secs / 1e6, pairs / secs / 1e6 / t);
    }
    int rated = 0;
    for (int v : out) rated += MatchRate(v) > 0;
    std::printf("sources_with_nonzero_best_rate\t%d\n", rated);
    // The full kernel on every pair of a subset: no index, no cap.
    const int sub = std::min(n, 3000);
    PackedSignatures subset;
    subset.Reset(sub);
    for (int k = 0; k < sub; ++k) subset.Set(k, rows.data() + static_cast<std::size_t>(k) * kSignatureCounters);
    subset.Group();
    std::vector<int> full(static_cast<std::size_t>(sub));
    const double secs = TimePairs(subset, sub, 1, INT_MAX, full);
    std::printf("full_kernel_1_thread_Mpairs/s\t%.1f (on %d images)\n", static_cast<double>(sub) * (sub - 1) / secs / 1e6,
                sub);
    return 0;
}
