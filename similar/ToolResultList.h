// SPDX-License-Identifier: MIT
// The result list of the tool windows: one table model shown either as a
// details table or as an icon, small-icon or list view, with the five
// display modes (0 large icons, 1 small icons, 2 list, 3 details,
// 4 thumbnails). Thumbnails are kept compressed and decoded when shown.
#pragma once

#include <QAbstractTableModel>

#include "panes/RowTableModel.h"
#include <QCache>
#include <QIcon>
#include <QListView>
#include <QPixmap>
#include <QStringList>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <vector>

#include "engine/ThumbnailStore.h"

class QStackedWidget;

namespace tessara {

// Which pair of icons a row shows in the small and large modes.
enum ToolRowIcon {
    kRowReference = 0,  // icon 140
    kRowHit = 1,        // 161 / 170
    kRowMiss = 2,       // 162 / 171
    kRowShell = 3,      // the file's own icon (not decodable)
};

struct ToolRow {
    QStringList texts;                // one per column
    int icon = kRowShell;
    ThumbnailStore::Encoded thumb;    // empty: the file icon in thumbnail mode
    int mark = -1;                    // -1 none, 0 ring, 1 cross (MarkThumbnail's below)
    QIcon fileIcon;                   // used when icon == kRowShell
    int tag = 0;                      // the owner's index of the row's data
    int imageIndex = 0;               // position among the images added since the last rebuild
    quint64 serial = 0;               // cache key, set by the model
};

// A thumbnail slot of a tool window's image lists (image index k).
struct CToolImage {
    ThumbnailStore::Encoded thumb;  // empty: icon only
    int mark = -1;
    QIcon fileIcon;
};

// 116x116 picture of a row as the lists show it: the cell with its mark,
// black made transparent (the image list's mask colour).
QPixmap RowThumbnail(const ToolRow& row);
// The cell of encoded thumbnail bytes with the mark (-1 none); null when damaged.
QImage MarkedCell(const ThumbnailStore::Encoded& thumb, int mark);

class CToolListModel : public CRowTableModel {
    Q_OBJECT
public:
    explicit CToolListModel(QStringList headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void SetMode(int mode);
    void Append(ToolRow row);
    void Clear();
    void RemoveRows(std::vector<int> rows);  // any order
    // Stable sort; selection and current row follow their rows.
    void Sort(const std::function<bool(const ToolRow&, const ToolRow&)>& less);
    const ToolRow& Row(int r) const { return m_rows[static_cast<std::size_t>(r)]; }
    const std::vector<ToolRow>& Rows() const { return m_rows; }
    QPixmap Thumbnail(int r) const;

private:
    QStringList m_headers;
    std::vector<ToolRow> m_rows;
    int m_mode = 3;
    quint64 m_nextSerial = 1;
    mutable QCache<quint64, QPixmap> m_thumbCache{600};
};

class CToolResultList : public QWidget {
    Q_OBJECT
public:
    CToolResultList(const QStringList& headers, const QList<int>& widths, QWidget* parent = nullptr);

    // Switches the view; an unknown mode leaves it as it is.
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    CToolListModel* Model() const { return m_model; }
    void Append(ToolRow row) { m_model->Append(std::move(row)); }
    void Clear() { m_model->Clear(); }
    int RowCount() const { return m_model->rowCount(); }
    const ToolRow& Row(int r) const { return m_model->Row(r); }
    // Selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // First-column texts of the selected rows, in row order.
    QStringList SelectedPaths() const;
    void SelectRow(int r, bool add = false);
    void ClearSelection();
    QTreeView* Details() const { return m_tree; }
    QListView* Icons() const { return m_icons; }
    QAbstractItemView* CurrentView() const;

    // Three-way order of two rows by one column: negative, zero or positive.
    using ColumnCompare = std::function<int(const ToolRow&, const ToolRow&)>;
    // Sorts the rows by a header's column, stably: descending the first time,
    // then the other way round from that column's last sort. A column outside
    // the header changes nothing.
    void SortByColumn(int column, const ColumnCompare& compare);

signals:
    void activated();         // double click, Enter
    void selectionChanged();
    void deletePressed();
    void dragRequested();
    void headerClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CToolListModel* m_model;
    QStackedWidget* m_stack;
    QTreeView* m_tree;
    QListView* m_icons;
    int m_mode = 3;
    std::vector<bool> m_ascendingNext;  // per column: the next sort's direction
};

}  // namespace tessara
