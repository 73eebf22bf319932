// SPDX-License-Identifier: MIT
// File names between the core (bytes, as the file system gives them) and Qt
// (text). Qt decodes names as UTF-8 and cannot keep a byte that is not, so a
// name such as Latin-1 "caf\xE9.jpg" would come back as another file. Here
// each byte of an invalid sequence becomes the lone surrogate U+DC80 + (byte
// - 0x80) and turns back into that byte, so a path survives the round trip
// exactly; such a character shows as a replacement mark.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <string>

namespace tessara {

QString PathToQt(const std::string& bytes);
std::string PathFromQt(const QString& text);

// A file: URL of the exact bytes (for dragging out and opening).
QUrl PathUrl(const QString& path);

// Whether the path names a regular file that can be read (QFile would open
// another name); never blocks.
bool CanReadPath(const QString& path);
// Whether something is there under the path, following links (as
// QFileInfo::exists, which would look at another name).
bool PathExists(const QString& path);

}  // namespace tessara
