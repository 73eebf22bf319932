// The progress window of the main window's comparison run: modeless, above
// the other windows, three text lines, the percentage, a bar and the stop
// button, which asks the owner to cancel instead of closing the window.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessara {

class CUpdateThrottle;

class CDlgCompareProgress : public QDialog {
    Q_OBJECT
public:
    // onCancel receives the cancel message's two ints (both 0).
    CDlgCompareProgress(QWidget* owner, std::function<void(int*, int*)> onCancel);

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

    QLabel* TopLine() const { return m_topLabel; }
    QLabel* SecondLine() const { return m_secondLabel; }
    QLabel* ThirdLine() const { return m_thirdLabel; }
    QLabel* PercentLine() const { return m_percentLabel; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* StopButton() const { return m_stop; }

protected:
    void reject() override;  // the stop button, Escape and the close box
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Enter hides the window; the run goes on

private:
    void ShowTexts();

    std::function<void(int*, int*)> m_onCancel;
    QLabel* m_topLabel;
    QLabel* m_secondLabel;
    QLabel* m_thirdLabel;
    QLabel* m_percentLabel;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    CUpdateThrottle* m_throttle;
};

}  // namespace tessara
