// SPDX-License-Identifier: MIT
// The favourite folder editor. It edits its rows only; the document's list,
// "shortcut.csv" and the menu change on OK.
#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace tessara {

class CTessaraDoc;

class CDlgFavFolders : public QDialog {
    Q_OBJECT
public:
    CDlgFavFolders(CTessaraDoc* doc, QWidget* parent = nullptr);

    void OnAdd();     // "追加"
    void OnDelete();  // "削除"
    void OnToggle();  // "ｻﾌﾞﾌｫﾙﾀﾞ検索切替"
    void OnOK();      // writes the rows; the dialog stays open when that fails

    QTreeWidget* List() { return m_list; }
    QPushButton* m_buttonAdd = nullptr;
    QPushButton* m_buttonDelete = nullptr;
    QPushButton* m_buttonToggle = nullptr;
    QPushButton* m_buttonOk = nullptr;

    // Tests stand in for the modal run.
    static std::function<int(CDlgFavFolders&)> s_execHook;
    int exec() override;

private:
    void Fill();
    CTessaraDoc* m_doc;
    QTreeWidget* m_list = nullptr;
};

}  // namespace tessara
