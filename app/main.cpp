// tessara: the desktop program.
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>

#include "app/Artwork.h"
#include "app/TessaraApp.h"
#include "codec/Cipher.h"
#include "settings/Profile.h"

namespace {

void CipherMessage(const char* text) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Pictavo"));
    box.setText(QString::fromUtf8(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before any decode: libjpeg-turbo reads this when it first decodes.
    tessara::Profile::ApplyMachineJpegChoice();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pictavo"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));
    QApplication::setDesktopFileName(QStringLiteral("tessara"));
    QApplication::setWindowIcon(tessara::AppIcon());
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
    if (!tessaraApp.InitInstance(QApplication::arguments().mid(1))) return 1;
    return app.exec();
}
