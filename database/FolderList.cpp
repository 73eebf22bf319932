// SPDX-License-Identifier: MIT
#include "database/FolderList.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

#include "database/PxdFile.h"
#include "shell/QtPath.h"

namespace tessara {

CSearchFolder* FindFolder(std::vector<CSearchFolder>& list, const std::string& path) {
    auto it = std::find_if(list.begin(), list.end(), [&](const CSearchFolder& f) { return f.path == path; });
    return it == list.end() ? nullptr : &*it;
}

bool RemoveFolder(std::vector<CSearchFolder>& list, const std::string& path) {
    auto it = std::find_if(list.begin(), list.end(), [&](const CSearchFolder& f) { return f.path == path; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool NoFolderHas(const std::vector<CSearchFolder>& list, const std::string& path) {
    return std::none_of(list.begin(), list.end(), [&](const CSearchFolder& f) { return f.path == path; });
}

// ---- The database file -----------------------------------------------------------

bool CFolderFile::Read(const std::string& path, std::vector<CSearchFolder>& folders, QString* error) {
    // Read into a list of its own: a damaged file leaves the current list whole.
    std::vector<CSearchFolder> loaded;
    const ArchiveResult r = LoadPxd(path, loaded);
    if (r != kArchiveOk) {
        if (error) {
            const QString name = PathToQt(path);
            *error = r == kArchiveOpenFailed
                         ? tr("%1 を開けませんでした。").arg(name)
                         : tr("%1 を開けませんでした。\nﾌｧｲﾙが壊れているか、Pictavoﾃﾞｰﾀﾍﾞｰｽではありません。")
                               .arg(name);
        }
        return false;
    }
    folders = std::move(loaded);
    return true;
}

bool CFolderFile::Write(const std::string& path, const std::vector<CSearchFolder>& folders) {
    return SavePxd(path, folders) == kArchiveOk;
}

QString CFolderFile::Title(const std::string& path) {
    if (path.empty()) return tr("新規ﾌｧｲﾙ");
    return QFileInfo(PathToQt(path)).fileName();
}

std::string CFolderFile::AskSavePath(QWidget* parent, const std::string& path) {
    QString start = path.empty() ? Title(path) : PathToQt(path);
    if (path.empty()) start += QStringLiteral(".pxd");
    QString chosen = QFileDialog::getSaveFileName(parent, QString(), start, tr("Pictavoﾃﾞｰﾀﾍﾞｰｽ(*.pxd)"));
    if (chosen.isEmpty()) return std::string();
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".pxd");
    return PathFromQt(chosen);
}

QString CFolderFile::SaveFailedText(const std::string& path) { return tr("%1 を保存できませんでした。").arg(PathToQt(path)); }

// ---- The input files of a run ------------------------------------------------------

void CFolderInput::Clear(std::vector<std::string>& files, const std::string& reference) {
    files.clear();
    m_collector.Reset();
    m_appended = 0;
    if (!reference.empty()) m_collector.Claim(reference);
}

int CFolderInput::Add(std::vector<std::string>& files, const CSearchFolder& record, const ExtensionFilter& filter) {
    // Emptied or cut by other means than Clear: take what is left.
    if (files.size() < m_appended) {
        m_collector.Reset();
        for (const std::string& path : files) m_collector.Claim(path);
        m_appended = files.size();
    }
    WalkOptions options;
    options.filter = filter;
    options.recurse = record.subfolders;
    const int added = m_collector.AddFolder(files, record.path, options);
    m_appended += static_cast<std::size_t>(added);
    return added;
}

}  // namespace tessara
