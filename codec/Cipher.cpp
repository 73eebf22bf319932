// SPDX-License-Identifier: MIT
#include "codec/Cipher.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Converts bytes to hexadecimal or percent text and back, and reads string values from an INI
// file. Encoders write upper-case digits. Decoders come in two kinds: the strict one checks the
// whole text before writing and returns an error code, while the lenient ones decode a given
// number of bytes and stop with a message at the first bad digit. The std::string forms add length
// limits on top of the same code. The only shared state is this hook, one for all CCipher objects;
// without it messages go to stderr.
BrennicMessageHook g_hook = nullptr;

constexpr char kDigits[] = "0123456789ABCDEF";

// High half first: the bytes 0x1F 0xA0 become "1FA0". out needs 2n + 1 chars.
void EncodeHex(char* out, const unsigned char* in, int n) {
    for (int i = 0; i < n; ++i) {
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
    // For n of 0 or less the loop does nothing and out becomes the empty string.
    out[n > 0 ? 2 * n : 0] = '\0';
}

bool IsStrictDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Expects a character that passed IsStrictDigit. The 7 is the gap between '9' and 'A' in ASCII:
// 'A' is 65 - 48 = 17, less 7 gives 10.
int StrictDigitValue(char c) {
    int v = c - '0';
    if (v > 9) v -= 7;
    return v;
}

// Lenient digit: character minus '0'; past 9 it is the character minus 55;
// past 15 it is rejected (-1).
int LenientDigitValue(char c) {
    // Unsigned arithmetic makes characters below '0' wrap to large values, so a blank (32) gives
    // 240, then 233, and is rejected. A lower-case 'a' (97) gives 42 and is rejected too.
    unsigned char v = static_cast<unsigned char>(c - '0');
    if (v > 9) v = static_cast<unsigned char>(c - 55);
    if (v > 15) return -1;
    return v;
}

// Gathers all errors before writing a byte, so out is untouched on failure. "4G1" has an odd
// length (1) and a bad character (4) and returns -5.
int StrictDecode(unsigned char* out, const char* in, std::size_t len) {
    int bits = 0;
    if (len % 2 != 0) bits |= 1;
    std::size_t considered = len;
    if (len > 200) {
        bits |= 2;
        // Only the first 200 characters are checked for digits; the length error already rules the
        // text out.
        considered = 200;
    }
    for (std::size_t i = 0; i < considered; ++i) {
        if (!IsStrictDigit(in[i])) {
            bits |= 4;
            break;
        }
    }
    if (bits != 0) return -bits;
    std::size_t n = len / 2;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(StrictDigitValue(in[2 * i]) * 16 + StrictDigitValue(in[2 * i + 1]));
    // The extra 0 byte means out must hold n + 1 bytes. It is not counted in the result.
    out[n] = 0;
    return static_cast<int>(n);
}

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks has no first character to keep, and npos must not reach substr.
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Registry names: equal when they differ only in the case of ASCII letters.
bool SameName(const std::string& a, const char* b) {
    // Lengths are compared first, so the loop can index both names up to n.
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

CCipher::CCipher() = default;
CCipher::CCipher(const CCipher&) = default;
CCipher& CCipher::operator=(const CCipher&) = default;
CCipher::~CCipher() = default;

// Passing nullptr brings back the default output to stderr.
void CCipher::SetMessageHook(BrennicMessageHook hook) { g_hook = hook; }

void CCipher::ShowMessage(const char* text) {
    if (g_hook) {
        g_hook(text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

void CCipher::Bin2CharHex(char* out, const unsigned char* in, int n) { EncodeHex(out, in, n); }

void CCipher::CharToHexChar(char* out, const unsigned char* in, int n) { EncodeHex(out, in, n); }

int CCipher::CharHex2Bin(unsigned char* out, const char* in) { return StrictDecode(out, in, std::strlen(in)); }

// n counts decoded bytes, so in must hold 2n characters; a NUL is not looked for. Bytes before the
// bad digit stay in out: "41G2" with n = 2 stores 0x41, shows message _1 for the 'G' and returns
// 1.
int CCipher::HexCharToChar(unsigned char* out, const char* in, int n) {
    for (int i = 0; i < n; ++i) {
        int hi = LenientDigitValue(in[2 * i]);
        if (hi < 0) {
            ShowMessage("おっと(in CCipher::HexCharToChar_1)");
            return 1;
        }
        int lo = LenientDigitValue(in[2 * i + 1]);
        if (lo < 0) {
            ShowMessage("おっと(in CCipher::HexCharToChar_2)");
            return 1;
        }
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return 0;
}

// Every byte is escaped, letters too: "A " becomes "%41%20". out needs 3n + 1 chars.
void CCipher::CharToPercentChar(char* out, const unsigned char* in, int n) {
    for (int i = 0; i < n; ++i) {
        out[3 * i] = '%';
        out[3 * i + 1] = kDigits[in[i] >> 4];
        out[3 * i + 2] = kDigits[in[i] & 0x0F];
    }
    out[n > 0 ? 3 * n : 0] = '\0';
}

// Reads groups of exactly three characters, the form CharToPercentChar writes; an unescaped
// character in place of '%' fails. As in HexCharToChar, the bytes decoded before a failure stay in
// out.
int CCipher::PercentCharToChar(unsigned char* out, const char* in, int n) {
    for (int i = 0; i < n; ++i) {
        const char* item = in + 3 * i;
        if (item[0] != '%') {
            ShowMessage("おっと(in CCipher::PercentCharToChar_1)");
            return 1;
        }
        int hi = LenientDigitValue(item[1]);
        if (hi < 0) {
            ShowMessage("おっと(in CCipher::PercentCharToChar_2)");
            return 1;
        }
        int lo = LenientDigitValue(item[2]);
        if (lo < 0) {
            ShowMessage("おっと(in CCipher::PercentCharToChar_3)");
            return 1;
        }
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return 0;
}

std::string CCipher::Bin2CStringHex(const unsigned char* in, int n) {
    // The string has its full length from the start, so the loop assigns by index. With n of 0 or
    // less it is empty.
    std::string s(n > 0 ? 2 * static_cast<std::size_t>(n) : 0, '\0');
    for (int i = 0; i < n; ++i) {
        s[2 * i] = kDigits[in[i] >> 4];
        s[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
    return s;
}

std::string CCipher::CString2CStringHex(const std::string& s) {
    // Encodes up to the first NUL; the text is limited to 127 characters.
    std::size_t n = std::strlen(s.c_str());
    if (n > 127) n = 127;
    return Bin2CStringHex(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(n));
}

int CCipher::CStringHex2Bin(unsigned char* out, const std::string& hex) {
    std::size_t len = std::strlen(hex.c_str());
    // Returns -2 alone, whatever else is wrong with the text. CharHex2Bin would return -3 for 201
    // valid digits, as it adds the odd length.
    if (len > 200) return -2;
    return StrictDecode(out, hex.c_str(), len);
}

std::string CCipher::CStringHex2CString(const std::string& hex) {
    // Large enough for the longest text accepted: 200 digits give 100 bytes and the 0 byte after
    // them.
    unsigned char buf[128];
    int n = CStringHex2Bin(buf, hex);
    // Any decoding error gives an empty string, which looks the same as the result for empty
    // input.
    if (n < 0) return {};
    return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// Returns 0 and leaves out untouched when an argument is null, the file does not open or nothing
// matches.
int CCipher::BbReadRegString(const char* keyFile, const char* subkey, const char* valueName, char* out) {
    if (!keyFile || !subkey || !valueName || !out) return 0;
    std::ifstream in(keyFile);
    if (!in) return 0;
    int found = 0;
    bool inSection = false;
    bool sectionSeen = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            // Each header switches the state anew, so a section that appears twice is read in both
            // places.
            inSection = SameName(t.substr(1, t.size() - 2), subkey);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        // The first '=' divides the line: "a = b=c" has the name "a" and the value "b=c".
        std::size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (!SameName(Trim(t.substr(0, eq)), valueName)) continue;
        std::string value = Trim(t.substr(eq + 1));
        // Removes one pair of quotes after trimming, which lets a quoted value keep its outer
        // blanks. The size test keeps a lone quote as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With the NUL added below, out needs up to 1024 bytes.
        if (value.size() > 1023) value.resize(1023);
        std::memcpy(out, value.c_str(), value.size() + 1);
        // The loop goes on, so a later match overwrites out and the last one in the file wins.
        found = 1;
    }
    return sectionSeen ? found : 0;
}

// out needs 20 bytes, 19 characters and the NUL.
void CCipher::GetVersion(char* out) { std::strcpy(out, "Brennic version 1.3"); }
