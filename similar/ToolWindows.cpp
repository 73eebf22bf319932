// SPDX-License-Identifier: MIT
#include "similar/ToolWindows.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>

#include "exif/DlgExif.h"
#include "exif/DlgExifProgress.h"
#include "similar/DlgFindProgress.h"
#include "settings/Profile.h"
#include "shell/ShellOps.h"
#include "shell/WindowRect.h"
#include "similar/DlgFindJpeg.h"
#include "similar/WizProSeet.h"

namespace tessara {
namespace {

// Opens, closes and places the tool windows, and turns filter text into the form Qt's file dialogs
// take. A window is looked up by type among the direct children of the view's top-level window, so
// a later call finds the existing one and shows it again. Its rectangle passes through the
// settings as text under the window's key, saved by one function and applied by the other on each
// opening.
template <class Window>
Window* OpenToolWindow(CTessaraDoc* doc, QWidget* view, const char* key) {
    QWidget* top = view ? view->window() : nullptr;
    Window* w = top ? top->findChild<Window*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!w) w = new Window(doc, view, top);
    w->show();
    w->raise();
    w->activateWindow();
    RestoreToolWindowRect(w, key);
    return w;
}

}  // namespace

CDlgExif* OpenExifWindow(CTessaraDoc* doc, QWidget* view) { return OpenToolWindow<CDlgExif>(doc, view, "DlgExif"); }

CDlgFindJpeg* OpenFindJpegWindow(CTessaraDoc* doc, QWidget* view) {
    return OpenToolWindow<CDlgFindJpeg>(doc, view, "DlgFindJpeg");
}

void CloseToolWindows(QWidget* top) {
    // findChild gives null when the window was not opened, and deleting null does nothing.
    delete top->findChild<CDlgExif*>(QString(), Qt::FindDirectChildrenOnly);
    delete top->findChild<CDlgFindJpeg*>(QString(), Qt::FindDirectChildrenOnly);
}

void RunSearchWizard(CTessaraDoc* doc) {
    CWizProSeet sheet(doc);
    sheet.exec();
}

// The window's own rectangle both ways: a frame rectangle written and applied
// as the window's would move it by the title bar at every start.
void SaveToolWindowRect(QWidget* window, const char* key) {
    const QRect r = window->geometry();
    // QRect's right() and bottom() name the last pixel inside, so one is added to store exclusive
    // edges. A window at left 100 and 400 wide has right() 499 and stores 500; restoring takes 500
    // - 100 = 400 again.
    Profile::WriteProfileString(QStringLiteral("settings"), QString::fromUtf8(key),
                                QString::fromStdString(FormatWindowRect(r.left(), r.top(), r.right() + 1,
                                                                        r.bottom() + 1)));
}

void RestoreToolWindowRect(QWidget* window, const char* key) {
    const QString text = Profile::GetProfileString(QStringLiteral("settings"), QString::fromUtf8(key));
    if (text.isEmpty()) return;
    const WindowRect r = ParseWindowRect(text.toStdString());
    // Only the top-left corner is tested, so a window reaching past the screen's edge is still
    // restored.
    if (!IsPointOnScreen(r.left, r.top)) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    window->setGeometry(r.left, r.top, w, h);
}

namespace {

// The host's own descriptions and those of the form "PNGファイル" in the
// window's language; any other as the plug-in gives it.
QString FilterDescription(const QString& description) {
    // The macro only marks the texts for the translation tools; the lookup happens in the loop
    // below, with the same context name.
    static const char* const known[] = {QT_TRANSLATE_NOOP("ToolWindows", "全てのﾌｧｲﾙ"),
                                        QT_TRANSLATE_NOOP("ToolWindows", "JPEGﾌｧｲﾙ"),
                                        QT_TRANSLATE_NOOP("ToolWindows", "全ての読込可能画像")};
    for (const char* k : known)
        if (description == QString::fromUtf8(k)) return QCoreApplication::translate("ToolWindows", k);
    // The suffix is tried in full-width and in half-width katakana. The cut is limited to the
    // description's length because chopped() must not be asked for more characters than there are.
    for (const QString& suffix : {QStringLiteral("ファイル"), QStringLiteral("ﾌｧｲﾙ")}) {
        const QString format = description.chopped(std::min(suffix.size(), description.size()));
        if (description.endsWith(suffix) && !format.isEmpty() &&
            std::all_of(format.begin(), format.end(), [](QChar c) { return c.unicode() < 0x80; }))
            return QCoreApplication::translate("ToolWindows", "%1ファイル").arg(format);
    }
    return description;
}

}  // namespace

QStringList ToQtFilters(const std::string& filter) {
    QStringList out;
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // Parts are taken in pairs, and a last one without a partner is ignored. "A|*.a||" splits into
    // A, *.a and two empty parts, and the empty description ends the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty()) break;
        // A description that ends in its own "(patterns)" gets them in Qt's spelling.
        if (description.endsWith(QLatin1Char(')'))) {
            const int open = description.lastIndexOf(QLatin1Char('('));
            if (open > 0) description = description.left(open).trimmed();
        }
        description = FilterDescription(description);
        QString patterns = parts[i + 1];
        // Qt separates patterns by spaces: "*.jpg;*.jpeg" becomes "*.jpg *.jpeg".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << description + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return out;
}

}  // namespace tessara
