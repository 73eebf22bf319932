// SPDX-License-Identifier: MIT
#include "similar/MarkThumbnail.h"

#include "imageio/PixelAccess.h"

namespace tessara {

void MarkThumbnail(PixelImage& cell, int below) {
    if (cell.Empty() || cell.width < kMarkBox || cell.height < kMarkBox) return;
    const ColourWord red = MakeColour(255, 0, 0);
    if (below == 0) {
        // Centre (18, 18); pixel centres whose distance lies in [16.5, 18.5]
        // form an outline two pixels thick (three on the diagonals).
        for (int y = 0; y < kMarkBox; ++y)
            for (int x = 0; x < kMarkBox; ++x) {
                const int dx = x - 18, dy = y - 18;
                const int d2 = dx * dx + dy * dy;
                if (d2 * 4 >= 33 * 33 && d2 * 4 <= 37 * 37) SetPixel(cell, x, y, red);
            }
        return;
    }
    for (int t = 1; t <= 35; ++t)
        for (int w = -1; w <= 1; ++w) {
            const int a = t + w, b = 36 - t + w;
            if (a >= 1 && a <= 35) SetPixel(cell, a, t, red);
            if (b >= 1 && b <= 35) SetPixel(cell, b, t, red);
        }
}

}  // namespace tessara
