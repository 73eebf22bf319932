// SPDX-License-Identifier: MIT
// The application object: it keeps an exception out of an event handler
// from ending the program with the user's unsaved work.
#pragma once

#include <QApplication>

namespace tessara {

class CTessaraApplication : public QApplication {
public:
    CTessaraApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    // An exception out of a handler (a failed allocation) is shown in a
    // message box; the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;
};

// A message of the shared library in the window's language.
QString CipherMessageText(const char* text);

}  // namespace tessara
