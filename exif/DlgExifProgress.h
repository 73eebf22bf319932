// SPDX-License-Identifier: MIT
// The progress window of a camera-information search: the file being read,
// the percentage, a bar and the cancel button, which asks the search window
// to stop instead of closing.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessara {

class CDlgExifProgress : public QDialog {
    Q_OBJECT
public:
    CDlgExifProgress(QWidget* owner, std::function<void()> onCancel);

    void SetFirstText(const QString& text);
    void SetSecondText(const QString& text);
    void SetPercent(int percent);
    void EnableCancel(bool enable);

    QLabel* FirstText() const { return m_first; }
    QLabel* SecondText() const { return m_second; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_onCancel;
    QLabel* m_first;
    QLabel* m_second;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

}  // namespace tessara
