// Plug-in host (placeholder until the plug-in host lands: no plug-ins, every load fails).
#pragma once

#include <string>

#include "platform/spi.h"

namespace tessara {

class CSusieHost {
public:
    int LoadPlugins(const std::string& folder);
    // 0 success, 2 no plug-in decoded the file, 6 unreadable, 8 bad arguments.
    int LoadPicture(const char* path, spi_hlocal* info, spi_hlocal* bits, spi_picture_info* pictureInfo);
};

}  // namespace tessara
