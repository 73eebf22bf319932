// SPDX-License-Identifier: MIT
// What the comparison phase of a normal run leaves, kept between runs in the
// signature cache's file, and the key it is kept under: everything the phase
// depends on. The key lists the input files in order, each with its path and
// what stat says of it (device, inode, size, modification and change times in
// ns, mode), with the signature kind (shape features, the plug-in set), the
// keep threshold and the format numbers of signatures, sketches and results.
// Any difference means the phase is computed again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/MatchEngine.h"

namespace tessara {

// Bumped whenever the comparison phase or this encoding changes.
constexpr int kRunResultFormat = 1;

// An input file as stat (following links) sees it.
struct RunFileStat {
    bool exists = false;  // false: there is no such file (ENOENT)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint32_t mode = 0;
    bool operator==(const RunFileStat&) const = default;
};

struct RunKeyParts {
    int shape = 0;
    std::uint64_t plugins = 0;  // the plug-in set's fingerprint
    int keepThreshold = 0;
};

// The key of a run over files, and each file's stat (false when a file
// cannot be told apart from its changed self: stat fails other than for a
// missing file, or it is no regular file). settled is false when a file was
// modified after settledBefore (ns), so that it may change again within the
// same time stamp: its result is not to be stored. (The change time is in the
// key: a file given an old modification time after a write, or another mode,
// has another key.)
// The files are looked at on up to threads threads, unless given holds the
// stat of each.
bool MakeRunKey(const std::vector<std::string>& files, const RunKeyParts& parts, std::int64_t settledBefore, int threads,
                std::string& key, std::vector<RunFileStat>& stats, bool& settled,
                const std::vector<struct stat>* given = nullptr);

// The parts of MakeRunKey: each file's stat (false as there), and the key of
// the files with those stats.
bool StatRunFiles(const std::vector<std::string>& files, int threads, std::vector<RunFileStat>& stats,
                  const std::vector<struct stat>* given = nullptr);
std::string RunKeyOf(const std::vector<std::string>& files, const RunKeyParts& parts,
                     const std::vector<RunFileStat>& stats, std::int64_t settledBefore, bool& settled);
// Whether each file's stat now is the one in stats (StatRunFiles before), on
// up to threads threads; false also when a file cannot be told apart.
bool RunFilesUnchanged(const std::vector<std::string>& files, const std::vector<RunFileStat>& stats, int threads);

// Per input file: not opened, opened but not decoded, decoded.
enum RunFileState : std::uint8_t { kFileNotOpened = 0, kFileNotDecoded = 1, kFileDecoded = 2 };

struct RunResult {
    std::vector<std::uint8_t> states;             // one per input file
    std::vector<std::int64_t> pixels;             // one per decoded image
    std::vector<int> bestRates;                   // one per decoded image
    int keptThreshold = 0;                        // 0: no pairs kept
    std::vector<std::vector<CCandidate>> kept;    // one per decoded image when keptThreshold > 0
    bool operator==(const RunResult&) const;
};

std::string EncodeRunResult(const RunResult& result);
// False when the bytes are not exactly one consistent result. The pairs are
// read on up to threads threads.
bool DecodeRunResult(const std::string& bytes, RunResult& result, int threads = 1);

}  // namespace tessara
