// SPDX-License-Identifier: MIT
#include "engine/SignatureCache.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>

namespace tessara {
namespace {

// "TSSC": marks the file as ours; user_version is the schema.
constexpr int kApplicationId = 0x54535343;
// OpenAndCheck treats a file with any other user_version as damaged, so raising this number makes
// existing caches be replaced by empty ones, not converted.
constexpr int kSchema = 2;

// One row per path and shape: the UNIQUE pair is what the ON CONFLICT clause in Write relies on.
// The entry_seen index serves Prune, which deletes and sorts by seen_day. The thumbnail has a
// checksum of its own, so a lookup that does not want it can verify the rest of the row without
// it.
const char kCreate[] =
    "CREATE TABLE IF NOT EXISTS entry ("
    " id INTEGER PRIMARY KEY,"
    " path BLOB NOT NULL,"
    " shape INTEGER NOT NULL,"
    " format INTEGER NOT NULL,"
    " decoder INTEGER NOT NULL,"
    " dev INTEGER NOT NULL, ino INTEGER NOT NULL, size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL,"
    " signature BLOB NOT NULL, pixels INTEGER NOT NULL,"
    " extra_version INTEGER NOT NULL, extra BLOB NOT NULL,"
    " checksum INTEGER NOT NULL,"
    " thumbnail BLOB NOT NULL, thumb_checksum INTEGER NOT NULL,"
    " seen_day INTEGER NOT NULL,"
    " UNIQUE (path, shape));"
    "CREATE INDEX IF NOT EXISTS entry_seen ON entry (seen_day);"
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// Added to files of the same schema when first needed; older programs leave it be.
const char kCreateResult[] =
    "CREATE TABLE IF NOT EXISTS result ("
    " id INTEGER PRIMARY KEY,"
    " digest INTEGER NOT NULL,"
    " key BLOB NOT NULL, data BLOB NOT NULL,"
    " checksum INTEGER NOT NULL,"
    " used INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS result_digest ON result (digest);";

// Extended SQLite codes keep the primary code in the low byte: SQLITE_IOERR_READ is 266, and 266 &
// 0xff is 10, SQLITE_IOERR. Locks held by others are left out on purpose, because a true answer
// here leads to the file being replaced.
bool Damaging(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
           primary == SQLITE_IOERR || primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH ||
           primary == SQLITE_ERROR;
}

// The same masking as in Damaging: SQLITE_BUSY_SNAPSHOT is 517, whose low byte is 5, SQLITE_BUSY.
bool Busy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Whole days since 1970 in UTC, so the day changes at midnight UTC and not at local midnight:
// second 86399 is day 0, second 86400 is day 1.
std::int64_t Today() { return static_cast<std::int64_t>(std::time(nullptr)) / 86400; }

// FNV-1a, 64 bits.
class Checksum {
public:
    void Add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) m_h = (m_h ^ p[i]) * 0x100000001b3ull;
    }
    // Hashes the eight bytes as they lie in memory, so the result depends on the byte order of the
    // machine.
    void Add(std::uint64_t v) { Add(&v, sizeof v); }
    // The length goes in first so that neighbouring strings cannot trade bytes: "ab" then "c"
    // hashes other input than "a" then "bc".
    void Add(const std::string& s) {
        Add(static_cast<std::uint64_t>(s.size()));
        Add(s.data(), s.size());
    }
    std::int64_t Value() const { return static_cast<std::int64_t>(m_h); }

private:
    std::uint64_t m_h = 0xcbf29ce484222325ull;
};

// Covers the row except its id, seen_day and the thumbnail, so Write can update seen_day alone
// without a new checksum. The order and width of the fields are part of the stored format. If they
// change, kFormat has to change too: Find compares the format before the checksum, and old rows
// then count as misses instead of as damage.
std::int64_t EntryChecksum(const std::string& path, const CacheKind& kind, int format, const CacheEntry& e) {
    Checksum c;
    c.Add(path);
    c.Add(static_cast<std::uint64_t>(kind.shape));
    c.Add(static_cast<std::uint64_t>(format));
    c.Add(kind.decoder);
    c.Add(e.file.device);
    c.Add(e.file.inode);
    c.Add(static_cast<std::uint64_t>(e.file.size));
    c.Add(static_cast<std::uint64_t>(e.file.mtimeNs));
    c.Add(e.signature);
    c.Add(static_cast<std::uint64_t>(e.pixels));
    c.Add(static_cast<std::uint64_t>(e.extraVersion));
    c.Add(e.extra);
    return c.Value();
}

// For the megabytes of a result: eight bytes a step, each step mixed.
class WordChecksum {
public:
    // Twenty bytes are mixed as the size, two full words, and a last word holding the remaining
    // four bytes padded with zeros. The size keeps strings that differ just in trailing zero bytes
    // apart. With a multiple of eight the tail is a zero word, which is still mixed.
    void Add(const std::string& s) {
        Mix(s.size());
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            Mix(w);
        }
        std::uint64_t tail = 0;
        // Copies at most seven bytes, since the loop above stops when fewer than eight are left.
        std::memcpy(&tail, s.data() + i, s.size() - i);
        Mix(tail);
    }
    std::int64_t Value() const { return static_cast<std::int64_t>(m_h); }

private:
    // Multiplication carries changes only towards the high bits; the shift brings them back down
    // so that the low bits depend on the whole word too.
    void Mix(std::uint64_t w) {
        m_h = (m_h ^ w) * 0x9e3779b97f4a7c15ull;
        m_h ^= m_h >> 29;
    }
    std::uint64_t m_h = 0xcbf29ce484222325ull;
};

// Narrows a search to a few rows through the result_digest index. Different keys can share a
// digest, so whoever searches by it must compare the full key as well.
std::int64_t Digest(const std::string& key) {
    WordChecksum c;
    c.Add(key);
    return c.Value();
}

// The key is part of the sum, so data that ends up beside another key fails the check.
std::int64_t ResultChecksum(const std::string& key, const std::string& data) {
    WordChecksum c;
    c.Add(key);
    c.Add(data);
    return c.Value();
}

std::int64_t ThumbnailChecksum(const std::string& path, const std::string& thumbnail) {
    Checksum c;
    c.Add(path);
    c.Add(thumbnail);
    return c.Value();
}

// Copies the bytes because SQLite's pointer is good only until the statement is stepped, reset or
// finalized. SQLite returns null for a blob of length zero, which becomes an empty string here.
std::string ColumnBlob(sqlite3_stmt* s, int i) {
    const void* p = sqlite3_column_blob(s, i);
    const int n = sqlite3_column_bytes(s, i);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the string must stay alive and
// unchanged until the statement has been stepped for the last time with it. An empty string is
// bound as a blob of length zero, not as NULL, which the NOT NULL columns would reject.
void BindBlob(sqlite3_stmt* s, int i, const std::string& bytes) {
    sqlite3_bind_blob64(s, i, bytes.data(), bytes.size(), SQLITE_STATIC);
}

// The single integer answer of a pragma or query; false on any error (code set).
bool QueryInt(sqlite3* db, const char* sql, std::int64_t& value, int& code) {
    sqlite3_stmt* s = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (code != SQLITE_OK) return false;
    code = sqlite3_step(s);
    // Without a row, code becomes SQLITE_DONE and value keeps what the caller put there; Prune
    // depends on that for its -1.
    const bool ok = code == SQLITE_ROW;
    if (ok) {
        value = sqlite3_column_int64(s, 0);
        code = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return ok;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Each connection's page cache, in KiB (SQLite's default). Set again once the
// connection knows the file's page size: SQLite counts a cache given in KiB
// in pages of the size it had before, 4 KiB, and with our 16 KiB pages the
// cache would hold four times as much.
constexpr const char* kCacheSize = "PRAGMA cache_size = -2000";

// Makes folder and its parents; the error of the first one that could not be
// made (0 when none), which says why a file in it cannot be opened.
int MakeFolders(const std::string& folder) {
    int failed = 0;
    // Starting at 1 skips the slash of an absolute path: "/a/b" tries "/a" at p = 2 and "/a/b" at
    // p = 4. The loop goes on after a failure, since a later part may exist already.
    for (std::size_t p = 1; p <= folder.size(); ++p) {
        if ((p == folder.size() || folder[p] == '/') && ::mkdir(folder.substr(0, p).c_str(), 0700) != 0 &&
            errno != EEXIST && failed == 0)
            failed = errno;
    }
    return failed;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
// Values below 128 take one byte, the largest 32-bit value five.
void PutVarint(std::string& out, std::uint32_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// Leaves pos behind the last byte read. False when the input ends inside a number or when a fifth
// byte still announces another one.
bool GetVarint(const std::string& in, std::size_t& pos, std::uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos >= in.size()) return false;
        const auto b = static_cast<unsigned char>(in[pos++]);
        v |= static_cast<std::uint32_t>(b & 0x7f) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

// Asks the open descriptor, so the key describes the file actually opened even if its path names
// another one by now. The time is joined into nanoseconds, 1 s and 5 ns giving 1000000005; the
// cast comes first so that the multiplication is done in 64 bits.
bool CacheKeyOfFd(int fd, CacheFileKey& key) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    key = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
           static_cast<std::int64_t>(st.st_size),
           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

bool CacheKeyOfPath(const std::string& path, CacheFileKey& key) {
    // O_NONBLOCK keeps the open from hanging when the path names a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = CacheKeyOfFd(fd, key);
    ::close(fd);
    return ok;
}

// Counters as varints; a zero is followed by the count of further zeros.
std::string EncodeSignature(const std::uint32_t* row) {
    std::string out;
    out.reserve(512);
    // Counters 5, 0, 0, 0, 7 become the bytes 5, 0, 2, 7: the first zero is written and the two
    // after it are counted. A row of 768 zeros takes three bytes, 0 and then 767 as 0xFF 0x05. A
    // lone zero costs two bytes, as its run of 0 is written too.
    for (int i = 0; i < kSignatureCounters;) {
        PutVarint(out, row[i]);
        if (row[i++] != 0) continue;
        std::uint32_t run = 0;
        while (i < kSignatureCounters && row[i] == 0) ++run, ++i;
        PutVarint(out, run);
    }
    return out;
}

// The reverse of EncodeSignature. It must yield exactly 768 counters and use up all the bytes;
// after false, row may be partly overwritten and should not be used.
bool DecodeSignature(const std::string& bytes, std::uint32_t* row) {
    std::size_t pos = 0;
    int i = 0;
    while (i < kSignatureCounters) {
        std::uint32_t v = 0;
        if (!GetVarint(bytes, pos, v)) return false;
        row[i++] = v;
        if (v != 0) continue;
        std::uint32_t run = 0;
        // i already stands behind the first zero, so kSignatureCounters - i is the room left. A
        // longer run has to be refused before the loop below, which would write past the end of
        // row.
        if (!GetVarint(bytes, pos, run) || run > static_cast<std::uint32_t>(kSignatureCounters - i)) return false;
        for (; run > 0; --run) row[i++] = 0;
    }
    return pos == bytes.size();
}

// A relative or empty XDG_CACHE_HOME is ignored. Without a usable HOME the folder lies below the
// current directory, "./.cache/tessara".
std::string SignatureCache::DefaultFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/tessara";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.cache/tessara";
}

// The day is taken once, so the rows a run writes and the staleness it reports agree even when it
// runs past midnight. Trailing slashes are dropped from the folder, but "/" itself stays.
SignatureCache::SignatureCache(std::string folder) : m_today(Today()), m_folder(std::move(folder)) {
    while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
}

// The database is closed before the descriptor, because closing that gives up the shared lock, and
// from then on another run may delete the files in a rebuild.
SignatureCache::~SignatureCache() {
    CloseDb();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

// Can be called repeatedly. The lock descriptor is left alone, since Rebuild goes on using it
// after closing the database.
void SignatureCache::CloseDb() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_open = false;
}

// The first warning of the run stays; later ones are dropped.
void SignatureCache::SetWarning(const std::string& text) {
    if (m_warning.empty()) m_warning = text;
}

std::string SignatureCache::Warning() const { return m_warning; }

// Only raises the flag. From then on Store and the result methods refuse to work, and Commit does
// the rebuild.
void SignatureCache::NoteError(int code) {
    if (Damaging(code)) m_damaged.store(true);
}

// Opens the file and checks that it is our cache in our schema, sound as far
// as quick_check sees; a new empty file gets the schema.
SignatureCache::State SignatureCache::OpenAndCheck() {
    CloseDb();
    const std::string path = FilePath();
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, so m_db must not be used by two
    // threads at once.
    int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // SQLite usually hands out a connection even when opening fails, and it has to be closed as
    // well.
    if (rc != SQLITE_OK) {
        CloseDb();
        return Damaging(rc) ? State::Damaged : State::Unusable;
    }
    // Set before the first statement, so that a lock held by another connection is waited for
    // instead of failing at once.
    sqlite3_busy_timeout(m_db, m_busyMs);
    std::int64_t appId = 0, version = 0, tables = 0;
    int code = SQLITE_OK;
    // One read transaction, so that a file another run is giving its schema
    // is seen either before or after, never half.
    if ((code = Exec(m_db, "BEGIN")) != SQLITE_OK) return Busy(code) ? State::Busy : State::Damaged;
    // The chain stops at the first query that fails, so code still holds its error when Busy looks
    // at it below.
    const bool read = QueryInt(m_db, "PRAGMA application_id", appId, code) &&
                      QueryInt(m_db, "PRAGMA user_version", version, code) &&
                      QueryInt(m_db, "SELECT count(*) FROM sqlite_master", tables, code);
    // The read transaction has to end here, as the journal mode cannot be changed inside one.
    Exec(m_db, read ? "COMMIT" : "ROLLBACK");
    if (!read) return Busy(code) ? State::Busy : State::Damaged;
    // All three being zero marks a file with nothing in it yet. A database that has tables but not
    // our id does not pass as new and falls to the comparison below.
    if (appId == 0 && version == 0 && tables == 0) {
        // New: the schema goes in under the write lock, unless another run was first.
        // Larger pages: the whole-file check at each opening reads fewer of them.
        if ((code = Exec(m_db, "PRAGMA page_size = 16384")) != SQLITE_OK) return Busy(code) ? State::Busy : State::Damaged;
        // Like the page size, this must be set before the first table exists, and the page size
        // must also come before WAL, where it can no longer change. The incremental mode is what
        // lets Prune give back pages with incremental_vacuum.
        if ((code = Exec(m_db, "PRAGMA auto_vacuum = INCREMENTAL")) != SQLITE_OK)
            return Busy(code) ? State::Busy : State::Damaged;
        if ((code = Exec(m_db, "PRAGMA journal_mode = WAL")) != SQLITE_OK) return Busy(code) ? State::Busy : State::Damaged;
        if ((code = Exec(m_db, "BEGIN IMMEDIATE")) != SQLITE_OK) return Busy(code) ? State::Busy : State::Damaged;
        // Asked again because another run may have created the schema between the COMMIT above and
        // this lock. In that case nothing is written and the transaction ends empty.
        if (!QueryInt(m_db, "PRAGMA application_id", appId, code) ||
            !QueryInt(m_db, "SELECT count(*) FROM sqlite_master", tables, code)) {
            Exec(m_db, "ROLLBACK");
            return Busy(code) ? State::Busy : State::Damaged;
        }
        if (appId == 0 && tables == 0) {
            // Tables and both marks go in with one transaction, so another run sees either an
            // empty file or a complete one.
            const std::string sql = std::string(kCreate) + "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                    "; PRAGMA user_version = " + std::to_string(kSchema) + ";";
            if ((code = Exec(m_db, sql.c_str())) != SQLITE_OK) {
                Exec(m_db, "ROLLBACK");
                return Busy(code) ? State::Busy : State::Damaged;
            }
        }
        if ((code = Exec(m_db, "COMMIT")) != SQLITE_OK) {
            Exec(m_db, "ROLLBACK");
            return Busy(code) ? State::Busy : State::Damaged;
        }
        // Read back in either case: the values may come from this run or from another, and version
        // still holds the 0 read at first.
        if (!QueryInt(m_db, "PRAGMA application_id", appId, code) || !QueryInt(m_db, "PRAGMA user_version", version, code))
            return Busy(code) ? State::Busy : State::Damaged;
    }
    if (appId != kApplicationId || version != kSchema) return State::Damaged;
    if ((code = Exec(m_db, "PRAGMA journal_mode = WAL")) != SQLITE_OK) return Busy(code) ? State::Busy : State::Damaged;
    Exec(m_db, kCacheSize);
    // The whole file is read once: a truncated or overwritten one shows here.
    sqlite3_stmt* s = nullptr;
    code = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &s, nullptr);
    if (code != SQLITE_OK) return Busy(code) ? State::Busy : State::Damaged;
    code = sqlite3_step(s);
    // quick_check answers a sound file with the single row "ok" and otherwise with rows describing
    // problems, so the first row decides. After such a row code is SQLITE_ROW, which is not Busy,
    // and the state becomes Damaged.
    const bool ok = code == SQLITE_ROW && sqlite3_column_text(s, 0) &&
                    std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") == 0;
    sqlite3_finalize(s);
    if (!ok) return Busy(code) ? State::Busy : State::Damaged;
    // The one place that sets m_open. Failures after the open can leave m_db set while m_open is
    // false, so callers close it before going on.
    m_open = true;
    return State::Ok;
}

// Replaces a damaged file with a new one, while no other run uses it (the
// exclusive lock). Asked from Open (force false), a file found sound again
// (another run rebuilt it meanwhile) is kept. Waits up to two seconds for the
// other runs; false when they hold it longer.
bool SignatureCache::Rebuild(bool force) {
    // Closed before the lock is given up, because another run may then delete the file.
    CloseDb();
    // Not held while waiting: two runs that both found the file damaged
    // would otherwise hold each other off until one of them ends.
    ::flock(m_lockFd, LOCK_UN);
    // 200 attempts with 10 ms of sleep after each make the two seconds; the checks in between add
    // to that.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
            // The file is looked at again under the exclusive lock, as another run may have
            // replaced it since. Commit passes force because its damage came from a failed
            // checksum or statement, which quick_check need not notice. A file found sound stays
            // open for the return below.
            if (force || OpenAndCheck() != State::Ok) {
                CloseDb();
                const std::string path = FilePath();
                // The side files go first and the database last, so that stopping halfway does not
                // leave an old -wal to be met by a new database.
                for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ::unlink((path + suffix).c_str());
                // Creates the new file with its schema. The outcome is not looked at here, as
                // m_open carries it to the return.
                OpenAndCheck();
            }
            ::flock(m_lockFd, LOCK_SH);
            m_damaged.store(false);
            return m_open;
        }
        // Another run holds the file: sound again when it rebuilt it meanwhile.
        if (!force) {
            ::flock(m_lockFd, LOCK_SH);
            // Checked under the shared lock, which is kept on success because the file is now in
            // use. Otherwise it is released again before the sleep.
            if (OpenAndCheck() == State::Ok) return true;
            CloseDb();
            ::flock(m_lockFd, LOCK_UN);
        }
        ::usleep(10000);
    }
    ::flock(m_lockFd, LOCK_SH);
    // The database is closed and m_open is false here, so the methods that test it do nothing for
    // the rest of the run.
    return false;
}

// False means that the run goes on without the cache, with the reason left in Warning. Calling it
// again while open changes nothing.
bool SignatureCache::Open() {
    if (m_open) return true;
    const int notMade = MakeFolders(m_folder);
    if (m_lockFd < 0) {
        m_lockFd = ::open((m_folder + "/signatures.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            // When a parent folder cannot be made, mkdir fails with, say, EACCES, while this open
            // reports just ENOENT. The earlier error is the one that tells the user the cause.
            const int error = errno == ENOENT && notMade ? notMade : errno;
            SetWarning("the signature cache cannot be used: " + m_folder + ": " + std::strerror(error));
            return false;
        }
        // Shared while in use; a rebuild needs it alone.
        while (::flock(m_lockFd, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    // Damage alone leads to a rebuild; a file that is locked or cannot be opened is left as it is.
    switch (OpenAndCheck()) {
    case State::Ok:
        return true;
    case State::Busy:
        CloseDb();
        SetWarning("the signature cache is locked by another program and is not used for this run: " + FilePath());
        return false;
    case State::Unusable:
        CloseDb();
        SetWarning("the signature cache cannot be opened and is not used for this run: " + FilePath());
        return false;
    case State::Damaged:
        break;
    }
    if (Rebuild(false)) {
        SetWarning("the signature cache was damaged and has been rebuilt: " + FilePath());
        m_rebuilt = true;
        return true;
    }
    SetWarning("the signature cache is damaged and in use by another run; not used for this run: " + FilePath());
    return false;
}

// Gives each reader its own read-only connection and prepared statement. The transaction is a
// deferred one, so its view of the file is fixed by the first lookup; rows that Store writes after
// that are not seen by this reader. Null when the cache is not open or any step of the setup
// fails.
std::unique_ptr<SignatureCache::Reader> SignatureCache::NewReader() {
    if (!m_open) return nullptr;
    std::unique_ptr<Reader> reader(new Reader(*this));
    int rc = sqlite3_open_v2(FilePath().c_str(), &reader->m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(reader->m_db, m_busyMs);
        rc = sqlite3_prepare_v2(reader->m_db,
                                "SELECT id, format, decoder, dev, ino, size, mtime_ns, signature, extra_version, extra,"
                                " checksum, seen_day, thumbnail, thumb_checksum, pixels FROM entry WHERE path = ?1 AND shape = ?2",
                                -1, &reader->m_find, nullptr);
    }
    // The statement read the schema, and with it the page size.
    if (rc == SQLITE_OK) rc = Exec(reader->m_db, kCacheSize);
    // One read transaction for the reader's life: a lookup then takes no lock of its own.
    if (rc == SQLITE_OK) rc = Exec(reader->m_db, "BEGIN");
    if (rc != SQLITE_OK) {
        NoteError(rc);
        return nullptr;
    }
    return reader;
}

// The statement goes first, because SQLite keeps a connection alive while statements on it remain.
// Ending the transaction releases the old view of the file, which would otherwise hold back the
// reuse of the WAL.
SignatureCache::Reader::~Reader() {
    sqlite3_finalize(m_find);
    if (m_db) Exec(m_db, "COMMIT");
    if (m_db) sqlite3_close_v2(m_db);
}

// True only when the row matches the file, format and decoder and its checksums hold; after false,
// entry may be partly filled. A wanted thumbnail that was never stored is a miss, not damage.
// rowId is the kind of id that Store and Commit take in seen, and stale tells that the row does
// not carry today's day yet.
bool SignatureCache::Reader::Find(const std::string& path, const CacheKind& kind, const CacheFileKey& file,
                                  bool wantThumbnail, int extraVersion, CacheEntry& entry, std::int64_t& rowId,
                                  bool& stale) {
    sqlite3_reset(m_find);
    // The binding points into the caller's string after Find returns; that is harmless as long as
    // each lookup binds anew before stepping.
    BindBlob(m_find, 1, path);
    sqlite3_bind_int(m_find, 2, kind.shape);
    const int rc = sqlite3_step(m_find);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) m_owner.NoteError(rc);
        sqlite3_reset(m_find);
        return false;
    }
    const CacheFileKey stored{static_cast<std::uint64_t>(sqlite3_column_int64(m_find, 3)),
                              static_cast<std::uint64_t>(sqlite3_column_int64(m_find, 4)),
                              sqlite3_column_int64(m_find, 5), sqlite3_column_int64(m_find, 6)};
    const int format = sqlite3_column_int(m_find, 1);
    const CacheKind storedKind{kind.shape, static_cast<std::uint64_t>(sqlite3_column_int64(m_find, 2))};
    // A stored decoder of 0 fits any decoder: stored 0 is accepted for 7, but stored 5 for 7 and
    // stored 7 for 0 are not. These tests come before the checksum so that an outdated row does
    // not count as damage.
    if (format != kFormat || (storedKind.decoder != 0 && storedKind.decoder != kind.decoder) || !(stored == file)) {
        sqlite3_reset(m_find);
        return false;
    }
    entry.file = stored;
    entry.signature = ColumnBlob(m_find, 7);
    entry.extraVersion = sqlite3_column_int(m_find, 8);
    entry.extra = ColumnBlob(m_find, 9);
    entry.pixels = sqlite3_column_int64(m_find, 14);
    // Uses the stored decoder, not the caller's: a row written with decoder 0 was summed with 0
    // and would fail with 7.
    bool ok = sqlite3_column_int64(m_find, 10) == EntryChecksum(path, storedKind, format, entry);
    if (ok && wantThumbnail) {
        entry.thumbnail = ColumnBlob(m_find, 12);
        if (entry.thumbnail.empty()) {
            sqlite3_reset(m_find);
            return false;
        }
        ok = sqlite3_column_int64(m_find, 13) == ThumbnailChecksum(path, entry.thumbnail);
    }
    // Id and day are read before the reset, after which the row's columns are gone.
    rowId = sqlite3_column_int64(m_find, 0);
    stale = sqlite3_column_int64(m_find, 11) != m_owner.m_today;
    sqlite3_reset(m_find);
    if (!ok) {
        // The file's bytes changed under SQLite: rebuilt at the end of the run.
        m_owner.m_damaged.store(true);
        return false;
    }
    // Extra data of another version is dropped while the signature stays usable. This has to
    // follow the checksum, which covers the version and bytes as stored.
    if (entry.extraVersion != extraVersion) {
        entry.extraVersion = 0;
        entry.extra.clear();
    }
    return true;
}

// Repairs a cache marked damaged, then writes and prunes. After a rebuild the ids in seen still
// stem from the old file; should one match a new row, the update merely sets that row's day to
// today.
void SignatureCache::Commit(const std::vector<NewEntry>& added, const std::vector<std::int64_t>& seen) {
    if (!m_open) return;
    if (m_damaged.load()) {
        if (!Rebuild(true)) {
            SetWarning("the signature cache is damaged and in use by another run; not updated: " + FilePath());
            return;
        }
        SetWarning("the signature cache was damaged and has been rebuilt: " + FilePath());
        m_rebuilt = true;
    }
    Write(added, seen, true);
}

// Writes without pruning. On damage it refuses and leaves the rebuild to Commit.
bool SignatureCache::Store(const std::vector<NewEntry>& added, const std::vector<std::int64_t>& seen) {
    if (!m_open || m_damaged.load()) return false;
    return Write(added, seen, false);
}

bool SignatureCache::Write(const std::vector<NewEntry>& added, const std::vector<std::int64_t>& seen, bool prune) {
    if (Exec(m_db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;  // busy: kept for another run
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* touch = nullptr;
    // The upsert changes an existing row in place and keeps its id, so ids collected earlier for
    // seen stay valid; replacing the row would give it a new one.
    int rc = sqlite3_prepare_v2(
        m_db,
        "INSERT INTO entry (path, shape, format, decoder, dev, ino, size, mtime_ns, signature, extra_version, extra,"
        " checksum, thumbnail, thumb_checksum, seen_day, pixels) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11,"
        " ?12, ?13, ?14, ?15, ?16) ON CONFLICT (path, shape) DO UPDATE SET format = excluded.format, decoder = excluded.decoder,"
        " dev = excluded.dev, ino = excluded.ino, size = excluded.size, mtime_ns = excluded.mtime_ns,"
        " signature = excluded.signature, extra_version = excluded.extra_version, extra = excluded.extra,"
        " checksum = excluded.checksum, thumbnail = excluded.thumbnail, thumb_checksum = excluded.thumb_checksum,"
        " seen_day = excluded.seen_day, pixels = excluded.pixels",
        -1, &insert, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_db, "UPDATE entry SET seen_day = ?1 WHERE id = ?2", -1, &touch, nullptr);
    // rc stops both loops at the first error, and the rollback below then discards the whole
    // batch, not just the failing row.
    for (std::size_t i = 0; rc == SQLITE_OK && i < added.size(); ++i) {
        const NewEntry& n = added[i];
        const CacheEntry& e = n.entry;
        sqlite3_reset(insert);
        BindBlob(insert, 1, n.path);
        sqlite3_bind_int(insert, 2, n.kind.shape);
        sqlite3_bind_int(insert, 3, kFormat);
        // SQLite integers are signed, so an unsigned value of 2^63 or more is stored as a negative
        // one; Find casts it back to the same bits.
        sqlite3_bind_int64(insert, 4, static_cast<std::int64_t>(n.kind.decoder));
        sqlite3_bind_int64(insert, 5, static_cast<std::int64_t>(e.file.device));
        sqlite3_bind_int64(insert, 6, static_cast<std::int64_t>(e.file.inode));
        sqlite3_bind_int64(insert, 7, e.file.size);
        sqlite3_bind_int64(insert, 8, e.file.mtimeNs);
        BindBlob(insert, 9, e.signature);
        sqlite3_bind_int(insert, 10, e.extraVersion);
        BindBlob(insert, 11, e.extra);
        sqlite3_bind_int64(insert, 12, EntryChecksum(n.path, n.kind, kFormat, e));
        BindBlob(insert, 13, e.thumbnail);
        sqlite3_bind_int64(insert, 14, ThumbnailChecksum(n.path, e.thumbnail));
        sqlite3_bind_int64(insert, 15, m_today);
        sqlite3_bind_int64(insert, 16, e.pixels);
        rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
    }
    for (std::size_t i = 0; rc == SQLITE_OK && i < seen.size(); ++i) {
        sqlite3_reset(touch);
        sqlite3_bind_int64(touch, 1, m_today);
        sqlite3_bind_int64(touch, 2, seen[i]);
        rc = sqlite3_step(touch) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no case of its own.
    sqlite3_finalize(insert);
    sqlite3_finalize(touch);
    if (rc == SQLITE_OK && prune) Prune();
    if (rc != SQLITE_OK || Exec(m_db, "COMMIT") != SQLITE_OK) {
        Exec(m_db, "ROLLBACK");
        NoteError(rc);
        return false;
    }
    return true;
}

// Inside Commit's transaction, at most once a day.
void SignatureCache::Prune() {
    std::int64_t pruned = -1, count = 0;
    int code = SQLITE_OK;
    // Without a pruned_day row the -1 stays, which equals no real day, and pruning goes ahead.
    QueryInt(m_db, "SELECT value FROM meta WHERE name = 'pruned_day'", pruned, code);
    if (pruned == m_today) return;
    // With day 20000 and 90 days to keep, rows last seen before day 19910 go, and one seen on day
    // 19910 stays.
    const std::string old = "DELETE FROM entry WHERE seen_day < " + std::to_string(m_today - m_keepDays);
    Exec(m_db, old.c_str());
    // With 1050 rows and a limit of 1000, the 50 seen longest ago are deleted, lower ids first
    // within a day.
    if (QueryInt(m_db, "SELECT count(*) FROM entry", count, code) && count > m_maxEntries) {
        const std::string over = "DELETE FROM entry WHERE id IN (SELECT id FROM entry ORDER BY seen_day, id LIMIT " +
                                 std::to_string(count - m_maxEntries) + ")";
        Exec(m_db, over.c_str());
    }
    // Written in the same transaction as the deletions, so a rollback undoes the mark too and the
    // next Commit prunes again.
    const std::string mark = "INSERT OR REPLACE INTO meta (name, value) VALUES ('pruned_day', " +
                             std::to_string(m_today) + ")";
    Exec(m_db, mark.c_str());
    // Hands the pages freed back to the file system.
    Exec(m_db, "PRAGMA incremental_vacuum");
}

// The table appears with the first StoreResult, so a sound file may lack it. Preparing a query on
// a missing table fails with SQLITE_ERROR, which NoteError would take for damage; hence the
// question beforehand.
bool SignatureCache::HasResultTable() {
    std::int64_t tables = 0;
    int code = SQLITE_OK;
    return m_db && QueryInt(m_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'result'", tables, code) &&
           tables == 1;
}

bool SignatureCache::FindResult(const std::string& key, std::string& data) {
    data.clear();
    if (!m_open || m_damaged.load() || !HasResultTable()) return false;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "SELECT id, key, data, checksum FROM result WHERE digest = ?1", -1, &s, nullptr);
    if (rc != SQLITE_OK) {
        NoteError(rc);
        return false;
    }
    sqlite3_bind_int64(s, 1, Digest(key));
    std::int64_t id = 0;
    bool found = false;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const void* k = sqlite3_column_blob(s, 1);
        const std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(s, 1));
        // Rows with the same digest but another key are passed over. The n > 0 test keeps memcmp
        // away from the null pointer SQLite gives for an empty blob.
        if (n != key.size() || (n > 0 && std::memcmp(k, key.data(), n) != 0)) continue;
        id = sqlite3_column_int64(s, 0);
        data = ColumnBlob(s, 2);
        if (sqlite3_column_int64(s, 3) != ResultChecksum(key, data)) {
            // The file's bytes changed under SQLite: rebuilt at the end of the run.
            m_damaged.store(true);
            data.clear();
        } else {
            found = true;
        }
        break;
    }
    // After the break rc is still SQLITE_ROW, so just a step that failed is noted here.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) NoteError(rc);
    sqlite3_finalize(s);
    if (!found) return false;
    // Most recently used from now on; nothing is written when it is already.
    sqlite3_stmt* touch = nullptr;
    // With used values 4, 7 and 9, finding the row with 4 moves it to 10, while the row with 9 is
    // left alone. A failure is ignored, since the data is already in hand and just the order of
    // use suffers.
    if (sqlite3_prepare_v2(m_db,
                           "UPDATE result SET used = (SELECT max(used) FROM result) + 1"
                           " WHERE id = ?1 AND used < (SELECT max(used) FROM result)",
                           -1, &touch, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(touch, 1, id);
        sqlite3_step(touch);
    }
    sqlite3_finalize(touch);
    return true;
}

// Returns the row with the highest used, which both storing a result and finding one raise. The
// key comes back too, as the caller does not know it; on false both strings are empty.
bool SignatureCache::LatestResult(std::string& key, std::string& data) {
    key.clear();
    data.clear();
    if (!m_open || m_damaged.load() || !HasResultTable()) return false;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "SELECT key, data, checksum FROM result ORDER BY used DESC LIMIT 1", -1, &s,
                                nullptr);
    if (rc != SQLITE_OK) {
        NoteError(rc);
        return false;
    }
    bool found = false;
    if ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        key = ColumnBlob(s, 0);
        data = ColumnBlob(s, 1);
        found = sqlite3_column_int64(s, 2) == ResultChecksum(key, data);
        // The file's bytes changed under SQLite: rebuilt at the end of the run.
        if (!found) m_damaged.store(true);
    } else if (rc != SQLITE_DONE) {
        NoteError(rc);
    }
    sqlite3_finalize(s);
    if (!found) key.clear(), data.clear();
    return found;
}

// Replaces the result under this key, makes it the most recent one and trims the table, all in one
// transaction. Data above m_maxResultBytes is refused before any lock is taken.
bool SignatureCache::StoreResult(const std::string& key, const std::string& data) {
    if (!m_open || m_damaged.load() || data.size() > m_maxResultBytes) return false;
    if (Exec(m_db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;  // busy: another run stores its own
    int rc = Exec(m_db, kCreateResult);
    sqlite3_stmt* drop = nullptr;
    sqlite3_stmt* insert = nullptr;
    // The table has no UNIQUE constraint on the key, so the old row must be deleted before the
    // insert to avoid duplicates. The digest in the condition lets the index find it.
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(m_db, "DELETE FROM result WHERE digest = ?1 AND key = ?2", -1, &drop, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_db,
                                "INSERT INTO result (digest, key, data, checksum, used)"
                                " VALUES (?1, ?2, ?3, ?4, (SELECT ifnull(max(used), 0) + 1 FROM result))",
                                -1, &insert, nullptr);
    const std::int64_t digest = Digest(key);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(drop, 1, digest);
        BindBlob(drop, 2, key);
        rc = sqlite3_step(drop) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
    }
    // The maximum is taken after the deletion: with used values 3 and 8, storing the second key
    // again gives it 4, still the highest. In an empty table ifnull makes the first value 1.
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(insert, 1, digest);
        BindBlob(insert, 2, key);
        BindBlob(insert, 3, data);
        sqlite3_bind_int64(insert, 4, ResultChecksum(key, data));
        rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
    }
    sqlite3_finalize(drop);
    sqlite3_finalize(insert);
    if (rc == SQLITE_OK) {
        // Keeps the rows with the highest used. SQLite reads a negative LIMIT as no limit, which
        // would keep everything, so the setting is raised to 0; at 0 even the row just stored is
        // removed.
        const std::string prune = "DELETE FROM result WHERE id NOT IN (SELECT id FROM result ORDER BY used DESC LIMIT " +
                                  std::to_string(std::max(0, m_keepResults)) + ")";
        rc = Exec(m_db, prune.c_str());
    }
    if (rc != SQLITE_OK || Exec(m_db, "COMMIT") != SQLITE_OK) {
        Exec(m_db, "ROLLBACK");
        NoteError(rc);
        return false;
    }
    return true;
}

// A closed database or a missing table counts as 0; -1 means that the count itself failed.
std::int64_t SignatureCache::ResultCount() {
    std::int64_t count = -1;
    int code = SQLITE_OK;
    if (!HasResultTable()) return 0;
    if (!QueryInt(m_db, "SELECT count(*) FROM result", count, code)) return -1;
    return count;
}

// Unlike ResultCount, this gives -1 for a closed database as well as for a failed query.
std::int64_t SignatureCache::EntryCount() {
    std::int64_t count = -1;
    int code = SQLITE_OK;
    if (!m_db || !QueryInt(m_db, "SELECT count(*) FROM entry", count, code)) return -1;
    return count;
}

}  // namespace tessara
