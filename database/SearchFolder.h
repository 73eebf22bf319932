// SPDX-License-Identifier: MIT
// A registered or favourite search folder.
#pragma once

#include <cstdint>
#include <string>

namespace tessara {

struct CSearchFolder {
    std::string path;             // absolute folder path
    std::int32_t subfolders = 0;  // 1 = the walk descends into subfolders
};

}  // namespace tessara
