// SPDX-License-Identifier: MIT
// The byte encoding of the program's archive files (".pxd", ".pxl"):
// little-endian integers and length-prefixed strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessara {

// Results of loading and saving an archive file.
enum ArchiveResult {
    kArchiveOk = 0,
    kArchiveOpenFailed = 1,  // the file could not be opened or read
    kArchiveEndOfFile = 2,   // the data end before what they promise
    kArchiveWriteFailed = 3, // the file could not be written (the old one is kept)
    kArchiveNotOurs = 4,     // bytes follow the last record: some other kind of file
};

void AppendInt32(std::string& out, std::int32_t value);
void AppendUInt32(std::string& out, std::uint32_t value);
// Length prefix (1, 3 or 7 bytes) and the bytes: one byte n below 255; 0xFF
// and a 16-bit n below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit n. False when
// the text is too long for a 32-bit length.
bool AppendArchiveString(std::string& out, const std::string& text);

// Reads from a byte buffer; every read checks the bytes left first, so a
// length field never causes a read or an allocation beyond the data.
class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view data) : m_data(data) {}

    bool ReadInt32(std::int32_t& value);
    bool Skip(std::size_t n);
    // A string in the form AppendArchiveString writes, or the UTF-16 form
    // (0xFF 0xFFFE, a second length prefix counting characters, 2n bytes),
    // which comes back as UTF-8.
    bool ReadString(std::string& text);

    std::size_t Remaining() const { return m_data.size() - m_pos; }

private:
    bool ReadUInt(int bytes, std::uint32_t& value);
    bool ReadLength(std::uint64_t& length);

    std::string_view m_data;
    std::size_t m_pos = 0;
};

// UTF-16 little-endian bytes as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace tessara
