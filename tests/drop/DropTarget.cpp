// SPDX-License-Identifier: MIT
// A drop target in a process of its own: a window at the given position that
// accepts text/uri-list, prints each dropped local path on a line and quits.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Target : public QWidget {
protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        const QList<QUrl> urls = event->mimeData()->urls();
        for (const QUrl& u : urls) std::printf("%s\n", u.toLocalFile().toUtf8().constData());
        if (urls.isEmpty()) std::printf("(empty)\n");
        std::fflush(stdout);
        event->acceptProposedAction();
        QApplication::exit(urls.isEmpty() ? 2 : 0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Target w;
    w.setWindowTitle(QStringLiteral("drop-target"));
    w.setAcceptDrops(true);
    w.setGeometry(argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 400, 0, 300, 300);
    w.show();
    return app.exec();
}
