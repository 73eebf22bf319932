// SPDX-License-Identifier: MIT
#include "similar/DlgFindProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "similar/ToolLayout.h"
#include "ui/Artwork.h"

namespace tessara {

// Lays out the progress window of an image search and turns its dismissal into a callback. The
// constructor places the controls in tool units and hands them to the base class through
// SetControls, whose StopEnabled then decides whether reject may act. The window does not end the
// run itself: its owner gets the callback, and hides and deletes the window when the run is over.
CDlgFindProgress::CDlgFindProgress(QWidget* owner, std::function<void(int, int)> onCancel)
    : CRunProgress(owner), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("findProgress"));
    setFixedSize(ToolX(286), ToolY(125));
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(16, 16));
    icon->setGeometry(ToolX(7), ToolY(10), 20, 20);
    auto line = [this](int x, int y, int w) {
        auto* l = new QLabel(this);
        l->setGeometry(ToolX(x), ToolY(y), ToolX(w), ToolY(10));
        // File names are shown here, and a QLabel left to detect the format could take one with
        // tags in it for rich text.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    QLabel* top = line(30, 12, 195);
    QLabel* second = line(20, 36, 259);
    QLabel* third = line(30, 53, 215);
    QLabel* percent = line(70, 71, 141);
    second->setObjectName(QStringLiteral("secondLine"));
    third->setObjectName(QStringLiteral("thirdLine"));
    percent->setObjectName(QStringLiteral("percentLine"));
    auto* brand = new QLabel(QStringLiteral("Pictavo for Windows"), this);
    brand->setGeometry(ToolX(7), ToolY(104), ToolX(100), ToolY(10));
    auto* maker = new QLabel(QStringLiteral("Velmora"), this);
    maker->setGeometry(ToolX(110), ToolY(104), ToolX(60), ToolY(10));
    auto* bar = new QProgressBar(this);
    bar->setGeometry(ToolX(7), ToolY(88), ToolX(272), ToolY(10));
    auto* stop = new QPushButton(tr("中止"), this);
    stop->setObjectName(QStringLiteral("stopButton"));
    stop->setGeometry(ToolX(229), ToolY(104), ToolX(50), ToolY(14));
    SetControls(top, second, third, percent, bar, stop);
}

void CDlgFindProgress::reject() {
    // Past 80 % the stop button is off, and so is the close box.
    if (!StopEnabled()) return;
    // The second 0 is what the search window reads as cancel. The base class's reject is not
    // called, so the window stays until the run has ended.
    if (m_onCancel) m_onCancel(0, 0);
}

}  // namespace tessara
