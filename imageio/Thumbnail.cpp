// SPDX-License-Identifier: MIT
#include "imageio/Thumbnail.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imageio/PixelAccess.h"

namespace tessara {

// Scales the longer side to the full 116 and centres the other, so half of the space left over
// becomes its margin. A 400 x 300 source gives 116 * 300 / 400 = 87, hence yoff = (116 - 87) / 2 =
// 14 and xoff = 0. Sizes of zero or less return zero margins before any division.
void ThumbnailMargins(int width, int height, int& xoff, int& yoff) {
    constexpr int S = kThumbSize;
    xoff = yoff = 0;
    if (width <= 0 || height <= 0) return;
    if (static_cast<double>(width) / height >= static_cast<double>(S) / S) {
        yoff = (S - S * height / width) / 2;
    } else {
        xoff = (S - S * width / height) / 2;
    }
}

void DrawThumbnailFrame(PixelImage& cell) {
    constexpr int S = kThumbSize;
    const std::size_t stride = static_cast<std::size_t>(S) * 3 + cell.pad;
    // Cleared row by row, so the cell.pad bytes after each row are left alone.
    for (int y = 0; y < S; ++y) std::memset(cell.data + y * stride, 0, S * 3);
    auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = cell.data + y * stride + 3 * x;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    };
    // Grey top row and left column, near-black bottom row and right column,
    // and a grey inner line along row 114 and column 114.
    for (int x = 0; x < S - 1; ++x) put(x, 0, 132, 134, 132);
    for (int y = 0; y < S - 1; ++y) put(0, y, 132, 134, 132);
    for (int x = 0; x < S; ++x) put(x, S - 1, 1, 1, 1);
    for (int y = 0; y < S; ++y) put(S - 1, y, 1, 1, 1);
    // Encloses rows and columns 1 to 113, the area DrawThumbnail paints into.
    for (int i = 1; i <= 114; ++i) {
        put(i, 114, 132, 134, 132);
        put(114, i, 132, 134, 132);
    }
}

void DrawThumbnail(const PixelImage& source, PixelImage& cell) {
    const int W = source.width, H = source.height;
    int xoff, yoff;
    ThumbnailMargins(W, H, xoff, yoff);
    DrawThumbnailFrame(cell);
    const std::size_t stride = static_cast<std::size_t>(kThumbSize) * 3 + cell.pad;
    // For 400 x 300, TW is 113 and TH is 113 - 28 = 85. A 1000 x 1 strip has yoff 58 and TH -3, so
    // the loop is skipped and only the frame shows.
    const int TW = 113 - 2 * xoff, TH = 113 - 2 * yoff;
    for (int r = 0; r < TH; ++r) {
        // Truncation keeps sy below H: with H 300 and TH 85 the last row, 84, reads source row
        // 296.
        const int sy = static_cast<int>(static_cast<long long>(r) * H / TH);
        for (int c = 0; c < TW; ++c) {
            const int sx = static_cast<int>(static_cast<long long>(c) * W / TW);
            const ColourWord v = GetPixel(source, sx, sy);
            std::uint8_t* p = cell.data + (yoff + 1 + r) * stride + 3 * (xoff + 1 + c);
            p[0] = static_cast<std::uint8_t>(BlueOf(v));
            p[1] = static_cast<std::uint8_t>(GreenOf(v));
            p[2] = static_cast<std::uint8_t>(RedOf(v));
        }
    }
}

FittedLayout ComputeFittedLayout(int sw, int sh, int dw, int dh, int ox, int oy) {
    FittedLayout l;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return l;
    // A destination wider than the source is filled in height: 400 x 300 into 800 x 400 gives fw
    // 533 and ox2 133. Equal ratios take the other branch with no bars.
    if (static_cast<double>(dw) / dh > static_cast<double>(sw) / sh) {
        const int fw = sw * dh / sh;
        const int ox2 = (dw - fw) / 2;
        l.drawX = ox2;
        l.drawY = 0;
        l.drawW = fw;
        l.drawH = dh;
        l.resampled = dh < sh;
        l.outLeft = ox + ox2;
        l.outTop = oy;
        l.outRight = ox + ox2 + fw;
        l.outBottom = oy + dh;
    } else {
        const int fh = sh * dw / sw;
        const int oy2 = (dh - fh) / 2;
        l.drawX = 0;
        l.drawY = oy2;
        l.drawW = dw;
        l.drawH = fh;
        l.resampled = dw < sw;
        l.outLeft = ox;
        l.outTop = oy + oy2;
        l.outRight = ox + dw;
        l.outBottom = oy + oy2 + fh;
    }
    return l;
}

}  // namespace tessara
