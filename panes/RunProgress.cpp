// SPDX-License-Identifier: MIT
#include "panes/RunProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "engine/MatchEngine.h"
#include "ui/UpdateThrottle.h"

namespace tessara {

// The control pointers stay null until the subclass calls SetControls, which must happen before
// any method that touches a control.
CRunProgress::CRunProgress(QWidget* owner)
    // Without CustomizeWindowHint the window manager adds a maximise box.
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(tr("画像検査中!!!"));
    setModal(false);
}

void CRunProgress::SetControls(QLabel* top, QLabel* second, QLabel* third, QLabel* percent, QProgressBar* bar,
                               QPushButton* stop) {
    m_topLabel = top;
    m_secondLabel = second;
    m_thirdLabel = third;
    m_percentLabel = percent;
    m_bar = bar;
    m_stop = stop;
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_stop->setEnabled(false);
    // In a dialog a push button is auto-default, so Enter could press it and stop the run by
    // accident.
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, &QDialog::reject);
    m_percentText = tr("%1％　終了しました...").arg(0);
    m_throttle = new CUpdateThrottle(this, 50, [this] { ShowTexts(); });
    // Shows the initial texts at once, with the percentage at 0. It goes through m_throttle, so
    // the throttle has to be created first.
    UpdateData();
}

void CRunProgress::EnableStop(bool enable) { m_stop->setEnabled(enable); }
bool CRunProgress::StopEnabled() const { return m_stop->isEnabled(); }
void CRunProgress::SetPercent(int percent) { m_bar->setValue(percent); }
int CRunProgress::Percent() const { return m_bar->value(); }

void CRunProgress::UpdateData() { m_throttle->Now(); }

void CRunProgress::UpdateDataSoon() { m_throttle->Request(); }

void CRunProgress::ShowTexts() {
    m_topLabel->setText(m_top);
    m_secondLabel->setText(m_second);
    m_thirdLabel->setText(m_third);
    m_percentLabel->setText(m_percentText);
}

void CRunProgress::ShowStatus(int status, const QString& text) {
    // A reference to the member, so the assignment below stores the text. Any status other than
    // folder or file name goes to the top line.
    QString& line = status == kStatusFileFolder ? m_second : status == kStatusFileName ? m_third : m_top;
    // The engine's text of the comparison step, in the window's language.
    line = status == kStatusComparing ? tr("一致率算出中...") : text;
    if (status == kStatusComparing) {
        UpdateData();
    } else {
        UpdateDataSoon();  // one file after another: shown at most every 50 ms
    }
}

void CRunProgress::ShowProgress(int percent) {
    // At 80 the button is still usable, from 81 it is not. A lower percentage later does not
    // enable it again; that takes a call of EnableStop.
    if (percent > 80) EnableStop(false);
    // The bar moves at once, while the percentage text waits for the throttle.
    SetPercent(percent);
    m_percentText = tr("%1％　終了しました...").arg(percent);
    UpdateDataSoon();
}

void CRunProgress::closeEvent(QCloseEvent* event) {
    // The close itself is refused and the request goes to reject, the same slot the stop button
    // calls. Since reject is virtual, a subclass decides there what stopping means.
    event->ignore();
    reject();
}

}  // namespace tessara
