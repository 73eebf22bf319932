// SPDX-License-Identifier: MIT
#include "shell/WindowRect.h"

#include <cstdio>
#include <string_view>

#include "shell/StringUtil.h"

namespace tessara {
namespace {

// Turns a window rectangle into settings text and back; padding to four characters plus one blank
// puts the numbers at the offsets 0, 5, 10 and 15 that the reader uses.
int ReadIntAt(const std::string& text, std::size_t pos) {
    return pos < text.size() ? LeadingDecimal(std::string_view(text).substr(pos)) : 0;
}

}  // namespace

std::string FormatWindowRect(int left, int top, int right, int bottom) {
    // Four ints take at most 11 characters each; with three blanks and the terminator that is 48
    // bytes.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d %04d %04d %04d", left, top, right, bottom);
    return buf;
}

WindowRect ParseWindowRect(const std::string& text) {
    if (text.empty()) return {0, 0, 200, 200};
    return {ReadIntAt(text, 0), ReadIntAt(text, 5), ReadIntAt(text, 10), ReadIntAt(text, 15)};
}

}  // namespace tessara
