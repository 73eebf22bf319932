// SPDX-License-Identifier: MIT
// The settings pane: match threshold, extension filter, shape judgement, the
// two refresh buttons and the information lists of the two shown images.
#pragma once

#include <QScrollArea>

#include "database/TessaraDoc.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeWidget;

namespace tessara {

class CConfigView : public QScrollArea, public CDocView {
    Q_OBJECT
public:
    explicit CConfigView(QWidget* parent = nullptr);

    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;
    QWidget* ViewWidget() override { return this; }

    // Members exchanged with the controls.
    int m_rate = 80;
    int m_mode = 0;
    QString m_ext = QStringLiteral("jpg");
    QString m_extNot = QStringLiteral("txt");
    int m_strongShape = 0;

    QTreeWidget* m_candidateInfo = nullptr;  // 1177
    QTreeWidget* m_sourceInfo = nullptr;     // 1176
    QSlider* m_slider = nullptr;             // 1168
    QLineEdit* m_rateEdit = nullptr;         // 1171
    QPushButton* m_buttonFolders = nullptr;  // 1180
    QPushButton* m_buttonResults = nullptr;  // 1179
    QRadioButton* m_radio[3] = {};           // 1017, 1018, 1019
    QLineEdit* m_extEdit = nullptr;          // 1068
    QLineEdit* m_extNotEdit = nullptr;       // 1070
    QCheckBox* m_shapeCheck = nullptr;       // 1190

    void OnSlider(int position);
    void OnRadio(int mode);
    void OnExtensionEdited();
    void OnExcludedEdited();
    void OnShapeClicked();
    void RefreshResultLists();

private:
    void Push();
    void Pull();
};

}  // namespace tessara
