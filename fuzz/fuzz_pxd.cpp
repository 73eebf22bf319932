// SPDX-License-Identifier: MIT
// ".pxd" reader; a file that loads must write back to a file that loads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "database/PxdFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<tessara::CSearchFolder> folders;
    const auto result = tessara::ParsePxd(std::string_view(reinterpret_cast<const char*>(data), size), folders);
    if (result != tessara::kArchiveOk && result != tessara::kArchiveEndOfFile && result != tessara::kArchiveNotOurs)
        __builtin_trap();
    std::vector<tessara::CSearchFolder> again;
    if (tessara::ParsePxd(tessara::SerializePxd(folders), again) != tessara::kArchiveOk) __builtin_trap();
    if (again.size() != folders.size()) __builtin_trap();
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (again[i].path != folders[i].path || again[i].subfolders != folders[i].subfolders) __builtin_trap();
    return 0;
}
