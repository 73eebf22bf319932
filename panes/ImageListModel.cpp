// SPDX-License-Identifier: MIT
#include "panes/ImageListModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "engine/ThumbnailStore.h"

namespace tessara {
namespace {

// 54 KB each as ARGB: a few screens of thumbnails, about 22 MB.
constexpr int kThumbCacheCells = 400;

// Every coordinate is laid out on a 16-unit grid and multiplied by s, so one set of numbers serves
// both icon sizes. At 32 pixels s is 2, and the frame starts at (2, 5) and measures 28 by 22.
QPixmap DrawImageIcon(int size) {
    // A framed picture: sky, sun and a green hill.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    const qreal s = size / 16.0;
    const QRectF frame(1 * s, 2.5 * s, 14 * s, 11 * s);
    p.setPen(QPen(QColor(70, 70, 90), size > 16 ? 1.5 : 1.0));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(frame);
    const QRectF inner = frame.adjusted(1.5 * s, 1.5 * s, -1.5 * s, -1.5 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(inner);
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(QPointF(inner.right() - 2.5 * s, inner.top() + 2.2 * s), 1.4 * s, 1.4 * s);
    p.setBrush(QColor(80, 160, 80));
    QPolygonF hill;
    hill << QPointF(inner.left(), inner.bottom()) << QPointF(inner.left() + 3.5 * s, inner.top() + 3 * s)
         << QPointF(inner.left() + 6 * s, inner.top() + 5.5 * s) << QPointF(inner.left() + 8 * s, inner.top() + 4 * s)
         << QPointF(inner.right(), inner.bottom());
    p.drawPolygon(hill);
    return pm;
}

}  // namespace

CImageListModel::CImageListModel(bool candidates, QObject* parent)
    : CRowTableModel(parent), m_candidates(candidates), m_thumbs(kThumbCacheCells) {}

void CImageListModel::SetViewMode(int mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    // The mode changes nothing but the decoration, so only column 0 is repainted. An empty list
    // has no last row to name, hence the check.
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void CImageListModel::Clear() {
    if (m_rows.empty()) return;
    beginResetModel();
    m_rows.clear();
    // clear() keeps the capacity; this asks for the memory of a long list to be given back as
    // well.
    m_rows.shrink_to_fit();
    endResetModel();
}

void CImageListModel::Append(std::vector<ImageListRow> rows) {
    // An empty batch would give a last row before the first one, which beginInsertRows does not
    // accept. With 5 rows present and 3 new ones the announced range is 5 to 7.
    if (rows.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void CImageListModel::Append(ImageListRow row) {
    const int r = rowCount();
    beginInsertRows({}, r, r);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void CImageListModel::MarkDeleted(int r) {
    // A row that is out of range or already marked returns without a signal, so marking twice does
    // no harm.
    if (r < 0 || r >= rowCount() || m_rows[static_cast<std::size_t>(r)].deleted) return;
    m_rows[static_cast<std::size_t>(r)].deleted = true;
    // data() greys the text by row, not by column, so the whole row has to be repainted.
    emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::ForegroundRole});
}

void CImageListModel::SortRows(const std::function<bool(const ImageListRow&, const ImageListRow&)>& less) {
    if (m_rows.size() < 2) return;
    SortRowsStably(m_rows, less);
}

void CImageListModel::DropPictures() { m_thumbs.clear(); }

QPixmap CImageListModel::Thumbnail(int image) const {
    // The cache keeps ownership of the object it returns, so callers get a copy, which shares its
    // pixels in Qt.
    if (QPixmap* cached = m_thumbs.object(image)) return *cached;
    if (!m_store) return {};
    PixelImage cell;
    // A failed lookup is not cached, so a later call asks the store again.
    if (!m_store->Get(image, cell) || cell.Empty()) return {};
    QImage img(cell.width, cell.height, QImage::Format_ARGB32);
    const int stride = cell.Stride();
    for (int y = 0; y < cell.height; ++y) {
        const std::uint8_t* src = cell.data + static_cast<std::ptrdiff_t>(y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < cell.width; ++x, src += 3) {
            // The source holds three bytes per pixel in the order blue, green, red. Only exact 0,
            // 0, 0 becomes transparent; a pixel of 0, 0, 1 stays opaque.
            const int b = src[0], g = src[1], r = src[2];
            // Black is the mask colour: the list's background shows through.
            dst[x] = (r | g | b) == 0 ? 0u : qRgb(r, g, b);
        }
    }
    auto* pm = new QPixmap(QPixmap::fromImage(std::move(img)));
    // The copy is taken before the insert because the cache then owns pm and may delete it. Each
    // entry has the default cost of 1, so the cache limit counts pictures.
    const QPixmap out = *pm;
    m_thumbs.insert(image, pm);
    return out;
}

const QPixmap& CImageListModel::ImageIcon(int size) {
    // Each icon is painted once, on the first call, which must come after the application object
    // exists because QPixmap needs it.
    static const QPixmap small = DrawImageIcon(16);
    static const QPixmap large = DrawImageIcon(32);
    return size > 16 ? large : small;
}

QString CImageListModel::RateText(int rate) {
    char buf[32];
    // A rate of 9876 becomes 98.76 and is shown as "98.8".
    std::snprintf(buf, sizeof buf, "%.1f", rate * 0.01);
    return QString::fromLatin1(buf);
}

int CImageListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent, which is itself a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CImageListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_candidates ? 2 : 1; }

QVariant CImageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ImageListRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? row.path : RateText(row.rate);
    case Qt::ToolTipRole:
        return row.path;
    case Qt::DecorationRole:
        if (column != 0) return {};
        if (m_mode == kModeThumbnails) {
            const QPixmap pm = Thumbnail(row.image);
            // Without a thumbnail the row falls through to the 32-pixel icon, the same one the
            // large icon mode uses.
            if (!pm.isNull()) return pm;
        }
        return ImageIcon(m_mode == kModeLargeIcons || m_mode == kModeThumbnails ? 32 : 16);
    case Qt::ForegroundRole:
        if (row.deleted) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        // An empty value leaves the colour to the view's own default.
        return {};
    case Qt::TextAlignmentRole:
        if (column == 1) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant CImageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (!m_candidates) return section == 0 ? tr("元画像") : QVariant();
    if (section == 0) return tr("候補画像");
    if (section == 1) return tr("一致率");
    return {};
}

Qt::ItemFlags CImageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

}  // namespace tessara
