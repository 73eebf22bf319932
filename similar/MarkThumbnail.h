// SPDX-License-Identifier: MIT
// The red mark drawn over a thumbnail cell of the tool windows: a ring for a
// picture that reaches the threshold (or matched), a cross for the others.
#pragma once

#include "imageio/PixelImage.h"

namespace tessara {

// Marks occupy the 37x37 box at the cell's top-left corner (as on screen).
constexpr int kMarkBox = 37;

// Plots pure red pixels into a 116x116 top-down cell (as DrawThumbnail draws
// it): a ring of two pixels' thickness across the box when below is 0, else
// the two diagonals of the box x, y 1..35, three pixels wide.
void MarkThumbnail(PixelImage& cell, int below);

}  // namespace tessara

namespace tessara {

// Whether a match rate (hundredths of a percent) stays below a threshold in
// whole percent: the rate is cut to whole percent first, so 7999 is below 80.
constexpr bool BelowThreshold(int rate, int threshold) { return rate / 100 < threshold; }

}  // namespace tessara
