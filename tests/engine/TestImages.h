// SPDX-License-Identifier: MIT
// Small fixtures for the engine and decoder tests: JPEG files written with
// libjpeg, the shared temporary folders, and a recorder of worker messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imageio/PixelImage.h"
#include "platform/Messages.h"
#include "tests/support/TempDir.h"

struct jpeg_compress_struct;

namespace tessara::test {

struct Rgb {
    std::uint8_t r, g, b;
};

using PixelFn = std::function<Rgb(int x, int y)>;

enum class JpegKind { Colour, Grey, Cmyk, Progressive };

// Writes a JPEG of w x h; Grey writes one channel from the red value; Cmyk
// writes Adobe-style inverted CMYK of the colours. settings, when given, sets
// up the compressor further after the defaults and the quality.
void WriteJpeg(const std::string& path, int w, int h, const PixelFn& pixel, int quality = 100,
               JpegKind kind = JpegKind::Colour, const std::function<void(jpeg_compress_struct&)>& settings = {});
void WriteGreyJpeg(const std::string& path, int w, int h, std::uint8_t value);
std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A top-down 24-bit image filled by pixel.
PixelImage MakeImage(int w, int h, const PixelFn& pixel);

struct Message {
    unsigned message;
    int value;         // status, or percent
    std::string text;  // the text sent with it
};

// Records every worker message; optionally cancels after a given number of
// status-101 messages.
class Recorder : public MessageTarget {
public:
    long Send(unsigned message, void* wParam, void* lParam) override;

    std::vector<Message> messages;
    std::function<void(const Message&)> onMessage;
};

}  // namespace tessara::test
