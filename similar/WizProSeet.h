// SPDX-License-Identifier: MIT
// The search wizard: a start page, the file page with the personal list of
// reference candidates (kept in ".pxl" files) and its preview, and the end
// page, whose Finish opens the similar-image search window.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWizard>
#include <QWizardPage>
#include <functional>
#include <string>
#include <vector>

#include "imageio/PixelImage.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tessara {

class CTessaraDoc;

// The wizard's file dialogs; tests answer them. kind: 0 add images, 1 load
// list, 2 save list. An empty answer is a cancelled dialog.
enum WizardFileDialog { kWizAddFiles = 0, kWizLoadList = 1, kWizSaveList = 2 };
using WizardDialogHook =
    std::function<QStringList(int kind, const QString& title, const QStringList& filters, int filterIndex)>;
void SetWizardDialogHook(WizardDialogHook hook);

// Preview background of the file page.
constexpr QRgb kWizPreviewBackground = 0xFFFFC8C8;  // RGB(255, 200, 200)

class CDlgWizStart : public QWizardPage {
    Q_OBJECT
public:
    explicit CDlgWizStart(QWidget* parent = nullptr);
};

class CDlgWizAlike : public QWizardPage {
    Q_OBJECT
public:
    explicit CDlgWizAlike(CTessaraDoc* doc, QWidget* parent = nullptr);
    ~CDlgWizAlike() override;

    void initializePage() override;
    bool validatePage() override;  // Next

    void LoadFileList(const std::string& path);
    void SaveFileList();
    void ShowPreview(const std::string& path);
    int IsNewPath(const std::string& path) const;
    void AppendRow(const QString& name);
    void OnAdd();
    void OnDelete();
    void OnLoadList();

    const std::vector<std::string>& Paths() const { return m_paths; }
    const QString& SelectedFile() const { return m_selectedFile; }
    QTreeWidget* FileList() const { return m_list; }
    QLineEdit* SelectedEdit() const { return m_edit; }
    const QImage& PreviewBitmap() const { return m_preview; }
    QRect PreviewRect() const { return m_previewRect; }
    QRect DrawnRect() const { return m_drawnRect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSelectionChanged();
    void ClearPreview();

    CTessaraDoc* m_doc;
    PixelImage m_decoded{100, 100, 24};
    QImage m_preview;
    QRect m_previewRect;
    QRect m_drawnRect;
    int m_initialised = 0;
    std::vector<std::string> m_paths;
    QTreeWidget* m_list;
    QLineEdit* m_edit;
    QString m_selectedFile;
};

class CDlgWizEnd : public QWizardPage {
    Q_OBJECT
public:
    explicit CDlgWizEnd(QWidget* parent = nullptr);
};

class CWizProSeet : public QWizard {
    Q_OBJECT
public:
    explicit CWizProSeet(CTessaraDoc* doc, QWidget* parent = nullptr);

    CDlgWizStart* StartPage() const { return m_start; }
    CDlgWizAlike* AlikePage() const { return m_alike; }
    CDlgWizEnd* EndPage() const { return m_end; }

    void accept() override;  // Finish

private:
    CTessaraDoc* m_doc;
    CDlgWizStart* m_start;
    CDlgWizAlike* m_alike;
    CDlgWizEnd* m_end;
};

}  // namespace tessara
