// SPDX-License-Identifier: MIT
#include "similar/ToolResultList.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "imageio/Thumbnail.h"
#include "similar/MarkThumbnail.h"
#include "similar/ToolIcons.h"

namespace tessara {
namespace {

// Item views that hand a drag to their owner instead of building one.
template <class Base>
class DragOutView : public Base {
public:
    // Set by the owning widget once the view is built; while it is empty, a drag gesture does
    // nothing.
    std::function<void()> onDrag;

protected:
    // Qt calls this when the user starts dragging selected items. The base version is not called,
    // so no QDrag is made from the model's data and the owner decides what the drag carries.
    void startDrag(Qt::DropActions) override {
        if (onDrag) onDrag();
    }
};

}  // namespace

// Decodes into a 24-bit cell, draws the mark into its pixels and only then converts to ARGB, so
// the mark passes through the same colour-key test as the picture. Bytes that fail to decode give
// a null image, and a negative mark skips the drawing.
QImage MarkedCell(const ThumbnailStore::Encoded& thumb, int mark) {
    PixelImage cell;
    if (!ThumbnailStore::Decode(thumb, cell)) return QImage();
    if (mark >= 0) MarkThumbnail(cell, mark);
    QImage image(kThumbSize, kThumbSize, QImage::Format_ARGB32);
    const int stride = cell.Stride();
    for (int y = 0; y < kThumbSize; ++y) {
        // Each source row is found through the stride rather than by running p on, because a row
        // may take more bytes than its pixels need. Pixels are stored blue, green, red, hence p[2]
        // first in qRgb.
        const std::uint8_t* p = cell.data + static_cast<std::size_t>(y) * stride;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kThumbSize; ++x, p += 3) {
            // Black is the mask colour: it lets the list's background through.
            out[x] = (p[0] | p[1] | p[2]) ? qRgb(p[2], p[1], p[0]) : qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

// An empty thumb gives a transparent pixmap of full cell size, while damaged bytes give a null
// pixmap, since MarkedCell then returns a null image.
QPixmap RowThumbnail(const ToolRow& row) {
    if (row.thumb.empty()) {
        QPixmap pm(kThumbSize, kThumbSize);
        pm.fill(Qt::transparent);
        return pm;
    }
    return QPixmap::fromImage(MarkedCell(row.thumb, row.mark));
}

// ---- Model -----------------------------------------------------------------

CToolListModel::CToolListModel(QStringList headers, QObject* parent)
    : CRowTableModel(parent), m_headers(std::move(headers)) {}

// The table is flat: a valid parent is a row, and rows have no children, so both counts are 0 for
// it.
int CToolListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CToolListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_headers.size(); }

// Looks the picture up by the row's serial, not by its row number, so an entry still belongs to
// its row after a sort or after rows above it are removed. Rows without thumbnail bytes show the
// file's icon and stay out of the cache.
QPixmap CToolListModel::Thumbnail(int r) const {
    const ToolRow& row = Row(r);
    if (row.thumb.empty()) return row.fileIcon.pixmap(32, 32);
    if (QPixmap* cached = m_thumbCache.object(row.serial)) return *cached;
    auto* pm = new QPixmap(RowThumbnail(row));
    // The cache takes ownership of pm. Each entry has the default cost of 1 against a limit of
    // 600, so the insert can push out older pictures but not this one, and pm can still be copied
    // below.
    m_thumbCache.insert(row.serial, pm);
    return *pm;
}

QVariant CToolListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ToolRow& row = Row(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() < row.texts.size() ? row.texts[index.column()] : QString();
    // Pictures belong to the first column only. Mode 4 shows the thumbnail, mode 0 the 32 pixel
    // icons, and the other modes the 16 pixel ones.
    if (role == Qt::DecorationRole && index.column() == 0) {
        if (m_mode == 4) return Thumbnail(index.row());
        const bool large = m_mode == 0;
        const int size = large ? 32 : 16;
        switch (row.icon) {
        case kRowReference:
            return ToolIcon(kIconReference, size);
        case kRowHit:
            return ToolIcon(large ? kIconHitLarge : kIconHitSmall, size);
        case kRowMiss:
            return ToolIcon(large ? kIconMissLarge : kIconMissSmall, size);
        default:
            return row.fileIcon.pixmap(size, size);
        }
    }
    return {};
}

QVariant CToolListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers[section];
    return {};
}

Qt::ItemFlags CToolListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void CToolListModel::SetMode(int mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    // Only the first column's decoration depends on the mode, so just that is announced. With no
    // rows there would be no valid index to name, hence the test.
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void CToolListModel::Append(ToolRow row) {
    const int r = rowCount();
    // Serials count up and are not reset by Clear, so a later row cannot meet a cached picture of
    // an earlier one. Whatever serial the caller put in the row is overwritten.
    row.serial = m_nextSerial++;
    beginInsertRows(QModelIndex(), r, r);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void CToolListModel::Clear() {
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_thumbCache.clear();
    endResetModel();
}

// Removes from the highest row down, so the numbers still to come stay valid: {5, 2, 2} becomes
// {2, 5}, then row 5 goes and row 2 after it. Duplicates count once and numbers outside the table
// are skipped.
void CToolListModel::RemoveRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= rowCount()) continue;
        beginRemoveRows(QModelIndex(), *it, *it);
        // The serial has to be read before the erase below destroys the row that holds it.
        m_thumbCache.remove(m_rows[static_cast<std::size_t>(*it)].serial);
        m_rows.erase(m_rows.begin() + *it);
        endRemoveRows();
    }
}

void CToolListModel::Sort(const std::function<bool(const ToolRow&, const ToolRow&)>& less) {
    // The thumbnail cache can stay as it is, because each serial moves along with its row.
    SortRowsStably(m_rows, less);
}

// ---- Widget ----------------------------------------------------------------

CToolResultList::CToolResultList(const QStringList& headers, const QList<int>& widths, QWidget* parent)
    : QWidget(parent),
      m_model(new CToolListModel(headers, this)),
      m_stack(new QStackedWidget(this)),
      m_ascendingNext(static_cast<std::size_t>(headers.size()), false) {
    auto* tree = new DragOutView<QTreeView>;
    auto* icons = new DragOutView<QListView>;
    m_tree = tree;
    m_icons = icons;
    tree->onDrag = [this] { emit dragRequested(); };
    icons->onDrag = [this] { emit dragRequested(); };

    m_tree->setModel(m_model);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemsExpandable(false);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->header()->setSectionsMovable(true);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setStretchLastSection(false);
    for (int c = 0; c < widths.size(); ++c) m_tree->setColumnWidth(c, widths[c]);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &CToolResultList::headerClicked);

    m_icons->setModel(m_model);
    // Both views share one selection model, so the selection and current row survive a change of
    // mode. This must follow both setModel calls, as setModel gives a view a new selection model
    // of its own.
    m_icons->setSelectionModel(m_tree->selectionModel());
    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setUniformItemSizes(true);
    // A cut label keeps the start of the path and the file name; the tool tip has it whole.
    m_icons->setTextElideMode(Qt::ElideMiddle);

    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_tree), static_cast<QAbstractItemView*>(m_icons)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setDragEnabled(true);
        v->setDragDropMode(QAbstractItemView::DragOnly);
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            if (i.isValid()) emit activated();
        });
    }
    // One connection serves both views because they share this selection model.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CToolResultList::selectionChanged);

    m_stack->addWidget(m_tree);
    m_stack->addWidget(m_icons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // Comes after both views are in the stack, since SetMode picks the page to show from it.
    SetMode(3);
}

void CToolResultList::SetMode(int mode) {
    if (mode < 0 || mode > 4) return;
    m_mode = mode;
    m_model->SetMode(mode);
    if (mode == 3) {
        m_stack->setCurrentWidget(m_tree);
        return;
    }
    switch (mode) {
    case 0:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(32, 32));
        // A fixed grid of 62 pixels leaves 30 beyond the 32 pixel icon for the label and the gaps.
        // The small-icon and list modes pass an invalid QSize instead, which turns the grid off;
        // those two differ only in the direction of flow.
        m_icons->setGridSize(QSize(62, 62));
        m_icons->setWordWrap(false);
        break;
    case 1:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize());
        m_icons->setWordWrap(false);
        break;
    case 2:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize());
        m_icons->setWordWrap(false);
        break;
    default:  // 4
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(116, 116));
        // The 116 pixel cell gets 10 pixels more in width and 30 in height, the latter mostly for
        // the label below it.
        m_icons->setGridSize(QSize(126, 146));
        m_icons->setWordWrap(false);
        break;
    }
    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    // Has to come after setMovement: a Static movement also switches dragging off in QListView,
    // and without this line the icon modes could not start a drag.
    m_icons->setDragEnabled(true);
    m_stack->setCurrentWidget(m_icons);
    m_icons->doItemsLayout();
}

QAbstractItemView* CToolResultList::CurrentView() const {
    return m_mode == 3 ? static_cast<QAbstractItemView*>(m_tree) : static_cast<QAbstractItemView*>(m_icons);
}

std::vector<int> CToolResultList::SelectedRows() const {
    std::vector<int> rows;
    // The tree's selection model answers for the icon view too. It lists rows in no promised
    // order, hence the sort.
    for (const QModelIndex& i : m_tree->selectionModel()->selectedRows(0)) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList CToolResultList::SelectedPaths() const {
    QStringList out;
    // value(0) yields an empty string for a row without texts, where an index operator would be
    // out of range.
    for (int r : SelectedRows()) out << Row(r).texts.value(0);
    return out;
}

void CToolResultList::SelectRow(int r, bool add) {
    if (r < 0 || r >= RowCount()) return;
    auto flags = QItemSelectionModel::Rows |
                 (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    m_tree->selectionModel()->select(m_model->index(r, 0), flags);
    // Moves the keyboard position to the row; NoUpdate keeps this from altering the selection just
    // made.
    m_tree->selectionModel()->setCurrentIndex(m_model->index(r, 0), QItemSelectionModel::NoUpdate);
}

void CToolResultList::SortByColumn(int column, const ColumnCompare& compare) {
    if (column < 0 || column >= static_cast<int>(m_ascendingNext.size())) return;
    const bool ascending = m_ascendingNext[static_cast<std::size_t>(column)];
    // The direction is flipped for this column alone, so sorting by another column in between does
    // not disturb it.
    m_ascendingNext[static_cast<std::size_t>(column)] = !ascending;
    m_model->Sort([&](const ToolRow& a, const ToolRow& b) {
        const int c = compare(a, b);
        // Descending order swaps the test instead of reversing the result, so rows that compare
        // equal keep their present order both ways. Both tests are strict, as a sort's less
        // function must be: equal rows give false.
        return ascending ? c < 0 : c > 0;
    });
}

void CToolResultList::ClearSelection() { m_tree->selectionModel()->clearSelection(); }

// Sees the keys of both views before they do. Returning true keeps Delete and Enter from the
// view's own handling; other events go on to it. The signals are sent even when no row is
// selected, so receivers must expect an empty selection.
bool CToolResultList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == m_tree || watched == m_icons)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            emit deletePressed();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit activated();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tessara
