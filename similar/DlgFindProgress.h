// SPDX-License-Identifier: MIT
// The progress window of the similar-image search's runs.
#pragma once

#include <functional>

#include "panes/RunProgress.h"

namespace tessara {

class CDlgFindProgress : public CRunProgress {
    Q_OBJECT
public:
    // onCancel receives the owner's cancel message (both arguments 0).
    CDlgFindProgress(QWidget* owner, std::function<void(int, int)> onCancel);

protected:
    void reject() override;  // the stop button, the close box and Escape

private:
    std::function<void(int, int)> m_onCancel;
};

}  // namespace tessara
