// SPDX-License-Identifier: MIT
// The search database file (".pxd"): the folder list with subfolder flags.
//
//   int32 count, then count records of: string path, int32 subfolders
//
// (little-endian; strings as in database/Archive.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/Archive.h"
#include "database/SearchFolder.h"

namespace tessara {

std::string SerializePxd(const std::vector<CSearchFolder>& folders);

// Empties folders, then appends each record read completely. A count of 0 or
// less gives an empty list. kArchiveEndOfFile when the data end early: the
// records read before stay in folders. kArchiveNotOurs when bytes follow
// the last record.
ArchiveResult ParsePxd(std::string_view bytes, std::vector<CSearchFolder>& folders);

// A file that cannot be opened gives kArchiveOpenFailed, one larger than
// kMaxDataFileBytes kArchiveNotOurs; both leave folders as they were;
// otherwise as ParsePxd.
ArchiveResult LoadPxd(const std::string& path, std::vector<CSearchFolder>& folders);

// Writes through a temporary file renamed over path: on kArchiveWriteFailed
// the previous file is unchanged.
ArchiveResult SavePxd(const std::string& path, const std::vector<CSearchFolder>& folders);

}  // namespace tessara
