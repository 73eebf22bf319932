// SPDX-License-Identifier: MIT
#include "exif/ExifReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string_view>

#include "exif/ExifContainer.h"
#include "platform/InputFile.h"
#include "shell/StringUtil.h"

namespace tessara {

// Reads Exif by turning a file's bytes into hexadecimal text and walking the TIFF structure by
// digit position, so a byte offset in the file is doubled before use. ReadExif and ReadExifBytes
// pick the text to parse, ParseTiff visits the directories through WalkIfd, and the values land in
// the tag table, from which ParseTiff fills the record. The table has to be loaded first, because
// values of unlisted tags are dropped. It holds one file's values at a time and is cleared before
// each parse. Long values are first noted as positions and converted by Materialise while the
// hexadecimal text still exists.
const char* const kExifNoInformation = "情報がありません";
const char* const kExifTagTableName = "exif_inf.pdt";

namespace {

constexpr std::string_view kExifMarker = "457869660000";  // "Exif" and two zero bytes

// The -1 is what makes HexToInt stop at a character that is no digit.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Tags whose value is the camera's own text.
bool IsTextTag(const std::string& tag) { return tag == "010F" || tag == "0110"; }

// Plain ASCII ranges, so the result does not depend on the locale; blanks, colons and NUL all fail
// the test.
bool IsPrintable(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A 16- or 32-bit number at digit position pos in the file's byte order;
// false when the digits are not all inside the text.
bool ReadNumber(std::string_view text, std::uint64_t pos, int digits, bool intel, std::uint32_t& value) {
    // The first test keeps the subtraction from wrapping, and subtracting instead of adding keeps
    // a huge pos from passing.
    if (pos > text.size() || text.size() - pos < static_cast<std::uint64_t>(digits)) return false;
    std::string_view d = text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(digits));
    // HexToInt is signed, so the cast restores large offsets: 80000000 becomes 2147483648 and not
    // a negative number.
    value = static_cast<std::uint32_t>(HexToInt(digits == 4 ? SwapHex16(d, intel) : SwapHex32(d, intel)));
    return true;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty, since an empty text matches everywhere and the loop
// would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// The argument is a long long, so format has to use %lld. The longest such number has 20
// characters, which leaves room in the buffer.
std::string Format(const char* format, long long a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

}  // namespace

// ---- Conversions -----------------------------------------------------------

int TypeSize(int type) {
    switch (type) {
    case 1: case 2: case 6: case 7: case 129: return 1;  // 129: UTF-8 text
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;  // 13: IFD offset
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// "1234" in Intel order becomes "3412". A text of any other length comes back unchanged, which
// also keeps the indexing inside the digits.
std::string SwapHex16(std::string_view digits, bool intel) {
    std::string out(digits);
    if (intel && out.size() == 4) out = std::string{digits[2], digits[3], digits[0], digits[1]};
    return out;
}

// "1A000000" in Intel order becomes "0000001A"; as in SwapHex16, other lengths pass through.
std::string SwapHex32(std::string_view digits, bool intel) {
    std::string out(digits);
    if (intel && out.size() == 8)
        out = std::string{digits[6], digits[7], digits[4], digits[5], digits[2], digits[3], digits[0], digits[1]};
    return out;
}

int HexToInt(std::string_view digits) {
    // Collected unsigned so that shifting out the top digits of a long text is well defined; only
    // the result is turned signed, e.g. FFFFFFFF into -1.
    std::uint32_t v = 0;
    for (char c : digits) {
        int d = DigitValue(c);
        if (d < 0) break;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(v);
}

// Decodes the digits 128 at a time and hands each byte to put.
template <typename Put>
void ForEachByte(std::string_view digits, CCipher& cipher, Put put) {
    // A string_view has no terminating NUL, so each piece is copied and terminated before
    // CharHex2Bin sees it: 128 digits plus the NUL, giving up to 64 bytes. put returns false to
    // end the whole walk early.
    char chunk[129];
    unsigned char bytes[65];
    for (std::size_t pos = 0; pos < digits.size(); pos += 128) {
        const std::size_t n = std::min<std::size_t>(128, digits.size() - pos);
        std::memcpy(chunk, digits.data() + pos, n);
        chunk[n] = '\0';
        const int got = cipher.CharHex2Bin(bytes, chunk);
        if (got < 0) {
            // Not strict hexadecimal (never the case for a file's own text).
            for (std::size_t i = 0; i < n / 2; ++i)
                if (!put(0x2E)) return;
            // A rejected piece counts as one "." per digit pair, so the output keeps its length,
            // and the next piece is tried as usual.
            continue;
        }
        for (int i = 0; i < got; ++i)
            if (!put(bytes[i])) return;
    }
}

// Works in two passes: the bytes up to the first NUL are collected first and checked as UTF-8
// afterwards, because a multi-byte character may straddle two of the pieces ForEachByte delivers.
std::string HexToText(std::string_view digits, CCipher& cipher) {
    std::string raw;
    ForEachByte(digits, cipher, [&raw](unsigned char c) {
        if (c == 0) return false;
        raw += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
        return true;
    });
    // Bytes that are no UTF-8 become U+FFFD, so the text is always valid UTF-8.
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        // A length of 0 marks a byte that starts no valid character. Only that one byte is
        // skipped, so a good character right behind it is still kept.
        const std::size_t n = Utf8Length(raw, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(raw, i, n);
            i += n;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string HexToText(std::string_view digits) {
    CCipher cipher;
    return HexToText(digits, cipher);
}

// Gives exactly one character per byte and does not stop at a NUL. The date "2005:03:12 14:30:00"
// with its NUL thus becomes "2005.03.12.14.30.00.", the form ParseExifDate splits.
std::string HexToPrintable(std::string_view digits, CCipher& cipher) {
    std::string out;
    out.reserve(digits.size() / 2);
    ForEachByte(digits, cipher, [&out](unsigned char c) {
        out += IsPrintable(c) ? static_cast<char>(c) : '.';
        return true;
    });
    return out;
}

std::string HexToPrintable(std::string_view digits) {
    CCipher cipher;
    return HexToPrintable(digits, cipher);
}

// Repairs text that went through HexToPrintable: "Co.,Ltd" arrives as "Co..Ltd", turns into "Co
// Ltd" with two blanks and then into "Co.,Ltd" again. The dots must go first, as the replacements
// look for the blanks.
std::string NormaliseMaker(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '.') c = ' ';
    ReplaceAll(out, "Co  Ltd", "Co.,Ltd");
    ReplaceAll(out, "CO  LTD", "CO.,LTD");
    ReplaceAll(out, "co  ltd", "co.,ltd");
    return out;
}

std::string FormatExposureTime(std::int64_t numerator, std::int64_t denominator) {
    // Two negative numbers make a positive time and are accepted; only differing signs are
    // refused.
    if (numerator == 0 || denominator == 0 || (numerator < 0) != (denominator < 0)) return std::string();
    const long long n = numerator < 0 ? -numerator : numerator;
    const long long d = denominator < 0 ? -denominator : denominator;
    // Integer rounding: 10/1250 gives (2500 + 10) / 20 = 125, and 2/5 gives (10 + 2) / 4 = 3, so
    // 2.5 goes up. The 32-bit numbers WalkIfd passes cannot overflow the doubling.
    if (n < d) return "1/" + Format("%lld", (2 * d + n) / (2 * n));  // d / n, half up
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(n) / static_cast<double>(d));
    return buf;
}

std::string FormatFNumber(std::int64_t numerator, std::int64_t denominator) {
    // A zero numerator is allowed here, unlike in FormatExposureTime: 0/10 gives "F0.0".
    if (denominator == 0 || (numerator < 0) != (denominator < 0)) return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "F%.1f", static_cast<double>(numerator) / static_cast<double>(denominator));
    return buf;
}

std::string InfoListValue(const std::string& tag, const std::string& value) {
    // Flash and ISO speed are stored as eight hexadecimal digits, so "00000190" is shown as 400 by
    // the next line.
    if (tag == "9209") return HexToInt(value) & 1 ? "発光" : "ｵﾌ";
    if (tag == "8827") return Format("%lld", HexToInt(value));
    // These are finished texts; NormaliseMaker would turn "F2.8" into "F2 8".
    if (IsTextTag(tag) || tag == "829A" || tag == "829D") return value;
    return NormaliseMaker(value);
}

// A run of separators counts as one, so empty pieces cannot shift the fields, and anything behind
// the sixth piece is ignored.
OleDateTime ParseExifDate(const std::string& text) {
    int fields[6];
    int found = 0;
    std::size_t i = 0;
    auto separator = [](char c) { return c == '\r' || c == '\n' || c == '.' || c == ' '; };
    while (found < 6 && i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        // Only separators were left, so no further piece begins.
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !separator(text[j])) ++j;
        fields[found++] = LeadingDecimal(std::string_view(text).substr(i, j - i));
        i = j;
    }
    if (found < 6) return OleDateTime::Invalid();
    return OleDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}

bool FindExifBlock(std::string_view hex, std::size_t& start, std::size_t& length) {
    // A match needs the four length digits before it.
    std::size_t i = hex.size() >= 4 ? hex.find(kExifMarker, 4) : std::string_view::npos;
    // At least one digit must follow the marker. The search began at position 4, so stepping back
    // to the length below stays inside the text.
    if (i == std::string_view::npos || i + kExifMarker.size() >= hex.size()) return false;
    // JPEG segment lengths are big-endian whatever the byte order of the TIFF data, hence no swap.
    const long long segment = static_cast<std::uint32_t>(HexToInt(hex.substr(i - 4, 4)));
    // The length counts its own two bytes and the six marker bytes, 16 digits together. A length
    // of 0100 (256 bytes) leaves 512 - 16 = 496 digits of TIFF data.
    const long long digits = 2 * segment - 16;
    if (digits <= 0) return false;
    start = i + kExifMarker.size();
    length = static_cast<std::size_t>(std::min<long long>(digits, static_cast<long long>(hex.size() - start)));
    return true;
}

// ---- Reader -----------------------------------------------------------------

ExifReader::ExifReader(const std::string& tagTablePath) { LoadTagTable(tagTablePath); }

void ExifReader::LoadTagTable(const std::string& path) {
    m_tags.clear();
    m_pending.clear();
    m_index.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing table is created empty; one that cannot be created stays missing.
        struct stat st {};
        // Only a path that stat cannot find is created; a file that exists but cannot be read is
        // left alone. O_EXCL does the same for one that appears in between.
        if (::stat(path.c_str(), &st) != 0) {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string tag, rest;
        if (!SplitAtComma(line, tag, rest)) continue;
        ExifTagEntry entry;
        entry.tag = tag;
        if (!SplitAtComma(rest, entry.name, entry.label)) entry.name = rest;
        // emplace keeps an index already present, so with duplicate tags the first line receives
        // the values and later ones stay empty.
        m_index.emplace(entry.tag, static_cast<int>(m_tags.size()));
        m_tags.push_back(std::move(entry));
    }
    // m_pending runs parallel to m_tags, and one index serves both; any change to the table's
    // length has to keep them equal.
    m_pending.resize(m_tags.size());
}

int ExifReader::FindTag(const std::string& tag) const {
    auto it = m_index.find(tag);
    return it == m_index.end() ? -1 : it->second;
}

// A listed tag that the file lacks gives true and an empty value, so callers that need a number
// test for both.
bool ExifReader::GetTagValue(const std::string& tag, std::string& value) const {
    const int i = FindTag(tag);
    if (i < 0) {
        value = kExifNoInformation;
        return false;
    }
    value = m_tags[static_cast<std::size_t>(i)].value;
    return true;
}

std::string ExifReader::GetTagValue(const std::string& tag) const {
    std::string value;
    GetTagValue(tag, value);
    return value;
}

void ExifReader::SetTagValue(const std::string& tag, const std::string& value) {
    const int i = FindTag(tag);
    if (i >= 0) StoreValue(i, value);
}

// Dropping the pending reference matters: otherwise a later Materialise would overwrite this newer
// value with the older one.
void ExifReader::StoreValue(int index, std::string value) {
    m_tags[static_cast<std::size_t>(index)].value = std::move(value);
    m_pending[static_cast<std::size_t>(index)].pending = false;
}

void ExifReader::ClearValues() {
    for (ExifTagEntry& e : m_tags) e.value.clear();
    for (PendingValue& p : m_pending) p.pending = false;
}

// text must be the very text WalkIfd worked on, as positions count from its start and were
// range-checked against it. Each reference is used up, so a second call converts only what was
// added since.
void ExifReader::Materialise(std::string_view text) {
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        PendingValue& p = m_pending[i];
        if (!p.pending) continue;
        const std::string_view digits = text.substr(p.pos, p.len);
        m_tags[i].value = p.text ? HexToText(digits, m_cipher) : HexToPrintable(digits, m_cipher);
        p.pending = false;
    }
}

int ExifReader::ReadExif(const std::string& path, ExifRecord& record, std::int64_t& size) {
    record = ExifRecord{};
    record.path = path;
    size = 0;
    // Non-blocking open so that a FIFO among the files cannot hang the reader.
    struct stat st {};
    int fd = OpenInputFile(path, &st);
    if (fd < 0) return kExifOpenFailed;
    // Most files are turned into hexadecimal text as they are read; a PNG, WebP
    // or HEIF file (known by its first bytes) is kept as bytes for its container.
    std::string hex;
    std::vector<unsigned char> bytes;
    bool container = false;
    // Bytes stored so far, which also gives the write position: byte n goes to digit 2 * n.
    std::int64_t n = 0;
    try {
        std::vector<unsigned char> buf(1 << 20);
        for (;;) {
            ssize_t got = ::read(fd, buf.data(), buf.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                // A read error is no end of file: the file is unreadable, not without Exif.
                ::close(fd);
                return kExifOpenFailed;
            }
            if (got == 0) break;
            // The first read decides for the whole file, before anything is stored, and later
            // reads follow that choice.
            if (n == 0) {
                container = IsContainerFile(buf.data(), static_cast<std::size_t>(got));
                if (container) bytes.reserve(static_cast<std::size_t>(st.st_size));
                else hex.resize(2 * static_cast<std::size_t>(st.st_size));
            }
            if (container) {
                bytes.insert(bytes.end(), buf.begin(), buf.begin() + got);
            } else {
                // st_size is only a first estimate; a file that grew since then needs more room.
                if (static_cast<std::size_t>(2 * (n + got)) > hex.size()) hex.resize(2 * static_cast<std::size_t>(n + got));
                // 100 bytes at a time; each call ends its digits with a NUL that
                // the next call overwrites (the last one lands on the terminator).
                for (ssize_t off = 0; off < got; off += 100) {
                    const int chunk = static_cast<int>(std::min<ssize_t>(100, got - off));
                    m_cipher.Bin2CharHex(hex.data() + 2 * (n + off), buf.data() + off, chunk);
                }
            }
            n += got;
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return kExifOpenFailed;
    }
    ::close(fd);
    size = n;
    if (container) {
        try {
            return ReadExifBytes(bytes.data(), bytes.size(), record);
        } catch (const std::bad_alloc&) {
            return kExifOpenFailed;
        }
    }
    // Cuts the text to what was really read, in case the file turned out shorter than st_size.
    hex.resize(2 * static_cast<std::size_t>(n));
    record.size = n;
    // ReadHexText does not clear the table itself, so the previous file's values have to go here.
    ClearValues();
    return ReadHexText(hex, record);
}

std::string ExifReader::ToHex(const unsigned char* data, std::size_t n) {
    // 100 bytes at a time; each call ends its digits with a NUL that the next
    // call overwrites (the last one lands on the terminator).
    std::string hex(2 * n, '\0');
    for (std::size_t off = 0; off < n; off += 100) {
        const int chunk = static_cast<int>(std::min<std::size_t>(100, n - off));
        m_cipher.Bin2CharHex(hex.data() + 2 * off, data + off, chunk);
    }
    return hex;
}

int ExifReader::ReadExifBytes(const unsigned char* data, std::size_t n, ExifRecord& record) {
    // The path is moved out before the reset, which would otherwise erase it.
    std::string path = std::move(record.path);
    record = ExifRecord{};
    record.path = std::move(path);
    record.size = static_cast<std::int64_t>(n);
    ClearValues();
    std::vector<unsigned char> tiff;
    // For a container file this answer is final: without usable TIFF data there is no fallback to
    // the marker search.
    if (ContainerExif(data, n, tiff)) {
        const std::string hex = ToHex(tiff.data(), tiff.size());
        return ParseTiff(hex, record) ? kExifFound : kExifNone;
    }
    return ReadHexText(ToHex(data, n), record);
}

int ExifReader::ReadHexText(std::string_view text, ExifRecord& record) {
    std::size_t start = 0, length = 0;
    // The cut makes digit 0 the start of the TIFF header, from which all TIFF offsets count. A
    // block with a bad header fails before any value is stored, so the second attempt starts with
    // a clean table.
    if (FindExifBlock(text, start, length) && ParseTiff(text.substr(start, length), record)) return kExifFound;
    // No usable Exif block: a TIFF file begins with its own header.
    return ParseTiff(text, record) ? kExifFound : kExifNone;
}

bool ExifReader::ParseTiff(std::string_view text, ExifRecord& record) {
    const bool intel = text.substr(0, 4) == "4949";
    // The length is tested first because substr throws when its start lies behind the end. Any
    // order mark other than 4949 is read as Motorola order, and the 002A test then decides.
    if (text.size() < 8 || SwapHex16(text.substr(4, 4), intel) != "002A") return false;

    std::uint32_t ifd0 = 0, ifd1 = 0, count = 0;
    if (ReadNumber(text, 8, 8, intel, ifd0)) {
        // Offsets count bytes, positions count digits. With an offset of 8 the entry count is at
        // digit 16 and the entries start at 20; two entries of 24 digits each put the next
        // directory's offset at 68.
        const std::uint64_t pos = 2 * static_cast<std::uint64_t>(ifd0);
        if (ReadNumber(text, pos, 4, intel, count)) {
            WalkIfd(text, count, pos + 4, intel);
            if (!ReadNumber(text, pos + 4 + 24 * static_cast<std::uint64_t>(count), 8, intel, ifd1)) ifd1 = 0;
        }
    }
    // The Exif IFD pointer is the value IFD0 gave tag 8769 (an offset of 0 would
    // be the header itself and is taken as none).
    Materialise(text);
    std::string pointer;
    if (GetTagValue("8769", pointer) && !pointer.empty()) {
        const std::uint64_t pos = 2 * static_cast<std::uint64_t>(static_cast<std::uint32_t>(HexToInt(pointer)));
        if (pos != 0 && ReadNumber(text, pos, 4, intel, count)) WalkIfd(text, count, pos + 4, intel);
    }
    // Walked last, so where a tag occurs in several directories, the value from this one replaces
    // the earlier ones.
    if (ifd1 != 0) {
        const std::uint64_t pos = 2 * static_cast<std::uint64_t>(ifd1);
        if (ReadNumber(text, pos, 4, intel, count)) WalkIfd(text, count, pos + 4, intel);
    }
    Materialise(text);

    record.make = GetTagValue("010F");
    record.model = GetTagValue("0110");
    record.dateTaken = ParseExifDate(GetTagValue("9003"));
    std::string number;
    // flash stays unset when the tag has no value, which keeps "not recorded" apart from a
    // recorded 0.
    if (GetTagValue("9209", number) && !number.empty()) record.flash = HexToInt(number);
    if (GetTagValue("8827", number) && !number.empty()) record.isoSpeed = Format("%lld", HexToInt(number));
    record.exposureTime = GetTagValue("829A");
    // A valid header is enough for true, even if no directory could be read.
    return true;
}

// Reads entries until the count is reached or one cannot be trusted to be well formed: cut off, of
// unknown type or pointing outside the text. Values stored before that point are kept. An unlisted
// tag is merely skipped.
void ExifReader::WalkIfd(std::string_view text, std::uint64_t count, std::uint64_t start, bool intel) {
    const std::uint64_t length = text.size();
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t p = start + 24 * k;
        if (p > length || length - p < 24) return;
        const std::string_view entry = text.substr(static_cast<std::size_t>(p), 24);
        const std::string tag = SwapHex16(entry.substr(0, 4), intel);
        const int type = HexToInt(SwapHex16(entry.substr(4, 4), intel));
        const int size = TypeSize(type);
        if (size == 0) return;
        const std::uint64_t elements = static_cast<std::uint32_t>(HexToInt(SwapHex32(entry.substr(8, 8), intel)));
        const std::uint64_t dataLength = elements * static_cast<std::uint64_t>(size);  // < 2^35: no overflow
        const std::string_view field = entry.substr(16, 8);
        const int index = FindTag(tag);

        const bool isText = size == 1 && IsTextTag(tag);
        // Up to four bytes sit in the entry itself. In Intel order a SHORT field "01000000"
        // becomes "00000001" and a LONG field "D0070000" becomes "000007D0", so both have the
        // eight digits HexToInt readers expect.
        if (dataLength <= 4) {
            if (index < 0) continue;
            // An entry without elements has no value. A SHORT's first element
            // sits in the field's first two bytes; the other two are padding
            // (which some writers leave non-zero) or further elements.
            if (elements == 0)
                StoreValue(index, std::string());
            else if (isText)
                StoreValue(index, HexToText(field.substr(0, static_cast<std::size_t>(2 * dataLength)), m_cipher));
            else if (size == 2)
                StoreValue(index, "0000" + SwapHex16(field.substr(0, 4), intel));
            else
                StoreValue(index, SwapHex32(field, intel));
            continue;
        }
        // Longer data lies elsewhere, and the field holds its byte offset from the TIFF header.
        const std::uint64_t pos = 2 * static_cast<std::uint64_t>(static_cast<std::uint32_t>(HexToInt(SwapHex32(field, intel))));
        const std::uint64_t digits = 2 * dataLength;
        // Checked before the index, so even an unlisted tag with data outside the text ends the
        // walk.
        if (pos > length || length - pos < digits) return;
        if (index < 0) continue;
        // Only the first element is used; the range check above guarantees its 16 digits.
        if (size == 8) {
            const std::size_t at = static_cast<std::size_t>(pos);
            const std::int32_t num = HexToInt(SwapHex32(text.substr(at, 8), intel));
            const std::int32_t den = HexToInt(SwapHex32(text.substr(at + 8, 8), intel));
            // RATIONAL is unsigned, SRATIONAL signed.
            const auto value = [type](std::int32_t v) -> std::int64_t {
                // The bits FFFFFFFF mean 4294967295 for type 5 and -1 otherwise.
                return type == 5 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(v)) : v;
            };
            if (tag == "829A")
                StoreValue(index, FormatExposureTime(value(num), value(den)));
            else if (tag == "829D")
                StoreValue(index, FormatFNumber(value(num), value(den)));
            else
                StoreValue(index, Format("%lld", num) + "/" + Format("%lld", den));
            continue;
        }
        // Only the position is noted here; a repeated tag just replaces the reference, and the old
        // value must not remain beside it.
        m_tags[static_cast<std::size_t>(index)].value.clear();
        m_pending[static_cast<std::size_t>(index)] = {static_cast<std::size_t>(pos), static_cast<std::size_t>(digits), true,
                                                      isText};
    }
}

}  // namespace tessara
