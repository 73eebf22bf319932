// SPDX-License-Identifier: MIT
#include "ui/UpdateThrottle.h"

namespace tessara {

CUpdateThrottle::CUpdateThrottle(QObject* parent, int intervalMs, std::function<void()> update)
    : QObject(parent), m_update(std::move(update)), m_interval(intervalMs) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { Now(); });
}

void CUpdateThrottle::Request() {
    // m_last is invalid until the first Now(), so the first request runs at once.
    if (!m_last.isValid() || m_last.elapsed() >= m_interval) {
        Now();
    } else if (!m_timer.isActive()) {
        // With an interval of 100 and 30 ms elapsed, this waits 70; later requests don't restart
        // it, so a steady stream can't postpone the update.
        m_timer.start(static_cast<int>(m_interval - m_last.elapsed()));
    }
}

void CUpdateThrottle::Now() {
    m_timer.stop();
    // Set before the callback, so the interval counts from the update's start, not its end.
    m_last.start();
    m_update();
}

}  // namespace tessara
