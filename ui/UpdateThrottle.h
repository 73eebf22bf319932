// SPDX-License-Identifier: MIT
// Runs an update at most once per interval: at once when the last run is
// older than that, otherwise once when the interval is over, with whatever
// state is current then. For windows that follow a stream of messages.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace tessara {

class CUpdateThrottle : public QObject {
public:
    CUpdateThrottle(QObject* parent, int intervalMs, std::function<void()> update);

    // The update, now or at the end of the interval.
    void Request();
    // The update now; a pending one is dropped.
    void Now();

private:
    std::function<void()> m_update;
    int m_interval;
    QElapsedTimer m_last;
    QTimer m_timer;
};

}  // namespace tessara
