// SPDX-License-Identifier: MIT
#include "app/Application.h"

#include <exception>
#include <new>

#include "shell/ShellOps.h"

namespace tessara {
namespace {

// Picks one of two translated texts for an exception caught in notify, adds what() for standard
// exceptions other than bad_alloc, and shows the result in a message box; a separate helper
// translates the first word of library messages.
const char* const kNoMemory = QT_TRANSLATE_NOOP("tessara::CTessaraApplication", "メモリが足りないため、操作を中止しました。");
const char* const kFailed = QT_TRANSLATE_NOOP("tessara::CTessaraApplication", "予期しないエラーのため、操作を中止しました。\n");

}  // namespace

QString CipherMessageText(const char* text) {
    // The library's texts start with one Japanese word; the rest names its function.
    QString shown = QString::fromUtf8(text);
    const QString oops = QStringLiteral("おっと");
    // Only a match of three characters at the start is replaced; a text without it comes back
    // unchanged.
    if (shown.startsWith(oops))
        shown.replace(0, oops.size(), QCoreApplication::translate("tessara::CTessaraApplication", "おっと"));
    return shown;
}

bool CTessaraApplication::notify(QObject* receiver, QEvent* event) {
    QString failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        failure = translate("tessara::CTessaraApplication", kNoMemory);
    } catch (const std::exception& e) {
        failure = translate("tessara::CTessaraApplication", kFailed) + QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = translate("tessara::CTessaraApplication", kFailed);
    }
    // Showing the box can itself throw when memory is short, and that must not leave notify
    // either.
    try {
        ShowMessage(nullptr, failure);
    } catch (...) {
    }
    return false;
}

}  // namespace tessara
