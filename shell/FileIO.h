// Whole-file reads and replacing writes for the program's small data files.
#pragma once

#include <string>

namespace tessara {

// Reads a regular file whole into bytes; false when it cannot be opened or read.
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
