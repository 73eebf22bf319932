// SPDX-License-Identifier: MIT
// The search folders of the document: a folder in a list, the database file
// the list is kept in, and the input files of a run walked from the list.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "database/SearchFolder.h"
#include "shell/FolderWalk.h"

class QWidget;

namespace tessara {

// The folder of a list with that exact path; null when none.
CSearchFolder* FindFolder(std::vector<CSearchFolder>& list, const std::string& path);
// Removes the folder with that path; false when none has it.
bool RemoveFolder(std::vector<CSearchFolder>& list, const std::string& path);
bool NoFolderHas(const std::vector<CSearchFolder>& list, const std::string& path);

// The database file (.pxd) in the window: reading it with the reason of a
// failure, its title and the save dialog.
class CFolderFile {
    Q_DECLARE_TR_FUNCTIONS(tessara::CFolderFile)
public:
    // A file that cannot be read or is damaged leaves folders as they were;
    // error receives the reason.
    static bool Read(const std::string& path, std::vector<CSearchFolder>& folders, QString* error);
    static bool Write(const std::string& path, const std::vector<CSearchFolder>& folders);
    // The file name of path, or "新規ﾌｧｲﾙ" for a database not saved yet (path empty).
    static QString Title(const std::string& path);
    // Asks where to save the database now at path (empty when new); a name
    // without a suffix gets ".pxd". Empty when cancelled.
    static std::string AskSavePath(QWidget* parent, const std::string& path);
    static QString SaveFailedText(const std::string& path);
};

// The input files of a run walked from the search folders: each file once,
// under the name it was first met by, across the folders added since Clear.
class CFolderInput {
public:
    // Empties files for a rebuild. A reference listed apart (the
    // similar-image search's) is then never added again from the folders.
    void Clear(std::vector<std::string>& files, const std::string& reference);
    // The files of one folder under filter appended to files, but for those
    // listed already under any name; the number appended.
    int Add(std::vector<std::string>& files, const CSearchFolder& record, const ExtensionFilter& filter);
    // What the walks since the last Clear could not list.
    const WalkReport& Report() const { return m_collector.Report(); }

private:
    FileCollector m_collector;  // the files of the list that Add appended
    std::size_t m_appended = 0;
};

}  // namespace tessara
