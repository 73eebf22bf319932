// SPDX-License-Identifier: MIT
#include "database/InfoList.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QLocale>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iterator>

#include "platform/InputFile.h"
#include "platform/Paths.h"
#include "shell/QtPath.h"
#include "shell/StringUtil.h"

namespace tessara {

int CImageInfo::Read(const std::string& path, const PixelImage& image, ExifReader& reader) {
    if (!CanReadInputFile(path)) return 0;
    const std::string file = FileNameOf(path);
    name = file;
    folder = StripSuffixLength(path, file);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        fileSize = static_cast<long long>(st.st_size);
        modified = ToOleDateTime(st.st_mtime);
        struct statx sx {};
        const bool born = ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
        created = ToOleDateTime(born ? static_cast<std::time_t>(sx.stx_btime.tv_sec) : st.st_mtime);
    }
    width = image.width;
    height = image.height;
    ExifRecord record;
    std::int64_t size = 0;
    return reader.ReadExif(path, record, size);
}

QString CInfoList::FormatDateTime(const OleDateTime& t) {
    if (!t.IsValid()) return QString();
    // The locale's short date and short time, the time with its seconds.
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(QLatin1Char('s'))) {
        const int minutes = time.indexOf(QStringLiteral("mm"));
        if (minutes >= 0) time.insert(minutes + 2, QStringLiteral(":ss"));
        else time += QStringLiteral(":ss");
    }
    return locale.toString(QDate(t.Year(), t.Month(), t.Day()), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(QTime(t.Hour(), t.Minute(), t.Second()), time);
}

QString CInfoList::ExifText(const std::string& text) {
    static const char* const known[] = {
        QT_TR_NOOP("情報がありません"), QT_TR_NOOP("発光"), QT_TR_NOOP("ｵﾌ"),
        QT_TR_NOOP("画像ﾀｲﾄﾙ"), QT_TR_NOOP("ﾒｰｶｰ"), QT_TR_NOOP("機種"), QT_TR_NOOP("露出時間"),
        QT_TR_NOOP("F値"), QT_TR_NOOP("ISO感度"), QT_TR_NOOP("画像圧縮ﾓｰﾄﾞ"), QT_TR_NOOP("ﾌﾗｯｼｭ")};
    for (const char* k : known)
        if (text == k) return tr(k);
    return QString::fromStdString(text);
}

void CInfoList::Fill(QTreeWidget* list, const CImageInfo& info, int exifStatus, const ExifReader& reader) {
    list->clear();
    auto add = [list](const QString& a, const QString& b) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, a);
        item->setText(1, b);
    };
    add(tr("名前"), PathToQt(info.name));
    add(tr("場所"), PathToQt(info.folder));
    add(tr("ｻｲｽﾞ"), tr("%1ﾊﾞｲﾄ").arg(info.fileSize));
    add(tr("作成日"), FormatDateTime(info.created));
    add(tr("更新日"), FormatDateTime(info.modified));
    add(tr("解像度"), QStringLiteral("%1×%2").arg(info.width).arg(info.height));
    add(QStringLiteral("---"), QStringLiteral("---"));
    if (exifStatus == 0) return;
    static const char* const shown[] = {"010E", "010F", "0110", "829A", "829D", "8827", "9102", "9209"};
    for (const ExifTagEntry& e : reader.TagTable()) {
        if (e.value.empty()) continue;
        if (std::find_if(std::begin(shown), std::end(shown), [&](const char* t) { return e.tag == t; }) !=
            std::end(shown))
            add(ExifText(e.label), ExifText(InfoListValue(e.tag, e.value)));
    }
}

}  // namespace tessara
