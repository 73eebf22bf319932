// SPDX-License-Identifier: MIT
// tessara-cli compare / similar: a comparison run on the core alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Plugins.h"
#include "cli/Run.h"
#include "engine/MatchEngine.h"
#include "engine/SignatureTable.h"
#include "imageio/ImageTool.h"
#include "imageio/SusieHost.h"
#include "platform/Paths.h"
#include "engine/Signature.h"
#include "platform/InputFile.h"
#include "platform/Threads.h"

namespace tessara::cli {
namespace {

// Receives the worker's messages on the worker's own thread and draws a
// progress bar on stderr: files examined out of all, then the comparison,
// each with an estimate of the time left.
class ConsoleTarget : public MessageTarget {
public:
    // The clock starts here, so the target is to be created right before the run; files is the
    // total that the examining phase counts towards.
    ConsoleTarget(bool bar, std::size_t files) : m_bar(bar), m_files(files), m_start(Clock::now()) {}

    // Status messages move the counter and the phase, progress messages draw. Both pass pointers
    // to int: the status in lParam, the percentage in wParam. The return value is 0 for every
    // message.
    long Send(unsigned message, void* wParam, void* lParam) override {
        if (message == kMsgWorkerStatus) {
            const int status = *static_cast<int*>(lParam);
            // Counted even when no bar is shown; each file name message stands for one file.
            if (status == kStatusFileName) ++m_examined;
            if (status == kStatusComparing) {
                m_comparing = true;
                // Restarts the clock so that the time left is estimated from the speed of the
                // comparison alone, not from the time spent reading files.
                m_start = Clock::now();
            }
            // Returns to the start of the line and clears it, so that later messages do not run
            // into the bar. Without a drawn bar nothing is sent, which keeps control codes out of
            // redirected output.
            if ((status == kStatusFinished || status == kStatusCancelled) && m_bar && m_drawn) {
                std::fputs("\r\033[K", stderr);
            }
        } else if (message == kMsgWorkerProgress && m_bar) {
            const int percent = *static_cast<int*>(wParam);
            // While comparing, the message's own percentage counts; before that, files examined
            // out of all. An empty list counts as complete, which avoids a division by zero.
            const double fraction =
                m_comparing ? percent / 100.0 : m_files ? static_cast<double>(m_examined) / static_cast<double>(m_files) : 1.0;
            const Clock::time_point now = Clock::now();
            // Limits redrawing to ten times a second. The first bar is drawn at once, as
            // m_lastDraw holds no real time before that.
            if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(100)) return 0;
            m_lastDraw = now;
            // 40 cells and the terminating NUL; a fraction of 0.5 fills 20 of them.
            char bar[41];
            const int filled = static_cast<int>(fraction * 40);
            for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
            bar[40] = '\0';
            char count[48];
            if (m_comparing) std::snprintf(count, sizeof count, "%3d%%", percent);
            else std::snprintf(count, sizeof count, "%zu/%zu", m_examined, m_files);
            std::string left;
            const double elapsed = std::chrono::duration<double>(now - m_start).count();
            // In the first second or the first percent the division below would rest on too little
            // work and give wild estimates.
            if (fraction > 0.01 && elapsed > 1.0) {
                // Scales the elapsed time by work left over work done: 30 s at a fraction of 0.25
                // gives 30 * 0.75 / 0.25 = 90 s, shown as 1:30. Adding 0.5 rounds to the nearest
                // second.
                const long seconds = static_cast<long>(elapsed * (1.0 - fraction) / fraction + 0.5);
                char text[32];
                std::snprintf(text, sizeof text, "  %ld:%02ld left", seconds / 60, seconds % 60);
                left = text;
            }
            // Clearing to the end of the line removes what a longer text left behind, such as an
            // estimate that is no longer shown after the change of phase.
            std::fprintf(stderr, "\r%-10s [%s] %s%s\033[K", m_comparing ? "comparing" : "examining", bar, count,
                         left.c_str());
            std::fflush(stderr);
            m_drawn = true;
        }
        return 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_bar;
    std::size_t m_files;
    std::size_t m_examined = 0;
    // Set once by kStatusComparing and not reset, so one target serves one run.
    bool m_comparing = false;
    // Tells whether there is a line to wipe at the end and whether m_lastDraw is valid.
    bool m_drawn = false;
    // m_start is the beginning of the current phase, not of the whole run.
    Clock::time_point m_start, m_lastDraw;
};

// What --verify does, for the help of the commands that have it.
const char kVerifyHelp[] =
    "\n"
    "The structural check compares the layout of two pictures (a small grey copy and\n"
    "a smaller colour copy of each, by normalised correlation), which the rate, a\n"
    "measure of colours, does not see. With --verify a pair whose rate reaches the\n"
    "threshold is listed only when the layouts agree; a pair below the threshold is\n"
    "listed when layout and every colour plane agree closely, as with a brightened or\n"
    "darkened copy. A blank picture is never confirmed. Rates are printed as without\n"
    "it.\n";

// --verify of compare and similar.
const std::vector<option> kVerifyOption = {{"verify", no_argument, nullptr, 0x280}};

const std::string kCompareHelp = std::string(
    "Usage: tessara-cli compare [OPTION]... PATH...\n"
    "Prints every pair of images whose match rate reaches the threshold:\n"
    "source, candidate and rate (hundredths of a percent, 0..10000), one pair a line.\n") +
    kPathsHelp + std::string(
    "\n"
    "  -t, --threshold=N  match threshold in whole percent, 0..100 (default 80)\n"
    "      --shape        add the shape features to the signatures\n"
    "      --verify       only the pairs that a structural check says are the same\n"
    "                     picture (see below)\n") +
    kRunOptionsHelp + kCommonOptionsHelp + kOutputHelp + kVerifyHelp;

const std::string kSimilarHelp = std::string(
    "Usage: tessara-cli similar [OPTION]... REFERENCE PATH...\n"
    "Prints every other image with its match rate against the REFERENCE image:\n"
    "candidate and rate (hundredths of a percent, 0..10000), one a line.\n") +
    kPathsHelp + std::string(
    "\n"
    "  -t, --threshold=N  list only rates of at least N percent, 0..100 (default 0)\n"
    "      --shape        add the shape features to the signatures\n"
    "      --verify       only the candidates that a structural check says are the\n"
    "                     same picture (see below)\n") +
    kRunOptionsHelp + kCommonOptionsHelp + kOutputHelp + kVerifyHelp;

const std::string kSignHelp = std::string(
    "Usage: tessara-cli sign [OPTION]... --out FILE PATH...\n"
    "Writes the signatures of the files a comparison of PATH... would examine to\n"
    "a signature table FILE: each file's position in the input list, its path,\n"
    "and its signature, or that it could not be decoded. Tables of blocks of one\n"
    "list are compared with 'pairs' and the results merged with 'merge'.\n") +
    kPathsHelp + std::string(
    "\n"
    "  -o, --out=FILE     the signature table to write\n"
    "      --start=N      the input position of the first file (default 0), for a\n"
    "                     block of a longer list\n"
    "      --shape        add the shape features to the signatures\n") +
    kRunOptionsHelp + kCommonOptionsHelp + kOutputHelp;

// kKeyStart follows as 0x201. These keys must also differ from the 0x280 of --verify, because
// ParseRunOptions puts both into one table and passes on the keys it does not know.
enum RunKey { kKeyShape = 0x200, kKeyStart };

// Tells why a file was not decoded: from the file itself, and for a file
// that is no JPEG from what the plug-ins (loaded on first need) say of it.
class SkipReasons {
public:
    // Goes from cheap tests to costly ones and returns the first reason that fits: file status,
    // opening, the head, the JPEG size, and last the plug-ins. It looks at the file after the run,
    // so a file deleted meanwhile is reported as it is now.
    std::string Of(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return SystemError();
        // Tested before the file is opened, since reading from a pipe or a device could block.
        if (!S_ISREG(st.st_mode)) return "not a regular file";
        const int fd = OpenInputFile(path);
        if (fd < 0) return SystemError();
        // The head as the plug-in host hands it over: zero-padded.
        std::vector<unsigned char> head(CSusieHost::kHeadSize, 0);
        const ssize_t n = ::read(fd, head.data(), head.size());
        // The error text is fetched before close, which may change errno.
        const std::string error = n < 0 ? SystemError() : std::string();
        ::close(fd);
        if (n < 0) return error;
        if (n == 0) return "an empty file";
        // FF D8 is the marker that begins a JPEG. The length is tested as well, because the buffer
        // is padded and not all of it need come from the file.
        if (n >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
            long long w = 0, h = 0;
            // The file is already known not to have decoded, so a JPEG whose size cannot be read
            // or is within the limit is put down as damaged.
            if (ReadJpegPictureSize(path, w, h) && w * h > kMaxDecodePixels)
                return "over the pixel limit: " + std::to_string(w) + " x " + std::to_string(h);
            return "a damaged JPEG";
        }
        if (!m_host) {
            m_host = std::make_unique<CSusieHost>();
            for (const std::string& folder : GetPluginFolders()) m_host->LoadPlugins(folder);
        }
        // The first plug-in that claims the file settles the answer; later ones are not asked.
        for (const CSusiePlugin& p : m_host->Plugins()) {
            // A plug-in may lack either function, so each pointer is tested before its call. Only
            // a return of 1 counts as support.
            if (!p.IsSupported || p.IsSupported(path.c_str(), head.data()) != 1) continue;
            spi_picture_info info {};
            // Here 0 means success. The product is formed in long long, since 50000 x 50000 =
            // 2,500,000,000 does not fit in a 32-bit int.
            if (p.GetPictureInfo && p.GetPictureInfo(path.c_str(), 0, 0, &info) == 0 &&
                static_cast<long long>(info.width) * info.height > kMaxDecodePixels)
                return "over the pixel limit: " + std::to_string(info.width) + " x " + std::to_string(info.height);
            return "damaged; " + p.fileName + " reads its format";
        }
        return "not a picture any decoder accepts";
    }

private:
    // Reads errno, so it must be called directly after the call that failed. The first letter is
    // made lower case to fit into the message, as in "skipped (no such file or directory)". The
    // cast to unsigned char is needed because tolower is undefined for negative values other than
    // EOF.
    static std::string SystemError() {
        std::string text = std::strerror(errno);
        if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    std::unique_ptr<CSusieHost> m_host;
};

// Under --verbose each file that was not decoded, with the reason; else
// their number, when there are any.
void ReportSkipped(const CMatchEngine& engine, const CommonOptions& options) {
    // The decoded names are the input files that were decoded, in input order.
    std::size_t skipped = 0, d = 0;
    SkipReasons reasons;
    std::string line;
    for (const std::string& path : engine.m_inputFiles) {
        if (d < engine.m_decodedNames.size() && engine.m_decodedNames[d] == path) {
            ++d;
            continue;
        }
        ++skipped;
        if (!options.verbose) continue;
        line = "skipped (" + reasons.Of(path) + "): ";
        AppendTsvField(line, path);
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }
    if (!options.verbose && !options.quiet && skipped > 0)
        std::fprintf(stderr, "tessara-cli: %zu of %zu files could not be decoded (--verbose names them)\n", skipped,
                     engine.m_inputFiles.size());
}

// Writes the pairs of every source whose best rate reaches the threshold
// (with --verify, of every source) in image order, as the comparison phase
// finishes the sources and the rest after the run. Candidate lists are
// computed and formatted on every thread, in runs of neighbouring sources,
// and written in order by the caller's thread as soon as each run is done.
// The runs' texts are a ring of slots kept from run to run, so that their
// room is made once; a thread starts a run only when its slot has been
// written.
class PairWriter {
public:
    PairWriter(const CMatchEngine& engine, PairOutput& out, int threshold, bool verify)
        : m_engine(engine), m_out(out), m_threshold(threshold), m_verify(verify) {}
    ~PairWriter() { Stop(); }
    PairWriter(const PairWriter&) = delete;
    PairWriter& operator=(const PairWriter&) = delete;

    // Writes the runs of the first done results' sources; with last, the
    // final short run too.
    void Through(std::size_t done, bool last) {
        if (!m_started) Start();
        // While the pairs are compared, a few threads format: this one, which
        // writes, gets its turn on a busy machine. The rest join for the last runs.
        const int threads = last ? m_threads : std::max(1, m_threads / 4);
        if (static_cast<int>(m_pool.size()) < threads && !m_refused)
            m_refused = StartThreads(m_pool, threads - static_cast<int>(m_pool.size()), [this] { Format(); }) == 0;
        for (; m_seen < done; ++m_seen) {
            const CSourceEntry& source = m_engine.m_results[m_seen];
            // Verified candidates may be below the threshold, so with --verify any source may have some.
            if (m_verify || ReachesThreshold(source.bestRate, m_threshold)) m_sources[m_listed++] = source.index;
        }
        const std::size_t runs = last ? (m_listed + kRunLength - 1) / kRunLength : m_listed / kRunLength;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_available = runs;
            m_availableSources = m_listed;
        }
        m_room.notify_all();
        for (std::size_t r = m_written; r < runs; ++r) {
            if (!m_pool.empty()) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return m_done[r % m_ring] == r; });
            } else {
                FormatRun(r, m_listed);
            }
            m_out.Append(m_slots[r % m_ring]);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_written = r + 1;
            m_room.notify_one();
        }
    }

    // Once every run is written (or the writing was given up) the threads end.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_pool)
            if (t.joinable()) t.join();
    }

private:
    static constexpr std::size_t kRunLength = 32;

    void Start() {
        m_started = true;
        m_out.Names(m_engine.m_decodedNames);
        m_sources.resize(std::max(m_engine.m_results.capacity(), m_engine.m_decodedNames.size()));
        const std::size_t runs = (m_engine.m_decodedNames.size() + kRunLength - 1) / kRunLength;
        m_threads = std::max(1, std::min(m_engine.ThreadCount(), static_cast<int>((runs + 1) / 2)));
        m_ring = static_cast<std::size_t>(m_threads) * 4;
        m_slots.assign(m_ring, {});
        m_done.assign(m_ring, SIZE_MAX);
    }

    void Format() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_room.wait(lock, [&] { return m_stopping || (m_next < m_available && m_next < m_written + m_ring); });
            if (m_stopping) return;
            const std::size_t r = m_next++;
            const std::size_t listed = m_availableSources;
            lock.unlock();
            FormatRun(r, listed);
            lock.lock();
            m_done[r % m_ring] = r;
            if (r == m_written) m_ready.notify_one();
        }
    }

    // Run r of the first listed sources, into its slot.
    void FormatRun(std::size_t r, std::size_t listed) {
        std::string& text = m_slots[r % m_ring];
        text.clear();
        for (std::size_t k = r * kRunLength; k < std::min(listed, (r + 1) * kRunLength); ++k) {
            const int i = m_sources[k];
            m_out.Records(text, i, m_verify ? m_engine.VerifiedCandidates(i, m_threshold)
                                            : m_engine.Candidates(i, m_threshold));
        }
    }

    const CMatchEngine& m_engine;
    PairOutput& m_out;
    const int m_threshold;
    const bool m_verify;
    bool m_started = false;
    // Formatting threads at most; fewer when the system refuses more (none:
    // the caller formats each run before writing it).
    int m_threads = 1;
    bool m_refused = false;
    // The caller's: the sources listed from the results seen so far.
    std::vector<int> m_sources;
    std::size_t m_seen = 0, m_listed = 0;
    std::size_t m_ring = 1;
    std::vector<std::string> m_slots;
    std::vector<std::size_t> m_done;  // the run each slot holds, once formatted
    std::vector<std::thread> m_pool;
    // Under m_mutex: the runs (and sources) that may be formatted, the next
    // run to format, the runs written.
    std::mutex m_mutex;
    std::condition_variable m_room, m_ready;  // a slot is free again or more runs may be formatted; a run is formatted
    std::size_t m_available = 0, m_availableSources = 0, m_next = 0, m_written = 0;
    bool m_stopping = false;
};

// Whether stdout and stderr are apart (not one file, pipe or terminal), so
// that no reader sees the pairs in another order with the run's messages.
bool OutputApart() {
    struct stat out {}, err {};
    if (::fstat(1, &out) != 0 || ::fstat(2, &err) != 0) return false;
    return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

// Sets what the commands here have in common. The input files and the choice between all sources,
// a single source or examining alone are left to each command, which makes them before calling
// Run.
void PrepareEngine(CMatchEngine& engine, const RunOptions& options, ConsoleTarget& target) {
    engine.m_hTarget = &target;
    engine.m_cancel = 0;
    engine.m_shapeFeatures = options.shape ? 1 : 0;
    engine.m_threads = options.common.jobs;
    engine.m_normalThumbnails = 0;  // nothing here shows them
    engine.m_singleThumbnails = 0;
    engine.m_cacheFolder = CacheFolder(options.common);
}

// Descriptor 2 is stderr; unless it is a terminal, a bar redrawn in place would fill a log with
// control codes.
bool ShowsProgress(const CommonOptions& options) { return !options.quiet && !options.null && ::isatty(2) == 1; }

}  // namespace

// Handles --threshold and --shape itself and passes any other key to handle, so a command only
// deals with what it adds through ownShort and own. The threshold already in options is the
// default and stays when the option is not given.
int ParseRunOptions(int argc, char** argv, const std::string& help, RunOptions& options, const std::string& ownShort,
                    const std::vector<option>& own, const std::function<int(int key, const char* value)>& handle) {
    std::vector<option> table = {{"threshold", required_argument, nullptr, 't'}, {"shape", no_argument, nullptr, kKeyShape}};
    table.insert(table.end(), own.begin(), own.end());
    return ParseOptions(argc, argv, help, "t:" + ownShort, table, options.common, [&](int key, const char* value) {
        if (key == kKeyShape) {
            options.shape = true;
        } else if (key != 't') {
            return handle(key, value);
        } else if (!ParseInt(value, options.threshold) || options.threshold > 100) {
            return Fail(kExitUsage, "--threshold needs a whole percent 0..100, not '" + std::string(value) + "'");
        }
        return kExitOk;
    });
}

// Takes the engine from a filled input list to finished results. The caller must have set
// m_inputFiles, as its size is the total of the progress bar, and may read the results only when
// kExitOk comes back.
int Run(CMatchEngine& engine, const RunOptions& options) {
    if (options.common.verbose) ReportRefusedPlugins();
    ConsoleTarget target(ShowsProgress(options.common), engine.m_inputFiles.size());
    PrepareEngine(engine, options, target);
    // The flag is registered just for the run and withdrawn right after it, because the engine
    // belongs to the caller and will not outlive the command.
    WatchCancelFlag(&engine.m_cancel);
    const int finished = engine.RunComparison();
    WatchCancelFlag(nullptr);
    // Once, after the run, whatever became of it.
    if (!engine.m_cacheWarning.empty()) Fail(kExitOk, "warning: " + engine.m_cacheWarning);
    // Has to precede the next test, which would report a run that stopped for lack of memory as
    // interrupted.
    if (engine.m_failure == kRunOutOfMemory) return Fail(kExitRunError, "out of memory");
    // The signal is looked at as well, for it may arrive when the comparison has just finished.
    if (!finished || InterruptSignal() != 0) return InterruptStatus();
    ReportSkipped(engine, options.common);
    return kExitOk;
}

void LeaveToExit(const void* object) {
    // Reachable to the end, and never destroyed.
    static auto* const left = new std::vector<const void*>;
    left->push_back(object);
}

int RunCompareCommand(int argc, char** argv) {
    RunOptions options;
    bool verify = false;
    if (int rc = ParseRunOptions(argc, argv, kCompareHelp, options, "", kVerifyOption, [&](int, const char*) {
            verify = true;
            return kExitOk;
        });
        rc != kExitOk)
        return rc;
    if (options.common.positional.empty()) return Fail(kExitUsage, "compare needs at least one FOLDER");
    if (int rc = ReadPathList(options.common.positional, options.common); rc != kExitOk) return rc;

    auto held = std::make_unique<CMatchEngine>();
    CMatchEngine& engine = *held;
    std::string error;
    auto heldCollector = std::make_unique<FileCollector>();
    FileCollector& collector = *heldCollector;
    // The cache is opened while the folders are walked.
    engine.m_cacheFolder = CacheFolder(options.common);
    engine.m_threads = options.common.jobs;
    engine.OpenCacheAhead();
    if (!CollectFolders(options.common.positional, options.common, collector, engine.m_inputFiles, error, nullptr,
                        &engine.m_inputStats))
        return Fail(kExitRunError, error);
    engine.m_singleSource = 0;
    engine.m_requestedKeepThreshold = options.threshold;  // the printed pairs come straight from the comparison phase
    // Nothing but the kept pairs is printed: a stored comparison phase stands for the whole run.
    engine.m_resultOnly = verify ? 0 : 1;
    auto heldOut = std::make_unique<PairOutput>(options.common.format, options.common.null);
    PairOutput& out = *heldOut;
    PairWriter writer(engine, out, options.threshold, verify);
    // Without the cache, the pairs of the sources done are written while the
    // others are compared, unless a reader of both would see them before the
    // run's messages. A run with the cache writes them after what it stores
    // there, which a reader that leaves early must not cut short.
    if (engine.m_cacheFolder.empty() && OutputApart())
        engine.m_onSourcesDone = [&writer](std::size_t done) {
            if (InterruptSignal() == 0) writer.Through(done, false);
        };
    const int rc = Run(engine, options);
    engine.m_onSourcesDone = nullptr;
    if (rc != kExitOk) return rc;
    writer.Through(engine.m_results.size(), true);
    out.Finish();
    writer.Stop();
    LeaveToExit(std::move(held));
    LeaveToExit(std::move(heldCollector));
    LeaveToExit(std::move(heldOut));
    return kExitOk;
}

int RunSignCommand(int argc, char** argv) {
    RunOptions options;
    std::string outFile;
    int start = 0;
    const std::vector<option> own = {{"shape", no_argument, nullptr, kKeyShape},
                                     {"out", required_argument, nullptr, 'o'},
                                     {"start", required_argument, nullptr, kKeyStart}};
    const int parsed = ParseOptions(argc, argv, kSignHelp, "o:", own, options.common, [&](int key, const char* value) {
        if (key == kKeyShape) options.shape = true;
        else if (key == 'o') outFile = value;
        else if (!ParseInt(value, start))
            return Fail(kExitUsage, "--start needs a whole number, not '" + std::string(value) + "'");
        return kExitOk;
    });
    if (parsed != kExitOk) return parsed;
    if (outFile.empty()) return Fail(kExitUsage, "sign needs --out FILE");
    if (options.common.positional.empty()) return Fail(kExitUsage, "sign needs at least one FOLDER");
    if (int rc = ReadPathList(options.common.positional, options.common); rc != kExitOk) return rc;

    CMatchEngine engine;
    std::string error;
    FileCollector collector;
    if (!CollectFolders(options.common.positional, options.common, collector, engine.m_inputFiles, error))
        return Fail(kExitRunError, error);
    engine.m_examineOnly = 1;
    if (int rc = Run(engine, options); rc != kExitOk) return rc;

    SignatureTable table;
    table.shape = options.shape;
    table.start = static_cast<std::uint64_t>(start);
    table.entries.resize(engine.m_inputFiles.size());
    table.signatures.reserve(engine.m_decodedNames.size() * kSignatureCounters);
    // The decoded names are the input files that were decoded, in input
    // order, each once.
    std::size_t d = 0;
    for (std::size_t k = 0; k < engine.m_inputFiles.size(); ++k) {
        TableEntry& e = table.entries[k];
        e.position = table.start + k;
        e.path = engine.m_inputFiles[k];
        e.decoded = d < engine.m_decodedNames.size() && engine.m_decodedNames[d] == e.path;
        if (!e.decoded) continue;
        const SignatureRowData row = engine.SignatureRow(static_cast<int>(d++));
        table.signatures.insert(table.signatures.end(), row.begin(), row.end());
    }
    if (!WriteSignatureTable(outFile, table, error)) return Fail(kExitRunError, error);
    return kExitOk;
}

int RunSimilarCommand(int argc, char** argv) {
    RunOptions options;
    options.threshold = 0;
    bool verify = false;
    if (int rc = ParseRunOptions(argc, argv, kSimilarHelp, options, "", kVerifyOption, [&](int, const char*) {
            verify = true;
            return kExitOk;
        });
        rc != kExitOk)
        return rc;
    if (options.common.positional.size() < 2) return Fail(kExitUsage, "similar needs a REFERENCE and at least one FOLDER");

    const std::string reference = options.common.positional.front();
    std::vector<std::string> folders(options.common.positional.begin() + 1, options.common.positional.end());
    if (int rc = ReadPathList(folders, options.common); rc != kExitOk) return rc;
    if (!CanReadInputFile(reference)) return Fail(kExitRunError, "cannot read reference image: " + reference);

    CMatchEngine engine;
    std::string error;
    FileCollector collector;
    collector.Claim(reference);  // never listed again from the folders
    if (!CollectFolders(folders, options.common, collector, engine.m_inputFiles, error))
        return Fail(kExitRunError, error);
    engine.m_referencePath = reference;
    engine.m_inputFiles.insert(engine.m_inputFiles.begin(), reference);
    engine.m_singleSource = 1;
    engine.m_requestedKeepThreshold = options.threshold;
    if (int rc = Run(engine, options); rc != kExitOk) return rc;
    if (engine.m_decodedNames.empty() || engine.m_decodedNames.front() != reference)
        return Fail(kExitRunError, "cannot decode reference image: " + reference);

    PairOutput out(options.common.format, options.common.null);
    for (const CCandidate& c : verify ? engine.VerifiedCandidates(0, options.threshold)
                                      : engine.Candidates(0, options.threshold)) {
        out.Pair(nullptr, engine.m_decodedNames[static_cast<std::size_t>(c.index)], c.rate);
    }
    out.Finish();
    return kExitOk;
}

}  // namespace tessara::cli
