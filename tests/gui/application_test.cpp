// SPDX-License-Identifier: MIT
// The application object: an exception out of an event handler is shown and
// the program goes on.
#include <QTimer>
#include <new>
#include <stdexcept>

#include "GuiTestSupport.h"
#include "app/Application.h"

using namespace tessara;

// Fires three zero-delay timers, two of them throwing, and checks that each exception ends in one
// recorded message box while the event loop lives on to run the third.
class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void exceptionsFromHandlersAreShown() {
        test::MessageRecorder boxes;
        QObject target;
        QTimer::singleShot(0, &target, [] { throw std::bad_alloc(); });
        QTimer::singleShot(0, &target, [] { throw std::runtime_error("disk on fire"); });
        bool after = false;
        QTimer::singleShot(0, &target, [&after] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts[0], QString("メモリが足りないため、操作を中止しました。"));
        QVERIFY(boxes.texts[1].endsWith("\ndisk on fire"));
    }
};

// The shared main macro would build a plain QApplication; the handling under test needs
// CTessaraApplication, constructed after the environment is set.
int main(int argc, char** argv) {
    test::PrepareEnvironment();
    CTessaraApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "application_test.moc"
