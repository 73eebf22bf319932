// SPDX-License-Identifier: MIT
#include "similar/ToolThumbnail.h"

#include <algorithm>

#include "engine/SampledDecode.h"

namespace tessara {

// Turns image files into compressed thumbnail cells, singly or for a list with JPEGs decoded in
// advance. JPEGs go through the sampled decoder, which yields the cell itself; other files are
// decoded by the image tool and encoded from the whole picture. The look-ahead class queues one
// job per JPEG in file order and hands the results out through Take, whose index must rise. It
// keeps a reference to the file list, which must outlive it.
CToolThumbnailer::CToolThumbnailer(CImageTool& tool) : m_tool(tool), m_sampled(std::make_unique<SampledJpegDecoder>()) {
    m_work.Allocate(1, 1, 0);  // the sampled decoder's working image; only the cell is used
}

CToolThumbnailer::~CToolThumbnailer() = default;

int CToolThumbnailer::Make(const std::string& path, ThumbnailStore::Encoded& out) {
    if (CUtility::IsJpegFile(path)) {
        if (m_sampled->Decode(path, m_work, true) != 1) return 0;
        out = ThumbnailStore::EncodeCell(m_sampled->Cell(), m_sampled->ThumbXoff(), m_sampled->ThumbYoff());
        return 1;
    }
    if (m_tool.DecodePlugin(path, m_decoded) != 1) return 0;
    out = ThumbnailStore::Encode(m_decoded);
    m_decoded.Release();
    return 1;
}

CAheadThumbnailer::CAheadThumbnailer(const std::vector<std::string>& files, int ahead)
    : m_files(files), m_ahead(static_cast<std::size_t>(ahead < 1 ? 1 : ahead)) {}

CAheadThumbnailer::~CAheadThumbnailer() {
    for (Job& job : m_jobs) job.result.wait();
}

void CAheadThumbnailer::StartUpTo(std::size_t end) {
    end = std::min(end, m_files.size());
    for (; m_next < end; ++m_next) {
        const std::string& path = m_files[m_next];
        if (!CUtility::IsJpegFile(path)) continue;  // made when taken
        // Path, decoder and working image belong to the job alone, so jobs running side by side
        // share nothing.
        m_jobs.push_back({m_next, std::async(std::launch::async, [path] {
                              SampledJpegDecoder decoder;
                              PixelImage work;
                              work.Allocate(1, 1, 0);
                              std::pair<int, ThumbnailStore::Encoded> out{0, {}};
                              if (decoder.Decode(path, work, true) == 1) {
                                  out.first = 1;
                                  out.second = ThumbnailStore::EncodeCell(decoder.Cell(), decoder.ThumbXoff(),
                                                                          decoder.ThumbYoff());
                              }
                              return out;
                          })});
    }
}

int CAheadThumbnailer::Take(std::size_t k, ThumbnailStore::Encoded& out) {
    if (k >= m_files.size()) return 0;
    if (m_next <= k) m_next = k;  // files passed over need no job
    // The jobs of skipped files are waited for and dropped, which brings job k, if there is one,
    // to the front.
    while (!m_jobs.empty() && m_jobs.front().k < k) {
        m_jobs.front().result.wait();
        m_jobs.pop_front();
    }
    // The end is exclusive: k = 10 with four ahead looks at files 10 to 13. Once 10 is taken, the
    // second call adds file 14.
    StartUpTo(k + m_ahead);
    if (!m_jobs.empty() && m_jobs.front().k == k) {
        auto [ok, cell] = m_jobs.front().result.get();
        m_jobs.pop_front();
        StartUpTo(k + 1 + m_ahead);
        out = std::move(cell);
        return ok;
    }
    // Reached when k has no job, as for a file that is not a JPEG.
    if (!m_others) {
        m_tool = std::make_unique<CImageTool>();
        m_others = std::make_unique<CToolThumbnailer>(*m_tool);
    }
    return m_others->Make(m_files[k], out);
}

}  // namespace tessara
