// SPDX-License-Identifier: MIT
// Memory and time of a comparison run's store for many images, without files.
//
// Usage: run-memory COUNT THREADS [--thumbnails] [--keep=N] [--spill=DIR] < list-of-photos
//
// Each synthetic image is a random crop of a random photograph of the list
// (as pair-throughput makes them), signed from its 64x64 copy. The run's
// per-image store is filled as the worker fills it: the packed copy, the
// structure sketch and, with --thumbnails, the thumbnail cell
// of a 116-pixel copy of the crop (with --spill, kept as a run keeps them
// beside the signature cache in DIR). The photographs are then released, the
// peak resident size is reset, and the pair phase runs as in a comparison run
// (index, blocks of 128 sources over THREADS threads; pairs kept at N percent
// as the command line keeps them, default none as in the window). Reported:
// seconds to sign and to compare, the resident size after the store was
// filled, and the peak during the pair phase.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProcStatus.h"
#include "engine/MatchEngine.h"
#include "engine/PairKernel.h"
#include "engine/Signature.h"
#include "engine/Structure.h"
#include "engine/ThumbnailStore.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"

using namespace tessara;

namespace {

using bench::StatusMiB;

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Nearest-neighbour samples of a crop of src into out (width x height).
void Crop(const PixelImage& src, int x0, int y0, int cw, int ch, PixelImage& out, int width, int height) {
    if (out.width != width || out.height != height || !out.data) out.Allocate(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(out, x, y, GetPixel(src, x0 + x * cw / width, y0 + y * ch / height));
}

struct Made {
    std::vector<std::uint32_t> row = std::vector<std::uint32_t>(kSignatureCounters);
    StructureSketch sketch;
    ThumbnailStore::Encoded thumbnail;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: run-memory COUNT THREADS [--thumbnails] [--keep=N] [--spill=DIR] < photos\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int threads = std::max(1, std::atoi(argv[2]));
    bool thumbnails = false;
    int keep = 0;
    std::string spill;
    for (int a = 3; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--thumbnails") thumbnails = true;
        else if (arg.rfind("--keep=", 0) == 0) keep = std::atoi(arg.c_str() + 7);
        else if (arg.rfind("--spill=", 0) == 0) spill = arg.substr(8);
    }

    const double startMiB = StatusMiB("VmRSS");
    std::vector<PixelImage> photos;
    {
        CImageTool tool(std::vector<std::string>{});
        for (std::string line; std::getline(std::cin, line) && photos.size() < 400;) {
            PixelImage img;
            if (!line.empty() && tool.DecodeJpeg(line, img)) photos.push_back(std::move(img));
        }
    }
    if (photos.empty()) {
        std::fprintf(stderr, "no photographs decoded\n");
        return 1;
    }

    // The run's store, as the worker keeps it.
    PackedSignatures packed;
    packed.Reset(n);
    std::vector<PreparedSketch> sketches;
    sketches.reserve(static_cast<std::size_t>(n));
    ThumbnailStore store;
    // As a run keeps them: 256 MiB in memory, the rest in a file in DIR.
    if (!spill.empty()) store.SpillTo(spill, CMatchEngine().m_thumbnailMemory);

    // Made on THREADS threads in batches, stored in image order.
    const auto signStart = std::chrono::steady_clock::now();
    constexpr int kBatch = 4096;
    std::vector<Made> made(kBatch);
    for (int b0 = 0; b0 < n; b0 += kBatch) {
        const int b1 = std::min(n, b0 + kBatch);
        std::atomic<int> next{b0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                SignatureBuilder builder;
                PixelImage cell;
                for (int k; (k = next++) < b1;) {
                    std::mt19937 rnd(static_cast<unsigned>(k) * 2654435761u + 12345u);
                    const PixelImage& src = photos[rnd() % photos.size()];
                    const int cw = std::max(1, static_cast<int>(src.width * (0.35 + 0.65 * (rnd() % 1000) / 1000.0)));
                    const int ch = std::max(1, static_cast<int>(src.height * (0.35 + 0.65 * (rnd() % 1000) / 1000.0)));
                    const int x0 = static_cast<int>(rnd() % static_cast<unsigned>(src.width - cw + 1));
                    const int y0 = static_cast<int>(rnd() % static_cast<unsigned>(src.height - ch + 1));
                    Made& m = made[static_cast<std::size_t>(k - b0)];
                    Crop(src, x0, y0, cw, ch, builder.WorkingImage(), kWorkSize, kWorkSize);
                    std::fill(m.row.begin(), m.row.end(), 0u);
                    builder.BuildFromWorkingImage(false, m.row.data());
                    m.sketch = MakeSketch(builder.WorkingImage());
                    if (thumbnails) {
                        const int side = 116;
                        const int w = cw >= ch ? side : std::max(1, side * cw / ch);
                        const int h = cw >= ch ? std::max(1, side * ch / cw) : side;
                        Crop(src, x0, y0, cw, ch, cell, w, h);
                        m.thumbnail = ThumbnailStore::Encode(cell);
                    }
                }
            });
        for (std::thread& t : pool) t.join();
        for (int k = b0; k < b1; ++k) {
            Made& m = made[static_cast<std::size_t>(k - b0)];
            packed.Set(k, m.row.data());
            sketches.emplace_back(m.sketch);
            if (thumbnails) store.Append(m.thumbnail);
        }
    }
    const double signSeconds = Seconds(signStart);
    std::vector<Made>().swap(made);
    std::vector<PixelImage>().swap(photos);
    ::malloc_trim(0);
    const double storedMiB = StatusMiB("VmRSS");
    ResetPeak();

    // The pair phase of a comparison run.
    const auto pairStart = std::chrono::steady_clock::now();
    packed.BuildIndex(n);
    constexpr int kBlock = 128;
    const int blocks = (n + kBlock - 1) / kBlock;
    const int keepBelow = keep > 0 ? ThresholdDistance(keep) : 0;
    std::vector<int> best(static_cast<std::size_t>(n), INT_MAX);
    std::vector<std::vector<PairHit>> hits(keepBelow > 0 ? static_cast<std::size_t>(n) : 0);
    std::atomic<int> nextBlock{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int b; (b = nextBlock++) < blocks;) {
                const int begin = b * kBlock, end = std::min(n, begin + kBlock);
                MinDistances(packed, n, begin, end, best.data() + begin, kZeroRateDistance, keepBelow,
                             keepBelow > 0 ? hits.data() + begin : nullptr);
            }
        });
    for (std::thread& t : pool) t.join();
    const double pairSeconds = Seconds(pairStart);
    std::size_t kept = 0;
    for (const auto& h : hits) kept += h.size();
    int rated = 0;
    for (int v : best) rated += MatchRate(v) > 0;

    std::printf("images\t%d\nthreads\t%d\nkernel\t%s\nthumbnails\t%s\n", n, threads, PairKernelName(),
                thumbnails ? "yes" : "no");
    std::printf("sign_seconds\t%.2f\npair_seconds\t%.2f\n", signSeconds, pairSeconds);
    std::printf("rss_start_MiB\t%.1f\nrss_stored_MiB\t%.1f\npeak_pair_phase_MiB\t%.1f\n", startMiB, storedMiB,
                StatusMiB("VmHWM"));
    std::printf("store_bytes_per_image\t%.0f\n", (storedMiB - startMiB) * 1048576.0 / n);
    std::printf("thumbnail_store_bytes_in_memory\t%zu\nthumbnail_store_bytes_in_file\t%zu\n", store.MemoryBytes(),
                store.SpilledBytes());
    std::printf("kept_pairs\t%zu\nsources_with_nonzero_best_rate\t%d\n", kept, rated);
    return 0;
}
