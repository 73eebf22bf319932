// SPDX-License-Identifier: MIT
// Exif reader: finds the Exif block of an image file, walks its TIFF
// structure on the upper-case hexadecimal text of the whole file, keeps the
// values of the tags listed in the tag table and fills a per-file summary.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codec/Cipher.h"
#include "platform/OleDateTime.h"

namespace tessara {

class MessageTarget;

// Value text given for a tag the table does not list.
extern const char* const kExifNoInformation;  // "情報がありません"

// Name of the tag table file in the data folder.
extern const char* const kExifTagTableName;  // "exif_inf.pdt"

// One line of the tag table; value is the current file's value text.
struct ExifTagEntry {
    std::string tag;    // four upper-case hexadecimal digits, e.g. "010F"
    std::string name;   // e.g. "Make"
    std::string label;  // shown in the information lists
    std::string value;
};

// Per-file summary.
struct ExifRecord {
    std::string path;
    std::int64_t size = 0;     // file length in bytes (0 when it cannot be opened)
    std::string make;          // 010F text; empty when absent
    std::string model;         // 0110 text; empty when absent
    OleDateTime dateTaken = OleDateTime::Invalid();  // 9003
    std::optional<int> flash;  // 9209; bit 0 set: the flash fired
    std::string isoSpeed;      // 8827, "%d"; empty when absent
    std::string exposureTime;  // 829A value text; empty when absent
    int matchState = 0;        // 0 no Exif, 1 matched, 2 Exif but not matched
};

// Results of ReadExif.
constexpr int kExifNone = 0;       // no TIFF structure in the file
constexpr int kExifFound = 1;      // a TIFF structure was read
constexpr int kExifOpenFailed = 2; // the file could not be opened

class ExifReader {
public:
    ExifReader() = default;
    // Loads the tag table from path at once.
    explicit ExifReader(const std::string& tagTablePath);

    // Empties the table and reads it from path, one "TAG,NAME,LABEL" per line
    // (CR LF or LF). A missing file is created empty. Lines without a comma
    // are skipped; a line with a single comma gets an empty label.
    void LoadTagTable(const std::string& path);

    // Reads one file; kExifNone, kExifFound or kExifOpenFailed. The record is
    // reset first; its path and size are set, its other fields only on
    // kExifFound. size receives the file length (0 when it cannot be opened).
    // PNG, WebP and HEIF/AVIF files are read from the place their format keeps
    // Exif in; any other file from its first "Exif" block or its own TIFF header.
    int ReadExif(const std::string& path, ExifRecord& record, std::int64_t& size);
    // The same on bytes already in memory (path only names the record).
    int ReadExifBytes(const unsigned char* data, std::size_t n, ExifRecord& record);

    // The value of the first entry with the tag; kExifNoInformation and false
    // when the table has no such entry.
    bool GetTagValue(const std::string& tag, std::string& value) const;
    std::string GetTagValue(const std::string& tag) const;
    // Stores the value in the first entry with the tag; nothing when absent.
    void SetTagValue(const std::string& tag, const std::string& value);

    const std::vector<ExifTagEntry>& TagTable() const { return m_tags; }

    // State of a search run on this reader (the Exif search worker).
    MessageTarget* m_target = nullptr;
    std::atomic<int> m_cancel{0};  // 1 asks the worker to stop
    int m_status = 0;    // 100 while a file is examined, 200 at the end
    int m_progress = 0;  // percent of files done
    std::vector<ExifRecord> m_results;
    int m_conditionKind = 0;
    std::string m_conditionText;
    OleDateTime m_dateFrom = OleDateTime::Invalid();
    OleDateTime m_dateTo = OleDateTime::Invalid();
    std::vector<std::string> m_files;
    int m_fileCount = 0;

private:
    // A value kept as a reference into the hexadecimal text until it is read:
    // a long printable value is converted once, however often the file's
    // entries overwrite it.
    struct PendingValue {
        std::size_t pos = 0;
        std::size_t len = 0;
        bool pending = false;
        bool text = false;  // camera text (ExifText), else printable form
    };

    std::string ToHex(const unsigned char* data, std::size_t n);
    // The marker search, then the text as a TIFF file of its own.
    int ReadHexText(std::string_view text, ExifRecord& record);
    bool ParseTiff(std::string_view text, ExifRecord& record);
    void WalkIfd(std::string_view text, std::uint64_t count, std::uint64_t start, bool intel);
    void StoreValue(int index, std::string value);
    void Materialise(std::string_view text);
    int FindTag(const std::string& tag) const;
    void ClearValues();

    std::vector<ExifTagEntry> m_tags;
    std::vector<PendingValue> m_pending;
    std::unordered_map<std::string, int> m_index;  // tag -> first entry
    mutable CCipher m_cipher;
};

// Conversions on hexadecimal digit text.

// TIFF field type -> element size in bytes (0 for an unknown type); the IFD
// type 13 and the UTF-8 text type 129 are known.
int TypeSize(int type);
// Motorola order: unchanged; Intel order: byte pairs reversed.
std::string SwapHex16(std::string_view digits, bool intel);
std::string SwapHex32(std::string_view digits, bool intel);
// Hexadecimal digits as a number; 80000000 and more come out negative
// (signed 32-bit). Reading stops at the first non-hexadecimal character, so
// an empty or non-hexadecimal text gives 0; longer texts keep the low 32 bits.
int HexToInt(std::string_view digits);
// Bytes of the digits as text: A-Z, a-z and 0-9 stay, every other byte is ".".
std::string HexToPrintable(std::string_view digits, CCipher& cipher);
std::string HexToPrintable(std::string_view digits);
// Bytes of the digits as the camera wrote the text: up to the first NUL, other
// control characters as blanks, trailing blanks removed, UTF-8 kept and every
// byte that is not UTF-8 as U+FFFD.
std::string HexToText(std::string_view digits, CCipher& cipher);
std::string HexToText(std::string_view digits);
// "." -> " ", then "Co  Ltd" -> "Co.,Ltd" (also "CO  LTD", "co  ltd").
std::string NormaliseMaker(const std::string& text);
// Below one second "1/" and d / n rounded (1/250 -> "1/250", 10/1250 ->
// "1/125"), else n / d with one decimal (3/2 -> "1.5"); empty when n or d is 0
// or the value is negative.
std::string FormatExposureTime(std::int64_t numerator, std::int64_t denominator);
// 28/10 -> "F2.8"; empty for a zero denominator or a negative value.
std::string FormatFNumber(std::int64_t numerator, std::int64_t denominator);
// The text an information list shows for a tag's value text: flash as
// "発光" (bit 0 set) or "ｵﾌ", ISO speed as its number, make, model, exposure
// time and F-number as they are, other values through NormaliseMaker.
std::string InfoListValue(const std::string& tag, const std::string& value);
// "2005.03.12.14.30.00." -> 2005-03-12 14:30:00; invalid unless six pieces
// separated by CR, LF, "." or blank form a real date and time.
OleDateTime ParseExifDate(const std::string& text);

// Searches the hexadecimal text for "457869660000" at every digit position;
// on a match with a usable APP1 length returns true with the TIFF data's
// digit range (cut at the end of the text).
bool FindExifBlock(std::string_view hex, std::size_t& start, std::size_t& length);

}  // namespace tessara
