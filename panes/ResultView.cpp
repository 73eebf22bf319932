// SPDX-License-Identifier: MIT
#include "panes/ResultView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "engine/Signature.h"
#include "panes/GroupTrash.h"
#include "settings/Profile.h"
#include "shell/ShellOps.h"
#include "shell/QtPath.h"
#include "ui/CommandIds.h"

namespace tessara {

namespace {
// Width in pixels of the rate column. The stored profile width covers both columns, so this is
// taken off it to get the name column: the default 300 leaves 240.
constexpr int kRateWidth = 60;
}

CResultView::CResultView(QWidget* parent) : CListPane(true, parent) {
    setObjectName(QStringLiteral("resultView"));
    // A vertical scroll bar can narrow the viewport while the view keeps its size, so the resize
    // events are watched on the viewport itself.
    m_details->viewport()->installEventFilter(this);
    connect(m_details->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // FitColumns also triggers this signal. m_fitting keeps its widths out, or one narrow
        // moment would replace the width to go back to.
        if (column == 0 && !m_fitting) m_nameWidth = size;  // the user's width
    });
}

bool CResultView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_details->viewport() && event->type() == QEvent::Resize) FitColumns();
    return CListPane::eventFilter(watched, event);
}

void CResultView::FitColumns() {
    const int room = m_details->viewport()->width() - m_details->columnWidth(1);
    m_fitting = true;
    // With a viewport of 250 and a rate column of 60 the room is 190, so a wanted 240 shrinks to
    // 190; at 400 the room is 340 and the 240 returns. The floor of 10 also covers a negative
    // room.
    m_details->setColumnWidth(0, std::max(10, std::min(m_nameWidth, room)));
    m_fitting = false;
}

void CResultView::OnInitialUpdate() {
    const int width = Profile::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("col_row_info3"), 300);
    m_nameWidth = width - kRateWidth;
    m_details->setColumnWidth(0, m_nameWidth);
    m_details->setColumnWidth(1, kRateWidth);
    FitColumns();
    m_model->SetThumbnails(&m_pDocument->m_engine.m_thumbnails);
    m_pDocument->NotifyCandidateList(m_pDocument->m_candidateViewMode);
    // Set last: until then OnSelectionChanged ignores every selection change, so the setup above
    // cannot load a preview.
    m_listReady = 1;
}

long CResultView::OnDocMessage(unsigned message, int code, void* data) {
    if (message != kMsgCandidateList || !m_pDocument) return 0;
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        ApplyViewMode(code);
        break;
    case 100:
        if (data) AddCandidate(*static_cast<const CCandidate*>(data));
        break;
    case 101:
        m_model->Clear();
        // The new rows arrive unsorted, so no arrow may stay. m_sortToggle is kept, and the next
        // click on a column continues its alternation.
        m_details->header()->setSortIndicatorShown(false);
        break;
    default:
        break;
    }
    return 0;
}

void CResultView::AddCandidate(const CCandidate& c) {
    if (!ReachesThreshold(c.rate, m_pDocument->m_threshold)) return;
    const std::vector<std::string>& names = m_pDocument->m_engine.m_decodedNames;
    // An index outside the decoded names gives an empty path; the row is still added with its
    // rate.
    const std::string path =
        c.index >= 0 && static_cast<std::size_t>(c.index) < names.size() ? names[static_cast<std::size_t>(c.index)] : "";
    ImageListRow row;
    row.path = PathToQt(path);
    row.bytes = QByteArray::fromStdString(path);
    row.image = c.index;
    row.rate = c.rate;
    m_model->Append(std::move(row));
}

void CResultView::Sort(int column) {
    if (column != 0 && column != 1) return;
    // Each column has its own toggle, starting at 1: the first click sorts descending, the second
    // ascending, whatever was clicked on the other column in between.
    const bool descending = m_sortToggle[column] == 1;
    m_sortToggle[column] = descending ? 0 : 1;
    m_model->SortRows([column, descending](const ImageListRow& a, const ImageListRow& b) {
        // The name column sorts by image index, not by the text shown.
        const int x = column == 0 ? a.image : a.rate;
        const int y = column == 0 ? b.image : b.rate;
        return descending ? x > y : x < y;
    });
    SetSortIndicator(column, !descending);
}

void CResultView::OnSelectionChanged() {
    if (m_listReady != 1) return;
    const QList<int> rows = SelectedRows();
    if (rows.size() == 1) ShowCandidate(rows.first());
    else m_pDocument->SetStatusText(0, tr("複数選択の時はﾌﾟﾚﾋﾞｭｰしません"));
}

void CResultView::ShowCandidate(int row) {
    CTessaraDoc* doc = m_pDocument;
    // The document's path changes before the file is checked. If the file cannot be read,
    // MarkCandidateDeleted puts the placeholder's path in its place, so the document does not keep
    // the unreadable one.
    doc->m_candidatePath = PathFromQt(m_model->Row(row).path);
    if (doc->m_candidatePath.empty()) return;
    if (!CanReadPath(m_model->Row(row).path)) {
        m_model->MarkDeleted(row);
        MarkCandidateDeleted();
        return;
    }
    if (doc->LoadCandidatePreview(doc->m_candidatePath) == 1)
        doc->SetStatusText(2, tr("候補:%1").arg(PathToQt(doc->m_candidatePath)));
}

void CResultView::MarkCandidateDeleted() {
    CTessaraDoc* doc = m_pDocument;
    doc->m_candidatePath = doc->m_deletedImagePath;
    doc->LoadCandidatePreview(doc->m_candidatePath);
    doc->SetStatusText(2, tr("候補:削除済み"));
}

// True means the id belongs to this view. With ui given, only the enabled state is filled in and
// nothing runs; with null the command is carried out.
bool CResultView::OnCmdMsg(int id, CCmdUI* ui) {
    if (id == ID_GROUPS_TRASH) {
        if (!m_pDocument) return false;
        if (ui) ui->enabled = CanTrashGroups(*m_pDocument);
        else TrashGroupDuplicates(window(), *m_pDocument);
        return true;
    }
    if (id != ID_CAND_SHOW && id != ID_RESULT_DELETE) return false;
    if (ui) {
        ui->enabled = !SelectedRows().isEmpty();
        return true;
    }
    if (id == ID_CAND_SHOW) {
        OpenFirstSelected();
    } else {
        DeleteSelection();
    }
    return true;
}

void CResultView::OnContextMenu(const QPoint& globalPos) {
    RunContextMenu(globalPos, {{ID_CAND_SHOW, tr("表示(&V)")},
                              {ID_RESULT_DELETE, tr("削除(&D)")},
                              {ID_GROUPS_TRASH, tr("重複をまとめてｺﾞﾐ箱へ...")}});
}

void CResultView::OnKey(QKeyEvent* event) {
    // A held modifier leaves the key without effect here.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) DeleteSelection();
}

}  // namespace tessara
