// SPDX-License-Identifier: MIT
// What a run holds with the signature cache and without it, phase by phase.
// Usage: cache-memory FOLDER THREADS WORK_DIR [THRESHOLD]   (WORK_DIR/cache is replaced)
//
// The JPEG files of FOLDER are compared (pairs kept at THRESHOLD, default 80,
// as `compare` keeps them) without the cache, with a new one (cold) and with
// the filled one (warm), each run in a child process of its own so that none
// inherits another's heap. Reported per run, in MiB: the resident size when
// the first file is taken, at the end of the examining phase (the first
// comparing message) with the peak until then, and the peak of the whole run
// (the pair phase and what the cache stores after it); the largest size the
// cache's write-ahead log reached, looked at every 256 messages; and the
// seconds of each phase.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ProcStatus.h"
#include "engine/MatchEngine.h"
#include "engine/SignatureCache.h"
#include "shell/FolderWalk.h"

namespace {

using namespace tessara;
using Clock = std::chrono::steady_clock;

using bench::StatusMiB;

long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

class Sampler : public MessageTarget {
public:
    explicit Sampler(std::string wal) : m_wal(std::move(wal)) {}
    long Send(unsigned message, void*, void* lParam) override {
        Note(message, message == kMsgWorkerStatus ? *static_cast<int*>(lParam) : 0);
        return 0;
    }
    void Post(unsigned message, const std::string&, int value) override { Note(message, value); }

    double firstRss = -1, examinedRss = -1, examinedPeak = -1;
    long long walBytes = 0;
    Clock::time_point comparing;

private:
    void Note(unsigned message, int value) {
        if (firstRss < 0) firstRss = StatusMiB("VmRSS");
        if (message == kMsgWorkerStatus && value == kStatusComparing && examinedRss < 0) {
            comparing = Clock::now();
            examinedRss = StatusMiB("VmRSS");
            examinedPeak = StatusMiB("VmHWM");
        }
        if (!m_wal.empty() && ++m_messages % 256 == 0) walBytes = std::max(walBytes, SizeOf(m_wal));
    }
    std::string m_wal;
    long m_messages = 0;
};

// One run in this process; its figures on stdout.
void Run(const char* name, const std::vector<std::string>& files, int threads, int threshold, const std::string& cache) {
    CMatchEngine engine;
    Sampler sampler(cache.empty() ? std::string() : cache + "/" + SignatureCache::kFileName + "-wal");
    engine.m_hTarget = &sampler;
    engine.m_inputFiles = files;
    engine.m_threads = threads;
    engine.m_normalThumbnails = 0;
    engine.m_requestedKeepThreshold = threshold;
    engine.m_resultOnly = 1;
    engine.m_cacheFolder = cache;
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here
    const auto start = Clock::now();
    engine.RunComparison();
    const auto end = Clock::now();
    if (!engine.m_cacheWarning.empty()) std::fprintf(stderr, "warning: %s\n", engine.m_cacheWarning.c_str());
    auto s = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const bool compared = sampler.examinedRss >= 0;
    std::printf("%s\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.3f\t%.3f\n", name, sampler.firstRss, sampler.examinedRss,
                sampler.examinedPeak, StatusMiB("VmHWM"), static_cast<double>(sampler.walBytes) / 1048576.0,
                compared ? s(sampler.comparing - start) : s(end - start), compared ? s(end - sampler.comparing) : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: cache-memory FOLDER THREADS WORK_DIR [THRESHOLD]\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const int threads = std::atoi(argv[2]);
    const std::string cache = std::string(argv[3]) + "/cache";
    const int threshold = argc == 5 ? std::atoi(argv[4]) : 80;
    std::filesystem::remove_all(cache);

    std::vector<std::string> files;
    FileCollector collector;
    WalkOptions walk;
    collector.AddFolder(files, folder, walk);

    std::printf("files\t%zu\tthreads\t%d\tthreshold\t%d\n", files.size(), threads, threshold);
    std::printf("run\tfirst_MiB\texamined_MiB\texamine_peak_MiB\trun_peak_MiB\twal_max_MiB\texamine_s\tcompare_s\n");
    std::fflush(stdout);
    const struct {
        const char* name;
        bool cached;
    } runs[] = {{"no-cache", false}, {"cold", true}, {"warm", true}};
    for (const auto& r : runs) {
        const pid_t child = ::fork();
        if (child == 0) {
            Run(r.name, files, threads, threshold, r.cached ? cache : std::string());
            std::_Exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "cache-memory: the %s run failed\n", r.name);
            return 1;
        }
    }
    return 0;
}
