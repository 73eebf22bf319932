// SPDX-License-Identifier: MIT
// Decodes a JPEG straight into the two small images a run keeps of it: the
// 64x64 working image of its signature and its 116x116 thumbnail cell. The
// pixels are those Resample and DrawThumbnail take from the full image.
// Single scans up to a few megapixels, and progressions of many times the
// pixels kept, are read as coefficients (the entropy decoding that no exact
// decode can skip) and only the sampled pixels are reconstructed
// (SampledReconstruct.h); large single scans and small progressions are
// decoded row by row and only the sampled rows are looked at.
#pragma once

#include <string>
#include <vector>

#include "engine/SampledReconstruct.h"
#include "imageio/ImageTool.h"
#include "imageio/JpegCoefficients.h"

namespace tessara {

class SampledJpegDecoder : public JpegRowSink, public JpegCoefficientSink {
public:
    // Which pictures are rebuilt from their coefficients: those that rebuild
    // faster than they decode row by row (the default, Accepts), every one
    // that can be, or none.
    enum class Route { Auto, Coefficients, Rows };

    SampledJpegDecoder();

    // Decodes path; fills work (64x64) and, when withThumbnail, the cell.
    // 1 on success, 0 when the file does not decode.
    int Decode(const std::string& path, PixelImage& work, bool withThumbnail, const DecodeLimits& limits = {});
    // The same from an open stream, at its current position.
    int Decode(std::FILE* file, PixelImage& work, bool withThumbnail, const DecodeLimits& limits = {});

    const PixelImage& Cell() const { return m_cell; }
    // The picture's size in pixels, as its header gave it.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int ThumbXoff() const { return m_xoff; }
    int ThumbYoff() const { return m_yoff; }

    // For tests and benchmarks.
    void SetRoute(Route route) { m_route = route; }
    // Whether the last picture was rebuilt from its coefficients.
    bool LastFromCoefficients() const { return m_lastFromCoefficients; }

    bool Begin(int width, int height) override;
    void Row(int y, const std::uint8_t* bgr) override;
    int NextRow(int y) const override;
    bool Accepts(const jpeg_decompress_struct& cinfo) override;
    bool Take(jpeg_decompress_struct& cinfo, jvirt_barray_control** arrays) override;

private:
    PixelImage* m_work = nullptr;
    PixelImage m_cell;
    bool m_withThumbnail = false;
    Route m_route = Route::Auto;
    bool m_lastFromCoefficients = false;
    int m_width = 0, m_height = 0;
    int m_xoff = 0, m_yoff = 0, m_tw = 0, m_th = 0;
    int m_nextWorkRow = 0, m_nextThumbRow = 0;
    std::vector<int> m_workCols, m_thumbCols, m_workRows, m_thumbRows;
    SampleScratch m_scratch;
};

}  // namespace tessara
