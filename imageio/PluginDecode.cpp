#include "imageio/ImageTool.h"
#include "imageio/SusieHost.h"

namespace tessara {

int CImageTool::DecodePlugin(const std::string& path, PixelImage& image) {
    image.ReleaseHandles();
    spi_hlocal info = nullptr;
    spi_hlocal bits = nullptr;
    if (m_host->LoadPicture(path.c_str(), &info, &bits, &image.pictureInfo) != 0) return 0;
    spi_local_free(info);
    spi_local_free(bits);
    return 0;
}

}  // namespace tessara
