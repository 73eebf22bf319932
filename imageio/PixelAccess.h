// SPDX-License-Identifier: MIT
// Pixel access on either kind of PixelImage, and nearest-neighbour resampling.
#pragma once

#include "imageio/PixelImage.h"

namespace tessara {

// The colour at (x, y), counted from the top; 0 for an unsupported depth.
ColourWord GetPixel(const PixelImage& image, int x, int y);
// Writes a 24-bit pixel, or its grey level into an 8-bit one; other depths are left alone.
void SetPixel(PixelImage& image, int x, int y, ColourWord colour);
// Pixel by pixel over the source's size.
void CopyPixels(const PixelImage& source, PixelImage& destination);
// Nearest-neighbour resampling of the whole source into the destination's size.
void Resample(const PixelImage& source, PixelImage& destination);

}  // namespace tessara
