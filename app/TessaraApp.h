// SPDX-License-Identifier: MIT
// The application: start-up, the one document and the main window, the new
// and open commands, the recent file list and the About box.
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "ui/Commands.h"

namespace tessara {

class CTessaraDoc;
class CMainFrame;

class CTessaraApp : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CTessaraApp();
    ~CTessaraApp() override;

    // Creates the document and the frame, processes the command line (the
    // arguments after the program name: a ".pxd" file opens it) and shows the
    // window. False ends the program.
    bool InitInstance(const QStringList& arguments);

    bool OnCmdMsg(int id, CCmdUI* ui) override;

    bool NewDocument();
    bool OpenDocumentFile(const QString& path);
    void OnFileOpen();
    // The standard save prompt; false when the user cancelled.
    bool SaveModified();
    void ShowAbout();

    static constexpr int kRecentFiles = 4;
    void AddToRecentFileList(const QString& path);
    void RemoveFromRecentFileList(const QString& path);
    static QStringList RecentFiles();

    CTessaraDoc* Doc() const { return m_doc.get(); }
    CMainFrame* Frame() const { return m_frame.get(); }

private:
    void WriteRecentFiles(const QStringList& files);
    std::unique_ptr<CTessaraDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace tessara
