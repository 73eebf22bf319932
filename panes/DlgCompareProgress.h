// SPDX-License-Identifier: MIT
// The progress window of the main window's comparison run.
#pragma once

#include <functional>

#include "panes/RunProgress.h"

namespace tessara {

class CDlgCompareProgress : public CRunProgress {
    Q_OBJECT
public:
    // onCancel receives the cancel message's two ints (both 0).
    CDlgCompareProgress(QWidget* owner, std::function<void(int*, int*)> onCancel);

protected:
    void reject() override;  // the stop button, Escape and the close box
    void keyPressEvent(QKeyEvent* event) override;  // Enter hides the window; the run goes on

private:
    std::function<void(int*, int*)> m_onCancel;
};

}  // namespace tessara
