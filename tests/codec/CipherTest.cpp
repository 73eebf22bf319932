// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "codec/Cipher.h"

namespace {

// Checks CCipher's hexadecimal and percent encoders, its strict and lenient decoders, a lookup in
// an INI-style file and the version text. The strict decoders are judged by their result codes,
// the lenient ones also by the text they send to a message hook, which Record gathers in
// g_messages. Vector and hook outlive a single test, so the lenient test clears the one first and
// unsets the other last.
std::vector<std::string> g_messages;
void Record(const char* text) { g_messages.emplace_back(text); }

struct StrictCase {
    std::string text;
    int result;
};

TEST(Cipher, EncodesUpperCaseHex) {
    CCipher c;
    char out[16];
    const unsigned char soi[] = {0xFF, 0xD8};
    c.Bin2CharHex(out, soi, 2);
    EXPECT_STREQ(out, "FFD8");
    const unsigned char exif[] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
    c.CharToHexChar(out, exif, 6);
    // The length ends the input, not a zero byte, so the two trailing zeros appear as 0000.
    EXPECT_STREQ(out, "457869660000");
    EXPECT_EQ(c.Bin2CStringHex(exif, 6), "457869660000");
    c.CharToPercentChar(out, soi, 2);
    EXPECT_STREQ(out, "%FF%D8");
}

TEST(Cipher, StrictDecoderErrorCodes) {
    const std::string valid202(202, 'A');
    const std::string odd201(201, 'A');
    const std::string bad202 = std::string(200, 'a') + "AA";
    // Negative results add up: 1 for an odd length, 2 for too many characters, 4 for anything but
    // 0-9 and A-F. So 201 times 'g' gives -(1 + 2 + 4) = -7, and "ffd8", short and even, gives -4
    // for its lower-case letters alone.
    const std::vector<StrictCase> cases = {
        {"FFD8", 2},   {"ffd8", -4}, {"FFD", -1},  {"", 0},       {valid202, -2},
        {odd201, -3},  {bad202, -6}, {"FFG", -5},  {std::string(201, 'g'), -7},
    };
    CCipher c;
    for (const auto& tc : cases) {
        std::vector<unsigned char> out(256, 0xEE);
        EXPECT_EQ(c.CharHex2Bin(out.data(), tc.text.c_str()), tc.result) << tc.text.size() << " chars";
        if (tc.result < 0) {
            EXPECT_EQ(out[0], 0xEE) << "wrote on error";
        } else {
            // The result is the byte count, so it indexes the byte just after the data; for empty
            // text that is out[0].
            EXPECT_EQ(out[tc.result], 0) << "terminating byte";
        }
    }
    unsigned char out[8];
    ASSERT_EQ(c.CharHex2Bin(out, "FFD8"), 2);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
}

TEST(Cipher, StringDecoderRefusesLongText) {
    CCipher c;
    unsigned char out[256];
    EXPECT_EQ(c.CStringHex2Bin(out, std::string(202, 'A')), -2);
    EXPECT_EQ(c.CStringHex2Bin(out, "4142"), 2);
    EXPECT_EQ(c.CStringHex2CString("4142"), "AB");
    EXPECT_EQ(c.CStringHex2CString("41x2"), "");
    EXPECT_EQ(c.CString2CStringHex("AB"), "4142");
}

TEST(Cipher, LenientDecodersAcceptPunctuationAndReportBadDigits) {
    CCipher::SetMessageHook(Record);
    g_messages.clear();
    CCipher c;
    unsigned char out[4] = {0, 0, 0, 0};
    EXPECT_EQ(c.HexCharToChar(out, ":0", 1), 0);
    // The ':' passes as the digit 3 in the high four bits, without a message.
    EXPECT_EQ(out[0], 0x30);
    EXPECT_TRUE(g_messages.empty());

    out[0] = 0;
    EXPECT_EQ(c.HexCharToChar(out, "41G0", 2), 1);
    EXPECT_EQ(out[0], 0x41) << "bytes before the failure stay";
    EXPECT_EQ(c.HexCharToChar(out, "4G", 1), 1);
    EXPECT_EQ(c.PercentCharToChar(out, "%41X41", 2), 1);
    EXPECT_EQ(c.PercentCharToChar(out, "%G1", 1), 1);
    EXPECT_EQ(c.PercentCharToChar(out, "%4G", 1), 1);
    EXPECT_EQ(c.PercentCharToChar(out, "%FF%D8", 2), 0);
    EXPECT_EQ(out[1], 0xD8);
    // One message for each failing call, in call order. The number tells which character was bad;
    // for percent text, 1 is the '%' itself.
    const std::vector<std::string> expected = {
        "おっと(in CCipher::HexCharToChar_1)",     "おっと(in CCipher::HexCharToChar_2)",
        "おっと(in CCipher::PercentCharToChar_1)", "おっと(in CCipher::PercentCharToChar_2)",
        "おっと(in CCipher::PercentCharToChar_3)",
    };
    EXPECT_EQ(g_messages, expected);
    CCipher::SetMessageHook(nullptr);
}

TEST(Cipher, RegistryNamesIgnoreCase) {
    char path[] = "/tmp/tessara-reg-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // [other] comes first with a JpegOK of its own, so a lookup that ignored sections would return
    // 9 instead of 1.
    const std::string text = "[other]\nJpegOK=9\n[SETTINGS]\nJpegOK=1\n[Window size]\nRECT = 1 2 3 4\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    struct Case {
        const char* section;
        const char* value;
        int found;
        const char* text;
    };
    // The last two cases are one letter short of a real name: a prefix is no match.
    const Case cases[] = {
        {"Settings", "jpegok", 1, "1"},  {"settings", "JPEGOK", 1, "1"},
        {"window SIZE", "Rect", 1, "1 2 3 4"}, {"Settings", "jpegO", 0, ""},
        {"Setting", "jpegOK", 0, ""},
    };
    for (const Case& c : cases) {
        char out[1024] = "";
        EXPECT_EQ(CCipher().BbReadRegString(path, c.section, c.value, out), c.found) << c.section << c.value;
        EXPECT_STREQ(out, c.text) << c.section << c.value;
    }
    ::unlink(path);
}

TEST(Cipher, VersionNamesOnePointThree) {
    char out[64];
    CCipher().GetVersion(out);
    EXPECT_NE(std::string(out).find("1.3"), std::string::npos);
}

}  // namespace
