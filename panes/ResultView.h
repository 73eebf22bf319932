// SPDX-License-Identifier: MIT
// The candidate list. It receives the candidate-list requests (WM_APP+9:
// view modes 0-4, 100 add a candidate, 101 empty).
#pragma once

#include "panes/ListPane.h"

namespace tessara {

class CResultView : public CListPane {
    Q_OBJECT
public:
    explicit CResultView(QWidget* parent = nullptr);
    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // Adds the candidate when its rate reaches the threshold.
    void AddCandidate(const CCandidate& c);
    void Sort(int column);
    void ShowCandidate(int row);
    void MarkCandidateDeleted();

    int m_listReady = 0;
    // 1: the next click on the column sorts descending.
    int m_sortToggle[2] = {1, 1};

    void OnContextMenu(const QPoint& globalPos) override;
    void OnKey(QKeyEvent* event) override;

protected:
    void OnSelectionChanged() override;
    void OnHeaderClicked(int column) override { Sort(column); }
    void MarkFirstSelectedDeleted() override { MarkCandidateDeleted(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The name column gives way when the view is narrower than both columns
    // (a vertical scroll bar), so the rate stays readable.
    void FitColumns();
    int m_nameWidth = 240;  // the name column's width when there is room
    bool m_fitting = false;
};

}  // namespace tessara
