// SPDX-License-Identifier: MIT
// tessara-cli list / pairs / merge: a comparison run cut into blocks of the
// input list, for running its parts on many machines.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "engine/MatchEngine.h"
#include "engine/PairKernel.h"
#include "engine/Signature.h"
#include "engine/SignatureTable.h"
#include "platform/Threads.h"

namespace tessara::cli {
namespace {

// Splits a comparison into steps that separate machines can run and joins their results. One
// command prints the ordered input list, one compares two signature tables and writes a partial
// result, and one checks that the partial results cover each pairing of blocks and prints the
// matching pairs. Blocks are identified by their positions in the input list, while signatures and
// hits are numbered by decoded files only; merging converts between the two by adding up the
// decoded counts of the preceding blocks. File names travel only in the results of a block against
// itself, so those are needed for the output.
const std::string kListHelp = std::string(
    "Usage: tessara-cli list [OPTION]... PATH...\n"
    "Prints the files a comparison of PATH... would examine, in its order, one a\n"
    "line (NUL-terminated with -0): each file once, under the first path met.\n") +
    kPathsHelp + std::string(
    "\n") +
    kCommonOptionsHelp + kOutputHelp;

const std::string kPairsHelp = std::string(
    "Usage: tessara-cli pairs [OPTION]... --out FILE A.table B.table\n"
    "Compares every image of signature table A with every image of table B (the\n"
    "same table: with every other image) and writes a partial result FILE: each\n"
    "image's smallest distance to B and the pairs whose rate reaches the\n"
    "threshold. 'merge' turns the results of every ordered pair of blocks into\n"
    "the output of compare.\n"
    "\n"
    "  -o, --out=FILE     the partial result to write\n"
    "  -t, --threshold=N  match threshold in whole percent, 0..100 (default 80)\n"
    "      --shape        the tables hold signatures with the shape features\n") +
    kRunOptionsHelp + kCommonOptionsHelp + kOutputHelp;

const std::string kMergeHelp = std::string(
    "Usage: tessara-cli merge [OPTION]... PARTIAL...\n"
    "Merges the partial results of every ordered pair of blocks of one input list\n"
    "into the output of compare: every pair whose rate reaches the threshold,\n"
    "source, candidate and rate, in image order. A single PARTIAL '-' reads the\n"
    "names from stdin, one a line (NUL-separated with -0).\n"
    "\n") +
    kRunOptionsHelp + kCommonOptionsHelp + kOutputHelp;

// The value lies above the range of a char, so it cannot collide with the letter of a short
// option.
enum BlockKey { kKeyShape = 0x200 };

// Two blocks are the same only if the decoded count agrees too, since image numbers are derived
// from it.
bool SameRange(const BlockRange& a, const BlockRange& b) {
    return a.start == b.start && a.entries == b.entries && a.decoded == b.decoded;
}

// Prints an inclusive range: start 100 and End() 200 give "positions 100..199". The test for 0
// keeps the unsigned subtraction from wrapping.
std::string RangeText(const BlockRange& r) {
    return "positions " + std::to_string(r.start) + ".." + std::to_string(r.End() == 0 ? 0 : r.End() - 1);
}

// Packs the decoded rows of a table.
void Pack(const SignatureTable& table, PackedSignatures& packed) {
    // Files that could not be decoded have no row here, so k counts decoded files and not list
    // positions. The hits use the same numbering.
    const int n = static_cast<int>(table.signatures.size() / kSignatureCounters);
    packed.Reset(n);
    for (int k = 0; k < n; ++k) packed.Set(k, table.signatures.data() + static_cast<std::size_t>(k) * kSignatureCounters);
}

}  // namespace

int RunListCommand(int argc, char** argv) {
    CommonOptions options;
    const int parsed = ParseOptions(argc, argv, kListHelp, "", {}, options, [](int, const char*) { return kExitOk; });
    if (parsed != kExitOk) return parsed;
    if (options.positional.empty()) return Fail(kExitUsage, "list needs at least one FOLDER");
    if (int rc = ReadPathList(options.positional, options); rc != kExitOk) return rc;
    std::vector<std::string> files;
    std::string error;
    FileCollector collector;
    // The whole list is collected before the first line is printed, so a folder error leaves no
    // partial list on the output.
    if (!CollectFolders(options.positional, options, collector, files, error)) return Fail(kExitRunError, error);
    PathList out(options.format, options.null, false);
    for (const std::string& file : files) out.Add(file);
    out.Finish();
    return kExitOk;
}

// Compares one block of sources with one block of candidates. Nothing is written unless all
// sources were finished, so an existing result never stands for an interrupted run.
int RunPairsCommand(int argc, char** argv) {
    CommonOptions common;
    std::string outFile;
    int threshold = 80;
    bool shape = false;
    const std::vector<option> own = {{"threshold", required_argument, nullptr, 't'},
                                     {"shape", no_argument, nullptr, kKeyShape},
                                     {"out", required_argument, nullptr, 'o'}};
    const int parsed = ParseOptions(argc, argv, kPairsHelp, "t:o:", own, common, [&](int key, const char* value) {
        if (key == kKeyShape) shape = true;
        else if (key == 'o') outFile = value;
        else if (!ParseInt(value, threshold) || threshold > 100)
            return Fail(kExitUsage, "--threshold needs a whole percent 0..100, not '" + std::string(value) + "'");
        return kExitOk;
    });
    if (parsed != kExitOk) return parsed;
    if (outFile.empty()) return Fail(kExitUsage, "pairs needs --out FILE");
    if (common.positional.size() != 2) return Fail(kExitUsage, "pairs needs two signature tables, A and B");

    std::string error;
    SignatureTable a, b;
    if (!ReadSignatureTable(common.positional[0], a, error)) return Fail(kExitRunError, error);
    // With the same path twice the table is read once and targets refers to a; b then stays empty
    // and must not be used directly.
    const bool samePath = common.positional[0] == common.positional[1];
    if (!samePath && !ReadSignatureTable(common.positional[1], b, error)) return Fail(kExitRunError, error);
    const SignatureTable& targets = samePath ? a : b;
    const BlockRange ra = a.Range(), rb = targets.Range();
    // Signatures made with and without the shape features are not comparable, so both tables must
    // agree with each other and with the option.
    if (a.shape != shape || targets.shape != shape)
        return Fail(kExitRunError, std::string("the tables were signed ") + (a.shape == targets.shape ? "" : "differently, ") +
                                       (shape ? "without" : "with") + " the shape features; " +
                                       (shape ? "leave out --shape" : "give --shape") + " as when signing");
    // A block meets itself (the same table under two names too) or a block
    // that shares no file with it.
    if (ra.start == rb.start) {
        // Equal starts are accepted only for identical blocks, and the signatures are compared as
        // well, since equal ranges could come from different input lists.
        if (!SameRange(ra, rb) || a.signatures != targets.signatures)
            return Fail(kExitRunError, "the tables overlap: " + RangeText(ra) + " and " + RangeText(rb));
    } else if (ra.start < rb.End() && rb.start < ra.End()) {
        // The ranges are half-open: 0..99 and 100..199 pass because 100 < 100 is false, while
        // 0..149 and 100..199 share positions and end here.
        return Fail(kExitRunError, "the tables overlap: " + RangeText(ra) + " and " + RangeText(rb));
    }

    PartialResult result;
    result.shape = shape;
    result.threshold = threshold;
    result.a = ra;
    result.b = rb;
    // Merge takes the file names from here. Only the block's result against itself carries them,
    // which spares the other results a copy.
    if (result.Diagonal()) result.entries = a.entries;

    PackedSignatures sources, packedTargets;
    // Packing and grouping are complete before any thread starts; the workers only read these
    // stores.
    Pack(targets, packedTargets);
    packedTargets.Group();
    // On the diagonal the sources are the targets, so a second packed copy would only cost memory.
    if (!result.Diagonal()) Pack(a, sources);
    const int n = static_cast<int>(ra.decoded);
    // At threshold 0 every pair is printed: those with a rate above 0 are
    // kept, merge gives the others their 0.
    const int keepBelow = threshold > 0 ? std::min(ThresholdDistance(threshold), kZeroRateDistance) : kZeroRateDistance;
    // INT_MAX means no candidate was met, as for the only image of a block compared with itself.
    // It is neutral when merge takes the minimum over the blocks.
    result.best.assign(static_cast<std::size_t>(n), INT_MAX);
    result.hits.assign(static_cast<std::size_t>(n), {});

    constexpr int kBlock = 128;
    std::atomic<int> next{0};
    auto work = [&] {
        // fetch_add hands each range to exactly one thread. With n = 300 the ranges begin at 0,
        // 128 and 256, the last ends at 300, and the next value, 384, stops the loop. An interrupt
        // is noticed between ranges, not within one.
        for (int begin; (begin = next.fetch_add(kBlock)) < n && InterruptSignal() == 0;) {
            const int end = std::min(n, begin + kBlock);
            // Each range has its own slots in best and hits, so the threads write without a lock.
            // The outer vectors must not be resized while they run.
            int* out = result.best.data() + begin;
            std::vector<PairHit>* keep = result.hits.data() + begin;
            if (result.Diagonal())
                MinDistances(packedTargets, packedTargets.Capacity(), begin, end, out, kZeroRateDistance, keepBelow, keep);
            else
                MinDistances(sources, packedTargets, begin, end, out, kZeroRateDistance, keepBelow, keep);
        }
    };
    // Used only to turn the requested number of jobs into a thread count by the engine's own rule.
    CMatchEngine sizing;
    sizing.m_threads = common.jobs;
    std::vector<std::thread> pool;
    // No more threads than ranges: 300 sources make (300 + 127) / 128 = 3. The lower bound of 1
    // covers an empty block, whose worker finds nothing to do. If no thread starts, the calling
    // thread does the work.
    if (StartThreads(pool, std::max(1, std::min(sizing.ThreadCount(), (n + kBlock - 1) / kBlock)), work) == 0) work();
    for (std::thread& t : pool) t.join();
    // After an interrupt some sources may not have been compared, so the result is dropped here
    // instead of being written.
    if (InterruptSignal() != 0) return InterruptStatus();
    if (!WritePartialResult(outFile, result, error)) return Fail(kExitRunError, error);
    return kExitOk;
}

// Works in passes: the heads are checked for completeness, the names are collected, then the pairs
// are printed one source block at a time. Gaps and mismatches between blocks are thus reported
// before any output.
int RunMergeCommand(int argc, char** argv) {
    CommonOptions options;
    const int parsed = ParseOptions(argc, argv, kMergeHelp, "", {}, options, [](int, const char*) { return kExitOk; });
    if (parsed != kExitOk) return parsed;
    if (options.positional.empty()) return Fail(kExitUsage, "merge needs at least one PARTIAL result");
    if (int rc = ReadPathList(options.positional, options); rc != kExitOk) return rc;
    // Tested again because ReadPathList may have replaced the arguments by a list of names that
    // turned out empty.
    if (options.positional.empty()) return Fail(kExitUsage, "merge needs at least one PARTIAL result");

    // The heads first: the blocks of sources must cover the input list
    // without a gap, and each block must meet every block as candidates.
    struct Row {
        BlockRange range;
        std::vector<std::pair<BlockRange, std::string>> parts;  // by candidate block
        std::uint64_t firstImage = 0;                            // image number of its first decoded file
    };
    std::map<std::uint64_t, Row> rows;
    std::string error;
    // -1 marks that no head has been read; the first one sets the options that the others must
    // match.
    int threshold = -1;
    bool shape = false;
    for (const std::string& file : options.positional) {
        PartialResult head;
        bool carries = false;
        if (!ReadPartialHead(file, head, carries, error)) return Fail(kExitRunError, error);
        if (threshold < 0) {
            threshold = head.threshold;
            shape = head.shape;
        } else if (head.threshold != threshold || head.shape != shape) {
            return Fail(kExitRunError, file + ": computed with other options than " + options.positional.front());
        }
        // The map is keyed by the start position, so the loops below visit the source blocks in
        // input order whatever the order of the arguments.
        Row& row = rows[head.a.start];
        if (row.parts.empty()) row.range = head.a;
        else if (!SameRange(row.range, head.a))
            return Fail(kExitRunError, file + ": its sources disagree with another result of " + RangeText(head.a));
        row.parts.emplace_back(head.b, file);
    }
    std::uint64_t total = 0, images = 0;
    for (auto& [start, row] : rows) {
        if (start != total)
            return Fail(kExitRunError, "no result for the sources at positions " + std::to_string(total) + ".." +
                                           std::to_string(start - 1));
        // Image numbers run over decoded files only: if the first two blocks have 97 and 95
        // decoded files, the third begins at image 192, even if each block lists 100 files.
        row.firstImage = images;
        total = row.range.End();
        images += row.range.decoded;
    }
    for (auto& [start, row] : rows) {
        std::sort(row.parts.begin(), row.parts.end(),
                  [](const auto& x, const auto& y) { return x.first.start < y.first.start; });
        // Runs once total is known. Sorted by start, the candidate blocks must join end to end
        // from 0 to total, so three blocks need nine results. This also guarantees each row its
        // diagonal part, which the names depend on.
        std::uint64_t covered = 0;
        for (const auto& [b, file] : row.parts) {
            const auto other = rows.find(b.start);
            if (other == rows.end()) return Fail(kExitRunError, "no result for the sources at " + RangeText(b));
            // A start below covered means a candidate block was given twice, a start above it
            // means one is absent. The ranges must also match those seen on the source side, or
            // the image numbers would not fit.
            if (b.start != covered || !SameRange(other->second.range, b))
                return Fail(kExitRunError, "the results of " + RangeText(row.range) + " against " +
                                               (b.start < covered ? "a block twice" : "every block") + " do not fit: " + file);
            covered = b.End();
        }
        if (covered != total)
            return Fail(kExitRunError, "no result of " + RangeText(row.range) + " against positions " +
                                           std::to_string(covered) + ".." + std::to_string(total - 1));
    }

    // Every decoded file's path, from the diagonal blocks.
    std::vector<std::string> names;
    // Filled in list order and without the undecoded files, so the index of a name is the image
    // number and names[firstImage + i] is the i-th decoded file of a block.
    names.reserve(images);
    std::uint64_t skipped = 0;
    for (const auto& [start, row] : rows) {
        for (const auto& [b, file] : row.parts) {
            if (b.start != start) continue;
            PartialResult part;
            if (!ReadPartialResult(file, part, error)) return Fail(kExitRunError, error);
            for (TableEntry& e : part.entries) {
                if (e.decoded) names.push_back(std::move(e.path));
                else ++skipped;
            }
        }
    }
    if (!options.verbose && !options.quiet && skipped > 0)
        std::fprintf(stderr, "tessara-cli: %llu of %llu files could not be decoded (--verbose names them)\n",
                     static_cast<unsigned long long>(skipped), static_cast<unsigned long long>(total));

    // Then row by row, in image order: a source's best rate over every block,
    // its candidates block by block in ascending image number.
    PairOutput out(options.format, options.null);
    std::vector<PartialResult> parts;
    std::string records;
    for (const auto& [start, row] : rows) {
        // Replaces the results of the previous row, so only one row of blocks is in memory at a
        // time.
        parts.assign(row.parts.size(), {});
        std::vector<std::uint64_t> firsts(row.parts.size());
        for (std::size_t p = 0; p < row.parts.size(); ++p) {
            if (!ReadPartialResult(row.parts[p].second, parts[p], error)) return Fail(kExitRunError, error);
            // Turns a hit's index within its block into an image number for the whole list.
            firsts[p] = rows.at(parts[p].b.start).firstImage;
        }
        for (std::uint64_t i = 0; i < row.range.decoded; ++i) {
            // A source is judged by its best candidate in the whole list, so the minimum has to be
            // taken over all blocks before anything is printed for it.
            int best = INT_MAX;
            for (const PartialResult& part : parts) best = std::min(best, part.best[i]);
            // A single image has no candidate and its distance is still INT_MAX, so its rate is
            // set to 0 without asking MatchRate.
            const int bestRate = images > 1 ? MatchRate(best) : 0;
            if (!ReachesThreshold(bestRate, threshold)) continue;
            const std::string& source = names[row.firstImage + i];
            records.clear();
            for (std::size_t p = 0; p < parts.size(); ++p) {
                const PartialResult& part = parts[p];
                const std::uint64_t first = firsts[p];
                const std::vector<PairHit>& hits = part.hits[i];
                if (threshold > 0) {
                    for (const PairHit& h : hits) {
                        // The hits were kept by distance; the rate is worked out and tested again
                        // here, so the threshold in percent has the last word.
                        const int rate = MatchRate(h.distance);
                        if (ReachesThreshold(rate, threshold))
                            out.Record(records, &source, names[first + static_cast<std::uint64_t>(h.index)], rate);
                    }
                    continue;
                }
                // At 0 every other image is a candidate: those not kept have rate 0.
                auto hit = hits.begin();
                for (std::uint64_t j = 0; j < part.b.decoded; ++j) {
                    // The source is no candidate of itself. This step does not advance hit, so the
                    // source must not appear among its own hits.
                    if (part.Diagonal() && j == i) continue;
                    int rate = 0;
                    // Relies on hits in ascending index order, as hit only moves forward on a
                    // match. With four candidates and hits at 1 and 3, candidates 0 and 2 get rate
                    // 0; a hit out of order would block those after it.
                    if (hit != hits.end() && static_cast<std::uint64_t>(hit->index) == j) rate = MatchRate((hit++)->distance);
                    out.Record(records, &source, names[first + j], rate);
                }
            }
            // The records of one source are handed over together, and the buffer is cleared and
            // reused for the next.
            out.Append(records);
        }
    }
    out.Finish();
    return kExitOk;
}

}  // namespace tessara::cli
