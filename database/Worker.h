// The running worker of a search, and the Qt side of the worker's
// synchronous sends.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/Messages.h"

namespace tessara {

// Owns the thread of one run. The thread starts at construction; the
// destructor joins it, so the owner destroys the object only after the
// worker's final message (the document defers that to the event loop).
class CWorker {
public:
    // niceness > 0 lowers the thread's scheduling priority before proc runs.
    explicit CWorker(std::function<int()> proc, int niceness = 0);
    ~CWorker();
    CWorker(const CWorker&) = delete;
    CWorker& operator=(const CWorker&) = delete;

    bool Finished() const { return m_finished.load(); }
    int ExitCode() const { return m_exitCode.load(); }

private:
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_exitCode{0};
    std::thread m_thread;
};

// A worker's message target: each Send runs the handler on the thread of the
// context object and returns when it has run (a blocking queued call). A
// send from the context's own thread calls the handler directly.
class CQtMessageTarget : public MessageTarget {
public:
    using Handler = std::function<long(unsigned message, void* wParam, void* lParam)>;
    CQtMessageTarget(QObject* context, Handler handler) : m_context(context), m_handler(std::move(handler)) {}
    long Send(unsigned message, void* wParam, void* lParam) override;

private:
    QPointer<QObject> m_context;
    Handler m_handler;
};

}  // namespace tessara
