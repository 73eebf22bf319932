// SPDX-License-Identifier: MIT
#include "engine/SignatureTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/Signature.h"

namespace tessara {
namespace {

// Writes and reads two binary file kinds, a block's signature table and the partial result of a
// block pair, both little-endian with a magic, a version, a fixed head, records and a closing
// CRC-32. A write checks the counts of the structure in memory, builds the whole file in a Writer
// and hands it to WriteWhole. A full read goes through Open, which tests magic, version and
// checksum, and then parses with a Reader that stops before the checksum. Counts from the file are
// compared with the bytes left before memory is sized by them. When a read returns false, the
// output structure may be partly filled.
constexpr char kTableMagic[8] = {'T', 'S', 'R', '-', 'S', 'I', 'G', '\n'};
constexpr char kPartialMagic[8] = {'T', 'S', 'R', '-', 'P', 'R', 'T', '\n'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kFlagShape = 1;
constexpr std::uint32_t kFlagEntries = 2;  // partial results: A's entries follow the head
// Magic 8, version 4, flags 4 and one range of 24 bytes make 40. Open uses it to refuse a file too
// short for its head and checksum.
constexpr std::size_t kTableHead = 40;
// Magic 8, then version, flags, threshold and a zero word of 4 each, then two ranges of 24: 72
// bytes. ReadPartialHead reads no more than this, so a new head field must change this number too.
constexpr std::size_t kPartialHead = 72;

// Little-endian writing into a byte string.
class Writer {
public:
    void U8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void U32(std::uint32_t v) {
        for (int b = 0; b < 4; ++b) U8(static_cast<std::uint8_t>(v >> (8 * b)));
    }
    void U64(std::uint64_t v) {
        for (int b = 0; b < 8; ++b) U8(static_cast<std::uint8_t>(v >> (8 * b)));
    }
    void Bytes(const char* data, std::size_t size) { m_out.append(data, size); }
    void Range(const BlockRange& r) {
        U64(r.start);
        U64(r.entries);
        U64(r.decoded);
    }
    // An entry takes 8 + 1 + 4 = 13 bytes plus its path. The readers divide by 13 to bound entry
    // counts, so a change of layout must change that divisor.
    void Entry(const TableEntry& e) {
        U64(e.position);
        U8(e.decoded ? 1 : 0);
        U32(static_cast<std::uint32_t>(e.path.size()));
        Bytes(e.path.data(), e.path.size());
    }
    // Appends the checksum of all bytes so far, so it must be the last call and made once. The
    // reference it returns lives only as long as the Writer.
    std::string& Finish() {
        U32(Crc32(m_out.data(), m_out.size()));
        return m_out;
    }

private:
    std::string m_out;
};

// Bounds-checked little-endian reading; every read past the end fails.
class Reader {
public:
    // Keeps a reference, so data must outlive the Reader, and end must not exceed data.size(). The
    // full reads pass size - 4, which keeps the checksum from being parsed as a record.
    Reader(const std::string& data, std::size_t end) : m_data(data), m_end(end) {}
    bool Ok() const { return m_ok; }
    std::size_t Left() const { return m_ok ? m_end - m_at : 0; }
    bool AtEnd() const { return m_ok && m_at == m_end; }
    std::uint8_t U8() { return Need(1) ? static_cast<std::uint8_t>(m_data[m_at++]) : 0; }
    std::uint32_t U32() {
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        // The inner cast to an unsigned byte matters where char is signed: 0xFF would otherwise
        // widen to 0xFFFFFFFF and overwrite the higher bytes.
        for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_data[m_at++])) << (8 * b);
        return v;
    }
    std::uint64_t U64() {
        // The low half is read in its own statement because the operands of | have no fixed order
        // of evaluation, and each read moves m_at.
        const std::uint64_t low = U32();
        return low | static_cast<std::uint64_t>(U32()) << 32;
    }
    std::string Bytes(std::size_t size) {
        if (!Need(size)) return {};
        std::string s = m_data.substr(m_at, size);
        m_at += size;
        return s;
    }
    BlockRange Range() {
        BlockRange r;
        r.start = U64();
        r.entries = U64();
        r.decoded = U64();
        return r;
    }
    // A state byte other than 0 or 1 is refused. After a failure e holds partial values, so
    // callers must test the result before using it.
    bool Entry(TableEntry& e) {
        e.position = U64();
        const std::uint8_t state = U8();
        e.decoded = state == 1;
        e.path = Bytes(U32());
        return m_ok && state <= 1;
    }
    void Skip(std::size_t size) {
        if (Need(size)) m_at += size;
    }

private:
    // A failure is sticky: once m_ok is false, later reads give zeros or empty strings, so a
    // caller may read several fields and test once. Since m_at never passes m_end, the subtraction
    // cannot wrap, whereas m_at + size could for a huge size.
    bool Need(std::size_t size) {
        if (m_ok && m_end - m_at >= size) return true;
        m_ok = false;
        return false;
    }
    const std::string& m_data;
    std::size_t m_end;
    std::size_t m_at = 0;
    bool m_ok = true;
};

std::string SystemError(const std::string& what, const std::string& file) {
    return what + " " + file + ": " + std::strerror(errno);
}

// Reads until the end of the file or until limit bytes are held. The head reader uses the limit to
// avoid loading a large file; reaching it is not an error.
bool ReadWhole(const std::string& file, std::string& data, std::string& error, std::size_t limit = SIZE_MAX) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot read", file);
        return false;
    }
    data.clear();
    char buffer[1 << 16];
    for (;;) {
        // The request never goes beyond limit, so data.size() cannot pass it and the subtraction
        // stays non-negative.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - data.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = SystemError("cannot read", file);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() == limit) break;
    }
    ::close(fd);
    return true;
}

bool WriteWhole(const std::string& file, const std::string& data, std::string& error) {
    // A pipe or a device is written as it is; a regular file through a
    // temporary one renamed over it, so that no reader sees half of it.
    struct stat st {};
    const bool inPlace = ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    // The process id keeps two processes writing the same target from sharing a temporary file. It
    // lies beside the target because rename works only within one file system.
    const std::string temporary = inPlace ? file : file + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), inPlace ? O_WRONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0644);
    if (fd < 0) {
        error = SystemError("cannot write", temporary);
        return false;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A file system that reports its error only on close is heard too.
    const bool written = done == data.size() && ::close(fd) == 0;
    if (!written || (!inPlace && ::rename(temporary.c_str(), file.c_str()) != 0)) {
        // The message is made before close and unlink below, as either may change errno.
        error = SystemError("cannot write", file);
        // When done equals the size, close has already been called above, even if it failed.
        // Closing again could hit a descriptor reused by another thread.
        if (done != data.size()) ::close(fd);
        if (!inPlace) ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Reads a file, tests its magic, version and checksum; the reader then
// starts after the magic and version, and ends before the checksum.
bool Open(const std::string& file, const char (&magic)[8], const char* kind, std::size_t head, std::string& data,
          std::string& error) {
    if (!ReadWhole(file, data, error)) return false;
    // The first 12 bytes are magic and version. Testing the version before the length and checksum
    // lets a file of another version be reported as such and not as damaged.
    if (data.size() < 12 || std::memcmp(data.data(), magic, 8) != 0) {
        error = file + " is not a " + kind;
        return false;
    }
    Reader version(data, data.size());
    version.Skip(8);
    if (const std::uint32_t v = version.U32(); v != kVersion) {
        error = file + ": " + kind + " of version " + std::to_string(v) + " (this program reads version " +
                std::to_string(kVersion) + ")";
        return false;
    }
    if (data.size() < head + 4) {
        error = file + ": damaged " + kind + " (cut short)";
        return false;
    }
    Reader crc(data, data.size());
    crc.Skip(data.size() - 4);
    // The last four bytes hold the checksum of everything before them, magic and version included.
    if (crc.U32() != Crc32(data.data(), data.size() - 4)) {
        error = file + ": damaged " + kind + " (checksum)";
        return false;
    }
    return true;
}

bool Damaged(const std::string& file, const char* kind, std::string& error, const std::string& why) {
    error = file + ": damaged " + kind + " (" + why + ")";
    return false;
}

// Reads `entries` entries, which must hold consecutive positions from range.start.
bool ReadEntries(Reader& in, const BlockRange& range, std::vector<TableEntry>& entries, std::uint64_t& decoded) {
    entries.clear();
    decoded = 0;
    // Each entry takes at least 13 bytes: a damaged count allocates nothing.
    if (range.entries > in.Left() / 13) return false;
    // Sized only after the bound above. For example, 130 bytes left admit at most 10 entries.
    entries.resize(range.entries);
    for (std::uint64_t k = 0; k < range.entries; ++k) {
        TableEntry& e = entries[k];
        // The position is redundant with the index: with start 100, entry 3 must say 103. A gap,
        // repeat or reordering is refused.
        if (!in.Entry(e) || e.position != range.start + k) return false;
        decoded += e.decoded ? 1 : 0;
    }
    return true;
}

}  // namespace

// Complementing on entry and exit lets calls be chained: Crc32(b, n, Crc32(a, m)) equals the
// checksum of a followed by b, because the entry complement undoes the previous exit one.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Works out the remainder of one byte value bit by bit, lowest bit first, so the loop
            // below needs one table lookup per byte. The static table is built once, on the first
            // call.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (std::size_t k = 0; k < size; ++k) crc = table[(crc ^ p[k]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

BlockRange SignatureTable::Range() const {
    BlockRange r;
    r.start = start;
    r.entries = entries.size();
    for (const TableEntry& e : entries) r.decoded += e.decoded ? 1 : 0;
    return r;
}

// Entries must already hold consecutive positions from table.start; this is not tested here, but
// ReadSignatureTable refuses a file where they do not.
bool WriteSignatureTable(const std::string& file, const SignatureTable& table, std::string& error) {
    const BlockRange range = table.Range();
    if (table.signatures.size() != range.decoded * kSignatureCounters) {
        error = "a signature table needs one signature for each decoded file";
        return false;
    }
    Writer out;
    out.Bytes(kTableMagic, 8);
    out.U32(kVersion);
    out.U32(table.shape ? kFlagShape : 0);
    out.Range(range);
    const std::uint32_t* row = table.signatures.data();
    for (const TableEntry& e : table.entries) {
        out.Entry(e);
        if (!e.decoded) continue;
        for (int c = 0; c < kSignatureCounters; ++c) out.U32(row[c]);
        // The row pointer moves only for decoded entries. With entries decoded, not decoded,
        // decoded, the third entry takes the second row.
        row += kSignatureCounters;
    }
    return WriteWhole(file, out.Finish(), error);
}

bool ReadSignatureTable(const std::string& file, SignatureTable& table, std::string& error) {
    constexpr const char* kind = "signature table";
    std::string data;
    if (!Open(file, kTableMagic, kind, kTableHead, data, error)) return false;
    Reader in(data, data.size() - 4);
    in.Skip(12);
    const std::uint32_t flags = in.U32();
    const BlockRange range = in.Range();
    table.shape = (flags & kFlagShape) != 0;
    table.start = range.start;
    table.entries.clear();
    table.signatures.clear();
    // Both counts are bounded by the bytes left, so the resize and reserve below stay in
    // proportion to the file, and the product with kSignatureCounters cannot overflow.
    if (range.entries > in.Left() / 13 || range.decoded > in.Left() / (kSignatureCounters * 4))
        return Damaged(file, kind, error, "counts");
    table.entries.resize(range.entries);
    table.signatures.reserve(range.decoded * kSignatureCounters);
    for (std::uint64_t k = 0; k < range.entries; ++k) {
        TableEntry& e = table.entries[k];
        if (!in.Entry(e) || e.position != range.start + k) return Damaged(file, kind, error, "entry " + std::to_string(k));
        if (!e.decoded) continue;
        // Stops when more entries are marked decoded than the head says. Fewer are found by the
        // size test after the loop.
        if (table.signatures.size() == range.decoded * kSignatureCounters) return Damaged(file, kind, error, "counts");
        for (int c = 0; c < kSignatureCounters; ++c) table.signatures.push_back(in.U32());
    }
    // A row cut short pushes zeros but leaves the reader failed, so AtEnd is false here. Surplus
    // bytes are refused as well.
    if (!in.AtEnd() || table.signatures.size() != range.decoded * kSignatureCounters)
        return Damaged(file, kind, error, "length");
    return true;
}

bool WritePartialResult(const std::string& file, const PartialResult& result, std::string& error) {
    // best and hits run in parallel, one element for each decoded image of A. A diagonal result
    // must also bring an entry for each file of A.
    if (result.best.size() != result.a.decoded || result.hits.size() != result.a.decoded ||
        (result.Diagonal() && result.entries.size() != result.a.entries)) {
        error = "a partial result needs a distance and its pairs for each image of its sources";
        return false;
    }
    Writer out;
    out.Bytes(kPartialMagic, 8);
    out.U32(kVersion);
    out.U32((result.shape ? kFlagShape : 0) | (result.Diagonal() ? kFlagEntries : 0));
    out.U32(static_cast<std::uint32_t>(result.threshold));
    // Read and dropped by ParsePartialHead, but it still counts towards the 72 bytes of the head.
    out.U32(0);
    out.Range(result.a);
    out.Range(result.b);
    if (result.Diagonal())
        for (const TableEntry& e : result.entries) out.Entry(e);
    for (std::size_t i = 0; i < result.best.size(); ++i) {
        out.U32(static_cast<std::uint32_t>(result.best[i]));
        out.U32(static_cast<std::uint32_t>(result.hits[i].size()));
        for (const PairHit& h : result.hits[i]) {
            out.U32(static_cast<std::uint32_t>(h.index));
            out.U32(static_cast<std::uint32_t>(h.distance));
        }
    }
    return WriteWhole(file, out.Finish(), error);
}

namespace {

// Starts at the flags, after magic and version, and leaves the reader at the first record. Both
// the full read and the head-only read use it, so the two accept the same heads.
bool ParsePartialHead(Reader& in, PartialResult& head, bool& carriesEntries) {
    in.Skip(12);
    const std::uint32_t flags = in.U32();
    const std::uint32_t threshold = in.U32();
    in.U32();
    head.shape = (flags & kFlagShape) != 0;
    carriesEntries = (flags & kFlagEntries) != 0;
    // The clamp only keeps the conversion to int in range; the return below refuses a threshold
    // above 100 whatever is stored here.
    head.threshold = static_cast<int>(std::min<std::uint32_t>(threshold, 1000));
    head.a = in.Range();
    head.b = in.Range();
    // B's decoded count must fit an int because the pairs store their index as one. The entries
    // flag must agree with the ranges: set when A and B start at the same position, clear
    // otherwise.
    return in.Ok() && threshold <= 100 && head.a.decoded <= head.a.entries && head.b.decoded <= head.b.entries &&
           head.b.decoded <= static_cast<std::uint64_t>(INT_MAX) && carriesEntries == head.Diagonal();
}

}  // namespace

bool ReadPartialHead(const std::string& file, PartialResult& head, bool& carriesEntries, std::string& error) {
    constexpr const char* kind = "partial result";
    std::string data;
    // A shorter file gives fewer than 72 bytes without an error here; parsing then runs past the
    // end and reports a damaged head.
    if (!ReadWhole(file, data, error, kPartialHead)) return false;
    if (data.size() < 12 || std::memcmp(data.data(), kPartialMagic, 8) != 0) {
        error = file + " is not a " + kind;
        return false;
    }
    Reader in(data, data.size());
    if (!ParsePartialHead(in, head, carriesEntries)) return Damaged(file, kind, error, "head");
    return true;
}

bool ReadPartialResult(const std::string& file, PartialResult& result, std::string& error) {
    constexpr const char* kind = "partial result";
    std::string data;
    if (!Open(file, kPartialMagic, kind, kPartialHead, data, error)) return false;
    Reader in(data, data.size() - 4);
    bool carriesEntries = false;
    if (!ParsePartialHead(in, result, carriesEntries)) return Damaged(file, kind, error, "head");
    result.entries.clear();
    if (carriesEntries) {
        std::uint64_t decoded = 0;
        if (!ReadEntries(in, result.a, result.entries, decoded) || decoded != result.a.decoded)
            return Damaged(file, kind, error, "entries");
    }
    // Each image of A takes at least 8 bytes, its best distance and its pair count, so this bounds
    // the two assignments below.
    if (result.a.decoded > in.Left() / 8) return Damaged(file, kind, error, "counts");
    result.best.assign(result.a.decoded, 0);
    result.hits.assign(result.a.decoded, {});
    for (std::uint64_t i = 0; i < result.a.decoded; ++i) {
        const std::uint32_t best = in.U32();
        const std::uint32_t count = in.U32();
        result.best[i] = static_cast<int>(std::min<std::uint32_t>(best, INT_MAX));
        // Each pair takes 8 bytes, so a count larger than the remaining data could hold is refused
        // before the resize.
        if (count > in.Left() / 8) return Damaged(file, kind, error, "counts");
        std::vector<PairHit>& hits = result.hits[i];
        hits.resize(count);
        for (PairHit& h : hits) {
            const std::uint32_t index = in.U32(), distance = in.U32();
            // Candidates are B's images, in ascending order, none the source itself.
            if (index >= result.b.decoded || (&h != hits.data() && static_cast<int>(index) <= (&h - 1)->index) ||
                (result.Diagonal() && index == i))
                return Damaged(file, kind, error, "pairs");
            // The index is below b.decoded, which the head limits to INT_MAX, so the cast keeps
            // its value. The next pair is compared with it, which refuses 5, 5 as well as 5, 3.
            h.index = static_cast<int>(index);
            h.distance = static_cast<int>(std::min<std::uint32_t>(distance, INT_MAX));
        }
    }
    if (!in.AtEnd()) return Damaged(file, kind, error, "length");
    return true;
}

}  // namespace tessara
