// SPDX-License-Identifier: MIT
// The similar-image search window: runs the comparison worker for one
// reference image against every file of the search folders and lists every
// decoded image with its match rate, a mark and its file facts.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "database/Worker.h"
#include "engine/ThumbnailStore.h"
#include "platform/OleDateTime.h"
#include "similar/ToolResultList.h"
#include "similar/ToolThumbnail.h"

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace tessara {

class CTessaraDoc;
class CDlgFindProgress;

// One listed image; the row's data.
struct CFindResult {
    std::string path;
    int rate = 0;              // hundredths of a percent
    long long size = -1;       // -1: the file could not be read
    OleDateTime modified = OleDateTime::Invalid();
};

class CDlgFindJpeg : public QDialog {
    Q_OBJECT
public:
    CDlgFindJpeg(CTessaraDoc* doc, QWidget* view, QWidget* parent = nullptr);
    ~CDlgFindJpeg() override;

    void OnStartSearch();
    void OnShowImage();
    void OnClearList();
    void OnTrash();
    void OnChangeView();
    void OnClose();
    // Switches the list's display; fromMenu stores the mode as the one to keep.
    void ApplyViewMode(int mode, bool fromMenu);
    void SortByColumn(int column);

    long OnWorkerMessage(unsigned message, void* wParam, void* lParam);

    // ---- State (also read by tests) ---------------------------------------
    CToolResultList* ResultList() const { return m_list; }
    QTreeWidget* LeftInfo() const { return m_leftInfo; }
    QTreeWidget* RightInfo() const { return m_rightInfo; }
    CDlgFindProgress* Progress() const { return m_progress; }
    QPushButton* CloseButton() const { return m_closeButton; }
    QMenu* ViewMenu() const { return m_viewMenu; }
    const std::vector<CFindResult>& Results() const { return m_results; }
    const std::vector<CToolImage>& Images() const { return m_images; }
    int RightImageIndex() const { return m_rightImage; }
    int ResultsReady() const { return m_resultsReady; }
    bool Building() const { return m_buildTimer.isActive(); }
    int ViewMode() const { return m_viewMode; }
    // Finishes a row build still in progress at once (tests, closing).
    void FinishBuild();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;  // Escape and the close box: "閉じる"
    void accept() override;  // Enter: "画像を表示"
    void closeEvent(QCloseEvent* event) override;

private:
    void EndRun();
    void BuildResults();
    void BuildSome();
    void OnSelectionChanged();
    // The information list of one file: its facts, real size and Exif rows.
    void ShowInfo(QTreeWidget* list, const std::string& path);
    void RemoveRowsWhere(const std::vector<int>& rows, bool onlyMissing);
    QPixmap ImagePixmap(int index) const;

    CTessaraDoc* m_doc;
    QWidget* m_view;
    CQtMessageTarget m_target;
    CToolThumbnailer m_thumbnailer;

    CToolResultList* m_list;
    QTreeWidget* m_leftInfo;
    QTreeWidget* m_rightInfo;
    QPushButton* m_startButton;
    QPushButton* m_showButton;
    QPushButton* m_clearButton;
    QPushButton* m_trashButton;
    QPushButton* m_viewButton;
    QPushButton* m_settingsButton;
    QPushButton* m_closeButton;
    QLabel* m_buildLabel;
    QMenu* m_viewMenu;
    QPointer<CDlgFindProgress> m_progress;

    std::vector<CFindResult> m_results;
    std::vector<CToolImage> m_images;
    int m_resultsReady = 1;
    int m_viewMode = 3;
    int m_rightImage = 0;
    bool m_running = false;

    // Rows still to be built after a run: (path, rate).
    struct Pending {
        std::string path;
        int rate;
        int index;  // image number of the run
    };
    std::vector<Pending> m_pending;
    std::size_t m_pendingNext = 0;
    QTimer m_buildTimer;
};

}  // namespace tessara
