// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TiffFixture.h"
#include "exif/ExifReader.h"
#include "tests/support/TempDir.h"

using namespace tessara;
using fixture::Bytes;
using fixture::Tiff;

namespace {

using test::TempDir;

// Tests the Exif reader from its small conversions up to whole files. The first tests call the
// conversion functions directly; the next build TIFF, JPEG, PNG and WebP data in memory, often
// damaged on purpose, and pass it to one reader. The last groups use files on disk for open
// errors, the tag table and the HEIF samples. A value can be seen in two forms, as the raw text
// kept in the reader's tag table and as the cleaned field of the record, and the tests check both.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Each test gets a fresh fixture, but several calls of Read within one test share the same reader
// and record, so values left over from an earlier file would show up.
class ReaderTest : public ::testing::Test {
protected:
    ReaderTest() : reader(TESSARA_TAG_TABLE) {}

    int Read(const Bytes& bytes) { return reader.ReadExifBytes(bytes.data(), bytes.size(), record); }

    // A camera file with the fields the record is made of.
    static Tiff Camera(bool intel) {
        // The flag picks the byte order, true for "II" and false for "MM". The values are chosen
        // to need conversion: 10/1250 has to come out as 1/125, and flash 0x0D as 13.
        Tiff t(intel);
        t.ifd0 = {t.Text(0x010F, "NIKON"), t.Text(0x0110, "E950"), t.Text(0x010E, "a description")};
        t.exif = {t.Rational(0x829A, 10, 1250), t.Rational(0x829D, 28, 10), t.Short(0x8827, 100),
                  t.Text(0x9003, "2005:03:12 14:30:00"), t.Short(0x9209, 0x0D)};
        return t;
    }

    ExifReader reader;
    ExifRecord record;
};

}  // namespace

TEST(ExifConversions, TypeSizes) {
    // The index is the TIFF type number: 2 is text with 1 byte per element, 3 a short with 2, 5 a
    // rational with 8, 13 an IFD pointer with 4. Type 0 does not exist and has size 0.
    const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    for (int type = 0; type <= 13; ++type) EXPECT_EQ(TypeSize(type), sizes[type]) << type;
    EXPECT_EQ(TypeSize(-1), 0);
    // 0x0300 is type 3 read in the wrong byte order; it must count as unknown, not as a short.
    EXPECT_EQ(TypeSize(0x0300), 0);
    EXPECT_EQ(TypeSize(128), 0);
    EXPECT_EQ(TypeSize(129), 1);  // UTF-8
    EXPECT_EQ(TypeSize(130), 0);
}

TEST(ExifConversions, SwapsAndNumbers) {
    // Bytes are swapped, not digits: 2A 00 becomes 00 2A.
    EXPECT_EQ(SwapHex16("2A00", true), "002A");
    EXPECT_EQ(SwapHex16("2A00", false), "2A00");
    EXPECT_EQ(SwapHex32("08000000", true), "00000008");
    EXPECT_EQ(SwapHex32("08000000", false), "08000000");
    EXPECT_EQ(HexToInt("00000064"), 100);
    EXPECT_EQ(HexToInt("7FFFFFFF"), INT_MAX);
    // Eight digits fill all 32 bits, so values from 80000000 up wrap to negative numbers. Text
    // that is not hexadecimal gives 0 and not an error.
    EXPECT_EQ(HexToInt("80000000"), INT_MIN);
    EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
    EXPECT_EQ(HexToInt(""), 0);
    EXPECT_EQ(HexToInt(kExifNoInformation), 0);
    EXPECT_EQ(HexToInt("NIKON."), 0);
}

TEST(ExifConversions, PrintableAndMaker) {
    CCipher cipher;
    // The size is passed along with the pointer, so zero bytes inside a text are encoded too.
    auto hex = [&](const std::string& s) {
        return cipher.Bin2CStringHex(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    };
    // Seventeen characters and the closing NUL make 18 bytes. Whatever is not a plain letter or
    // digit turns into a dot, the space and the NUL included.
    EXPECT_EQ(HexToPrintable(hex(std::string("NIKON CORPORATION\0", 18))), "NIKON.CORPORATION.");
    EXPECT_EQ(HexToPrintable(hex("aZ09\x7F\x80\xFF-_")), "aZ09.....");
    // Longer than one 64-byte decoding block.
    const std::string longText(150, 'x');
    // 151 bytes make two full blocks and a rest of 23, so a character lost or doubled at a block
    // border would show.
    EXPECT_EQ(HexToPrintable(hex(longText + "!")), longText + ".");

    // The dots turn back into spaces, except in "CO..LTD", which becomes "CO.,LTD".
    EXPECT_EQ(NormaliseMaker(HexToPrintable(hex(std::string("OLYMPUS OPTICAL CO.,LTD\0", 24)))),
              "OLYMPUS OPTICAL CO.,LTD ");
    // "CO., LTD." has a space after the comma, which makes three dots in a row. The pattern with
    // two dots does not match, so each of them becomes a space.
    EXPECT_EQ(NormaliseMaker(HexToPrintable(hex(std::string("FUJI PHOTO FILM CO., LTD.\0", 26)))),
              "FUJI PHOTO FILM CO   LTD  ");
    EXPECT_EQ(NormaliseMaker("Foo.Co..Ltd"), "Foo Co.,Ltd");
    // The pattern is found in any of these spellings and at each place in the text, and the
    // letters keep their case.
    EXPECT_EQ(NormaliseMaker("co..ltd CO..LTD"), "co.,ltd CO.,LTD");
}

TEST(ExifConversions, ExposureAndFNumber) {
    struct Case {
        std::int64_t n, d;
        const char* text;
    };
    // Below one second the result is 1 over d / n, rounded to the nearest whole number: 148/8160
    // gives 55.1 and so 1/55, 2/3 gives 1.5 and so 1/2, 10/13 gives 1.3 and so 1/1. From one
    // second up it is a decimal number with one place. Zero, a zero denominator or a negative
    // value gives an empty text, but two minus signs cancel out. The largest unsigned 32-bit
    // values must pass without overflow.
    const Case exposures[] = {
        {1, 250, "1/250"},  {10, 1250, "1/125"}, {1, 6, "1/6"},        {10, 30, "1/3"},   {1, 160, "1/160"},
        {10, 600, "1/60"},  {148, 8160, "1/55"},  {2, 3, "1/2"},        {10, 13, "1/1"},   {1, 1, "1.0"},
        {2, 1, "2.0"},      {3, 2, "1.5"},        {10, 3, "3.3"},       {30, 1, "30.0"},   {0, 1, ""},
        {0, 0, ""},         {7, 0, ""},           {-1, 250, ""},        {1, -250, ""},     {-1, -250, "1/250"},
        {4294967295, 1, "4294967295.0"},          {1, 4294967295, "1/4294967295"},
    };
    for (const Case& c : exposures) EXPECT_EQ(FormatExposureTime(c.n, c.d), c.text) << c.n << "/" << c.d;
    // Unlike an exposure time, a zero f-number is still shown, as F0.0; a zero denominator or a
    // negative value gives an empty text.
    const Case fNumbers[] = {{28, 10, "F2.8"}, {71, 10, "F7.1"}, {18, 10, "F1.8"}, {11, 1, "F11.0"},
                             {0, 1, "F0.0"},   {9, 0, ""},       {-28, 10, ""}};
    for (const Case& c : fNumbers) EXPECT_EQ(FormatFNumber(c.n, c.d), c.text) << c.n << "/" << c.d;
}

TEST(ExifConversions, CameraTextAndInfoListValues) {
    CCipher cipher;
    auto hex = [&](const std::string& s) {
        return cipher.Bin2CStringHex(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    };
    // The text ends at the first NUL, then loses its trailing spaces but keeps leading ones, and
    // control characters become spaces. Each byte that is not part of valid UTF-8 gives its own
    // U+FFFD: the cut sequence E5 86 gives two, and F4 90 80 80, which lies above U+10FFFF, gives
    // four.
    const std::pair<std::string, std::string> texts[] = {
        {std::string("FUJI PHOTO FILM CO., LTD.\0", 26), "FUJI PHOTO FILM CO., LTD."},
        {std::string("DMC-FZ30   \0\0\0", 14), "DMC-FZ30"},
        {std::string("ION230\0F\0", 9), "ION230"},  // what follows the NUL is not text
        {" <Digimax i50 MP3, Samsung #1 MP3>", " <Digimax i50 MP3, Samsung #1 MP3>"},
        {"写真機", "写真機"},
        {"a\tb\nc\x7F", "a b c"},
        // Not UTF-8 (Latin-1, a cut sequence, an overlong form, a surrogate): U+FFFD.
        {"Caf\xE9", "Caf\uFFFD"},
        {"\xE5\x86X", "\uFFFD\uFFFDX"},
        {"\xC0\xAF\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x93\xB7 \xF4\x90\x80\x80", "\U0001F4F7 \uFFFD\uFFFD\uFFFD\uFFFD"},
        {std::string("\0Canon", 6), ""},
    };
    for (const auto& [raw, text] : texts) EXPECT_EQ(HexToText(hex(raw)), text) << raw;

    struct Shown {
        const char* tag;
        const char* value;
        const char* text;
    };
    // Bit 0 of the flash value tells whether it fired: 01, 09 and 19 have it set, while 10, 18 and
    // 00 do not, whatever their other bits say. The ISO speed is turned from hexadecimal to
    // decimal, 64 to 100, and the dots of a description become spaces.
    const Shown shown[] = {
        {"9209", "00000001", "発光"}, {"9209", "00000009", "発光"}, {"9209", "00000019", "発光"},
        {"9209", "00000010", "ｵﾌ"},   {"9209", "00000018", "ｵﾌ"},   {"9209", "00000000", "ｵﾌ"},
        {"8827", "00000064", "100"},  {"829D", "F7.1", "F7.1"},     {"829A", "2.0", "2.0"},
        {"010F", "CASIO COMPUTER CO.,LTD.", "CASIO COMPUTER CO.,LTD."},
        {"0110", "EX-Z750", "EX-Z750"}, {"010E", "a.description.", "a description "},
    };
    for (const Shown& c : shown) EXPECT_EQ(InfoListValue(c.tag, c.value), c.text) << c.tag << " " << c.value;
}

TEST(ExifConversions, Dates) {
    // The input is the dotted form from the tag table, where colons, the space and the closing NUL
    // have all become dots.
    const OleDateTime t = ParseExifDate("2005.03.12.14.30.00.");
    ASSERT_TRUE(t.IsValid());
    EXPECT_EQ(t, OleDateTime(2005, 3, 12, 14, 30, 0));
    // Spaces and line ends separate the numbers as well as dots do, and what follows the seconds
    // is ignored.
    EXPECT_EQ(ParseExifDate("2005 03 12\r\n14.30.59.extra.7"), OleDateTime(2005, 3, 12, 14, 30, 59));
    // Missing seconds, the 30th of February, hour 24 and text without numbers are all refused.
    // "32303035" is one long number with no separators, so it has no month or day.
    const char* invalid[] = {"", "2005.03.12.14.30.", "2005.02.30.10.00.00.", "2005.03.12.24.00.00.",
                             "...................", "32303035", kExifNoInformation};
    for (const char* text : invalid) EXPECT_FALSE(ParseExifDate(text).IsValid()) << text;
}

TEST(ExifConversions, FindsTheMarkerAtAnyDigit) {
    std::size_t start = 0, length = 0;
    // Length field 0012 (18 bytes: 2 length + 6 marker + 10 data = 20 digits).
    const std::string aligned = "FFE10012457869660000" + std::string(20, 'A') + "BBBB";
    ASSERT_TRUE(FindExifBlock(aligned, start, length));
    // Start and length count hexadecimal digits, not bytes: the data begins after 20 digits and
    // its 10 bytes take 20 more.
    EXPECT_EQ(start, 20u);
    EXPECT_EQ(length, 20u);
    // The same one digit later (odd position), and cut at the end of the text.
    const std::string odd = "F0012457869660000" + std::string(6, 'A');
    // The length field promises 20 digits but only 6 are left, so the block is shortened to what
    // is there.
    ASSERT_TRUE(FindExifBlock(odd, start, length));
    EXPECT_EQ(start, 17u);
    EXPECT_EQ(length, 6u);
    // No room for a length field; a length of 8 bytes or less; marker at the end.
    EXPECT_FALSE(FindExifBlock("457869660000AAAA", start, length));
    // A length of 8 covers just the length field and the marker, which leaves no data.
    EXPECT_FALSE(FindExifBlock("0008457869660000AAAA", start, length));
    EXPECT_FALSE(FindExifBlock("0012457869660000", start, length));
}

TEST_F(ReaderTest, JpegWithIntelExif) {
    ASSERT_EQ(Read(Camera(true).Jpeg()), kExifFound);
    EXPECT_EQ(record.make, "NIKON");
    EXPECT_EQ(record.model, "E950");
    EXPECT_EQ(record.dateTaken, OleDateTime(2005, 3, 12, 14, 30, 0));
    EXPECT_EQ(record.flash, 13);
    EXPECT_EQ(record.isoSpeed, "100");
    EXPECT_EQ(record.exposureTime, "1/125");
    EXPECT_EQ(reader.GetTagValue("829D"), "F2.8");
    // The table keeps the dotted text, with a last dot for the NUL, and numbers as eight
    // hexadecimal digits, while the record holds the converted values.
    EXPECT_EQ(reader.GetTagValue("010E"), "a.description.");
    EXPECT_EQ(reader.GetTagValue("9209"), "0000000D");
}

TEST_F(ReaderTest, MotorolaShortsAndTinyTexts) {
    Tiff t(false);
    t.ifd0 = {t.Text(0x010F, "ABC"), t.Text(0x0110, "Model X")};
    // In this byte order a short fills the first two bytes of the four-byte value field. Reading
    // the field as one number would turn 100 into 0x00640000, which is 6553600.
    t.exif = {t.Short(0x8827, 100), t.Short(0x9209, 16), t.Rational(0x829A, 1, 250)};
    ASSERT_EQ(Read(t.Build()), kExifFound);  // a TIFF file: no JPEG around it
    EXPECT_EQ(record.isoSpeed, "100");
    EXPECT_EQ(record.flash, 16);
    EXPECT_EQ(record.exposureTime, "1/250");
    // A text of at most four bytes with its NUL sits in the field, and is text too.
    EXPECT_EQ(record.make, "ABC");
    EXPECT_EQ(record.model, "Model X");
}

TEST_F(ReaderTest, ValuesDoNotCarryOverToTheNextFile) {
    ASSERT_EQ(Read(Camera(true).Jpeg()), kExifFound);
    ASSERT_EQ(record.flash, 13);
    // This file has no model, flash, exposure time or date, so whatever shows up there would come
    // from the camera file before it.
    Tiff plain(true);
    plain.ifd0 = {plain.Text(0x010F, "Canon")};
    plain.exif = {plain.Short(0x8827, 200)};
    ASSERT_EQ(Read(plain.Jpeg()), kExifFound);
    // An absent flash tag has to differ from 0, which is a real value for a flash that did not
    // fire.
    EXPECT_EQ(record.flash, std::nullopt);
    EXPECT_EQ(record.isoSpeed, "200");
    EXPECT_EQ(record.model, "");
    EXPECT_EQ(record.exposureTime, "");
    EXPECT_FALSE(record.dateTaken.IsValid());
    EXPECT_EQ(reader.GetTagValue("829D"), "");
}

TEST_F(ReaderTest, CameraTextsAndAbsentValues) {
    for (bool intel : {true, false}) {
        Tiff t(intel);
        fixture::Entry make = t.Text(0x010F, std::string("Panasonic\0\0\0\0\0\0", 15));
        t.ifd0 = {make, t.Text(0x0110, "DMC-FZ30   ")};
        // Two shorts make exactly four bytes, so they sit in the value field itself and not at an
        // offset.
        Bytes isoPair = t.U16(100);
        const Bytes second = t.U16(200);
        isoPair.insert(isoPair.end(), second.begin(), second.end());
        // The flash entry has a count of 0, and neither 0/1 as an exposure time nor 5/0 as an
        // f-number can be shown, so all three must count as absent.
        t.exif = {{0x8827, 3, 2, isoPair}, {0x9209, 3, 0, {}}, t.Rational(0x829A, 0, 1), t.Rational(0x829D, 5, 0)};
        ASSERT_EQ(Read(t.Jpeg()), kExifFound) << intel;
        EXPECT_EQ(record.make, "Panasonic") << intel;
        EXPECT_EQ(record.model, "DMC-FZ30") << intel;
        EXPECT_EQ(record.isoSpeed, "100") << intel;  // the first of two values
        EXPECT_EQ(record.flash, std::nullopt) << intel;  // an entry without elements
        EXPECT_EQ(record.exposureTime, "") << intel;
        EXPECT_EQ(reader.GetTagValue("829D"), "") << intel;
    }

    // UTF-8 texts (type 129) and an Exif IFD pointer of type IFD (13): the walk
    // goes on past them.
    Tiff t(true);
    fixture::Entry make = t.Text(0x010F, "Ｐｉｃｔ");
    // The fixture writes ordinary text entries; only the type number is changed, the payload stays
    // the same.
    make.type = 129;
    fixture::Entry model = t.Text(0x0110, "ÉX");
    model.type = 129;
    t.ifd0 = {make, model};
    t.exif = {t.Short(0x8827, 640)};
    Bytes file = t.Build();
    ASSERT_EQ(Read(file), kExifFound);
    EXPECT_EQ(record.make, "Ｐｉｃｔ");
    EXPECT_EQ(record.model, "ÉX");
    EXPECT_EQ(record.isoSpeed, "640");
    // The pointer entry is the last of IFD0 (10 + 12 * 2 + 2 bytes in): its type.
    ASSERT_EQ(file[8 + 2 + 24], 0x69);
    // The type follows the two bytes of the tag. From here on the pointer has type 13 instead of
    // the usual long, and the ISO speed is found only if the reader still follows it.
    file[8 + 2 + 24 + 2] = 13;
    ASSERT_EQ(Read(file), kExifFound);
    EXPECT_EQ(record.isoSpeed, "640");
}

TEST_F(ReaderTest, SingleShortIgnoresItsPadding) {
    Tiff t(true);
    fixture::Entry flash = t.Short(0x9209, 0);
    // With a count of 1 only the first two bytes belong to the value. All four read together would
    // give 0x60040000 instead of 0.
    flash.payload = {0x00, 0x00, 0x04, 0x60};  // padding bytes left non-zero by the writer
    t.exif = {flash, t.Short(0x8827, 400)};
    ASSERT_EQ(Read(t.Jpeg()), kExifFound);
    EXPECT_EQ(record.flash, 0);
    EXPECT_EQ(record.isoSpeed, "400");
}

TEST_F(ReaderTest, RepeatedTagKeepsTheLastValue) {
    Tiff t(true);
    // Three entries share one tag, and each overwrites the value before it, even when the type
    // changes from text to a number.
    t.ifd0 = {t.Text(0x010F, "First maker"), t.Text(0x010F, "Second maker"), t.Short(0x010F, 7)};
    t.ifd1 = {t.Text(0x0110, "Thumbnail model")};
    ASSERT_EQ(Read(t.Build()), kExifFound);
    EXPECT_EQ(record.make, "00000007");  // not a text type: its number
    EXPECT_EQ(record.model, "Thumbnail model");  // IFD1 is walked too
}

TEST_F(ReaderTest, FilesWithoutExif) {
    const Bytes jfif{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xD9};
    EXPECT_EQ(Read(jfif), kExifNone);
    EXPECT_EQ(Read({}), kExifNone);
    // Three bytes are too few for the four-byte TIFF header, so nothing may be compared past them.
    EXPECT_EQ(Read({'I', 'I', 0x2A}), kExifNone);
    EXPECT_EQ(Read({'M', 'M', 0x2A, 0x00}), kExifNone);  // wrong byte order for 002A
    EXPECT_EQ(record.make, "");
    // A header with nothing after it still counts as Exif.
    EXPECT_EQ(Read({'I', 'I', 0x2A, 0x00}), kExifFound);
}

TEST_F(ReaderTest, BrokenExifBlockFallsBackToTheTiffHeader) {
    // A TIFF whose description holds "Exif" and two zero bytes after a
    // plausible segment length: that block is tried first and fails.
    Tiff t(true);
    // The literal is split because a hexadecimal escape takes as many digits as it can, and the E
    // of "Exif" would become part of \x40. The two bytes in front read as a segment length of 64.
    t.ifd0 = {t.Text(0x010E, std::string("\x00\x40" "Exif", 6)), t.Text(0x010F, "Maker")};
    const Bytes tiff = t.Build();
    CCipher cipher;
    const std::string hex = cipher.Bin2CStringHex(tiff.data(), static_cast<int>(tiff.size()));
    std::size_t start = 0, length = 0;
    // This shows that the false block really is found; otherwise the test would pass without ever
    // needing the fallback.
    ASSERT_TRUE(FindExifBlock(hex, start, length));
    ASSERT_EQ(Read(tiff), kExifFound);
    EXPECT_EQ(record.make, "Maker");
}

TEST_F(ReaderTest, OutsideOffsetsEndTheWalkAndKeepEarlierValues) {
    struct Case {
        const char* name;
        fixture::Entry bad;
    };
    Tiff t(true);
    // The arguments are tag, type, count and offset. In the second case 0xFFFFFFFF times 8 wraps
    // to 0xFFFFFFF8 in 32 bits, and adding the offset 8 gives 0, which a check in 32 bits would
    // accept. Types 0 and 14 lie just outside the known range and have no size to go by.
    const Case cases[] = {
        {"value offset past the end", Tiff::Raw(0x0110, 2, 20, 0x7FFFFFF0)},
        {"count x size overflows 32 bits", Tiff::Raw(0x0110, 5, 0xFFFFFFFF, 8)},
        {"count x size past the end", Tiff::Raw(0x0110, 2, 0x80000000, 8)},
        {"unknown type", Tiff::Raw(0x0110, 14, 1, 0)},
        {"type 0", Tiff::Raw(0x0110, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        Tiff f(true);
        // The bad entry stands between two good ones: the first must keep its value and the last
        // must not be reached, as the walk stops at the bad entry instead of skipping it.
        f.ifd0 = {f.Text(0x010F, "Maker"), c.bad, f.Text(0x0131, "never read")};
        f.exif = {f.Short(0x8827, 100)};
        ASSERT_EQ(Read(f.Jpeg()), kExifFound) << c.name;
        EXPECT_EQ(record.make, "Maker") << c.name;
        EXPECT_EQ(record.model, "") << c.name;
        EXPECT_EQ(reader.GetTagValue("0131"), "") << c.name;
        // The Exif IFD pointer comes after the bad entry, so it was not read either.
        EXPECT_EQ(record.isoSpeed, "") << c.name;
    }
}

TEST_F(ReaderTest, OutsideIfdsAndCounts) {
    Tiff farIfd0 = Camera(true);
    // The offset is so near the 32-bit limit that adding an entry size to it could wrap round to a
    // small number. The header is valid, so the file still counts as having Exif, only without
    // values.
    farIfd0.ifd0Offset = 0xFFFFFFF0;
    ASSERT_EQ(Read(farIfd0.Build()), kExifFound);
    EXPECT_EQ(record.make, "");

    // An entry count far beyond the data: the entries inside are read.
    Tiff t(true);
    t.ifd0 = {t.Text(0x010F, "Maker")};
    Bytes b = t.Build();
    // The entry count follows the eight-byte header. It now says 65535 entries, or 786420 bytes,
    // so the walk has to stop at the end of the data and not by the count.
    b[8] = 0xFF;
    b[9] = 0xFF;
    ASSERT_EQ(Read(b), kExifFound);
    EXPECT_EQ(record.make, "Maker");

    // An Exif IFD pointer outside the data, or at the header.
    for (std::uint32_t pointer : {0x7FFFFFFFu, 0u}) {
        Tiff p(false);
        // The exif list stays empty and the pointer is written by hand. Followed to offset 0, it
        // would have the header itself read as an IFD.
        p.ifd0 = {p.Text(0x010F, "Maker"), p.Long(0x8769, pointer)};
        ASSERT_EQ(Read(p.Build()), kExifFound);
        EXPECT_EQ(record.make, "Maker");
        EXPECT_EQ(record.isoSpeed, "");
    }
}

TEST_F(ReaderTest, TruncatedFilesNeverReadOutside) {
    const Bytes whole = Camera(false).Jpeg();
    // Each length is tried, from an empty file to the whole one, so a cut falls inside every field
    // once. Either result is allowed, as it depends on how much of the header is left.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const int result = Read(part);
        EXPECT_TRUE(result == kExifNone || result == kExifFound) << n;
    }
    // The last round reads the complete file, so the record must now hold its values.
    EXPECT_EQ(record.exposureTime, "1/125");
}

TEST(ExifReaderFiles, OpenFailuresAndLargeFiles) {
    TempDir dir;
    ExifReader reader(TESSARA_TAG_TABLE);
    ExifRecord record;
    // Starts at a value that is not 0, so the check below shows that a failed open really sets the
    // size.
    std::int64_t size = 99;
    EXPECT_EQ(reader.ReadExif(dir.File("missing.jpg"), record, size), kExifOpenFailed);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(record.size, 0);
    // The path is filled in even on failure, so the record still tells which file it stands for.
    EXPECT_EQ(record.path, dir.File("missing.jpg"));
    EXPECT_EQ(reader.ReadExif(dir.File(""), record, size), kExifOpenFailed);  // a folder

    // Twenty megabytes of other data before the Exif segment.
    Tiff t(true);
    t.ifd0 = {t.Text(0x010F, "Far maker")};
    Bytes big(20u << 20, 0x5A);
    const Bytes jpeg = t.Jpeg();
    // The first 20 bytes, the JPEG start marker among them, are left off. The data begins with
    // filler, so the Exif can be found only by searching for its marker through all of it.
    big.insert(big.end(), jpeg.begin() + 20, jpeg.end());
    WriteFile(dir.File("big.jpg"), big);
    ASSERT_EQ(reader.ReadExif(dir.File("big.jpg"), record, size), kExifFound);
    EXPECT_EQ(size, static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(record.size, size);
    EXPECT_EQ(record.make, "Far maker");
}

TEST(ExifTagTable, LoadsLinesAndLabels) {
    TempDir dir;
    const std::string path = dir.File("table.pdt");
    // Six lines and a blank one give four entries: the line without a comma and the blank one are
    // skipped. The label is all that follows the second comma, further commas included, and the
    // carriage return is dropped. A tag that comes twice keeps both entries.
    WriteText(path, "010F,Make,ﾒｰｶｰ, maker\r\n0110,Model\nno comma line\n\n829A,ExposureTime,露出時間\n010F,Again,dup\n");
    ExifReader reader(path);
    ASSERT_EQ(reader.TagTable().size(), 4u);
    EXPECT_EQ(reader.TagTable()[0].label, "ﾒｰｶｰ, maker");
    EXPECT_EQ(reader.TagTable()[1].name, "Model");
    EXPECT_EQ(reader.TagTable()[1].label, "");
    EXPECT_EQ(reader.TagTable()[2].tag, "829A");

    reader.SetTagValue("010F", "set");
    // Setting a tag that the table does not list adds no entry, as the failed lookup below shows.
    reader.SetTagValue("9999", "ignored");
    std::string value;
    EXPECT_TRUE(reader.GetTagValue("010F", value));
    EXPECT_EQ(value, "set");
    EXPECT_EQ(reader.TagTable()[3].value, "");  // only the first entry of a tag
    EXPECT_FALSE(reader.GetTagValue("9999", value));
    // A failed lookup also overwrites the caller's string, here with the placeholder, so "set"
    // does not remain in it.
    EXPECT_EQ(value, kExifNoInformation);

    // Reading a file starts from empty values.
    ExifRecord record;
    // Only the start and end markers of a JPEG: nothing is found, yet the value set by hand must
    // be gone.
    const Bytes none{0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(reader.ReadExifBytes(none.data(), none.size(), record), kExifNone);
    EXPECT_EQ(reader.GetTagValue("010F"), "");
}

TEST(ExifTagTable, MissingTableIsCreatedEmpty) {
    TempDir dir;
    const std::string path = dir.File("exif_inf.pdt");
    // The constructor alone creates the missing file, before anything is read.
    ExifReader reader(path);
    EXPECT_TRUE(reader.TagTable().empty());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);

    // With no table the file still has Exif, but no value is kept.
    Tiff t(true);
    t.ifd0 = {t.Text(0x010F, "Maker")};
    t.exif = {t.Text(0x9003, "2005:03:12 14:30:00")};
    const Bytes b = t.Jpeg();
    ExifRecord record;
    ASSERT_EQ(reader.ReadExifBytes(b.data(), b.size(), record), kExifFound);
    // Make and exposure time show the placeholder for a tag that is not in the table, while ISO
    // speed, flash and date come back empty. Code that uses a record has to expect both forms.
    EXPECT_EQ(record.make, kExifNoInformation);
    EXPECT_EQ(record.exposureTime, kExifNoInformation);
    EXPECT_EQ(record.isoSpeed, "");
    EXPECT_EQ(record.flash, std::nullopt);
    EXPECT_FALSE(record.dateTaken.IsValid());
}

TEST(ExifTagTable, DeliveredTableListsTheTagsTheProgramReads) {
    ExifReader reader(TESSARA_TAG_TABLE);
    for (const char* tag : {"8769", "010E", "010F", "0110", "829A", "829D", "8827", "9003", "9102", "9209"}) {
        std::string value;
        // No file has been read yet: the lookup succeeds as soon as the table lists the tag, even
        // without a value.
        EXPECT_TRUE(reader.GetTagValue(tag, value)) << tag;
    }
    for (const ExifTagEntry& e : reader.TagTable()) {
        // Tags are looked up as four upper-case hexadecimal digits, so an entry written in another
        // way would not match those used in these tests.
        EXPECT_EQ(e.tag.size(), 4u) << e.tag;
        EXPECT_EQ(e.tag.find_first_not_of("0123456789ABCDEF"), std::string::npos) << e.tag;
        EXPECT_FALSE(e.name.empty()) << e.tag;
        EXPECT_FALSE(e.label.empty()) << e.tag;
    }
}

namespace {

void Put32(Bytes& out, std::uint32_t v, bool bigEndian) {
    // Big-endian takes shifts of 24, 16, 8 and 0, little-endian the reverse: 13 becomes 00 00 00
    // 0D or 0D 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// A chunk of a PNG (length, type, data, CRC left zero) or a WebP (FourCC, size, data, pad).
Bytes PngChunk(const char* type, const Bytes& data) {
    Bytes out;
    Put32(out, std::uint32_t(data.size()), true);
    out.insert(out.end(), type, type + 4);
    Append(out, data);
    Put32(out, 0, true);
    return out;
}

Bytes RiffChunk(const char* type, const Bytes& data) {
    Bytes out(type, type + 4);
    Put32(out, std::uint32_t(data.size()), false);
    Append(out, data);
    // Chunks start at even positions. Seven bytes of data get one byte of padding, but the size
    // field still says 7, so a reader has to add the padding itself to find the next chunk.
    if (data.size() % 2) out.push_back(0);
    return out;
}

Bytes Png(const std::vector<Bytes>& chunks) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Append(out, PngChunk("IHDR", Bytes(13, 1)));
    for (const Bytes& c : chunks) Append(out, c);
    Append(out, PngChunk("IEND", {}));
    return out;
}

Bytes Webp(const std::vector<Bytes>& chunks, int sizeDelta = 0) {
    Bytes body{'W', 'E', 'B', 'P'};
    Append(body, RiffChunk("VP8X", Bytes(10, 0)));
    for (const Bytes& c : chunks) Append(body, c);
    Bytes out{'R', 'I', 'F', 'F'};
    // The size counts the "WEBP" tag and the chunks but not the eight bytes before them. A
    // negative sizeDelta makes the file claim less than it holds; the sum is done in int so that
    // it can go down.
    Put32(out, std::uint32_t(int(body.size()) + sizeDelta), false);
    Append(out, body);
    return out;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ReaderTest, PngAndWebpChunks) {
    const Bytes tiff = Camera(false).Build();
    Bytes prefixed{'E', 'x', 'i', 'f', 0, 0};
    Append(prefixed, tiff);
    // A JPEG's Exif segment inside another chunk is not the file's Exif.
    const Bytes jpegInside = Camera(true).Jpeg();
    Bytes oddChunk(7, 'x');
    // Byte 3 is the lowest byte of the big-endian chunk length, so changing it leaves type and
    // data as they were.
    Bytes overrun = PngChunk("eXIf", tiff);
    overrun[3] = 0xFF;  // longer than the file
    struct Case {
        const char* name;
        Bytes file;
        int result;
    };
    // The Exif may come after other chunks and after the image data, with or without the "Exif"
    // header in front. In the last case the RIFF size is 8 too small, so the chunk reaches past
    // the stated end and must be refused although its bytes are in the file.
    const Case cases[] = {
        {"png eXIf", Png({PngChunk("tEXt", Bytes(5, 'a')), PngChunk("eXIf", tiff)}), kExifFound},
        {"png eXIf with Exif header", Png({PngChunk("eXIf", prefixed)}), kExifFound},
        {"png eXIf after the image data", Png({PngChunk("IDAT", Bytes(3, 0)), PngChunk("eXIf", tiff)}), kExifFound},
        {"png without eXIf", Png({PngChunk("zTXt", jpegInside)}), kExifNone},
        {"png chunk past the end", Png({overrun}), kExifNone},
        {"webp EXIF after an odd chunk", Webp({RiffChunk("ICCP", oddChunk), RiffChunk("EXIF", tiff)}), kExifFound},
        {"webp EXIF with Exif header", Webp({RiffChunk("EXIF", prefixed)}), kExifFound},
        {"webp without EXIF", Webp({RiffChunk("XMP ", jpegInside)}), kExifNone},
        {"webp EXIF past the RIFF size", Webp({RiffChunk("EXIF", tiff)}, -8), kExifNone},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Read(c.file), c.result) << c.name;
        if (c.result == kExifFound) {
            EXPECT_EQ(record.make, "NIKON") << c.name;
            EXPECT_EQ(record.exposureTime, "1/125") << c.name;
        }
    }
}

TEST_F(ReaderTest, HeifExifItem) {
    struct Case {
        const char* file;
        const char* make;
        int flash;
    };
    const Case cases[] = {{"heic_exif.heic", "Tessara heic", 9}, {"avif_exif.avif", "Tessara avif", 16}};
    for (const Case& c : cases) {
        const Bytes heif = ReadBytes(std::string(TESSARA_EXIF_CORPUS) + "/" + c.file);
        // ReadBytes gives an empty vector for a file it cannot open, so a missing sample is
        // reported here by its name and not as a file without Exif.
        ASSERT_FALSE(heif.empty()) << c.file;
        ASSERT_EQ(Read(heif), kExifFound) << c.file;
        EXPECT_EQ(record.make, c.make);
        EXPECT_EQ(record.dateTaken, OleDateTime(2024, 5, 6, 7, 8, 9));
        EXPECT_EQ(record.exposureTime, "1/250");
        EXPECT_EQ(reader.GetTagValue("829D"), "F7.1");
        EXPECT_EQ(record.isoSpeed, "400");
        EXPECT_EQ(record.flash, c.flash);
    }

    // The item's offset to its TIFF header points past the item: no Exif.
    Bytes heif = ReadBytes(std::string(TESSARA_EXIF_CORPUS) + "/heic_exif.heic");
    // The item starts with a four-byte big-endian offset to the TIFF header, counted from behind
    // the offset itself: 6 skips "Exif" and its two zero bytes.
    const Bytes item{0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0};
    const auto at = std::search(heif.begin(), heif.end(), item.begin(), item.end());
    ASSERT_NE(at, heif.end());
    // The offset changes from 6 to 0xFF06, which is 65286.
    at[2] = 0xFF;
    EXPECT_EQ(Read(heif), kExifNone);
    // Every cut of the file reads or is refused.
    heif = ReadBytes(std::string(TESSARA_EXIF_CORPUS) + "/heic_exif.heic");
    // Going up by 7 tries about one length in seven, and because 7 is odd the cuts do not keep to
    // the even boundaries of the fields.
    for (std::size_t n = 0; n < heif.size(); n += 7) {
        const int result = reader.ReadExifBytes(heif.data(), n, record);
        EXPECT_TRUE(result == kExifNone || result == kExifFound) << n;
    }
}
