// SPDX-License-Identifier: MIT
// tessara: the desktop program.
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

#include "app/Application.h"
#include "app/TessaraApp.h"
#include "codec/Cipher.h"
#include "settings/Language.h"
#include "settings/Profile.h"
#include "shell/QtPath.h"
#include "ui/Artwork.h"

namespace {

void CipherMessage(const char* text) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Pictavo"));
    box.setText(tessara::CipherMessageText(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

const char kUsage[] =
    "Usage: tessara [OPTION]... [FILE.pxd]\n"
    "Pictavo: finds the pictures that look alike in the folders you choose\n"
    "and shows them side by side with their match rates.\n"
    "\n"
    "  FILE.pxd       open this search database at start\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "The same search without a window: tessara-cli.\n";

// --help and --version are answered before Qt looks for a display. Returns
// the exit status, or -1 when the window is to start.
int AnswerInfoOptions(int argc, char* argv[]) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
        const bool version = !std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-V");
        if (!help && !version) continue;
        if (help) std::fputs(kUsage, stdout);
        else std::printf("tessara %s\n", TESSARA_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const int status = AnswerInfoOptions(argc, argv); status >= 0) return status;
    // Before any decode: libjpeg-turbo reads this when it first decodes.
    tessara::Profile::ApplyMachineJpegChoice();

    tessara::CTessaraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pictavo"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));
    QApplication::setDesktopFileName(QStringLiteral("tessara"));
    QApplication::setWindowIcon(tessara::AppIcon());
    tessara::InstallTranslators(tessara::DisplayLanguage());
    // A Japanese face for the interface when the desktop offers none.
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Noto Sans CJK JP", "Noto Sans JP", "IPAPGothic", "VL PGothic"}) {
        if (families.contains(QString::fromUtf8(name))) {
            QFont font(QString::fromUtf8(name));
            font.setPointSize(9);
            QApplication::setFont(font);
            break;
        }
    }
    CCipher::SetMessageHook(&CipherMessage);

    tessara::CTessaraApp tessaraApp;
    // From the bytes: QApplication::arguments() would change a name that is not UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << tessara::PathToQt(argv[i]);
    if (!tessaraApp.InitInstance(arguments)) return 1;
    return app.exec();
}
