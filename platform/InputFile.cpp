// SPDX-License-Identifier: MIT
#include "platform/InputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tessara {
namespace {

// Opens input files for reading and keeps only regular ones. OpenInputFile tries the whole path
// first and falls back to OpenByComponents when the system calls it too long; either way fstat
// then checks the opened descriptor itself, not the path. CanReadInputFile is the same open
// followed by a close.
constexpr int kInputFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The same open, one component at a time below the root or the working folder.
int OpenByComponents(const std::string& path) {
    int dir = AT_FDCWD;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return -1;
        pos = 1;
    }
    for (;;) {
        while (pos < path.size() && path[pos] == '/') ++pos;
        const std::size_t slash = path.find('/', pos);
        const std::string name = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        std::size_t rest = slash;
        while (rest != std::string::npos && rest < path.size() && path[rest] == '/') ++rest;
        const bool last = slash == std::string::npos || rest >= path.size();
        // For "/a//b", "a" is opened as a folder handle below the root and "b", the last part,
        // with the reading flags.
        const int next = last ? ::openat(dir, name.empty() ? "." : name.c_str(), kInputFlags)
                              : ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int saved = errno;
        // The parent is no longer needed once the next part is open. AT_FDCWD is no real
        // descriptor and is not closed; close may change errno, hence the saved copy.
        if (dir != AT_FDCWD) ::close(dir);
        errno = saved;
        if (next < 0 || last) return next;
        dir = next;
        pos = rest;
    }
}

}  // namespace

int OpenInputFile(const std::string& path, struct stat* st) {
    int fd = ::open(path.c_str(), kInputFlags);
    // A single name that is too long gives the same error and fails again in the fallback.
    if (fd < 0 && errno == ENAMETOOLONG) fd = OpenByComponents(path);
    if (fd < 0) return -1;
    struct stat own {};
    struct stat& info = st ? *st : own;
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        // A successful fstat sets no errno, so the refusal of a non-regular file needs its own.
        const int saved = statted ? EINVAL : errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool CanReadInputFile(const std::string& path) {
    const int fd = OpenInputFile(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace tessara
