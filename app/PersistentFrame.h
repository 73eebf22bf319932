// SPDX-License-Identifier: MIT
// A main window that keeps its normal-position rectangle and its minimised
// and maximised state in section "Window size", and restores them the first
// time it is activated.
#pragma once

#include <QMainWindow>
#include <QRect>

namespace tessara {

class CPersistentFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CPersistentFrame(QWidget* parent = nullptr);

    // First call: restore the saved placement and show with the state it
    // chose; later calls just show and raise.
    void ActivateFrame();
    // Writes "Rect", "icon" and "max".
    void SavePlacement();

    // The rectangle restored from "Rect" (or the default 0, 0, 640, 480),
    // moved back onto a screen when no screen holds its top-left corner.
    static QRect StoredRect();
    static const QRect kDefaultRect;

private:
    bool m_firstActivation = true;
};

}  // namespace tessara
