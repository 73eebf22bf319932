// SPDX-License-Identifier: MIT
// Thumbnail cells of the tool windows' lists, made from a file: JPEGs are
// decoded straight into the cell (only the sampled rows are looked at),
// other formats through the image tool and DrawThumbnail. The cell is kept
// compressed (ThumbnailStore).
#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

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

// The thumbnails of a list of files taken in order on one thread (a search
// worker), JPEGs made a few files ahead on threads of their own, other
// formats when they are taken, with an image tool of this object's own.
class CAheadThumbnailer {
public:
    // ahead: how many JPEGs may be in the making at once (at least 1).
    CAheadThumbnailer(const std::vector<std::string>& files, int ahead);
    ~CAheadThumbnailer();  // waits for the thumbnails still being made
    CAheadThumbnailer(const CAheadThumbnailer&) = delete;
    CAheadThumbnailer& operator=(const CAheadThumbnailer&) = delete;

    // File k's thumbnail, k rising from call to call; 1 when it decodes.
    int Take(std::size_t k, ThumbnailStore::Encoded& out);

private:
    struct Job {
        std::size_t k;
        std::future<std::pair<int, ThumbnailStore::Encoded>> result;
    };
    void StartUpTo(std::size_t end);

    const std::vector<std::string>& m_files;
    std::size_t m_ahead;
    std::size_t m_next = 0;  // the next file to look at for a job
    std::deque<Job> m_jobs;
    std::unique_ptr<CImageTool> m_tool;  // made on first use
    std::unique_ptr<CToolThumbnailer> m_others;
};

}  // namespace tessara
