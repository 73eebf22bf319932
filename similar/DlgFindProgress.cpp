#include "similar/DlgFindProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/Artwork.h"
#include "app/UpdateThrottle.h"
#include "similar/ToolLayout.h"

namespace tessara {

CDlgFindProgress::CDlgFindProgress(QWidget* owner, std::function<void(int, int)> onCancel)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("findProgress"));
    setWindowTitle(QStringLiteral("画像検査中!!!"));
    setModal(false);
    setFixedSize(ToolX(286), ToolY(125));
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(16, 16));
    icon->setGeometry(ToolX(7), ToolY(10), 20, 20);
    auto line = [this](int x, int y, int w) {
        auto* l = new QLabel(this);
        l->setGeometry(ToolX(x), ToolY(y), ToolX(w), ToolY(10));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    m_topLabel = line(30, 12, 195);
    m_secondLabel = line(20, 36, 259);
    m_thirdLabel = line(30, 53, 215);
    m_percentLabel = line(70, 71, 141);
    m_secondLabel->setObjectName(QStringLiteral("secondLine"));
    m_thirdLabel->setObjectName(QStringLiteral("thirdLine"));
    m_percentLabel->setObjectName(QStringLiteral("percentLine"));
    auto* brand = new QLabel(QStringLiteral("Pictavo for Windows"), this);
    brand->setGeometry(ToolX(7), ToolY(104), ToolX(100), ToolY(10));
    auto* maker = new QLabel(QStringLiteral("Velmora"), this);
    maker->setGeometry(ToolX(110), ToolY(104), ToolX(60), ToolY(10));
    m_bar = new QProgressBar(this);
    m_bar->setGeometry(ToolX(7), ToolY(88), ToolX(272), ToolY(10));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_stop = new QPushButton(QStringLiteral("中止"), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setGeometry(ToolX(229), ToolY(104), ToolX(50), ToolY(14));
    m_stop->setEnabled(false);
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, &CDlgFindProgress::reject);
    m_percentText = QStringLiteral("0％　終了しました...");
    m_throttle = new CUpdateThrottle(this, 50, [this] { ShowTexts(); });
    UpdateData();
}

void CDlgFindProgress::EnableStop(bool enable) { m_stop->setEnabled(enable); }
bool CDlgFindProgress::StopEnabled() const { return m_stop->isEnabled(); }
void CDlgFindProgress::SetPercent(int percent) { m_bar->setValue(percent); }
int CDlgFindProgress::Percent() const { return m_bar->value(); }

void CDlgFindProgress::UpdateData() { m_throttle->Now(); }

void CDlgFindProgress::UpdateDataSoon() { m_throttle->Request(); }

void CDlgFindProgress::ShowTexts() {
    m_topLabel->setText(m_top);
    m_secondLabel->setText(m_second);
    m_thirdLabel->setText(m_third);
    m_percentLabel->setText(m_percentText);
}

void CDlgFindProgress::reject() {
    // Past 80 % the stop button is off, and so is the close box.
    if (!m_stop->isEnabled()) return;
    if (m_onCancel) m_onCancel(0, 0);
}

void CDlgFindProgress::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

}  // namespace tessara
