// SPDX-License-Identifier: MIT
#include "exif/DlgExifProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tessara {

// Builds a small non-modal window with two lines of text, a bar and a cancel button, and passes
// cancel requests to its owner. The button, Escape and the close box all lead to reject(), which
// calls the stored callback and leaves the window open, so the owner has to hide and delete it
// once the work has ended. The setters write straight to the child widgets.
CDlgExifProgress::CDlgExifProgress(QWidget* owner, std::function<void()> onCancel)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("exifProgress"));
    setWindowTitle(tr("ﾃﾞｼﾞｶﾒ情報の検証中"));
    setModal(false);
    setFixedSize(420, 130);
    m_first = new QLabel(this);
    m_first->setObjectName(QStringLiteral("firstText"));
    m_first->setTextFormat(Qt::PlainText);
    m_first->setGeometry(12, 10, 396, 20);
    m_second = new QLabel(this);
    m_second->setObjectName(QStringLiteral("secondText"));
    m_second->setTextFormat(Qt::PlainText);
    m_second->setGeometry(12, 36, 396, 20);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(12, 62, 396, 16);
    m_cancel = new QPushButton(tr("中止"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    m_cancel->setGeometry(318, 92, 90, 26);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgExifProgress::reject);
}

void CDlgExifProgress::SetFirstText(const QString& text) { m_first->setText(text); }
void CDlgExifProgress::SetSecondText(const QString& text) { m_second->setText(text); }
void CDlgExifProgress::SetPercent(int percent) { m_bar->setValue(percent); }
void CDlgExifProgress::EnableCancel(bool enable) { m_cancel->setEnabled(enable); }

void CDlgExifProgress::reject() {
    // The button's enabled state governs Escape and the close box too. QDialog::reject is left out
    // because it would hide the window.
    if (m_cancel->isEnabled() && m_onCancel) m_onCancel();
}

void CDlgExifProgress::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

}  // namespace tessara
