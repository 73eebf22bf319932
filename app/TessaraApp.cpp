// SPDX-License-Identifier: MIT
#include "app/TessaraApp.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "database/TessaraDoc.h"
#include "settings/Profile.h"
#include "shell/ShellOps.h"
#include "shell/QtPath.h"
#include "ui/CommandIds.h"

namespace tessara {
namespace {
const QString kRecentSection = QStringLiteral("Recent File List");
}  // namespace

CTessaraApp::CTessaraApp() = default;

CTessaraApp::~CTessaraApp() {
    // The frame goes first, because its destructor still removes its views from the document.
    m_frame.reset();
    m_doc.reset();
}

// The document must exist before the frame, which registers its panes with it. The window is shown
// only after a document is ready; on false it has not been shown.
bool CTessaraApp::InitInstance(const QStringList& arguments) {
    m_doc = std::make_unique<CTessaraDoc>();
    m_frame = std::make_unique<CMainFrame>(m_doc.get(), this);
    m_frame->m_saveModified = [this] { return SaveModified(); };
    // A database saved under a name joins the recent file list.
    connect(m_doc.get(), &CTessaraDoc::saved, this,
            [this](const QString& path) { AddToRecentFileList(QFileInfo(path).absoluteFilePath()); });

    // The last argument that does not start with a dash is opened, earlier ones are ignored. The
    // list must not contain the program name, which would be taken for a database.
    QString file;
    for (const QString& a : arguments)
        if (!a.startsWith(QLatin1Char('-'))) file = a;
    const bool ok = file.isEmpty() ? NewDocument() : OpenDocumentFile(file);
    if (!ok) return false;
    m_frame->ActivateFrame();
    return true;
}

// Last stop of the frame's command routing. As there, a null ui runs the command and a non-null
// one only asks whether it is handled.
bool CTessaraApp::OnCmdMsg(int id, CCmdUI* ui) {
    switch (id) {
    case ID_FILE_NEW:
        if (!ui) NewDocument();
        return true;
    case ID_FILE_OPEN:
        if (!ui) OnFileOpen();
        return true;
    case ID_APP_ABOUT:
        if (!ui) ShowAbout();
        return true;
    default:
        break;
    }
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFiles) {
        const QStringList files = RecentFiles();
        const int k = id - ID_FILE_MRU_FILE1;
        // With two files stored, the third entry gives k = 2 and is reported as not handled, which
        // disables it.
        if (k >= files.size()) return false;
        if (!ui) OpenDocumentFile(files[k]);
        return true;
    }
    return false;
}

// True means the caller may discard the current data: nothing was changed, the user declined to
// save, or the save succeeded. A cancelled question or a failed save gives false and stops the
// new, open or close action that asked.
bool CTessaraApp::SaveModified() {
    if (!m_doc->IsModified()) return true;
    const MsgResult r = ShowMessage(m_frame.get(), tr("%1 への変更を保存しますか?").arg(m_doc->GetTitle()),
                                    MsgButtons::YesNoCancel);
    if (r == MsgResult::Cancel) return false;
    if (r == MsgResult::Yes) return m_doc->DoSave(false);
    return true;
}

bool CTessaraApp::NewDocument() {
    // The document must not be replaced while a worker runs on it, so the request is refused with
    // a status message before any question is asked.
    if (m_doc->m_pWorker) {
        m_doc->SetStatusText(0, tr("検索中です!"));
        return false;
    }
    if (!SaveModified()) return false;
    if (!m_doc->OnNewDocument()) return false;
    m_doc->SetDefaultTitle();
    m_doc->UpdateAllViewsInitial();
    return true;
}

void CTessaraApp::OnFileOpen() {
    if (m_doc->m_pWorker) {
        m_doc->SetStatusText(0, tr("検索中です!"));
        return;
    }
    // The dialog starts in the folder of the current database; an unnamed one gives an empty path,
    // and Qt then uses the working directory.
    const QString start = m_doc->GetPathName().empty() ? QString()
                                                        : QFileInfo(PathToQt(m_doc->GetPathName())).path();
    const QString path = QFileDialog::getOpenFileName(m_frame.get(), QString(), start,
                                                      tr("Pictavoﾃﾞｰﾀﾍﾞｰｽ(*.pxd);;すべてのﾌｧｲﾙ (*)"));
    if (!path.isEmpty()) OpenDocumentFile(path);
}

bool CTessaraApp::OpenDocumentFile(const QString& path) {
    if (m_doc->m_pWorker) {
        m_doc->SetStatusText(0, tr("検索中です!"));
        return false;
    }
    if (!SaveModified()) return false;
    // The recent list compares paths as plain text, so a relative path is made absolute to match
    // its earlier entry.
    const QString full = QFileInfo(path).absoluteFilePath();
    QString error;
    if (!m_doc->OnOpenDocument(PathFromQt(full), &error)) {
        ShowMessage(m_frame.get(), error);
        // A file that cannot be opened leaves the recent list, so the menu does not keep offering
        // it.
        RemoveFromRecentFileList(full);
        return false;
    }
    AddToRecentFileList(full);
    m_doc->UpdateAllViewsInitial();
    return true;
}

void CTessaraApp::ShowAbout() {
    CAboutDlg dlg(m_frame.get());
    dlg.exec();
}

// Reads the slots from the profile on each call, so there is no cached copy to keep in step. Empty
// slots are dropped and the remaining files move up.
QStringList CTessaraApp::RecentFiles() {
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f = Profile::GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i));
        if (!f.isEmpty()) files << f;
    }
    return files;
}

void CTessaraApp::WriteRecentFiles(const QStringList& files) {
    // value() gives an empty string past the end, so unused slots are overwritten. Otherwise a
    // removed file would come back from its old slot.
    for (int i = 1; i <= kRecentFiles; ++i)
        Profile::WriteProfileString(kRecentSection, QStringLiteral("File%1").arg(i), files.value(i - 1));
}

void CTessaraApp::AddToRecentFileList(const QString& path) {
    QStringList files = RecentFiles();
    // Removing first makes a known path move to the front and not appear twice: adding C to A, B,
    // C, D gives C, A, B, D. A new path E gives E, A, B, C when the limit is four.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles) files.removeLast();
    WriteRecentFiles(files);
}

void CTessaraApp::RemoveFromRecentFileList(const QString& path) {
    QStringList files = RecentFiles();
    // The profile is written only if the path was in the list.
    if (files.removeAll(path) > 0) WriteRecentFiles(files);
}

}  // namespace tessara
