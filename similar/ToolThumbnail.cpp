#include "similar/ToolThumbnail.h"

#include "engine/SampledDecode.h"

namespace tessara {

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

}  // namespace tessara
