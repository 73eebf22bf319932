// SPDX-License-Identifier: MIT
// The camera-information (Exif) search window: a condition on maker, model,
// date taken, exposure time, flash or ISO speed (or merely the presence of
// Exif), a worker that reads every file of the search folders, and the
// result list with thumbnails.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "database/Worker.h"
#include "exif/ExifReader.h"
#include "similar/ToolResultList.h"
#include "similar/ToolThumbnail.h"

class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace tessara {

class CTessaraDoc;
class CDlgExifProgress;

// An editable drop-down list whose entries are kept in section "Exif" under
// prefix + 0..4.
class HistoryComboBox : public QComboBox {
    Q_OBJECT
public:
    HistoryComboBox(const QString& prefix, QWidget* parent = nullptr);
    void LoadHistory();
    void SaveHistory();
    const QString& Prefix() const { return m_prefix; }

private:
    QString m_prefix;
};

class CDlgExif : public QDialog {
    Q_OBJECT
public:
    CDlgExif(CTessaraDoc* doc, QWidget* view, QWidget* parent = nullptr);
    ~CDlgExif() override;

    void OnStartSearch();
    void OnShowImage();
    void OnClearList();
    void OnTrash();
    void OnChangeView();
    void OnClose();
    void ApplyViewMode(int mode, bool store);
    void SortByColumn(int column);

    long OnWorkerMessage(unsigned message, void* wParam, void* lParam);

    // ---- Controls and state (also read by tests) -------------------------
    CToolResultList* ResultList() const { return m_list; }
    QRadioButton* ConditionButton(int kind) const { return m_radios[kind]; }
    HistoryComboBox* MakerBox() const { return m_maker; }
    HistoryComboBox* ModelBox() const { return m_model; }
    HistoryComboBox* ExposureBox() const { return m_exposure; }
    HistoryComboBox* IsoBox() const { return m_iso; }
    QComboBox* FlashBox() const { return m_flash; }
    QDateTimeEdit* DateFrom() const { return m_from; }
    QDateTimeEdit* DateTo() const { return m_to; }
    QCheckBox* FoundCheck() const { return m_chkFind; }
    QCheckBox* NotFoundCheck() const { return m_chkNotFind; }
    QPushButton* CloseButton() const { return m_closeButton; }
    QMenu* ViewMenu() const { return m_viewMenu; }
    CDlgExifProgress* Progress() const { return m_progress; }
    int Condition() const;
    bool SearchFinished() const { return m_finished; }
    int PreviewImage() const { return m_previewImage; }
    const std::vector<ExifRecord>& Records() const { return m_records; }
    int ViewMode() const { return m_viewMode; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;  // Escape and the close box: hide
    void accept() override;  // Enter: "画像を表示"
    void closeEvent(QCloseEvent* event) override;

private:
    void EndSearch();
    void AddResultRow(const ExifRecord& record);
    void OnSelectionChanged();

    CTessaraDoc* m_doc;
    QWidget* m_view;
    CQtMessageTarget m_target;

    QPushButton* m_startButton;
    QPushButton* m_showButton;
    QPushButton* m_clearButton;
    QPushButton* m_trashButton;
    QPushButton* m_viewButton;
    QPushButton* m_closeButton;
    QCheckBox* m_chkFind;
    QCheckBox* m_chkNotFind;
    QRadioButton* m_radios[7];
    QButtonGroup* m_group;
    HistoryComboBox* m_maker;
    HistoryComboBox* m_model;
    HistoryComboBox* m_exposure;
    HistoryComboBox* m_iso;
    QComboBox* m_flash;
    QDateTimeEdit* m_from;
    QDateTimeEdit* m_to;
    CToolResultList* m_list;
    QMenu* m_viewMenu;
    QPointer<CDlgExifProgress> m_progress;

    std::vector<ExifRecord> m_records;  // row data (tag = index)
    std::vector<CToolImage> m_images;   // image index k
    int m_viewMode = 4;
    bool m_finished = false;
    bool m_showFound = true;
    bool m_showNotFound = true;
    int m_previewImage = -1;
    // The thumbnail of the record being sent: written by the worker before
    // the send, taken by the record's handler while the worker waits.
    ThumbnailStore::Encoded m_recordThumb;
    bool m_recordThumbMade = false;
};

}  // namespace tessara
