// SPDX-License-Identifier: MIT
#include "app/PersistentFrame.h"

#include <QGuiApplication>
#include <QScreen>

#include "settings/Profile.h"
#include "shell/WindowRect.h"

namespace tessara {
namespace {
// Carries the main window's placement from one session to the next through the profile.
// SavePlacement writes the rectangle and two state flags; StoredRect reads the rectangle back and
// repairs it, and ActivateFrame applies rectangle and flags on its first call.
const QString kSection = QStringLiteral("Window size");
}

const QRect CPersistentFrame::kDefaultRect(0, 0, 640, 480);

CPersistentFrame::CPersistentFrame(QWidget* parent) : QMainWindow(parent) {}

QRect CPersistentFrame::StoredRect() {
    const QString text = Profile::GetProfileString(kSection, QStringLiteral("Rect"));
    if (text.isEmpty()) {
        // First start: the default rectangle, unless it does not fit the
        // primary screen; then the screen's corner and as much as fits.
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return kDefaultRect;
        const QRect avail = screen->availableGeometry();
        if (avail.contains(kDefaultRect)) return kDefaultRect;
        return QRect(avail.topLeft(), kDefaultRect.size().boundedTo(avail.size()));
    }
    const WindowRect w = ParseWindowRect(text.toStdString());
    // The stored right and bottom lie one past the last pixel, so plain subtraction gives the
    // size: left 10 and right 650 make a width of 640.
    QRect r(QPoint(w.left, w.top), QSize(w.right - w.left, w.bottom - w.top));
    // Either side under 100, negative ones included, replaces both: 90 x 700 becomes 640 x 480.
    if (r.width() < 100 || r.height() < 100) r.setSize(kDefaultRect.size());
    // A rectangle whose corner lies on no screen (a monitor removed, a
    // damaged value) is brought back onto the primary screen.
    if (!QGuiApplication::screenAt(r.topLeft())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            r.setSize(r.size().boundedTo(avail.size()));
            r.moveTopLeft(avail.topLeft());
        }
    }
    return r;
}

void CPersistentFrame::ActivateFrame() {
    if (!m_firstActivation) {
        show();
        raise();
        activateWindow();
        return;
    }
    m_firstActivation = false;
    const QRect r = StoredRect();
    const int icon = Profile::GetProfileInt(kSection, QStringLiteral("icon"), 0);
    const int max = Profile::GetProfileInt(kSection, QStringLiteral("max"), 0);
    // Set before the state, so that a maximised or minimised window has this rectangle to return
    // to.
    setGeometry(r);
    if (icon) {
        // Both flags together let a window that was minimised while maximised come back maximised.
        setWindowState(max ? (Qt::WindowMinimized | Qt::WindowMaximized) : Qt::WindowMinimized);
        show();
    } else if (max) {
        showMaximized();
    } else {
        show();
    }
}

void CPersistentFrame::SavePlacement() {
    const Qt::WindowStates state = windowState();
    int icon = 0, max = 0;
    if (state & Qt::WindowMinimized) {
        icon = 1;
        max = (state & Qt::WindowMaximized) ? 1 : 0;
    } else if (state & Qt::WindowMaximized) {
        max = 1;
    }
    // In these states geometry() would give the maximised or full-screen area, not the rectangle
    // to restore. Full screen sets neither flag, so such a window comes back in its normal state.
    QRect r = (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) ? normalGeometry()
                                                                                          : geometry();
    if (!r.isValid()) r = geometry();
    Profile::WriteProfileString(
        kSection, QStringLiteral("Rect"),
        QString::fromStdString(FormatWindowRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height())));
    Profile::WriteProfileInt(kSection, QStringLiteral("icon"), icon);
    Profile::WriteProfileInt(kSection, QStringLiteral("max"), max);
}

}  // namespace tessara
