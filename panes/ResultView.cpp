#include "panes/ResultView.h"

#include <QHeaderView>

#include "settings/Profile.h"

namespace tessara {

CResultView::CResultView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
}

void CResultView::OnInitialUpdate() {
    const int width = Profile::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("col_row_info3"), 300);
    setHeaderLabels({QStringLiteral("候補画像"), QStringLiteral("一致率")});
    setColumnWidth(0, width - 60);
    setColumnWidth(1, 60);
    m_pDocument->NotifyCandidateList(m_pDocument->m_candidateViewMode);
    m_listReady = 1;
}

long CResultView::OnDocMessage(unsigned message, int code, void* data) {
    (void)data;
    if (message != kMsgCandidateList) return 0;
    if (code == 101) clear();
    return 0;
}

}  // namespace tessara
