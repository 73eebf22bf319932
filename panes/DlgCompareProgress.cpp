// SPDX-License-Identifier: MIT
#include "panes/DlgCompareProgress.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/Artwork.h"
#include "ui/DialogUnits.h"

namespace tessara {

// Lays the window out in dialog units of the current font and passes its controls to the base
// class. onCancel is kept for reject(), which calls it in place of closing the window.
CDlgCompareProgress::CDlgCompareProgress(QWidget* owner, std::function<void(int*, int*)> onCancel)
    : CRunProgress(owner), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("compareProgress"));
    const DialogUnits du(font());
    setFixedSize(du.X(286), du.Y(125));

    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    // The position follows the font, but the size stays at 32 pixels to match the pixmap.
    icon->setGeometry(du.X(7), du.Y(7), 32, 32);
    auto line = [this, &du](int x, int y, int w, bool frame) {
        auto* l = new QLabel(this);
        l->setGeometry(du.Rect(x, y, w, 12));
        // Plain text shows characters such as < and & as they are instead of reading them as
        // markup.
        l->setTextFormat(Qt::PlainText);
        if (frame) l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    QLabel* top = line(30, 12, 195, false);
    QLabel* second = line(20, 36, 259, true);
    QLabel* third = line(30, 53, 215, true);
    QLabel* percent = line(70, 71, 141, true);
    top->setObjectName(QStringLiteral("topLine"));
    second->setObjectName(QStringLiteral("secondLine"));
    third->setObjectName(QStringLiteral("thirdLine"));
    percent->setObjectName(QStringLiteral("percentLine"));
    percent->setAlignment(Qt::AlignCenter);

    auto* bar = new QProgressBar(this);
    bar->setGeometry(du.Rect(7, 88, 272, 10));

    auto* stop = new QPushButton(tr("中止"), this);
    stop->setObjectName(QStringLiteral("stopButton"));
    stop->setGeometry(du.Rect(229, 104, 50, 14));

    auto* brand = new QLabel(QStringLiteral("Pictavo for Windows"), this);
    du.Place(brand, 7, 110);
    auto* logo = new QLabel(this);
    logo->setPixmap(AppIcon().pixmap(32, 32));
    logo->setGeometry(du.X(247), du.Y(55), 32, 32);
    auto* maker = new QLabel(QStringLiteral("Velmora"), this);
    du.Place(maker, 236, 77);

    // Comes last, once all six controls exist; this class keeps no pointers to them.
    SetControls(top, second, third, percent, bar, stop);
}

void CDlgCompareProgress::reject() {
    // The window stays; the owner stops the run. Past 80 % there is nothing
    // to stop any more, and Escape and the close box do nothing either.
    if (!StopEnabled()) return;
    // QDialog::reject is not called, so the window stays open. Whatever the callback writes into
    // the two ints is ignored.
    int w = 0, l = 0;
    if (m_onCancel) m_onCancel(&w, &l);
}

void CDlgCompareProgress::keyPressEvent(QKeyEvent* event) {
    // Caught before QDialog sees it, which would press the default button, possibly the stop
    // button. Other keys go on, and Escape there leads to reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tessara
