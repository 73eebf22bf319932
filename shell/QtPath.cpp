// SPDX-License-Identifier: MIT
#include "shell/QtPath.h"

#include <sys/stat.h>

#include "shell/FileIO.h"

#include "platform/InputFile.h"

namespace tessara {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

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
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace tessara
