// SPDX-License-Identifier: MIT
#include "settings/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "settings/Profile.h"

namespace tessara {

// Chooses the display language from the profile and swaps the application's translators and
// default locale to match it. The stored text is trimmed and compared without regard to case, so "
// EN " gives "en", while a missing value or other text gives "ja". InstallTranslators treats
// whatever is not "en" as Japanese in the same way.
QString DisplayLanguage() {
    const QString stored = Profile::GetProfileString(QStringLiteral("Settings"), QStringLiteral("language"));
    return stored.trimmed().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QStringLiteral("en")
                                                                                    : QStringLiteral("ja");
}

bool InstallTranslators(const QString& language) {
    // The program's texts are written in Japanese: Japanese needs only Qt's
    // own translation, English only the program's.
    static QTranslator* program = nullptr;
    static QTranslator* qt = nullptr;
    // Both slots are emptied first, so that a switch of language leaves no texts of the previous
    // one installed.
    for (QTranslator** t : {&program, &qt}) {
        if (*t) {
            QCoreApplication::removeTranslator(*t);
            delete *t;
            *t = nullptr;
        }
    }
    const bool english = language == QLatin1String("en");
    // QLocale::system() is not changed by setDefault(), so a later call still sees the user's own
    // locale.
    const QLocale system = QLocale::system();
    if (!english) QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    else if (system.language() == QLocale::Japanese) QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    else QLocale::setDefault(system);
    bool ok = true;
    if (english) {
        program = new QTranslator;
        ok = program->load(QStringLiteral(":/i18n/tessara_en.qm"));
        if (ok) QCoreApplication::installTranslator(program);
    } else {
        qt = new QTranslator;
        // A translator that fails to load is not installed, but stays in its slot until the next
        // call deletes it.
        ok = qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (ok) QCoreApplication::installTranslator(qt);
    }
    return ok;
}

}  // namespace tessara
