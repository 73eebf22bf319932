// SPDX-License-Identifier: MIT
// The system settings sheet: one page of basic settings (processor share,
// JPEG SIMD, shrink-to-fit of the two previews, the signature cache, the
// window's language).
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QTabWidget;

namespace tessara {

class CTessaraDoc;

// The profile value (section "Settings") that turns the signature cache on
// for the window's runs: 1 on, else off.
extern const QString kSignatureCacheValue;

// The basic settings page.
class CDlgSysLevel : public QWidget {
    Q_OBJECT
public:
    explicit CDlgSysLevel(QWidget* parent = nullptr);
    // Members <-> controls.
    void Push();
    void Pull();

    int m_mmx = 1;
    int m_cpu = 1;
    int m_shrinkSource = 1;
    int m_shrinkCandidate = 1;
    int m_cache = 0;  // keep signatures between runs
    int m_language = 0;  // 0 Japanese, 1 English

    QCheckBox* m_checkMmx = nullptr;            // 1059
    QRadioButton* m_radioCpu[3] = {};           // 1017, 1018, 1019
    QCheckBox* m_checkShrinkSource = nullptr;   // 1144
    QCheckBox* m_checkShrinkCandidate = nullptr;  // 1145
    QCheckBox* m_checkCache = nullptr;
    QComboBox* m_comboLanguage = nullptr;
};

class CSysProSeet : public QDialog {
    Q_OBJECT
public:
    CSysProSeet(CTessaraDoc* doc, QWidget* parent = nullptr);

    // The whole command: load, run modally, and on OK write and notify.
    void Run();
    void Load();
    void Apply();

    CDlgSysLevel* Page() { return m_page; }
    // Tests stand in for the modal run: the hook gets the loaded sheet and
    // returns true for OK.
    static std::function<bool(CSysProSeet&)> s_execHook;

private:
    CTessaraDoc* m_doc;
    QTabWidget* m_tabs = nullptr;
    CDlgSysLevel* m_page = nullptr;
};

}  // namespace tessara
