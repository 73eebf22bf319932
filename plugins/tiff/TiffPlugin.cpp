// TIFF plug-in over libtiff: the first page through the RGBA image
// interface, as a 24-bit bitmap (alpha over white). libtiff's errors and
// warnings go to handlers of this open only, never to the terminal.
#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>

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
    std::vector<uint32_t> raster(static_cast<std::size_t>(w) * band);
    for (uint32_t y0 = 0; y0 < h; y0 += band) {
        const uint32_t n = h - y0 < band ? h - y0 : band;
        rgba.img.row_offset = static_cast<int>(y0);
        rgba.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba.img, raster.data(), w, n)) return SPI_BROKEN_DATA;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t* s = raster.data() + static_cast<std::size_t>(i) * w;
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
