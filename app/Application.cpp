#include "app/Application.h"

#include <exception>
#include <new>

#include "shell/ShellOps.h"

namespace tessara {
namespace {

const char kNoMemory[] = "メモリが足りないため、操作を中止しました。";
const char kFailed[] = "予期しないエラーのため、操作を中止しました。\n";

}  // namespace

bool CTessaraApplication::notify(QObject* receiver, QEvent* event) {
    QString failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        failure = QString::fromUtf8(kNoMemory);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(kFailed) + QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QString::fromUtf8(kFailed);
    }
    try {
        ShowMessage(nullptr, failure);
    } catch (...) {
    }
    return false;
}

}  // namespace tessara
