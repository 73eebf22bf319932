// SPDX-License-Identifier: MIT
#include "imageio/ImageTool.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "codec/Cipher.h"
#include "imageio/SusieHost.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"

namespace tessara {

// Picks a decoder by a file's first two bytes and does the pixel work on the decoded images.
// Reading and writing go through GetPixel and SetPixel, which hide two layouts: without
// lockedInfo, rows run top-down in 24-bit colour; with it, they run bottom-up at the depth in
// bits. Copying, resampling and thumbnails build on these two, while ComputeFittedLayout is pure
// arithmetic.
int CUtility::IsJpegFile(const std::string& path) {
    const int fd = OpenInputFile(path);
    if (fd < 0) return 0;
    unsigned char head[2] = {0, 0};
    const ssize_t n = ::pread(fd, head, 2, 0);
    ::close(fd);
    return IsJpegHead(head, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Compares the bytes as hex text. A zero byte ends the count, so FF 00 gives length 1 and cannot
// match, while FF D8 gives length 2 and "FFD8". Missing bytes stay zero, which makes short input
// fail the same way.
int CUtility::IsJpegHead(const unsigned char* bytes, std::size_t n) {
    unsigned char head[3] = {0, 0, 0};
    std::memcpy(head, bytes, n < 2 ? n : 2);
    int len = head[0] == 0 ? 0 : (head[1] == 0 ? 1 : 2);
    char hex[5];
    CCipher().Bin2CharHex(hex, head, len);
    return std::strcmp(hex, "FFD8") == 0 ? 1 : 0;
}

CInputFile::CInputFile(const std::string& path, std::vector<char>& buffer) : m_file(nullptr) {
    const int fd = OpenInputFile(path);
    if (fd < 0) return;
    m_file = ::fdopen(fd, "rb");
    // Until fdopen succeeds the descriptor is still ours to close; afterwards fclose in the
    // destructor closes it.
    if (!m_file) {
        ::close(fd);
        return;
    }
    // Has to come before the first read. The stream uses the caller's buffer directly, so that
    // vector must not be resized or destroyed while the file is open.
    std::setvbuf(m_file, buffer.data(), _IOFBF, buffer.size());
}

CInputFile::~CInputFile() {
    if (m_file) std::fclose(m_file);
}

bool CInputFile::IsJpeg() {
    unsigned char head[2];
    const std::size_t n = std::fread(head, 1, 2, m_file);
    // Rewinds so that a decoder given this stream next starts at the first byte.
    std::fseek(m_file, 0, SEEK_SET);
    return CUtility::IsJpegHead(head, n) == 1;
}

CImageTool::CImageTool() : m_host(std::make_unique<CSusieHost>()) {
    for (const std::string& folder : GetPluginFolders()) m_host->LoadPlugins(folder);
}

CImageTool::CImageTool(const std::vector<std::string>& pluginFolders) : m_host(std::make_unique<CSusieHost>()) {
    for (const std::string& folder : pluginFolders) m_host->LoadPlugins(folder);
}

CImageTool::~CImageTool() = default;

void CImageTool::SetLimits(const DecodeLimits& limits) {
    m_limits = limits;
    // The host gets the address of the member, not of the argument, which may be a temporary.
    m_host->SetLimits(&m_limits);
}

int CImageTool::Decode(const std::string& path, PixelImage& image) {
    return CUtility::IsJpegFile(path) ? DecodeJpeg(path, image) : DecodePlugin(path, image);
}

namespace {

// The colour table starts right after the info header, whose own size field gives the offset.
inline const spi_rgb_quad* Palette(const PixelImage& image) {
    return reinterpret_cast<const spi_rgb_quad*>(reinterpret_cast<const std::uint8_t*>(image.lockedInfo) +
                                                 image.lockedInfo->size);
}

inline ColourWord PaletteColour(const PixelImage& image, unsigned index) {
    const spi_rgb_quad& q = Palette(image)[index];
    return MakeColour(q.red, q.green, q.blue);
}

inline ColourWord BgrColour(const std::uint8_t* p) { return MakeColour(p[2], p[1], p[0]); }

}  // namespace

ColourWord CImageTool::GetPixel(const PixelImage& image, int x, int y) {
    const std::uint8_t* data = image.data;
    if (!image.lockedInfo) return BgrColour(data + static_cast<std::size_t>(y) * (image.width * 3 + image.pad) + 3 * x);
    // Bottom-up rows: in an image of height 10, y 0 is stored as row 9.
    std::size_t r = static_cast<std::size_t>(image.height - 1 - y);
    switch (image.bits) {
    case 24:
        return BgrColour(data + r * (image.width * 3 + image.pad) + 3 * x);
    case 8:
        return PaletteColour(image, data[r * (image.width + image.pad) + x]);
    case 4: {
        // Two pixels share a byte, the left one in the high half: x 5 is the low half of byte 2.
        // The row length is width / 2 rounded down plus pad, so pad has to be counted from that
        // rounded value.
        std::uint8_t b = data[r * (image.width / 2 + image.pad) + x / 2];
        return PaletteColour(image, (x % 2 == 0) ? (b >> 4) : (b & 0x0F));
    }
    case 1: {
        // The leftmost pixel is the highest bit: x 10 is in byte 1, shifted right by 5.
        std::uint8_t b = data[r * (image.width / 8 + image.pad) + x / 8];
        return PaletteColour(image, (b >> (7 - x % 8)) & 1);
    }
    default:
        return 0;
    }
}

// Writes 24-bit pixels in either row order. At 8 bits the mean of the channels is stored as the
// palette index, so (30, 60, 90) becomes index 60, which reads back as that grey only with a grey
// ramp palette. Other depths are left unchanged.
void CImageTool::SetPixel(PixelImage& image, int x, int y, ColourWord colour) {
    std::uint8_t* p = nullptr;
    if (!image.lockedInfo) {
        p = image.data + static_cast<std::size_t>(y) * (image.width * 3 + image.pad) + 3 * x;
    } else if (image.bits == 24) {
        p = image.data + static_cast<std::size_t>(image.height - 1 - y) * (image.width * 3 + image.pad) + 3 * x;
    } else if (image.bits == 8) {
        std::size_t r = static_cast<std::size_t>(image.height - 1 - y);
        image.data[r * (image.width + image.pad) + x] =
            static_cast<std::uint8_t>((RedOf(colour) + GreenOf(colour) + BlueOf(colour)) / 3);
        return;
    } else {
        return;
    }
    p[2] = static_cast<std::uint8_t>(RedOf(colour));
    p[1] = static_cast<std::uint8_t>(GreenOf(colour));
    p[0] = static_cast<std::uint8_t>(BlueOf(colour));
}

// Loops over the source's size, so the destination must be at least as wide and high.
void CImageTool::CopyPixels(const PixelImage& source, PixelImage& destination) {
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) SetPixel(destination, x, y, GetPixel(source, x, y));
}

// Nearest neighbour, rounding down. accY grows by H per row, so accY / h equals y * H / h: 100
// rows into 3 take rows 0, 33 and 66. The result stays below H, and an empty destination never
// reaches the division.
void CImageTool::Resample(const PixelImage& source, PixelImage& destination) {
    const int W = source.width, H = source.height, w = destination.width, h = destination.height;
    // Both images are then top-down with the same byte order, so bytes can be copied without going
    // through ColourWord.
    const bool fast = !source.lockedInfo && !destination.lockedInfo;
    long long accY = 0;
    for (int y = 0; y < h; ++y, accY += H) {
        const int sy = static_cast<int>(accY / h);
        long long accX = 0;
        if (fast) {
            const std::uint8_t* srow = source.data + static_cast<std::size_t>(sy) * (W * 3 + source.pad);
            std::uint8_t* drow = destination.data + static_cast<std::size_t>(y) * (w * 3 + destination.pad);
            for (int x = 0; x < w; ++x, accX += W) {
                const std::uint8_t* s = srow + 3 * (accX / w);
                drow[3 * x] = s[0];
                drow[3 * x + 1] = s[1];
                drow[3 * x + 2] = s[2];
            }
        } else {
            for (int x = 0; x < w; ++x, accX += W)
                SetPixel(destination, x, y, GetPixel(source, static_cast<int>(accX / w), sy));
        }
    }
}

// Centres the picture along its shorter side: 200 x 100 scales to a height of 116 * 100 / 200 =
// 58, so yoff is (116 - 58) / 2 = 29 and xoff stays 0.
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
    // Clears only the pixel bytes of a row; padding keeps its contents.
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
    for (int i = 1; i <= 114; ++i) {
        put(i, 114, 132, 134, 132);
        put(114, i, 132, 134, 132);
    }
}

void CImageTool::DrawThumbnail(const PixelImage& source, PixelImage& cell) {
    const int W = source.width, H = source.height;
    int xoff, yoff;
    ThumbnailMargins(W, H, xoff, yoff);
    DrawThumbnailFrame(cell);
    const std::size_t stride = static_cast<std::size_t>(kThumbSize) * 3 + cell.pad;
    const int TW = 113 - 2 * xoff, TH = 113 - 2 * yoff;
    for (int r = 0; r < TH; ++r) {
        // Widened before multiplying so that large sources do not overflow; row 54 of 55 with H
        // 100 reads source row 98.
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
    // The destination is relatively wider, so height limits the size: 400 x 300 into 1000 x 600
    // gives fw 800 and a left margin of 100. It is enlarged, so resampled is false.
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
        // Width limits the size, also when the proportions are equal: 4000 x 3000 into 800 x 800
        // gives fh 600 and a top margin of 100. Comparing widths is enough for resampled, since
        // both sides scale alike.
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
