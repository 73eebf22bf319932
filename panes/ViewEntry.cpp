// SPDX-License-Identifier: MIT
#include "panes/ViewEntry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <cstring>

#include "shell/ShellOps.h"
#include "shell/QtPath.h"
#include "ui/Artwork.h"
#include "ui/CommandIds.h"

namespace tessara {
namespace {
// These texts are more than labels: ToggleSubfolders compares the third column with them to read
// the flag back. The context must name the class, because tr looks the translation up under it.
const char* const kYes = QT_TRANSLATE_NOOP("tessara::CViewEntry", "する");
const char* const kNo = QT_TRANSLATE_NOOP("tessara::CViewEntry", "しない");
}  // namespace

CViewEntry::CViewEntry(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CViewEntry::SortByColumn);
}

void CViewEntry::OnInitialUpdate() {
    clear();
    setHeaderLabels({tr("検索ﾌｫﾙﾀﾞ"), tr("検索数"), tr("ｻﾌﾞﾌｫﾙﾀﾞ")});
    setColumnWidth(0, 180);
    setColumnWidth(1, 60);
    setColumnWidth(2, 60);
    Rebuild();
}

long CViewEntry::OnDocMessage(unsigned message, int code, void* data) {
    if (message != kMsgFolders || !m_pDocument) return 0;
    // Unknown codes leave before the busy check, so they do not put the busy text in the status
    // bar.
    if (code != 0 && code != 100 && code != 101) return 0;
    if (Busy()) {
        m_pDocument->SetStatusText(0, tr("検索中です!"));
        return 0;
    }
    if (code == 0) {
        Rebuild();
    } else if (code == 100) {
        Browse();
    } else {
        const auto* record = static_cast<const CSearchFolder*>(data);
        if (!record) return 0;
        // NoFolderHas is true when the path is still free. Both ways of adding a folder, this one
        // and Browse, test it before Register, which does not test for itself.
        if (!NoFolderHas(m_pDocument->m_folders, record->path))
            m_pDocument->SetStatusText(0, tr("このﾌｫﾙﾀﾞは登録済みです!"));
        else
            Register(*record);
    }
    return 0;
}

void CViewEntry::AddRow(const CSearchFolder& record, int count) {
    auto* item = new QTreeWidgetItem(this);
    item->setIcon(0, FolderIcon());
    item->setText(0, PathToQt(record.path));
    item->setText(1, QString::number(count));
    // Only the value 1 counts as searching subfolders; any other number shows as no.
    item->setText(2, tr(record.subfolders == 1 ? kYes : kNo));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void CViewEntry::Rebuild() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clear();
    // Every folder is walked again below, so the document's file list has to start empty, or the
    // files of the previous walk would still be in it.
    m_pDocument->ClearInputFiles();
    // A copy, so the loop does not depend on m_folders staying unchanged while the document walks
    // the folders.
    const std::vector<CSearchFolder> folders = m_pDocument->m_folders;
    for (const CSearchFolder& f : folders) AddRow(f, m_pDocument->AddFolderFiles(f));
    QApplication::restoreOverrideCursor();
}

// Walks only the new folder and appends its row, leaving the other rows and their counts alone.
// The caller must already have ruled out a duplicate and a running worker.
void CViewEntry::Register(const CSearchFolder& record) {
    m_pDocument->m_folders.push_back(record);
    AddRow(record, m_pDocument->AddFolderFiles(record));
    m_pDocument->SetModifiedFlag();
}

void CViewEntry::Browse() {
    QString path;
    if (!BrowseForFolder(window(), path, tr("画像を検索するﾌｫﾙﾀﾞを選択して下さい"))) return;
    if (!NoFolderHas(m_pDocument->m_folders, PathFromQt(path))) {
        ShowMessage(window(), tr("%1\nこのﾌｫﾙﾀﾞは登録済みです。").arg(path));
        return;
    }
    // A folder chosen by hand starts without its subfolders; ToggleSubfolders can switch them on
    // afterwards.
    Register(CSearchFolder{PathFromQt(path), 0});
}

void CViewEntry::Unregister() {
    if (Busy()) return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        // The row's text is the only link to the document's entry, so column 0 must hold exactly
        // what PathToQt made of the path. Only the document changes here; the rows stay until
        // Rebuild, which keeps the loop's indexes valid.
        if (item->isSelected()) RemoveFolder(m_pDocument->m_folders, PathFromQt(item->text(0)));
    }
    Rebuild();
    m_pDocument->SetModifiedFlag();
}

void CViewEntry::ToggleSubfolders() {
    if (Busy()) return;
    if (selectedItems().isEmpty()) {
        ShowMessage(window(), tr("文字列が選択されていません。"));
        return;
    }
    const QString yes = tr(kYes), no = tr(kNo);
    // Each selected row flips on its own, so a mixed selection ends up swapped, not uniform.
    for (QTreeWidgetItem* item : selectedItems()) item->setText(2, item->text(2) == yes ? no : yes);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The document's folders are refilled from the rows in display order, so an earlier sort by
    // name becomes the stored order here. Updating the rows in place, instead of calling Rebuild,
    // keeps the selection.
    m_pDocument->m_folders.clear();
    m_pDocument->ClearInputFiles();
    // The rows give the order and the flags.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        CSearchFolder record{PathFromQt(item->text(0)), item->text(2) == yes ? 1 : 0};
        m_pDocument->m_folders.push_back(record);
        item->setText(1, QString::number(m_pDocument->AddFolderFiles(record)));
    }
    QApplication::restoreOverrideCursor();
    m_pDocument->SetModifiedFlag();
}

void CViewEntry::SortByColumn(int column) {
    if (column < 0 || column > 2) return;
    // The first click on a column sorts ascending, the next one descending.
    const bool ascending = m_sortToggle[column] == 1;
    m_sortToggle[column] = ascending ? 0 : 1;
    if (column != 0) return;  // the other columns compare every pair as equal
    QList<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0) items << takeTopLevelItem(0);
    // takeTopLevelItem handed the items over to this method, so the tree owns none of them until
    // addTopLevelItems gives them back; a return in between would leak them and empty the list.
    std::stable_sort(items.begin(), items.end(), [ascending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const std::string x = PathFromQt(a->text(0)), y = PathFromQt(b->text(0));
        // Compares the bytes of the paths, without locale or case folding: "/Z" comes before "/a",
        // because 0x5A is less than 0x61.
        const int c = std::strcmp(x.c_str(), y.c_str());
        return ascending ? c < 0 : c > 0;
    });
    addTopLevelItems(items);
}

bool CViewEntry::OnCmdMsg(int id, CCmdUI* ui) {
    if (id != ID_FOLDER_UNREGISTER && id != ID_FOLDER_TOGGLE_SUB) return false;
    if (ui) {
        // This state serves the menus only. The Delete key calls Unregister directly, which is why
        // the methods test Busy again.
        ui->enabled = !selectedItems().isEmpty() && !Busy();
        return true;
    }
    if (id == ID_FOLDER_UNREGISTER) Unregister();
    else ToggleSubfolders();
    return true;
}

void CViewEntry::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) Unregister();
    QTreeWidget::keyPressEvent(event);
}

void CViewEntry::mouseDoubleClickEvent(QMouseEvent* event) {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty()) {
        // Goes through the rows from the top because selectedItems promises no order; of several
        // selected folders only the topmost is opened.
        for (int i = 0; i < topLevelItemCount(); ++i) {
            if (topLevelItem(i)->isSelected()) {
                OpenWithShell(topLevelItem(i)->text(0));
                break;
            }
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CViewEntry::contextMenuEvent(QContextMenuEvent* event) {
    // The main window runs the entries through its command routing.
    QMenu menu(this);
    auto add = [&](int id, const QString& text) {
        QAction* a = menu.addAction(text);
        // The command id travels in the action's data and is read back once the menu has closed.
        a->setData(id);
        return a;
    };
    QAction* reg = add(ID_FOLDER_REGISTER, tr("画像ﾌｧｲﾙを登録(&U)...\tCtrl+T"));
    QAction* unreg = add(ID_FOLDER_UNREGISTER, tr("登録を削除(&D)\tDel"));
    QAction* toggle = add(ID_FOLDER_TOGGLE_SUB, tr("ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え(&S)"));
    menu.addSeparator();
    add(ID_FOLDER_REFRESH, tr("検索ﾌｫﾙﾀﾞを更新(&R)"));
    menu.addSeparator();
    add(ID_COMPARE_START, tr("比較開始(&C)"));
    if (Busy()) {
        reg->setEnabled(false);
        unreg->setEnabled(false);
    }
    (void)toggle;
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen && m_pDocument) {
        const int id = chosen->data().toInt();
        // The list tries its own two commands first; the rest, such as registering or starting the
        // comparison, go on to the document. A dismissed menu yields null and does nothing.
        if (!OnCmdMsg(id, nullptr)) m_pDocument->OnCmdMsg(id, nullptr);
    }
}

bool CViewEntry::viewportEvent(QEvent* event) {
    // A worker can start or end without this list being told, so the cursor is brought up to date
    // whenever the mouse enters or moves.
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) UpdateCursor();
    return QTreeWidget::viewportEvent(event);
}

void CViewEntry::UpdateCursor() {
    // The busy cursor over the list, not over its scroll bars (they are not
    // part of the viewport).
    viewport()->setCursor(Busy() ? Qt::BusyCursor : Qt::ArrowCursor);
}

}  // namespace tessara
