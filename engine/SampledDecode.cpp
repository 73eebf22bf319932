// SPDX-License-Identifier: MIT
#include "engine/SampledDecode.h"

#include <cstring>

#include "imageio/Thumbnail.h"

namespace tessara {

SampledJpegDecoder::SampledJpegDecoder() { m_cell.Allocate(kThumbSize, kThumbSize, 0); }

int SampledJpegDecoder::Decode(const std::string& path, PixelImage& work, bool withThumbnail,
                               const DecodeLimits& limits) {
    m_work = &work;
    m_withThumbnail = withThumbnail;
    return DecodeJpegRows(path, *this, limits);
}

int SampledJpegDecoder::Decode(std::FILE* file, PixelImage& work, bool withThumbnail, const DecodeLimits& limits) {
    m_work = &work;
    m_withThumbnail = withThumbnail;
    return DecodeJpegRows(file, *this, limits);
}

bool SampledJpegDecoder::Begin(int width, int height) {
    m_width = width;
    m_height = height;
    m_nextWorkRow = 0;
    m_nextThumbRow = 0;
    const int w = m_work->width;
    m_workCols.resize(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) m_workCols[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * width / w);
    if (m_withThumbnail) {
        ThumbnailMargins(width, height, m_xoff, m_yoff);
        m_tw = 113 - 2 * m_xoff;
        m_th = 113 - 2 * m_yoff;
        DrawThumbnailFrame(m_cell);
        m_thumbCols.resize(static_cast<std::size_t>(m_tw > 0 ? m_tw : 0));
        for (int c = 0; c < m_tw; ++c)
            m_thumbCols[static_cast<std::size_t>(c)] = static_cast<int>(static_cast<long long>(c) * width / m_tw);
    }
    return true;
}

void SampledJpegDecoder::Row(int y, const std::uint8_t* bgr) {
    PixelImage& work = *m_work;
    const int w = work.width, h = work.height;
    // Every destination row whose source row is y (several when the source is short).
    while (m_nextWorkRow < h && static_cast<long long>(m_nextWorkRow) * m_height / h == y) {
        std::uint8_t* dst = work.data + static_cast<std::size_t>(m_nextWorkRow) * (w * 3 + work.pad);
        for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, bgr + 3 * m_workCols[static_cast<std::size_t>(x)], 3);
        ++m_nextWorkRow;
    }
    if (!m_withThumbnail) return;
    while (m_nextThumbRow < m_th && static_cast<long long>(m_nextThumbRow) * m_height / m_th == y) {
        std::uint8_t* dst = m_cell.data + static_cast<std::size_t>(m_yoff + 1 + m_nextThumbRow) * (kThumbSize * 3) +
                            3 * (m_xoff + 1);
        for (int c = 0; c < m_tw; ++c) std::memcpy(dst + 3 * c, bgr + 3 * m_thumbCols[static_cast<std::size_t>(c)], 3);
        ++m_nextThumbRow;
    }
}

}  // namespace tessara
