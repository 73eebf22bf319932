// SPDX-License-Identifier: MIT
#include "database/Worker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tessara {

// Runs a job on its own thread and carries its messages to a handler on the thread of a Qt object,
// the context. Posts gather in a bounded queue that one replay at a time hands over in batches,
// while a send blocks its caller until the handler has answered or the target is closed. Both go
// through a shared state whose single mutex and condition variable also serve dropping, flushing
// and closing. Calls made on the context's own thread skip the queue, since waiting there would
// block the very thread that has to empty it.
CWorker::CWorker(std::function<int()> proc, int niceness, std::function<void()> exited)
    : m_thread([this, proc = std::move(proc), niceness, exited = std::move(exited)] {
          // On Linux this sets the niceness of the calling thread alone, and threads started later
          // inherit it, so it has to come before proc.
          if (niceness > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness);
          m_exitCode = proc();
          // Set after m_exitCode and before exited runs, so the callback finds both in place.
          m_finished = true;
          if (exited) exited();
      }) {}

CWorker::~CWorker() {
    // Blocks until proc and exited have returned.
    if (m_thread.joinable()) m_thread.join();
}

// Held by shared_ptr in the target and in each queued lambda, so a replay that arrives after the
// target is gone still finds the mutex and the closed flag.
struct CQtMessageTarget::State {
    struct Posted {
        unsigned message;
        int value;
        std::string text;
    };
    Handler handler;
    QPointer<QObject> context;
    std::mutex mutex;
    std::condition_variable cv;
    bool closed = false;
    std::vector<Posted> queue;
    // Bumped by DropQueued: the batch being replayed ends.
    unsigned dropped = 0;
    // A replay is posted or running: posters add to the queue without posting another.
    bool replaying = false;
};

CQtMessageTarget::CQtMessageTarget(QObject* context, Handler handler)
    : m_context(context), m_state(std::make_shared<State>()) {
    m_state->handler = std::move(handler);
    m_state->context = context;
}

CQtMessageTarget::~CQtMessageTarget() { Close(); }

// Clearing the queue reaches only posts still waiting; the counter stops the batch a replay has
// already taken out. A handler call in progress runs to its end.
void CQtMessageTarget::DropQueued() {
    std::lock_guard lock(m_state->mutex);
    m_state->queue.clear();
    m_state->dropped += 1;
    m_state->cv.notify_all();
}

void CQtMessageTarget::Flush() {
    const std::shared_ptr<State> state = m_state;
    QObject* context = m_context.data();
    if (!context || QThread::currentThread() == context->thread()) return;
    std::unique_lock lock(state->mutex);
    state->cv.wait(lock, [&] { return state->closed || !state->replaying; });
}

void CQtMessageTarget::Close() {
    std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    m_state->queue.clear();
    m_state->cv.notify_all();
}

// On the context's thread: handles the queued posts, a batch at a time; with
// more queued meanwhile, the next batch comes after the events waiting now.
void CQtMessageTarget::Replay(const std::shared_ptr<State>& state) {
    std::vector<State::Posted> batch;
    unsigned dropped = 0;
    {
        std::lock_guard lock(state->mutex);
        batch.swap(state->queue);
        // If this reads 3 and DropQueued makes it 4 during the batch, the remaining entries are
        // skipped, while later posts wait in the queue for the next batch.
        dropped = state->dropped;
        // The swap emptied the queue, so posters held up at kMaxQueued can go on.
        state->cv.notify_all();
    }
    for (State::Posted& p : batch) {
        {
            std::lock_guard lock(state->mutex);
            if (state->closed || state->dropped != dropped) break;
        }
        // Progress messages carry the number first and the text second; the others have them the
        // other way round.
        if (p.message == kMsgWorkerProgress) state->handler(p.message, &p.value, &p.text);
        else state->handler(p.message, &p.text, &p.value);
    }
    std::unique_lock lock(state->mutex);
    QObject* context = state->context.data();
    if (state->queue.empty() || state->closed || !context) {
        // Cleared under the same lock as the empty check: a poster either queued in time to be
        // seen here, or finds false and schedules a new replay.
        state->replaying = false;
        state->cv.notify_all();
        return;
    }
    lock.unlock();
    if (!QMetaObject::invokeMethod(context, [state] { Replay(state); }, Qt::QueuedConnection)) {
        lock.lock();
        state->queue.clear();
        state->replaying = false;
        state->cv.notify_all();
    }
}

void CQtMessageTarget::Post(unsigned message, const std::string& text, int value) {
    const std::shared_ptr<State> state = m_state;
    QObject* context = m_context.data();
    if (!context) return;
    if (QThread::currentThread() == context->thread()) {
        MessageTarget::Post(message, text, value);
        return;
    }
    std::unique_lock lock(state->mutex);
    // A full queue holds the worker back until a replay takes the batch, so memory stays bounded.
    state->cv.wait(lock, [&] { return state->closed || state->queue.size() < kMaxQueued; });
    if (state->closed) return;
    state->queue.push_back({message, value, text});
    if (state->replaying) return;
    state->replaying = true;
    lock.unlock();
    if (!QMetaObject::invokeMethod(context, [state] { Replay(state); }, Qt::QueuedConnection)) {
        lock.lock();
        state->queue.clear();
        state->replaying = false;
        state->cv.notify_all();
    }
}

long CQtMessageTarget::Send(unsigned message, void* wParam, void* lParam) {
    const std::shared_ptr<State> state = m_state;
    QObject* context = m_context.data();
    if (!context) return 0;
    if (QThread::currentThread() == context->thread()) {
        {
            std::lock_guard lock(state->mutex);
            if (state->closed) return 0;
        }
        return state->handler(message, wParam, lParam);
    }
    struct Call {
        bool started = false;
        bool done = false;
        long result = 0;
    };
    // Shared with the lambda, which may still run after Close has let the sender return.
    auto call = std::make_shared<Call>();
    {
        // Everything posted before this message is handled first.
        std::unique_lock lock(state->mutex);
        state->cv.wait(lock, [&] { return state->closed || !state->replaying; });
        if (state->closed) return 0;
    }
    const bool posted = QMetaObject::invokeMethod(
        context,
        [state, call, message, wParam, lParam] {
            {
                std::lock_guard lock(state->mutex);
                // The sender may be gone by now, so its wParam and lParam must not be touched.
                if (state->closed) {
                    call->done = true;
                    state->cv.notify_all();
                    return;
                }
                call->started = true;
            }
            const long result = state->handler(message, wParam, lParam);
            std::lock_guard lock(state->mutex);
            call->result = result;
            call->done = true;
            state->cv.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return 0;
    std::unique_lock lock(state->mutex);
    // A handler that has started is waited for: it reads the sender's data.
    state->cv.wait(lock, [&] { return call->done || (state->closed && !call->started); });
    return call->done ? call->result : 0;
}

}  // namespace tessara
