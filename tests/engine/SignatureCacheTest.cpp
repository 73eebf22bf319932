// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/MatchEngine.h"
#include "engine/RunResult.h"
#include "engine/SignatureCache.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using test::TempDir;

// An old, fixed time stamp, so that the files count as settled.
void SetOldMtime(const std::string& path, long nsec = 123456789) {
    // The first entry is the access time, the second the modification time. Passing another nsec
    // gives a stamp that differs in its nanoseconds alone. A failed ASSERT leaves just this
    // helper; the calling test carries on, marked as failed.
    const timespec times[2] = {{1600000000, nsec}, {1600000000, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Everything a run hands to its front end.
struct Outcome {
    // Order and texts count too, so a run served from the cache has to report its files just as a
    // decoding run does.
    std::vector<std::tuple<unsigned, int, std::string>> messages;
    std::vector<std::string> names;
    // Copies of the counters, since the engine that owns the rows is gone when RunEngine returns.
    std::vector<std::vector<std::uint32_t>> rows;
    std::vector<std::vector<int>> rates;
    std::vector<ThumbnailStore::Encoded> thumbnails;
    // What the keep policies of groups read: pixels, size, time and identity.
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::uint64_t, std::uint64_t>> facts;
    std::vector<StructureSketch> sketches;
    // Compares every member, so a field added here joins all the cached-against-uncached checks at
    // once; its type needs an operator== of its own.
    bool operator==(const Outcome&) const = default;
};

struct Config {
    int shape = 0;
    int thumbnails = 0;
    std::size_t batch = 2048;  // entries handed to the cache's writer at once
};

Outcome RunEngine(const std::vector<std::string>& files, const std::string& cacheFolder, Config config,
            std::string* warning = nullptr, const std::function<void(const test::Message&)>& onMessage = nullptr) {
    CMatchEngine engine;
    test::Recorder recorder;
    recorder.onMessage = onMessage;
    engine.m_cacheBatch = config.batch;
    engine.m_hTarget = &recorder;
    engine.m_inputFiles = files;
    engine.m_threads = 3;
    engine.m_usePluginFolders = true;  // no plug-ins: JPEG only
    engine.m_shapeFeatures = config.shape;
    engine.m_normalThumbnails = config.thumbnails;
    engine.m_cacheFolder = cacheFolder;
    EXPECT_EQ(engine.RunComparison(), 1);
    Outcome out;
    for (const test::Message& m : recorder.messages) out.messages.emplace_back(m.message, m.value, m.text);
    out.names = engine.m_decodedNames;
    for (int i = 0; i < engine.m_decodedCount; ++i) {
        const SignatureRowData row = engine.SignatureRow(i);
        out.rows.emplace_back(row.begin(), row.end());
        std::vector<int> rates;
        for (int j = 0; j < engine.m_decodedCount; ++j) rates.push_back(engine.Rate(i, j));
        out.rates.push_back(rates);
    }
    for (int i = 0; i < engine.m_decodedCount; ++i) out.sketches.push_back(engine.Sketch(i).Sketch());
    for (int i = 0; i < engine.m_thumbnails.Count(); ++i) out.thumbnails.push_back(engine.m_thumbnails.Bytes(i));
    for (const CImageFacts& f : engine.m_decodedFacts) out.facts.emplace_back(f.pixels, f.fileSize, f.mtimeNs, f.device, f.inode);
    if (warning) *warning = engine.m_cacheWarning;
    return out;
}

// Gives -1 when the cache cannot be opened, which keeps that case apart from an empty cache with 0
// entries.
std::int64_t Entries(const std::string& folder) {
    SignatureCache cache(folder);
    return cache.Open() ? cache.EntryCount() : -1;
}

// Runs SQL on the cache file from outside.
void Sql(const std::string& folder, const std::string& sql) {
    // sqlite3_open creates a file that is not there, which lets a test delete the cache and put a
    // foreign database in its place. The folder itself must exist already.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/" + SignatureCache::kFileName).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // The message stays null on success, and streaming a null char pointer is not allowed, hence
    // the fallback to an empty text.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocated the message, so it has to be released with sqlite3_free, which accepts
    // null.
    sqlite3_free(error);
    sqlite3_close(db);
}

class CachedRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Gradients of several tints, a broken JPEG and a missing file.
        for (int k = 0; k < 6; ++k) {
            const std::string path = images.File("p" + std::to_string(k) + ".jpg");
            test::WriteJpeg(path, 40 + k, 30, [k](int x, int y) {
                return test::Rgb{static_cast<std::uint8_t>(x * 5 + k * 20), static_cast<std::uint8_t>(y * 7),
                                 static_cast<std::uint8_t>(200 - k * 30)};
            });
            files.push_back(path);
        }
        test::WriteFile(images.File("broken.jpg"), {0xFF, 0xD8, 0xFF});
        files.insert(files.begin() + 2, images.File("broken.jpg"));
        files.insert(files.begin() + 4, images.File("missing.jpg"));
        for (const std::string& f : files)
            if (::access(f.c_str(), F_OK) == 0) SetOldMtime(f);
    }
    std::string Folder() const { return cacheDir.Path() + "/tessara"; }
    std::string DbFile() const { return Folder() + "/" + SignatureCache::kFileName; }
    // The cache file missing, whole, cut short, or random bytes from seed.
    std::vector<std::pair<const char*, std::function<void()>>> CommonFileStates(std::uint32_t seed) {
        return {
            {"missing", [this] {
                 for (const char* s : {"", "-wal", "-shm"}) ::unlink((DbFile() + s).c_str());
             }},
            {"warm", [] {}},
            {"truncated", [this] { ASSERT_EQ(::truncate(DbFile().c_str(), 6000), 0); }},
            {"random bytes",
             [this, seed] {
                 std::vector<std::uint8_t> noise(16384);
                 std::uint32_t x = seed;
                 for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
                 test::WriteFile(DbFile(), noise);
             }},
        };
    }

    TempDir images, cacheDir;
    std::vector<std::string> files;
};

// The same files and copies of the first two pictures, so that some pairs
// reach the thresholds.
class CachedPairsRun : public CachedRun {
protected:
    void SetUp() override {
        CachedRun::SetUp();
        for (int k = 0; k < 2; ++k) {
            const std::string path = images.File("copy" + std::to_string(k) + ".jpg");
            test::WriteFile(path, test::ReadFile(files[static_cast<std::size_t>(k)]));
            SetOldMtime(path);
            files.push_back(path);
        }
    }
};

TEST(SignatureEncoding, RoundTripsAndRejectsDamagedBytes) {
    // Four shapes of row: all zero, all at the largest 32-bit value, zeros mixed with other
    // values, and a single 1 at the very end after one long run of zeros.
    std::vector<std::vector<std::uint32_t>> rows(4, std::vector<std::uint32_t>(kSignatureCounters, 0));
    for (int i = 0; i < kSignatureCounters; ++i) {
        rows[1][i] = 0xffffffffu;
        rows[2][i] = static_cast<std::uint32_t>(i % 3 == 0 ? 0 : i * 97);
    }
    rows[3][kSignatureCounters - 1] = 1;
    for (const auto& row : rows) {
        const std::string bytes = EncodeSignature(row.data());
        // Filled with 7 beforehand, so a decoder that skips zeros instead of writing them leaves
        // visible traces.
        std::vector<std::uint32_t> back(kSignatureCounters, 7);
        ASSERT_TRUE(DecodeSignature(bytes, back.data()));
        EXPECT_EQ(back, row);
        // The length has to fit exactly: one byte short is rejected, and so is one byte too many,
        // even a zero.
        EXPECT_FALSE(DecodeSignature(bytes.substr(0, bytes.size() - 1), back.data()));
        EXPECT_FALSE(DecodeSignature(bytes + '\0', back.data()));
    }
    // A zero run past the row's end.
    EXPECT_FALSE(DecodeSignature(std::string("\0\xff\x07", 3), rows[0].data()));
}

// Whatever state the file is in, the run hands over exactly what a run
// without the cache does, and a damaged file is rebuilt with one warning.
TEST_F(CachedRun, SameOutcomeWithAnyCacheFile) {
    std::vector<std::pair<const char*, std::function<void()>>> states = CommonFileStates(12345u);
    states.insert(states.end(), {
        {"another program's", [&] {
             for (const char* s : {"", "-wal", "-shm"}) ::unlink((DbFile() + s).c_str());
             Sql(Folder(), "CREATE TABLE entry (path TEXT, value INTEGER); INSERT INTO entry VALUES ('x', 1);");
         }},
        {"an entry's bytes changed", [&] {
             std::vector<std::uint32_t> row(kSignatureCounters, 1);
             const std::string bytes = EncodeSignature(row.data());
             std::string hex;
             for (unsigned char c : bytes) {
                 char b[3];
                 std::snprintf(b, sizeof b, "%02x", c);
                 hex += b;
             }
             Sql(Folder(), "UPDATE entry SET signature = x'" + hex + "'");
         }},
    });
    for (Config config : {Config{0, 0}, Config{1, 1}, Config{0, 0, 2}}) {
        const Outcome expected = RunEngine(files, "", config);
        ASSERT_EQ(expected.names.size(), 6u);
        for (const auto& [name, damage] : states) {
            SCOPED_TRACE(std::string(name) + (config.shape ? ", shape and thumbnails" : "") +
                         (config.batch < 6 ? ", in batches" : ""));
            damage();
            std::string warning;
            EXPECT_EQ(RunEngine(files, Folder(), config, &warning), expected);
            const bool damaged = std::string(name) != "missing" && std::string(name) != "warm";
            EXPECT_EQ(warning.empty(), !damaged) << warning;
            // Rebuilt and filled: the next run finds every file in it.
            EXPECT_EQ(RunEngine(files, Folder(), config, &warning), expected);
            EXPECT_EQ(warning, "");
            EXPECT_EQ(Entries(Folder()), 6);
        }
    }
}

// A stored entry stands in for decoding only when every part of its key
// matches: a forged signature under the file's exact key is used, and under
// a key that differs in any one field it is not.
// The structure sketch is stored with the signature, under its version.
TEST_F(CachedRun, EntryHoldsTheSketch) {
    const Outcome cold = RunEngine(files, Folder(), {});
    SignatureCache cache(Folder());
    ASSERT_TRUE(cache.Open());
    const std::unique_ptr<SignatureCache::Reader> reader = cache.NewReader();
    CacheFileKey key;
    // Builds the key from the file on disk, as the reader accepts the entry only if the stored key
    // agrees.
    ASSERT_TRUE(CacheKeyOfPath(files[0], key));
    CacheEntry entry;
    std::int64_t row = 0;
    bool stale = false;
    // The false says that no thumbnail is needed. The sketch is asked for by its version and comes
    // back in entry.extra.
    ASSERT_TRUE(reader->Find(files[0], CacheKind(), key, false, kSketchVersion, entry, row, stale));
    StructureSketch sketch;
    ASSERT_TRUE(DecodeSketch(entry.extra, sketch));
    EXPECT_EQ(sketch, cold.sketches[0]);
}

TEST_F(CachedRun, EntryIsUsedOnlyWhenEveryKeyFieldMatches) {
    const Outcome real = RunEngine(files, Folder(), {});
    const std::string& target = files[0];
    CacheFileKey key;
    ASSERT_TRUE(CacheKeyOfPath(target, key));
    // One counter set and the rest zero, which is unlike the row of the real picture, so the
    // outcome shows whether the stored signature or a decode was used.
    std::vector<std::uint32_t> forged(kSignatureCounters, 0);
    forged[5] = 4096;
    const std::vector<std::pair<const char*, std::function<void(CacheKind&, CacheFileKey&)>>> changes = {
        {"none", [](CacheKind&, CacheFileKey&) {}},
        {"device", [](CacheKind&, CacheFileKey& f) { f.device += 1; }},
        {"inode", [](CacheKind&, CacheFileKey& f) { f.inode += 1; }},
        {"size", [](CacheKind&, CacheFileKey& f) { f.size += 1; }},
        {"mtime by 1 ns", [](CacheKind&, CacheFileKey& f) { f.mtimeNs += 1; }},
        {"decoder", [](CacheKind& k, CacheFileKey&) { k.decoder = 99; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        CacheKind kind;
        // Starts from the true key in each round, so that exactly one field differs and the
        // changes do not add up.
        CacheFileKey file = key;
        change(kind, file);
        {
            // The inner block closes this connection before RunEngine opens the cache itself.
            SignatureCache cache(Folder());
            ASSERT_TRUE(cache.Open());
            SignatureCache::NewEntry entry{target, kind, {}};
            entry.entry.file = file;
            entry.entry.signature = EncodeSignature(forged.data());
            entry.entry.extraVersion = kSketchVersion;
            entry.entry.extra = EncodeSketch(StructureSketch());
            // For the round after "none" to see the real picture again, this commit has to
            // displace the forged entry that still stands under the file's exact key.
            cache.Commit({entry}, {});
        }
        const Outcome out = RunEngine(files, Folder(), {});
        if (std::string(name) == "none") {
            // Looks at the row alone, because the forged signature also changes the rates of image
            // 0 against the others.
            EXPECT_EQ(out.rows[0], forged);
        } else {
            EXPECT_EQ(out, real);
        }
    }
    // Nor is an entry without this version's structure sketch.
    for (const int version : {0, kSketchVersion + 1}) {
        {
            SignatureCache cache(Folder());
            ASSERT_TRUE(cache.Open());
            SignatureCache::NewEntry entry{target, {}, {}};
            entry.entry.file = key;
            entry.entry.signature = EncodeSignature(forged.data());
            entry.entry.extraVersion = version;
            // Version 0 goes with empty extra data; the other version carries a well-formed sketch
            // and is refused for its number alone.
            if (version != 0) entry.entry.extra = EncodeSketch(StructureSketch());
            cache.Commit({entry}, {});
        }
        EXPECT_EQ(RunEngine(files, Folder(), {}), real) << version;
    }
    // A shape run never takes a colour-only entry.
    SignatureCache cache(Folder());
    ASSERT_TRUE(cache.Open());
    SignatureCache::NewEntry entry{target, {}, {}};
    entry.entry.file = key;
    entry.entry.signature = EncodeSignature(forged.data());
    // This entry has no sketch and the default kind, while its file key is exact. The connection
    // stays open through the two runs below, so the commit must be complete and hold no lock by
    // then.
    cache.Commit({entry}, {});
    EXPECT_EQ(RunEngine(files, Folder(), {1, 0}), RunEngine(files, "", {1, 0}));
}

TEST_F(CachedRun, ChangedFileIsDecodedAgain) {
    // Fills the cache, so that the run at the end has an earlier entry for each file altered
    // below.
    RunEngine(files, Folder(), {});
    // Rewritten in place with another picture, its old time stamp put back.
    test::WriteJpeg(files[0], 40, 30, [](int x, int) { return test::Rgb{10, static_cast<std::uint8_t>(x * 6), 240}; });
    // With inode and time stamp as before, the file size is what remains of the key fields to tell
    // the two pictures apart.
    SetOldMtime(files[0]);
    // Replaced by another file (new inode) with the old time stamp.
    const std::string replacement = images.File("new.tmp");
    test::WriteJpeg(replacement, 41, 30, [](int, int y) { return test::Rgb{static_cast<std::uint8_t>(y * 8), 0, 0}; });
    SetOldMtime(replacement);
    // The rename puts the new file under the old path in one step, so the path now leads to
    // another inode.
    ASSERT_EQ(::rename(replacement.c_str(), files[1].c_str()), 0);
    // Only touched: same bytes, another time stamp.
    SetOldMtime(files[3], 5);
    // The facts in the outcome include size, time stamp and inode, so values carried over from an
    // outdated entry would show even where the pixels are the same.
    EXPECT_EQ(RunEngine(files, Folder(), {}), RunEngine(files, "", {}));
}

TEST_F(CachedRun, FileModifiedJustNowIsNotStored) {
    // Leaves the current time as the stamp, unlike the files from SetUp. A second write soon after
    // could end up with the same stamp and go unnoticed, so such a file is not stored and five
    // entries remain.
    test::WriteJpeg(files[0], 40, 30, [](int, int) { return test::Rgb{1, 2, 3}; });
    RunEngine(files, Folder(), {});
    EXPECT_EQ(Entries(Folder()), 5);
}

// Entries as another program reading the file sees them now.
std::int64_t EntriesInFile(const std::string& file) {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM entry", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        count = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

// New entries reach the file while the files are examined, a batch at a
// time, not at the run's end: when the last file's progress is sent, the
// batches before the last one are written.
TEST_F(CachedRun, EntriesAreWrittenInBatchesDuringTheRun) {
    for (Config config : {Config{0, 0, 1}, Config{1, 1, 2}}) {
        SCOPED_TRACE(config.batch);
        for (const char* s : {"", "-wal", "-shm"}) ::unlink((DbFile() + s).c_str());
        const Outcome expected = RunEngine(files, "", config);
        std::vector<std::int64_t> seen;  // entries in the file at each file's progress message
        bool comparing = false;
        const Outcome cold = RunEngine(files, Folder(), config, nullptr, [&](const test::Message& m) {
            if (m.message == kMsgWorkerStatus && m.value == kStatusComparing) comparing = true;
            if (m.message == kMsgWorkerProgress && !comparing) seen.push_back(EntriesInFile(DbFile()));
        });
        EXPECT_EQ(cold, expected);
        ASSERT_EQ(seen.size(), 7u);  // the opened files, the broken one among them
        EXPECT_GE(seen.back(), static_cast<std::int64_t>(6 - config.batch)) << ::testing::PrintToString(seen);
        EXPECT_EQ(Entries(Folder()), 6);
        EXPECT_EQ(RunEngine(files, Folder(), config), expected);
    }
}

TEST_F(CachedRun, NoCacheFolderWritesNothing) {
    RunEngine(files, "", {});
    struct stat st {};
    EXPECT_NE(::stat(Folder().c_str(), &st), 0);
}

// What a run leaves for a front end that prints the kept pairs.
struct Pairs {
    std::vector<std::tuple<unsigned, int, std::string>> messages;
    std::vector<std::string> names;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::uint64_t, std::uint64_t>> facts;
    std::vector<int> bestRates;
    std::vector<std::vector<std::pair<int, int>>> candidates;
    bool operator==(const Pairs&) const = default;
};

struct PairsConfig {
    int threshold = 60;
    int shape = 0;
    int resultOnly = 1;
};

// With ahead, the cache of that folder is opened before the files are set.
Pairs RunForPairs(const std::vector<std::string>& files, const std::string& cacheFolder, PairsConfig config,
                  bool* fromCache = nullptr, std::string* warning = nullptr, const std::string& ahead = "",
                  const std::function<void(const test::Message&)>& onMessage = nullptr) {
    CMatchEngine engine;
    engine.m_cacheFolder = ahead;
    engine.OpenCacheAhead();
    test::Recorder recorder;
    recorder.onMessage = onMessage;
    engine.m_hTarget = &recorder;
    engine.m_inputFiles = files;
    engine.m_threads = 3;
    engine.m_usePluginFolders = true;
    engine.m_normalThumbnails = 0;
    engine.m_shapeFeatures = config.shape;
    engine.m_requestedKeepThreshold = config.threshold;
    engine.m_resultOnly = config.resultOnly;
    engine.m_cacheFolder = cacheFolder;
    EXPECT_EQ(engine.RunComparison(), 1);
    Pairs out;
    for (const test::Message& m : recorder.messages) out.messages.emplace_back(m.message, m.value, m.text);
    out.names = engine.m_decodedNames;
    for (const CImageFacts& f : engine.m_decodedFacts) out.facts.emplace_back(f.pixels, f.fileSize, f.mtimeNs, f.device, f.inode);
    for (const CSourceEntry& e : engine.m_results) {
        out.bestRates.push_back(e.bestRate);
        std::vector<std::pair<int, int>> list;
        for (const CCandidate& c : engine.Candidates(e.index, config.threshold)) list.emplace_back(c.index, c.rate);
        out.candidates.push_back(list);
    }
    if (fromCache) *fromCache = engine.m_resultFromCache;
    if (warning) *warning = engine.m_cacheWarning;
    return out;
}

// The bytes of the only stored result, read or written from outside.
std::string StoredResult(const std::string& folder) {
    sqlite3* db = nullptr;
    std::string data;
    EXPECT_EQ(sqlite3_open((folder + "/" + SignatureCache::kFileName).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM result", -1, &s, nullptr), SQLITE_OK);
    if (sqlite3_step(s) == SQLITE_ROW)
        data.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    EXPECT_NE(sqlite3_step(s), SQLITE_ROW) << "more than one result";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return data;
}

void SetStoredResult(const std::string& folder, const std::string& data) {
    std::string hex;
    for (unsigned char c : data) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    Sql(folder, "UPDATE result SET data = x'" + hex + "'");
}

TEST(RunResultEncoding, RoundTripsAndRejectsDamagedBytes) {
    RunResult r;
    r.states = {kFileDecoded, kFileNotOpened, kFileDecoded, kFileNotDecoded, kFileDecoded};
    r.pixels = {1200, 0, std::int64_t{1} << 40};
    r.bestRates = {9000, 10000, 0};
    r.keptThreshold = 80;
    r.kept = {{{9000, 1}, {8500, 2}}, {{10000, 0}}, {}};
    const std::string bytes = EncodeRunResult(r);
    // The bytes as results have been stored so far: files written before must still be read.
    const std::vector<std::uint8_t> stored = {0x05, 0x03, 0x50, 0x03, 0x02, 0x00, 0x02, 0x01, 0x02, 0xe0, 0x12, 0xa8,
                                              0x46, 0x00, 0x90, 0x4e, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40, 0x00, 0x0c,
                                              0x02, 0x02, 0xa8, 0x46, 0x01, 0xb4, 0x42, 0x01, 0x01, 0x90, 0x4e, 0x00};
    EXPECT_EQ(bytes, std::string(stored.begin(), stored.end()));
    RunResult back;
    ASSERT_TRUE(DecodeRunResult(bytes, back));
    EXPECT_TRUE(back == r);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(DecodeRunResult(bytes.substr(0, cut), back)) << cut;
    EXPECT_FALSE(DecodeRunResult(bytes + '\0', back));
    // Several segments of pairs, with steps and rates of one to three bytes.
    RunResult many;
    const int images = 1300;
    many.states.assign(images, kFileDecoded);
    many.pixels.assign(images, 640 * 480);
    many.bestRates.assign(images, 8000);
    many.keptThreshold = 60;
    many.kept.resize(images);
    for (int i = 0; i < images; ++i)
        for (int j = i % 7; j < images; j += 1 + (i * 31 + j) % 400)
            many.kept[static_cast<std::size_t>(i)].push_back({6000 + (i + j) % 4001, j});
    ASSERT_TRUE(DecodeRunResult(EncodeRunResult(many), back, 3));
    EXPECT_TRUE(back == many);
    // A candidate past the last image, a repeated one, a rate above 10000, a state that is none.
    for (const auto& broken : std::vector<std::function<void(RunResult&)>>{
             [](RunResult& x) { x.kept[0][1].index = 3; },
             [](RunResult& x) { x.kept[0][1].index = 1; },
             [](RunResult& x) { x.bestRates[1] = 10001; },
             [](RunResult& x) { x.states[1] = 3; },
         }) {
        RunResult bad = r;
        broken(bad);
        EXPECT_FALSE(DecodeRunResult(EncodeRunResult(bad), back));
    }
}

// The comparison phase is stored with the signatures: a run whose files,
// kind and threshold are unchanged takes it, and hands over exactly what a
// run without the cache does, whatever state the file is in.
TEST_F(CachedPairsRun, StoredResultGivesTheSameRun) {
    std::vector<std::pair<const char*, std::function<void()>>> states = CommonFileStates(777u);
    states.insert(states.end(), {
        {"a result's bytes changed", [&] { SetStoredResult(Folder(), StoredResult(Folder()).substr(1)); }},
        {"a result's rates changed", [&] {
             // Well-formed, but its checksum no longer holds.
             RunResult forged;
             ASSERT_TRUE(DecodeRunResult(StoredResult(Folder()), forged));
             for (int& rate : forged.bestRates) rate = rate / 2 + 1;
             for (auto& list : forged.kept)
                 for (CCandidate& c : list) c.rate = 10000;
             SetStoredResult(Folder(), EncodeRunResult(forged));
         }},
    });
    for (const PairsConfig config : {PairsConfig{60, 0, 1}, PairsConfig{60, 1, 0}, PairsConfig{0, 0, 0}}) {
        const Pairs expected = RunForPairs(files, "", config);
        ASSERT_EQ(expected.names.size(), 8u);
        for (const auto& [name, damage] : states) {
            SCOPED_TRACE(std::string(name) + ", threshold " + std::to_string(config.threshold));
            damage();
            bool fromCache = true;
            std::string warning;
            EXPECT_EQ(RunForPairs(files, Folder(), config, &fromCache, &warning), expected);
            const bool damaged = std::string(name) != "missing" && std::string(name) != "warm";
            EXPECT_EQ(warning.empty(), !damaged) << warning;
            EXPECT_EQ(fromCache, std::string(name) == "warm");
            // Stored again: the next run takes it.
            EXPECT_EQ(RunForPairs(files, Folder(), config, &fromCache, &warning), expected);
            EXPECT_TRUE(fromCache);
            EXPECT_EQ(warning, "");
        }
    }
    // A run that reads the signatures takes the stored result too, and has them all.
    const Outcome full = RunEngine(files, "", {});
    EXPECT_EQ(RunEngine(files, Folder(), {}), full);
}

// Any change of a file, of the list or of an option means the comparison
// phase is computed again; a file changed just now leaves no result.
TEST_F(CachedPairsRun, ChangedFileOrOptionComputesTheResultAgain) {
    const std::vector<std::pair<const char*, std::function<void(std::vector<std::string>&, PairsConfig&)>>> changes = {
        {"rewritten in place, old time stamp",
         [&](std::vector<std::string>&, PairsConfig&) {
             test::WriteJpeg(files[0], 40, 30, [](int x, int) { return test::Rgb{200, static_cast<std::uint8_t>(x * 6), 10}; });
             SetOldMtime(files[0]);
         }},
        {"replaced by a copy of another",
         [&](std::vector<std::string>&, PairsConfig&) {
             const std::string copy = images.File("copy.tmp");
             test::WriteFile(copy, test::ReadFile(files[5]));
             SetOldMtime(copy);
             ASSERT_EQ(::rename(copy.c_str(), files[1].c_str()), 0);
         }},
        {"unreadable", [&](std::vector<std::string>&, PairsConfig&) { ASSERT_EQ(::chmod(files[3].c_str(), 0), 0); }},
        {"the missing file made",
         [&](std::vector<std::string>&, PairsConfig&) {
             test::WriteFile(files[4], test::ReadFile(files[0]));
             SetOldMtime(files[4]);
         }},
        {"order", [](std::vector<std::string>& list, PairsConfig&) { std::swap(list[0], list[1]); }},
        {"one file fewer", [](std::vector<std::string>& list, PairsConfig&) { list.pop_back(); }},
        {"threshold", [](std::vector<std::string>&, PairsConfig& c) { c.threshold = 70; }},
        {"shape features", [](std::vector<std::string>&, PairsConfig& c) { c.shape = 1; }},
    };
    const bool root = ::geteuid() == 0;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        if (root && std::string(name) == "unreadable") continue;  // root reads it anyway
        std::vector<std::string> list = files;
        for (const std::string& f : files)
            if (::access(f.c_str(), F_OK) == 0) ::chmod(f.c_str(), 0644);
        PairsConfig config;
        RunForPairs(list, Folder(), config);
        bool fromCache = false;
        RunForPairs(list, Folder(), config, &fromCache);
        ASSERT_TRUE(fromCache);
        change(list, config);
        const Pairs expected = RunForPairs(list, "", config);
        EXPECT_EQ(RunForPairs(list, Folder(), config, &fromCache), expected);
        EXPECT_FALSE(fromCache);
    }
    // Modified just now: computed, and not stored.
    std::vector<std::string> list = files;
    list.erase(list.begin() + 4);
    test::WriteJpeg(list[2], 40, 30, [](int, int y) { return test::Rgb{9, static_cast<std::uint8_t>(y * 3), 99}; });
    bool fromCache = true;
    const Pairs first = RunForPairs(list, Folder(), {}, &fromCache);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(RunForPairs(list, Folder(), {}, &fromCache), first);
    EXPECT_FALSE(fromCache);
}

// A result is stored only when each file's stat after the run is the one
// before it, whether the run took the walk's stat or its own.
TEST_F(CachedPairsRun, FileChangedWhileTheRunReadsItLeavesNoResult) {
    std::vector<std::string> present;
    for (const std::string& f : files)
        if (::access(f.c_str(), F_OK) == 0) present.push_back(f);
    // Whether the run took a stored result.
    auto run = [&](bool given, bool change) {
        std::vector<struct stat> walked(present.size());
        for (std::size_t k = 0; k < present.size(); ++k) EXPECT_EQ(::stat(present[k].c_str(), &walked[k]), 0);
        CMatchEngine engine;
        test::Recorder recorder;
        recorder.onMessage = [&](const test::Message& m) {
            if (change && m.message == kMsgWorkerStatus && m.value == kStatusComparing) ::chmod(present[1].c_str(), 0600);
        };
        engine.m_hTarget = &recorder;
        engine.m_inputFiles = present;
        if (given) engine.m_inputStats = walked;
        engine.m_threads = 3;
        engine.m_usePluginFolders = true;
        engine.m_requestedKeepThreshold = 60;
        engine.m_resultOnly = 1;
        engine.m_cacheFolder = Folder();
        EXPECT_EQ(engine.RunComparison(), 1);
        return engine.m_resultFromCache;
    };
    for (const bool given : {false, true}) {
        for (const bool change : {false, true}) {
            SCOPED_TRACE(std::string(given ? "walk's stat" : "own stat") + (change ? ", changed" : ""));
            for (const char* s : {"", "-wal", "-shm"}) ::unlink((DbFile() + s).c_str());
            ::chmod(present[1].c_str(), 0644);
            EXPECT_FALSE(run(given, change));
            {
                SignatureCache cache(Folder());
                ASSERT_TRUE(cache.Open());
                EXPECT_EQ(cache.ResultCount(), change ? 0 : 1);
            }
            EXPECT_EQ(run(given, false), !change);
        }
    }
}

// A cache opened ahead of the run serves it as one the run opens: a damaged
// file is rebuilt with the run's warning; one of another folder is not used.
TEST_F(CachedPairsRun, CacheOpenedAheadOfTheRun) {
    const Pairs expected = RunForPairs(files, "", {});
    ::mkdir(Folder().c_str(), 0700);
    test::WriteFile(DbFile(), std::vector<std::uint8_t>(9000, 0x33));
    bool fromCache = true;
    std::string warning;
    EXPECT_EQ(RunForPairs(files, Folder(), {}, &fromCache, &warning, Folder()), expected);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(warning, "the signature cache was damaged and has been rebuilt: " + DbFile());
    EXPECT_EQ(RunForPairs(files, Folder(), {}, &fromCache, &warning, Folder()), expected);
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(warning, "");
    // The most recent result is that of another list of as many files: this run takes its own.
    std::vector<std::string> swapped = files;
    std::swap(swapped[1], swapped[2]);
    const Pairs other = RunForPairs(swapped, "", {});
    ASSERT_NE(other, expected);
    EXPECT_EQ(RunForPairs(swapped, Folder(), {}, &fromCache, &warning, Folder()), other);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(RunForPairs(files, Folder(), {}, &fromCache, &warning, Folder()), expected);
    EXPECT_TRUE(fromCache);
    const std::string elsewhere = cacheDir.Path() + "/other";
    EXPECT_EQ(RunForPairs(files, Folder(), {}, &fromCache, &warning, elsewhere), expected);
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(RunForPairs(files, elsewhere, {}, &fromCache, &warning, Folder()), expected);
    EXPECT_FALSE(fromCache);
}

TEST(SignatureCacheStore, KeepsTheLastResults) {
    TempDir dir;
    SignatureCache cache(dir.Path());
    ASSERT_TRUE(cache.Open());
    cache.m_keepResults = 3;
    std::string data;
    for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(cache.StoreResult(key, std::string("data of ") + key));
    // Found: the most recent one, kept while the next two come.
    ASSERT_TRUE(cache.FindResult("a", data));
    EXPECT_EQ(data, "data of a");
    ASSERT_TRUE(cache.StoreResult("d", "data of d"));
    ASSERT_TRUE(cache.StoreResult("b", "new data of b"));
    EXPECT_EQ(cache.ResultCount(), 3);
    EXPECT_FALSE(cache.FindResult("c", data));
    for (const auto& [key, value] : {std::pair{"a", "data of a"}, {"d", "data of d"}, {"b", "new data of b"}}) {
        ASSERT_TRUE(cache.FindResult(key, data)) << key;
        EXPECT_EQ(data, value);
    }
    // Too large to keep.
    cache.m_maxResultBytes = 4;
    EXPECT_FALSE(cache.StoreResult("e", "12345"));
    EXPECT_FALSE(cache.FindResult("e", data));
}

TEST(SignatureCacheStore, PrunesEntriesNotSeenForLongAndBeyondTheCap) {
    TempDir dir;
    const std::vector<std::uint32_t> row(kSignatureCounters, 3);
    // The entries share one file key and one signature, so the path alone sets them apart.
    auto entry = [&](const std::string& path) {
        SignatureCache::NewEntry e{path, {}, {}};
        e.entry.file = {1, 2, 3, 4};
        e.entry.signature = EncodeSignature(row.data());
        return e;
    };
    // Opens a new reader for each call, so it sees the latest commit. It hands out the row id,
    // which Commit takes as its second argument to mark an entry as seen.
    auto find = [&](SignatureCache& cache, const std::string& path, std::int64_t* rowId = nullptr) {
        auto reader = cache.NewReader();
        CacheEntry e;
        std::int64_t id = 0;
        bool stale = false;
        const bool found = reader && reader->Find(path, {}, {1, 2, 3, 4}, false, 0, e, id, stale);
        if (rowId) *rowId = id;
        return found;
    };
    SignatureCache cache(dir.Path());
    ASSERT_TRUE(cache.Open());
    cache.m_keepDays = 90;
    // Days are plain numbers set by the test, so the outcome does not depend on the clock.
    cache.m_today = 1000;
    cache.Commit({entry("/a"), entry("/b"), entry("/c")}, {});
    // /a seen again on day 1050; on day 1100 /b and /c, last seen on day 1000, are kept still.
    std::int64_t rowA = 0;
    ASSERT_TRUE(find(cache, "/a", &rowA));
    cache.m_today = 1050;
    cache.Commit({}, {rowA});
    // Entries last seen on day 1000 are now 1090 - 1000 = 90 days old, which m_keepDays still
    // allows. One day later they are 91 days old and go, while /a, seen on day 1050, is 41 days
    // old and stays.
    cache.m_today = 1090;
    // A commit with nothing to store or mark still prunes.
    cache.Commit({}, {});
    EXPECT_EQ(cache.EntryCount(), 3);
    // Day 1091: /b and /c go.
    cache.m_today = 1091;
    cache.Commit({}, {});
    EXPECT_TRUE(find(cache, "/a"));
    EXPECT_FALSE(find(cache, "/b"));
    EXPECT_EQ(cache.EntryCount(), 1);
    // Beyond the cap the least recently seen go first.
    cache.m_maxEntries = 2;
    cache.m_today = 1092;
    cache.Commit({entry("/d"), entry("/e")}, {});
    EXPECT_EQ(cache.EntryCount(), 2);
    EXPECT_FALSE(find(cache, "/a"));
    EXPECT_TRUE(find(cache, "/d"));
}

TEST(SignatureCacheStore, ExtraDataComesBackOnlyInItsVersion) {
    TempDir dir;
    const std::vector<std::uint32_t> row(kSignatureCounters, 3);
    SignatureCache cache(dir.Path());
    ASSERT_TRUE(cache.Open());
    SignatureCache::NewEntry e{"/x", {}, {}};
    e.entry.file = {1, 2, 3, 4};
    e.entry.signature = EncodeSignature(row.data());
    e.entry.extraVersion = 3;
    // The length counts the zero byte in the middle: 5 + 1 + 4 = 10. Without it the string would
    // end after "shape", and the test would not show that binary data survives.
    e.entry.extra = std::string("shape\0data", 10);
    cache.Commit({e}, {});
    auto reader = cache.NewReader();
    ASSERT_TRUE(reader);
    for (int version : {3, 4}) {
        // A fresh entry per version, so extra data read under version 3 cannot linger and pass for
        // a result under version 4.
        CacheEntry found;
        std::int64_t id = 0;
        bool stale = false;
        ASSERT_TRUE(reader->Find("/x", {}, {1, 2, 3, 4}, false, version, found, id, stale));
        EXPECT_EQ(found.signature, e.entry.signature);
        // Another version costs the extra data but not the signature: Find still succeeds, and the
        // caller has to look at extra itself.
        EXPECT_EQ(found.extra, version == 3 ? e.entry.extra : "");
        // No thumbnail stored: a reader that needs one decodes the file.
        EXPECT_FALSE(reader->Find("/x", {}, {1, 2, 3, 4}, true, version, found, id, stale));
    }
}

// A file another program holds locked is left as it is and not used.
TEST(SignatureCacheStore, LockedFileIsNotUsedNorRebuilt) {
    TempDir dir;
    {
        // Creates a proper cache file and closes it again, so that the other connection finds the
        // meta table it writes to.
        SignatureCache cache(dir.Path());
        ASSERT_TRUE(cache.Open());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() + "/" + SignatureCache::kFileName).c_str(), &other), SQLITE_OK);
    // In write-ahead log mode BEGIN EXCLUSIVE alone still lets others read; the exclusive locking
    // mode shuts them out as well.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO meta VALUES ('x', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    SignatureCache cache(dir.Path());
    // Has to be set before Open, which waits this long for the lock; 50 ms keeps the test short.
    cache.m_busyMs = 50;
    EXPECT_FALSE(cache.Open());
    EXPECT_NE(cache.Warning().find("locked"), std::string::npos) << cache.Warning();
    // The other program's transaction must still go through, which shows that the failed Open did
    // not replace the file under it.
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // In exclusive locking mode the lock outlasts the COMMIT, so the connection must be closed
    // before the cache can be opened again.
    sqlite3_close(other);
    SignatureCache again(dir.Path());
    ASSERT_TRUE(again.Open());
    // No warning means the file was taken as it stood and not rebuilt.
    EXPECT_EQ(again.Warning(), "");
}

// A folder that cannot be made is reported with the reason it could not
// (a folder of sysfs refuses even root), not as a missing file.
TEST(SignatureCacheStore, FolderThatCannotBeMadeIsReportedWithItsReason) {
    const std::string parent = "/sys/tessara-cache-probe";
    if (::mkdir(parent.c_str(), 0700) == 0) {
        ::rmdir(parent.c_str());
        GTEST_SKIP() << "a folder could be made in /sys";
    }
    const int why = errno;
    if (why == ENOENT) GTEST_SKIP() << "no /sys";
    SignatureCache cache(parent + "/cache");
    EXPECT_FALSE(cache.Open());
    EXPECT_NE(cache.Warning().find(std::strerror(why)), std::string::npos) << cache.Warning();
}

}  // namespace
}  // namespace tessara
