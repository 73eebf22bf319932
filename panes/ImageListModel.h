// SPDX-License-Identifier: MIT
// The rows of the source and candidate lists. One model per list; the icon
// views and the details view of a pane share it. Pictures come from the
// engine's thumbnail store of the run, rebuilt only for the rows a view asks
// for and kept in a small cache.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCache>
#include <QPixmap>
#include <QString>
#include <functional>
#include <vector>

#include "panes/RowTableModel.h"

namespace tessara {

class ThumbnailStore;

// View modes of both lists.
enum ListViewMode { kModeLargeIcons = 0, kModeSmallIcons = 1, kModeList = 2, kModeDetails = 3, kModeThumbnails = 4 };

struct ImageListRow {
    QString path;
    QByteArray bytes;  // the path's bytes, for bytewise sorting
    int image = 0;     // image number: icon and thumbnail index
    int rate = 0;      // candidates only
    bool deleted = false;
};

class CImageListModel : public CRowTableModel {
    Q_OBJECT
public:
    // candidates: two columns (path, match rate) instead of one.
    explicit CImageListModel(bool candidates, QObject* parent = nullptr);

    void SetThumbnails(const ThumbnailStore* store) { m_store = store; }
    void SetViewMode(int mode);
    int ViewMode() const { return m_mode; }

    void Clear();
    void Append(std::vector<ImageListRow> rows);
    void Append(ImageListRow row);
    const ImageListRow& Row(int r) const { return m_rows[static_cast<std::size_t>(r)]; }
    const std::vector<ImageListRow>& Rows() const { return m_rows; }
    void MarkDeleted(int r);
    // Reorders the rows (stable); selections and current items follow them.
    void SortRows(const std::function<bool(const ImageListRow&, const ImageListRow&)>& less);
    // Forgets the rebuilt pictures (a new run numbers its images anew).
    void DropPictures();

    // The 116x116 cell of an image with black masked out; null when the store
    // has no such cell.
    QPixmap Thumbnail(int image) const;
    static const QPixmap& ImageIcon(int size);  // 16 or 32
    static QString RateText(int rate);          // "%.1f" of rate x 0.01

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool m_candidates;
    int m_mode = kModeDetails;
    const ThumbnailStore* m_store = nullptr;
    std::vector<ImageListRow> m_rows;
    mutable QCache<int, QPixmap> m_thumbs;
};

}  // namespace tessara
