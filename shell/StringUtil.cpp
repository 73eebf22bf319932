// SPDX-License-Identifier: MIT
#include "shell/StringUtil.h"

#include <utility>

namespace tessara {

// Byte-level text helpers without shared state. StripSuffixLength uses the suffix for its length
// alone and never compares it with the end of the text, so "photo.png" with ".jpg" gives "photo".
std::string StripSuffixLength(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return text;
    return text.substr(0, text.size() - suffix.size());
}

bool SplitAtComma(const std::string& text, std::string& head, std::string& rest) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    // Both parts are built before either output is written, since head or rest may be the same
    // string as text.
    std::string h = text.substr(0, comma);
    std::string r = text.substr(comma + 1);
    head = std::move(h);
    rest = std::move(r);
    return true;
}

std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // E0 followed by less than A0 would be an overlong form of a value below U+0800.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        // F4 followed by more than 8F would pass U+10FFFF.
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so the bytes after i are read only when they exist.
    if (text.size() - i < n || at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace tessara
