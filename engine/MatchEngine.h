// SPDX-License-Identifier: MIT
// The comparison engine: the worker's parameter block, the run itself, and
// the results it leaves for the lists.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/PairKernel.h"
#include "engine/SignatureCache.h"
#include "engine/Structure.h"
#include "engine/ThumbnailStore.h"
#include "platform/Messages.h"

namespace tessara {

// Status codes of kMsgWorkerStatus.
enum WorkerStatus {
    kStatusFileFolder = 100,  // a file is about to be examined: its folder
    kStatusFileName = 101,    // same file: its name
    kStatusComparing = 102,   // all files examined; the comparison phase starts
    kStatusFinished = 200,
    kStatusCancelled = 201,
};

// Why the last run ended early other than by a cancel (m_failure). Such a run
// ends with status kStatusCancelled, its store emptied; m_failure is set
// before that status is sent.
enum RunFailure {
    kRunOk = 0,
    kRunOutOfMemory = 1,  // the run's store could not be allocated
};

// Most threads a run starts for decoding or comparing (--jobs above is capped).
constexpr int kMaxThreads = 256;
// Most bytes the decodes of one run hold at once, however large the machine.
constexpr std::uint64_t kMaxDecodeBudget = std::uint64_t{768} << 20;

extern const char kComparingText[];  // "一致率算出中..."

struct CCandidate {
    int rate = 0;   // 0..10000
    int index = 0;  // the candidate's image number
};

// The result for one source image. Its candidates (every other image, in
// ascending image number) are computed exactly on request from the
// signatures: CMatchEngine::Candidates.
// What a decoded image's file was when the run examined it: the keep
// policies of groups compare these, and a clean-up checks that the file is
// still the one examined.
struct CImageFacts {
    std::int64_t pixels = 0;    // width x height of the decoded picture
    std::int64_t fileSize = 0;  // bytes
    std::int64_t mtimeNs = 0;   // modification time, nanoseconds since the epoch
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct CSourceEntry {
    std::string path;
    int index = 0;     // the source's image number
    int bestRate = 0;  // the highest rate among its candidates (0 when it has none)
};

class CMatchEngine {
public:
    CMatchEngine();
    ~CMatchEngine();
    CMatchEngine(const CMatchEngine&) = delete;
    CMatchEngine& operator=(const CMatchEngine&) = delete;

    // ---- Filled by the starter of a run -------------------------------
    MessageTarget* m_hTarget = nullptr;
    std::atomic<int> m_cancel{0};  // set to 1 by the receiver of a cancel
    int m_singleSource = 0;        // 1: compare only image 0 with every other
    int m_examineOnly = 0;         // 1: the run ends after the signatures, with no comparison phase
    std::string m_referencePath;   // put at the head of the input list by a single-source starter
    int m_shapeFeatures = 0;
    // 1: single-source runs make thumbnails too (on the run's threads), for a
    // window that shows the candidates' thumbnails.
    int m_singleThumbnails = 0;
    // 0: normal runs make no thumbnails either, for a front end that shows none.
    int m_normalThumbnails = 1;
    std::vector<std::string> m_inputFiles;
    // Optional: each input file's stat as the starter took it (listing the
    // files), in the same order; a normal run's key for the cache is then
    // made from these rather than by looking at every file again.
    std::vector<struct stat> m_inputStats;
    // Threads for decoding and comparing: 0 = one per core; at most
    // kMaxThreads, and fewer when the system refuses to start more.
    int m_threads = 0;
    // Bytes the decodes of a run may hold at once: 0 = a quarter of the
    // machine's memory (256 MiB to 2 GiB). A larger picture decodes alone.
    std::uint64_t m_decodeBudget = 0;
    // Asked of the comparison phase: keep every pair whose rate reaches this
    // threshold (whole percent, 1..100; 0 keeps none), so that candidate lists
    // at or above it need no recomputation. Lower thresholds are recomputed;
    // m_keptPairsThreshold says what the run kept.
    int m_requestedKeepThreshold = 0;
    // Niceness of the worker's threads (0 normal; higher gives way to other programs).
    int m_niceness = 0;
    // Plug-in folders for the worker's decoders; empty = the program's own.
    std::vector<std::string> m_pluginFolders;
    bool m_usePluginFolders = false;
    // Folder of the signature cache (SignatureCache::DefaultFolder for the
    // user's); empty: every file is decoded.
    std::string m_cacheFolder;
    // 1: with the cache, a normal run whose comparison phase is stored under
    // the same key (RunResult.h) and kept its pairs at m_requestedKeepThreshold ends
    // without reading a signature. It sends the same messages and leaves the
    // same names, facts, results and kept pairs (Candidates at or above the
    // keep threshold), but no signatures, sketches or thumbnails: for a
    // front end that reads only those.
    int m_resultOnly = 0;
    // Bytes of compressed thumbnails a run keeps in memory; the rest go to an
    // unnamed file in the cache folder (or the default one), read on demand.
    std::size_t m_thumbnailMemory = std::size_t{256} << 20;
    // New cache entries handed to the cache's writer at once while the files
    // are examined (also at 8 MiB of them); tests lower it.
    std::size_t m_cacheBatch = 2048;
    // Optional: called on the worker's thread while the comparison phase
    // runs, each time more sources are done, with how many entries of the
    // run's results (m_results or m_singleResults) are final. While the call
    // lasts, the candidates of those sources (Candidates, VerifiedCandidates
    // at thresholds the run keeps, or any with no pairs kept) may be read on
    // any thread. Not called past a block whose pairs could not be kept, nor
    // for a comparison phase taken from the cache: those sources are final
    // when the run ends.
    std::function<void(std::size_t done)> m_onSourcesDone;

    // ---- Written by the worker ----------------------------------------
    int m_status = 0;
    int m_progress = 0;
    int m_failure = kRunOk;  // RunFailure of the last run
    std::vector<std::string> m_decodedNames;  // image k = entry k
    std::vector<CImageFacts> m_decodedFacts;  // image k = entry k
    int m_decodedCount = 0;
    int m_inputCount = 0;
    std::vector<CSourceEntry> m_results;        // normal run
    std::vector<CSourceEntry> m_singleResults;  // single-source run
    ThumbnailStore m_thumbnails;                // thumbnail k of image k (normal runs, or m_singleThumbnails)
    // One line for the user when the cache was rebuilt or could not be used; else empty.
    std::string m_cacheWarning;
    // Whether the cache was found damaged and made anew (m_cacheWarning then says so).
    bool m_cacheRebuilt = false;
    // Whether the last run's comparison phase was taken from the cache, and
    // whether it ended without reading signatures (m_resultOnly).
    bool m_resultFromCache = false;
    bool m_resultOnlyRun = false;

    // The thread procedure: 1 after a finished run, 0 after a cancelled or
    // failed one (m_failure tells them apart).
    int RunComparison();
    // Starts opening the cache of m_cacheFolder on a thread of its own, for
    // the next run, while the caller lists the files, and reading the most
    // recent stored result, which the run takes when its key is the run's
    // (m_threads threads read it). Nothing when the folder is empty.
    void OpenCacheAhead();

    // Signature row k (768 counters) of the current run: whole after a run
    // that ends after the signatures (m_examineOnly); after a comparison run,
    // which keeps only the packed copy, the compared bins (0-63 of each
    // plane) with the others zero.
    SignatureRowData SignatureRow(int k) const;
    // PairDistance and MatchRate of images i and j of the current run.
    int Distance(int i, int j) const;
    int Rate(int i, int j) const;
    // Every candidate of a source, in ascending image number, with its exact rate.
    std::vector<CCandidate> Candidates(const CSourceEntry& source) const;
    std::vector<CCandidate> Candidates(int sourceIndex) const;
    // Only the candidates whose rate reaches the threshold (whole percent),
    // in ascending image number, with their exact rates; faster than all of them.
    std::vector<CCandidate> Candidates(int sourceIndex, int threshold) const;

    // The structure sketch of image k of the current run.
    const PreparedSketch& Sketch(int k) const { return m_sketches[static_cast<std::size_t>(k)]; }
    // Whether candidate j of source i is the same picture: the layouts agree
    // when the rate reaches the threshold, or the sketches alone say so.
    bool Verified(int i, int j, int threshold) const;
    // The candidates of a source that are the same picture by Verified, in
    // ascending image number, with their exact rates (which may be below the
    // threshold).
    std::vector<CCandidate> VerifiedCandidates(int sourceIndex, int threshold) const;
    // The images whose sketches alone say they are image k (SamePicture), in
    // ascending image number. Made for every image at the first call (every
    // pair once, on the run's threads).
    const std::vector<int>& Twins(int k) const;

    // Whether this run makes thumbnails.
    bool MakesThumbnails() const { return m_singleSource == 1 ? m_singleThumbnails == 1 : m_normalThumbnails != 0; }
    // Whether Candidates (i, threshold) reads pairs kept by the run (fast) rather than computing a row.
    bool KeepsCandidates(int threshold) const { return m_keptPairsThreshold > 0 && threshold >= m_keptPairsThreshold; }
    // Empties the results of normal runs and the thumbnails (the source list's reset).
    void ResetResults();
    // The number of worker threads a run would use.
    int ThreadCount() const;
    // The decode budget a run would use, in bytes.
    std::uint64_t DecodeBudgetBytes() const;

private:
    struct Pipeline;
    class CacheWriter;
    long Send(unsigned message, void* wParam, void* lParam);
    void SendStatus(int status, std::string& text);
    void SendProgress(std::string& text);
    bool ExamineFiles(std::string& text, CacheWriter& writer);
    void ComparePairs(std::string& text);
    struct StoredRun;
    void MakeStoredKey(StoredRun& stored);
    void FindStoredResult(SignatureCache& cache, StoredRun& stored);
    bool ReplayFiles(std::string& text, const StoredRun& stored);
    void ReplayPairs(std::string& text, StoredRun& stored);
    std::string ResultToStore(StoredRun& stored);

    std::vector<std::uint32_t> m_signatures;  // rows of 768 counters, one per decoded image (m_examineOnly runs)
    std::vector<PreparedSketch> m_sketches;   // one per decoded image
    mutable std::mutex m_twinsMutex;
    mutable bool m_twinsMade = false;
    mutable std::vector<std::vector<int>> m_twins;
    PackedSignatures m_packed;
    // Pairs kept by the comparison phase, per source, when m_keptPairsThreshold > 0.
    std::vector<std::vector<CCandidate>> m_kept;
    // The threshold the kept pairs are complete for: the one asked, or 0 when
    // none was asked or the pairs were too many to hold.
    int m_keptPairsThreshold = 0;
    // Per input file of the last run: a RunFileState.
    std::vector<std::uint8_t> m_fileStates;
    // OpenCacheAhead: the cache being opened, whether it opened, its thread.
    std::unique_ptr<SignatureCache> m_aheadCache;
    std::string m_aheadFolder;
    bool m_aheadOpen = false;
    std::thread m_aheadThread;
    struct AheadResult;
    std::unique_ptr<AheadResult> m_aheadResult;  // the most recent stored result, when one was read
    std::unique_ptr<SignatureCache> TakeCacheAhead();
};

}  // namespace tessara
