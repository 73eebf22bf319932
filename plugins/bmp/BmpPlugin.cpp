// SPDX-License-Identifier: MIT
// BMP plug-in: Windows and OS/2 bitmaps read by our own parser. 1-, 4- and
// 8-bit files (also RLE8/RLE4) keep their palette, 24-bit files are copied,
// 16- and 32-bit files are converted to 24-bit (alpha over white when the
// file declares an alpha mask).
#include <cstdint>
#include <cstring>

#include "plugins/common/PluginCommon.h"

using namespace tessara::spi;

namespace {

// Decodes one picture in a single pass over bytes held in memory. An entry point fills an Input
// from a file or a memory block, and ParseHeader turns the headers into a Header whose offsets and
// palette count have been checked against the data size. GetPictureInfo stops there, while
// GetPicture goes on to Decode, which creates a Bitmap, fills it from RLE codes or plain rows, and
// hands its two blocks to the caller. ParseHeader must succeed first, because the later steps
// index the data without repeating its checks. Calls share no mutable state.
const char* const kTexts[] = {"00IN", "Tessara BMP plug-in", "*.bmp;*.dib", "BMPファイル"};

// Values of the compression field as stored in the file, so the numbers must not change. 4 and 5
// have no name here and end in ParseHeader's SPI_NOT_SUPPORTED branch.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Little-endian reads, byte by byte, so p needs no alignment. The caller makes sure the bytes
// exist.
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t U32(const uint8_t* p) {
    // Each byte is widened before the shift; p[3] << 24 on a plain int could run into the sign
    // bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Shared by IsSupported and ParseHeader, so both accept the same headers. ParseHeader picks fields
// by size thresholds (12, 20, 40, 52, 56); check those when adding a size.
bool KnownHeaderSize(uint32_t n) {
    return n == 12 || n == 16 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124;
}

// One colour or alpha channel of a 16- or 32-bit pixel, scaled to 0..255 whatever its width.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    void Set(uint32_t m) {
        mask = m;
        shift = 0;
        max = 0;
        // An absent channel keeps max 0, which Get turns into 0. Without this return the loop
        // below would never find a set bit.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        // Largest value the channel can hold: mask 0x7C00 gives shift 10 and max 31.
        max = m >> shift;
    }
    uint8_t Get(uint32_t px) const {
        if (!max) return 0;
        // 64-bit, since a wide mask times 255 does not fit in 32 bits.
        uint64_t v = (px & mask) >> shift;
        // Rounds to nearest. With max 31, v 16 gives (4080 + 15) / 31 = 132, and v 31 gives
        // exactly 255.
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

struct Header {
    int64_t width = 0, height = 0;  // height positive
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kRgb;
    // Start of the pixel data from the start of the file; below the data size once ParseHeader
    // returns SPI_OK.
    uint64_t offBits = 0;
    int32_t xPerMetre = 0, yPerMetre = 0;
    uint64_t paletteOffset = 0;
    uint32_t paletteCount = 0;  // entries present in the file
    int paletteEntrySize = 4;
    Channel red, green, blue, alpha;
};

// Parses the file and info headers; SPI_OK or an error.
int ParseHeader(const uint8_t* d, std::size_t size, Header& h) {
    // 26 is the 14-byte file header plus the smallest info header, so the size field at 14 can be
    // read.
    if (size < 26 || d[0] != 'B' || d[1] != 'M') return SPI_NOT_SUPPORTED;
    const uint32_t infoSize = U32(d + 14);
    if (!KnownHeaderSize(infoSize)) return SPI_NOT_SUPPORTED;
    if (size < 14 + static_cast<uint64_t>(infoSize)) return SPI_BROKEN_DATA;
    const uint8_t* ih = d + 14;
    uint64_t afterHeader = 14 + static_cast<uint64_t>(infoSize);
    int64_t rawHeight = 0;
    // This header has 16-bit dimensions and three-byte palette entries. Width is unsigned, but
    // height is read as signed so that a negative one still means top-down.
    if (infoSize == 12) {
        h.width = U16(ih + 4);
        rawHeight = static_cast<int16_t>(U16(ih + 6));
        h.bitCount = U16(ih + 10);
        h.paletteEntrySize = 3;
    } else {
        h.width = static_cast<int32_t>(U32(ih + 4));
        rawHeight = static_cast<int32_t>(U32(ih + 8));
        h.bitCount = U16(ih + 14);
        // A 16-byte header ends just before this field.
        h.compression = infoSize >= 20 ? U32(ih + 16) : kRgb;
        if (infoSize >= 40) {
            h.xPerMetre = static_cast<int32_t>(U32(ih + 24));
            h.yPerMetre = static_cast<int32_t>(U32(ih + 28));
            h.paletteCount = U32(ih + 32);
        }
    }
    if (infoSize == 64 && h.compression > kRle4) return SPI_NOT_SUPPORTED;  // OS/2 Huffman, RLE24
    h.topDown = rawHeight < 0;
    // Negated in 64 bits, so even the lowest 32-bit height has a positive counterpart.
    h.height = h.topDown ? -rawHeight : rawHeight;
    if (!PixelsAllowed(h.width, h.height)) return SPI_BROKEN_DATA;

    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 16:
    case 32:
        break;
    default:
        return SPI_NOT_SUPPORTED;
    }
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    // DecodeRle counts rows from the bottom and takes its pixel size from the compression, so
    // top-down files and mismatched depths are refused here.
    if (rle && (h.topDown || (h.compression == kRle8) != (h.bitCount == 8) ||
                (h.compression == kRle4) != (h.bitCount == 4)))
        return SPI_BROKEN_DATA;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        if (h.bitCount != 16 && h.bitCount != 32) return SPI_BROKEN_DATA;
        // Masks the info header has no room for follow it.
        const unsigned inHeader = infoSize >= 56 ? 4 : infoSize >= 52 ? 3 : 0;
        const unsigned wanted = h.compression == kAlphaBitFields ? 4 : 3;
        uint32_t masks[4] = {};
        for (unsigned k = 0; k < inHeader; ++k) masks[k] = U32(ih + 40 + 4 * k);
        // Moves afterHeader past each mask it reads. A 40-byte header with kBitFields has masks at
        // 54, 58 and 62, and the palette or pixel fallback position becomes 66.
        for (unsigned k = inHeader; k < wanted; ++k) {
            if (size < afterHeader + 4) return SPI_BROKEN_DATA;
            masks[k] = U32(d + afterHeader);
            afterHeader += 4;
        }
        h.red.Set(masks[0]);
        h.green.Set(masks[1]);
        h.blue.Set(masks[2]);
        h.alpha.Set(masks[3]);
    } else if (h.compression == kRgb || rle) {
        // Default layout is five bits per channel, top bit ignored. The alpha mask stays 0 here
        // and for 32 bits, so Decode does no blending.
        if (h.bitCount == 16) {
            h.red.Set(0x7C00);
            h.green.Set(0x03E0);
            h.blue.Set(0x001F);
        } else if (h.bitCount == 32) {
            h.red.Set(0x00FF0000);
            h.green.Set(0x0000FF00);
            h.blue.Set(0x000000FF);
        }
    } else {
        return SPI_NOT_SUPPORTED;  // embedded JPEG or PNG
    }

    if (h.bitCount <= 8) {
        const uint32_t full = 1u << h.bitCount;
        // Zero means a full palette. The cap keeps ReadPalette inside the colour table that Create
        // sizes as 1 << bitCount.
        if (infoSize == 12 || h.paletteCount == 0 || h.paletteCount > full) h.paletteCount = full;
    } else {
        h.paletteCount = 0;
    }
    h.paletteOffset = afterHeader;
    const uint64_t offBits = U32(d + 10);
    const uint64_t paletteEnd = afterHeader + static_cast<uint64_t>(h.paletteCount) * h.paletteEntrySize;
    if (h.bitCount <= 8) {
        // A palette cut short by the pixel data or the file's end: keep the entries that are there.
        const uint64_t limit = offBits >= afterHeader && offBits <= size ? offBits : size;
        // For example, an 8-bit file with a 40-byte header and pixels at 118 has (118 - 54) / 4 =
        // 16 entries, not 256.
        if (paletteEnd > limit) h.paletteCount = static_cast<uint32_t>((limit - afterHeader) / h.paletteEntrySize);
    }
    // An offset inside the headers or beyond the data is replaced by the end of the palette,
    // computed before the count was cut.
    h.offBits = offBits >= afterHeader && offBits < size ? offBits : paletteEnd;
    if (h.offBits >= size) return SPI_BROKEN_DATA;
    return SPI_OK;
}

// File entries are blue, green, red, with a fourth byte skipped when the entry size is 4. Colours
// beyond paletteCount stay as Create left them.
void ReadPalette(const uint8_t* d, const Header& h, Bitmap& bmp) {
    const uint8_t* p = d + h.paletteOffset;
    for (uint32_t i = 0; i < h.paletteCount; ++i, p += h.paletteEntrySize) bmp.SetColour(i, p[2], p[1], p[0]);
}

// Indexed pixel of an 8- or 4-bit output row.
inline void PutIndex(Bitmap& bmp, int bitCount, long long x, long long yBottom, unsigned index) {
    // Row counts from the top, so the bottom-based row is turned round first.
    uint8_t* row = bmp.Row(bmp.Height() - 1 - yBottom);
    if (bitCount == 8) {
        row[x] = static_cast<uint8_t>(index);
    } else if (x % 2 == 0) {
        // Even x is the high half of the byte; the neighbour's half is kept.
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0x0F) | ((index & 0x0F) << 4));
    } else {
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0xF0) | (index & 0x0F));
    }
}

// RLE8 / RLE4 into the bottom-up indexed bitmap. Pixels the stream skips
// stay at index 0. A stream that runs past the picture is damaged.
int DecodeRle(const uint8_t* d, std::size_t size, const Header& h, Bitmap& bmp) {
    const bool four = h.compression == kRle4;
    std::size_t i = static_cast<std::size_t>(h.offBits);
    long long x = 0, y = 0;  // y counts rows from the bottom
    while (y < h.height) {
        if (i + 2 > size) return SPI_BROKEN_DATA;
        const unsigned count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {
            // Runs never wrap: only end of line or a delta changes y. x may equal the width after
            // a full row.
            if (x + count > h.width) return SPI_BROKEN_DATA;
            for (unsigned k = 0; k < count; ++k, ++x) {
                // RLE4 alternates the two halves, high first, from the start of the run: value
                // 0x3A with count 5 gives 3, A, 3, A, 3.
                unsigned index = four ? ((k % 2 == 0) ? value >> 4 : value & 0x0F) : value;
                PutIndex(bmp, h.bitCount, x, y, index);
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return SPI_OK;
        } else if (value == 2) {  // delta
            if (i + 2 > size) return SPI_BROKEN_DATA;
            x += d[i];
            y += d[i + 1];
            i += 2;
            // Equality is allowed: y at the height ends the loop normally, and x at the width is
            // refused only if pixels follow.
            if (x > h.width || y > h.height) return SPI_BROKEN_DATA;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const unsigned n = value;
            const std::size_t bytes = four ? (n + 1) / 2 : n;
            if (i + bytes > size || x + n > h.width) return SPI_BROKEN_DATA;
            for (unsigned k = 0; k < n; ++k, ++x) {
                unsigned index = four ? ((k % 2 == 0) ? d[i + k / 2] >> 4 : d[i + k / 2] & 0x0F) : d[i + k];
                PutIndex(bmp, h.bitCount, x, y, index);
            }
            // Five RLE4 pixels take 3 bytes plus 1 of padding. If the padding is missing at the
            // end, the next check of i catches it.
            i += bytes + (bytes & 1);
        }
    }
    return SPI_OK;  // no end-of-bitmap code: the rows are complete
}

int Decode(const uint8_t* d, std::size_t size, spi_hlocal* info, spi_hlocal* bits) {
    Header h;
    int r = ParseHeader(d, size, h);
    if (r != SPI_OK) return r;

    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const uint64_t srcStride = spi_stride(h.width, h.bitCount);
    // Bytes that hold pixels, without padding: 10 pixels at 1 bit take (10 + 7) / 8 = 2.
    const uint64_t lastRowBytes = (static_cast<uint64_t>(h.width) * h.bitCount + 7) / 8;
    const long long pixels = h.width * h.height;
    if (rle) {
        // A run of at most 255 pixels takes two bytes.
        if (!DataCanDescribe(pixels, static_cast<uint64_t>(pixels), size - h.offBits, 128)) return SPI_BROKEN_DATA;
    } else if (h.offBits + srcStride * static_cast<uint64_t>(h.height - 1) + lastRowBytes > size) {
        return SPI_BROKEN_DATA;  // every row must be there; only the last row's padding may be missing
    }

    const int outBits = h.bitCount == 16 || h.bitCount == 32 ? 24 : h.bitCount;
    Bitmap bmp;
    if (!bmp.Create(h.width, h.height, outBits)) return SPI_NO_MEMORY;
    bmp.SetDensity(h.xPerMetre, h.yPerMetre);
    if (h.bitCount <= 8) ReadPalette(d, h, bmp);

    if (rle) {
        r = DecodeRle(d, size, h, bmp);
        // Leaving without Hand lets the Bitmap destructor free both blocks; the caller's slots are
        // not written.
        if (r != SPI_OK) return r;
        return bmp.Hand(info, bits);
    }
    const bool useAlpha = h.alpha.mask != 0;
    for (long long row = 0; row < h.height; ++row) {
        // File row `row` is the bottom row first unless the file is top-down.
        const long long topY = h.topDown ? row : h.height - 1 - row;
        const uint8_t* src = d + h.offBits + srcStride * static_cast<uint64_t>(row);
        uint8_t* dst = bmp.Row(topY);
        if (h.bitCount <= 8 || h.bitCount == 24) {
            // Source and output have the same depth here, hence the same stride and byte order.
            // The last file row is copied without padding, which may lie past the end of the data.
            std::memcpy(dst, src, static_cast<std::size_t>(row == h.height - 1 ? lastRowBytes : srcStride));
            continue;
        }
        for (long long x = 0; x < h.width; ++x) {
            uint32_t px = h.bitCount == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
            uint8_t rr = h.red.Get(px), gg = h.green.Get(px), bb = h.blue.Get(px);
            // The colours are not premultiplied: black with alpha 128 becomes (0 + 255 * 127 +
            // 127) / 255 = 127.
            if (useAlpha) {
                const unsigned a = h.alpha.Get(px);
                rr = OverWhite(rr, a);
                gg = OverWhite(gg, a);
                bb = OverWhite(bb, a);
            }
            dst[3 * x] = bb;
            dst[3 * x + 1] = gg;
            dst[3 * x + 2] = rr;
        }
    }
    // Row padding as zeros, whatever the file held there.
    const uint64_t used = (static_cast<uint64_t>(h.width) * outBits + 7) / 8;
    if (used < bmp.Stride())
        for (long long y = 0; y < h.height; ++y) std::memset(bmp.Row(y) + used, 0, bmp.Stride() - used);
    return bmp.Hand(info, bits);
}

}  // namespace

extern "C" {

// Returns the number of bytes copied, 0 for an unknown infono. A text that fills the buffer is cut
// there and has no terminator, so callers should rely on the count.
SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
    return InfoText(infono, buf, buflen, kTexts, 4);
}

// Looks only at the first 18 bytes, which dw must provide. A yes here can still become an error in
// ParseHeader.
SPI_EXPORT int32_t IsSupported(const char*, const void* dw) {
    if (!dw) return 0;
    const auto* d = static_cast<const uint8_t*>(dw);
    return d[0] == 'B' && d[1] == 'M' && KnownHeaderSize(U32(d + 14)) ? 1 : 0;
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, int64_t len, uint32_t flag, spi_picture_info* info) {
    // The body is a single macro argument, so a comma outside parentheses, as in "int a, b;",
    // would split it and fail to compile.
    SPI_GUARDED({
        if (!info) return SPI_INTERNAL_ERROR;
        Input in;
        int r = in.Open(buf, len, flag);
        if (r != SPI_OK) return r;
        Header h;
        r = ParseHeader(in.Data(), in.Size(), h);
        if (r != SPI_OK) return r;
        std::memset(info, 0, sizeof *info);
        info->width = static_cast<int32_t>(h.width);
        info->height = static_cast<int32_t>(h.height);
        info->x_density = DotsPerInch(h.xPerMetre);
        info->y_density = DotsPerInch(h.yPerMetre);
        info->colour_depth = static_cast<int16_t>(h.bitCount);
        return SPI_OK;
    })
}

// On SPI_OK the caller owns both blocks. A non-zero callback result aborts, either before any
// input is read or after decoding; in the second case the blocks have already been handed over, so
// they are freed through the caller's slots.
SPI_EXPORT int32_t GetPicture(const char* buf, int64_t len, uint32_t flag, spi_hlocal* pHBInfo, spi_hlocal* pHBm,
                              spi_progress_callback cb, intptr_t lData) {
    SPI_GUARDED({
        if (!pHBInfo || !pHBm) return SPI_INTERNAL_ERROR;
        if (CallProgress(cb, 0, 1, lData)) return SPI_ABORT;
        Input in;
        int r = in.Open(buf, len, flag);
        if (r != SPI_OK) return r;
        r = Decode(in.Data(), in.Size(), pHBInfo, pHBm);
        if (r == SPI_OK && CallProgress(cb, 1, 1, lData)) {
            *pHBInfo = spi_local_free(*pHBInfo);
            *pHBm = spi_local_free(*pHBm);
            return SPI_ABORT;
        }
        return r;
    })
}

}  // extern "C"
