// SPDX-License-Identifier: MIT
#include "shell/DlgFavFolders.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "database/TessaraDoc.h"
#include "shell/ShellOps.h"
#include "shell/QtPath.h"
#include "ui/Artwork.h"

namespace tessara {

// Shows the document's favourite folders as rows of path and subfolder choice, and lets the user
// add, delete and toggle them. Fill copies the list in once, at construction; after that the rows
// alone hold the edits, and OnOK turns them back into folders for the document to save. The second
// column's translated text is the only record of the subfolder choice, so filling, toggling and
// saving must use the same two words.
std::function<int(CDlgFavFolders&)> CDlgFavFolders::s_execHook;

namespace {
// Marked for translation under the class's own context, so that tr() finds them at run time. kYes
// and kNo must differ in each language, since OnToggle and OnOK tell the two states apart by
// comparing cell text.
const char* const kYes = QT_TRANSLATE_NOOP("tessara::CDlgFavFolders", "する");
const char* const kNo = QT_TRANSLATE_NOOP("tessara::CDlgFavFolders", "しない");
const char* const kNothingSelected = QT_TRANSLATE_NOOP("tessara::CDlgFavFolders", "文字列が選択されていません。");
}  // namespace

CDlgFavFolders::CDlgFavFolders(CTessaraDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setWindowTitle(tr("よく検索するﾌｫﾙﾀﾞの編集"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({tr("よく検索するﾌｫﾙﾀﾞ"), tr("ｻﾌﾞﾌｫﾙﾀﾞ検索")});
    // With stretching on, the last column would take the spare width instead of its 100 pixels.
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, 500);
    m_list->setColumnWidth(1, 100);
    m_list->setIconSize(QSize(16, 16));
    m_list->setMinimumSize(620, 260);
    layout->addWidget(m_list);

    auto* row = new QHBoxLayout;
    m_buttonAdd = new QPushButton(tr("追加"), this);
    m_buttonDelete = new QPushButton(tr("削除"), this);
    m_buttonToggle = new QPushButton(tr("ｻﾌﾞﾌｫﾙﾀﾞ検索切替"), this);
    m_buttonOk = new QPushButton(QStringLiteral("OK"), this);
    m_buttonOk->setDefault(true);
    row->addWidget(m_buttonAdd);
    row->addWidget(m_buttonDelete);
    row->addWidget(m_buttonToggle);
    row->addStretch();
    row->addWidget(m_buttonOk);
    layout->addLayout(row);

    connect(m_buttonAdd, &QPushButton::clicked, this, &CDlgFavFolders::OnAdd);
    connect(m_buttonDelete, &QPushButton::clicked, this, &CDlgFavFolders::OnDelete);
    connect(m_buttonToggle, &QPushButton::clicked, this, &CDlgFavFolders::OnToggle);
    connect(m_buttonOk, &QPushButton::clicked, this, &CDlgFavFolders::OnOK);
    Fill();
}

// With a hook set, QDialog::exec is not run: the hook gets a dialog the constructor has already
// filled, and its return value becomes the result.
int CDlgFavFolders::exec() { return s_execHook ? s_execHook(*this) : QDialog::exec(); }

void CDlgFavFolders::Fill() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->clear();
    const QIcon icon = FolderIcon();
    for (const CSearchFolder& f : m_doc->m_favourites) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setIcon(0, icon);
        item->setText(0, PathToQt(f.path));
        item->setText(1, tr(f.subfolders == 1 ? kYes : kNo));
    }
    QApplication::restoreOverrideCursor();
}

void CDlgFavFolders::OnAdd() {
    QString path;
    if (!BrowseForFolder(this, path, tr("ﾌｫﾙﾀﾞ選択"))) return;
    // Compared with the stored favourites, not with the rows.
    if (!NoFolderHas(m_doc->m_favourites, PathFromQt(path))) {
        ShowMessage(this, tr("同じ名前ですでに登録されています。"));
        return;
    }
    auto* item = new QTreeWidgetItem;
    item->setIcon(0, FolderIcon());
    item->setText(0, path);
    item->setText(1, tr(kNo));
    m_list->insertTopLevelItem(0, item);
    // Leaves only the new row selected, so a toggle or delete that follows acts on it alone.
    m_list->clearSelection();
    item->setSelected(true);
    m_list->setCurrentItem(item);
}

void CDlgFavFolders::OnDelete() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        ShowMessage(this, tr(kNothingSelected));
        return;
    }
    // Deleting an item also takes it out of the tree. The selection was copied into its own list,
    // so that list holds still while the rows go.
    qDeleteAll(selected);
}

void CDlgFavFolders::OnToggle() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        ShowMessage(this, tr(kNothingSelected));
        return;
    }
    for (QTreeWidgetItem* item : selected)
        item->setText(1, tr(item->text(1) == tr(kYes) ? kNo : kYes));
}

void CDlgFavFolders::OnOK() {
    std::vector<CSearchFolder> rows;
    // Rows are saved in display order, so a folder just added at row 0 comes first.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        rows.push_back(CSearchFolder{PathFromQt(item->text(0)), item->text(1) == tr(kYes) ? 1 : 0});
    }
    if (!m_doc->SaveFavourites(rows)) return;  // nothing changed; the dialog stays open
    accept();
}

}  // namespace tessara
