// The candidate list. It receives the candidate-list requests (WM_APP+9:
// view modes 0-4, 100 add a candidate, 101 empty).
#pragma once

#include <QTreeWidget>

#include "database/TessaraDoc.h"

namespace tessara {

class CResultView : public QTreeWidget, public CDocView {
    Q_OBJECT
public:
    explicit CResultView(QWidget* parent = nullptr);
    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;
    QWidget* ViewWidget() override { return this; }

    int m_listReady = 0;
};

}  // namespace tessara
