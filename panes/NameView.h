// SPDX-License-Identifier: MIT
// The source image list. It receives the source-list requests (WM_APP+8:
// view modes 0-4, 10 reset, 101 start a run, 102 fill) and owns the main
// window's comparison run: it starts the worker, shows the progress window
// and receives the worker's messages on the GUI thread while the worker waits.
#pragma once

#include <memory>

#include "panes/ListPane.h"

namespace tessara {

class CDlgCompareProgress;

class CNameView : public CListPane {
    Q_OBJECT
public:
    explicit CNameView(QWidget* parent = nullptr);
    ~CNameView() override;
    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // The worker's messages (status, progress) and the progress window's cancel.
    long OnWorkerMessage(unsigned message, void* wParam, void* lParam);

    void Reset();
    void StartRun();
    void Fill();
    void Sort(int column);
    // Selection of one row: the source preview, then the candidates.
    bool ShowSource(int row);
    void FillCandidates();
    void MarkSourceDeleted();

    CDlgCompareProgress* Progress() const { return m_pProgress; }

    int m_listReady = 0;
    int m_sortToggle[3] = {1, 1, 1};
    CDlgCompareProgress* m_pProgress = nullptr;

    void OnContextMenu(const QPoint& globalPos) override;

protected:
    void OnSelectionChanged() override;
    void OnHeaderClicked(int column) override { Sort(column); }
    void MarkFirstSelectedDeleted() override { MarkSourceDeleted(); }

private:
    void CloseProgress();
    std::unique_ptr<CQtMessageTarget> m_target;
};

}  // namespace tessara
