#include "database/Worker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <condition_variable>
#include <mutex>

namespace tessara {

CWorker::CWorker(std::function<int()> proc, int niceness, std::function<void()> exited)
    : m_thread([this, proc = std::move(proc), niceness, exited = std::move(exited)] {
          if (niceness > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness);
          m_exitCode = proc();
          m_finished = true;
          if (exited) exited();
      }) {}

CWorker::~CWorker() {
    if (m_thread.joinable()) m_thread.join();
}

struct CQtMessageTarget::State {
    Handler handler;
    std::mutex mutex;
    std::condition_variable cv;
    bool closed = false;
};

CQtMessageTarget::CQtMessageTarget(QObject* context, Handler handler)
    : m_context(context), m_state(std::make_shared<State>()) {
    m_state->handler = std::move(handler);
}

CQtMessageTarget::~CQtMessageTarget() { Close(); }

void CQtMessageTarget::Close() {
    std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    m_state->cv.notify_all();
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
    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(state->mutex);
        if (state->closed) return 0;
    }
    const bool posted = QMetaObject::invokeMethod(
        context,
        [state, call, message, wParam, lParam] {
            {
                std::lock_guard lock(state->mutex);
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
