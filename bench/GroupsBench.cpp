// SPDX-License-Identifier: MIT
// Time of building the groups of a run, beside the run itself, for each keep
// policy; and a check on the corpus that every member reaches the threshold
// with its keeper as source and that no image is in two groups.
// Usage: groups-bench FOLDER [THREADS] [THRESHOLD] [KEPT]
// KEPT 0: the run keeps no pairs, as the window's, so each row is computed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Groups.h"
#include "engine/Signature.h"
#include "shell/FolderWalk.h"

using namespace tessara;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: groups-bench FOLDER [THREADS] [THRESHOLD] [KEPT]\n", stderr);
        return 2;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    const int threshold = argc > 3 ? std::atoi(argv[3]) : 80;
    const bool kept = argc > 4 ? std::atoi(argv[4]) != 0 : true;
    CMatchEngine engine;
    FileCollector collector;
    WalkOptions walk;
    collector.AddFolder(engine.m_inputFiles, argv[1], walk);
    engine.m_threads = threads;
    engine.m_normalThumbnails = 0;
    engine.m_requestedKeepThreshold = kept ? threshold : 0;
    auto start = std::chrono::steady_clock::now();
    if (engine.RunComparison() != 1) return 1;
    std::printf("images\t%d\tthreads\t%d\tthreshold\t%d\trun\t%.2f s\n", engine.m_decodedCount, engine.ThreadCount(),
                threshold, Seconds(start));
    bool ok = true;
    for (KeepPolicy policy : {KeepPolicy::Largest, KeepPolicy::Newest, KeepPolicy::Oldest, KeepPolicy::First}) {
        GroupOptions options;
        options.threshold = threshold;
        options.keep = policy;
        start = std::chrono::steady_clock::now();
        const std::vector<ImageGroup> groups = BuildGroups(engine, options);
        const double took = Seconds(start);
        std::vector<char> seen(static_cast<std::size_t>(engine.m_decodedCount), 0);
        std::size_t members = 0;
        for (const ImageGroup& g : groups) {
            ok = ok && !seen[static_cast<std::size_t>(g.keeper)]++;
            for (const GroupMember& m : g.members) {
                ++members;
                ok = ok && !seen[static_cast<std::size_t>(m.index)]++;
                ok = ok && m.rate == engine.Rate(g.keeper, m.index) && ReachesThreshold(m.rate, threshold);
            }
        }
        std::printf("%s\tgroups\t%zu\tduplicates\t%zu\tbuild\t%.3f s\n", KeepPolicyName(policy), groups.size(), members,
                    took);
        start = std::chrono::steady_clock::now();
        const std::size_t verified = BuildVerifiedGroups(engine, options).size();
        std::printf("%s\tverified groups\t%zu\tbuild\t%.3f s\n", KeepPolicyName(policy), verified, Seconds(start));
    }
    std::printf("check\t%s\n", ok ? "every member reaches the threshold against its keeper; no image twice" : "FAILED");
    return ok ? 0 : 1;
}
