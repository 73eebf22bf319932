#include "database/Worker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QThread>

namespace tessara {

CWorker::CWorker(std::function<int()> proc, int niceness)
    : m_thread([this, proc = std::move(proc), niceness] {
          if (niceness > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness);
          m_exitCode = proc();
          m_finished = true;
      }) {}

CWorker::~CWorker() {
    if (m_thread.joinable()) m_thread.join();
}

long CQtMessageTarget::Send(unsigned message, void* wParam, void* lParam) {
    QObject* context = m_context.data();
    if (!context) return 0;
    if (QThread::currentThread() == context->thread()) return m_handler(message, wParam, lParam);
    long result = 0;
    QMetaObject::invokeMethod(
        context, [&] { result = m_handler(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace tessara
