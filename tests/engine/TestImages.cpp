// SPDX-License-Identifier: MIT
#include "tests/engine/TestImages.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tessara::test {

// Turns a colour function into test pictures, either a JPEG file through libjpeg or an image in
// memory, and moves whole files to and from byte vectors. The JPEG path asks the function for each
// pixel row by row, packs the colour into the channels of the wanted kind and passes libjpeg one
// scanline at a time. Recorder unpacks the untyped pointers of a worker message into a Message of
// its own, stores it and then runs the callback.
void WriteJpeg(const std::string& path, int w, int h, const PixelFn& pixel, int quality, JpegKind kind,
               const std::function<void(jpeg_compress_struct&)>& settings) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    const int comps = kind == JpegKind::Grey ? 1 : (kind == JpegKind::Cmyk ? 4 : 3);
    cinfo.input_components = comps;
    cinfo.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : (kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB);
    // The defaults depend on in_color_space and reset the quality, so this call sits between the
    // two.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (settings) settings(cinfo);
    // The scan script is built from the final components and colour space, so it has to follow the
    // caller's settings.
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * comps);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * comps;
            if (kind == JpegKind::Grey) {
                p[0] = c.r;
            } else if (kind == JpegKind::Cmyk) {
                // Inverted CMYK, as Adobe applications store it (255 - ink), so
                // that red = stored cyan x stored black / 255.
                const int k = std::max({c.r, c.g, c.b});
                // Red 200, green 100, blue 50 gives k = 200 and stores 255, 127, 63, 200. Black
                // has k = 0 and would divide by zero, so it stores four zeros.
                p[0] = static_cast<std::uint8_t>(k == 0 ? 0 : c.r * 255 / k);
                p[1] = static_cast<std::uint8_t>(k == 0 ? 0 : c.g * 255 / k);
                p[2] = static_cast<std::uint8_t>(k == 0 ? 0 : c.b * 255 / k);
                p[3] = static_cast<std::uint8_t>(k);
            } else {
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Finishing still writes to f, so the file is closed last.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

void WriteGreyJpeg(const std::string& path, int w, int h, std::uint8_t value) {
    WriteJpeg(path, w, h, [value](int, int) { return Rgb{value, value, value}; }, 100, JpegKind::Grey);
}

// A file that cannot be opened comes back empty, just like a file of no bytes.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

PixelImage MakeImage(int w, int h, const PixelFn& pixel) {
    PixelImage img;
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get 1 of padding, 4
    // pixels take 12 and get none.
    img.Allocate(w, h, (w * 3 + 3) / 4 * 4 - w * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            std::uint8_t* p = img.data + static_cast<std::size_t>(y) * (w * 3 + img.pad) + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return img;
}

long Recorder::Send(unsigned message, void* wParam, void* lParam) {
    Message m{message, 0, {}};
    // The two messages carry text and number in opposite parameters; another message keeps value 0
    // and an empty text.
    if (message == kMsgWorkerStatus) {
        m.text = *static_cast<std::string*>(wParam);
        m.value = *static_cast<int*>(lParam);
    } else if (message == kMsgWorkerProgress) {
        m.value = *static_cast<int*>(wParam);
        m.text = *static_cast<std::string*>(lParam);
    }
    // Stored before the callback runs, so the callback already finds it at the end of messages.
    messages.push_back(m);
    if (onMessage) onMessage(m);
    return 0;
}

}  // namespace tessara::test
