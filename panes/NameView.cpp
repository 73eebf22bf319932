#include "panes/NameView.h"

#include <QHeaderView>

#include "settings/Profile.h"

namespace tessara {

CNameView::CNameView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
}

void CNameView::OnInitialUpdate() {
    const int width = Profile::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("col_row_info2"), 300);
    setHeaderLabels({QStringLiteral("元画像")});
    setColumnWidth(0, width);
    m_pDocument->NotifySourceList("", m_pDocument->m_sourceViewMode);
    m_listReady = 1;
}

long CNameView::OnDocMessage(unsigned message, int code, void* data) {
    (void)data;
    if (message != kMsgSourceList) return 0;
    // 0-4 view mode, 10 reset, 101 start a run, 102 fill from the results.
    if (code == 10) clear();
    return 0;
}

}  // namespace tessara
