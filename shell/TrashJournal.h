// SPDX-License-Identifier: MIT
// The journal of files moved to the freedesktop trash and put back, and the
// file-system steps around a move that the trash library leaves to us:
// finding the file it moved, and putting it back without overwriting.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessara {

// One file of a trash action.
struct TrashedFile {
    std::string path;     // where it was
    std::string trashed;  // the file in the trash's files/ folder
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    enum State { InTrash, Restored, Lost } state = InTrash;
};

struct TrashAction {
    std::string id;
    std::int64_t time = 0;  // seconds since the epoch, of its first file
    std::vector<TrashedFile> files;
};

// An append-only text file, one record a line, each line written whole by
// one write under an exclusive lock and ending in its own checksum, so that
// a line cut short by a crash, or any damaged line, is ignored on reading.
// See docs/trash-journal.md.
class TrashJournal {
public:
    explicit TrashJournal(std::string path) : m_path(std::move(path)) {}
    ~TrashJournal();
    TrashJournal(const TrashJournal&) = delete;
    TrashJournal& operator=(const TrashJournal&) = delete;
    // $XDG_STATE_HOME/tessara/trash-journal
    static std::string DefaultPath();
    const std::string& Path() const { return m_path; }

    // A new action id: the time and the process.
    static std::string NewActionId();

    // Appends that the file went to the trash as part of action id, or that
    // it was put back, or that it is no longer in the trash. False with a
    // message in error when the line could not be written whole (the folder
    // is created first).
    bool Trashed(const std::string& id, const TrashedFile& file, std::string& error);
    bool Restored(const std::string& id, const TrashedFile& file, std::string& error);
    bool Lost(const std::string& id, const TrashedFile& file, std::string& error);
    // Opens the journal for appending (creating it and its folder), so that
    // a journal that cannot be written is known before anything is moved.
    bool Open(std::string& error);
    // Makes what was appended durable.
    bool Sync(std::string& error);

    // The actions in the order of their first line, each file with its
    // latest state. A missing journal has none (true); false when it cannot
    // be read.
    bool Read(std::vector<TrashAction>& actions, std::string& error) const;

private:
    bool Append(const char* kind, const std::string& id, const TrashedFile& file, std::string& error);

    std::string m_path;
    int m_fd = -1;
};

// Where the trash put the file that was at path with identity (device,
// inode): the home trash's or the mount's files/ folder, searched under the
// names the trash gives (name, then name.2, ... with the number before the
// first dot), then the whole folder. Empty when it is in none.
std::string FindTrashedFile(const std::string& path, dev_t device, ino_t inode);

// path made absolute without resolving links, as the journal keeps it, so that
// a restore run from any folder finds it.
std::string JournalPath(const std::string& path);

enum class PutBackResult { Done, Exists, Failed };

// Moves trashed back to path, never over a file that exists there, and
// removes its .trashinfo. The folders of path that are gone are made again
// (never in place of a file). Failed sets error.
PutBackResult PutBack(const std::string& trashed, const std::string& path, std::string& error);

}  // namespace tessara
