// SPDX-License-Identifier: MIT
#include "settings/Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>
#include <memory>

#include "platform/Paths.h"

namespace tessara {
namespace {

// Keeps settings in INI files through QSettings and finds names in them whatever their case. The
// Profile methods for the user's settings get the store from User() and look names up with
// StoredKeys; writes end in Flush, so a failed save comes back as false. The user's store stays
// open between calls, while the machine-wide file is opened for each access. An empty path
// override selects the default location.
QString g_userFile;
QString g_machineFile;
std::unique_ptr<QSettings> g_user;

// Every stored key that names section/value when case is ignored, in file
// order of the sections. INI keys are case-sensitive to QSettings, and a
// file edited by hand may spell a name any way.
QStringList StoredKeys(QSettings& s, const QString& section, const QString& value) {
    QStringList keys;
    for (const QString& group : s.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) != 0) continue;
        s.beginGroup(group);
        // childKeys() lists the keys of the open group only. The full "group/key" name is kept,
        // because it is used after endGroup().
        for (const QString& key : s.childKeys())
            if (key.compare(value, Qt::CaseInsensitive) == 0) keys << group + QLatin1Char('/') + key;
        s.endGroup();
    }
    return keys;
}

QVariant Read(QSettings& s, const QString& section, const QString& value) {
    const QStringList keys = StoredKeys(s, section, value);
    // With two spellings in the file the first one counts, which is also the one Write updates.
    return keys.isEmpty() ? QVariant() : s.value(keys.front());
}

// Writes under the spelling already stored (or, for a new value, into the
// section as already spelt), leaving one entry for the name.
void Write(QSettings& s, const QString& section, const QString& value, const QVariant& data) {
    QStringList keys = StoredKeys(s, section, value);
    if (keys.isEmpty()) {
        QString group = section;
        // The section may exist although the value does not: with [settings] in the file, a new
        // "Settings"/"cpu" is stored as settings/cpu.
        for (const QString& g : s.childGroups())
            if (g.compare(section, Qt::CaseInsensitive) == 0) group = g;
        keys << group + QLatin1Char('/') + value;
    }
    s.setValue(keys.front(), data);
    // Left in the file, a second spelling would keep its old data beside the new one.
    for (qsizetype i = 1; i < keys.size(); ++i) s.remove(keys[i]);
}

QSettings& User() {
    const QString path = Profile::FilePath();
    // The path is worked out on each call, so a changed location replaces the open store at the
    // next access.
    if (!g_user || g_user->fileName() != path) {
        g_user.reset();
        QDir().mkpath(QFileInfo(path).absolutePath());
        g_user = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return *g_user;
}

bool Flush(QSettings& s) {
    // setValue() and remove() only change memory at first; the status tells whether the file took
    // the changes once sync() has run.
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace

QString Profile::FilePath() {
    if (!g_userFile.isEmpty()) return g_userFile;
    return QString::fromStdString(GetConfigHome()) + QStringLiteral("/velmora/Pictavo.ini");
}

void Profile::SetFile(const QString& path) {
    // Dropping the store makes the next access open the new path.
    g_user.reset();
    g_userFile = path;
}

int Profile::GetProfileInt(const QString& section, const QString& value, int defaultValue) {
    const QVariant v = Read(User(), section, value);
    if (!v.isValid()) return defaultValue;
    bool ok = false;
    // Parsed from text, so " 2 " gives 2, while "abc", an empty value or a number too large for
    // int gives the default and not 0.
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

QString Profile::GetProfileString(const QString& section, const QString& value, const QString& defaultValue) {
    const QVariant v = Read(User(), section, value);
    if (!v.isValid()) return defaultValue;
    // A stored text with commas may come back as a list from the INI reader.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool Profile::WriteProfileInt(const QString& section, const QString& value, int data) {
    QSettings& s = User();
    Write(s, section, value, data);
    return Flush(s);
}

bool Profile::WriteProfileString(const QString& section, const QString& value, const QString& data) {
    QSettings& s = User();
    Write(s, section, value, data);
    return Flush(s);
}

bool Profile::HasProfileValue(const QString& section, const QString& value) {
    return !StoredKeys(User(), section, value).isEmpty();
}

QString Profile::MachineFilePath() {
    if (!g_machineFile.isEmpty()) return g_machineFile;
    // This object serves only to learn where QSettings puts the system-scope file.
    QSettings system(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("velmora"),
                     QStringLiteral("Pictavo"));
    return system.fileName();
}

void Profile::SetMachineFile(const QString& path) { g_machineFile = path; }

int Profile::GetMachineUseCpu(int defaultValue) {
    const QString path = MachineFilePath();
    if (!QFileInfo::exists(path)) return defaultValue;
    QSettings s(path, QSettings::IniFormat);
    bool ok = false;
    // A missing value turns into an empty string, which toInt() refuses, so it ends in the default
    // too.
    const int n = Read(s, QStringLiteral("ijlib"), QStringLiteral("usecpu")).toString().toInt(&ok);
    return ok ? n : defaultValue;
}

bool Profile::WriteMachineUseCpu(int data) {
    const QString path = MachineFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings s(path, QSettings::IniFormat);
    if (!s.isWritable()) return false;
    Write(s, QStringLiteral("ijlib"), QStringLiteral("usecpu"), data);
    return Flush(s);
}

void Profile::ApplyMachineJpegChoice() {
    // With nothing stored the default 4 leaves SIMD on. The last argument makes setenv() replace a
    // value already in the environment.
    if (GetMachineUseCpu(4) == 0) ::setenv("JSIMD_FORCENONE", "1", 1);
}

}  // namespace tessara
