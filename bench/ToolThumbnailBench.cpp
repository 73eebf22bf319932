// SPDX-License-Identifier: MIT
// Thumbnail cells of the tool windows' result lists: the sampled JPEG path
// (what the windows use) against a full decode with DrawThumbnail, per file.
//   bench_tool_thumbnails [folder]   (default /usr/share/backgrounds/mate)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ThumbnailStore.h"
#include "imageio/ImageTool.h"
#include "similar/ToolThumbnail.h"

namespace {

// Times two ways of making a thumbnail cell over the same JPEG files. Collect fills the list
// behind Files() before the benchmarks run; both then take one file per iteration and start again
// at the end of the list, so the time is a mean over the files visited.
std::vector<std::string>& Files() {
    static std::vector<std::string> files;
    return files;
}

void Collect(const std::string& folder) {
    std::error_code ec;
    // The error code ends the walk quietly, keeping what was found so far. The extension is
    // compared exactly, so .JPG is not collected.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".jpg") Files().push_back(it->path().string());
}

void BM_SampledCell(benchmark::State& state) {
    // No plug-in folders are given, as the files are all JPEGs.
    tessara::CImageTool tool(std::vector<std::string>{});
    tessara::CToolThumbnailer thumbnailer(tool);
    std::size_t k = 0, bytes = 0;
    for (auto _ : state) {
        tessara::ThumbnailStore::Encoded out;
        benchmark::DoNotOptimize(thumbnailer.Make(Files()[k++ % Files().size()], out));
        bytes += out.size();
    }
    // The mean size of an encoded cell in bytes.
    state.counters["cell_bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

void BM_FullDecodeCell(benchmark::State& state) {
    tessara::CImageTool tool(std::vector<std::string>{});
    tessara::PixelImage image(100, 100, 24);
    std::size_t k = 0;
    for (auto _ : state) {
        if (tool.DecodeJpeg(Files()[k++ % Files().size()], image) == 1)
            benchmark::DoNotOptimize(tessara::ThumbnailStore::Encode(image));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SampledCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeCell)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect(argc > 1 ? argv[1] : "/usr/share/backgrounds/mate");
    // With an empty list the index k++ % Files().size() would divide by zero.
    if (Files().empty()) return 0;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
