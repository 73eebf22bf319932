// SPDX-License-Identifier: MIT
#include "similar/DlgFindJpeg.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>

#include "database/InfoList.h"
#include "database/TessaraDoc.h"
#include "platform/InputFile.h"
#include "settings/Profile.h"
#include "shell/ShellOps.h"
#include "similar/DlgFindProgress.h"
#include "similar/MarkThumbnail.h"
#include "similar/ToolLayout.h"
#include "similar/ToolWindows.h"
#include "shell/FileIO.h"
#include "shell/QtPath.h"

namespace tessara {
namespace {

// Searches for images like one reference and lists them under a side-by-side view of the reference
// and the selected image. OnStartSearch fills the engine's input list and starts the worker, whose
// messages arrive in OnWorkerMessage; a finished run goes through EndRun to BuildResults, which
// copies the candidates into m_pending. BuildSome then makes the rows in timer slices. A row finds
// its data in m_results by its tag and its picture in m_images by imageIndex, where 0 is the
// reference. While m_resultsReady is 0, from the start of a run until its rows are built,
// selection changes are ignored.
constexpr int kListTop = 160;
const char* const kNoFilesText = QT_TRANSLATE_NOOP(
    "tessara::CDlgFindJpeg", "検索するﾌｧｲﾙが見あたりません。検索するﾌｫﾙﾀﾞを登録して検索設定を見直して下さい。");
const char* const kNoSelectionText = QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "ﾌｧｲﾙが選択されていません。");
const char* const kNoReferenceText = QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "検索対象となるﾌｧｲﾙが選択されていません");
const char* const kReferenceUnreadable = QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "基準となる画像を読み込めませんでした。");


// Both information panes are built here, so they share columns and widths; the caller sets name
// and position, and the parent widget owns the tree.
QTreeWidget* MakeInfoList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderLabels({QCoreApplication::translate("tessara::CDlgFindJpeg", "項目名"),
                           QCoreApplication::translate("tessara::CDlgFindJpeg", "情報")});
    list->setColumnWidth(0, 75);
    list->setColumnWidth(1, 160);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(false);
    return list;
}

}  // namespace

// doc is dereferenced in the initializer list, so it must not be null, and the slots go on using
// it while the window lives. m_target passes what the worker sends to OnWorkerMessage.
CDlgFindJpeg::CDlgFindJpeg(CTessaraDoc* doc, QWidget* view, QWidget* parent)
    : QDialog(parent, kToolWindowFlags),
      m_doc(doc),
      m_view(view),
      m_target(this, [this](unsigned m, void* w, void* l) { return OnWorkerMessage(m, w, l); }),
      m_thumbnailer(doc->m_imageTool) {
    setObjectName(QStringLiteral("dlgFindJpeg"));
    setWindowTitle(tr("候補画像からの検索ｳｨﾝﾄﾞｩ"));
    setModal(false);
    setSizeGripEnabled(false);

    auto button = [this](const QString& text, int x, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromUtf8(name));
        // An auto-default button in a QDialog takes over Enter when it gets the focus. With that
        // off, Enter stays with the show button, which is made the default below.
        b->setAutoDefault(false);
        b->setGeometry(ToolX(x), ToolY(7), ToolX(50), ToolY(14));
        return b;
    };
    m_startButton = button(tr("検索開始"), 7, "startButton");
    m_showButton = button(tr("画像を表示"), 62, "showButton");
    m_clearButton = button(tr("ﾘｽﾄ消去"), 117, "clearButton");
    m_trashButton = button(tr("ｺﾞﾐ箱に移動"), 173, "trashButton");
    m_viewButton = button(tr("表示切替"), 229, "viewButton");
    m_settingsButton = button(tr("設定"), 285, "settingsButton");
    m_closeButton = button(tr("閉じる"), 340, "closeButton");
    m_showButton->setDefault(true);
    m_buildLabel = new QLabel(this);
    m_buildLabel->setGeometry(ToolX(395), ToolY(7), ToolX(72), ToolY(14));

    m_leftInfo = MakeInfoList(this);
    m_leftInfo->setObjectName(QStringLiteral("leftInfo"));
    m_leftInfo->setGeometry(ToolX(75), ToolY(26), ToolX(147), ToolY(78));
    m_rightInfo = MakeInfoList(this);
    m_rightInfo->setObjectName(QStringLiteral("rightInfo"));
    m_rightInfo->setGeometry(ToolX(298), ToolY(26), ToolX(147), ToolY(78));

    m_list = new CToolResultList({tr("名前"), tr("ｻｲｽﾞ"), tr("更新日時"),
                                  tr("一致率(%)")},
                                 {280, 80, 150, 80}, this);
    m_list->setObjectName(QStringLiteral("resultList"));

    m_viewMenu = new QMenu(this);
    // The order is the mode number that SetMode and the settings use: 0 large icons, 1 small
    // icons, 2 list, 3 details, 4 thumbnails. The macro only marks the texts; tr() in the loop
    // translates them.
    const char* const modeTexts[] = {QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "大きいｱｲｺﾝ(&G)"), QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "小さいｱｲｺﾝ(&M)"), QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "一覧(&L)"), QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "詳細(&D)"), QT_TRANSLATE_NOOP("tessara::CDlgFindJpeg", "縮小版(&H)")};
    for (int m = 0; m < 5; ++m) {
        QAction* a = m_viewMenu->addAction(tr(modeTexts[m]));
        a->setCheckable(true);
        // OnChangeView subtracts the same base to get the mode back: 32822 is mode 3.
        a->setData(32819 + m);
        connect(a, &QAction::triggered, this, [this, m] { ApplyViewMode(m, true); });
    }

    connect(m_startButton, &QPushButton::clicked, this, &CDlgFindJpeg::OnStartSearch);
    connect(m_showButton, &QPushButton::clicked, this, &CDlgFindJpeg::OnShowImage);
    connect(m_clearButton, &QPushButton::clicked, this, &CDlgFindJpeg::OnClearList);
    connect(m_trashButton, &QPushButton::clicked, this, &CDlgFindJpeg::OnTrash);
    connect(m_viewButton, &QPushButton::clicked, this, &CDlgFindJpeg::OnChangeView);
    connect(m_settingsButton, &QPushButton::clicked, this, [this] { m_doc->OnSystemSettings(); });
    connect(m_closeButton, &QPushButton::clicked, this, &CDlgFindJpeg::OnClose);
    connect(m_list, &CToolResultList::activated, this, &CDlgFindJpeg::OnShowImage);
    connect(m_list, &CToolResultList::deletePressed, this, &CDlgFindJpeg::OnTrash);
    connect(m_list, &CToolResultList::headerClicked, this, &CDlgFindJpeg::SortByColumn);
    connect(m_list, &CToolResultList::selectionChanged, this, &CDlgFindJpeg::OnSelectionChanged);
    connect(m_list, &CToolResultList::dragRequested, this, [this] {
        // The row numbers are taken before the drag. If the first dragged file can no longer be
        // read at its old path afterwards, the drag counts as a move and all the dragged rows go.
        const std::vector<int> rows = m_list->SelectedRows();
        if (rows.empty()) return;
        DragSelection(this, m_list->SelectedPaths());
        if (!CanReadPath(m_list->Row(rows.front()).texts.value(0))) RemoveRowsWhere(rows, false);
    });
    // A zero interval fires once the waiting events are handled, so the window stays responsive
    // between two slices of rows.
    m_buildTimer.setInterval(0);
    connect(&m_buildTimer, &QTimer::timeout, this, &CDlgFindJpeg::BuildSome);

    resize(ToolX(470), ToolY(332));
    // The stored mode first, then the details view a new window always starts in.
    m_viewMode = Profile::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("ChangeMode"), 4);
    ApplyViewMode(m_viewMode, false);
    // With fromMenu true this sets m_viewMode to 3 and stores it, so a stored value out of range,
    // which the call above ignores, does not stay in m_viewMode.
    ApplyViewMode(3, true);
}

CDlgFindJpeg::~CDlgFindJpeg() {
    m_buildTimer.stop();
    // Closing only hides the window, so its rectangle is saved when it is destroyed.
    SaveToolWindowRect(this, "DlgFindJpeg");
}

// ---- Layout and painting ---------------------------------------------------------

void CDlgFindJpeg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The list takes all the height below kListTop; a window shorter than that gives it height 0,
    // not a negative one.
    m_list->setGeometry(0, kListTop, width(), std::max(0, height() - kListTop));
}

// An index outside m_images gives a null pixmap, which draws nothing. An image without a thumbnail
// is shown by its 32 x 32 file icon.
QPixmap CDlgFindJpeg::ImagePixmap(int index) const {
    if (index < 0 || index >= static_cast<int>(m_images.size())) return QPixmap();
    const CToolImage& img = m_images[static_cast<std::size_t>(index)];
    if (img.thumb.empty()) return img.fileIcon.pixmap(32, 32);
    return QPixmap::fromImage(MarkedCell(img.thumb, img.mark));
}

void CDlgFindJpeg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    const int w = width();
    p.setPen(QColor(100, 100, 100));
    p.drawLine(0, 5, w, 5);
    p.drawLine(0, 36, w, 36);
    p.setPen(Qt::white);
    p.drawLine(0, 6, w, 6);
    p.drawLine(0, 37, w, 37);
    // The two boxes end at y 156, just above the list at kListTop. They are filled first because a
    // file icon covers only part of them.
    p.fillRect(10, 40, 116, 116, Qt::white);
    p.fillRect(400, 40, 116, 116, Qt::white);
    if (!m_images.empty()) p.drawPixmap(10, 40, ImagePixmap(0));
    // Index 0 is the reference, so m_rightImage uses 0 to mean that no row is shown on the right.
    if (m_rightImage != 0) p.drawPixmap(400, 40, ImagePixmap(m_rightImage));
}

// ---- View modes ----------------------------------------------------------------------

void CDlgFindJpeg::ApplyViewMode(int mode, bool fromMenu) {
    if (mode < 0 || mode > 4) return;
    m_list->SetMode(mode);
    // Without fromMenu only the display changes; OnClearList uses that to set the list to
    // m_viewMode again without writing the settings.
    if (fromMenu) {
        m_viewMode = mode;
        Profile::WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("ChangeMode"), mode);
    }
}

void CDlgFindJpeg::OnChangeView() {
    // The check marks are set just before the menu opens, so they follow m_viewMode however it was
    // changed.
    for (QAction* a : m_viewMenu->actions()) a->setChecked(a->data().toInt() - 32819 == m_viewMode);
    m_viewMenu->popup(m_viewButton->mapToGlobal(QPoint(0, m_viewButton->height())));
}

// ---- Search ------------------------------------------------------------------------------

void CDlgFindJpeg::OnStartSearch() {
    // Tested before OnClearList, so a second start during a run leaves everything as it is.
    if (m_doc->m_pWorker) return;
    OnClearList();
    CMatchEngine& engine = m_doc->m_engine;
    if (engine.m_referencePath.empty()) {
        ShowMessage(this, tr(kNoReferenceText));
        return;
    }
    m_doc->ClearInputFiles(engine.m_referencePath);
    for (const CSearchFolder& f : m_doc->m_folders) m_doc->AddFolderFiles(f);
    // The reference is put into the list only further down, so this test sees folders that gave no
    // file.
    if (engine.m_inputFiles.empty()) {
        ShowMessage(this, tr(kNoFilesText));
        return;
    }
    m_images.clear();
    ApplyViewMode(m_viewMode, false);
    m_resultsReady = 0;

    // The run replaces the engine's decoded names and signatures, which the
    // main window's source and candidate lists index: empty them first.
    m_doc->NotifySourceList("", 10);
    engine.ResetResults();

    // The progress window calls back with plain ints, while OnWorkerMessage takes pointers. The
    // call is direct, so the addresses of the two local copies are valid for as long as they are
    // used.
    m_progress = new CDlgFindProgress(this, [this](int w, int l) {
        int a = w, b = l;
        OnWorkerMessage(kMsgCancelRun, &a, &b);
    });
    // Closing must not delete the window; EndRun disposes of it.
    m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
    m_progress->show();
    m_progress->EnableStop(true);
    m_progress->m_top = tr("ﾃﾞｨｽｸ探索中");
    m_progress->UpdateData();

    // The engine's fields are set before StartWorker, because the worker runs with them. EndRun
    // takes back the target and the two single flags, but not m_cancel, so a cancel from an
    // earlier run is cleared here.
    engine.m_hTarget = &m_target;
    engine.m_cancel = 0;
    engine.m_singleSource = 1;
    engine.m_singleThumbnails = 1;  // made on the run's threads, not here
    // The reference goes first as an input of its own, so it is compared even when it lies outside
    // the search folders. BuildResults looks up its entry by this path.
    engine.m_inputFiles.insert(engine.m_inputFiles.begin(), engine.m_referencePath);
    engine.m_shapeFeatures = m_doc->m_shapeCheck;
    m_running = true;
    // The second function reports kStatusCancelled, which leads to EndRun and so unlocks the
    // window. Both functions hold the engine by reference; it belongs to the document and outlives
    // this call.
    m_doc->StartWorker([&engine] { return engine.RunComparison(); },
                       [&engine] {
                           std::string text;
                           engine.m_status = kStatusCancelled;
                           if (engine.m_hTarget) engine.m_hTarget->Send(kMsgWorkerStatus, &text, &engine.m_status);
                       });
    // OnClose also refuses while a worker exists, so Escape and the close box are blocked like the
    // button until the run ends.
    m_closeButton->setEnabled(false);
}

// What the pointers refer to depends on the message: a status brings a std::string and an int,
// progress an int in wParam, and a cancel an int in lParam. They are read during the call and not
// kept.
long CDlgFindJpeg::OnWorkerMessage(unsigned message, void* wParam, void* lParam) {
    CMatchEngine& engine = m_doc->m_engine;
    if (message == kMsgWorkerStatus) {
        const QString text = wParam ? PathToQt(*static_cast<std::string*>(wParam)) : QString();
        // The status as sent: the worker may have moved on since.
        const int status = lParam ? *static_cast<const int*>(lParam) : 0;
        switch (status) {
        case kStatusFileFolder:
        case kStatusFileName:
        case kStatusComparing:
            // m_progress is null once EndRun has run, so a late status is dropped.
            if (m_progress) m_progress->ShowStatus(status, text);
            break;
        case kStatusCancelled:
            // No rows are built after a cancel; the list stays empty, as OnStartSearch left it.
            EndRun();
            m_resultsReady = 1;
            break;
        case kStatusFinished:
            EndRun();
            BuildResults();
            break;
        default:
            break;
        }
    } else if (message == kMsgWorkerProgress) {
        if (m_doc->m_pWorker && m_progress) m_progress->ShowProgress(wParam ? *static_cast<int*>(wParam) : 0);
    } else if (message == kMsgCancelRun) {
        // A value of 0 means cancel. This only sets the flag: the progress window stays and the
        // close button stays off until a cancelled or finished status reaches EndRun.
        if (lParam && *static_cast<int*>(lParam) == 0) {
            engine.m_cancel = 1;
            m_target.DropQueued();  // the files after the cancel are not shown
        }
    }
    return 0;
}

// Undoes what OnStartSearch set up, after a cancelled run as after a finished one. The engine
// belongs to the document, so the single flags and the target must not be left for its next run.
void CDlgFindJpeg::EndRun() {
    m_running = false;
    m_doc->WorkerFinished();
    m_doc->m_engine.m_singleSource = 0;
    m_doc->m_engine.m_singleThumbnails = 0;
    m_doc->m_engine.m_hTarget = nullptr;
    if (m_progress) {
        m_progress->hide();
        // Deletion waits for the event loop, so the pointer is cleared by hand; until then the
        // QPointer would still give the hidden window.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    m_closeButton->setEnabled(true);
}

void CDlgFindJpeg::BuildResults() {
    m_list->Clear();
    m_results.clear();
    m_pending.clear();
    m_pendingNext = 0;
    const CMatchEngine& engine = m_doc->m_engine;
    const std::string& ref = engine.m_referencePath;
    const CSourceEntry* entry = nullptr;
    // The entry is found by exact path, not by position, and the first match is used.
    for (const CSourceEntry& e : engine.m_singleResults)
        if (e.path == ref) {
            entry = &e;
            break;
        }
    if (!entry) {
        // The worker could not decode the reference: its rates would be
        // those of another picture.
        // The worker waits in this send: the message comes after it returned.
        m_resultsReady = 1;
        const QString text = tr(kReferenceUnreadable) + QStringLiteral("\n") + PathToQt(ref);
        // The text is complete before the delay, so a later change of reference does not alter it.
        // With the window as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, text] { ShowMessage(this, text); });
        return;
    }

    // Image 0 is the reference, whether or not the window can draw it.
    CToolImage refImage;
    // Three sources in order of cost: the thumbnail the run made, a new one decoded here, and the
    // icon of the file type.
    refImage.thumb = engine.m_thumbnails.Bytes(entry->index);
    if (refImage.thumb.empty() && !m_thumbnailer.Make(ref, refImage.thumb)) refImage.fileIcon = QFileIconProvider().icon(QFileInfo(PathToQt(ref)));
    // OnStartSearch emptied m_images, so this lands at index 0, where paintEvent looks for the
    // reference.
    m_images.push_back(std::move(refImage));

    // The rates are taken now, while the worker waits in its last message;
    // the rows and their thumbnails are built afterwards in slices.
    for (const CCandidate& c : engine.Candidates(*entry)) {
        // Without a valid index there is no path to list. The path is copied into m_pending
        // because the next run replaces m_decodedNames.
        if (c.index < 0 || c.index >= static_cast<int>(engine.m_decodedNames.size())) continue;
        const std::string& path = engine.m_decodedNames[static_cast<std::size_t>(c.index)];
        if (path == ref) continue;  // the reference found again in the search folders
        m_pending.push_back({path, c.rate, c.index});
    }
    ShowInfo(m_leftInfo, ref);
    // Only the strip with the pictures is repainted, from below the line at y 37 down to the list.
    update(QRect(0, 38, width(), kListTop - 38));
    // The reference alone gives no rows, so the results are ready without starting the timer.
    if (m_pending.empty()) {
        m_resultsReady = 1;
        return;
    }
    m_buildLabel->setText(tr("作成中 0/%1").arg(m_pending.size()));
    m_buildTimer.start();
}

// Builds one slice: at least one row, then more until 30 ms have passed. The timer calls it once
// per timeout and FinishBuild in a loop; the call that empties the queue stops the timer.
void CDlgFindJpeg::BuildSome() {
    QElapsedTimer clock;
    clock.start();
    while (m_pendingNext < m_pending.size()) {
        // These names refer into m_pending, so the vector must not change before the loop is over.
        const auto& [path, rate, index] = m_pending[m_pendingNext++];
        CFindResult result;
        result.path = path;
        result.rate = rate;

        ToolRow row;
        CToolImage image;
        // The run drew every decoded image's thumbnail; the window decodes
        // only what is missing there.
        image.thumb = m_doc->m_engine.m_thumbnails.Bytes(index);
        if (!image.thumb.empty() || m_thumbnailer.Make(path, image.thumb)) {
            // The threshold is read as each row is built, and rows already built keep their mark.
            const bool below = BelowThreshold(rate, m_doc->m_threshold);
            image.mark = below ? 1 : 0;
            row.icon = below ? kRowMiss : kRowHit;
        } else {
            image.fileIcon = QFileIconProvider().icon(QFileInfo(PathToQt(path)));
            row.icon = kRowShell;
        }
        // Copied, not moved, because the image itself goes into m_images, from which the two large
        // pictures are drawn.
        row.thumb = image.thumb;
        row.mark = image.mark;
        row.fileIcon = image.fileIcon;
        m_images.push_back(std::move(image));
        // Taken after the push, so the first row gets 1, behind the reference at 0.
        row.imageIndex = static_cast<int>(m_images.size()) - 1;

        struct stat st {};
        // If this fails, size stays -1 and the date invalid, and the size column is left blank; an
        // empty file shows 0.
        if (CanReadInputFile(path) && ::stat(path.c_str(), &st) == 0) {
            result.size = static_cast<long long>(st.st_size);
            result.modified = ToOleDateTime(st.st_mtime);
        }
        const QString modified = CInfoList::FormatDateTime(result.modified);
        char rateText[32];
        // The rate is in hundredths of a percent: 9876 gives 98.8.
        std::snprintf(rateText, sizeof rateText, "%.1f", rate * 0.01);
        row.texts = {PathToQt(path), result.size >= 0 ? QString::number(result.size) : QString(), modified,
                     QString::fromLatin1(rateText)};
        // Taken before the push, so the tag is the index of this result. Sorting and removing rows
        // leave m_results alone, so the tag stays valid.
        row.tag = static_cast<int>(m_results.size());
        m_results.push_back(std::move(result));
        m_list->Append(std::move(row));
        // Tested after a row is done, so even a slow image moves the build forward.
        if (clock.elapsed() >= 30) break;
    }
    if (m_pendingNext < m_pending.size()) {
        m_buildLabel->setText(tr("作成中 %1/%2").arg(m_pendingNext).arg(m_pending.size()));
        return;
    }
    m_buildTimer.stop();
    m_buildLabel->clear();
    m_pending.clear();
    // clear() alone keeps the capacity; this asks for the memory of a long list to be given back.
    m_pending.shrink_to_fit();
    m_pendingNext = 0;
    m_resultsReady = 1;
}

// Ends because each BuildSome call takes at least one entry and the last one stops the timer.
// Without a build in progress it does nothing.
void CDlgFindJpeg::FinishBuild() {
    while (m_buildTimer.isActive()) BuildSome();
}

// ---- Buttons ------------------------------------------------------------------------------

void CDlgFindJpeg::OnShowImage() {
    const QStringList paths = m_list->SelectedPaths();
    if (paths.isEmpty()) {
        ShowMessage(this, tr(kNoSelectionText));
        return;
    }
    // With several rows selected only the first file is opened.
    OpenWithShell(paths.front());
}

// QDialog::accept is not called, so Enter shows the image and leaves the window open.
void CDlgFindJpeg::accept() { OnShowImage(); }

// The rows are collected first and removed in one call, since removing them singly would shift the
// later numbers. Their entries in m_results and m_images stay, which keeps the tag and imageIndex
// of the other rows right.
void CDlgFindJpeg::RemoveRowsWhere(const std::vector<int>& rows, bool onlyMissing) {
    std::vector<int> gone;
    for (int r : rows)
        if (!onlyMissing || !PathExists(m_list->Row(r).texts.value(0))) gone.push_back(r);
    m_list->Model()->RemoveRows(gone);
}

void CDlgFindJpeg::OnTrash() {
    // Row numbers and paths are taken from the same selection before the move, so the check
    // afterwards looks at the files that were to go.
    const std::vector<int> rows = m_list->SelectedRows();
    if (rows.empty()) return;
    MoveSelectionToRecycleBin(this, m_list->SelectedPaths());
    // Rows go with the files that went, also when some of them could not be moved.
    RemoveRowsWhere(rows, true);
}

void CDlgFindJpeg::OnClearList() {
    // Stopping the timer abandons a build in progress; rows not yet made are dropped with
    // m_pending.
    m_buildTimer.stop();
    m_buildLabel->clear();
    m_pending.clear();
    m_pendingNext = 0;
    m_list->Clear();
    m_results.clear();
    m_images.clear();
    ApplyViewMode(m_viewMode, false);
    // The worker appends to the single results at the end of a run.
    if (!m_doc->m_pWorker) m_doc->m_engine.m_singleResults.clear();
    m_leftInfo->clear();
    m_rightInfo->clear();
    // Reset together with m_images, or the old number could pick an unrelated image of the next
    // run.
    m_rightImage = 0;
    update(QRect(0, 38, width(), kListTop - 38));
}

// The close button, Escape and the close box all end here. The window is only hidden and can be
// shown again, with its results gone.
void CDlgFindJpeg::OnClose() {
    if (m_doc->m_pWorker) return;
    hide();
    OnClearList();
}

void CDlgFindJpeg::reject() { OnClose(); }

void CDlgFindJpeg::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window itself, so OnClose can refuse during a
    // run.
    event->ignore();
    OnClose();
}

// ---- Selection and sorting -----------------------------------------------------------

void CDlgFindJpeg::OnSelectionChanged() {
    // Rows already listed can be clicked while others are still being built, but the right pane
    // follows only when all are there.
    if (m_resultsReady != 1) return;
    const std::vector<int> rows = m_list->SelectedRows();
    // With no row or several selected, the right pane keeps what it showed.
    if (rows.size() != 1) return;
    const ToolRow& row = m_list->Row(rows.front());
    ShowInfo(m_rightInfo, PathFromQt(row.texts.value(0)));
    // The row keeps its own image: later runs of either kind do not change it.
    m_rightImage = row.imageIndex;
    update(QRect(0, 38, width(), kListTop - 38));
}

// Works through the document's shared m_imageInfo and m_exifStatus: LoadImageInfo fills them, the
// size is then overwritten, and FillInfoList shows the result. Each call replaces what the last
// one left there.
void CDlgFindJpeg::ShowInfo(QTreeWidget* list, const std::string& path) {
    m_doc->m_exifStatus = m_doc->LoadImageInfo(path);
    // The window has no preview buffer: the size comes from the file itself.
    QSize size = QImageReader(QFile::decodeName(QByteArray::fromStdString(path))).size();
    // QImageReader can give the size without decoding the pixels, but not for every file. The full
    // decode is the slower second way; if it fails too, width and height become 0.
    if (!size.isValid()) {
        PixelImage image;
        if (m_doc->m_imageTool.Decode(path, image) == 1) size = QSize(image.width, image.height);
    }
    m_doc->m_imageInfo.width = size.isValid() ? size.width() : 0;
    m_doc->m_imageInfo.height = size.isValid() ? size.height() : 0;
    m_doc->FillInfoList(list, m_doc->m_imageInfo, m_doc->m_exifStatus);
}

void CDlgFindJpeg::SortByColumn(int column) {
    const auto& results = m_results;
    // Compares the stored values, not the cell texts: as text, 1000 would come before 900. A size
    // of -1, an unreadable file, sorts below an empty file.
    m_list->SortByColumn(column, [&](const ToolRow& a, const ToolRow& b) -> int {
        const CFindResult& x = results[static_cast<std::size_t>(a.tag)];
        const CFindResult& y = results[static_cast<std::size_t>(b.tag)];
        switch (column) {
        case 0:
            return x.path.compare(y.path);
        case 1:
            return x.size < y.size ? -1 : x.size > y.size;
        case 2:
            return x.modified.Days() < y.modified.Days() ? -1 : x.modified.Days() > y.modified.Days();
        default:
            // Rates of 9876 and 9881 both show as 98.8 but still sort apart.
            return x.rate < y.rate ? -1 : x.rate > y.rate;
        }
    });
}

}  // namespace tessara
