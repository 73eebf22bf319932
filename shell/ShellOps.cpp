// SPDX-License-Identifier: MIT
#include "shell/ShellOps.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>

#include "platform/Paths.h"
#include "settings/Profile.h"
#include "shell/QtPath.h"
#include "shell/Trash.h"

namespace tessara {
namespace {

// Hands files and folders to the desktop, through GIO for the trash and Qt for the dialogs, drags
// and opening. Paths come in as QString and go back to exact bytes by PathFromQt or PathUrl before
// anything outside sees them. The three trash entry points share MoveOne and differ only in
// whether they ask first and report a failure. These hooks are plain globals with no lock; a set
// hook replaces the real box, browser or drag entirely.
MessageHook g_messageHook;
BrowseHook g_browseHook;
DragHook g_dragHook;

// Only marked for the translators here. The lookup is done when the box is shown, because these
// statics are set before a translator can be installed.
const char* const kRecycleQuestion = QT_TRANSLATE_NOOP("ShellOps", "選択されたﾌｧｲﾙをｺﾞﾐ箱に移してよろしいですか？？");
const char* const kRecycleFailed = QT_TRANSLATE_NOOP("ShellOps", "ｺﾞﾐ箱移動に失敗...?");

}  // namespace

void SetMessageHook(MessageHook hook) { g_messageHook = std::move(hook); }
void SetBrowseHook(BrowseHook hook) { g_browseHook = std::move(hook); }

MsgResult ShowMessage(QWidget* owner, const QString& text, MsgButtons buttons) {
    if (g_messageHook) return g_messageHook(text, buttons);
    // Without an owner the box attaches to the active window, so that it still opens above the
    // program.
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Pictavo"));
    box.setText(text);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNoCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    // Closing a question by Escape or the title bar arrives here as Cancel, so a caller that tests
    // for Ok or Yes does nothing.
    default: return MsgResult::Cancel;
    }
}

QStringList SelectedPaths(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected()) out << item->text(0);
    }
    return out;
}

static bool MoveOne(const QString& path) {
    // The trash of a new account: the data folder above Trash/ may be missing.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return MovePathToTrash(PathFromQt(path));
}

int MoveSelectionToRecycleBin(QWidget* owner, const QStringList& paths) {
    if (ShowMessage(owner, QCoreApplication::translate("ShellOps", kRecycleQuestion), MsgButtons::OkCancel) != MsgResult::Ok) return 0;
    bool ok = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // MoveOne stands before "&& ok" on purpose: the other way round the first failure would skip
    // the remaining files. When the second of three fails, the third is still moved and ok stays
    // false.
    for (const QString& p : paths) ok = MoveOne(p) && ok;
    // Put back before the failure box, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessage(owner, QCoreApplication::translate("ShellOps", kRecycleFailed));
        return 0;
    }
    return 1;
}

bool MovePathToRecycleBin(const QString& path) { return MoveOne(path); }

int MoveFileToRecycleBin(QWidget* owner, const QString& path) {
    if (!MoveOne(path)) {
        ShowMessage(owner, QCoreApplication::translate("ShellOps", kRecycleFailed));
        return 0;
    }
    return 1;
}

void SetDragHook(DragHook hook) { g_dragHook = std::move(hook); }

void DragSelection(QWidget* source, const QStringList& paths) {
    if (g_dragHook) {
        g_dragHook(paths);
        return;
    }
    QList<QUrl> urls;
    for (const QString& p : paths) urls << PathUrl(p);
    auto* mime = new QMimeData;
    mime->setUrls(urls);  // text/uri-list
    // On the heap: the drop target may fetch the data after exec() returned,
    // and the platform's drag deletes the object when it is done with it.
    auto* drag = new QDrag(source);
    // The drag takes ownership of the mime data, so neither object is deleted here.
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

int OpenWithShell(const QString& pathOrUrl) {
    if (pathOrUrl.isEmpty()) return 0;
    // A local name must not go through QUrl's parser, which would take a "#" or "?" in it as the
    // start of a fragment or query.
    const QUrl url = pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : PathUrl(pathOrUrl);
    return QDesktopServices::openUrl(url) ? 1 : 0;
}

void ExploreDesktop() { OpenWithShell(PathToQt(GetSpecialFolderPath(0))); }

int BrowseForFolder(QWidget* owner, QString& out, const QString& title) {
    const QString start = Profile::GetProfileString(QStringLiteral("Settings"), QStringLiteral("Find_Path"));
    QString chosen;
    if (g_browseHook) {
        // A cancelled choice leaves out as it was, with the hook as with the real dialog.
        if (!g_browseHook(chosen, title, start)) return 0;
    } else {
        chosen = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) return 0;
    }
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/'))) chosen.chop(1);
    // "/home/a//" has been cut to "/home/a" and gets one slash back; the root "/" kept its only
    // one and gets none.
    if (!chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
    out = chosen;
    return 1;
}

bool IsPointOnScreen(int x, int y) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QRect r = screen->geometry();
    // The right and bottom edges are outside: at left 0 and width 1920, x = 1919 is on the screen
    // and 1920 is not. QRect::right() is left + width - 1, hence the sum.
    return x >= r.left() && y >= r.top() && x < r.left() + r.width() && y < r.top() + r.height();
}

}  // namespace tessara
