// SPDX-License-Identifier: MIT
#include "database/TessaraDoc.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "engine/SignatureCache.h"
#include "platform/Paths.h"
#include "settings/SysProSeet.h"
#include "shell/DlgFavFolders.h"
#include "shell/FileIO.h"
#include "shell/Favourites.h"
#include "shell/ShellOps.h"
#include "shell/QtPath.h"
#include "ui/CommandIds.h"

namespace tessara {
namespace {

const char kHomePage[] = "https://velmora.example/pictavo/";
const char* const kNoMemory = QT_TRANSLATE_NOOP("tessara::CTessaraDoc", "メモリが足りないため、検索を中止しました。");
const char* const kRunFailed = QT_TRANSLATE_NOOP("tessara::CTessaraDoc", "予期しないエラーのため、検索を中止しました。\n");
const char* const kCacheRebuilt =
    QT_TRANSLATE_NOOP("tessara::CTessaraDoc", "画像の特徴の保存ﾌｧｲﾙが壊れていたため、作り直しました。\n%1");
const char* const kCacheNotUsed =
    QT_TRANSLATE_NOOP("tessara::CTessaraDoc", "画像の特徴の保存ﾌｧｲﾙを使えなかったため、今回は使いませんでした。\n%1");

}  // namespace

// A view that goes first takes itself off the list, so Broadcast never meets a dead one.
CDocView::~CDocView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

CTessaraDoc::CTessaraDoc(QObject* parent)
    : QObject(parent),
      m_exifSearchReader(GetDataFolder() + kExifTagTableName),
      m_exifInfoReader(GetDataFolder() + kExifTagTableName) {
    m_deletedImagePath = GetDataFolder() + "sys_delete.jpg";
    m_favouritesFile = GetFavouritesPath();
    m_sourceViewMode = 4;
    m_candidateViewMode = 3;
    m_threshold = 80;
}

CTessaraDoc::~CTessaraDoc() {
    // The frame does not close while a run is active; a worker still here
    // (program torn down abnormally) is asked to stop and joined.
    CancelWork();
    // Both are emptied here in the body, while the engine and the readers that a procedure may
    // still be using exist.
    m_finishing.clear();
    m_worker.reset();
    // Views that outlive the document must not call RemoveView on it from their destructor.
    for (CDocView* v : m_views) v->m_pDocument = nullptr;
}

// ---- Views -------------------------------------------------------------------

void CTessaraDoc::AddView(CDocView* view) {
    // A view listed twice would get each message twice.
    if (std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CTessaraDoc::RemoveView(CDocView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    view->m_pDocument = nullptr;
}

void CTessaraDoc::UpdateAllViewsInitial() {
    const std::vector<CDocView*> views = m_views;
    for (CDocView* v : views) v->OnInitialUpdate();
}

void CTessaraDoc::Broadcast(unsigned message, int code, void* data) {
    const std::vector<CDocView*> views = m_views;  // a handler may add or remove views
    for (CDocView* v : views) {
        // An earlier handler in this round may have removed or destroyed this view, so its pointer
        // from the copy is used only while the view is still listed.
        if (std::find(m_views.begin(), m_views.end(), v) == m_views.end()) continue;
        // Each view starts from the original code in a variable of its own.
        int c = code;
        v->OnDocMessage(message, c, data);
    }
}

void CTessaraDoc::NotifySettings(const std::string& text, int code) {
    // The views get a pointer to this copy, valid only until Broadcast returns. One that needs the
    // text later has to copy it.
    std::string t = text;
    Broadcast(kMsgSettings, code, &t);
}
void CTessaraDoc::NotifySourcePreview(int code) { Broadcast(kMsgSourcePreview, code, nullptr); }
void CTessaraDoc::NotifyFolders(const CSearchFolder& record, int code) {
    CSearchFolder r = record;
    Broadcast(kMsgFolders, code, &r);
}
void CTessaraDoc::NotifySourceList(const std::string& text, int code) {
    std::string t = text;
    Broadcast(kMsgSourceList, code, &t);
}
void CTessaraDoc::NotifyCandidateList(const CCandidate& candidate, int code) {
    CCandidate c = candidate;
    Broadcast(kMsgCandidateList, code, &c);
}
void CTessaraDoc::NotifyCandidatePreview(int code) { Broadcast(kMsgCandidatePreview, code, nullptr); }

// ---- Document life -------------------------------------------------------------

bool CTessaraDoc::OnNewDocument() {
    // A run may be using the document, so it is not emptied under it.
    if (m_pWorker) return false;
    m_folders.clear();
    m_pathName.clear();
    m_modified = false;
    // Sent after the list is emptied, so views that look at the document find the new state.
    NotifySourceList("", 10);
    emit titleChanged();
    return true;
}

bool CTessaraDoc::OnOpenDocument(const std::string& path, QString* error) {
    if (m_pWorker) {
        if (error) *error = tr("検索中です!");
        return false;
    }
    if (!CFolderFile::Read(path, m_folders, error)) return false;
    m_pathName = path;
    m_modified = false;
    emit titleChanged();
    return true;
}

bool CTessaraDoc::OnSaveDocument(const std::string& path) {
    if (!CFolderFile::Write(path, m_folders)) return false;
    m_pathName = path;
    m_modified = false;
    emit titleChanged();
    emit saved(PathToQt(path));
    return true;
}

void CTessaraDoc::SetModifiedFlag(bool modified) { m_modified = modified; }

void CTessaraDoc::SetPathName(const std::string& path) {
    m_pathName = path;
    emit titleChanged();
}

void CTessaraDoc::SetDefaultTitle() {
    m_pathName.clear();
    emit titleChanged();
}

QString CTessaraDoc::GetTitle() const { return CFolderFile::Title(m_pathName); }

bool CTessaraDoc::DoSave(bool saveAs) {
    std::string path = m_pathName;
    if (saveAs || path.empty()) {
        path = CFolderFile::AskSavePath(m_mainWindow, path);
        if (path.empty()) return false;
    }
    if (!OnSaveDocument(path)) {
        ShowMessage(m_mainWindow, CFolderFile::SaveFailedText(path));
        return false;
    }
    return true;
}

// ---- Commands --------------------------------------------------------------------

bool CTessaraDoc::OnCmdMsg(int id, CCmdUI* ui) {
    // With ui set, a call only asks for the state of a menu entry and must have no effect; with ui
    // null it carries the command out. True means the id belongs to the document in either case.
    const bool idle = m_pWorker == nullptr;
    // Favourite k is command 36001 + k.
    if (!m_favourites.empty() && id >= ID_FAV_FIRST && id < ID_FAV_FIRST + static_cast<int>(m_favourites.size())) {
        // The upper bound follows the current number of favourites, so with three of them only
        // ID_FAV_FIRST to ID_FAV_FIRST + 2 are taken.
        if (ui) {
            ui->enabled = true;
        } else {
            NotifyFolders(m_favourites[static_cast<std::size_t>(id - ID_FAV_FIRST)], 101);
        }
        return true;
    }
    if (id >= ID_SOURCE_LARGE && id <= ID_SOURCE_LARGE + 4) {
        const int mode = id - ID_SOURCE_LARGE;
        // The commands are numbered in the order of the modes, so the offset is the mode itself.
        // Reordering the ids would change what the views are told.
        if (ui) {
            ui->checkable = true;
            ui->checked = m_sourceViewMode == mode;
        } else {
            m_sourceViewMode = mode;
            NotifySourceList("", mode);
        }
        return true;
    }
    if (id >= ID_CAND_LARGE && id <= ID_CAND_LARGE + 4) {
        const int mode = id - ID_CAND_LARGE;
        if (ui) {
            ui->checkable = true;
            ui->checked = m_candidateViewMode == mode;
        } else {
            m_candidateViewMode = mode;
            NotifyCandidateList(mode);
        }
        return true;
    }
    switch (id) {
    case ID_FOLDER_REGISTER:
        // Idle is tested again on execution, because the command can arrive without the entry's
        // state having been asked for first.
        if (ui) ui->enabled = idle;
        else if (idle) NotifyFolders(CSearchFolder{}, 100);
        return true;
    case ID_FOLDER_REFRESH:
        if (!ui) NotifyFolders(CSearchFolder{}, 0);
        return true;
    case ID_FAV_DESKTOP:
    case ID_FAV_DOCUMENTS:
        // Uses the same code 101 as a favourite, so views treat both folders like favourites
        // without subfolders.
        if (!ui) NotifyFolders(CSearchFolder{GetSpecialFolderPath(id == ID_FAV_DESKTOP ? 16 : 5), 0}, 101);
        return true;
    case ID_FAV_EDIT:
        if (!ui) {
            CDlgFavFolders dlg(this, m_mainWindow);
            dlg.exec();
        }
        return true;
    case ID_COMPARE_START:
        // The document does not start the comparison itself; it asks the source list views to, and
        // drops the command during a run.
        if (!ui && idle) NotifySourceList("", 101);
        return true;
    case ID_RESULT_REFRESH:
        if (!ui) NotifySettings("", 100);
        return true;
    case ID_TOOL_EXIF:
        if (!ui && idle) NotifySourcePreview(101);
        return true;
    case ID_TOOL_ALIKE:
        if (!ui && idle) NotifySourcePreview(102);
        return true;
    case ID_EXPLORE:
        if (!ui) ExploreDesktop();
        return true;
    case ID_SYSTEM_SETTINGS:
        if (!ui) OnSystemSettings();
        return true;
    case ID_HOMEPAGE:
        if (!ui) OpenWithShell(QString::fromUtf8(kHomePage));
        return true;
    case ID_FILE_SAVE:
        // The result can be ignored, as DoSave reports a failed write itself.
        if (!ui) DoSave(false);
        return true;
    case ID_FILE_SAVE_AS:
        if (!ui) DoSave(true);
        return true;
    default:
        // Tells the caller that the id is not the document's.
        return false;
    }
}

void CTessaraDoc::OnSystemSettings() {
    CSysProSeet sheet(this, m_mainWindow);
    sheet.Run();
}

// ---- Previews ----------------------------------------------------------------------

int CTessaraDoc::LoadSourcePreview(const std::string& path) { return LoadPreview(path, false); }
int CTessaraDoc::LoadCandidatePreview(const std::string& path) { return LoadPreview(path, true); }

int CTessaraDoc::LoadPreview(const std::string& path, bool candidate) {
    auto notify = [&](int code) { candidate ? NotifyCandidatePreview(code) : NotifySourcePreview(code); };
    if (PreviewJpegOnly() && !CUtility::IsJpegFile(path)) {
        ShowMessage(m_mainWindow, tr("このﾌｧｲﾙはJPEGﾌｧｲﾙではありません"));
        return 0;
    }
    notify(300);
    if (!m_imageTool.Decode(path, m_previewImage)) return 0;
    NotifySettings(path, candidate ? 1 : 0);
    notify(200);
    notify(202);
    notify(201);
    notify(100);
    return 1;
}

void CTessaraDoc::SetStatusText(int part, const QString& text) {
    // Without a sink the text is dropped.
    if (m_statusSink) m_statusSink(part, text);
}

void CTessaraDoc::ClearInputFiles(const std::string& reference) { m_folderInput.Clear(m_engine.m_inputFiles, reference); }

int CTessaraDoc::AddFolderFiles(const CSearchFolder& record) {
    return m_folderInput.Add(m_engine.m_inputFiles, record, ExtensionFilter{m_filterMode, m_extension, m_excludedExtension});
}

// The qualifier is needed: inside the class the plain name would find this member function.
void CTessaraDoc::LoadFavourites() { tessara::LoadFavourites(m_favouritesFile, m_favourites); }

bool CTessaraDoc::SaveFavourites(const std::vector<CSearchFolder>& favourites) {
    // The file is written first, so after a failure the menu and the list in memory still agree
    // with the old file.
    if (!tessara::SaveFavourites(m_favouritesFile, favourites)) return false;
    NotifySourcePreview(1);  // remove the old entries, by the old count
    m_favourites = favourites;
    NotifySourcePreview(0);
    return true;
}

// ---- Worker -------------------------------------------------------------------------------

void CTessaraDoc::WorkerShare(int cpu, int& threads, int& niceness) {
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    // With 8 cores, setting 2 gives 4 threads at niceness 10 and the normal one 7 threads; with a
    // single core both still give 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    switch (cpu) {
    case 0:  // all of the machine
        threads = 0;
        niceness = 0;
        break;
    case 2:  // out of the way of other programs
        threads = std::max(1, cores / 2);
        niceness = 10;
        break;
    default:  // normal: one core left to the desktop
        threads = std::max(1, cores - 1);
        niceness = 0;
        break;
    }
}

void CTessaraDoc::StartWorker(std::function<int()> proc, std::function<void()> endAfterFailure) {
    int threads = 0, niceness = 0;
    WorkerShare(RunCpuShare(), threads, niceness);
    m_engine.m_threads = threads;
    m_engine.m_niceness = niceness;
    m_engine.m_failure = kRunOk;
    m_engine.m_cacheFolder.clear();
    if (RunSignatureCache()) m_engine.m_cacheFolder = SignatureCache::DefaultFolder();
    auto guarded = [this, proc = std::move(proc), end = endAfterFailure]() -> int {
        QString failure;
        try {
            const int result = proc();
            // A run that caught its own failed allocation ended as after a cancel.
            if (m_engine.m_failure == kRunOutOfMemory)
                QMetaObject::invokeMethod(
                    this, [this] { ShowMessage(m_mainWindow, QString::fromUtf8(kNoMemory)); }, Qt::QueuedConnection);
            // The cache's trouble, once after the run that met it.
            if (!m_engine.m_cacheWarning.empty()) {
                const QString text = tr(m_engine.m_cacheRebuilt ? kCacheRebuilt : kCacheNotUsed)
                                         .arg(PathToQt(m_engine.m_cacheFolder + "/" + SignatureCache::kFileName));
                QMetaObject::invokeMethod(this, [this, text] { ShowMessage(m_mainWindow, text); }, Qt::QueuedConnection);
            }
            return result;
        } catch (const std::bad_alloc&) {
            failure = tr(kNoMemory);
        } catch (const std::exception& e) {
            failure = tr(kRunFailed) + QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = tr(kRunFailed);
        }
        // Queued before the final message, so the box opens first.
        QMetaObject::invokeMethod(this, [this, failure] { ShowMessage(m_mainWindow, failure); }, Qt::QueuedConnection);
        bool ended = false;
        if (end) {
            try {
                end();
                ended = true;
            } catch (...) {
            }
        }
        if (!ended)
            QMetaObject::invokeMethod(
                this, [this] { if (m_pWorker) WorkerFinished(); }, Qt::QueuedConnection);
        return 0;
    };
    // The thread reports its own end; only then is it joined.
    try {
        m_worker = std::make_unique<CWorker>(std::move(guarded), niceness, [this] {
            QMetaObject::invokeMethod(this, &CTessaraDoc::ReapWorkers, Qt::QueuedConnection);
        });
    } catch (const std::system_error& e) {
        // No thread for the run (a process limit): it ends at once, as after a failure.
        ShowMessage(m_mainWindow, QString::fromUtf8(kRunFailed) + QString::fromLocal8Bit(e.what()));
        if (endAfterFailure) endAfterFailure();
        return;
    }
    m_pWorker = m_worker.get();
}

// Marks the document idle at once, though the thread may still be on its way out. It is parked in
// m_finishing and not destroyed, since destroying it would wait for it; a new run can start
// meanwhile.
void CTessaraDoc::WorkerFinished() {
    m_pWorker = nullptr;
    // m_worker may already be empty, and an empty entry would be dereferenced in ReapWorkers.
    if (m_worker) m_finishing.push_back(std::move(m_worker));
}

void CTessaraDoc::ReapWorkers() {
    // Called from the event loop after a thread has left its procedure. A
    // worker still inside its final send (its receiver in a message box) is
    // left alone: joining it here would wait for this very thread.
    bool ended = false;
    for (auto it = m_finishing.begin(); it != m_finishing.end();) {
        if ((*it)->Finished()) {
            // Erasing destroys the worker and so joins its thread, which is short because it has
            // finished. erase returns the next entry, hence no ++it on this path.
            it = m_finishing.erase(it);
            ended = true;
        } else {
            ++it;
        }
    }
    // Sent once for each pass, however many threads were joined.
    if (ended) emit workerEnded();
}

void CTessaraDoc::CancelWork() {
    // Only raises the flags and returns; the run ends when its loops next look at them. Both are
    // set because it is not recorded here which of the two is at work.
    m_engine.m_cancel = 1;
    m_exifSearchReader.m_cancel = 1;
}

}  // namespace tessara
