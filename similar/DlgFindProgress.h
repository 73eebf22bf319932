// The progress window of the similar-image search's runs: three text lines,
// the percentage, a bar and the stop button, which sends the cancel message
// to its owner instead of closing.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessara {

class CUpdateThrottle;

class CDlgFindProgress : public QDialog {
    Q_OBJECT
public:
    // onCancel receives the owner's cancel message (both arguments 0).
    CDlgFindProgress(QWidget* owner, std::function<void(int, int)> onCancel);

    void EnableStop(bool enable);
    bool StopEnabled() const;
    void SetPercent(int percent);
    int Percent() const;

    // Texts 1184, 1142, 1143 and 1004, shown by UpdateData.
    QString m_top, m_second, m_third, m_percentText;
    void UpdateData();
    // UpdateData at most every 50 ms, for the per-file messages of a run.
    void UpdateDataSoon();

    QLabel* TopLine() const { return m_topLabel; }
    QPushButton* StopButton() const { return m_stop; }

protected:
    void reject() override;  // the close box and Escape act as the stop button
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowTexts();

    std::function<void(int, int)> m_onCancel;
    QLabel* m_topLabel;
    QLabel* m_secondLabel;
    QLabel* m_thirdLabel;
    QLabel* m_percentLabel;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    CUpdateThrottle* m_throttle;
};

}  // namespace tessara
