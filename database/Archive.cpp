// SPDX-License-Identifier: MIT
#include "database/Archive.h"

namespace tessara {

// Writes and reads the integers and length-prefixed strings of the archive files. The Append
// functions add to the end of a string, lowest byte first on any machine, and ArchiveReader moves
// a position over a buffer it does not own, so the buffer has to outlive it. Its reads go through
// ReadUInt or check Remaining themselves before they advance. ReadString undoes
// AppendArchiveString and also takes UTF-16 text, which Utf16LeToUtf8 converts.
void AppendUInt32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendInt32(std::string& out, std::int32_t value) { AppendUInt32(out, static_cast<std::uint32_t>(value)); }

// The length picks the prefix: 254 is written as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF
// 00 00. An empty text is a single 0 byte.
bool AppendArchiveString(std::string& out, const std::string& text) {
    const std::size_t n = text.size();
    if (n < 0xFF) {
        out += static_cast<char>(n);
    } else if (n < 0xFFFE) {
        // The byte 0xFF announces a longer prefix, which is why 255 itself no longer fits the
        // short form. Likewise 0xFFFE and 0xFFFF are marks and not 16-bit lengths.
        out += '\xFF';
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
    } else if (n <= 0xFFFFFFFFu) {
        out += "\xFF\xFF\xFF";
        AppendUInt32(out, static_cast<std::uint32_t>(n));
    } else {
        // Nothing has been added to out at this point.
        return false;
    }
    out += text;
    return true;
}

// bytes may be 1 to 4, the width of the result. On failure neither value nor the position changes.
// The bytes 00 01 read as 256.
bool ArchiveReader::ReadUInt(int bytes, std::uint32_t& value) {
    if (Remaining() < static_cast<std::size_t>(bytes)) return false;
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
    m_pos += static_cast<std::size_t>(bytes);
    value = v;
    return true;
}

bool ArchiveReader::ReadInt32(std::int32_t& value) {
    std::uint32_t v = 0;
    if (!ReadUInt(4, v)) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool ArchiveReader::Skip(std::size_t n) {
    if (Remaining() < n) return false;
    m_pos += n;
    return true;
}

// The length after the first byte 0xFF and a 16-bit value other than 0xFFFE.
bool ArchiveReader::ReadLength(std::uint64_t& length) {
    // Reads a complete prefix from its first byte on. ReadString calls it after the UTF-16 mark,
    // so 0xFFFE is an ordinary length here.
    std::uint32_t b = 0;
    if (!ReadUInt(1, b)) return false;
    if (b < 0xFF) {
        length = b;
        return true;
    }
    std::uint32_t w = 0;
    if (!ReadUInt(2, w)) return false;
    if (w < 0xFFFF) {
        length = w;
        return true;
    }
    std::uint32_t d = 0;
    if (!ReadUInt(4, d)) return false;
    length = d;
    return true;
}

// On failure text keeps its old value, but the position may already be past the prefix, so a
// caller should give up rather than read on.
bool ArchiveReader::ReadString(std::string& text) {
    std::uint32_t b = 0;
    if (!ReadUInt(1, b)) return false;
    std::uint64_t length = b;
    bool wide = false;
    if (b == 0xFF) {
        std::uint32_t w = 0;
        if (!ReadUInt(2, w)) return false;
        if (w == 0xFFFE) {
            // UTF-16 mark: a second prefix gives the length in characters.
            wide = true;
            if (!ReadLength(length)) return false;
        } else if (w < 0xFFFF) {
            length = w;
        } else {
            std::uint32_t d = 0;
            if (!ReadUInt(4, d)) return false;
            length = d;
        }
    }
    // Worked out in 64 bits, as twice a 32-bit length can exceed 32 bits.
    const std::uint64_t bytes = wide ? 2 * length : length;
    // Tested before the copy is made, so a false length of billions costs no allocation.
    if (Remaining() < bytes) return false;
    const std::string_view raw = m_data.substr(m_pos, static_cast<std::size_t>(bytes));
    m_pos += static_cast<std::size_t>(bytes);
    text = wide ? Utf16LeToUtf8(raw) : std::string(raw);
    return true;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    // A starting size only: a two-byte unit can become three bytes of UTF-8, and the string then
    // grows.
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
    };
    // An odd last byte is dropped.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = unit(i);
        // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. The extra ++i steps over the second
        // unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Replaces this unit alone; the next one is examined on its own.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace tessara
