// SPDX-License-Identifier: MIT
// The wizard's file list (".pxl"):
//
//   int32 n, then n records of: string path, 36 reserved zero bytes
//
// (little-endian; strings as in database/Archive.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/Archive.h"

namespace tessara {

constexpr std::size_t kPxlReservedBytes = 36;

std::string SerializePxl(const std::vector<std::string>& paths);

// Appends the path of each record read completely (reserved bytes ignored).
// A count of 0 or less appends nothing. kArchiveEndOfFile when the data end
// early: the paths of the complete records before stay appended.
ArchiveResult ParsePxl(std::string_view bytes, std::vector<std::string>& paths);

// kArchiveOpenFailed when the file cannot be opened; otherwise as ParsePxl.
ArchiveResult LoadPxl(const std::string& path, std::vector<std::string>& paths);

// Writes through a temporary file renamed over path: on kArchiveWriteFailed
// the previous file is unchanged.
ArchiveResult SavePxl(const std::string& path, const std::vector<std::string>& paths);

}  // namespace tessara
