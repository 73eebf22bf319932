// SPDX-License-Identifier: MIT
// A table model over its own vector of rows that sorts them in place.
#pragma once

#include <QAbstractTableModel>

#include <algorithm>
#include <numeric>
#include <vector>

namespace tessara {

class CRowTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Sorts rows stably by less, keeping selections and other persistent
    // indexes on their rows.
    template <class Row, class Less>
    void SortRowsStably(std::vector<Row>& rows, Less less) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return less(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)]);
        });
        std::vector<int> newPos(order.size());
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            newPos[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
            sorted.push_back(std::move(rows[static_cast<std::size_t>(order[i])]));
        }
        rows = std::move(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) to << index(newPos[static_cast<std::size_t>(i.row())], i.column());
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
};

}  // namespace tessara
