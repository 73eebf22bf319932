// SPDX-License-Identifier: MIT
// Brennic: hexadecimal and percent conversion of byte strings.
#pragma once

#include <string>

#if defined(BRENNIC_BUILDING)
#define BRENNIC_API __attribute__((visibility("default")))
#else
#define BRENNIC_API
#endif

// Shows a text to the user. The library has no windows of its own: the
// program installs a hook (a message box); the default writes to stderr.
using BrennicMessageHook = void (*)(const char* text);

class BRENNIC_API CCipher {
public:
    CCipher();
    CCipher(const CCipher&);
    CCipher& operator=(const CCipher&);
    virtual ~CCipher();

    // Writes 2n upper-case digits and a NUL (out holds 2n + 1 chars).
    void Bin2CharHex(char* out, const unsigned char* in, int n);
    // Strict decoder. Returns the number of bytes written (plus a 0 byte after
    // them), or the negated sum of: 1 odd length, 2 longer than 200 chars,
    // 4 a character outside 0-9 A-F. Writes nothing on error.
    int CharHex2Bin(unsigned char* out, const char* in);
    void CharToHexChar(char* out, const unsigned char* in, int n);
    // Lenient fixed-length decoders: 0 on success, 1 on a rejected digit
    // (after showing a message). Write no terminating byte.
    int HexCharToChar(unsigned char* out, const char* in, int n);
    void CharToPercentChar(char* out, const unsigned char* in, int n);
    int PercentCharToChar(unsigned char* out, const char* in, int n);

    std::string Bin2CStringHex(const unsigned char* in, int n);
    std::string CString2CStringHex(const std::string& s);
    int CStringHex2Bin(unsigned char* out, const std::string& hex);
    std::string CStringHex2CString(const std::string& hex);

    // Reads a string value from a settings file: keyFile is an INI file (the
    // open key), subkey a [section] of it; both names compare without regard
    // to case, as registry names do.
    // Copies every matching value's text into out (at most 1023 bytes + NUL);
    // 1 when one was found, else 0.
    int BbReadRegString(const char* keyFile, const char* subkey, const char* valueName, char* out);
    void GetVersion(char* out);

    static void SetMessageHook(BrennicMessageHook hook);
    static void ShowMessage(const char* text);
};
