// SPDX-License-Identifier: MIT
// The version information box, painted light green.
#pragma once

#include <QDialog>

namespace tessara {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    static const QColor kBackground;  // RGB(200, 240, 200)
};

}  // namespace tessara
