// SPDX-License-Identifier: MIT
// ".pxl" reader; a list that loads must write back to a file that loads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "database/PxlFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> paths;
    const auto result = tessara::ParsePxl(std::string_view(reinterpret_cast<const char*>(data), size), paths);
    if (result != tessara::kArchiveOk && result != tessara::kArchiveEndOfFile) __builtin_trap();
    std::vector<std::string> again;
    if (tessara::ParsePxl(tessara::SerializePxl(paths), again) != tessara::kArchiveOk || again != paths) __builtin_trap();
    return 0;
}
