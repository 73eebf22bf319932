// SPDX-License-Identifier: MIT
// GIF plug-in over giflib: the first frame on the logical screen, as an 8-bit
// palette bitmap. The transparent colour and the screen outside the frame
// are white.
#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/common/PluginCommon.h"

using namespace tessara::spi;

namespace {

const char* const kTexts[] = {"00IN", "Tessara GIF plug-in (giflib)", "*.gif", "GIFファイル"};

struct Source {
    const uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

int ReadData(GifFileType* gif, GifByteType* out, int n) {
    auto* s = static_cast<Source*>(gif->UserData);
    if (n <= 0) return 0;
    std::size_t left = s->size - s->pos;
    std::size_t take = static_cast<std::size_t>(n) < left ? static_cast<std::size_t>(n) : left;
    std::memcpy(out, s->data + s->pos, take);
    s->pos += take;
    return static_cast<int>(take);
}

bool IsGif(const uint8_t* d, std::size_t size) {
    return size >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0);
}

struct Gif {
    GifFileType* file = nullptr;
    ~Gif() {
        int err = 0;
        if (file) DGifCloseFile(file, &err);
    }
};

// Colour map bits as the palette's depth.
int ColourDepth(const GifFileType* gif) {
    return gif->SColorMap ? gif->SColorMap->BitsPerPixel : gif->SColorResolution;
}

int Decode(const uint8_t* data, std::size_t size, spi_hlocal* info, spi_hlocal* bits) {
    Source src{data, size, 0};
    int err = 0;
    Gif gif;
    gif.file = DGifOpen(&src, ReadData, &err);
    if (!gif.file) return SPI_BROKEN_DATA;
    GifFileType* g = gif.file;

    int transparent = -1;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    for (;;) {
        if (DGifGetRecordType(g, &type) == GIF_ERROR) return SPI_BROKEN_DATA;
        if (type == TERMINATE_RECORD_TYPE) return SPI_BROKEN_DATA;  // no picture
        if (type == IMAGE_DESC_RECORD_TYPE) break;
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(g, &code, &block) == GIF_ERROR) return SPI_BROKEN_DATA;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock gcb;
            if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        }
        while (block) {
            if (DGifGetExtensionNext(g, &block) == GIF_ERROR) return SPI_BROKEN_DATA;
        }
    }
    if (DGifGetImageDesc(g) == GIF_ERROR) return SPI_BROKEN_DATA;
    const GifImageDesc& frame = g->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : g->SColorMap;
    if (!map || frame.Width <= 0 || frame.Height <= 0) return SPI_BROKEN_DATA;

    // The screen, grown to hold the frame when the file says it is smaller.
    const long long left = frame.Left, top = frame.Top;
    long long width = g->SWidth, height = g->SHeight;
    if (width < left + frame.Width) width = left + frame.Width;
    if (height < top + frame.Height) height = top + frame.Height;
    if (!PixelsAllowed(width, height)) return SPI_BROKEN_DATA;
    // An LZW code of at least 3 bits stands for at most 4,096 pixels. The
    // screen outside the first frame is held to the same bound: a file's
    // frames together cover no more than its data describes.
    if (!DataCanDescribe(width * height, static_cast<uint64_t>(width * height), size, 4096 * 8 / 3 + 1))
        return SPI_BROKEN_DATA;

    Bitmap bmp;
    if (!bmp.Create(width, height, 8)) return SPI_NO_MEMORY;
    const int colours = map->ColorCount < 256 ? map->ColorCount : 256;
    for (int i = 0; i < colours; ++i)
        bmp.SetColour(static_cast<unsigned>(i), map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent >= 0 && transparent < 256) bmp.SetColour(static_cast<unsigned>(transparent), 255, 255, 255);

    // What the screen shows outside the frame.
    int fill = transparent;
    if (fill < 0 && colours < 256) {
        fill = colours;
        bmp.SetColour(static_cast<unsigned>(fill), 255, 255, 255);
    }
    if (fill < 0) fill = g->SBackGroundColor;
    // Only the screen outside the frame is filled; the frame's rows are written as they decode.
    for (long long y = 0; y < height; ++y) {
        uint8_t* row = bmp.Row(y);
        if (y < top || y >= top + frame.Height) {
            std::memset(row, fill, static_cast<std::size_t>(width));
            continue;
        }
        std::memset(row, fill, static_cast<std::size_t>(left));
        std::memset(row + left + frame.Width, fill, static_cast<std::size_t>(width - left - frame.Width));
    }

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    auto put = [&](long long y) {
        std::memcpy(bmp.Row(top + y) + left, line.data(), line.size());
    };
    if (frame.Interlace) {
        static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (long long y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
                if (DGifGetLine(g, line.data(), frame.Width) == GIF_ERROR) return SPI_BROKEN_DATA;
                put(y);
            }
    } else {
        for (long long y = 0; y < frame.Height; ++y) {
            if (DGifGetLine(g, line.data(), frame.Width) == GIF_ERROR) return SPI_BROKEN_DATA;
            put(y);
        }
    }
    return bmp.Hand(info, bits);
}

int ReadInfo(const uint8_t* data, std::size_t size, spi_picture_info* out) {
    Source src{data, size, 0};
    int err = 0;
    Gif gif;
    gif.file = DGifOpen(&src, ReadData, &err);
    if (!gif.file) return SPI_BROKEN_DATA;
    std::memset(out, 0, sizeof *out);
    out->width = gif.file->SWidth;
    out->height = gif.file->SHeight;
    out->colour_depth = static_cast<int16_t>(ColourDepth(gif.file));
    return SPI_OK;
}

}  // namespace

SPI_DEFINE_DECODER_ENTRY_POINTS(IsGif, 6)
