// SPDX-License-Identifier: MIT
#include "panes/ListPane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedLayout>
#include <algorithm>

#include "shell/ShellOps.h"
#include "shell/QtPath.h"

namespace tessara {

// ---- Item views ------------------------------------------------------------------

template <class Base>
void CPaneItemView<Base>::startDrag(Qt::DropActions) {
    // The base version is not called: the pane runs the drag itself, from the selected paths and
    // not from the model's MIME data.
    m_pane->OnBeginDrag();
}

template <class Base>
void CPaneItemView<Base>::mouseDoubleClickEvent(QMouseEvent* event) {
    m_pane->OnDoubleClick();
    Base::mouseDoubleClickEvent(event);
}

template <class Base>
void CPaneItemView<Base>::mousePressEvent(QMouseEvent* event) {
    // The press is only remembered here, as it isn't known yet whether a drag or a menu follows.
    // The base class still gets it, because both act on the selection.
    if (event->button() == Qt::RightButton) {
        m_rightDown = true;
        m_rightPress = event->position().toPoint();
    }
    Base::mousePressEvent(event);  // selects the row under the mouse
}

template <class Base>
void CPaneItemView<Base>::mouseMoveEvent(QMouseEvent* event) {
    // While the right button is held and undecided, moves are kept from the base class. The
    // distance is the sum of both axes: with a start distance of 10, 6 pixels right and 4 down
    // begin a drag.
    if (m_rightDown && (event->buttons() & Qt::RightButton)) {
        if ((event->position().toPoint() - m_rightPress).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag starts, so that a release arriving later opens no menu.
            m_rightDown = false;
            m_pane->OnBeginDrag();
        }
        return;
    }
    Base::mouseMoveEvent(event);
}

template <class Base>
void CPaneItemView<Base>::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is still set only if the press came to this view and no drag began; other releases
    // go to the base class.
    if (event->button() == Qt::RightButton && m_rightDown) {
        m_rightDown = false;
        m_pane->OnContextMenu(event->globalPosition().toPoint());
        return;
    }
    Base::mouseReleaseEvent(event);
}

template <class Base>
void CPaneItemView<Base>::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse's menu opens on release (above); the menu key's at once.
    if (event->reason() == QContextMenuEvent::Mouse) return;
    m_pane->OnContextMenu(event->globalPos());
}

template <class Base>
void CPaneItemView<Base>::keyPressEvent(QKeyEvent* event) {
    // The pane sees the key first, while selection and current row are still as they were before
    // the view reacts to it.
    m_pane->OnKey(event);
    Base::keyPressEvent(event);
}

template <class Base>
QModelIndex CPaneItemView<Base>::moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = Base::currentIndex();
    const QModelIndex moved = Base::moveCursor(action, modifiers);
    const bool down = action == QAbstractItemView::MovePageDown;
    // The view's own answer stands unless a page key left the current item where it was. Only then
    // is a target searched below.
    if ((!down && action != QAbstractItemView::MovePageUp) || !current.isValid() || moved != current) return moved;
    // The row nearest to one page further on, else the last (first) row.
    QAbstractItemModel* model = Base::model();
    const int rows = model->rowCount();
    const QRect from = Base::visualRect(current);
    // In viewport coordinates: with a viewport 400 high and the current centre at y = 100, Page
    // Down aims at y = 500 and Page Up at y = -300. Rows scrolled out of sight have rectangles
    // too, so they can be found.
    const QPoint target = from.center() + QPoint(0, down ? Base::viewport()->height() : -Base::viewport()->height());
    int best = -1;
    long long bestDistance = 0;
    for (int r = 0; r < rows; ++r) {
        const QRect rect = Base::visualRect(model->index(r, 0));
        // Only rows starting strictly below (above) the current one count. Neighbours on the same
        // grid line are skipped, so the cursor cannot just move sideways.
        if (down ? rect.top() <= from.top() : rect.top() >= from.top()) continue;
        const QPoint d = rect.center() - target;
        // Squared distances are enough for comparing. They are computed as long long since a row
        // 50,000 pixels away already gives 2,500,000,000, too much for a 32-bit int.
        const long long distance = 1LL * d.x() * d.x() + 1LL * d.y() * d.y();
        if (best < 0 || distance < bestDistance) {
            best = r;
            bestDistance = distance;
        }
    }
    if (best < 0) return rows > 0 ? model->index(down ? rows - 1 : 0, 0) : moved;
    return model->index(best, 0);
}

// The member bodies are in this source file, not in the header, so the two versions in use have to
// be instantiated here. Another base view needs its own line.
template class CPaneItemView<QListView>;
template class CPaneItemView<QTreeView>;

// ---- The pane ----------------------------------------------------------------------

CListPane::CListPane(bool candidates, QWidget* parent)
    : QWidget(parent),
      m_model(new CImageListModel(candidates, this)),
      m_stack(new QStackedLayout(this)),
      m_icons(new CPaneItemView<QListView>(this, this)),
      m_details(new CPaneItemView<QTreeView>(this, this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_details);

    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_details)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setDragEnabled(true);
        v->setDragDropMode(QAbstractItemView::DragOnly);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    m_icons->setModel(m_model);
    m_details->setModel(m_model);
    // setModel gave each view a selection model of its own, so the sharing has to come after it.
    // Replacing a selection model doesn't delete the old one, which is why it is deleted by hand.
    // A later setModel on either view would break the sharing.
    QItemSelectionModel* own = m_details->selectionModel();
    m_details->setSelectionModel(m_icons->selectionModel());
    delete own;

    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setUniformItemSizes(true);
    // A cut label keeps the start of the path and the file name; the tool tip has it whole.
    m_icons->setTextElideMode(Qt::ElideMiddle);
    m_icons->setWordWrap(false);

    m_details->setRootIsDecorated(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);  // full-row selection
    m_details->setItemsExpandable(false);
    // Cuts the start of a long path, so the file name at its end stays readable.
    m_details->setTextElideMode(Qt::ElideLeft);
    m_details->header()->setStretchLastSection(false);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setSortIndicatorShown(false);
    m_details->setIconSize(QSize(16, 16));
    connect(m_details->header(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });

    // The selection model is shared, so one connection covers changes made in both views.
    connect(m_icons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection&, const QItemSelection&) { OnSelectionChanged(); });
    // Matches the model's initial mode, which is details.
    setFocusProxy(m_details);
}

// Goes by the model's mode and not by the stack's current widget, so the answer changes as soon as
// SetViewMode is called.
QAbstractItemView* CListPane::CurrentView() const {
    return ViewMode() == kModeDetails ? static_cast<QAbstractItemView*>(m_details)
                                      : static_cast<QAbstractItemView*>(m_icons);
}

void CListPane::ApplyViewMode(int mode) {
    if (mode < kModeLargeIcons || mode > kModeThumbnails) return;
    // Has to be read before SetViewMode, after which CurrentView may already be the other view.
    const bool hadFocus = CurrentView()->hasFocus();
    m_model->SetViewMode(mode);
    // Each mode sets every property it uses: a flow or wrapping set by
    // another mode stays until it is set again.
    switch (mode) {
    case kModeLargeIcons:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(32, 32));
        // A fixed cell: the 32-pixel icon leaves 30 pixels of height for the label and margins.
        m_icons->setGridSize(QSize(62, 62));
        break;
    case kModeSmallIcons:
        // Rows of small icons with their names beside them.
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize(220, 20));
        break;
    case kModeList:
        // Columns, top to bottom.
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(16, 16));
        // An empty size switches the grid off, so a grid set by another mode doesn't stay in force
        // and items take their own size.
        m_icons->setGridSize(QSize());
        break;
    case kModeThumbnails:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(116, 116));
        // The 116-pixel picture plus 10 pixels in width and 30 in height, which leaves room for
        // the label.
        m_icons->setGridSize(QSize(126, 146));
        break;
    default:
        break;
    }
    if (mode != kModeDetails) {
        m_icons->setMovement(QListView::Static);  // setViewMode resets it
        m_icons->setResizeMode(QListView::Adjust);
        m_icons->setUniformItemSizes(true);
    }
    // The view is brought to the front before it gets the focus, since a hidden widget cannot take
    // it. Focus is passed on only if the old view had it, so a mode change doesn't pull it from
    // another pane.
    m_stack->setCurrentWidget(CurrentView());
    setFocusProxy(CurrentView());
    QAbstractItemView* v = CurrentView();
    if (hadFocus) v->setFocus();
    // The current item is shared as well, so the new view can scroll to the place where the user
    // was in the old one.
    const QModelIndex current = v->selectionModel()->currentIndex();
    if (current.isValid()) v->scrollTo(current);
}

QList<int> CListPane::SelectedRows() const {
    QList<int> rows;
    // selectedRows lists only rows selected in all their columns, and in no promised order; hence
    // the sort.
    for (const QModelIndex& i : m_icons->selectionModel()->selectedRows(0)) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList CListPane::SelectedPaths() const {
    QStringList out;
    for (int r : SelectedRows()) out << m_model->Row(r).path;
    return out;
}

// First means topmost in the list, not the row that was clicked first.
QString CListPane::FirstSelectedPath() const {
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? QString() : m_model->Row(rows.first()).path;
}

void CListPane::SelectRows(const QList<int>& rows) {
    QItemSelection selection;
    // Covers all columns, as SelectedRows would otherwise miss the row in the two-column list.
    for (int r : rows) selection.select(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
    QItemSelectionModel* sm = m_icons->selectionModel();
    // The last entry, in the caller's order, becomes the current row without touching the
    // selection. The select call then replaces the old selection in one step. An empty list clears
    // the selection and leaves the current row alone.
    if (!rows.isEmpty()) sm->setCurrentIndex(m_model->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CListPane::OnBeginDrag() {
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty()) return;
    DragSelection(this, paths);
    // A drop that moved the file away leaves the row pointing at nothing.
    if (!CanReadPath(paths.first())) MarkFirstSelectedDeleted();
}

void CListPane::OnDoubleClick() { OpenFirstSelected(); }

void CListPane::OpenFirstSelected() {
    const QString path = FirstSelectedPath();
    if (!path.isEmpty()) OpenWithShell(path);
}

void CListPane::DeleteSelection() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    // A false result leaves all rows unmarked. Marking removes no rows, so the row numbers
    // collected before the move stay valid in the loop.
    if (!MoveSelectionToRecycleBin(window(), SelectedPaths())) return;
    for (int r : rows) m_model->MarkDeleted(r);
    MarkFirstSelectedDeleted();
}

void CListPane::RunContextMenu(const QPoint& globalPos, const QList<QPair<int, QString>>& entries) {
    QMenu menu(this);
    for (const auto& [id, text] : entries) {
        QAction* a = menu.addAction(text);
        a->setData(id);
        // OnCmdMsg is used in two ways: with a CCmdUI it asks for the state of the command, with a
        // null pointer, as below, it runs it. An entry for which the query returns false stays
        // enabled.
        CCmdUI ui;
        if (OnCmdMsg(id, &ui)) a->setEnabled(ui.enabled);
    }
    // exec returns null when the menu is closed without a choice, and then no command runs.
    QAction* chosen = menu.exec(globalPos);
    if (chosen) OnCmdMsg(chosen->data().toInt(), nullptr);
}

// Sets only the arrow in the details header, which the constructor leaves hidden until the first
// call. The rows themselves are reordered through the model's SortRows.
void CListPane::SetSortIndicator(int column, bool ascending) {
    QHeaderView* h = m_details->header();
    h->setSortIndicatorShown(true);
    h->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace tessara
