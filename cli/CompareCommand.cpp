// tessara-cli compare / similar: a comparison run on the core alone.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cstdio>
#include <thread>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "engine/MatchEngine.h"
#include "engine/Signature.h"
#include "platform/InputFile.h"
#include "platform/Threads.h"

namespace tessara::cli {
namespace {

// Receives the worker's messages on the worker's own thread and draws a
// progress bar on stderr when it is a terminal.
class ConsoleTarget : public MessageTarget {
public:
    explicit ConsoleTarget(bool bar) : m_bar(bar) {}

    long Send(unsigned message, void* wParam, void* lParam) override {
        if (message == kMsgWorkerStatus) {
            const int status = *static_cast<int*>(lParam);
            if (status == kStatusComparing) m_phase = "comparing";
            if ((status == kStatusFinished || status == kStatusCancelled) && m_bar && m_drawn) {
                std::fputs("\r\033[K", stderr);
            }
        } else if (message == kMsgWorkerProgress && m_bar) {
            const int percent = *static_cast<int*>(wParam);
            if (percent != m_lastPercent || m_phase != m_lastPhase) {
                m_lastPercent = percent;
                m_lastPhase = m_phase;
                char bar[41];
                const int filled = percent * 40 / 100;
                for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
                bar[40] = '\0';
                std::fprintf(stderr, "\r%-10s [%s] %3d%%", m_phase, bar, percent);
                std::fflush(stderr);
                m_drawn = true;
            }
        }
        return 0;
    }

private:
    bool m_bar;
    bool m_drawn = false;
    const char* m_phase = "examining";
    const char* m_lastPhase = "";
    int m_lastPercent = -1;
};

// The output: pairs as TSV lines or as the objects of one JSON array. Records
// may be formatted on any thread (Record) and are written in order (Append).
class Output {
public:
    explicit Output(OutputFormat format) : m_format(format) {
        m_buffer.reserve(1 << 20);
        if (m_format == OutputFormat::Json) m_buffer += "[";
    }

    // Adds one pair to text: a TSV line, or a JSON object after a ",\n" when
    // text already holds one.
    static void Record(std::string& text, OutputFormat format, const std::string* source, const std::string& candidate,
                       int rate) {
        char number[16];
        const auto end = std::to_chars(number, number + sizeof number, rate).ptr;
        if (format == OutputFormat::Tsv) {
            if (source) {
                text += *source;
                text += '\t';
            }
            text += candidate;
            text += '\t';
            text.append(number, end);
            text += '\n';
        } else {
            if (!text.empty()) text += ",\n";
            text += "  {";
            if (source) {
                text += "\"source\": ";
                text += JsonString(*source);
                text += ", ";
            }
            text += "\"candidate\": ";
            text += JsonString(candidate);
            text += ", \"rate\": ";
            text.append(number, end);
            text += "}";
        }
    }

    // Writes records made by Record.
    void Append(const std::string& records) {
        if (records.empty()) return;
        if (m_format == OutputFormat::Json) m_buffer += m_first ? "\n" : ",\n";
        m_first = false;
        m_buffer += records;
        if (m_buffer.size() > (1u << 20)) Flush();
    }

    void Pair(const std::string* source, const std::string& candidate, int rate) {
        m_record.clear();
        Record(m_record, m_format, source, candidate, rate);
        Append(m_record);
    }

    // False when stdout could not be written.
    bool Finish() {
        if (m_format == OutputFormat::Json) m_buffer += m_first ? "]\n" : "\n]\n";
        Flush();
        return std::fflush(stdout) == 0 && m_ok;
    }

    OutputFormat Format() const { return m_format; }

private:
    void Flush() {
        if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size()) m_ok = false;
        m_buffer.clear();
    }

    OutputFormat m_format;
    std::string m_buffer, m_record;
    bool m_first = true;
    bool m_ok = true;
};

struct RunOptions {
    CommonOptions common;
    int threshold = 80;
    bool thresholdGiven = false;
    bool shape = false;
};

int ParseRunOptions(int argc, char** argv, RunOptions& options) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        if (arg == "--threshold" || arg == "-t") {
            if (i + 1 >= argc) return Fail(kExitUsage, "option " + arg + " needs a value");
            const std::string v = argv[++i];
            if (!ParseInt(v, options.threshold) || options.threshold > 100)
                return Fail(kExitUsage, "--threshold needs a whole percent 0..100, not '" + v + "'");
            options.thresholdGiven = true;
        } else if (arg == "--shape") {
            options.shape = true;
        } else if (ParseCommonOption(argc, argv, i, options.common, error)) {
            if (!error.empty()) return Fail(kExitUsage, error);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail(kExitUsage, "unknown option '" + arg + "' (see tessara-cli --help)");
        } else {
            options.common.positional.push_back(arg);
        }
    }
    return kExitOk;
}

void ReportSkipped(const CMatchEngine& engine) {
    const std::set<std::string> decoded(engine.m_decodedNames.begin(), engine.m_decodedNames.end());
    for (const std::string& path : engine.m_inputFiles)
        if (!decoded.count(path)) std::fprintf(stderr, "skipped (not decodable): %s\n", path.c_str());
}

void PrepareEngine(CMatchEngine& engine, const RunOptions& options, ConsoleTarget& target) {
    engine.m_hTarget = &target;
    engine.m_cancel = 0;
    engine.m_shapeFeatures = options.shape ? 1 : 0;
    engine.m_threads = options.common.jobs;
    engine.m_normalThumbnails = 0;  // nothing here shows them
    engine.m_singleThumbnails = 0;
}

}  // namespace

int RunCompareCommand(int argc, char** argv) {
    RunOptions options;
    if (int rc = ParseRunOptions(argc, argv, options); rc != kExitOk) return rc;
    if (options.common.positional.empty()) return Fail(kExitUsage, "compare needs at least one FOLDER");

    CMatchEngine engine;
    std::string error;
    FileCollector collector;
    if (!CollectFolders(options.common.positional, options.common, collector, engine.m_inputFiles, error))
        return Fail(kExitRunError, error);
    ConsoleTarget target(::isatty(2) == 1);
    PrepareEngine(engine, options, target);
    engine.m_singleSource = 0;
    engine.m_keepThreshold = options.threshold;  // the printed pairs come straight from the comparison phase
    engine.RunComparison();
    if (options.common.verbose) ReportSkipped(engine);

    std::vector<const CSourceEntry*> sources;
    for (const CSourceEntry& source : engine.m_results)
        if (ReachesThreshold(source.bestRate, options.threshold)) sources.push_back(&source);

    // Candidate lists are computed and formatted on every thread, a chunk of
    // sources at a time, and written in image order.
    Output out(options.common.format);
    const std::size_t chunk = 2048;
    std::vector<std::string> pieces(chunk);
    for (std::size_t begin = 0; begin < sources.size(); begin += chunk) {
        const std::size_t end = std::min(sources.size(), begin + chunk);
        std::atomic<std::size_t> next{begin};
        std::vector<std::thread> pool;
        const int threads = std::max(1, std::min(engine.ThreadCount(), static_cast<int>((end - begin + 63) / 64)));
        auto format = [&] {
            for (std::size_t k; (k = next++) < end;) {
                std::string& piece = pieces[k - begin];
                piece.clear();
                for (const CCandidate& c : engine.Candidates(sources[k]->index, options.threshold))
                    Output::Record(piece, out.Format(), &sources[k]->path,
                                   engine.m_decodedNames[static_cast<std::size_t>(c.index)], c.rate);
            }
        };
        // Fewer threads when the system refuses more; none: this thread formats them all.
        if (StartThreads(pool, threads, format) == 0) format();
        for (std::thread& t : pool) t.join();
        for (std::size_t k = begin; k < end; ++k) out.Append(pieces[k - begin]);
    }
    if (!out.Finish()) return Fail(kExitRunError, "cannot write the output");
    return kExitOk;
}

int RunSimilarCommand(int argc, char** argv) {
    RunOptions options;
    options.threshold = 0;
    if (int rc = ParseRunOptions(argc, argv, options); rc != kExitOk) return rc;
    if (options.common.positional.size() < 2) return Fail(kExitUsage, "similar needs a REFERENCE and at least one FOLDER");

    const std::string reference = options.common.positional.front();
    std::vector<std::string> folders(options.common.positional.begin() + 1, options.common.positional.end());
    if (const int fd = OpenInputFile(reference); fd >= 0) {
        ::close(fd);
    } else {
        return Fail(kExitRunError, "cannot read reference image: " + reference);
    }

    CMatchEngine engine;
    std::string error;
    FileCollector collector;
    collector.Claim(reference);  // never listed again from the folders
    if (!CollectFolders(folders, options.common, collector, engine.m_inputFiles, error))
        return Fail(kExitRunError, error);
    engine.m_referencePath = reference;
    engine.m_inputFiles.insert(engine.m_inputFiles.begin(), reference);
    ConsoleTarget target(::isatty(2) == 1);
    PrepareEngine(engine, options, target);
    engine.m_singleSource = 1;
    engine.m_keepThreshold = options.threshold;
    engine.RunComparison();
    if (options.common.verbose) ReportSkipped(engine);
    if (engine.m_decodedNames.empty() || engine.m_decodedNames.front() != reference)
        return Fail(kExitRunError, "cannot decode reference image: " + reference);

    Output out(options.common.format);
    for (const CCandidate& c : engine.Candidates(0, options.threshold)) {
        out.Pair(nullptr, engine.m_decodedNames[static_cast<std::size_t>(c.index)], c.rate);
    }
    if (!out.Finish()) return Fail(kExitRunError, "cannot write the output");
    return kExitOk;
}

}  // namespace tessara::cli
