// SPDX-License-Identifier: MIT
// TIFF plug-in over libtiff: the first page through the RGBA image
// interface, as a 24-bit bitmap (alpha over white). libtiff's errors and
// warnings go to handlers of this open only, never to the terminal.
#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>

#include "plugins/common/PluginCommon.h"

using namespace tessara::spi;

namespace {

const char* const kTexts[] = {"00IN", "Tessara TIFF plug-in (libtiff)", "*.tif;*.tiff", "TIFFファイル"};

// Rows fetched from libtiff at a time.
constexpr uint32_t kChunkRows = 64;
// Largest band of RGBA pixels held at once.
constexpr uint64_t kMaxBandPixels = 32ULL * 1024 * 1024;
// Largest single allocation libtiff may make for one file.
constexpr tmsize_t kMaxTiffAlloc = 1024LL * 1024 * 1024;

bool IsTiff(const uint8_t* d, std::size_t size) {
    if (size < 4) return false;
    const bool le = d[0] == 'I' && d[1] == 'I', be = d[0] == 'M' && d[1] == 'M';
    if (!le && !be) return false;
    const unsigned magic = le ? d[2] | (d[3] << 8) : (d[2] << 8) | d[3];
    return magic == 42 || magic == 43;  // classic TIFF, BigTIFF
}

struct Source {
    const uint8_t* data;
    std::size_t size;
    uint64_t pos;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<Source*>(h);
    if (n <= 0 || s->pos >= s->size) return 0;
    uint64_t left = s->size - s->pos;
    uint64_t take = static_cast<uint64_t>(n) < left ? static_cast<uint64_t>(n) : left;
    std::memcpy(buf, s->data + s->pos, static_cast<std::size_t>(take));
    s->pos += take;
    return static_cast<tmsize_t>(take);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Source*>(h);
    uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    uint64_t target = base + off;
    if (target < base) return static_cast<toff_t>(-1);
    s->pos = target;
    return s->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Source*>(h)->size; }
int MapProc(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(h);
    *base = const_cast<uint8_t*>(s->data);
    *size = s->size;
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Tiff {
    Source source{};
    TIFF* tif = nullptr;
    ~Tiff() {
        if (tif) TIFFClose(tif);
    }
    bool Open(const uint8_t* data, std::size_t size) {
        source = Source{data, size, 0};
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        if (!opts) return false;
        TIFFOpenOptionsSetErrorHandlerExtR(opts, Silent, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, Silent, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxTiffAlloc);
        tif = TIFFClientOpenExt("tessara", "rm", &source, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, opts);
        TIFFOpenOptionsFree(opts);
        return tif != nullptr;
    }
};

// Most bytes of decoded data one byte of a strip or tile holds under the
// compression; 0 when the scheme has no such bound.
uint64_t DecodedPerByte(TIFF* tif) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;  // 128 bytes from a run of two
    case COMPRESSION_LZW:
        return 4096 * 8 / 9 + 1;  // codes of 9 bits or more, strings of at most 4,096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 1024;  // an 8 x 8 block of one component takes two bits or more
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: {
        const tmsize_t row = TIFFScanlineSize(tif);  // a row takes a bit or more
        return row > 0 ? 8 * static_cast<uint64_t>(row) : 0;
    }
    default:
        return 0;
    }
}

// Whether every strip or tile has the bytes its decoded size needs at the
// compression's best ratio. Byte counts beyond the file's end count only up to it.
bool StripsCanHoldPicture(TIFF* tif, uint64_t fileSize, long long pixels) {
    const uint64_t perByte = DecodedPerByte(tif);
    if (pixels <= kPixelsWithoutDataCheck || perByte == 0) return true;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t units = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t* counts = nullptr;
    if (!TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) return false;
    uint32_t rowsPerStrip = 0, length = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    if (rowsPerStrip == 0 || rowsPerStrip > length) rowsPerStrip = length;
    const uint32_t stripsPerPlane = tiled || length == 0 ? 1 : TIFFComputeStrip(tif, length - 1, 0) + 1;
    for (uint32_t i = 0; i < units; ++i) {
        uint64_t decoded = 0;
        if (tiled) {
            decoded = static_cast<uint64_t>(TIFFTileSize64(tif));
        } else {
            // The last strip of each plane may hold fewer rows.
            const uint64_t first = static_cast<uint64_t>(i % stripsPerPlane) * rowsPerStrip;
            const uint64_t rows = first < length ? (length - first < rowsPerStrip ? length - first : rowsPerStrip) : 0;
            decoded = static_cast<uint64_t>(TIFFVStripSize64(tif, static_cast<uint32_t>(rows)));
        }
        const uint64_t bytes = counts[i] < fileSize ? counts[i] : fileSize;
        if (decoded / perByte > bytes) return false;
    }
    return true;
}

struct RgbaImage {
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaImage() {
        if (begun) TIFFRGBAImageEnd(&img);
    }
};

int Decode(const uint8_t* data, std::size_t size, spi_hlocal* info, spi_hlocal* bits) {
    Tiff t;
    if (!t.Open(data, size)) return SPI_BROKEN_DATA;
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &h))
        return SPI_BROKEN_DATA;
    if (!PixelsAllowed(w, h)) return SPI_BROKEN_DATA;
    if (!StripsCanHoldPicture(t.tif, size, static_cast<long long>(w) * h)) return SPI_BROKEN_DATA;

    char message[1024];
    RgbaImage rgba;
    if (!TIFFRGBAImageOK(t.tif, message) || !TIFFRGBAImageBegin(&rgba.img, t.tif, 1, message))
        return SPI_NOT_SUPPORTED;
    rgba.begun = true;  // stop on the first damaged strip or tile: a damaged file is not decoded
    rgba.img.req_orientation = ORIENTATION_TOPLEFT;

    Bitmap bmp;
    if (!bmp.Create(w, h, 24)) return SPI_NO_MEMORY;
    float xRes = 0, yRes = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t.tif, TIFFTAG_XRESOLUTION, &xRes) && TIFFGetField(t.tif, TIFFTAG_YRESOLUTION, &yRes)) {
        const double toMetre = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 1 / 0.0254 : 0.0;
        const double xm = xRes * toMetre, ym = yRes * toMetre;
        if (xm > 0 && xm < 2e9 && ym > 0 && ym < 2e9)
            bmp.SetDensity(static_cast<int32_t>(xm + 0.5), static_cast<int32_t>(ym + 0.5));
    }

    // The picture in bands of rows, so the RGBA buffer stays small. A band
    // covers whole strips or tiles where it can: each band decodes the strips
    // or tiles it touches.
    uint32_t unitRows = kChunkRows;
    if (TIFFIsTiled(t.tif)) {
        TIFFGetField(t.tif, TIFFTAG_TILELENGTH, &unitRows);
    } else {
        TIFFGetFieldDefaulted(t.tif, TIFFTAG_ROWSPERSTRIP, &unitRows);
    }
    const uint64_t maxBand = kMaxBandPixels / w > 0 ? kMaxBandPixels / w : 1;
    uint32_t band = unitRows == 0 ? kChunkRows : unitRows;
    if (band < kChunkRows) band = (kChunkRows / band) * band;
    if (band > maxBand) band = static_cast<uint32_t>(maxBand);
    if (band > h) band = h;
    // Uninitialised: each band is written whole before it is read.
    std::unique_ptr<uint32_t[]> raster(new uint32_t[static_cast<std::size_t>(w) * band]);
    for (uint32_t y0 = 0; y0 < h; y0 += band) {
        const uint32_t n = h - y0 < band ? h - y0 : band;
        rgba.img.row_offset = static_cast<int>(y0);
        rgba.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba.img, raster.get(), w, n)) return SPI_BROKEN_DATA;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t* s = raster.get() + static_cast<std::size_t>(i) * w;
            uint8_t* d = bmp.Row(y0 + i);
            for (uint32_t x = 0; x < w; ++x, d += 3) {
                const uint32_t p = s[x];
                const unsigned a = TIFFGetA(p);
                // The RGBA interface returns premultiplied colours.
                d[0] = PremultipliedOverWhite(TIFFGetB(p), a);
                d[1] = PremultipliedOverWhite(TIFFGetG(p), a);
                d[2] = PremultipliedOverWhite(TIFFGetR(p), a);
            }
        }
    }
    return bmp.Hand(info, bits);
}

int ReadInfo(const uint8_t* data, std::size_t size, spi_picture_info* out) {
    Tiff t;
    if (!t.Open(data, size)) return SPI_BROKEN_DATA;
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &h))
        return SPI_BROKEN_DATA;
    uint16_t bitsPerSample = 1, samples = 1, unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    std::memset(out, 0, sizeof *out);
    out->width = static_cast<int32_t>(w > 0x7FFFFFFF ? 0 : w);
    out->height = static_cast<int32_t>(h > 0x7FFFFFFF ? 0 : h);
    const long depth = static_cast<long>(bitsPerSample) * samples;  // both fields are the file's own
    out->colour_depth = static_cast<int16_t>(depth <= 0x7FFF ? depth : 0);
    float xRes = 0, yRes = 0;
    if (TIFFGetField(t.tif, TIFFTAG_XRESOLUTION, &xRes) && TIFFGetField(t.tif, TIFFTAG_YRESOLUTION, &yRes)) {
        const double toInch = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
        out->x_density = DotsPerInch(xRes * toInch / 0.0254);
        out->y_density = DotsPerInch(yRes * toInch / 0.0254);
    }
    return SPI_OK;
}

}  // namespace

SPI_DEFINE_DECODER_ENTRY_POINTS(IsTiff, 4)
