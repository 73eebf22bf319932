// SPDX-License-Identifier: MIT
#include "shell/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/InputFile.h"

namespace tessara {
namespace {

bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The process's file mode mask, read without changing it (umask() would,
// for every thread, for a moment).
mode_t CurrentUmask() {
    std::FILE* f = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (!f) return mask;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(f);
    return mask;
}

// The file a chain of symbolic links ends at, also when that file does not
// exist yet; path itself when it is no link. False for a loop.
bool FinalTarget(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat lst {};
        if (::lstat(target.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return true;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size() - 1);
        if (n <= 0) return false;
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        if (link.front() == '/') {
            target = link;
        } else {
            const std::size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
    }
    return false;
}

// A file the user may not change: one the effective user lacks write
// permission for, and, since root passes every permission check, one whose
// mode grants write permission to nobody.
bool IsReadOnly(const std::string& path, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    struct stat st {};
    const int fd = OpenInputFile(path, &st);
    if (fd < 0) return false;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxDataFileBytes) {
        ::close(fd);
        errno = EFBIG;
        return false;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
        // A file that grows while it is read.
        if (out.size() > kMaxDataFileBytes) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (ok) bytes = std::move(out);
    return ok;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    std::string target;
    if (!FinalTarget(path, target)) return false;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || IsReadOnly(target, st))) return false;

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    temp = name.data();

    bool ok = true;
    if (exists) {
        // The owner stays where that is permitted (root saving a user's
        // file); set before the mode, as a change of owner clears set-id bits.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0) {}
        }
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    } else {
        ok = ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    }
    ok = ok && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name itself reaches the disk with the folder.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace tessara
