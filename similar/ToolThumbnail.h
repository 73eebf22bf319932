// Thumbnail cells of the tool windows' lists, made from a file: JPEGs are
// decoded straight into the cell (only the sampled rows are looked at),
// other formats through the image tool and DrawThumbnail. The cell is kept
// compressed (ThumbnailStore).
#pragma once

#include <memory>
#include <string>

#include "engine/ThumbnailStore.h"
#include "imageio/ImageTool.h"

namespace tessara {

class SampledJpegDecoder;

class CToolThumbnailer {
public:
    explicit CToolThumbnailer(CImageTool& tool);
    ~CToolThumbnailer();

    // 1 and the compressed cell when the file decodes, else 0.
    int Make(const std::string& path, ThumbnailStore::Encoded& out);

private:
    CImageTool& m_tool;
    std::unique_ptr<SampledJpegDecoder> m_sampled;
    PixelImage m_work;
    PixelImage m_decoded{100, 100, 24};
};

}  // namespace tessara
