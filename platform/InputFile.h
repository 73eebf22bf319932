// SPDX-License-Identifier: MIT
// Opening a file that the program reads as input (a picture, an Exif source).
#pragma once

#include <sys/stat.h>

#include <string>

namespace tessara {

// Opens path for reading without ever blocking: O_NONBLOCK | O_NOCTTY |
// O_CLOEXEC, then fstat; only a regular file is kept (a FIFO, device or
// folder is closed again and refused with errno EINVAL). A path longer than
// PATH_MAX is opened folder by folder with openat. Returns the descriptor, or
// -1 with errno set; *st (when given) receives the file's status.
int OpenInputFile(const std::string& path, struct stat* st = nullptr);

// Whether OpenInputFile would open path (the descriptor is closed again).
bool CanReadInputFile(const std::string& path);

}  // namespace tessara
