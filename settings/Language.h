// SPDX-License-Identifier: MIT
// The window's language: Japanese unless the profile says "en" (value
// "language" in section "Settings"). Read once at start; a change applies
// at the next start.
#pragma once

#include <QString>

namespace tessara {

// "ja" or "en".
QString DisplayLanguage();
// Installs the program's and Qt's translations for a language ("ja" or
// "en") on the application, replacing those of an earlier call, and makes
// dates and numbers follow it: Japanese ones in the Japanese window, the
// system's in the English one unless those are Japanese. False when a
// translation file could not be loaded; the texts of the sources stay.
bool InstallTranslators(const QString& language);

}  // namespace tessara
