// SPDX-License-Identifier: MIT
// The running worker of a search, and the Qt side of the worker's
// synchronous sends.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Messages.h"

namespace tessara {

// Owns the thread of one run. The thread starts at construction and calls
// exited (on the worker thread) once proc has returned; the owner joins it
// only after that, so the GUI thread never waits for a worker that may still
// be sending. The destructor joins.
class CWorker {
public:
    // niceness > 0 lowers the thread's scheduling priority before proc runs.
    explicit CWorker(std::function<int()> proc, int niceness = 0, std::function<void()> exited = {});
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
// context object and returns when it has run (a blocking queued call). Posted
// messages are copied into a queue that the context's thread replays to the
// same handler in batches, in order; a Send waits until every message posted
// before it has been handled. A send or post from the context's own thread
// calls the handler directly. Once the target is closed (its receiver is
// going away), a send whose handler has not started returns 0 at once, and so
// does every later send; queued posts are dropped.
class CQtMessageTarget : public MessageTarget {
public:
    using Handler = std::function<long(unsigned message, void* wParam, void* lParam)>;
    CQtMessageTarget(QObject* context, Handler handler);
    ~CQtMessageTarget() override;
    long Send(unsigned message, void* wParam, void* lParam) override;
    void Post(unsigned message, const std::string& text, int value) override;
    void Flush() override;
    void Close();
    // From the handler (a cancel): the posts queued and not yet handled are
    // dropped; later ones are handled again.
    void DropQueued();

    // Most posts queued at once; a poster waits for the handler beyond it.
    static constexpr std::size_t kMaxQueued = 8192;

private:
    struct State;
    static void Replay(const std::shared_ptr<State>& state);
    QPointer<QObject> m_context;
    std::shared_ptr<State> m_state;
};

}  // namespace tessara
