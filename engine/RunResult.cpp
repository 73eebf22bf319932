// SPDX-License-Identifier: MIT
#include "engine/RunResult.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <thread>

#include "engine/SignatureCache.h"
#include "engine/Structure.h"
#include "platform/Threads.h"

namespace tessara {
namespace {

// Writes v in groups of seven bits, lowest first, with the top bit of a byte set while more
// follow. 300 becomes the two bytes 0xAC 0x02: its low seven bits are 44 (0x2C) with the top bit
// added, then 2 remains. Values below 128 take one byte, the largest 64-bit ones ten.
void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// Folds the sign into the lowest bit, so that small negative numbers stay short: 0, -1, 1, -2 are
// written as 0, 1, 2, 3. Without it a negative number would always take ten bytes. Reader::Signed
// undoes it.
void PutSigned(std::string& out, std::int64_t v) {
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

// Must give exactly the number of bytes PutVarint writes: EncodeRunResult stores sums of these as
// segment lengths, and a length that is off makes the decoding fail.
std::size_t VarintSize(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

std::size_t SignedSize(std::int64_t v) {
    return VarintSize((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

// Reads back what PutVarint and PutSigned wrote. It holds pointers into the bytes and no copy, so
// they must outlive it. After a failed read the position may have moved on, so the callers give up
// at the first failure.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}
    bool Varint(std::uint64_t& v) {
        v = 0;
        // Ten groups at shifts 0 to 63 hold any 64-bit value. Stopping there keeps the shift
        // defined and refuses a number whose bytes never end.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end) return false;
            const auto b = static_cast<unsigned char>(*m_p++);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    // A count or index below limit.
    bool Below(std::uint64_t limit, std::size_t& v) {
        std::uint64_t u = 0;
        // The limit is exclusive, so callers that allow the limit itself pass one more. The
        // comparison is made on 64 bits, before the value is narrowed.
        if (!Varint(u) || u >= limit) return false;
        v = static_cast<std::size_t>(u);
        return true;
    }
    bool Signed(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!Varint(u)) return false;
        // The lowest bit chooses between XOR with 0 and with -1: u = 3 gives 1 ^ -1 = -2, u = 2
        // gives 1.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    // The next n bytes as they are; null when fewer are left.
    const char* Take(std::size_t n) {
        // Compares with what is left instead of forming m_p + n first, which for a large n would
        // point outside the buffer.
        if (static_cast<std::size_t>(m_end - m_p) < n) return nullptr;
        const char* p = m_p;
        m_p += n;
        return p;
    }
    bool AtEnd() const { return m_p == m_end; }

private:
    const char* m_p;
    const char* m_end;
};

// The highest rate decoding accepts, for best rates and kept pairs alike.
constexpr std::uint64_t kMaxRate = 10000;

}  // namespace

namespace {

// Calls look (k, the stat of file k) for each file, in blocks handed out to up
// to threads threads, unless given holds the stat of each; look must bear
// being called from several at once. False when a file cannot be told apart
// from its changed self (MakeRunKey).
template <class Look>
bool LookAtFiles(const std::vector<std::string>& files, int threads, const std::vector<struct stat>* given, Look look) {
    // Stats that do not match the files one to one are ignored, and the files are looked at
    // afresh.
    if (given && given->size() != files.size()) given = nullptr;
    constexpr std::size_t kBlock = 256;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> usable{true};
    auto work = [&] {
        // fetch_add returns the old value, so each block goes to one thread alone. With 600 files
        // the blocks begin at 0, 256 and 512, and the last one ends at 600.
        for (std::size_t b; (b = next.fetch_add(kBlock)) < files.size();) {
            for (std::size_t k = b; k < std::min(files.size(), b + kBlock); ++k) {
                struct stat st {};
                RunFileStat s;
                if (given) {
                    st = (*given)[k];
                } else if (::stat(files[k].c_str(), &st) != 0) {
                    // A missing file is a valid state that goes into the key; any other error
                    // leaves the file's state unknown. look is called either way, so that every
                    // file gets its entry.
                    if (errno != ENOENT) usable.store(false);
                    look(k, s);
                    continue;
                }
                if (!S_ISREG(st.st_mode)) usable.store(false);
                s.exists = true;
                s.device = st.st_dev;
                s.inode = st.st_ino;
                s.size = st.st_size;
                s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
                s.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
                s.mode = st.st_mode;
                look(k, s);
            }
        }
    };
    std::vector<std::thread> pool;
    // One thread for each 1024 files at most, less the calling one: 5000 files with threads = 8
    // give min(8, 4) - 1 = 3 more. The count is zero or negative for few files; the call of work
    // below gets through all blocks by itself if need be.
    StartThreads(pool, std::min(threads, static_cast<int>(files.size() / (4 * kBlock))) - 1, work);
    work();
    // The threads use this function's locals by reference, so they must end before it returns and
    // before usable is read.
    for (std::thread& t : pool) t.join();
    return usable.load();
}

}  // namespace

bool StatRunFiles(const std::vector<std::string>& files, int threads, std::vector<RunFileStat>& stats,
                  const std::vector<struct stat>* given) {
    // Sized before the threads start: each call then writes only its own element, which needs no
    // lock. The entries are filled even when the result is false.
    stats.assign(files.size(), {});
    return LookAtFiles(files, threads, given, [&stats](std::size_t k, const RunFileStat& s) { stats[k] = s; });
}

bool RunFilesUnchanged(const std::vector<std::string>& files, const std::vector<RunFileStat>& stats, int threads) {
    if (stats.size() != files.size()) return false;
    std::atomic<bool> same{true};
    // Passes no given stats, since the point is to see the files as they are now. A file missing
    // both times counts as unchanged.
    const bool usable = LookAtFiles(files, threads, nullptr, [&](std::size_t k, const RunFileStat& s) {
        if (!(s == stats[k])) same.store(false);
    });
    return usable && same.load();
}

// Needs one entry in stats for each file, in the same order.
std::string RunKeyOf(const std::vector<std::string>& files, const RunKeyParts& parts,
                     const std::vector<RunFileStat>& stats, std::int64_t settledBefore, bool& settled) {
    std::string key;
    settled = true;
    const std::uint64_t head[] = {static_cast<std::uint64_t>(kRunResultFormat), static_cast<std::uint64_t>(SignatureCache::kFormat),
                                  static_cast<std::uint64_t>(kSketchVersion), static_cast<std::uint64_t>(parts.shape),
                                  parts.plugins, static_cast<std::uint64_t>(parts.keepThreshold),
                                  static_cast<std::uint64_t>(files.size())};
    // Counted first: the key of many files takes megabytes.
    std::size_t size = 0;
    for (const std::uint64_t v : head) size += VarintSize(v);
    for (std::size_t k = 0; k < files.size(); ++k) {
        const RunFileStat& s = stats[k];
        // The one extra byte is the mark that tells a missing file from an existing one.
        size += VarintSize(files[k].size()) + files[k].size() + 1;
        if (s.exists)
            size += VarintSize(s.device) + VarintSize(s.inode) + SignedSize(s.size) + SignedSize(s.mtimeNs) +
                    SignedSize(s.ctimeNs) + VarintSize(s.mode);
    }
    key.reserve(size);
    for (const std::uint64_t v : head) PutVarint(key, v);
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string& path = files[k];
        const RunFileStat& s = stats[k];
        // The length before each path keeps the key unambiguous: without it the paths "ab", "c"
        // and "a", "bc" would run together alike.
        PutVarint(key, path.size());
        key += path;
        if (!s.exists) {
            key += '\0';
            continue;
        }
        // A time equal to settledBefore already counts as unsettled. The key is completed all the
        // same, so it can still be used for a lookup.
        if (s.mtimeNs >= settledBefore) settled = false;
        key += '\1';
        PutVarint(key, s.device);
        PutVarint(key, s.inode);
        PutSigned(key, s.size);
        PutSigned(key, s.mtimeNs);
        PutSigned(key, s.ctimeNs);
        PutVarint(key, s.mode);
    }
    return key;
}

bool MakeRunKey(const std::vector<std::string>& files, const RunKeyParts& parts, std::int64_t settledBefore, int threads,
                std::string& key, std::vector<RunFileStat>& stats, bool& settled, const std::vector<struct stat>* given) {
    key.clear();
    settled = true;
    // On failure key is left empty and settled true, so the return value has to be checked before
    // either is used.
    if (!StatRunFiles(files, threads, stats, given)) return false;
    key = RunKeyOf(files, parts, stats, settledBefore, settled);
    return true;
}

bool RunResult::operator==(const RunResult& o) const {
    if (states != o.states || pixels != o.pixels || bestRates != o.bestRates || keptThreshold != o.keptThreshold ||
        kept.size() != o.kept.size())
        return false;
    // The numbers of lists are equal by now, and the inner sizes are compared before the pairs, so
    // no index runs past either side.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].size() != o.kept[i].size()) return false;
        for (std::size_t j = 0; j < kept[i].size(); ++j)
            if (kept[i][j].index != o.kept[i][j].index || kept[i][j].rate != o.kept[i][j].rate) return false;
    }
    return true;
}

// The counts, the file states, then per image its pixels and best rate, then
// the kept pairs of each image in segments of kSegment images, each segment
// preceded by its length in bytes: per image the number of pairs, then each
// pair as the step from the previous candidate's image number (from -1) and
// the rate.
constexpr std::size_t kSegment = 512;

// The size of each part is counted first, so that the bytes are written once
// into a string of exactly their size: a result can take tens of megabytes.
std::string EncodeRunResult(const RunResult& r) {
    std::size_t total = VarintSize(r.states.size()) + VarintSize(r.pixels.size()) +
                        VarintSize(static_cast<std::uint64_t>(r.keptThreshold)) + VarintSize(r.kept.size()) +
                        r.states.size();
    // bestRates is indexed along with pixels and must be at least as long.
    for (std::size_t i = 0; i < r.pixels.size(); ++i)
        total += SignedSize(r.pixels[i]) + VarintSize(static_cast<std::uint64_t>(r.bestRates[i]));
    std::vector<std::size_t> segments;
    segments.reserve(r.kept.size() / kSegment + 1);
    for (std::size_t begin = 0; begin < r.kept.size(); begin += kSegment) {
        std::size_t size = 0;
        for (std::size_t i = begin; i < std::min(r.kept.size(), begin + kSegment); ++i) {
            size += VarintSize(r.kept[i].size());
            int previous = -1;
            for (const CCandidate& c : r.kept[i]) {
                // Steps are shorter than indices: 300 and 310 are stored as 301 and 10, three
                // bytes instead of four. The indices of a list must ascend strictly, as decoding
                // refuses a step of 0 and one that leads past the images.
                size += VarintSize(static_cast<std::uint64_t>(c.index - previous)) +
                        VarintSize(static_cast<std::uint64_t>(c.rate));
                previous = c.index;
            }
        }
        segments.push_back(size);
        total += VarintSize(size) + size;
    }
    std::string out;
    out.reserve(total);
    PutVarint(out, r.states.size());
    PutVarint(out, r.pixels.size());
    PutVarint(out, static_cast<std::uint64_t>(r.keptThreshold));
    PutVarint(out, r.kept.size());
    out.append(reinterpret_cast<const char*>(r.states.data()), r.states.size());
    for (std::size_t i = 0; i < r.pixels.size(); ++i) {
        PutSigned(out, r.pixels[i]);
        PutVarint(out, static_cast<std::uint64_t>(r.bestRates[i]));
    }
    // Walks the lists exactly as the counting loop above does; a change to what is written for a
    // pair or a list has to be made in both.
    for (std::size_t begin = 0, g = 0; begin < r.kept.size(); begin += kSegment, ++g) {
        PutVarint(out, segments[g]);
        for (std::size_t i = begin; i < std::min(r.kept.size(), begin + kSegment); ++i) {
            PutVarint(out, r.kept[i].size());
            int previous = -1;
            for (const CCandidate& c : r.kept[i]) {
                PutVarint(out, static_cast<std::uint64_t>(c.index - previous));
                PutVarint(out, static_cast<std::uint64_t>(c.rate));
                previous = c.index;
            }
        }
    }
    return out;
}

namespace {

// The pairs of images [begin, end) from exactly the bytes of their segment.
bool DecodeSegment(const char* bytes, std::size_t size, std::size_t images, std::vector<CCandidate>* lists,
                   std::size_t count) {
    Reader in(std::string_view(bytes, size));
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t n = 0;
        // An image has fewer candidates than there are images, which also bounds the resize below
        // when the count is damaged.
        if (!in.Below(images, n)) return false;
        std::vector<CCandidate>& list = lists[k];
        list.resize(n);
        // Stands for -1: the unsigned addition wraps, so a first step of 4 gives index 3.
        std::size_t index = static_cast<std::size_t>(-1);
        for (CCandidate& c : list) {
            std::size_t step = 0, rate = 0;
            // A step may be as large as images, which from -1 reaches the last image. Refusing 0
            // keeps the indices strictly ascending.
            if (!in.Below(images + 1, step) || step == 0 || !in.Below(kMaxRate + 1, rate)) return false;
            index += step;
            if (index >= images) return false;
            c.index = static_cast<int>(index);
            c.rate = static_cast<int>(rate);
        }
    }
    // Bytes left over mean that the stored length and the pairs disagree.
    return in.AtEnd();
}

}  // namespace

// Fills r while it checks, so after a false return r may be partly written and must not be used.
bool DecodeRunResult(const std::string& bytes, RunResult& r, int threads) {
    Reader in(bytes);
    std::size_t files = 0, images = 0, threshold = 0, lists = 0;
    // Each file has a state byte, so there cannot be more files than bytes, nor more images than
    // files. These bounds keep damaged counts from asking for huge allocations.
    if (!in.Below(bytes.size() + 1, files) || !in.Below(files + 1, images) || !in.Below(101, threshold) ||
        !in.Below(images + 1, lists))
        return false;
    if (lists != (threshold > 0 ? images : 0)) return false;
    const char* states = in.Take(files);
    if (!states) return false;
    r.states.assign(states, states + files);
    std::size_t decoded = 0;
    for (std::uint8_t s : r.states) {
        if (s > kFileDecoded) return false;
        decoded += s == kFileDecoded;
    }
    // pixels and bestRates have one entry for each decoded file, so the states must agree with the
    // image count.
    if (decoded != images) return false;
    r.pixels.resize(images);
    r.bestRates.resize(images);
    for (std::size_t i = 0; i < images; ++i) {
        std::size_t rate = 0;
        if (!in.Signed(r.pixels[i]) || !in.Below(kMaxRate + 1, rate)) return false;
        r.bestRates[i] = static_cast<int>(rate);
    }
    r.keptThreshold = static_cast<int>(threshold);
    // All lists exist before the threads start, so r.kept never moves while they fill separate
    // elements of it.
    r.kept.assign(lists, {});
    struct Segment {
        const char* bytes;
        std::size_t size;
    };
    std::vector<Segment> segments;
    // The stored lengths let this loop find every segment without reading its pairs, so that they
    // can be decoded in any order. 1200 lists make three segments, the last with 176 lists.
    for (std::size_t begin = 0; begin < lists; begin += kSegment) {
        std::size_t size = 0;
        if (!in.Below(bytes.size() + 1, size)) return false;
        const char* p = in.Take(size);
        if (!p) return false;
        segments.push_back({p, size});
    }
    if (!in.AtEnd()) return false;
    // The segments on the threads.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> sound{true};
    auto decode = [&] {
        for (std::size_t g; (g = next++) < segments.size();) {
            const std::size_t begin = g * kSegment;
            if (!DecodeSegment(segments[g].bytes, segments[g].size, images, r.kept.data() + begin,
                               std::min(lists, begin + kSegment) - begin))
                sound.store(false);
        }
    };
    std::vector<std::thread> pool;
    // Without kept pairs there are no segments: the count passed is negative, decode returns at
    // once and the result is sound.
    StartThreads(pool, std::min(threads, static_cast<int>(segments.size())) - 1, decode);
    decode();
    for (std::thread& t : pool) t.join();
    return sound.load();
}

}  // namespace tessara
