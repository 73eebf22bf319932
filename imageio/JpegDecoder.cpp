// JPEG decoding with libjpeg-turbo's libjpeg API: the whole image, default
// accurate settings (islow IDCT, fancy upsampling, no scaling), straight into
// the padded top-down BGR buffer.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imageio/ImageTool.h"

namespace tessara {
namespace {

// A hostile progressive file can hold thousands of scans, each of which costs
// a pass over the whole coefficient buffer.
constexpr int kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool damaged;
};

[[noreturn]] void OnErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void OnEmitMessage(j_common_ptr cinfo, int level) {
    // Warnings (level -1) that mean lost or damaged picture data (a truncated
    // file, a broken entropy-coded segment) make the file count as damaged.
    // Others, such as extraneous bytes before a marker, are tolerated.
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        reinterpret_cast<ErrorManager*>(cinfo->err)->damaged = true;
        break;
    default:
        break;
    }
}

void OnOutputMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }
}

inline std::uint8_t Mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

}  // namespace

int CImageTool::DecodeJpeg(const std::string& path, PixelImage& image) {
    image.ReleaseHandles();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnErrorExit;
    err.pub.emit_message = OnEmitMessage;
    err.pub.output_message = OnOutputMessage;
    err.damaged = false;
    progress.progress_monitor = OnProgress;

    // Volatile: they change between setjmp and a possible longjmp.
    std::uint8_t* volatile buffer = nullptr;
    unsigned char* volatile cmykRow = nullptr;

    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        std::free(buffer);
        std::free(cmykRow);
        return 0;
    }

    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    const int channels = cinfo.num_components;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (channels == 1) {
        cinfo.out_color_space = JCS_EXT_BGR;
    } else if (channels == 3) {
        cinfo.out_color_space = JCS_EXT_BGR;
    } else if (channels == 4 && cmyk) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return 0;
    }

    const long long w = cinfo.image_width, h = cinfo.image_height;
    if (w <= 0 || h <= 0 || w * h > kMaxDecodePixels) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return 0;
    }

    const long long rowBytes = w * 3;
    const long long padding = (rowBytes + 3) / 4 * 4 - rowBytes;
    const long long size = (rowBytes + padding) * h;
    std::free(image.data);
    image.data = nullptr;
    image.size = 0;
    buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (!buffer) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return 0;
    }

    jpeg_start_decompress(&cinfo);
    const std::size_t stride = static_cast<std::size_t>(rowBytes + padding);
    if (cmyk) cmykRow = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * 4));
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* row = buffer + stride * cinfo.output_scanline;
        if (!cmyk) {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&cinfo, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = {cmykRow};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (long long x = 0; x < w; ++x) {
            unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            // Adobe files store inverted CMYK: the stored values are 255 - ink.
            row[3 * x] = Mul255(y, k);
            row[3 * x + 1] = Mul255(m, k);
            row[3 * x + 2] = Mul255(c, k);
        }
    }
    jpeg_finish_decompress(&cinfo);
    const bool damaged = err.damaged;
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    std::free(cmykRow);
    if (damaged) {
        std::free(buffer);
        return 0;
    }
    // Row padding bytes are left as zero.
    for (long long y = 0; y < h && padding > 0; ++y)
        std::memset(buffer + stride * static_cast<std::size_t>(y) + rowBytes, 0, static_cast<std::size_t>(padding));

    image.data = buffer;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.size = static_cast<int>(size);
    image.bits = 24;
    image.pad = static_cast<int>(padding);
    return 1;
}

}  // namespace tessara
