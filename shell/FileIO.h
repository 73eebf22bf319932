// SPDX-License-Identifier: MIT
// Whole-file reads and replacing writes for the program's small data files.
#pragma once

#include <cstdint>
#include <string>

namespace tessara {

// Largest file ReadWholeFile takes: far above any database, file list or
// favourites file, far below what a large file opened by mistake would cost.
constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t{256} << 20;

// Reads a regular file whole into bytes; false when it cannot be opened or
// read, or is larger than kMaxDataFileBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes bytes to a new file in the same folder and renames it over path, so
// that a failed or interrupted write leaves the previous file as it was. A
// symbolic link is followed (the file it names is replaced, in its own
// folder); an existing file's permission bits, and its owner where permitted,
// are kept. A file that is read-only (no write bit at all, or none for this
// user) or not a regular file is refused. False (and path untouched) on any
// error.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

}  // namespace tessara
