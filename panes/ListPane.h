// SPDX-License-Identifier: MIT
// What the source and candidate lists have in common: one model shown by an
// icon/list view (large icons, small icons, list, thumbnails) or a details
// view, both sharing the selection; drag out, double click, context menu and
// keys go to the pane.
#pragma once

#include <QListView>
#include <QStringList>
#include <QTreeView>
#include <QWidget>

#include "database/TessaraDoc.h"
#include "panes/ImageListModel.h"

class QStackedLayout;

namespace tessara {

class CListPane;

// An item view that hands drags, double clicks, context menus and keys to its pane.
template <class Base>
class CPaneItemView : public Base {
public:
    CPaneItemView(CListPane* pane, QWidget* parent) : Base(parent), m_pane(pane) {}

protected:
    void startDrag(Qt::DropActions) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The right button: a drag when the mouse moves while it is held, else
    // the context menu on release.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Page Up/Down by one viewport also where the view's own move stays put
    // (icon views with a grid taller than the rest of the page).
    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    CListPane* m_pane;
    bool m_rightDown = false;
    QPoint m_rightPress;
};

class CListPane : public QWidget, public CDocView {
    Q_OBJECT
public:
    CListPane(bool candidates, QWidget* parent);
    QWidget* ViewWidget() override { return this; }

    CImageListModel* Model() const { return m_model; }
    QListView* IconView() const { return m_icons; }
    QTreeView* DetailsView() const { return m_details; }
    // The view shown in the current mode.
    QAbstractItemView* CurrentView() const;
    int ViewMode() const { return m_model->ViewMode(); }

    // Selected rows in row order.
    QList<int> SelectedRows() const;
    QStringList SelectedPaths() const;
    QString FirstSelectedPath() const;
    void SelectRows(const QList<int>& rows);

    // Icon spacing, style and image size of a view mode.
    void ApplyViewMode(int mode);

    // Hooks of the item views.
    virtual void OnBeginDrag();
    virtual void OnDoubleClick();
    virtual void OnContextMenu(const QPoint& globalPos) = 0;
    // True when the key was used; the view's own handling follows anyway.
    virtual void OnKey(QKeyEvent* event) { (void)event; }

protected:
    virtual void OnSelectionChanged() = 0;
    virtual void OnHeaderClicked(int column) = 0;
    // Marks the first selected row's source or candidate deleted (after a
    // drag moved its file away).
    virtual void MarkFirstSelectedDeleted() = 0;
    // Opens the first selected file with its program.
    void OpenFirstSelected();
    // Moves the selected files to the trash (after the question), marks their
    // rows and the first selected row's image deleted.
    void DeleteSelection();
    // Runs a context menu of (command, text) entries through OnCmdMsg.
    void RunContextMenu(const QPoint& globalPos, const QList<QPair<int, QString>>& entries);
    void SetSortIndicator(int column, bool ascending);

    CImageListModel* m_model;
    QStackedLayout* m_stack;
    CPaneItemView<QListView>* m_icons;
    CPaneItemView<QTreeView>* m_details;
};

}  // namespace tessara
