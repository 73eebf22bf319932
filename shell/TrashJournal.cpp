// SPDX-License-Identifier: MIT
#include "shell/TrashJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/Paths.h"
#include "shell/StringUtil.h"

namespace tessara {
namespace {

// Append puts this at the front of an empty journal. The leading '#' makes Read pass over it.
const char kHeader[] = "# tessara trash journal, format 1 (docs/trash-journal.md)\n";

// Reads errno, so it has to run before another call can change it.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Tabs separate the fields and a newline ends the record, so neither may stand raw in a path. The
// backslash is doubled to keep the escape reversible; all other bytes go out unchanged, whether or
// not they are UTF-8.
void AppendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Reverses AppendEscaped. A backslash at the end or before an unknown letter gives false, and out
// then holds only the part decoded so far.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string Checksum(const char* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The cast keeps bytes from 0x80 up from being sign-extended, which would change the sum where
    // char is signed.
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool ParseInt64(const std::string& text, std::int64_t& value) {
    long long v = 0;
    if (!ParseDecimal(text, INT64_MIN, INT64_MAX, v)) return false;
    value = v;
    return true;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    // Starts with one empty field, so empty fields are kept: "a", two tabs and "b" give three
    // fields, and an empty line gives one.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == separator) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

bool MakeFolders(const std::string& folder) {
    // Searching from 1 skips the leading slash. "/a/b" makes "/a" and then "/a/b"; the last round
    // finds no slash and takes the whole text.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Uses lstat, so a dangling link still counts as occupying its name.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The top of the mount that holds folder.
std::string MountTop(const std::string& start, dev_t device) {
    // Links are resolved first, because cutting off the last component gives the true parent only
    // on a real path. A folder that cannot be resolved is returned as given.
    char* real = ::realpath(start.c_str(), nullptr);
    if (!real) return start;
    std::string folder = real;
    std::free(real);
    while (folder != "/") {
        const std::string up = FolderOf(folder);
        struct stat st {};
        // A parent on another device means folder is the mount's top: with a disk mounted at
        // /media/disk, /media/disk/a/b climbs to /media/disk and stops.
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        folder = up;
    }
    return folder;
}

// The n-th name the trash tries for a file (n from 1): the name, then the
// number before the first dot, or at the end.
std::string TrashName(const std::string& name, int n) {
    if (n == 1) return name;
    const std::size_t dot = name.find('.');
    const std::string number = "." + std::to_string(n);
    // For n = 2, "a.tar.gz" becomes "a.2.tar.gz", "notes" becomes "notes.2" and ".conf" becomes
    // ".2.conf".
    return dot == std::string::npos ? name + number : name.substr(0, dot) + number + name.substr(dot);
}

}  // namespace

TrashJournal::~TrashJournal() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string TrashJournal::DefaultPath() { return GetStateHome() + "/tessara/trash-journal"; }

// Joins the UTC time down to nanoseconds with the process id, so two processes starting an action
// at the same instant still get different ids.
std::string TrashJournal::NewActionId() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::gmtime_r(&ts.tv_sec, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%09ldZ-%ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ts.tv_nsec, static_cast<long>(::getpid()));
    return text;
}

// Runs on each Append but opens only once; the descriptor then stays open until the destructor
// closes it.
bool TrashJournal::Open(std::string& error) {
    if (m_fd >= 0) return true;
    if (!MakeFolders(FolderOf(m_path))) {
        error = SystemError("cannot create the folder of " + m_path);
        return false;
    }
    // O_APPEND puts each write at the current end even when other processes add lines. Reading is
    // needed too, as Append looks at the last byte.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) error = SystemError("cannot open " + m_path);
    return m_fd >= 0;
}

// Writes one record of seven tab-separated fields (kind, id, time, size, modification time, path,
// trashed path) followed by a checksum. Read relies on this order and count, so both must change
// together.
bool TrashJournal::Append(const char* kind, const std::string& id, const TrashedFile& file, std::string& error) {
    if (!Open(error)) return false;
    std::string line = kind;
    line += '\t';
    AppendEscaped(line, id);
    line += '\t' + std::to_string(static_cast<long long>(std::time(nullptr))) + '\t' + std::to_string(file.size) + '\t' +
            std::to_string(file.mtimeNs) + '\t';
    AppendEscaped(line, file.path);
    line += '\t';
    AppendEscaped(line, file.trashed);
    // The sum covers the seven fields but not the tab before it, just as Read computes it. A
    // header or newline inserted later stands on its own line and leaves the sum valid.
    line += '\t' + Checksum(line.data(), line.size()) + '\n';

    // One writer at a time; a line that does not go out whole is taken back.
    if (::flock(m_fd, LOCK_EX) != 0) {
        error = SystemError("cannot lock " + m_path);
        return false;
    }
    // The size is taken under the lock, so it is where this record begins and where a failed write
    // is cut back to.
    struct stat st {};
    const bool known = ::fstat(m_fd, &st) == 0;
    char last = '\n';
    if (known && st.st_size == 0) line.insert(0, kHeader);
    // A line cut short by a crash is ended, so that it takes nothing of this one with it.
    else if (known && ::pread(m_fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.insert(0, "\n");
    // One write carries the whole text, and a short count is treated as failure.
    const bool ok = known && ::write(m_fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (!ok) {
        // The message is built before ftruncate, which may overwrite errno.
        error = SystemError("cannot write " + m_path);
        if (known && ::ftruncate(m_fd, st.st_size) != 0) error += " (its last line may be cut short)";
    }
    ::flock(m_fd, LOCK_UN);
    return ok;
}

bool TrashJournal::Trashed(const std::string& id, const TrashedFile& file, std::string& error) {
    return Append("trash", id, file, error);
}
bool TrashJournal::Restored(const std::string& id, const TrashedFile& file, std::string& error) {
    return Append("restore", id, file, error);
}
bool TrashJournal::Lost(const std::string& id, const TrashedFile& file, std::string& error) {
    return Append("lost", id, file, error);
}

// Append does not flush to disk, so records are sure to outlast a power cut only after this
// succeeds. With no journal opened there is nothing to flush, and the result is true.
bool TrashJournal::Sync(std::string& error) {
    if (m_fd < 0 || ::fsync(m_fd) == 0) return true;
    error = SystemError("cannot write " + m_path);
    return false;
}

// Rebuilds the actions by replaying the records in file order, so actions come in the order of
// their first "trash" record. A missing journal counts as an empty one. After a read error,
// actions keeps what was read before it.
bool TrashJournal::Read(std::vector<TrashAction>& actions, std::string& error) const {
    actions.clear();
    std::FILE* in = std::fopen(m_path.c_str(), "re");
    if (!in) {
        if (errno == ENOENT) return true;
        error = SystemError("cannot read " + m_path);
        return false;
    }
    std::map<std::string, std::size_t> byId;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    for (ssize_t n; (n = ::getline(&buffer, &capacity, in)) > 0;) {
        std::string line(buffer, static_cast<std::size_t>(n));
        // A line cut short has no newline; a comment or a damaged line is passed over.
        if (line.back() != '\n' || line[0] == '#') continue;
        line.pop_back();
        // Tabs inside the fields are escaped, so the last tab is the one before the checksum.
        const std::size_t tab = line.rfind('\t');
        if (tab == std::string::npos || line.substr(tab + 1) != Checksum(line.data(), tab)) continue;
        const std::vector<std::string> f = Split(line.substr(0, tab), '\t');
        TrashedFile file;
        std::string id;
        std::int64_t time = 0;
        // The field count is tested first because it guards the indexing after it.
        if (f.size() != 7 || !Unescape(f[1], id) || !ParseInt64(f[2], time) || !ParseInt64(f[3], file.size) ||
            !ParseInt64(f[4], file.mtimeNs) || !Unescape(f[5], file.path) || !Unescape(f[6], file.trashed))
            continue;
        auto it = byId.find(id);
        if (f[0] == "trash") {
            if (it == byId.end()) {
                // The map holds positions rather than pointers, since push_back may move the
                // actions.
                it = byId.emplace(id, actions.size()).first;
                actions.push_back(TrashAction{id, time, {}});
            }
            actions[it->second].files.push_back(file);
            continue;
        }
        // A "restore" or "lost" record has effect only after a "trash" record with the same id.
        if (it == byId.end() || (f[0] != "restore" && f[0] != "lost")) continue;
        // Path and trashed path must both match, as one action may hold the same path twice. A
        // later record overrides the state set by an earlier one.
        for (TrashedFile& t : actions[it->second].files)
            if (t.path == file.path && t.trashed == file.trashed)
                t.state = f[0] == "restore" ? TrashedFile::Restored : TrashedFile::Lost;
    }
    // getline ends the loop alike at end of file and on error; only ferror tells them apart, and
    // it must be asked before fclose.
    const bool failed = std::ferror(in) != 0;
    std::free(buffer);
    std::fclose(in);
    if (failed) error = "cannot read " + m_path;
    return !failed;
}

// A rename within one file system keeps device and inode, so the file is recognized by these and
// its former path only suggests where to look. Tries the home trash, then the two trash folders at
// the top of the mount; an empty result means it was not found.
std::string FindTrashedFile(const std::string& path, dev_t device, ino_t inode) {
    const std::string uid = std::to_string(::getuid());
    const std::string top = MountTop(FolderOf(path), device);
    const std::string name = FileNameOf(path);
    for (const std::string& trash :
         {GetDataHome() + "/Trash", JoinPath(top, ".Trash/" + uid), JoinPath(top, ".Trash-" + uid)}) {
        const std::string files = trash + "/files", info = trash + "/info";
        struct stat st {};
        // A trash on another device cannot hold this inode, so it is passed over.
        if (::stat(files.c_str(), &st) != 0 || st.st_dev != device) continue;
        auto matches = [&](const std::string& candidate) {
            struct stat c {};
            return ::lstat(candidate.c_str(), &c) == 0 && c.st_dev == device && c.st_ino == inode;
        };
        for (int n = 1; n < 1000000; ++n) {
            const std::string trashName = TrashName(name, n);
            const std::string candidate = files + "/" + trashName;
            if (matches(candidate)) return candidate;
            // The numbering ends at the first name free in both folders. A name whose file is gone
            // but whose .trashinfo remains does not end it, since higher numbers may have been
            // given out while it was taken.
            if (!Exists(candidate) && !Exists(info + "/" + trashName + ".trashinfo")) break;
        }
        // Under a name of another scheme.
        if (DIR* dir = ::opendir(files.c_str())) {
            std::string found;
            while (const dirent* d = ::readdir(dir)) {
                // The inode in the directory entry spares an lstat for each unrelated file;
                // matches then confirms the device as well.
                if (d->d_ino != inode) continue;
                const std::string candidate = files + "/" + d->d_name;
                if (matches(candidate)) {
                    found = candidate;
                    break;
                }
            }
            ::closedir(dir);
            if (!found.empty()) return found;
        }
    }
    return std::string();
}

namespace {

// Makes the folders of path that are gone, as mkdir -p does (mode 0777 less
// the umask); false, errno set, when one cannot be made or something that is
// no folder stands in the way.
bool MakeMissingFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    const std::string up = FolderOf(folder);
    // FolderOf returns "/" and "." unchanged, which ends the recursion.
    if (up != folder && !MakeMissingFolders(up)) return false;
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    // Made meanwhile by someone else: fine when it is a folder.
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Moves the file first and removes its .trashinfo last, so a failed move leaves the trash entry
// complete. Exists means the old path is occupied, and what stands there is left untouched.
PutBackResult PutBack(const std::string& trashed, const std::string& path, std::string& error) {
    // The folder it was in may have gone since.
    if (!MakeMissingFolders(FolderOf(path))) {
        error = std::strerror(errno);
        return PutBackResult::Failed;
    }
    // The kernel checks and renames in one step, so a file that appears at path in the meantime is
    // not overwritten.
    if (::renameat2(AT_FDCWD, trashed.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return PutBackResult::Exists;
        if (errno != EINVAL && errno != ENOSYS) {
            error = std::strerror(errno);
            return PutBackResult::Failed;
        }
        // A file system without the no-replace rename: a new link never replaces either.
        if (::link(trashed.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) return PutBackResult::Exists;
            error = std::strerror(errno);
            return PutBackResult::Failed;
        }
        ::unlink(trashed.c_str());
    }
    // trashed has the form trash/files/name, so two steps up give the trash folder: files/a.2.jpg
    // belongs to info/a.2.jpg.trashinfo.
    const std::string trash = FolderOf(FolderOf(trashed));
    ::unlink((trash + "/info/" + FileNameOf(trashed) + ".trashinfo").c_str());
    return PutBackResult::Done;
}

// Makes the path absolute so that a record holds whatever folder a later run starts in. Only
// leading "./" parts are dropped; ".." and links stay. In /home/u, "./a.jpg" gives /home/u/a.jpg.
std::string JournalPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return path;
    std::string out = cwd;
    std::free(cwd);
    std::string rest = path;
    while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
    // The root folder already ends in a slash, so none is added there.
    return out + (out.back() == '/' ? "" : "/") + rest;
}

}  // namespace tessara
