// SPDX-License-Identifier: MIT
#include "panes/NameView.h"

#include <QApplication>
#include <QHeaderView>
#include <cstring>

#include "engine/Signature.h"
#include "panes/DlgCompareProgress.h"
#include "settings/Profile.h"
#include "shell/ShellOps.h"
#include "shell/QtPath.h"
#include "ui/CommandIds.h"

namespace tessara {
namespace {

// Lists the source images of a comparison and drives the run that produces them. Requests reach
// OnDocMessage, which changes the view mode, resets, starts a run or fills the list. StartRun
// gathers the files, opens the progress window and hands the comparison to a worker, whose
// messages come back through OnWorkerMessage; a finished run requests the fill that turns engine
// results into rows. Selecting a single row loads its preview and then its candidates. m_listReady
// holds back selection handling while Fill inserts rows, and the document's worker pointer keeps a
// second run from starting.
bool CanRead(const std::string& path) { return CanReadPath(PathToQt(path)); }

}  // namespace

// The base gets false for a list without the rate column. The message target forwards to
// OnWorkerMessage through this, so it must not be used once the view is gone; the destructor sees
// to the engine's pointer.
CNameView::CNameView(QWidget* parent) : CListPane(false, parent) {
    setObjectName(QStringLiteral("nameView"));
    m_target = std::make_unique<CQtMessageTarget>(
        this, [this](unsigned message, void* wParam, void* lParam) { return OnWorkerMessage(message, wParam, lParam); });
}

CNameView::~CNameView() {
    // The engine holds a plain pointer to the target this view owns. It is cleared only if it
    // still points here, so a target set by someone else stays in place.
    if (m_pDocument && m_pDocument->m_engine.m_hTarget == m_target.get()) m_pDocument->m_engine.m_hTarget = nullptr;
}

void CNameView::OnInitialUpdate() {
    const int width = Profile::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("col_row_info2"), 300);
    m_details->setColumnWidth(0, width);
    m_model->SetThumbnails(&m_pDocument->m_engine.m_thumbnails);
    m_pDocument->NotifySourceList("", m_pDocument->m_sourceViewMode);
    m_listReady = 1;
}

long CNameView::OnDocMessage(unsigned message, int code, void* data) {
    (void)data;
    if (message != kMsgSourceList || !m_pDocument) return 0;
    switch (code) {
    // Codes 0 to 4 have the same values as ListViewMode, so the code is passed on unchanged as the
    // mode.
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        ApplyViewMode(code);
        break;
    case 10:
        Reset();
        break;
    case 101:
        StartRun();
        break;
    case 102:
        Fill();
        break;
    default:
        break;
    }
    return 0;
}

// ---- The run ---------------------------------------------------------------------------

void CNameView::Reset() {
    CTessaraDoc* doc = m_pDocument;
    // The path is emptied before the repaint request, because a preview with an empty path paints
    // nothing.
    doc->m_sourcePath.clear();
    doc->NotifySourcePreview(100);
    doc->m_candidatePath.clear();
    doc->NotifyCandidatePreview(100);
    m_model->Clear();
    // Cached pictures are keyed by image number, so they have to go together with the results
    // those numbers belong to.
    m_model->DropPictures();
    doc->m_engine.ResetResults();  // the thumbnails and the results
    doc->NotifySourceList("", doc->m_sourceViewMode);
    doc->NotifyCandidateList(101);
    doc->NotifyCandidateList(doc->m_candidateViewMode);
    doc->NotifySettings("", 10);
}

void CNameView::StartRun() {
    CTessaraDoc* doc = m_pDocument;
    // A worker that is still present means a run is in progress, and the request is ignored.
    if (doc->m_pWorker) return;
    CMatchEngine& engine = doc->m_engine;
    doc->ClearInputFiles();
    for (const CSearchFolder& folder : doc->m_folders) doc->AddFolderFiles(folder);
    // Request 10 is the reset, so the old rows, pictures and results are gone before the worker
    // starts.
    doc->NotifySourceList("", 10);

    // A progress window left from before is closed first, since the next line overwrites its
    // pointer.
    CloseProgress();
    // The window's two pointers arrive as wParam and lParam of the cancel message, so a cancel
    // takes the same path as the worker's own messages.
    m_pProgress = new CDlgCompareProgress(window(), [this](int* w, int* l) { OnWorkerMessage(kMsgCancelRun, w, l); });
    m_pProgress->show();
    m_pProgress->EnableStop(true);
    m_pProgress->m_top = tr("ﾌｧｲﾙの解析中...");
    m_pProgress->UpdateData();

    // The target and the flags are set before the worker starts, as the comparison runs with them.
    // A cancelled run leaves m_cancel at 1, so it has to be put back to 0 here.
    engine.m_hTarget = m_target.get();
    engine.m_cancel = 0;
    engine.m_singleSource = 0;
    engine.m_shapeFeatures = doc->m_shapeCheck;
    doc->StartWorker([&engine] { return engine.RunComparison(); },
                     [&engine] {
                         // This second callable reports the cancelled status with an empty text,
                         // so OnWorkerMessage finishes the worker and closes the window just as
                         // after a cancel.
                         std::string text;
                         engine.m_status = kStatusCancelled;
                         if (engine.m_hTarget) engine.m_hTarget->Send(kMsgWorkerStatus, &text, &engine.m_status);
                     });
}

void CNameView::CloseProgress() {
    if (!m_pProgress) return;
    m_pProgress->hide();
    // Deletion waits for the event loop, so a window whose own handler is still running is not
    // destroyed under it. With the pointer cleared, a second call does nothing.
    m_pProgress->deleteLater();
    m_pProgress = nullptr;
}

long CNameView::OnWorkerMessage(unsigned message, void* wParam, void* lParam) {
    CTessaraDoc* doc = m_pDocument;
    if (!doc) return 0;
    CMatchEngine& engine = doc->m_engine;
    switch (message) {
    case kMsgWorkerStatus: {
        const QString text = wParam ? PathToQt(*static_cast<const std::string*>(wParam)) : QString();
        // The status as sent: the worker may have moved on since.
        const int status = lParam ? *static_cast<const int*>(lParam) : 0;
        switch (status) {
        case kStatusFileFolder:
        case kStatusFileName:
        case kStatusComparing:
            if (m_pProgress) m_pProgress->ShowStatus(status, text);
            break;
        case kStatusFinished:
            // The worker is finished and the window closed before the fill request, so the list is
            // built with no run in progress.
            doc->WorkerFinished();
            CloseProgress();
            doc->NotifySourceList("", 102);
            break;
        case kStatusCancelled:
            // A cancelled run sends no fill request; the list stays as the reset at the start of
            // the run left it.
            doc->WorkerFinished();
            CloseProgress();
            break;
        default:
            break;
        }
        break;
    }
    case kMsgWorkerProgress:
        // Progress that arrives after the run has ended is ignored, and a null pointer counts as
        // 0.
        if (doc->m_pWorker && m_pProgress) m_pProgress->ShowProgress(wParam ? *static_cast<const int*>(wParam) : 0);
        break;
    case kMsgCancelRun:
        // Only a pointer to 0 means cancel. The window stays open here and is closed when the
        // worker reports the cancelled status.
        if (lParam && *static_cast<const int*>(lParam) == 0) {
            engine.m_cancel = 1;
            m_target->DropQueued();  // the files after the cancel are not shown
        }
        break;
    default:
        break;
    }
    return 0;
}

// ---- The list -----------------------------------------------------------------------------

void CNameView::Fill() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->Clear();
    // While this is 0, OnSelectionChanged returns at once, so inserting rows cannot load a
    // preview.
    m_listReady = 0;
    const CMatchEngine& engine = m_pDocument->m_engine;
    const int threshold = m_pDocument->m_threshold;
    std::vector<ImageListRow> rows;
    for (const CSourceEntry& entry : engine.m_results) {
        // The best rate reaches the threshold exactly when some candidate does.
        if (!ReachesThreshold(entry.bestRate, threshold)) continue;
        ImageListRow row;
        row.path = PathToQt(entry.path);
        row.bytes = QByteArray::fromStdString(entry.path);
        row.image = entry.index;
        rows.push_back(std::move(row));
    }
    // All rows go in as one batch, so the views are told once instead of once per row.
    m_model->Append(std::move(rows));
    // The new rows stand in the order of the results, so an arrow from an earlier sort would no
    // longer be true.
    m_details->header()->setSortIndicatorShown(false);
    m_listReady = 1;
    QApplication::restoreOverrideCursor();
}

void CNameView::Sort(int column) {
    if (column < 0 || column > 2) return;
    // The toggles start at 1, so the first click sorts ascending and stores 0, and the second
    // sorts descending and stores 1 again.
    const bool ascending = m_sortToggle[column] == 1;
    m_sortToggle[column] = ascending ? 0 : 1;
    if (column != 0) return;  // only the path column exists
    m_model->SortRows([ascending](const ImageListRow& a, const ImageListRow& b) {
        // The comparison is bytewise and thus case-sensitive: "B" (66) sorts before "a" (97).
        // Equal paths give false in both directions, as a sort predicate must, and keep their
        // order.
        const int c = std::strcmp(a.bytes.constData(), b.bytes.constData());
        return ascending ? c < 0 : c > 0;
    });
    SetSortIndicator(column, ascending);
}

void CNameView::OnSelectionChanged() {
    if (m_listReady != 1) return;
    const QList<int> rows = SelectedRows();
    // With no row or several rows selected, the preview and the candidates stay as they are.
    if (rows.size() != 1) return;
    if (ShowSource(rows.first())) FillCandidates();
}

bool CNameView::ShowSource(int row) {
    CTessaraDoc* doc = m_pDocument;
    doc->m_sourcePath = PathFromQt(m_model->Row(row).path);
    if (doc->m_sourcePath.empty()) return false;
    if (!CanRead(doc->m_sourcePath)) {
        // The file can no longer be read, so the row is greyed and the preview switched to the
        // deleted state. Returning false keeps the caller from filling candidates.
        m_model->MarkDeleted(row);
        MarkSourceDeleted();
        return false;
    }
    if (doc->LoadSourcePreview(doc->m_sourcePath) != 1) return false;
    doc->SetStatusText(1, tr("元:%1").arg(PathToQt(doc->m_sourcePath)));
    return true;
}

void CNameView::FillCandidates() {
    CTessaraDoc* doc = m_pDocument;
    const CMatchEngine& engine = doc->m_engine;
    const CSourceEntry* found = nullptr;
    for (const CSourceEntry& entry : engine.m_results) {
        if (entry.path == doc->m_sourcePath) {
            found = &entry;
            break;
        }
    }
    doc->NotifyCandidateList(101);
    doc->NotifyCandidateList(doc->m_candidateViewMode);
    doc->m_candidatePath.clear();
    doc->NotifyCandidatePreview(100);
    if (!found) return;
    // The rates come from the run's signatures; an entry that no longer
    // matches the decoded names (another run replaced them) has none.
    const auto k = static_cast<std::size_t>(found->index);
    // The size check comes first and guards the lookup. It also stops a negative index, since -1
    // converts to the largest size_t value.
    if (k >= engine.m_decodedNames.size() || engine.m_decodedNames[k] != found->path) return;
    for (const CCandidate& c : engine.Candidates(*found)) doc->NotifyCandidateList(c, 100);
}

void CNameView::MarkSourceDeleted() {
    CTessaraDoc* doc = m_pDocument;
    // The path is replaced by that of the deleted-image picture, so the preview shows that
    // instead. The row itself is not touched here; ShowSource marks it before calling.
    doc->m_sourcePath = doc->m_deletedImagePath;
    doc->LoadSourcePreview(doc->m_sourcePath);
    doc->SetStatusText(1, tr("元:削除済み"));
    doc->NotifyCandidateList(101);
    doc->NotifyCandidateList(doc->m_candidateViewMode);
    doc->m_candidatePath.clear();
    doc->NotifyCandidatePreview(100);
}

// ---- Commands -------------------------------------------------------------------------------

bool CNameView::OnCmdMsg(int id, CCmdUI* ui) {
    if (id != ID_SOURCE_SHOW && id != ID_SOURCE_DELETE) return false;
    if (ui) {
        // With a ui object the call is only a question: it sets the enabled state and runs
        // nothing.
        ui->enabled = !SelectedRows().isEmpty();
        return true;
    }
    if (id == ID_SOURCE_SHOW) OpenFirstSelected();
    else DeleteSelection();
    return true;
}

void CNameView::OnContextMenu(const QPoint& globalPos) {
    RunContextMenu(globalPos, {{ID_SOURCE_SHOW, tr("表示(&V)")}, {ID_SOURCE_DELETE, tr("削除(&D)")}});
}

}  // namespace tessara
