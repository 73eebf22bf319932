// SPDX-License-Identifier: MIT
// Dialog units of the tool windows' forms in pixels (the forms were laid
// out for a 7 x 12 pixel base; the fixed pixel positions of their picture
// squares and lists assume it).
#pragma once

namespace tessara {

constexpr int ToolX(int du) { return (du * 7 + 2) / 4; }
constexpr int ToolY(int du) { return (du * 12 + 4) / 8; }

}  // namespace tessara
