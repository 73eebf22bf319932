// SPDX-License-Identifier: MIT
// Signature of one image, and pair distances: single pairs and the blocked
// all-pairs minimum the comparison phase runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/PairKernel.h"
#include "engine/Signature.h"
#include "engine/Structure.h"

namespace {

using namespace tessara;

PixelImage NoiseImage(int w, int h, unsigned seed) {
    PixelImage img;
    img.Allocate(w, h, (w * 3 + 3) / 4 * 4 - w * 3);
    std::mt19937 rnd(seed);
    for (int i = 0; i < img.size; ++i) img.data[i] = static_cast<std::uint8_t>(rnd() % 64 + 96);
    return img;
}

void BM_Signature64(benchmark::State& state) {
    PixelImage img = NoiseImage(64, 64, 1);
    SignatureBuilder builder;
    std::vector<std::uint32_t> row(kSignatureCounters);
    const bool shape = state.range(0) == 1;
    for (auto _ : state) {
        std::fill(row.begin(), row.end(), 0);
        builder.Build(img, shape, row.data());
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_Signature64)->Arg(0)->Arg(1)->ArgName("shape");

// The same from the working image, as the JPEG path hands it over (no resampling).
void BM_SignatureFromWorkingImage(benchmark::State& state) {
    PixelImage img = NoiseImage(64, 64, 1);
    SignatureBuilder builder;
    std::memcpy(builder.WorkingImage().data, img.data, static_cast<std::size_t>(img.size));
    std::vector<std::uint32_t> row(kSignatureCounters);
    const bool shape = state.range(0) == 1;
    for (auto _ : state) {
        std::fill(row.begin(), row.end(), 0);
        builder.BuildFromWorkingImage(shape, row.data());
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_SignatureFromWorkingImage)->Arg(0)->Arg(1)->ArgName("shape");

// The structure sketch of a working image, and the two checks of one pair.
void BM_Sketch(benchmark::State& state) {
    PixelImage img = NoiseImage(64, 64, 1);
    img.pad = 0;
    for (auto _ : state) {
        PreparedSketch sketch(img);
        benchmark::DoNotOptimize(&sketch);
    }
}
BENCHMARK(BM_Sketch);

// 0: SameLayout of two different pictures; 1: SamePicture of two different
// pictures (settled by the coarse bound); 2: SamePicture of a picture and a
// brighter copy (every plane correlated).
void BM_SketchCheck(benchmark::State& state) {
    auto picture = [](unsigned seed, double gain) {
        PixelImage img = NoiseImage(64, 64, seed);
        img.pad = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64 * 3; ++x) {
                std::uint8_t& v = img.data[y * 64 * 3 + x];
                v = static_cast<std::uint8_t>(std::min(255.0, ((seed % 2 ? y : x) * 2 + v / 4) * gain));
            }
        return PreparedSketch(img);
    };
    const PreparedSketch a = picture(1, 1.0), other = picture(2, 1.0), brighter = picture(1, 1.05);
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(which == 0 ? SameLayout(a, other) : SamePicture(a, which == 1 ? other : brighter));
}
BENCHMARK(BM_SketchCheck)->Arg(0)->Arg(1)->Arg(2)->ArgName("case");

// Signatures shaped like those of photographs: colour mass spread over a few
// dozen bins of each plane, totals between 4 x 3969 and 16 x 3969.
PackedSignatures MakeSignatures(int n) {
    std::mt19937 rnd(5);
    PackedSignatures s;
    s.Reset(n);
    std::vector<std::uint32_t> row(kSignatureCounters);
    for (int k = 0; k < n; ++k) {
        std::fill(row.begin(), row.end(), 0);
        for (int p = 0; p < 3; ++p) {
            const int centre = static_cast<int>(rnd() % 48) + 8;
            for (int w = 0; w < 3969; ++w) {
                const int bin = std::clamp(centre + static_cast<int>(rnd() % 17) - 8, 0, 63);
                row[p * 256 + bin] += 4 + (rnd() % 4 == 0 ? 6 : 0);
            }
        }
        s.Set(k, row.data());
    }
    s.Group();
    return s;
}

// Selects the instruction-set path of that number (best first); false when
// this machine has fewer.
bool SelectPath(benchmark::State& state, std::int64_t path) {
    const std::vector<std::string> paths = PairKernelPaths();
    if (path >= static_cast<std::int64_t>(paths.size())) {
        state.SkipWithError("no such kernel path on this machine");
        return false;
    }
    return SelectPairKernel(paths[static_cast<std::size_t>(path)]);
}

void BM_PairDistance(benchmark::State& state) {
    if (!SelectPath(state, state.range(0))) return;
    const int n = 256;
    PackedSignatures s = MakeSignatures(n);
    int i = 0, j = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PackedPairDistance(s, i, j));
        if (++j == n) j = 0, i = (i + 1) % n;
    }
    state.SetLabel(PairKernelName());
    SelectPairKernel("");
}
BENCHMARK(BM_PairDistance)->DenseRange(0, 2)->ArgName("path");

void BM_MinDistances(benchmark::State& state) {
    if (!SelectPath(state, state.range(1))) return;
    const int n = static_cast<int>(state.range(0));
    PackedSignatures s = MakeSignatures(n);
    std::vector<int> out(static_cast<std::size_t>(n));
    for (auto _ : state) {
        MinDistances(s, n, 0, n, out.data(), kZeroRateDistance);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(n) * (n - 1), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(PairKernelName());
    SelectPairKernel("");
}
BENCHMARK(BM_MinDistances)->ArgsProduct({{2000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
