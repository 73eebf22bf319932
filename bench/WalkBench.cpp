// SPDX-License-Identifier: MIT
// Folder walk over a tree of 50,000 files in 250 folders (two levels), with
// the file system's caches warm: all files, the jpg filter, and five
// overlapping registrations of the same tree into one list.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/FolderWalk.h"

namespace {

// The tree, made on first use and removed at exit.
struct TreeFolder {
    std::string path;
    TreeFolder() {
        path = (std::filesystem::temp_directory_path() / "tessara-walk-XXXXXX").string();
        if (!::mkdtemp(path.data())) std::abort();
        for (int a = 0; a < 25; ++a) {
            const std::string outer = path + "/album" + std::to_string(a);
            ::mkdir(outer.c_str(), 0755);
            for (int b = 0; b < 10; ++b) {
                const std::string inner = outer + "/roll" + std::to_string(b);
                ::mkdir(inner.c_str(), 0755);
                for (int f = 0; f < 200; ++f) {
                    const std::string name = inner + "/IMG_" + std::to_string(f) + (f % 4 ? ".jpg" : ".png");
                    ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
                }
            }
        }
    }
    ~TreeFolder() { std::filesystem::remove_all(path); }
};

const std::string& Tree() {
    static const TreeFolder tree;
    return tree.path;
}

void WalkAll(benchmark::State& state) {
    const std::string& root = Tree();
    for (auto _ : state) {
        std::vector<std::string> list;
        benchmark::DoNotOptimize(tessara::CollectFiles(list, root, 1));
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(WalkAll)->Unit(benchmark::kMillisecond);

void WalkJpg(benchmark::State& state) {
    const std::string& root = Tree();
    for (auto _ : state) {
        std::vector<std::string> list;
        benchmark::DoNotOptimize(tessara::CollectFilesWithExtension(list, root, "jpg", 1));
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(WalkJpg)->Unit(benchmark::kMillisecond);

// The same tree five times into one list, as a window's folder list does.
void WalkFiveRegistrations(benchmark::State& state) {
    const std::string& root = Tree();
    for (auto _ : state) {
        tessara::FileCollector collector;
        tessara::WalkOptions options;
        options.recurse = 1;
        std::vector<std::string> list;
        for (int k = 0; k < 5; ++k) collector.AddFolder(list, root, options);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * 5 * 50000);
}
BENCHMARK(WalkFiveRegistrations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
