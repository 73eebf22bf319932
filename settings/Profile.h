// SPDX-License-Identifier: MIT
// The profile store: the program's settings in an INI file under
// $XDG_CONFIG_HOME/velmora/, with section and value names compared without
// regard to case, and the machine-wide JPEG library value in the
// system-scope settings file.
#pragma once

#include <QString>

namespace tessara {

class Profile {
public:
    // Section and value names compare without regard to case: "Settings"
    // and "settings" name one section, also in a file edited by hand.
    static int GetProfileInt(const QString& section, const QString& value, int defaultValue);
    static QString GetProfileString(const QString& section, const QString& value,
                                    const QString& defaultValue = QString());
    static bool WriteProfileInt(const QString& section, const QString& value, int data);
    static bool WriteProfileString(const QString& section, const QString& value, const QString& data);
    // True when the value is stored (whatever its content).
    static bool HasProfileValue(const QString& section, const QString& value);

    // The user file: $XDG_CONFIG_HOME/velmora/Pictavo.ini unless overridden.
    static QString FilePath();
    // Points the store at another file (tests); an empty path restores the default.
    static void SetFile(const QString& path);

    // Machine-wide "USECPU" of the JPEG library (4 = SIMD allowed, 0 = not).
    // Reading gives defaultValue when the value or the file is absent.
    static int GetMachineUseCpu(int defaultValue);
    // False when the system-scope file cannot be written; the caller reports nothing.
    static bool WriteMachineUseCpu(int data);
    static QString MachineFilePath();
    static void SetMachineFile(const QString& path);

    // Program start: switches SIMD off in libjpeg-turbo when USECPU says 0.
    // Must run before the first decode.
    static void ApplyMachineJpegChoice();
};

}  // namespace tessara
