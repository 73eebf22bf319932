// SPDX-License-Identifier: MIT
// Builds small TIFF structures and JPEG files around them for the reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

// Turns lists of tag entries into the bytes of a TIFF structure, on its own or inside a JPEG. A
// test picks the byte order, makes entries with the helper methods so that their values use that
// order, assigns them to the directories and calls Build or Jpeg. Build works out where later
// directories start from Size before Write emits them, so those two must agree on the layout byte
// for byte. Entries are written in the order given, unsorted and unchecked, which lets a test
// build malformed input too.
struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    Bytes payload;             // the value; placed in the field or after the IFD
    bool rawField = false;     // write `field` as the value-or-offset field instead
    std::uint32_t field = 0;
};

inline Bytes Ascii(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

class Tiff {
public:
    explicit Tiff(bool intel) : m_intel(intel) {}

    Bytes U16(std::uint16_t v) const {
        return m_intel ? Bytes{std::uint8_t(v), std::uint8_t(v >> 8)} : Bytes{std::uint8_t(v >> 8), std::uint8_t(v)};
    }
    Bytes U32(std::uint32_t v) const {
        Bytes b(4);
        for (int i = 0; i < 4; ++i) b[m_intel ? i : 3 - i] = std::uint8_t(v >> (8 * i));
        return b;
    }

    // The count includes the closing zero: "D70" takes 4 bytes and fits in the field, while
    // "NIKON" takes 6 and is stored after the directory.
    Entry Text(std::uint16_t tag, const std::string& s) const {
        Bytes p = Ascii(s);
        return {tag, 2, std::uint32_t(p.size()), p};
    }
    Entry Short(std::uint16_t tag, std::uint16_t v) const { return {tag, 3, 1, U16(v)}; }
    Entry Long(std::uint16_t tag, std::uint32_t v) const { return {tag, 4, 1, U32(v)}; }
    Entry Rational(std::uint16_t tag, std::uint32_t n, std::uint32_t d) const {
        Bytes p = U32(n);
        Bytes q = U32(d);
        p.insert(p.end(), q.begin(), q.end());
        return {tag, 5, 1, p};
    }
    // The payload stays empty, so count and field can claim a value that is not there.
    static Entry Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
        Entry e{tag, type, count, {}, true, field};
        return e;
    }

    std::vector<Entry> ifd0, exif, ifd1;
    // Changing this alters only the header; Build still places the first directory at byte 8.
    std::uint32_t ifd0Offset = 8;  // written in the header

    Bytes Build() const {
        Bytes out = m_intel ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
        Append(out, U16(42));
        Append(out, U32(ifd0Offset));
        std::vector<Entry> first = ifd0;
        // Offsets of the Exif IFD and IFD1 follow from the sizes before them.
        const std::uint32_t exifAt = 8 + Size(first, !exif.empty());
        const std::uint32_t ifd1At = exifAt + (exif.empty() ? 0 : Size(exif, false));
        // Size was already told about this extra 12-byte entry. With one Short in ifd0, the
        // directory takes 2 + 24 + 4 = 30 bytes and the Exif directory starts at 38.
        if (!exif.empty()) first.push_back(Long(0x8769, exifAt));
        Write(out, first, ifd1.empty() ? 0 : ifd1At);
        if (!exif.empty()) Write(out, exif, 0);
        if (!ifd1.empty()) Write(out, ifd1, 0);
        return out;
    }

    // A JPEG: SOI, APP1 "Exif\0\0" + the TIFF data, EOI.
    Bytes Jpeg() const {
        Bytes tiff = Build();
        Bytes out{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        // The segment length counts its own two bytes and the six of the Exif header, but not the
        // marker. It has 16 bits, so the TIFF data may be at most 65527 bytes.
        const std::size_t len = tiff.size() + 8;
        Bytes app1{0xFF, 0xE1, std::uint8_t(len >> 8), std::uint8_t(len), 'E', 'x', 'i', 'f', 0, 0};
        Append(out, app1);
        Append(out, tiff);
        Append(out, Bytes{0xFF, 0xD9});
        return out;
    }

private:
    static void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

    static std::uint32_t Size(const std::vector<Entry>& entries, bool plusPointer) {
        std::uint32_t n = 2 + 12 * std::uint32_t(entries.size() + (plusPointer ? 1 : 0)) + 4;
        for (const Entry& e : entries)
            if (!e.rawField && e.payload.size() > 4) n += std::uint32_t((e.payload.size() + 1) & ~std::size_t(1));
        return n;
    }

    void Write(Bytes& out, const std::vector<Entry>& entries, std::uint32_t next) const {
        // Offsets are positions in out, so out must begin with the TIFF header; Jpeg therefore
        // adds its wrapper only after Build.
        const std::uint32_t start = std::uint32_t(out.size());
        std::uint32_t data = start + 2 + 12 * std::uint32_t(entries.size()) + 4;
        Bytes tail;
        Append(out, U16(std::uint16_t(entries.size())));
        for (const Entry& e : entries) {
            Append(out, U16(e.tag));
            Append(out, U16(e.type));
            Append(out, U32(e.count));
            if (e.rawField) {
                Append(out, U32(e.field));
            } else if (e.payload.size() <= 4) {
                Bytes f = e.payload;
                // Short values sit at the front of the field in either byte order: a Short of 9
                // becomes 09 00 00 00 or 00 09 00 00.
                f.resize(4, 0);
                Append(out, f);
            } else {
                Append(out, U32(data + std::uint32_t(tail.size())));
                Append(tail, e.payload);
                // Padding to an even length mirrors the rounding in Size; without it the
                // directories that follow would miss their computed offsets.
                if (tail.size() % 2) tail.push_back(0);
            }
        }
        Append(out, U32(next));
        Append(out, tail);
    }

    bool m_intel;
};

}  // namespace fixture
