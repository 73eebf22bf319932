// SPDX-License-Identifier: MIT
// The main window's comparison run, offscreen (or under Xvfb with
// QT_QPA_PLATFORM=xcb), from the start command to the filled source list,
// several runs in one process with a fresh profile. Per run: the whole time,
// the time to the end of the decoding (the comparison status as the worker
// sends it) and how much of it the worker waited for the window to show the
// messages still queued, the rows listed, and the heap held and resident size
// after it.
//   main-window-run-bench DIR [REPEATS]
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <fstream>

#include "app/MainFrame.h"
#include "database/TessaraDoc.h"
#include "engine/MatchEngine.h"
#include "panes/ImageListModel.h"
#include "panes/NameView.h"

using namespace tessara;

namespace {

// Forwards the worker's messages to the window's target, noting when the
// comparison phase starts.
class Timestamps : public MessageTarget {
public:
    Timestamps(MessageTarget* next, const QElapsedTimer& clock) : m_next(next), m_clock(clock) {}
    long Send(unsigned message, void* wParam, void* lParam) override {
        Note(message, message == kMsgWorkerStatus && lParam ? *static_cast<int*>(lParam) : 0);
        return m_next->Send(message, wParam, lParam);
    }
    void Post(unsigned message, const std::string& text, int value) override {
        Note(message, value);
        m_next->Post(message, text, value);
    }
    // The wait at the end of the decoding for the window to show what is queued.
    void Flush() override {
        const qint64 start = m_clock.nsecsElapsed();
        m_next->Flush();
        flushed = m_clock.nsecsElapsed() - start;
    }
    std::atomic<qint64> comparing{0};
    std::atomic<qint64> flushed{0};

private:
    void Note(unsigned message, int status) {
        if (message == kMsgWorkerStatus && status == kStatusComparing) comparing = m_clock.nsecsElapsed();
    }
    MessageTarget* m_next;
    const QElapsedTimer& m_clock;
};

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096 / (1 << 20);
}

int Run(const QString& dir, int repeats) {
    CTessaraDoc doc;
    CMainFrame frame(&doc, nullptr);
    frame.show();
    std::string folder = dir.toStdString();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    doc.m_folders = {{folder, 0}};
    CNameView* names = frame.NameView();
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer clock;
        QEventLoop loop;
        QObject::connect(&doc, &CTessaraDoc::workerEnded, &loop, &QEventLoop::quit);
        clock.start();
        doc.NotifySourceList("", 101);
        if (!doc.m_pWorker) return 1;
        // The worker's first message comes after its first decode.
        Timestamps stamps(doc.m_engine.m_hTarget, clock);
        doc.m_engine.m_hTarget = &stamps;
        loop.exec();
        const double total = clock.nsecsElapsed() / 1e9;
        const struct mallinfo2 heap = mallinfo2();
        // What the allocator holds from the system, in use or not.
        const double held = static_cast<double>(heap.arena + heap.hblkhd) / 1048576.0;
        std::printf("run %d: %.3f s, decoding %.3f s (%.3f s of it waiting for the window), %d rows, heap held %.1f MiB, "
                    "resident %.1f MiB\n",
                    r + 1, total, stamps.comparing.load() / 1e9, stamps.flushed.load() / 1e9,
                    names->Model()->rowCount(), held, ResidentMiB());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
        qputenv(v, (profile.path() + "/" + v).toUtf8());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2) return Run(args[1], args.size() > 2 ? args[2].toInt() : 3);
    std::fprintf(stderr, "usage: main-window-run-bench DIR [REPEATS]\n");
    return 2;
}
