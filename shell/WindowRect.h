// SPDX-License-Identifier: MIT
// A window's rectangle as the text the search windows keep in the settings.
#pragma once

#include <string>

namespace tessara {

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// "%04d %04d %04d %04d" of left, top, right and bottom (-10 gives "-010").
std::string FormatWindowRect(int left, int top, int right, int bottom);

// Four numbers read at character positions 0, 5, 10 and 15, each an optional
// sign and the digits up to the first other character (0 when there are none,
// a blank included, or the position lies past the end).
// An empty text gives 0, 0, 200, 200.
WindowRect ParseWindowRect(const std::string& text);

}  // namespace tessara
