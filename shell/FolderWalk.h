// SPDX-License-Identifier: MIT
// Turns folders into a flat list of file paths under the extension filter,
// each file once.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include <string>
#include <unordered_set>
#include <vector>

namespace tessara {

enum ExtensionFilterMode {
    FilterByExtension = 0,       // only files whose path ends in the extension text
    FilterAll = 1,               // every file
    FilterExcludeExtension = 2,  // every file whose path does not end in the excluded text
};

// The three filter settings every search shares.
struct ExtensionFilter {
    int mode = FilterByExtension;
    std::string extension = "jpg";
    std::string excludedExtension = "txt";
};

// The path lowered (ASCII A-Z only; multibyte characters stay whole) ends in
// the extension text, which is compared as it stands (not lowered).
bool HasExtension(const std::string& path, const std::string& extension);

// What a path leads to, links followed: one file has one identity whatever
// name, link or folder it is reached by.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const {
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode) * 0x9E3779B97F4A7C15ull ^
                                               static_cast<unsigned long long>(id.device));
    }
};

using FileIdSet = std::unordered_set<FileId, FileIdHash>;

// How one folder is walked.
struct WalkOptions {
    ExtensionFilter filter;
    int recurse = 0;  // subfolders are walked only when exactly 1
    // Below the folder, an entry whose whole path or whose name matches one
    // of these globs (fnmatch, no flags) is left out; a folder left out is
    // not entered.
    std::vector<std::string> excludes = {};
    // Below the folder, the freedesktop trash folders ($XDG_DATA_HOME/Trash,
    // and at the top of a mount .Trash and every .Trash-N) and the thumbnail
    // cache ($XDG_CACHE_HOME/thumbnails) are not entered. The folder itself
    // is walked as given.
    bool skipTrashAndThumbnails = false;
    // Threads that examine the entries of a large folder (0: one per core).
    int threads = 1;
};

// Whether one of the globs matches path or its last component.
bool IsExcluded(const std::vector<std::string>& globs, const std::string& path);

// What the walks could not list, each folder or entry once under the first
// path met.
struct WalkReport {
    // Folders that could not be opened or read to the end.
    std::vector<std::string> unreadableFolders;
    // Entries the filter would take that are not regular files (FIFOs,
    // sockets, devices) or whose file could not be examined (dangling links).
    std::vector<std::string> skippedEntries;
};

// Collects the files of several folders into one list, each file once: a file
// reached again (by a link, a hard link or an overlapping folder) keeps its
// first place in walk order. The list itself is the caller's; the collector
// remembers what it has taken, so one collector serves one list.
//
// A walk appends full paths in each directory's own order, depth first and
// pre-order: a subfolder's files stand where the subfolder was met. Only
// regular files are listed (a link to one is listed under the link's path);
// every folder is entered once per walk, so loops and repeated links through
// directories end. Nothing is opened but directories.
class FileCollector {
public:
    // Appends the files of folder not taken yet; returns how many it appended.
    // With stats, each file's stat (as the walk took it) is appended to it too.
    int AddFolder(std::vector<std::string>& list, const std::string& folder, const WalkOptions& options,
                  std::vector<struct stat>* stats = nullptr);
    // Takes the file at path without listing it; false when that file was
    // taken already. A path that cannot be examined is taken (true).
    bool Claim(const std::string& path);
    // Forgets every file taken and the report, for a list built again.
    void Reset();

    const WalkReport& Report() const { return m_report; }

private:
    FileIdSet m_taken;
    FileIdSet m_reported;  // what the report names already
    WalkReport m_report;
};

// Each walk appends to list the files of folder that are not in it already
// and returns the list's size afterwards. Subfolders are walked only when
// recurse is exactly 1.
int CollectFiles(std::vector<std::string>& list, const std::string& folder, int recurse);
int CollectFilesWithExtension(std::vector<std::string>& list, const std::string& folder, const std::string& extension,
                              int recurse);
int CollectFilesWithoutExtension(std::vector<std::string>& list, const std::string& folder,
                                 const std::string& extension, int recurse);

// The walk of the filter's mode; returns the list's size afterwards (an
// unknown mode walks nothing).
int CollectByFilter(std::vector<std::string>& list, const std::string& folder, int recurse,
                    const ExtensionFilter& filter);

}  // namespace tessara
