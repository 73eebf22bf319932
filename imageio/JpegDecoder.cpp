// JPEG decoding with libjpeg-turbo's libjpeg API: the whole image, default
// accurate settings (islow IDCT, fancy upsampling, no scaling), straight into
// the padded top-down BGR buffer.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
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

// Decodes row by row into the sink. Every failure path ends here with 0.
int DecodeJpegRows(std::FILE* file, JpegRowSink& sink) {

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

    // Volatile: it changes between setjmp and a possible longjmp.
    unsigned char* volatile rowBuffer = nullptr;

    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(rowBuffer);
        return 0;
    }

    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    const int channels = cinfo.num_components;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const long long w = cinfo.image_width, h = cinfo.image_height;
    bool accepted = channels == 1 || channels == 3 || (channels == 4 && cmyk);
    accepted = accepted && w > 0 && h > 0 && w * h <= kMaxDecodePixels;
    if (!accepted || !sink.Begin(static_cast<int>(w), static_cast<int>(h))) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    rowBuffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * (cmyk ? 4 : 3)));
    if (!rowBuffer) std::longjmp(err.jump, 1);

    jpeg_start_decompress(&cinfo);
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        std::uint8_t* target = sink.RowBuffer(y);
        JSAMPROW rows[1] = {cmyk || !target ? rowBuffer : target};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (cmyk) {
            // Adobe files store inverted CMYK (255 - ink); others plain ink.
            unsigned char* px = rowBuffer;
            std::uint8_t* out = rowBuffer;
            for (long long x = 0; x < w; ++x, px += 4, out += 3) {
                unsigned c = px[0], m = px[1], yl = px[2], k = px[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yl = 255 - yl;
                    k = 255 - k;
                }
                const std::uint8_t b = Mul255(yl, k), g = Mul255(m, k), r = Mul255(c, k);
                out[0] = b;
                out[1] = g;
                out[2] = r;
            }
        }
        sink.Row(y, target && !cmyk ? target : rowBuffer);
    }
    jpeg_finish_decompress(&cinfo);
    const bool damaged = err.damaged;
    jpeg_destroy_decompress(&cinfo);
    std::free(rowBuffer);
    return damaged ? 0 : 1;
}

int DecodeJpegRows(const std::string& path, JpegRowSink& sink) {
    std::vector<char> buffer(kJpegStreamBuffer);
    CInputFile file(path, buffer);
    return file.Stream() ? DecodeJpegRows(file.Stream(), sink) : 0;
}

namespace {

// Decodes the whole image into a padded top-down buffer.
class BufferSink : public JpegRowSink {
public:
    bool Begin(int width, int height) override {
        m_width = width;
        m_height = height;
        const long long rowBytes = static_cast<long long>(width) * 3;
        m_pad = static_cast<int>((rowBytes + 3) / 4 * 4 - rowBytes);
        m_stride = static_cast<std::size_t>(rowBytes + m_pad);
        m_size = m_stride * static_cast<std::size_t>(height);
        m_data = static_cast<std::uint8_t*>(std::calloc(m_size, 1));
        return m_data != nullptr;
    }
    std::uint8_t* RowBuffer(int y) override { return m_data + m_stride * static_cast<std::size_t>(y); }
    void Row(int y, const std::uint8_t* bgr) override {
        std::uint8_t* dst = RowBuffer(y);
        if (bgr != dst) std::memcpy(dst, bgr, static_cast<std::size_t>(m_width) * 3);
    }
    ~BufferSink() override { std::free(m_data); }

    std::uint8_t* Take() { return std::exchange(m_data, nullptr); }

    int m_width = 0, m_height = 0, m_pad = 0;
    std::size_t m_stride = 0, m_size = 0;
    std::uint8_t* m_data = nullptr;
};

}  // namespace

int CImageTool::DecodeJpeg(const std::string& path, PixelImage& image) {
    image.ReleaseHandles();
    BufferSink sink;
    // The old pixels are freed only once the new image is known to decode.
    if (!DecodeJpegRows(path, sink)) {
        image.Release();
        return 0;
    }
    std::free(image.data);
    image.data = sink.Take();
    image.width = sink.m_width;
    image.height = sink.m_height;
    image.size = static_cast<int>(sink.m_size);
    image.bits = 24;
    image.pad = sink.m_pad;
    return 1;
}

}  // namespace tessara
