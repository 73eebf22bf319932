// SPDX-License-Identifier: MIT
// What the decoding threads do for each picture once its 64x64 working image
// is there: the signature, the structure sketch, and the packing of the
// signature for the pair phase.
//
// The working images come from photographs when TESSARA_BENCH_PHOTOS names a
// folder of JPEG files (up to 256 of them, decoded and resampled as a
// comparison run does), else from made-up pictures with smooth areas, flat
// areas and noise. Each iteration is one picture; the set is cycled through.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/PairKernel.h"
#include "engine/Signature.h"
#include "engine/Structure.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"

namespace {

using namespace tessara;

using WorkingPixels = std::vector<std::uint8_t>;  // 64 x 64 x BGR, no padding

std::vector<WorkingPixels> PhotoPictures(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::vector<WorkingPixels> out;
    CImageTool tool(std::vector<std::string>{});
    PixelImage work(kWorkSize, kWorkSize);
    work.Allocate(kWorkSize, kWorkSize, 0);
    for (const std::string& name : names) {
        if (out.size() == 256) break;
        PixelImage img;
        if (tool.DecodeJpeg(folder + "/" + name, img) != 1) continue;
        Resample(img, work);
        out.emplace_back(work.data, work.data + kWorkSize * kWorkSize * 3);
    }
    return out;
}

// Gradients with flat patches and a little noise, in a few levels of detail.
std::vector<WorkingPixels> MadeUpPictures() {
    std::vector<WorkingPixels> out;
    std::mt19937 rnd(5);
    for (int k = 0; k < 64; ++k) {
        WorkingPixels px(kWorkSize * kWorkSize * 3);
        const int noise = 1 + k % 8, flat = k % 3;
        for (int y = 0; y < kWorkSize; ++y)
            for (int x = 0; x < kWorkSize; ++x)
                for (int c = 0; c < 3; ++c) {
                    int v = (x * (c + 1) + y * (3 - c) + k * 17) % 256;
                    if (flat && x < 24 && y < 40) v = 40 * flat + c;
                    else v += static_cast<int>(rnd() % static_cast<unsigned>(noise));
                    px[static_cast<std::size_t>((y * kWorkSize + x) * 3 + c)] = static_cast<std::uint8_t>(std::min(v, 255));
                }
        out.push_back(std::move(px));
    }
    return out;
}

const std::vector<WorkingPixels>& Pictures() {
    static const std::vector<WorkingPixels> pictures = [] {
        const char* folder = std::getenv("TESSARA_BENCH_PHOTOS");
        std::vector<WorkingPixels> p = folder ? PhotoPictures(folder) : std::vector<WorkingPixels>{};
        return p.empty() ? MadeUpPictures() : p;
    }();
    return pictures;
}

// 0: the signature only; 1: signature and sketch; 2: signature, sketch and packing.
void BM_PerPicture(benchmark::State& state, bool shape) {
    const std::vector<WorkingPixels>& pictures = Pictures();
    const int what = static_cast<int>(state.range(0));
    SignatureBuilder builder;
    std::vector<std::uint32_t> row(kSignatureCounters);
    PackedSignatures packed;
    packed.Reset(static_cast<int>(pictures.size()));
    std::size_t k = 0;
    for (auto _ : state) {
        std::memcpy(builder.WorkingImage().data, pictures[k].data(), pictures[k].size());
        std::fill(row.begin(), row.end(), 0);
        builder.BuildFromWorkingImage(shape, row.data());
        benchmark::DoNotOptimize(row.data());
        if (what >= 1) {
            StructureSketch sketch = MakeSketch(builder.Plane(0), builder.Plane(1), builder.Plane(2));
            benchmark::DoNotOptimize(&sketch);
        }
        if (what >= 2) packed.Set(static_cast<int>(k), row.data());
        k = k + 1 == pictures.size() ? 0 : k + 1;
    }
    state.SetLabel(std::to_string(pictures.size()) + " pictures");
}

void BM_PerPicture(benchmark::State& state) { BM_PerPicture(state, false); }
void BM_PerPictureShape(benchmark::State& state) { BM_PerPicture(state, true); }
BENCHMARK(BM_PerPicture)->Arg(0)->Arg(1)->Arg(2)->ArgName("parts");
BENCHMARK(BM_PerPictureShape)->Arg(0)->Arg(1)->Arg(2)->ArgName("parts");

}  // namespace

BENCHMARK_MAIN();
