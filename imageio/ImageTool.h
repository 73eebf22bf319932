// SPDX-License-Identifier: MIT
// Image decoding front: JPEG through libjpeg-turbo, everything else through
// the plug-in host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imageio/DecodeBudget.h"
#include "imageio/PixelImage.h"

namespace tessara {

class CSusieHost;

// Largest image the decoders accept, in pixels (width x height). Larger
// images are treated as not decodable (decompression bombs).
constexpr long long kMaxDecodePixels = 200LL * 1000 * 1000;

class CUtility {
public:
    // 1 when the file's first two bytes are FF D8, else 0.
    static int IsJpegFile(const std::string& path);
    // The same test on a file's first bytes (n of them, n may be below 2).
    static int IsJpegHead(const unsigned char* head, std::size_t n);
};

// Receives a JPEG's rows, top to bottom, as blue-green-red bytes.
class JpegRowSink {
public:
    virtual ~JpegRowSink() = default;
    // The image's size; false refuses the image.
    virtual bool Begin(int width, int height) = 0;
    // Where row y may be decoded in place (width x 3 bytes), or null for a scratch row.
    virtual std::uint8_t* RowBuffer(int) { return nullptr; }
    // Bytes Begin allocates for a picture of that size (taken from the run's budget).
    virtual std::uint64_t Bytes(int, int) const { return 0; }
    virtual void Row(int y, const std::uint8_t* bgr) = 0;
    // The first row from y on that the sink reads (the height when none); the
    // rows before it are skipped: entropy-decoded, but not reconstructed.
    virtual int NextRow(int y) const { return y; }
};

// Decodes a whole JPEG file row by row with the library's default accurate
// settings: the same pixels DecodeJpeg gives, without holding the whole image.
// 1 on success, 0 when the file is missing, unreadable, damaged, over the size
// limit, larger than its data can describe, too costly, or the decode was
// cancelled. A file that lacks only its end marker decodes.
int DecodeJpegRows(const std::string& path, JpegRowSink& sink, const DecodeLimits& limits = {});
// The same from an open stream, at its current position; the caller closes it.
int DecodeJpegRows(std::FILE* file, JpegRowSink& sink, const DecodeLimits& limits = {});
// The picture size a JPEG file's header claims; false when the header cannot
// be read. For telling why a file was refused, not for decoding.
bool ReadJpegPictureSize(const std::string& path, long long& width, long long& height);
// A stream buffer that holds most files whole, for one read per file.
constexpr std::size_t kJpegStreamBuffer = 64 * 1024;

// A file opened for reading through a caller's stream buffer (kept for as
// long as the file is open); closed on destruction.
class CInputFile {
public:
    CInputFile(const std::string& path, std::vector<char>& buffer);
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // Null when the file cannot be opened.
    std::FILE* Stream() const { return m_file; }
    // IsJpegFile on the open file; leaves it at its start.
    bool IsJpeg();

private:
    std::FILE* m_file;
};

class CImageTool {
public:
    // Loads the plug-ins of the program's plug-in folders.
    CImageTool();
    // Loads the plug-ins of the given folders only (tests).
    explicit CImageTool(const std::vector<std::string>& pluginFolders);
    ~CImageTool();
    CImageTool(const CImageTool&) = delete;
    CImageTool& operator=(const CImageTool&) = delete;

    // 1 on success, 0 on failure (the image is left without valid pixels).
    int DecodeJpeg(const std::string& path, PixelImage& image);
    int DecodePlugin(const std::string& path, PixelImage& image);
    // IsJpegFile ? DecodeJpeg : DecodePlugin.
    int Decode(const std::string& path, PixelImage& image);

    CSusieHost& Host() { return *m_host; }

    // The cancel flag and budget every later decode of this tool obeys.
    void SetLimits(const DecodeLimits& limits);
    const DecodeLimits& Limits() const { return m_limits; }
    // Gives back the budget the last plug-in decode took (also done by the
    // next decode); call it once that image is released.
    void ReleaseBudget();

private:
    std::unique_ptr<CSusieHost> m_host;
    DecodeLimits m_limits;
    BudgetReservation m_pluginReservation;
};

}  // namespace tessara
