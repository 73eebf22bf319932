// SPDX-License-Identifier: MIT
// The pair phase of a comparison run alone, on the signatures of real files.
//
// Usage: pair-phase [--shape] [-t N] [-j THREADS] [-r REPEATS] [--kernel K] SOURCE
//
// SOURCE is a folder (its JPEG files decoded once, as `tessara-cli compare`
// walks and signs them) or a signature table written by `tessara-cli sign`.
// The phase then runs REPEATS times as a comparison run runs it: the index
// built, blocks of 128 sources (those of each chunk of 4,096 in the group
// order) claimed in order by THREADS threads, each
// source's best distance below the zero-rate distance and its pairs at the
// keep threshold N (default 80). Prints per repeat the wall time, the CPU
// time of the process, the pairs per second, and a checksum of the best
// distances and kept pairs (equal on every kernel path), and the wall time
// of the index step alone (the index built and the chunks put in group
// order, before any pair).
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/MatchEngine.h"
#include "engine/PairKernel.h"
#include "engine/Signature.h"
#include "engine/SignatureTable.h"
#include "shell/FolderWalk.h"

using namespace tessara;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

// The signatures of SOURCE, 768 counters an image; false when there are none.
bool LoadSignatures(const std::string& source, bool shape, std::vector<std::uint32_t>& rows) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        std::fprintf(stderr, "cannot read %s\n", source.c_str());
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        SignatureTable table;
        std::string error;
        if (!ReadSignatureTable(source, table, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        rows = std::move(table.signatures);
        return !rows.empty();
    }
    CMatchEngine engine;
    FileCollector collector;
    WalkOptions walk;
    walk.skipTrashAndThumbnails = true;
    walk.threads = 0;
    collector.AddFolder(engine.m_inputFiles, source, walk);
    engine.m_examineOnly = 1;
    engine.m_shapeFeatures = shape ? 1 : 0;
    engine.m_normalThumbnails = 0;
    if (engine.RunComparison() != 1) return false;
    for (int k = 0; k < engine.m_decodedCount; ++k) {
        const SignatureRowData row = engine.SignatureRow(k);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return !rows.empty();
}

struct PhaseResult {
    double wall = 0, cpu = 0, index = 0;
    std::size_t kept = 0;
    std::uint64_t checksum = 0;
};

// One pair phase as ComparePairs runs it.
PhaseResult RunPhase(const std::vector<std::uint32_t>& rows, int n, int threads, int keepBelow) {
    PhaseResult r;
    PackedSignatures packed;
    packed.Reset(n);
    for (int k = 0; k < n; ++k) packed.Set(k, rows.data() + static_cast<std::size_t>(k) * kSignatureCounters);
    constexpr int kBlock = 128, kChunk = 32 * kBlock;
    const int blocks = (n + kBlock - 1) / kBlock;
    std::vector<int> best(static_cast<std::size_t>(n), INT_MAX);
    std::vector<std::vector<PairHit>> hits(static_cast<std::size_t>(n));
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    packed.BuildIndex(n, threads);
    // Blocks of each chunk of sources in the group order, as a run takes them.
    std::vector<int> order(static_cast<std::size_t>(n));
    OrderByGroup(packed, n, kChunk, order.data());
    r.index = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            std::vector<int> out(kBlock);
            std::vector<std::vector<PairHit>> found(kBlock);
            for (int b; (b = next++) < blocks;) {
                const int begin = b * kBlock, end = std::min(n, begin + kBlock);
                const int* sources = order.data() + begin;
                MinDistances(packed, sources, end - begin, out.data(), kZeroRateDistance, keepBelow,
                             keepBelow > 0 ? found.data() : nullptr);
                for (int k = 0; k < end - begin; ++k) {
                    const std::size_t i = static_cast<std::size_t>(sources[k]);
                    best[i] = out[static_cast<std::size_t>(k)];
                    hits[i].swap(found[static_cast<std::size_t>(k)]);
                    found[static_cast<std::size_t>(k)].clear();
                }
            }
        });
    for (auto& t : pool) t.join();
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = CpuSeconds() - cpu0;
    // Best distances at or above the cap differ between paths; their rate (0) does not.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int i = 0; i < n; ++i) {
        mix(static_cast<std::uint64_t>(std::min(best[static_cast<std::size_t>(i)], kZeroRateDistance)));
        for (const PairHit& p : hits[static_cast<std::size_t>(i)]) {
            mix(static_cast<std::uint64_t>(p.index));
            mix(static_cast<std::uint64_t>(p.distance));
        }
        r.kept += hits[static_cast<std::size_t>(i)].size();
    }
    r.checksum = h;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    bool shape = false;
    int threshold = 80, threads = 1, repeats = 5;
    std::string kernel, source;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        auto value = [&] { return a + 1 < argc ? std::atoi(argv[++a]) : -1; };
        if (arg == "--shape") shape = true;
        else if (arg == "-t") threshold = value();
        else if (arg == "-j") threads = value();
        else if (arg == "-r") repeats = value();
        else if (arg == "--kernel" && a + 1 < argc) kernel = argv[++a];
        else source = arg;
    }
    if (source.empty() || threshold < 0 || threshold > 100 || threads < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: pair-phase [--shape] [-t N] [-j THREADS] [-r REPEATS] [--kernel K] FOLDER|TABLE\n");
        return 2;
    }
    if (!kernel.empty() && !SelectPairKernel(kernel)) {
        std::fprintf(stderr, "no kernel path %s on this machine\n", kernel.c_str());
        return 2;
    }
    std::vector<std::uint32_t> rows;
    if (!LoadSignatures(source, shape, rows)) {
        std::fprintf(stderr, "no signatures from %s\n", source.c_str());
        return 1;
    }
    const int n = static_cast<int>(rows.size() / kSignatureCounters);
    const int keepBelow = threshold > 0 ? ThresholdDistance(threshold) : 0;
    const double pairs = static_cast<double>(n) * (n - 1);
    std::printf("images\t%d\nkernel\t%s\nthreads\t%d\nthreshold\t%d\n", n, PairKernelName(), threads, threshold);
    std::printf("run\twall_s\tcpu_s\tMpairs/s\tMpairs/cpu_s\tkept\tchecksum\tindex_ms\n");
    double bestWall = 1e30, bestCpu = 1e30, bestIndex = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const PhaseResult p = RunPhase(rows, n, threads, keepBelow);
        bestWall = std::min(bestWall, p.wall);
        bestCpu = std::min(bestCpu, p.cpu);
        bestIndex = std::min(bestIndex, p.index);
        std::printf("%d\t%.3f\t%.3f\t%.1f\t%.1f\t%zu\t%016llx\t%.2f\n", r, p.wall, p.cpu, pairs / p.wall / 1e6,
                    pairs / p.cpu / 1e6, p.kept, static_cast<unsigned long long>(p.checksum), p.index * 1e3);
    }
    std::printf("best\t%.3f\t%.3f\t%.1f\t%.1f\t\t\t%.2f\n", bestWall, bestCpu, pairs / bestWall / 1e6,
                pairs / bestCpu / 1e6, bestIndex * 1e3);
    return 0;
}
