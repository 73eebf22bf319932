// SPDX-License-Identifier: MIT
// The search folder list: the registered folders, the number of files each
// walk found, and whether subfolders are searched.
#pragma once

#include <QTreeWidget>

#include "database/TessaraDoc.h"

namespace tessara {

class CViewEntry : public QTreeWidget, public CDocView {
    Q_OBJECT
public:
    explicit CViewEntry(QWidget* parent = nullptr);

    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    QWidget* ViewWidget() override { return this; }

    void Rebuild();
    void Register(const CSearchFolder& record);
    void Browse();
    void Unregister();
    void ToggleSubfolders();
    void SortByColumn(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool Busy() const { return m_pDocument && m_pDocument->m_pWorker; }
    void AddRow(const CSearchFolder& record, int count);
    void UpdateCursor();
    int m_sortToggle[3] = {1, 1, 1};
};

}  // namespace tessara
