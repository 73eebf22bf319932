// SPDX-License-Identifier: MIT
#include "shell/QtPath.h"

#include <sys/stat.h>

#include "platform/InputFile.h"
#include "shell/FileIO.h"
#include "shell/StringUtil.h"

namespace tessara {

// Carries file paths between raw bytes and QString without loss, even where the bytes are not
// valid UTF-8. Each invalid byte becomes a lone low surrogate, 0xE9 turning into U+DCE9, and
// PathFromQt turns it back. The checks and the URL builder go through PathFromQt first, so they
// work on the original bytes.
QString PathToQt(const std::string& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t i = 0, run = 0;  // run: start of the valid bytes not yet added
    while (i < bytes.size()) {
        const std::size_t n = Utf8Length(bytes, i);
        if (n > 0) {
            i += n;
            continue;
        }
        out += QString::fromUtf8(bytes.data() + run, static_cast<qsizetype>(i - run));
        out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
        run = ++i;
    }
    out += QString::fromUtf8(bytes.data() + run, static_cast<qsizetype>(i - run));
    return out;
}

std::string PathFromQt(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A low surrogate after a high one belongs to a real character, such as U+1F480 (D83D
        // DC80), and must not be cut out as a byte.
        const bool escaped = c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
        if (!escaped) continue;
        out += text.mid(run, i - run).toStdString();
        out += static_cast<char>(c - 0xDC00);
        run = i + 1;
    }
    out += text.mid(run).toStdString();
    return out;
}

bool CanReadPath(const QString& path) {
    const std::string bytes = PathFromQt(path);
    return !bytes.empty() && CanReadInputFile(bytes);
}

bool PathExists(const QString& path) {
    struct stat st {};
    const std::string bytes = PathFromQt(path);
    return !bytes.empty() && ::stat(bytes.c_str(), &st) == 0;
}

QUrl PathUrl(const QString& path) {
    const QByteArray bytes = QByteArray::fromStdString(PathFromQt(path));
    // Encoding the raw bytes keeps an invalid one as, say, %E9, and stops #, ? or % in a name from
    // being read as URL syntax; slashes stay as separators.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace tessara
