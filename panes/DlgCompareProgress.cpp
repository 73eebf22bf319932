#include "panes/DlgCompareProgress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/Artwork.h"
#include "app/UpdateThrottle.h"
#include "app/DialogUnits.h"

namespace tessara {

CDlgCompareProgress::CDlgCompareProgress(QWidget* owner, std::function<void(int*, int*)> onCancel)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("compareProgress"));
    setWindowTitle(QStringLiteral("画像検査中!!!"));
    setModal(false);
    const DialogUnits du(font());
    setFixedSize(du.X(286), du.Y(125));

    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setGeometry(du.X(7), du.Y(7), 32, 32);
    auto line = [this, &du](int x, int y, int w, bool frame) {
        auto* l = new QLabel(this);
        l->setGeometry(du.Rect(x, y, w, 12));
        l->setTextFormat(Qt::PlainText);
        if (frame) l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    m_topLabel = line(30, 12, 195, false);
    m_secondLabel = line(20, 36, 259, true);
    m_thirdLabel = line(30, 53, 215, true);
    m_percentLabel = line(70, 71, 141, true);
    m_topLabel->setObjectName(QStringLiteral("topLine"));
    m_secondLabel->setObjectName(QStringLiteral("secondLine"));
    m_thirdLabel->setObjectName(QStringLiteral("thirdLine"));
    m_percentLabel->setObjectName(QStringLiteral("percentLine"));
    m_percentLabel->setAlignment(Qt::AlignCenter);

    m_bar = new QProgressBar(this);
    m_bar->setGeometry(du.Rect(7, 88, 272, 10));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);

    m_stop = new QPushButton(QStringLiteral("中止"), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setGeometry(du.Rect(229, 104, 50, 14));
    m_stop->setEnabled(false);
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, &CDlgCompareProgress::reject);

    auto* brand = new QLabel(QStringLiteral("Pictavo for Windows"), this);
    du.Place(brand, 7, 110);
    auto* logo = new QLabel(this);
    logo->setPixmap(AppIcon().pixmap(32, 32));
    logo->setGeometry(du.X(247), du.Y(55), 32, 32);
    auto* maker = new QLabel(QStringLiteral("Velmora"), this);
    du.Place(maker, 236, 77);

    m_percentText = QStringLiteral("0％　終了しました...");
    m_throttle = new CUpdateThrottle(this, 50, [this] { ShowTexts(); });
    UpdateData();
}

void CDlgCompareProgress::EnableStop(bool enable) { m_stop->setEnabled(enable); }
bool CDlgCompareProgress::StopEnabled() const { return m_stop->isEnabled(); }
void CDlgCompareProgress::SetPercent(int percent) { m_bar->setValue(percent); }
int CDlgCompareProgress::Percent() const { return m_bar->value(); }

void CDlgCompareProgress::UpdateData() { m_throttle->Now(); }

void CDlgCompareProgress::UpdateDataSoon() { m_throttle->Request(); }

void CDlgCompareProgress::ShowTexts() {
    m_topLabel->setText(m_top);
    m_secondLabel->setText(m_second);
    m_thirdLabel->setText(m_third);
    m_percentLabel->setText(m_percentText);
}

void CDlgCompareProgress::reject() {
    // The window stays; the owner stops the run. Past 80 % there is nothing
    // to stop any more, and Escape and the close box do nothing either.
    if (!m_stop->isEnabled()) return;
    int w = 0, l = 0;
    if (m_onCancel) m_onCancel(&w, &l);
}

void CDlgCompareProgress::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

void CDlgCompareProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tessara
