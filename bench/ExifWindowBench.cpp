// SPDX-License-Identifier: MIT
// The camera-information window's search, offscreen, from the start button to
// the last row, beside what `tessara-cli exif` needs on the same files.
//   exif-window-bench make DIR N SOURCE...   N photographs of 1280x800 (crops of the sources)
//   exif-window-bench run DIR [REPEATS]      seconds of each search, the rows listed
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QRadioButton>
#include <QTest>
#include <cstdio>

#include "database/TessaraDoc.h"
#include "exif/DlgExif.h"
#include "exif/DlgExifProgress.h"

using namespace tessara;

namespace {

int Make(const QString& dir, int count, const QStringList& sources) {
    QStringList images;
    for (const QString& s : sources) {
        QDirIterator it(s, {"*.jpg", "*.jpeg", "*.png"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) images << it.next();
        if (QFileInfo(s).isFile()) images << s;
    }
    if (images.isEmpty()) return 1;
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        QImage img(images[i % images.size()]);
        if (img.isNull()) continue;
        // A different crop and mirror for each copy of a source.
        const int round = i / images.size();
        img = img.scaled(1280 + 40 * (round % 5), 800 + 25 * (round % 5), Qt::KeepAspectRatioByExpanding,
                         Qt::SmoothTransformation);
        img = img.copy(20 * (round % 3), 10 * (round % 4), 1280, 800);
        if (round % 2) img = img.mirrored(true, false);
        img.save(dir + QString("/photo%1.jpg").arg(i, 4, 10, QChar('0')), "JPG", 90);
    }
    return 0;
}

int Run(const QString& dir, int repeats) {
    CTessaraDoc doc;
    std::string folder = dir.toStdString();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    doc.m_folders = {{folder, 0}};
    CDlgExif dlg(&doc, nullptr);
    dlg.show();
    dlg.ConditionButton(0)->setChecked(true);
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer clock;
        clock.start();
        dlg.OnStartSearch();
        while (!(dlg.SearchFinished() && doc.m_pWorker == nullptr)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("search %d: %.3f s, %d rows\n", r + 1, clock.nsecsElapsed() / 1e9, dlg.ResultList()->RowCount());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == "make") return Make(args[2], args[3].toInt(), args.mid(4));
    if (args.size() >= 3 && args[1] == "run") return Run(args[2], args.size() > 3 ? args[3].toInt() : 3);
    std::fprintf(stderr, "usage: exif-window-bench make DIR N SOURCE... | run DIR [REPEATS]\n");
    return 2;
}
