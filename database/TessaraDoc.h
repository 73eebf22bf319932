// SPDX-License-Identifier: MIT
// The search database: the one document of the main window. It owns the
// search folders, the settings mirrors, the comparison engine, the preview
// buffer, the Exif readers, the favourites and the running worker, and it
// reaches its views only through synchronous broadcasts of request codes.
// What it reads and renders lives beside it: the settings mirrors in
// DocSettings.h, the database file and the run's input in FolderList.h, the
// information list in InfoList.h.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/DocSettings.h"
#include "database/FolderList.h"
#include "database/InfoList.h"
#include "database/SearchFolder.h"
#include "database/Worker.h"
#include "engine/MatchEngine.h"
#include "exif/ExifReader.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelImage.h"
#include "platform/Messages.h"
#include "platform/OleDateTime.h"
#include "ui/Commands.h"

class QTreeWidget;
class QWidget;

namespace tessara {

// Messages from the document to its views. data points to the item named,
// valid only during the call.
constexpr unsigned kMsgSettings = kWmApp + 1;          // std::string text  -> CConfigView
constexpr unsigned kMsgSourcePreview = kWmApp + 2;     // null              -> CTessaraView
constexpr unsigned kMsgFolders = kWmApp + 7;           // CSearchFolder     -> CViewEntry
constexpr unsigned kMsgSourceList = kWmApp + 8;        // std::string text  -> CNameView
constexpr unsigned kMsgCandidateList = kWmApp + 9;     // CCandidate        -> CResultView
constexpr unsigned kMsgCandidatePreview = kWmApp + 10; // null              -> CSecondView

class CTessaraDoc;

// A pane of the main window. Each view class acts only on its own message.
class CDocView : public CCmdTarget {
public:
    ~CDocView() override;
    virtual long OnDocMessage(unsigned message, int code, void* data) = 0;
    // Each new or opened database.
    virtual void OnInitialUpdate() {}
    bool OnCmdMsg(int, CCmdUI*) override { return false; }
    virtual QWidget* ViewWidget() = 0;

    CTessaraDoc* m_pDocument = nullptr;
};

class CTessaraDoc : public QObject, public CCmdTarget, public CDocSettings {
    Q_OBJECT
public:
    explicit CTessaraDoc(QObject* parent = nullptr);
    ~CTessaraDoc() override;

    // ---- Members (the settings mirrors are those of CDocSettings) ---------
    PixelImage m_previewImage{100, 100, 24};
    std::string m_deletedImagePath;
    std::string m_favouritesFile;
    CImageTool m_imageTool;
    CImageInfo m_imageInfo;
    CMatchEngine m_engine;
    ExifReader m_exifSearchReader;
    ExifReader m_exifInfoReader;
    std::vector<CSearchFolder> m_folders;
    std::vector<CSearchFolder> m_favourites;  // favourite k is command 36001 + k
    int m_sourceViewMode = 4;
    int m_candidateViewMode = 3;
    CWorker* m_pWorker = nullptr;  // the running worker; null when idle
    std::string m_sourcePath;
    std::string m_candidatePath;
    int m_threshold = 80;
    int m_exifStatus = 0;

    // ---- Views -----------------------------------------------------------
    void AddView(CDocView* view);
    void RemoveView(CDocView* view);
    const std::vector<CDocView*>& Views() const { return m_views; }
    void UpdateAllViewsInitial();

    // ---- Notifications: one synchronous broadcast each ---------------------
    void NotifySettings(const std::string& text, int code);
    void NotifySourcePreview(int code);
    void NotifyFolders(const CSearchFolder& record, int code);
    void NotifySourceList(const std::string& text, int code);
    void NotifyCandidateList(const CCandidate& candidate, int code);
    void NotifyCandidateList(int code) { NotifyCandidateList(CCandidate{}, code); }
    void NotifyCandidatePreview(int code);

    // ---- Document life -----------------------------------------------------
    // Refused (false) while a run is active; else empties the folder list and
    // resets the source list.
    bool OnNewDocument();
    // Refused while a run is active. A file that cannot be read or is damaged
    // leaves the folder list as it was; error receives the reason.
    bool OnOpenDocument(const std::string& path, QString* error = nullptr);
    bool OnSaveDocument(const std::string& path);
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true);
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path);
    // The file name, or "新規ﾌｧｲﾙ" for a new database (CFolderFile::Title).
    QString GetTitle() const;
    void SetDefaultTitle();

    // ---- Commands ------------------------------------------------------------
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    void OnSystemSettings();
    bool DoSave(bool saveAs);  // the save commands; false when cancelled or failed

    // ---- Services for the panes ---------------------------------------------
    int LoadSourcePreview(const std::string& path);
    int LoadCandidatePreview(const std::string& path);
    // The information list (CInfoList) of the image in the preview buffer,
    // with the Exif of the information reader.
    int LoadImageInfo(const std::string& path) { return m_imageInfo.Read(path, m_previewImage, m_exifInfoReader); }
    void FillInfoList(QTreeWidget* list, const CImageInfo& info, int exifStatus) {
        CInfoList::Fill(list, info, exifStatus, m_exifInfoReader);
    }
    void SetStatusText(int part, const QString& text);
    // The engine's m_inputFiles built from the folders (CFolderInput): emptied,
    // then a folder appended at a time under the current filter.
    void ClearInputFiles(const std::string& reference = std::string());
    int AddFolderFiles(const CSearchFolder& record);
    const WalkReport& InputWalkReport() const { return m_folderInput.Report(); }
    void LoadFavourites();
    // False (nothing changed) when the file cannot be written.
    bool SaveFavourites(const std::vector<CSearchFolder>& favourites);

    // ---- The worker ----------------------------------------------------------
    // Starts proc on a worker thread with the priority chosen in the system
    // settings; m_pWorker is set before the thread's first message. An
    // exception out of proc (a failed allocation for the run's store) is
    // shown in a message box; then endAfterFailure, on the worker, sends the
    // run's final message so that its window ends the run as after a cancel
    // (without one the document only clears m_pWorker).
    void StartWorker(std::function<int()> proc, std::function<void()> endAfterFailure = {});
    // Called by the receiver of the final message: clears m_pWorker. The
    // thread is joined from the event loop once it has returned, and
    // workerEnded is emitted then.
    void WorkerFinished();
    // Asks every running search to stop between two files.
    void CancelWork();
    // "cpu" of the system settings turned into the engine's thread count and
    // niceness.
    static void WorkerShare(int cpu, int& threads, int& niceness);

    // Where status texts and message boxes go (the main frame).
    std::function<void(int part, const QString& text)> m_statusSink;
    QWidget* m_mainWindow = nullptr;

signals:
    void titleChanged();
    void saved(const QString& path);
    void workerEnded();

private:
    void ReapWorkers();
    int LoadPreview(const std::string& path, bool candidate);
    void Broadcast(unsigned message, int code, void* data);

    std::vector<CDocView*> m_views;
    std::unique_ptr<CWorker> m_worker;
    std::vector<std::unique_ptr<CWorker>> m_finishing;
    bool m_modified = false;
    std::string m_pathName;
    CFolderInput m_folderInput;
};

}  // namespace tessara
