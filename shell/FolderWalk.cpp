// SPDX-License-Identifier: MIT
#include "shell/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/Threads.h"

namespace tessara {
namespace {

// Open directories kept on the way down besides the walk's start: a deeper
// walk closes the shallower ones, and opens them again name by name from the
// start when it needs them.
constexpr std::size_t kHeldFolders = 16;

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// A freedesktop trash folder's name at the top of a mount: .Trash (which
// holds each user's .Trash/UID) or .Trash-N.
bool IsTopTrashName(const std::string& name) {
    if (name == ".Trash") return true;
    if (name.rfind(".Trash-", 0) != 0 || name.size() == 7) return false;
    return name.find_first_not_of("0123456789", 7) == std::string::npos;
}

// Whether the folder open at fd is the top of a mount (its parent is on
// another device, or it is its own parent).
bool IsMountTop(int fd, const FileId& id) {
    struct stat up {};
    if (::fstatat(fd, "..", &up, 0) != 0) return false;
    return up.st_dev != id.device || up.st_ino == id.inode;
}

bool Takes(const ExtensionFilter& filter, const std::string& path) {
    switch (filter.mode) {
    case FilterAll:
        return true;
    case FilterByExtension:
        return HasExtension(path, filter.extension);
    default:
        return !HasExtension(path, filter.excludedExtension);
    }
}

struct Entry {
    enum Kind { File, Folder };
    Kind kind;
    std::string text;  // a file's full path, a folder's name
    FileId id;         // files only
    struct stat st {};  // files only
};

// One folder on the way down.
struct Frame {
    std::string path;  // as listed: the parent's path and name
    std::string name;  // relative to the parent frame
    FileId id;
    int fd = -1;  // -1 while closed
    bool lost = false;  // could not be opened again: its other subfolders are passed over
    std::vector<Entry> entries;
    std::size_t next = 0;
};

class Walker {
public:
    Walker(std::vector<std::string>& list, std::vector<struct stat>* stats, const WalkOptions& options, FileIdSet& taken,
           FileIdSet& reported, WalkReport& report)
        : m_list(list), m_stats(stats), m_options(options), m_taken(taken), m_reported(reported), m_report(report) {}

    ~Walker() {
        for (Frame& f : m_stack)
            if (f.fd >= 0) ::close(f.fd);
    }

    void Run(const std::string& folder) {
        if (m_options.skipTrashAndThumbnails) {
            for (const std::string& p : {GetDataHome() + "/Trash", GetCacheHome() + "/thumbnails"}) {
                struct stat st {};
                if (::stat(p.c_str(), &st) == 0) m_passedOver.insert(IdOf(st));
            }
        }
        const int fd = ::open(folder.c_str(), kDirFlags);
        if (fd < 0) {
            Note(m_report.unreadableFolders, AT_FDCWD, folder.c_str(), folder);
            return;
        }
        Enter(fd, folder, folder);
        while (!m_stack.empty()) {
            Frame& top = m_stack.back();
            if (top.next == top.entries.size()) {
                Close(top);
                m_stack.pop_back();
                m_low = std::min(m_low, m_stack.size());
                continue;
            }
            Entry& e = top.entries[top.next++];
            if (e.kind == Entry::Folder)
                OpenChild(std::move(e.text));
            else if (m_taken.insert(e.id).second) {
                m_list.push_back(std::move(e.text));
                if (m_stats) m_stats->push_back(e.st);
            }
        }
    }

private:
    // Enters the subfolder name of the top frame.
    void OpenChild(std::string name) {
        Frame& parent = m_stack.back();
        if (parent.lost) return;
        if (!ReopenTop()) {
            parent.lost = true;
            Note(m_report.unreadableFolders, parent.id, parent.path);
            return;
        }
        std::string path = JoinPath(parent.path, name);
        const int fd = ::openat(parent.fd, name.c_str(), kDirFlags);
        if (fd < 0) {
            Note(m_report.unreadableFolders, parent.fd, name.c_str(), std::move(path));
            return;
        }
        Enter(fd, std::move(path), std::move(name));
    }

    // Reads the folder open at fd as a new frame, unless the walk has been
    // there already.
    void Enter(int fd, std::string path, std::string name) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            m_report.unreadableFolders.push_back(std::move(path));
            return;
        }
        if (!m_visited.insert(IdOf(st)).second || PassesOver(IdOf(st), name)) {
            ::close(fd);
            return;
        }
        Frame frame;
        frame.path = std::move(path);
        frame.name = std::move(name);
        frame.id = IdOf(st);
        frame.fd = fd;
        if (!ReadEntries(frame)) Note(m_report.unreadableFolders, frame.id, frame.path);
        m_stack.push_back(std::move(frame));
        if (m_stack.size() - m_low > kHeldFolders) Close(m_stack[m_low++]);
    }

    // Whether a subfolder of the top frame is a trash or thumbnail folder.
    bool PassesOver(const FileId& id, const std::string& name) {
        if (!m_options.skipTrashAndThumbnails || m_stack.empty()) return false;
        if (m_passedOver.count(id) != 0) return true;
        const Frame& parent = m_stack.back();
        return IsTopTrashName(name) && IsMountTop(parent.fd, parent.id);
    }

    // Lists the folder's entries while it is open: the files are examined
    // now, so only subfolders need the folder again later. False when the
    // listing broke off. Many entries are examined on several threads, and
    // taken in the listing's order.
    bool ReadEntries(Frame& frame) {
        const int dupFd = ::fcntl(frame.fd, F_DUPFD_CLOEXEC, 0);
        DIR* dir = dupFd < 0 ? nullptr : ::fdopendir(dupFd);
        if (!dir) {
            if (dupFd >= 0) ::close(dupFd);
            return false;
        }
        const bool recurse = m_options.recurse == 1;
        bool complete = true;
        struct Item {
            std::string name, path;
            unsigned char type = DT_UNKNOWN;
            bool dropped = false;  // excluded, or neither taken nor perhaps a folder
            bool taken = false;
            bool known = false;
            struct stat st {};
        };
        // The listing only names the entries; what they are is worked out below.
        std::vector<Item> items;
        for (;;) {
            errno = 0;
            const dirent* d = ::readdir(dir);
            if (!d) {
                complete = errno == 0;
                break;
            }
            const char* name = d->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (d->d_type == DT_DIR && !recurse) continue;
            items.emplace_back();
            items.back().name = name;
            items.back().type = d->d_type;
        }
        ::closedir(dir);
        // Examining an entry does not open it: a FIFO cannot hold the walk.
        auto examineOne = [&](Item& item) {
            if (item.type == DT_DIR) {  // a folder by the listing alone
                item.dropped = Excluded(frame.path, item.name.c_str());
                return;
            }
            const bool mayBeFolder = item.type == DT_LNK || item.type == DT_UNKNOWN;
            item.path = JoinPath(frame.path, item.name.c_str());
            const bool excluded = Excluded(item.path);
            item.taken = !excluded && Takes(m_options.filter, item.path);
            item.dropped = excluded || (!item.taken && !mayBeFolder);
            if (!item.dropped) item.known = ::fstatat(frame.fd, item.name.c_str(), &item.st, 0) == 0;
        };
        constexpr std::size_t kBlock = 256;
        std::atomic<std::size_t> next{0};
        auto examine = [&] {
            for (std::size_t b; (b = next.fetch_add(kBlock)) < items.size();)
                for (std::size_t k = b; k < std::min(items.size(), b + kBlock); ++k) examineOne(items[k]);
        };
        std::vector<std::thread> pool;
        const int threads = m_options.threads > 0 ? m_options.threads : static_cast<int>(std::thread::hardware_concurrency());
        if (items.size() >= 4 * kBlock) StartThreads(pool, std::min(threads, static_cast<int>(items.size() / kBlock)) - 1, examine);
        examine();
        for (std::thread& t : pool) t.join();
        for (Item& item : items) {
            const struct stat& st = item.st;
            if (item.dropped) {
            } else if (item.type == DT_DIR) {
                frame.entries.push_back({Entry::Folder, std::move(item.name), {}, {}});
            } else if (item.known && S_ISDIR(st.st_mode)) {
                if (recurse) frame.entries.push_back({Entry::Folder, std::move(item.name), {}, {}});
            } else if (!item.taken) {
            } else if (item.known && S_ISREG(st.st_mode)) {
                frame.entries.push_back({Entry::File, std::move(item.path), IdOf(st), st});
            } else if (item.known) {
                Note(m_report.skippedEntries, IdOf(st), std::move(item.path));
            } else {
                m_report.skippedEntries.push_back(std::move(item.path));
            }
        }
        return complete;
    }

    bool Excluded(const std::string& path) const {
        return !m_options.excludes.empty() && IsExcluded(m_options.excludes, path);
    }
    bool Excluded(const std::string& folder, const char* name) const {
        return !m_options.excludes.empty() && IsExcluded(m_options.excludes, JoinPath(folder, name));
    }

    // Opens the top frame's folder again if it was closed: name by name from
    // the start, checking that each folder is still the one walked, keeping
    // the deepest ones open.
    bool ReopenTop() {
        const std::size_t top = m_stack.size() - 1;
        if (m_stack[top].fd >= 0) return true;
        // Every frame but the start is closed now.
        for (std::size_t k = 1; k <= top; ++k) {
            Frame& f = m_stack[k];
            f.fd = ::openat(m_stack[k - 1].fd, f.name.c_str(), kDirFlags);
            struct stat st {};
            if (f.fd >= 0 && (::fstat(f.fd, &st) != 0 || IdOf(st) != f.id)) Close(f);
            if (k > kHeldFolders) Close(m_stack[k - kHeldFolders]);
            if (f.fd < 0) {
                for (std::size_t j = 1; j < k; ++j) Close(m_stack[j]);
                m_low = m_stack.size();
                return false;
            }
        }
        m_low = top >= kHeldFolders ? top - kHeldFolders + 1 : 1;
        return true;
    }

    // Adds path to a list of the report unless the same folder or entry is
    // there already under another path.
    void Note(std::vector<std::string>& to, const FileId& id, std::string path) {
        if (m_reported.insert(id).second) to.push_back(std::move(path));
    }
    void Note(std::vector<std::string>& to, int dirFd, const char* name, std::string path) {
        struct stat st {};
        if (::fstatat(dirFd, name, &st, 0) == 0)
            Note(to, IdOf(st), std::move(path));
        else
            to.push_back(std::move(path));
    }

    static void Close(Frame& f) {
        if (f.fd >= 0) ::close(f.fd);
        f.fd = -1;
    }

    std::vector<std::string>& m_list;
    std::vector<struct stat>* m_stats;
    const WalkOptions& m_options;
    FileIdSet& m_taken;
    FileIdSet& m_reported;
    WalkReport& m_report;
    FileIdSet m_visited;
    FileIdSet m_passedOver;  // the trash and thumbnail folders of the user
    std::vector<Frame> m_stack;
    // Frames [1, m_low) are closed, frames from m_low on are open; the
    // start (frame 0) stays open.
    std::size_t m_low = 1;
};

}  // namespace

bool HasExtension(const std::string& path, const std::string& extension) {
    const std::size_t n = extension.size();
    const std::size_t start = path.size() > n ? path.size() - n : 0;
    std::string tail = path.substr(start);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == extension;
}

bool IsExcluded(const std::vector<std::string>& globs, const std::string& path) {
    const std::string name = FileNameOf(path);
    for (const std::string& glob : globs)
        if (::fnmatch(glob.c_str(), path.c_str(), 0) == 0 || ::fnmatch(glob.c_str(), name.c_str(), 0) == 0) return true;
    return false;
}

int FileCollector::AddFolder(std::vector<std::string>& list, const std::string& folder, const WalkOptions& options,
                             std::vector<struct stat>* stats) {
    if (options.filter.mode < FilterByExtension || options.filter.mode > FilterExcludeExtension) return 0;
    const std::size_t before = list.size();
    Walker(list, stats, options, m_taken, m_reported, m_report).Run(folder);
    return static_cast<int>(list.size() - before);
}

bool FileCollector::Claim(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;
    return m_taken.insert(IdOf(st)).second;
}

void FileCollector::Reset() {
    m_taken.clear();
    m_reported.clear();
    m_report = WalkReport();
}

int CollectFiles(std::vector<std::string>& list, const std::string& folder, int recurse) {
    return CollectByFilter(list, folder, recurse, ExtensionFilter{FilterAll, "", ""});
}

int CollectFilesWithExtension(std::vector<std::string>& list, const std::string& folder, const std::string& extension,
                              int recurse) {
    return CollectByFilter(list, folder, recurse, ExtensionFilter{FilterByExtension, extension, ""});
}

int CollectFilesWithoutExtension(std::vector<std::string>& list, const std::string& folder,
                                 const std::string& extension, int recurse) {
    return CollectByFilter(list, folder, recurse, ExtensionFilter{FilterExcludeExtension, "", extension});
}

int CollectByFilter(std::vector<std::string>& list, const std::string& folder, int recurse,
                    const ExtensionFilter& filter) {
    FileCollector collector;
    for (const std::string& path : list) collector.Claim(path);
    WalkOptions options;
    options.filter = filter;
    options.recurse = recurse;
    collector.AddFolder(list, folder, options);
    return static_cast<int>(list.size());
}

}  // namespace tessara
