// SPDX-License-Identifier: MIT
#include "engine/SampledDecode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "engine/SampledReconstruct.h"
#include "imageio/Thumbnail.h"

namespace tessara {

// The cell is allocated once and redrawn for each picture, so a Decode without a thumbnail leaves
// the previous cell's pixels in place.
SampledJpegDecoder::SampledJpegDecoder() { m_cell.Allocate(kThumbSize, kThumbSize, 0); }

int SampledJpegDecoder::Decode(const std::string& path, PixelImage& work, bool withThumbnail,
                               const DecodeLimits& limits) {
    std::vector<char> buffer(kJpegStreamBuffer);
    CInputFile file(path, buffer);
    return file.Stream() ? Decode(file.Stream(), work, withThumbnail, limits) : 0;
}

int SampledJpegDecoder::Decode(std::FILE* file, PixelImage& work, bool withThumbnail, const DecodeLimits& limits) {
    m_work = &work;
    m_withThumbnail = withThumbnail;
    m_lastFromCoefficients = false;
    return m_route != Route::Rows ? DecodeJpegSampled(file, *this, *this, limits) : DecodeJpegRows(file, *this, limits);
}

namespace {

// Source position k of n destination positions over a picture of size pixels.
void NearestPositions(std::vector<int>& positions, int n, int size) {
    positions.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int k = 0; k < n; ++k)
        positions[static_cast<std::size_t>(k)] = static_cast<int>(static_cast<long long>(k) * size / n);
}

}  // namespace

bool SampledJpegDecoder::Begin(int width, int height) {
    m_width = width;
    m_height = height;
    m_nextWorkRow = 0;
    m_nextThumbRow = 0;
    NearestPositions(m_workCols, m_work->width, width);
    NearestPositions(m_workRows, m_work->height, height);
    if (m_withThumbnail) {
        ThumbnailMargins(width, height, m_xoff, m_yoff);
        m_tw = 113 - 2 * m_xoff;
        m_th = 113 - 2 * m_yoff;
        DrawThumbnailFrame(m_cell);
        NearestPositions(m_thumbCols, m_tw, width);
        NearestPositions(m_thumbRows, m_th, height);
    }
    return true;
}

void SampledJpegDecoder::Row(int y, const std::uint8_t* bgr) {
    PixelImage& work = *m_work;
    const int w = work.width, h = work.height;
    // Every destination row whose source row is y (several when the source is short).
    while (m_nextWorkRow < h && m_workRows[static_cast<std::size_t>(m_nextWorkRow)] == y) {
        std::uint8_t* dst = work.data + static_cast<std::size_t>(m_nextWorkRow) * (w * 3 + work.pad);
        for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, bgr + 3 * m_workCols[static_cast<std::size_t>(x)], 3);
        ++m_nextWorkRow;
    }
    if (!m_withThumbnail) return;
    while (m_nextThumbRow < m_th && m_thumbRows[static_cast<std::size_t>(m_nextThumbRow)] == y) {
        std::uint8_t* dst = m_cell.data + static_cast<std::size_t>(m_yoff + 1 + m_nextThumbRow) * (kThumbSize * 3) +
                            3 * (m_xoff + 1);
        for (int c = 0; c < m_tw; ++c) std::memcpy(dst + 3 * c, bgr + 3 * m_thumbCols[static_cast<std::size_t>(c)], 3);
        ++m_nextThumbRow;
    }
}

int SampledJpegDecoder::NextRow(int) const {
    int next = m_height;
    if (m_nextWorkRow < m_work->height) next = m_workRows[static_cast<std::size_t>(m_nextWorkRow)];
    if (m_withThumbnail && m_nextThumbRow < m_th)
        next = std::min(next, m_thumbRows[static_cast<std::size_t>(m_nextThumbRow)]);
    return next;
}

namespace {
// The largest single scan rebuilt from its coefficients (about 12 MB of them in 4:2:0).
constexpr long long kMaxSingleScanPixels = 4LL << 20;
}  // namespace

bool SampledJpegDecoder::Accepts(const jpeg_decompress_struct& cinfo) {
    if (m_route == Route::Auto) {
        // A single scan of many more rows of MCUs than rows kept decodes
        // faster row by row: its skipped rows cost only their entropy decoding,
        // and its coefficients would fill much memory. Measured on baseline
        // 4:2:0 photographs: from 8,000 pixels (a tenth of the pixels kept
        // with a thumbnail) to 1.2 megapixels the coefficients win, from 13
        // megapixels on the rows. Several scans: a picture of a few times the
        // pixels kept decodes faster with the library's vector code, near 20
        // to 30 pixels for every pixel kept (measured with an earlier, slower
        // rebuild).
        const long long pixels = static_cast<long long>(cinfo.image_width) * cinfo.image_height;
        if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo))) {
            const long long kept =
                static_cast<long long>(m_work->width) * m_work->height + (m_withThumbnail ? 113LL * 113 : 0);
            if (pixels < 32 * kept) return false;
        } else {
            const long long mcuRows = (static_cast<long long>(cinfo.image_height) + 8 * cinfo.max_v_samp_factor - 1) /
                                        (8 * cinfo.max_v_samp_factor);
            if (pixels > kMaxSingleScanPixels || mcuRows > 2LL * m_work->height) return false;
        }
    }
    return SampledLayoutSupported(cinfo);
}

bool SampledJpegDecoder::Take(jpeg_decompress_struct& cinfo, jvirt_barray_control** arrays) {
    PixelImage& work = *m_work;
    SampleGrid grids[2];
    grids[0].rows = m_workRows.data();
    grids[0].rowCount = work.height;
    grids[0].cols = m_workCols.data();
    grids[0].colCount = work.width;
    grids[0].dst = work.data;
    grids[0].stride = static_cast<std::size_t>(work.width) * 3 + static_cast<std::size_t>(work.pad);
    int count = 1;
    if (m_withThumbnail && m_tw > 0 && m_th > 0) {
        grids[1].rows = m_thumbRows.data();
        grids[1].rowCount = m_th;
        grids[1].cols = m_thumbCols.data();
        grids[1].colCount = m_tw;
        grids[1].dst = m_cell.data + static_cast<std::size_t>(m_yoff + 1) * (kThumbSize * 3) + 3 * (m_xoff + 1);
        grids[1].stride = kThumbSize * 3;
        count = 2;
    }
    m_lastFromCoefficients = ReconstructSamples(cinfo, arrays, grids, count, m_scratch);
    return m_lastFromCoefficients;
}

}  // namespace tessara
