#include "settings/Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>
#include <memory>

#include "platform/Paths.h"

namespace tessara {
namespace {

QString g_userFile;
QString g_machineFile;
std::unique_ptr<QSettings> g_user;

QString Key(const QString& section, const QString& value) {
    return section.toLower() + QLatin1Char('/') + value.toLower();
}

QSettings& User() {
    const QString path = Profile::FilePath();
    if (!g_user || g_user->fileName() != path) {
        g_user.reset();
        QDir().mkpath(QFileInfo(path).absolutePath());
        g_user = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return *g_user;
}

bool Flush(QSettings& s) {
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace

QString Profile::FilePath() {
    if (!g_userFile.isEmpty()) return g_userFile;
    return QString::fromStdString(GetConfigHome()) + QStringLiteral("/velmora/Pictavo.ini");
}

void Profile::SetFile(const QString& path) {
    g_user.reset();
    g_userFile = path;
}

int Profile::GetProfileInt(const QString& section, const QString& value, int defaultValue) {
    const QVariant v = User().value(Key(section, value));
    if (!v.isValid()) return defaultValue;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

QString Profile::GetProfileString(const QString& section, const QString& value, const QString& defaultValue) {
    const QVariant v = User().value(Key(section, value));
    if (!v.isValid()) return defaultValue;
    // A stored text with commas may come back as a list from the INI reader.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool Profile::WriteProfileInt(const QString& section, const QString& value, int data) {
    QSettings& s = User();
    s.setValue(Key(section, value), data);
    return Flush(s);
}

bool Profile::WriteProfileString(const QString& section, const QString& value, const QString& data) {
    QSettings& s = User();
    s.setValue(Key(section, value), data);
    return Flush(s);
}

bool Profile::HasProfileValue(const QString& section, const QString& value) {
    return User().contains(Key(section, value));
}

QString Profile::MachineFilePath() {
    if (!g_machineFile.isEmpty()) return g_machineFile;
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
    const int n = s.value(QStringLiteral("ijlib/usecpu")).toString().toInt(&ok);
    return ok ? n : defaultValue;
}

bool Profile::WriteMachineUseCpu(int data) {
    const QString path = MachineFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings s(path, QSettings::IniFormat);
    if (!s.isWritable()) return false;
    s.setValue(QStringLiteral("ijlib/usecpu"), data);
    return Flush(s);
}

void Profile::ApplyMachineJpegChoice() {
    if (GetMachineUseCpu(4) == 0) ::setenv("JSIMD_FORCENONE", "1", 1);
}

}  // namespace tessara
