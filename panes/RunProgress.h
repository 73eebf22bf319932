// SPDX-License-Identifier: MIT
// What the progress windows of the comparison runs share: modeless, above the
// other windows, three text lines, the percentage, a bar and the stop button,
// which asks the owner to cancel instead of closing the window; and how the
// run's messages show in them. Subclasses lay the controls out.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessara {

class CUpdateThrottle;

class CRunProgress : public QDialog {
    Q_OBJECT
public:
    void EnableStop(bool enable);
    bool StopEnabled() const;
    void SetPercent(int percent);
    int Percent() const;

    // Texts 1184 (top), 1142, 1143 and 1004 (percentage); UpdateData pushes
    // them to the controls.
    QString m_top, m_second, m_third, m_percentText;
    void UpdateData();
    // UpdateData at most every 50 ms, for the per-file messages of a run.
    void UpdateDataSoon();

    // A status message of the run (folder, file name or the comparison phase):
    // its text into its line.
    void ShowStatus(int status, const QString& text);
    // A progress message: the bar, the percentage, and past 80 % no stop.
    void ShowProgress(int percent);

    QLabel* TopLine() const { return m_topLabel; }
    QLabel* SecondLine() const { return m_secondLabel; }
    QLabel* ThirdLine() const { return m_thirdLabel; }
    QLabel* PercentLine() const { return m_percentLabel; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* StopButton() const { return m_stop; }

protected:
    explicit CRunProgress(QWidget* owner);
    // Takes the subclass's controls (children of this window) and shows the texts.
    void SetControls(QLabel* top, QLabel* second, QLabel* third, QLabel* percent, QProgressBar* bar, QPushButton* stop);
    void closeEvent(QCloseEvent* event) override;  // the close box acts as the stop button (reject)

private:
    void ShowTexts();

    QLabel* m_topLabel = nullptr;
    QLabel* m_secondLabel = nullptr;
    QLabel* m_thirdLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_stop = nullptr;
    CUpdateThrottle* m_throttle = nullptr;
};

}  // namespace tessara
