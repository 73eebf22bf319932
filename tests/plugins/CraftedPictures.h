// SPDX-License-Identifier: MIT
// Tiny files of every bundled format that claim a picture of side x side
// pixels with next to no data behind the claim (strips and tiles all point
// at the same few bytes). At the default side, about 200 megapixels.
#pragma once

#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tessara::test::crafted {

using Bytes = std::vector<std::uint8_t>;
// The side must stay at or below 16383: the VP8 header has 14 bits for each dimension, VP8L stores
// each dimension minus one in 14 bits, and GIF has 16 bits.
constexpr std::uint32_t kDefaultSide = 14000;


using Bytes = std::vector<std::uint8_t>;

// Appends the low n bytes of x, lowest byte first; higher bytes are dropped without notice. Le(v,
// 0x210, 3) gives 10 02 00. n may be at most 4, because a shift by 32 bits or more is undefined.
inline void Le(Bytes& v, std::uint32_t x, int n) {
    for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
// The same with the highest byte first, as PNG wants it: 14000 is 0x36B0, so four bytes give 00 00
// 36 B0.
inline void Be(Bytes& v, std::uint32_t x, int n) {
    for (int i = n - 1; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
// Leaves out the terminating zero, so four-letter tags take exactly four bytes.
inline void Append(Bytes& v, const char* s) { v.insert(v.end(), s, s + std::strlen(s)); }


// ---- BMP ----
inline Bytes Bmp(std::uint32_t side, int bits, std::uint32_t compression, std::uint32_t colours, const Bytes& data) {
    Bytes v = {'B', 'M'};
    // The pixel data follows the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry; two colours put it at 62.
    const std::uint32_t off = 14 + 40 + 4 * colours;
    Le(v, off + static_cast<std::uint32_t>(data.size()), 4);
    Le(v, 0, 4);
    Le(v, off, 4);
    Le(v, 40, 4);
    Le(v, side, 4);
    // A positive height means rows stored from the bottom up.
    Le(v, side, 4);
    Le(v, 1, 2);
    Le(v, static_cast<std::uint32_t>(bits), 2);
    Le(v, compression, 4);
    // This is the true length of the data, not the size the dimensions would call for.
    Le(v, static_cast<std::uint32_t>(data.size()), 4);
    Le(v, 2835, 4);
    Le(v, 2835, 4);
    Le(v, colours, 4);
    Le(v, 0, 4);
    // Entry 0 becomes black and entry 1 white.
    for (std::uint32_t i = 0; i < colours; ++i) Le(v, i * 0x00FFFFFFu, 4);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// ---- GIF ----
inline Bytes Gif(std::uint32_t screen, std::uint32_t frame) {
    Bytes v;
    Append(v, "GIF89a");
    Le(v, screen, 2);
    Le(v, screen, 2);
    v.insert(v.end(), {0x80, 0, 0});  // global map of 2 colours
    v.insert(v.end(), {0, 0, 0, 255, 255, 255});
    v.push_back(',');
    // The frame sits at the origin, so it stays within the screen as long as frame is not larger
    // than screen.
    Le(v, 0, 2);
    Le(v, 0, 2);
    Le(v, frame, 2);
    Le(v, frame, 2);
    v.push_back(0);
    v.push_back(2);  // LZW minimum code size
    v.push_back(4);  // one sub-block: clear, pixel 0, pixel 0 ... then the end code
    v.insert(v.end(), {0x84, 0x8F, 0xA9, 0x01});
    v.push_back(0);
    v.push_back(';');
    return v;
}

// ---- PNG ----
inline void Chunk(Bytes& v, const char* type, const Bytes& data) {
    Be(v, static_cast<std::uint32_t>(data.size()), 4);
    // The checksum covers the type and the data but not the length, so the start is noted only
    // after the length is written.
    const std::size_t start = v.size();
    Append(v, type);
    v.insert(v.end(), data.begin(), data.end());
    const uLong crc = crc32(0, v.data() + start, static_cast<uInt>(v.size() - start));
    Be(v, static_cast<std::uint32_t>(crc), 4);
}

inline Bytes Png(std::uint32_t side, int colourType, bool interlace) {
    Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Be(ihdr, side, 4);
    Be(ihdr, side, 4);
    // Eight bits per sample, the colour type, then compression and filter method 0, then the
    // interlace flag (1 is Adam7).
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(colourType), 0, 0, static_cast<std::uint8_t>(interlace)});
    Chunk(v, "IHDR", ihdr);
    // A palette picture needs its PLTE chunk before the first IDAT.
    if (colourType == PNG_COLOR_TYPE_PALETTE) Chunk(v, "PLTE", {0, 0, 0, 255, 255, 255});
    // The first rows of zeros, deflated: about a megabyte of rows from a kilobyte.
    Bytes raw(1 << 20, 0), packed(compressBound(raw.size()));
    uLongf n = packed.size();
    // n goes in as the capacity of packed and comes back as the length used; the resize below cuts
    // off the unused tail. A zero also serves as the filter byte "none", so the data reads as
    // valid rows: at side 14000 an RGB row takes 1 + 3 * 14000 = 42001 bytes, which makes 24 whole
    // rows.
    compress2(packed.data(), &n, raw.data(), raw.size(), 9);
    packed.resize(n);
    Chunk(v, "IDAT", packed);
    Chunk(v, "IEND", {});
    return v;
}

// ---- TIFF ----
struct Entry {
    // One 12-byte directory entry. value holds the value itself when it fits in four bytes,
    // otherwise the file offset of the values. Type 3 is a 16-bit and type 4 a 32-bit number.
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

// Little-endian TIFF: header, strip or tile data, then the IFD. Offsets of
// several strips or tiles all point at the same data.
inline Bytes Tiff(std::uint32_t side, std::uint16_t compression, int bits, int samples, std::uint16_t photometric, bool tiled, std::size_t dataBytes) {
    Bytes v = {'I', 'I', 42, 0};
    Le(v, 0, 4);  // IFD offset, patched below
    const std::uint32_t dataAt = static_cast<std::uint32_t>(v.size());
    for (std::size_t i = 0; i < dataBytes; ++i) v.push_back(static_cast<std::uint8_t>(i * 131 + 7));
    const std::uint32_t tile = 4096;
    // Tiles per side are rounded up and squared: side 14000 gives (14000 + 4095) / 4096 = 4, so 16
    // tiles. Without tiles a single strip covers the picture.
    const std::uint32_t units = tiled ? ((side + tile - 1) / tile) * ((side + tile - 1) / tile) : 1;
    // A single offset and a single count fit into their entries. With more units both variables
    // are changed to point at arrays written after the data.
    std::uint32_t offsetsAt = dataAt, countsAt = static_cast<std::uint32_t>(dataBytes);
    if (units > 1) {
        offsetsAt = static_cast<std::uint32_t>(v.size());
        for (std::uint32_t i = 0; i < units; ++i) Le(v, dataAt, 4);
        countsAt = static_cast<std::uint32_t>(v.size());
        for (std::uint32_t i = 0; i < units; ++i) Le(v, static_cast<std::uint32_t>(dataBytes), 4);
    }
    std::uint32_t bitsAt = static_cast<std::uint32_t>(bits);
    // Three or four 16-bit depths take 6 or 8 bytes, too many for the entry, so they are stored
    // apart and the entry holds their offset.
    if (samples > 2) {
        bitsAt = static_cast<std::uint32_t>(v.size());
        for (int i = 0; i < samples; ++i) Le(v, static_cast<std::uint32_t>(bits), 2);
    }
    // The directory has to begin at an even offset.
    if (v.size() % 2) v.push_back(0);
    const std::uint32_t ifd = static_cast<std::uint32_t>(v.size());
    std::memcpy(v.data() + 4, &ifd, 4);
    // Entries have to be in ascending tag order, which also governs where the later ones are
    // added.
    std::vector<Entry> e = {{256, 4, 1, side}, {257, 4, 1, side},
                            {258, 3, static_cast<std::uint32_t>(samples), bitsAt}, {259, 3, 1, compression},
                            {262, 3, 1, photometric}, {277, 3, 1, static_cast<std::uint32_t>(samples)}};
    if (tiled) {
        e.push_back({322, 4, 1, tile});
        e.push_back({323, 4, 1, tile});
        e.push_back({324, 4, units, offsetsAt});
        e.push_back({325, 4, units, countsAt});
    } else {
        // Index 5 is the place of tag 277, so 273 lands between 262 and 277.
        e.insert(e.begin() + 5, {273, 4, 1, offsetsAt});
        // Rows per strip equals the height, which is what makes one strip enough.
        e.push_back({278, 4, 1, side});
        e.push_back({279, 4, 1, countsAt});
    }
    Le(v, static_cast<std::uint32_t>(e.size()), 2);
    for (const Entry& x : e) {
        Le(v, x.tag, 2);
        Le(v, x.type, 2);
        Le(v, x.count, 4);
        Le(v, x.value, 4);
    }
    // A next-directory offset of zero ends the list: the file has one picture.
    Le(v, 0, 4);
    return v;
}

// ---- WebP ----
inline Bytes Riff(const Bytes& chunks) {
    Bytes v;
    Append(v, "RIFF");
    // The size counts the WEBP tag and the chunks, but not the eight bytes before it.
    Le(v, static_cast<std::uint32_t>(chunks.size() + 4), 4);
    Append(v, "WEBP");
    v.insert(v.end(), chunks.begin(), chunks.end());
    return v;
}
inline void RiffChunk(Bytes& v, const char* type, const Bytes& data) {
    Append(v, type);
    Le(v, static_cast<std::uint32_t>(data.size()), 4);
    v.insert(v.end(), data.begin(), data.end());
    // The pad byte keeps the next chunk at an even offset and is not counted in the size above.
    if (data.size() % 2) v.push_back(0);
}

inline Bytes Vp8l(std::uint32_t w, std::uint32_t h, bool alpha) {
    Bytes d = {0x2F};
    // Width minus one is in bits 0 to 13, height minus one in bits 14 to 27, the alpha hint in bit
    // 28; the version bits above stay 0.
    Le(d, (w - 1) | ((h - 1) << 14) | (alpha ? 1u << 28 : 0), 4);
    // No transform, no colour cache, no meta codes, then five one-symbol
    // codes: every pixel takes no bits at all.
    d.insert(d.end(), {0x88, 0x88, 0x08, 0, 0, 0, 0});
    return d;
}

inline Bytes Vp8(std::uint32_t w, std::uint32_t h) {
    Bytes d;
    const std::uint32_t firstPart = 16;
    Le(d, (firstPart << 5) | 0x10, 3);  // key frame, version 0, shown
    d.insert(d.end(), {0x9D, 0x01, 0x2A});
    Le(d, w, 2);
    Le(d, h, 2);
    // Sixteen zero bytes for the announced first partition and eight more behind it.
    d.resize(d.size() + firstPart + 8, 0);
    return d;
}

// The VP8L chunk of a real 1 x 1 lossless picture.
inline Bytes OnePixelVp8l() {
    const std::uint8_t px[4] = {10, 20, 30, 128};
    std::uint8_t* out = nullptr;
    // On failure the encoder returns 0, file stays empty, the loop does not run and the result is
    // empty.
    const std::size_t n = WebPEncodeLosslessRGBA(px, 1, 1, 4, &out);
    Bytes file(out, out + n);
    WebPFree(out);
    // Chunks begin after the 12-byte RIFF header, and each has eight bytes of tag and size before
    // its payload.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "VP8L", 4) == 0) return Bytes(file.begin() + at + 8, file.begin() + at + 8 + size);
        // An odd payload is followed by a pad byte: size 13 moves on by 8 + 13 + 1 = 22.
        at += 8 + size + (size & 1);
    }
    return {};
}

inline Bytes WebpAnimation(std::uint32_t side) {
    Bytes c, x;
    Le(x, 0x12, 4);  // animation, alpha
    // Canvas width and height are stored minus one, in 24 bits each.
    Le(x, side - 1, 3);
    Le(x, side - 1, 3);
    RiffChunk(c, "VP8X", x);
    Bytes anim;
    Le(anim, 0xFFFFFFFF, 4);
    Le(anim, 0, 2);
    RiffChunk(c, "ANIM", anim);
    Bytes frame;
    Le(frame, 0, 3);
    Le(frame, 0, 3);
    Le(frame, 0, 3);  // 1 x 1
    Le(frame, 0, 3);
    Le(frame, 100, 3);
    frame.push_back(0);
    // The picture chunk is nested in the frame's data, behind its 16 bytes of position, size,
    // duration and flags. Only the canvas is large.
    RiffChunk(frame, "VP8L", OnePixelVp8l());
    RiffChunk(c, "ANMF", frame);
    return Riff(c);
}

inline std::vector<std::pair<std::string, Bytes>> Pictures(std::uint32_t side = kDefaultSide) {
    Bytes rle8;
    // The pair 0, 0 ends a row and 0, 1 ends the bitmap.
    for (int i = 0; i < 500; ++i) rle8.insert(rle8.end(), {0, 0});  // 500 empty rows
    rle8.insert(rle8.end(), {0, 1});
    Bytes rle4Delta;
    // Each group 0, 2, 255, 255 moves 255 columns and 255 rows on without writing a pixel; 50 of
    // them cover 12750 rows.
    for (int i = 0; i < 50; ++i) rle4Delta.insert(rle4Delta.end(), {0, 2, 255, 255});
    rle4Delta.insert(rle4Delta.end(), {0, 1});
    Bytes chunks;
    RiffChunk(chunks, "VP8L", Vp8l(side, side, false));
    const Bytes vp8l = Riff(chunks);
    // RiffChunk appends, so the buffer must be emptied or the next file would also contain this
    // picture.
    chunks.clear();
    RiffChunk(chunks, "VP8L", Vp8l(side, side, true));
    const Bytes vp8lAlpha = Riff(chunks);
    chunks.clear();
    RiffChunk(chunks, "VP8 ", Vp8(side, side));
    const Bytes vp8 = Riff(chunks);
    return {
        {"bmp24.bmp", Bmp(side, 24, 0, 0, Bytes(64, 0x80))},
        {"bmp-rle8-end.bmp", Bmp(side, 8, 1, 2, {0, 1})},
        {"bmp-rle8-rows.bmp", Bmp(side, 8, 1, 2, rle8)},
        {"bmp-rle4-delta.bmp", Bmp(side, 4, 2, 2, rle4Delta)},
        {"gif-screen.gif", Gif(side, 1)},
        {"gif-frame.gif", Gif(side, side)},
        {"png-rgb.png", Png(side, PNG_COLOR_TYPE_RGB, false)},
        {"png-rgba-interlaced.png", Png(side, PNG_COLOR_TYPE_RGBA, true)},
        {"png-palette.png", Png(side, PNG_COLOR_TYPE_PALETTE, false)},
        {"tiff-none.tif", Tiff(side, 1, 8, 3, 2, false, 64)},
        {"tiff-lzw.tif", Tiff(side, 5, 8, 3, 2, false, 64)},
        {"tiff-deflate.tif", Tiff(side, 8, 8, 3, 2, false, 64)},
        {"tiff-packbits.tif", Tiff(side, 32773, 8, 1, 1, false, 64)},
        {"tiff-g4.tif", Tiff(side, 4, 1, 1, 0, false, 64)},
        {"tiff-tiled.tif", Tiff(side, 8, 8, 4, 2, true, 64)},
        {"webp-lossless.webp", vp8l},
        {"webp-lossless-alpha.webp", vp8lAlpha},
        {"webp-lossy.webp", vp8},
        {"webp-animation.webp", WebpAnimation(side)},
    };
}

}  // namespace tessara::test::crafted
