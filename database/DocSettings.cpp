// SPDX-License-Identifier: MIT
#include "database/DocSettings.h"

#include "settings/Profile.h"
#include "settings/SysProSeet.h"

namespace tessara {
namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kSettingsLower = QStringLiteral("settings");

}  // namespace

CDocSettings::CDocSettings() {
    m_shrinkSource = Profile::GetProfileInt(kSettings, QStringLiteral("small"), 1);
    m_shrinkCandidate = Profile::GetProfileInt(kSettings, QStringLiteral("secondsmall"), 1);
    m_filterMode = Profile::GetProfileInt(kSettingsLower, QStringLiteral("JPEG_RADKAKU"), 0);
    m_extension = Profile::GetProfileString(kSettingsLower, QStringLiteral("JPEG_EDTKAKU"), QStringLiteral("jpg")).toStdString();
    m_excludedExtension =
        Profile::GetProfileString(kSettingsLower, QStringLiteral("JPEG_EDTNOT"), QStringLiteral("txt")).toStdString();
    m_shapeCheck = Profile::GetProfileInt(kSettingsLower, QStringLiteral("CHK_FORM"), 0);
}

bool CDocSettings::PreviewJpegOnly() { return Profile::GetProfileInt(kSettings, QStringLiteral("jpegOK"), 0) == 1; }

int CDocSettings::RunCpuShare() { return Profile::GetProfileInt(kSettings, QStringLiteral("cpu"), 1); }

bool CDocSettings::RunSignatureCache() { return Profile::GetProfileInt(kSettings, kSignatureCacheValue, 0) == 1; }

}  // namespace tessara
