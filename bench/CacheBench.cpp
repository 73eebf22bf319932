// SPDX-License-Identifier: MIT
// The signature cache on the JPEG files of one folder: the same engine run
// without the cache, with a new cache (cold) and twice with the filled one
// (warm), each timed per phase (examining the files, comparing the pairs),
// and the cache file's size per image.
// Usage: cache-bench FOLDER THREADS WORK_DIR [thumbnails]   (WORK_DIR/cache is replaced)
// With "thumbnails" the runs make thumbnails, as the window's do, and keep them.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/MatchEngine.h"
#include "engine/SignatureCache.h"
#include "shell/FolderWalk.h"

namespace {

using namespace tessara;
using Clock = std::chrono::steady_clock;

class Timer : public MessageTarget {
public:
    long Send(unsigned message, void*, void* lParam) override {
        if (message == kMsgWorkerStatus && *static_cast<int*>(lParam) == kStatusComparing) comparing = Clock::now();
        return 0;
    }
    Clock::time_point comparing;
};

struct Times {
    double examine, compare, total;
};

Times Run(const std::vector<std::string>& files, int threads, const std::string& cache, bool thumbnails, int& decoded) {
    CMatchEngine engine;
    Timer timer;
    engine.m_hTarget = &timer;
    engine.m_inputFiles = files;
    engine.m_threads = threads;
    engine.m_normalThumbnails = thumbnails ? 1 : 0;
    engine.m_requestedKeepThreshold = 80;
    engine.m_cacheFolder = cache;
    const auto start = Clock::now();
    engine.RunComparison();
    const auto end = Clock::now();
    decoded = engine.m_decodedCount;
    if (!engine.m_cacheWarning.empty()) std::fprintf(stderr, "warning: %s\n", engine.m_cacheWarning.c_str());
    auto s = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    return {s(timer.comparing - start), s(end - timer.comparing), s(end - start)};
}

std::uintmax_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "thumbnails")) {
        std::fputs("usage: cache-bench FOLDER THREADS WORK_DIR [thumbnails]\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const int threads = std::atoi(argv[2]);
    const std::string cache = std::string(argv[3]) + "/cache";
    const bool thumbnails = argc == 5;
    std::filesystem::remove_all(cache);

    std::vector<std::string> files;
    FileCollector collector;
    WalkOptions walk;
    collector.AddFolder(files, folder, walk);

    std::printf("files\t%zu\tthreads\t%d\tthumbnails\t%d\n", files.size(), threads, thumbnails ? 1 : 0);
    std::printf("run\texamine_s\tcompare_s\ttotal_s\tdecoded\n");
    const struct {
        const char* name;
        const std::string* cache;
    } runs[] = {{"no-cache", nullptr}, {"cold", &cache}, {"warm", &cache}, {"warm", &cache}};
    for (const auto& r : runs) {
        int decoded = 0;
        const Times t = Run(files, threads, r.cache ? *r.cache : std::string(), thumbnails, decoded);
        std::printf("%s\t%.3f\t%.3f\t%.3f\t%d\n", r.name, t.examine, t.compare, t.total, decoded);
    }
    const std::string db = cache + "/" + SignatureCache::kFileName;
    const std::uintmax_t bytes = SizeOf(db) + SizeOf(db + "-wal");
    SignatureCache store(cache);
    const std::int64_t entries = store.Open() ? store.EntryCount() : 0;
    std::printf("cache_bytes\t%ju\tentries\t%lld\tbytes_per_entry\t%.0f\n", bytes, static_cast<long long>(entries),
                entries > 0 ? static_cast<double>(bytes) / static_cast<double>(entries) : 0.0);
    return 0;
}
