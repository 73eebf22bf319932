// SPDX-License-Identifier: MIT
// The drag source: a tool window's result list at (0, 0) in details view with
// one row per path argument, every row selected, so that pressing on a row and
// moving the mouse drags the files out as the program's windows do.
#include <QApplication>
#include <QTimer>

#include "shell/ShellOps.h"
#include "similar/ToolResultList.h"

using namespace tessara;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CToolResultList list({QStringLiteral("名前")}, {280});
    list.setWindowTitle(QStringLiteral("drag-source"));
    for (int i = 1; i < argc; ++i) {
        ToolRow row;
        row.texts = {QString::fromLocal8Bit(argv[i])};
        list.Append(std::move(row));
    }
    list.SetMode(3);
    for (int r = 0; r < list.RowCount(); ++r) list.SelectRow(r, r > 0);
    QObject::connect(&list, &CToolResultList::dragRequested, &list, [&list] {
        DragSelection(&list, list.SelectedPaths());
        // Left on screen a little, as a window is after a drag.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    });
    list.setGeometry(0, 0, 300, 300);
    list.show();
    return app.exec();
}
