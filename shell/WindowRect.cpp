// SPDX-License-Identifier: MIT
#include "shell/WindowRect.h"

#include <climits>
#include <cstdio>

namespace tessara {
namespace {

// Turns a window rectangle into fixed-column text and back; FormatWindowRect's four-character
// numbers and single blanks put the columns where ParseWindowRect makes ReadIntAt start.
int ReadIntAt(const std::string& text, std::size_t pos) {
    std::size_t i = pos;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Held at INT_MAX + 1 so that v cannot overflow on a long run of digits, while
        // "-2147483648" still comes out exactly.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

std::string FormatWindowRect(int left, int top, int right, int bottom) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d %04d %04d %04d", left, top, right, bottom);
    return buf;
}

WindowRect ParseWindowRect(const std::string& text) {
    if (text.empty()) return {0, 0, 200, 200};
    return {ReadIntAt(text, 0), ReadIntAt(text, 5), ReadIntAt(text, 10), ReadIntAt(text, 15)};
}

}  // namespace tessara
