// SPDX-License-Identifier: MIT
// Signatures kept between runs, in an SQLite file under the user's cache
// folder. An entry is used only when the file's path, device, inode, size and
// modification time (ns), the signature kind (shape features or not), the
// entry format and the decoder all match, and its checksum holds; anything
// else means the file is decoded again. A file that cannot be read as our
// cache (damaged, truncated, another program's, another format) is rebuilt.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Signature.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tessara {

// What identifies a file's content: taken from the open file (fstat).
struct CacheFileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const CacheFileKey&) const = default;
};

// False when fd cannot be examined.
bool CacheKeyOfFd(int fd, CacheFileKey& key);
bool CacheKeyOfPath(const std::string& path, CacheFileKey& key);

using SignatureRowData = std::array<std::uint32_t, kSignatureCounters>;

// The compact stored form of a signature row, and back (false when the bytes
// do not make exactly one row).
std::string EncodeSignature(const std::uint32_t* row);
bool DecodeSignature(const std::string& bytes, std::uint32_t* row);

// Which signature an entry holds, beside the file.
struct CacheKind {
    int shape = 0;               // 1: with the shape features
    std::uint64_t decoder = 0;   // 0: the built-in JPEG decoder; else the plug-in set's fingerprint
};

// One entry as read or to be written.
struct CacheEntry {
    CacheFileKey file;
    std::string signature;       // EncodeSignature
    std::int64_t pixels = 0;     // the decoded picture's width x height
    std::string thumbnail;       // a ThumbnailStore cell, or empty
    // Data of other per-image checks, with their own version number; a reader
    // asking for another version gets none.
    int extraVersion = 0;
    std::string extra;
};

class SignatureCache {
public:
    // Bumped whenever signatures or their encoding change: older entries are not used.
    static constexpr int kFormat = 1;
    static constexpr const char* kFileName = "signatures.db";

    // $XDG_CACHE_HOME/tessara, or ~/.cache/tessara.
    static std::string DefaultFolder();

    explicit SignatureCache(std::string folder);
    ~SignatureCache();
    SignatureCache(const SignatureCache&) = delete;
    SignatureCache& operator=(const SignatureCache&) = delete;

    // Opens the cache, creating or rebuilding it as needed. False when it
    // cannot be used for this run; Warning () then says why.
    bool Open();
    // One line for the user when the cache was rebuilt or could not be used; else empty.
    std::string Warning() const;
    // Whether the file was found damaged and made anew.
    bool Rebuilt() const { return m_rebuilt; }
    // Whether the file was found damaged during the run (Commit rebuilds it).
    bool Damaged() const { return m_damaged.load(); }
    std::string FilePath() const { return m_folder + "/" + kFileName; }

    // A read connection for one thread.
    class Reader {
    public:
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        // The entry of path when it matches kind and file and its checksum
        // holds; with wantThumbnail only when it has one. An entry made by the
        // built-in JPEG decoder matches any kind.decoder (the run's plug-in
        // set), so the file need not be read to tell. rowId and stale (its
        // last-seen day is not today) are for Commit.
        bool Find(const std::string& path, const CacheKind& kind, const CacheFileKey& file, bool wantThumbnail,
                  int extraVersion, CacheEntry& entry, std::int64_t& rowId, bool& stale);

    private:
        friend class SignatureCache;
        explicit Reader(SignatureCache& owner) : m_owner(owner) {}
        SignatureCache& m_owner;
        sqlite3* m_db = nullptr;
        sqlite3_stmt* m_find = nullptr;
    };
    // Null when the cache is not open.
    std::unique_ptr<Reader> NewReader();

    struct NewEntry {
        std::string path;
        CacheKind kind;
        CacheEntry entry;
    };
    // Writes the new entries, marks the found ones (row ids) as seen today,
    // and once a day prunes what was not seen for a long time; one transaction.
    void Commit(const std::vector<NewEntry>& added, const std::vector<std::int64_t>& seen);
    // Writes a part of a run's entries while its readers are open, in one
    // transaction, without pruning. False when they were not written: the
    // file is busy, failed, or was found damaged (Commit rebuilds it).
    bool Store(const std::vector<NewEntry>& added, const std::vector<std::int64_t>& seen);

    // Results of whole comparison phases (RunResult), under the key of
    // everything they depend on. Find: false when there is none under key, or
    // its checksum does not hold (the file is then rebuilt at Commit).
    bool FindResult(const std::string& key, std::string& data);
    // Stores a result in place of any under the same key, then keeps only the
    // m_keepResults most recently stored or found; a result larger than
    // m_maxResultBytes is not stored. False when it could not be written.
    bool StoreResult(const std::string& key, const std::string& data);
    // The most recently stored or found result with its key, its checksum
    // holding; false when there is none.
    bool LatestResult(std::string& key, std::string& data);
    int m_keepResults = 4;
    std::size_t m_maxResultBytes = std::size_t{64} << 20;
    // Results in the file (tests, benchmarks); -1 when they cannot be read.
    std::int64_t ResultCount();

    // Pruning: entries not seen for more days than this go, then the oldest beyond the cap.
    int m_keepDays = 90;
    std::int64_t m_maxEntries = 200000;
    // How long a locked file is waited for.
    int m_busyMs = 10000;
    // Days since the epoch; tests move it.
    std::int64_t m_today;

    // Entries in the file (tests, benchmarks); -1 when it cannot be read.
    std::int64_t EntryCount();

private:
    enum class State { Ok, Damaged, Busy, Unusable };
    State OpenAndCheck();
    void CloseDb();
    bool Rebuild(bool force);
    bool HasResultTable();
    void SetWarning(const std::string& text);
    void Prune();
    bool Write(const std::vector<NewEntry>& added, const std::vector<std::int64_t>& seen, bool prune);
    void NoteError(int code);

    std::string m_folder;
    int m_lockFd = -1;
    sqlite3* m_db = nullptr;
    bool m_open = false;
    std::atomic<bool> m_damaged{false};
    std::string m_warning;
    bool m_rebuilt = false;
};

}  // namespace tessara
