// SPDX-License-Identifier: MIT
// Shared set-up of the GUI tests: every test runs offscreen with HOME and the
// XDG folders in a temporary directory, so nothing touches the user's files.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "database/TessaraDoc.h"
#include "settings/Profile.h"
#include "shell/ShellOps.h"

namespace tessara::test {

// The temporary home of the run; created before QApplication.
inline QString& Home() {
    static QString home;
    return home;
}

inline void PrepareEnvironment() {
    char pattern[] = "/tmp/tessara-gui-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    Home() = QString::fromUtf8(dir ? dir : "/tmp");
    const QByteArray h = Home().toUtf8();
    ::setenv("HOME", h.constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (h + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (h + "/data").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (h + "/cache").constData(), 1);
    ::setenv("XDG_STATE_HOME", (h + "/state").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (h + "/run").constData(), 1);
    QDir().mkpath(Home() + "/run");
    QFile::setPermissions(Home() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// A fresh settings file for one test.
inline void FreshProfile(const QString& name) {
    const QString user = Home() + "/profiles/" + name + ".ini";
    const QString machine = Home() + "/profiles/" + name + "-machine.ini";
    QFile::remove(user);
    QFile::remove(machine);
    Profile::SetFile(user);
    Profile::SetMachineFile(machine);
}

// Message boxes answered by the test; the texts are kept.
struct MessageRecorder {
    QStringList texts;
    MsgResult answer = MsgResult::Ok;
    MessageRecorder() {
        SetMessageHook([this](const QString& text, MsgButtons) {
            texts << text;
            return answer;
        });
    }
    ~MessageRecorder() { SetMessageHook(nullptr); }
};

// A view that records every message it receives, in order.
class RecorderView : public CDocView {
public:
    std::vector<std::pair<unsigned, int>> received;
    long OnDocMessage(unsigned message, int code, void*) override {
        received.emplace_back(message - kWmApp, code);
        return 0;
    }
    QWidget* ViewWidget() override { return nullptr; }
    // Only the messages of one number, as their codes.
    std::vector<int> Codes(unsigned n) const {
        std::vector<int> out;
        for (auto& [m, c] : received)
            if (m == n) out.push_back(c);
        return out;
    }
};

inline std::string WriteImage(const QString& path, const char* format, int w = 64, int h = 48) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    for (int y = 0; y < h; ++y) image.setPixel(y % w, y, qRgb(250, 250, 0));
    image.save(path, format);
    return path.toStdString();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Ends the process with a message when the scope has not been left within
// the time: a test of a hang fails instead of waiting for ever.
class Watchdog {
public:
    explicit Watchdog(const char* what, int seconds = 20)
        : m_thread([this, what, seconds] {
              std::unique_lock lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) {
                  std::fprintf(stderr, "FAIL: hung: %s\n", what);
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// What a real message box does: an event loop inside the caller, for a while.
inline void NestedLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace tessara::test

#define TESSARA_GUI_TEST_MAIN(TestClass)           \
    int main(int argc, char** argv) {             \
        tessara::test::PrepareEnvironment();      \
        QApplication app(argc, argv);             \
        TestClass test;                           \
        return QTest::qExec(&test, argc, argv);   \
    }
