// SPDX-License-Identifier: MIT
// How a run flows (RunComparison, on the worker's thread):
// 1. ExamineFiles: decoding threads (Pipeline) open each input file, find its
//    signature in the cache or decode, sign, sketch and thumbnail it, up to a
//    window of files ahead; the worker takes the files strictly in input
//    order, sends their folder, name and progress, and appends those that
//    decoded as images 0, 1, ... A cancel is looked at before each file.
// 2. ComparePairs: threads compute blocks of sources (best distance, and the
//    pairs at the keep threshold); the worker sends the progress source by
//    source as the blocks arrive. A cancel no longer counts.
// A CacheWriter stores what the files leave for the cache in batches while
// they are examined, and the rest while the pairs are compared.
// 3. The last status, finished or cancelled (also when memory ran out:
//    m_failure), is the one message that waits for the receiver.
// Both phases hand their work over in order through an OrderedQueue. Without
// a thread of its own, the worker does the work itself.
#include "engine/MatchEngine.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/OrderedQueue.h"
#include "engine/RunResult.h"
#include "engine/SampledDecode.h"
#include "engine/Signature.h"
#include "engine/SignatureCache.h"
#include "imageio/ImageTool.h"
#include "imageio/SusieHost.h"
#include "platform/Paths.h"
#include "platform/Threads.h"
#include "shell/StringUtil.h"

namespace tessara {

const char kComparingText[] = "一致率算出中...";

namespace {

void ApplyNiceness(int niceness) {
    if (niceness > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), niceness);
}

// Gives the memory freed since back to the system. The decoding threads free
// their buffers in their own heaps, which the allocator otherwise keeps for
// good, so that each run would add to what the process holds.
void ReleaseFreeMemory() { ::malloc_trim(0); }

// Names the set of plug-ins a tool decodes with (never 0, which stands for
// the built-in JPEG decoder): a cached signature of another set is not used.
std::uint64_t PluginSetFingerprint(CImageTool& tool) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xff)) * 0x100000001b3ull;
    };
    for (const CSusiePlugin& plugin : tool.Host().Plugins()) {
        if (!plugin.Loaded()) continue;
        for (unsigned char c : plugin.fullPath) add(c);
        struct stat st {};
        if (::stat(plugin.fullPath.c_str(), &st) == 0) {
            add(static_cast<std::uint64_t>(st.st_size));
            add(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
        }
        add(static_cast<std::uint64_t>(plugin.enabled));
    }
    return h == 0 ? 1 : h;
}

// A file modified this recently may change again within the same time stamp:
// its signature is not stored.
constexpr std::int64_t kSettledNs = 2'000'000'000;

std::int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// Decodes, signs and thumbnails the input files on several threads, ahead of
// the worker, which takes the results strictly in input order through an
// OrderedQueue: producers run at most a window of files ahead of the worker
// and write file k into slot k % window. When no producer thread can be
// started, the worker decodes each file itself. With a cache, each producer
// reads it on its own connection; a file whose entry matches is not decoded.
struct CMatchEngine::Pipeline {
    struct Slot {
        bool opened = false;
        bool decoded = false;
        std::array<std::uint32_t, kSignatureCounters> signature{};
        StructureSketch sketch;
        ThumbnailStore::Encoded thumbnail;
        // For the cache: a new entry to store, or the row of a found one to mark as seen.
        bool store = false;
        CacheKind kind;
        CacheEntry entry;
        std::int64_t seenRow = 0;
        CImageFacts facts;
    };

    // What one decoding thread keeps from file to file.
    struct Producer {
        Producer(const CMatchEngine& engine, const DecodeLimits& limits, SignatureCache* cache)
            : tool(engine.m_usePluginFolders ? std::make_unique<CImageTool>(engine.m_pluginFolders)
                                             : std::make_unique<CImageTool>()),
              decoded(100, 100),
              streamBuffer(kJpegStreamBuffer),
              reader(cache ? cache->NewReader() : nullptr),
              plugins(reader ? PluginSetFingerprint(*tool) : 0) {
            tool->SetLimits(limits);
        }
        std::unique_ptr<CImageTool> tool;
        SignatureBuilder builder;
        SampledJpegDecoder sampled;
        PixelImage decoded;
        std::vector<char> streamBuffer;
        std::unique_ptr<SignatureCache::Reader> reader;  // null without a cache
        std::uint64_t plugins;
    };

    Pipeline(CMatchEngine& engine, int threads, DecodeBudget& budget, SignatureCache* cache)
        : m_engine(engine),
          m_cache(cache),
          m_settledBefore(NowNs() - kSettledNs),
          m_queue(engine.m_inputFiles.size(), static_cast<std::size_t>(std::max(64, threads * 64))),
          m_slots(m_queue.Window()) {
        m_limits.cancel = &engine.m_cancel;
        m_limits.budget = &budget;
        if (StartThreads(m_threads, threads, [this] { Produce(); }) == 0)
            m_inline = std::make_unique<Producer>(m_engine, m_limits, m_cache);
    }

    ~Pipeline() {
        m_queue.Stop();
        for (std::thread& t : m_threads) t.join();
    }

    // Waits for file k; the slot stays valid until Release (k).
    Slot& Wait(std::size_t k) {
        if (m_inline)
            Examine(*m_inline, k);
        else
            m_queue.Wait(k);
        return Place(k);
    }

    // True once a decoding thread ran out of memory.
    bool OutOfMemory() const { return m_outOfMemory.load(); }

    void Release(std::size_t k) {
        Place(k) = Slot();
        m_queue.Release(k);
    }

private:
    void Produce() {
        ApplyNiceness(m_engine.m_niceness);
        std::unique_ptr<Producer> producer;
        try {
            producer = std::make_unique<Producer>(m_engine, m_limits, m_cache);
        } catch (const std::bad_alloc&) {
            m_outOfMemory.store(true);
        }
        for (std::size_t k; m_queue.Claim(k);) {
            // After a failed allocation the files are only handed over, for the worker to end the run.
            if (producer && !m_outOfMemory.load()) {
                try {
                    Examine(*producer, k);
                } catch (const std::bad_alloc&) {
                    Place(k) = Slot();
                    m_outOfMemory.store(true);
                }
            }
            m_queue.Done(k);
        }
    }

    Slot& Place(std::size_t k) { return m_slots[k % m_queue.Window()]; }

    void Examine(Producer& p, std::size_t k) {
        Slot& result = Place(k);
        const std::string& path = m_engine.m_inputFiles[k];
        const bool thumbnails = m_engine.MakesThumbnails();
        const bool shape = m_engine.m_shapeFeatures == 1;
        CInputFile file(path, p.streamBuffer);
        result.opened = file.Stream() != nullptr;
        struct stat st {};
        if (result.opened && ::fstat(::fileno(file.Stream()), &st) == 0) {
            result.facts.fileSize = st.st_size;
            result.facts.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            result.facts.device = st.st_dev;
            result.facts.inode = st.st_ino;
        }
        CacheFileKey key;
        const bool keyed = p.reader && result.opened && CacheKeyOfFd(::fileno(file.Stream()), key);
        if (keyed) {
            result.kind = {shape ? 1 : 0, p.plugins};
            bool stale = false;
            std::int64_t row = 0;
            // An entry without this version's sketch is no use: the file is decoded again.
            const bool found =
                p.reader->Find(path, result.kind, key, thumbnails, kSketchVersion, result.entry, row, stale) &&
                DecodeSignature(result.entry.signature, result.signature.data()) &&
                DecodeSketch(result.entry.extra, result.sketch);
            if (found) {
                result.decoded = true;
                result.facts.pixels = result.entry.pixels;
                if (thumbnails) result.thumbnail.assign(result.entry.thumbnail.begin(), result.entry.thumbnail.end());
                if (stale) result.seenRow = row;
            } else {
                result.signature.fill(0);
                result.sketch = StructureSketch();
            }
            result.entry = CacheEntry();
            if (found) return;
        }
        const bool jpeg = result.opened && file.IsJpeg();
        if (jpeg) result.kind.decoder = 0;
        if (jpeg) {
            // JPEG: only the sampled rows are kept, never the whole picture.
            if (p.sampled.Decode(file.Stream(), p.builder.WorkingImage(), thumbnails, m_limits) == 1) {
                result.decoded = true;
                result.facts.pixels = static_cast<std::int64_t>(p.sampled.Width()) * p.sampled.Height();
                p.builder.BuildFromWorkingImage(shape, result.signature.data());
                result.sketch = MakeSketch(p.builder.Plane(0), p.builder.Plane(1), p.builder.Plane(2));
                if (thumbnails)
                    result.thumbnail =
                        ThumbnailStore::EncodeCell(p.sampled.Cell(), p.sampled.ThumbXoff(), p.sampled.ThumbYoff());
            }
        } else if (result.opened && p.tool->DecodePlugin(path, p.decoded) == 1) {
            result.decoded = true;
            result.facts.pixels = static_cast<std::int64_t>(p.decoded.width) * p.decoded.height;
            p.builder.Build(p.decoded, shape, result.signature.data());
            result.sketch = MakeSketch(p.builder.Plane(0), p.builder.Plane(1), p.builder.Plane(2));
            if (thumbnails) result.thumbnail = ThumbnailStore::Encode(p.decoded);
            p.decoded.Release();
        }
        p.tool->ReleaseBudget();
        // Stored only when the file under the path is still the one read, and settled.
        CacheFileKey after;
        if (keyed && result.decoded && key.mtimeNs < m_settledBefore && CacheKeyOfPath(path, after) && after == key) {
            result.store = true;
            result.entry.file = key;
            result.entry.signature = EncodeSignature(result.signature.data());
            result.entry.pixels = result.facts.pixels;
            result.entry.extraVersion = kSketchVersion;
            result.entry.extra = EncodeSketch(result.sketch);
            if (thumbnails) result.entry.thumbnail.assign(result.thumbnail.begin(), result.thumbnail.end());
        }
    }

    CMatchEngine& m_engine;
    SignatureCache* const m_cache;
    const std::int64_t m_settledBefore;
    OrderedQueue m_queue;
    std::vector<Slot> m_slots;  // file k in slot k % window
    DecodeLimits m_limits;
    std::vector<std::thread> m_threads;
    std::unique_ptr<Producer> m_inline;
    std::atomic<bool> m_outOfMemory{false};
};

struct CMatchEngine::AheadResult {
    std::string key;
    RunResult result;
};

CMatchEngine::CMatchEngine() = default;

CMatchEngine::~CMatchEngine() {
    if (m_aheadThread.joinable()) m_aheadThread.join();
}

void CMatchEngine::OpenCacheAhead() {
    if (m_aheadThread.joinable()) m_aheadThread.join();
    m_aheadCache.reset();
    m_aheadResult.reset();
    if (m_cacheFolder.empty()) return;
    m_aheadCache = std::make_unique<SignatureCache>(m_cacheFolder);
    m_aheadFolder = m_cacheFolder;
    m_aheadOpen = false;
    const int threads = ThreadCount();
    try {
        m_aheadThread = std::thread([this, threads] {
            m_aheadOpen = m_aheadCache->Open();
            try {
                auto ahead = std::make_unique<AheadResult>();
                std::string data;
                if (m_aheadOpen && m_aheadCache->LatestResult(ahead->key, data) &&
                    DecodeRunResult(data, ahead->result, threads))
                    m_aheadResult = std::move(ahead);
            } catch (const std::bad_alloc&) {
                // Found by the run, if it fits then.
            }
        });
    } catch (const std::system_error&) {
        m_aheadCache.reset();  // opened by the run as without it
    }
}

// The cache OpenCacheAhead opened, when it is of this run's folder; else null.
std::unique_ptr<SignatureCache> CMatchEngine::TakeCacheAhead() {
    if (m_aheadThread.joinable()) m_aheadThread.join();
    std::unique_ptr<SignatureCache> cache = std::move(m_aheadCache);
    if (cache && m_aheadFolder != m_cacheFolder) {
        cache.reset();
        m_aheadResult.reset();
    }
    return cache;
}

int CMatchEngine::ThreadCount() const {
    if (m_threads > 0) return std::min(m_threads, kMaxThreads);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? std::min(static_cast<int>(n), kMaxThreads) : 1;
}

std::uint64_t CMatchEngine::DecodeBudgetBytes() const {
    if (m_decodeBudget > 0) return m_decodeBudget;
    // A quarter of the machine's memory, within sane bounds. The ceiling is
    // what files that pass the decoders' data bounds can make a run hold at
    // once, however many threads decode.
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    const std::uint64_t physical =
        pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
    return std::clamp<std::uint64_t>(physical / 4, std::uint64_t{256} << 20, kMaxDecodeBudget);
}

long CMatchEngine::Send(unsigned message, void* wParam, void* lParam) {
    return m_hTarget ? m_hTarget->Send(message, wParam, lParam) : 0;
}

// The run's last message waits for the receiver; the others need no reply
// and go by value.
void CMatchEngine::SendStatus(int status, std::string& text) {
    m_status = status;
    if (status == kStatusFinished || status == kStatusCancelled) Send(kMsgWorkerStatus, &text, &m_status);
    else if (m_hTarget) m_hTarget->Post(kMsgWorkerStatus, text, m_status);
}

void CMatchEngine::SendProgress(std::string& text) {
    if (m_hTarget) m_hTarget->Post(kMsgWorkerProgress, text, m_progress);
}

// Writes what the run's files leave for the cache on a thread of its own.
// While the files are examined the worker hands it each batch of new entries
// (and of rows seen) as it fills, one transaction each, so that the run holds
// at most two batches whatever the number of files; after Close the rest is
// committed (with the pruning, or the rebuilding of a file found damaged)
// while the pairs are compared. A batch that cannot be written (the file busy
// or damaged) is dropped with those after it: a later run decodes the files
// again. Finish waits for the writer; the destructor, when the run is given
// up before Close, drops what was not written.
class CMatchEngine::CacheWriter {
public:
    CacheWriter(CMatchEngine& engine, std::unique_ptr<SignatureCache> cache)
        : m_engine(engine), m_cache(std::move(cache)) {
        if (!m_cache) return;
        try {
            m_thread = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }
    ~CacheWriter() {
        Close(false);
        Finish();
    }
    SignatureCache* Cache() const { return m_cache.get(); }

    // From the worker, in input order.
    void Add(const std::string& path, const CacheKind& kind, CacheEntry&& entry) {
        if (!m_cache) return;
        m_pendingBytes += sizeof(SignatureCache::NewEntry) + path.size() + entry.signature.size() +
                          entry.thumbnail.size() + entry.extra.size();
        m_pending.push_back({path, kind, std::move(entry)});
        if (m_pending.size() >= std::max<std::size_t>(m_engine.m_cacheBatch, 1) || m_pendingBytes >= kBatchBytes)
            Hand();
    }
    void Seen(std::int64_t row) {
        if (!m_cache) return;
        m_seen.push_back(row);
        if (m_seen.size() >= kBatchSeen) Hand();
    }
    // The files are examined (commit: what is left is written).
    void Close(bool commit = true) {
        if (m_closed) return;
        m_closed = true;
        m_commit = commit;
        if (!m_thread.joinable()) {
            if (m_cache && commit) m_cache->Commit(m_pending, m_seen);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_one();
    }
    // last, when given, runs on the cache once the entries are written.
    void Finish(const std::function<void(SignatureCache&)>& last = nullptr) {
        Close();
        if (m_thread.joinable()) m_thread.join();
        if (m_cache && last) last(*m_cache);
        if (m_cache) m_engine.m_cacheWarning = m_cache->Warning();
        if (m_cache) m_engine.m_cacheRebuilt = m_cache->Rebuilt();
        m_cache.reset();
        std::vector<SignatureCache::NewEntry>().swap(m_pending);
        std::vector<SignatureCache::NewEntry>().swap(m_batch);
        std::vector<std::int64_t>().swap(m_seen);
        std::vector<std::int64_t>().swap(m_batchSeen);
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t{8} << 20;
    static constexpr std::size_t kBatchSeen = 65536;

    // Waits for the batch before to be written, then gives the writer this one.
    void Hand() {
        if (!m_thread.joinable()) {
            Write(m_pending, m_seen);
        } else {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_written.wait(lock, [this] { return !m_full; });
            m_batch.swap(m_pending);
            m_batchSeen.swap(m_seen);
            m_full = true;
            lock.unlock();
            m_wake.notify_one();
        }
        m_pending.clear();
        m_seen.clear();
        m_pendingBytes = 0;
    }

    void Write(std::vector<SignatureCache::NewEntry>& added, std::vector<std::int64_t>& seen) {
        if (!m_gaveUp && !m_cache->Store(added, seen)) m_gaveUp = true;
        added.clear();
        seen.clear();
    }

    void Work() {
        ApplyNiceness(m_engine.m_niceness);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_full || m_closing; });
            if (!m_full) break;
            lock.unlock();
            Write(m_batch, m_batchSeen);
            lock.lock();
            m_full = false;
            m_written.notify_one();
        }
        lock.unlock();
        // A busy file was waited for once; a damaged one is rebuilt by Commit.
        if (m_commit && (!m_gaveUp || m_cache->Damaged())) m_cache->Commit(m_pending, m_seen);
    }

    CMatchEngine& m_engine;
    std::unique_ptr<SignatureCache> m_cache;
    std::thread m_thread;
    // The worker's: entries not yet handed over.
    std::vector<SignatureCache::NewEntry> m_pending;
    std::vector<std::int64_t> m_seen;
    std::size_t m_pendingBytes = 0;
    bool m_closed = false;
    // The writer's, under m_mutex while m_full.
    std::vector<SignatureCache::NewEntry> m_batch;
    std::vector<std::int64_t> m_batchSeen;
    bool m_gaveUp = false;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_written;
    bool m_full = false, m_closing = false, m_commit = true;
};

// The key of a normal run, and the result stored under it.
struct CMatchEngine::StoredRun {
    RunKeyParts parts;
    std::int64_t settledBefore = 0;
    bool keyed = false;  // the files have a key
    bool settled = false;
    std::string key;
    std::vector<RunFileStat> stats;
    bool found = false;
    RunResult result;
};

int CMatchEngine::RunComparison() {
    ApplyNiceness(m_niceness);
    std::string text;
    m_failure = kRunOk;
    try {
        m_decodedNames.clear();
        m_decodedFacts.clear();
        m_decodedCount = 0;
        m_inputCount = static_cast<int>(m_inputFiles.size());
        // The packed signatures (and the rows, for a run that ends after
        // them) are written as the files arrive.
        std::vector<std::uint32_t>().swap(m_signatures);
        if (m_examineOnly == 1) m_signatures.reserve(static_cast<std::size_t>(m_inputCount) * kSignatureCounters);
        m_packed.Reset(m_inputCount);
        m_sketches.clear();
        m_sketches.reserve(static_cast<std::size_t>(m_inputCount));
        m_twins.clear();
        m_twinsMade = false;
        m_kept.clear();
        m_keptPairsThreshold = 0;
        m_cacheWarning.clear();
        m_cacheRebuilt = false;
        m_fileStates.clear();
        m_resultFromCache = false;
        m_resultOnlyRun = false;

        // A normal run with the cache looks at its files while the cache is opened.
        StoredRun stored;
        const bool keyed = !m_cacheFolder.empty() && !m_inputFiles.empty() && m_singleSource != 1 && m_examineOnly != 1;
        struct Keying {
            std::thread thread;
            ~Keying() {
                if (thread.joinable()) thread.join();
            }
        } keying;
        auto key = [this, &stored] {
            try {
                MakeStoredKey(stored);
            } catch (const std::bad_alloc&) {
                stored.keyed = false;
            }
        };
        if (keyed) {
            try {
                keying.thread = std::thread(key);
            } catch (const std::system_error&) {
                key();
            }
        }
        std::unique_ptr<SignatureCache> cache = TakeCacheAhead();
        const bool openedAhead = cache != nullptr;
        if (cache && m_inputFiles.empty()) cache.reset();
        if (!m_cacheFolder.empty() && !m_inputFiles.empty()) {
            if (!cache) cache = std::make_unique<SignatureCache>(m_cacheFolder);
            if (!(openedAhead ? m_aheadOpen : cache->Open())) {
                m_cacheWarning = cache->Warning();
                m_cacheRebuilt = cache->Rebuilt();
                cache.reset();
            }
        }
        if (keying.thread.joinable()) keying.thread.join();
        if (cache && stored.keyed) {
            if (m_aheadResult && m_aheadResult->key == stored.key &&
                m_aheadResult->result.states.size() == m_inputFiles.size()) {
                stored.found = true;
                stored.result = std::move(m_aheadResult->result);
            } else {
                FindStoredResult(*cache, stored);
            }
        }
        m_aheadResult.reset();
        // Made again at the end when the run's result is to be stored; not held while the files are examined.
        std::string().swap(stored.key);
        const int keep = std::clamp(m_requestedKeepThreshold, 0, 100);
        if (stored.found && m_resultOnly == 1 && !MakesThumbnails() && keep > 0 && stored.result.keptThreshold == keep) {
            m_cacheWarning = cache->Warning();
            m_cacheRebuilt = cache->Rebuilt();
            cache.reset();
            m_resultFromCache = m_resultOnlyRun = true;
            if (!ReplayFiles(text, stored)) {
                SendStatus(kStatusCancelled, text);
                return 0;
            }
            text = kComparingText;
            SendStatus(kStatusComparing, text);
            ReplayPairs(text, stored);
            SendStatus(kStatusFinished, text);
            return 1;
        }
        // The walk's stat of each file gives them again.
        if (m_inputStats.size() == m_inputFiles.size()) std::vector<RunFileStat>().swap(stored.stats);
        // Thumbnails beyond what a list shows at once go to a file beside the cache.
        if (MakesThumbnails())
            m_thumbnails.SpillTo(m_cacheFolder.empty() ? SignatureCache::DefaultFolder() : m_cacheFolder,
                                 m_thumbnailMemory);
        CacheWriter writer(*this, std::move(cache));
        const bool examined = ExamineFiles(text, writer);
        // What is left is written while the pairs are compared.
        writer.Close();
        if (!examined) {
            m_packed.Reset(0);
            writer.Finish();
            ReleaseFreeMemory();
            SendStatus(kStatusCancelled, text);
            return 0;
        }
        std::string result;
        if (m_examineOnly != 1) {
            text = kComparingText;
            SendStatus(kStatusComparing, text);
            if (stored.found && stored.result.states == m_fileStates &&
                std::equal(stored.result.pixels.begin(), stored.result.pixels.end(), m_decodedFacts.begin(),
                           m_decodedFacts.end(), [](std::int64_t p, const CImageFacts& f) { return p == f.pixels; })) {
                m_packed.BuildIndex(m_decodedCount, ThreadCount());
                ReplayPairs(text, stored);
                m_resultFromCache = true;
            } else {
                ComparePairs(text);
                if (stored.keyed && stored.settled) result = ResultToStore(stored);
            }
        }
        writer.Finish([&](SignatureCache& c) {
            if (!result.empty()) c.StoreResult(stored.key, result);
        });
    } catch (const std::bad_alloc&) {
        // The run's store did not fit: it is given up as a whole, and the run
        // ends like a cancelled one with the reason in m_failure.
        m_failure = kRunOutOfMemory;
        m_decodedNames.clear();
        m_decodedNames.shrink_to_fit();
        std::vector<CImageFacts>().swap(m_decodedFacts);
        m_decodedCount = 0;
        std::vector<std::uint32_t>().swap(m_signatures);
        m_packed.Reset(0);
        std::vector<std::vector<CCandidate>>().swap(m_kept);
        m_keptPairsThreshold = 0;
        (m_singleSource == 1 ? m_singleResults : m_results).clear();
        m_thumbnails.Clear();
        ReleaseFreeMemory();
        SendStatus(kStatusCancelled, text);
        return 0;
    }
    ReleaseFreeMemory();
    SendStatus(kStatusFinished, text);
    return 1;
}

void CMatchEngine::MakeStoredKey(StoredRun& stored) {
    const auto tool = m_usePluginFolders ? std::make_unique<CImageTool>(m_pluginFolders) : std::make_unique<CImageTool>();
    stored.parts = {m_shapeFeatures == 1 ? 1 : 0, PluginSetFingerprint(*tool), std::clamp(m_requestedKeepThreshold, 0, 100)};
    stored.settledBefore = NowNs() - kSettledNs;
    stored.keyed = MakeRunKey(m_inputFiles, stored.parts, stored.settledBefore, ThreadCount(), stored.key, stored.stats,
                              stored.settled, &m_inputStats);
}

void CMatchEngine::FindStoredResult(SignatureCache& cache, StoredRun& stored) {
    std::string data;
    stored.found = cache.FindResult(stored.key, data) && DecodeRunResult(data, stored.result, ThreadCount()) &&
                   stored.result.states.size() == m_inputFiles.size();
}

// What ExamineFiles does, from the stored file states and each file's stat.
bool CMatchEngine::ReplayFiles(std::string& text, const StoredRun& stored) {
    for (std::size_t k = 0; k < m_inputFiles.size(); ++k) {
        if (m_cancel.load() == 1) return false;
        const std::uint8_t state = stored.result.states[k];
        m_fileStates.push_back(state);
        if (state == kFileNotOpened) continue;
        const std::string& path = m_inputFiles[k];
        const std::string name = FileNameOf(path);
        text = StripSuffixLength(path, name);
        SendStatus(kStatusFileFolder, text);
        text = name;
        SendStatus(kStatusFileName, text);
        if (state == kFileDecoded) {
            const RunFileStat& st = stored.stats[k];
            m_decodedNames.push_back(path);
            m_decodedFacts.push_back({stored.result.pixels[static_cast<std::size_t>(m_decodedCount)], st.size, st.mtimeNs,
                                      st.device, st.inode});
            m_decodedCount += 1;
        }
        m_progress = m_decodedCount * 100 / m_inputCount;
        SendProgress(text);
    }
    if (m_hTarget) m_hTarget->Flush();
    return m_cancel.load() != 1;
}

// What ComparePairs leaves, from the stored result.
void CMatchEngine::ReplayPairs(std::string& text, StoredRun& stored) {
    const int m = m_decodedCount;
    m_results.reserve(m_results.size() + static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        CSourceEntry entry;
        entry.path = m_decodedNames[static_cast<std::size_t>(i)];
        entry.index = i;
        entry.bestRate = stored.result.bestRates[static_cast<std::size_t>(i)];
        m_results.push_back(std::move(entry));
        m_progress = i * 100 / m;
        SendProgress(text);
    }
    m_keptPairsThreshold = stored.result.keptThreshold;
    m_kept = std::move(stored.result.kept);
}

// The comparison phase just computed, for the cache, with its key in
// stored.key; empty when a file changed while the run read it, or when it
// does not fit.
std::string CMatchEngine::ResultToStore(StoredRun& stored) {
    // The pair phase freed its lists of hits, which the allocator would keep:
    // handed back first, so that the result, its key and SQLite's copy of
    // both do not come on top of them.
    ReleaseFreeMemory();
    RunResult r;
    try {
        if (stored.stats.empty() && !StatRunFiles(m_inputFiles, ThreadCount(), stored.stats, &m_inputStats)) return {};
        if (!RunFilesUnchanged(m_inputFiles, stored.stats, ThreadCount())) return {};
        bool settled = false;
        stored.key = RunKeyOf(m_inputFiles, stored.parts, stored.stats, stored.settledBefore, settled);
        std::vector<RunFileStat>().swap(stored.stats);
        r.states = m_fileStates;
        r.pixels.reserve(m_decodedFacts.size());
        r.bestRates.reserve(m_results.size());
        for (const CImageFacts& f : m_decodedFacts) r.pixels.push_back(f.pixels);
        for (const CSourceEntry& e : m_results) r.bestRates.push_back(e.bestRate);
        r.keptThreshold = m_keptPairsThreshold;
        r.kept.swap(m_kept);
        std::string bytes = EncodeRunResult(r);
        m_kept.swap(r.kept);
        return bytes;
    } catch (const std::bad_alloc&) {
        if (m_kept.empty()) m_kept.swap(r.kept);
        return {};
    }
}

bool CMatchEngine::ExamineFiles(std::string& text, CacheWriter& writer) {
    if (m_inputFiles.empty()) return true;
    const int threads = std::min(ThreadCount(), m_inputCount);
    DecodeBudget budget(DecodeBudgetBytes());
    Pipeline pipeline(*this, threads, budget, writer.Cache());
    for (std::size_t k = 0; k < m_inputFiles.size(); ++k) {
        if (m_cancel.load() == 1) return false;
        Pipeline::Slot& slot = pipeline.Wait(k);
        if (pipeline.OutOfMemory()) throw std::bad_alloc();
        const std::string& path = m_inputFiles[k];
        if (slot.store) writer.Add(path, slot.kind, std::move(slot.entry));
        if (slot.seenRow != 0) writer.Seen(slot.seenRow);
        m_fileStates.push_back(slot.opened ? (slot.decoded ? kFileDecoded : kFileNotDecoded) : kFileNotOpened);
        if (slot.opened) {
            const std::string name = FileNameOf(path);
            text = StripSuffixLength(path, name);
            SendStatus(kStatusFileFolder, text);
            text = name;
            SendStatus(kStatusFileName, text);
            if (slot.decoded) {
                if (MakesThumbnails()) m_thumbnails.Append(slot.thumbnail);
                m_decodedNames.push_back(path);
                m_decodedFacts.push_back(slot.facts);
                if (m_examineOnly == 1) m_signatures.insert(m_signatures.end(), slot.signature.begin(), slot.signature.end());
                m_packed.Set(m_decodedCount, slot.signature.data());
                m_sketches.emplace_back(slot.sketch);
                m_decodedCount += 1;
            }
            m_progress = m_decodedCount * 100 / m_inputCount;
            SendProgress(text);
        }
        pipeline.Release(k);
    }
    // A cancel given while the receiver was still showing earlier files counts.
    if (m_hTarget) m_hTarget->Flush();
    return m_cancel.load() != 1;
}

void CMatchEngine::ComparePairs(std::string& text) {
    const int n = static_cast<int>(m_decodedNames.size());
    const int m = n == 0 ? 0 : (m_singleSource == 1 ? 1 : n);
    m_packed.BuildIndex(n, ThreadCount());
    std::vector<CSourceEntry>& results = m_singleSource == 1 ? m_singleResults : m_results;
    if (m == 0) return;

    // Sources are handed out in blocks; the progress goes out in source order
    // as soon as every block up to that source is done. The blocks of a chunk
    // of sources take them in the group order, so that a block's sources are
    // look-alikes, whose work reads much the same memory.
    constexpr int kBlock = 128;
    constexpr int kChunk = 32 * kBlock;
    const int blocks = (m + kBlock - 1) / kBlock;
    std::vector<int> order(static_cast<std::size_t>(m));
    OrderByGroup(m_packed, m, kChunk, order.data());
    std::vector<int> minDistance(static_cast<std::size_t>(m), INT_MAX);
    // Pairs at or above the keep threshold are kept while they are computed,
    // as long as they stay few enough to hold.
    constexpr std::size_t kMaxKeptPairs = 64u << 20;
    const int keepThreshold = std::clamp(m_requestedKeepThreshold, 0, 100);
    const int keepBelow = keepThreshold > 0 ? ThresholdDistance(keepThreshold) : 0;
    // Each block's pairs become its sources' candidates on the thread that found them.
    m_kept.assign(keepBelow > 0 ? static_cast<std::size_t>(m) : 0, {});
    std::atomic<std::size_t> keptPairs{0};
    std::vector<char> blockKept(static_cast<std::size_t>(blocks), 0);
    // While every block so far kept its pairs, the sources done so far read them.
    m_keptPairsThreshold = keepBelow > 0 ? keepThreshold : 0;
    bool allKept = true;
    // Every block's results have a place of their own: the window holds them all.
    OrderedQueue queue(static_cast<std::size_t>(blocks), static_cast<std::size_t>(blocks));
    std::atomic<bool> outOfMemory{false};
    auto work = [&] {
        ApplyNiceness(m_niceness);
        try {
            std::vector<int> best(kBlock);
            std::vector<std::vector<PairHit>> found(kBlock);
            for (std::size_t block; queue.Claim(block);) {
                const int begin = static_cast<int>(block) * kBlock, end = std::min(m, begin + kBlock);
                const int* sources = order.data() + begin;
                const bool keep = keepBelow > 0 && keptPairs.load() < kMaxKeptPairs;
                blockKept[block] = keep ? 1 : 0;
                MinDistances(m_packed, sources, end - begin, best.data(), kZeroRateDistance, keep ? keepBelow : 0,
                             keep ? found.data() : nullptr);
                std::size_t added = 0;
                for (int k = 0; k < end - begin; ++k) {
                    const std::size_t i = static_cast<std::size_t>(sources[k]);
                    minDistance[i] = best[static_cast<std::size_t>(k)];
                    if (!keep) continue;
                    std::vector<PairHit>& pairs = found[static_cast<std::size_t>(k)];
                    std::vector<CCandidate>& kept = m_kept[i];
                    kept.reserve(pairs.size());
                    for (const PairHit& h : pairs) kept.push_back({MatchRate(h.distance), h.index});
                    added += pairs.size();
                    pairs.clear();
                }
                keptPairs += added;
                queue.Done(block);
            }
        } catch (const std::bad_alloc&) {
            // The worker ends the run; the queue stops so that it does not wait.
            outOfMemory.store(true);
            queue.Stop();
        }
    };
    const int threads = std::max(1, std::min(ThreadCount(), blocks));
    std::vector<std::thread> pool;
    struct JoinAll {
        std::vector<std::thread>& pool;
        ~JoinAll() {
            for (std::thread& t : pool)
                if (t.joinable()) t.join();
        }
    } joinAll{pool};
    // Without a single helper thread the worker computes every block first.
    if (StartThreads(pool, threads, work) == 0) work();

    results.reserve(results.size() + static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        if (i % kChunk == 0) {
            for (int b = i / kBlock; b < std::min(blocks, (i + kChunk) / kBlock); ++b) {
                queue.Wait(static_cast<std::size_t>(b));
                if (outOfMemory.load()) throw std::bad_alloc();
                if (keepBelow > 0 && blockKept[static_cast<std::size_t>(b)] == 0) allKept = false;
            }
        }
        CSourceEntry entry;
        entry.path = m_decodedNames[static_cast<std::size_t>(i)];
        entry.index = i;
        entry.bestRate = n > 1 ? MatchRate(minDistance[static_cast<std::size_t>(i)]) : 0;
        results.push_back(std::move(entry));
        m_progress = i * 100 / m;
        SendProgress(text);
        if (allKept && m_onSourcesDone && ((i + 1) % kBlock == 0 || i + 1 == m)) m_onSourcesDone(results.size());
    }
    for (std::thread& t : pool) t.join();
    if (outOfMemory.load()) throw std::bad_alloc();

    // Every block kept its pairs, or the kept pairs are given up as a whole.
    m_keptPairsThreshold = keepBelow > 0 && keptPairs.load() < kMaxKeptPairs ? keepThreshold : 0;
    if (m_keptPairsThreshold == 0) m_kept.clear();
}

SignatureRowData CMatchEngine::SignatureRow(int k) const {
    SignatureRowData row{};
    const std::size_t at = static_cast<std::size_t>(k) * kSignatureCounters;
    if (at + kSignatureCounters <= m_signatures.size())
        std::copy_n(m_signatures.begin() + static_cast<std::ptrdiff_t>(at), kSignatureCounters, row.begin());
    else
        m_packed.ComparedRow(k, row.data());
    return row;
}

int CMatchEngine::Distance(int i, int j) const { return PackedPairDistance(m_packed, i, j); }

int CMatchEngine::Rate(int i, int j) const { return MatchRate(Distance(i, j)); }

std::vector<CCandidate> CMatchEngine::Candidates(int sourceIndex) const { return Candidates(sourceIndex, 0); }

std::vector<CCandidate> CMatchEngine::Candidates(int sourceIndex, int threshold) const {
    std::vector<CCandidate> out;
    if (KeepsCandidates(threshold) && sourceIndex >= 0 && static_cast<std::size_t>(sourceIndex) < m_kept.size()) {
        for (const CCandidate& c : m_kept[static_cast<std::size_t>(sourceIndex)])
            if (ReachesThreshold(c.rate, threshold)) out.push_back(c);
        return out;
    }
    const int n = m_packed.Capacity();
    if (sourceIndex < 0 || sourceIndex >= n) return out;
    // Distances from the cap on need not be exact: their rates are 0, or below the threshold.
    const int cap = std::min(kZeroRateDistance, ThresholdDistance(threshold));
    std::vector<int> distances(static_cast<std::size_t>(n), 0);
    RowDistances(m_packed, n, sourceIndex, distances.data(), cap);
    out.reserve(threshold > 0 ? 16 : static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    for (int j = 0; j < n; ++j) {
        if (j == sourceIndex) continue;
        const int rate = MatchRate(distances[static_cast<std::size_t>(j)]);
        if (ReachesThreshold(rate, threshold)) out.push_back({rate, j});
    }
    return out;
}

bool CMatchEngine::Verified(int i, int j, int threshold) const {
    if (ReachesThreshold(Rate(i, j), threshold)) return SameLayout(Sketch(i), Sketch(j));
    return SamePicture(Sketch(i), Sketch(j));
}

std::vector<CCandidate> CMatchEngine::VerifiedCandidates(int sourceIndex, int threshold) const {
    std::vector<CCandidate> out;
    if (sourceIndex < 0 || sourceIndex >= static_cast<int>(m_sketches.size())) return out;
    const PreparedSketch& source = Sketch(sourceIndex);
    // A single-source run looks at one row only: its twins are found there.
    std::vector<int> row;
    if (m_singleSource == 1)
        for (int j = 0; j < static_cast<int>(m_sketches.size()); ++j)
            if (j != sourceIndex && SamePicture(source, Sketch(j))) row.push_back(j);
    const std::vector<int>& twins = m_singleSource == 1 ? row : Twins(sourceIndex);
    // Twins pass whatever their rate; the others must reach the threshold and agree in layout.
    std::size_t t = 0;
    for (const CCandidate& c : Candidates(sourceIndex, threshold)) {
        for (; t < twins.size() && twins[t] < c.index; ++t) out.push_back({Rate(sourceIndex, twins[t]), twins[t]});
        if (t < twins.size() && twins[t] == c.index) {
            ++t;
            out.push_back(c);
        } else if (SameLayout(source, Sketch(c.index))) {
            out.push_back(c);
        }
    }
    for (; t < twins.size(); ++t) out.push_back({Rate(sourceIndex, twins[t]), twins[t]});
    return out;
}

const std::vector<int>& CMatchEngine::Twins(int k) const {
    std::lock_guard<std::mutex> made(m_twinsMutex);
    if (!m_twinsMade) {
        const int n = static_cast<int>(m_sketches.size());
        m_twins.assign(static_cast<std::size_t>(n), {});
        // Each pair once (the check is symmetric), among the sketches with a
        // layout sorted by key, where only neighbours within the key's span
        // can pass; each thread keeps its own pairs until all are done.
        std::vector<int> order;
        for (int i = 0; i < n; ++i)
            if (Sketch(i).HasLayout()) order.push_back(i);
        std::sort(order.begin(), order.end(), [this](int a, int b) { return Sketch(a).Key() < Sketch(b).Key(); });
        const int m = static_cast<int>(order.size());
        std::atomic<int> next{0};
        std::mutex mutex;
        std::vector<std::pair<int, int>> pairs;
        auto work = [&] {
            ApplyNiceness(m_niceness);
            std::vector<std::pair<int, int>> mine;
            for (int p; (p = next++) < m;) {
                const PreparedSketch& a = Sketch(order[static_cast<std::size_t>(p)]);
                for (int q = p + 1; q < m; ++q) {
                    const PreparedSketch& b = Sketch(order[static_cast<std::size_t>(q)]);
                    if (b.Key() - a.Key() > kSamePictureKeySpan) break;
                    if (SamePicture(a, b)) mine.emplace_back(order[static_cast<std::size_t>(p)], order[static_cast<std::size_t>(q)]);
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            pairs.insert(pairs.end(), mine.begin(), mine.end());
        };
        const int threads = std::max(1, std::min(ThreadCount(), n / 64));
        std::vector<std::thread> pool;
        StartThreads(pool, threads - 1, work);
        work();
        for (std::thread& t : pool) t.join();
        for (const auto& [i, j] : pairs) {
            m_twins[static_cast<std::size_t>(i)].push_back(j);
            m_twins[static_cast<std::size_t>(j)].push_back(i);
        }
        for (std::vector<int>& list : m_twins) std::sort(list.begin(), list.end());
        m_twinsMade = true;
    }
    return m_twins[static_cast<std::size_t>(k)];
}

std::vector<CCandidate> CMatchEngine::Candidates(const CSourceEntry& source) const { return Candidates(source.index); }

void CMatchEngine::ResetResults() {
    m_results.clear();
    m_results.shrink_to_fit();
    m_thumbnails.Clear();
    ReleaseFreeMemory();
}

}  // namespace tessara
