// The source image list. It receives the source-list requests (WM_APP+8:
// view modes 0-4, 10 reset, 101 start a run, 102 fill) and owns the main
// window's comparison run.
#pragma once

#include <QTreeWidget>

#include "database/TessaraDoc.h"

namespace tessara {

class CNameView : public QTreeWidget, public CDocView {
    Q_OBJECT
public:
    explicit CNameView(QWidget* parent = nullptr);
    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;
    QWidget* ViewWidget() override { return this; }

    int m_listReady = 0;
    int m_sortToggle[3] = {1, 1, 1};
};

}  // namespace tessara
