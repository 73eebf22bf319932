// SPDX-License-Identifier: MIT
// The thumbnail cell of the list panes, and the fitted placement of a picture
// in a view.
#pragma once

#include "imageio/PixelImage.h"

namespace tessara {

// Thumbnail cell of the list panes.
constexpr int kThumbSize = 116;

// Margins of the picture area of a thumbnail cell for a W x H source.
void ThumbnailMargins(int width, int height, int& xoff, int& yoff);
// Clears a 116x116 top-down cell to black and draws its frame.
void DrawThumbnailFrame(PixelImage& cell);
// Draws the source fitted and framed into a 116x116 top-down cell (as on screen).
void DrawThumbnail(const PixelImage& source, PixelImage& cell);

// Placement of DrawFitted: which buffer size is drawn where, and the
// rectangle that the picture occupies in the destination.
struct FittedLayout {
    int drawX = 0, drawY = 0;   // where the picture is drawn in the destination
    int drawW = 0, drawH = 0;   // the size it is drawn at
    bool resampled = false;     // true: resampled to drawW x drawH and drawn 1:1; false: stretched
    int outLeft = 0, outTop = 0, outRight = 0, outBottom = 0;  // out rectangle (with the origin added)
};

// The size and placement arithmetic of DrawFitted for a source rectangle of
// sw x sh drawn into dw x dh at origin (ox, oy).
FittedLayout ComputeFittedLayout(int sw, int sh, int dw, int dh, int ox, int oy);

}  // namespace tessara
