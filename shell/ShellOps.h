// SPDX-License-Identifier: MIT
// Handing files and folders to the desktop: the trash, dragging out, opening
// with the default program, the folder browser; the program's message boxes.
// Paths are texts made by PathToQt (shell/QtPath.h), so they name the exact
// bytes of the file.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidget;
class QWidget;

namespace tessara {

// Message boxes with the caption "Pictavo".
enum class MsgButtons { Ok, OkCancel, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };
MsgResult ShowMessage(QWidget* owner, const QString& text, MsgButtons buttons = MsgButtons::Ok);
// Tests answer the boxes themselves; a null hook restores the real boxes.
using MessageHook = std::function<MsgResult(const QString& text, MsgButtons buttons)>;
void SetMessageHook(MessageHook hook);

// The first-column texts of the selected rows, in row order.
QStringList SelectedPaths(const QTreeWidget* list);

// Asks, then moves the paths to the freedesktop trash. 1 when the user
// confirmed and every file was moved; 0 after Cancel or a failure (the
// failure is reported; files already moved stay moved).
int MoveSelectionToRecycleBin(QWidget* owner, const QStringList& paths);
// The same for one file, without the question.
int MoveFileToRecycleBin(QWidget* owner, const QString& path);
// One file to the trash, neither asking nor reporting; false when it failed.
bool MovePathToRecycleBin(const QString& path);

// Drags the paths out as text/uri-list (copy or move allowed); blocks until
// the drop ends. The outcome is not used.
void DragSelection(QWidget* source, const QStringList& paths);
// Tests see the paths of a drag instead; a null hook restores real drags.
using DragHook = std::function<void(const QStringList& paths)>;
void SetDragHook(DragHook hook);

// Opens a file or folder with its default program, or an address in the
// browser; nonzero when the desktop accepted it. Failures are not reported.
int OpenWithShell(const QString& pathOrUrl);
void ExploreDesktop();

// The folder browser: "Find_Path" of section "Settings" is preselected; the
// chosen folder ends in exactly one "/". 1 when a folder was chosen.
int BrowseForFolder(QWidget* owner, QString& out, const QString& title);
using BrowseHook = std::function<int(QString& out, const QString& title, const QString& start)>;
void SetBrowseHook(BrowseHook hook);

// True when the point lies within the primary screen.
bool IsPointOnScreen(int x, int y);

}  // namespace tessara
