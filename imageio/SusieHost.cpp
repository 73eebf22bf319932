#include "imageio/SusieHost.h"

namespace tessara {

int CSusieHost::LoadPlugins(const std::string&) { return 0; }

int CSusieHost::LoadPicture(const char* path, spi_hlocal* info, spi_hlocal* bits, spi_picture_info*) {
    if (!path || !info || !bits) return 8;
    return 2;
}

}  // namespace tessara
