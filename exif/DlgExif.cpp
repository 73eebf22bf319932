// SPDX-License-Identifier: MIT
#include "exif/DlgExif.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <thread>

#include "database/InfoList.h"
#include "database/TessaraDoc.h"
#include "exif/DlgExifProgress.h"
#include "exif/ExifCondition.h"
#include "exif/ExifSearch.h"
#include "platform/InputFile.h"
#include "settings/Profile.h"
#include "shell/FolderWalk.h"
#include "shell/ShellOps.h"
#include "similar/ToolWindows.h"
#include "shell/QtPath.h"

namespace tessara {
namespace {

// Top edge of the result list. The last condition row ends at 43 + 26 * 6 + 24 = 223 and the
// preview square at 110 + 116 = 226, so both stay clear of the list. Adding a row means moving
// this value too.
constexpr int kListTop = 230;
const QString kExif = QStringLiteral("Exif");
const QString kSettings = QStringLiteral("Settings");
const QString kSettingsLower = QStringLiteral("settings");
// Only marked for translation here; OnStartSearch passes it through tr() when it is shown, so the
// context has to stay the class name.
const char* const kNoFilesText = QT_TRANSLATE_NOOP(
    "tessara::CDlgExif", "検索するﾌｧｲﾙが見あたりません。検索するﾌｫﾙﾀﾞを登録して検索設定を見直して下さい。");


// "1/125", "0.5" or "2" as seconds; 0 when empty.
double ExposureSeconds(const std::string& text) {
    // atof stops at the first character that is not part of a number, so the whole text yields the
    // numerator. "1/125" gives 1 / 125 = 0.008; a zero or unreadable denominator gives 0 instead
    // of a division by zero.
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::atof(text.c_str());
    const double den = std::atof(text.c_str() + slash + 1);
    return den != 0 ? std::atof(text.c_str()) / den : 0;
}

// Whole seconds only; the milliseconds of the Qt value are dropped.
OleDateTime ToOle(const QDateTime& t) {
    return OleDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                       t.time().second());
}

}  // namespace

// ---- History boxes ---------------------------------------------------------------------

HistoryComboBox::HistoryComboBox(const QString& prefix, QWidget* parent) : QComboBox(parent), m_prefix(prefix) {
    setEditable(true);
    // Pressing Enter must not add the typed text to the list; the entries come from the
    // constructor's presets and LoadHistory.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
}

void HistoryComboBox::LoadHistory() {
    QString last;
    // Keys 0 to 4 are read in order and a text already in the list, presets included, is not added
    // again. Key 4 becomes the edit text even when it is such a duplicate; when it is empty the
    // edit line is cleared.
    for (int i = 0; i < 5; ++i) {
        const QString text = Profile::GetProfileString(kExif, m_prefix + QString::number(i));
        if (!text.isEmpty() && findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) addItem(text);
        if (i == 4) last = text;
    }
    setEditText(last);
}

void HistoryComboBox::SaveHistory() {
    // At most four entries, so that the text in use always lands in the last
    // key read back (prefix + 4).
    int n = count();
    if (n > 4) n = 4;
    // With six entries and "1/60" typed, entries 0 to 3 go to keys 0 to 3 and "1/60" goes to key
    // 4, which LoadHistory puts back into the edit line. Empty texts are skipped, so the value
    // stored under that key before stays.
    for (int i = 0; i < n; ++i)
        if (!itemText(i).isEmpty()) Profile::WriteProfileString(kExif, m_prefix + QString::number(i), itemText(i));
    if (!currentText().isEmpty()) Profile::WriteProfileString(kExif, m_prefix + QString::number(n), currentText());
}

// ---- Window ------------------------------------------------------------------------------

CDlgExif::CDlgExif(CTessaraDoc* doc, QWidget* view, QWidget* parent)
    : QDialog(parent, kToolWindowFlags),
      m_doc(doc),
      m_view(view),
      m_target(this, [this](unsigned m, void* w, void* l) { return OnWorkerMessage(m, w, l); }) {
    setObjectName(QStringLiteral("dlgExif"));
    setWindowTitle(tr("ﾃﾞｼﾞｶﾒ情報(Exif)による画像検索ｳｨﾝﾄﾞｩ"));
    setModal(false);

    auto button = [this](const QString& text, int x, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromUtf8(name));
        // QDialog makes its buttons auto-default, which would let Enter press whichever one has
        // the focus. Turning it off leaves the show button, made default below, as the one that
        // Enter triggers.
        b->setAutoDefault(false);
        b->setGeometry(x, 9, 88, 24);
        return b;
    };
    m_startButton = button(tr("検索開始"), 10, "startButton");
    m_showButton = button(tr("画像を表示"), 104, "showButton");
    m_clearButton = button(tr("ﾘｽﾄ消去"), 198, "clearButton");
    m_trashButton = button(tr("ｺﾞﾐ箱に移動"), 292, "trashButton");
    m_viewButton = button(tr("表示切替"), 386, "viewButton");
    m_closeButton = button(tr("閉じる"), 480, "closeButton");
    m_showButton->setDefault(true);

    m_chkFind = new QCheckBox(tr("検出した画像"), this);
    m_chkFind->setObjectName(QStringLiteral("chkFind"));
    m_chkFind->setGeometry(14, 48, 140, 22);
    m_chkNotFind = new QCheckBox(tr("検出できない画像"), this);
    m_chkNotFind->setObjectName(QStringLiteral("chkNotFind"));
    m_chkNotFind->setGeometry(14, 74, 140, 22);

    const char* const radioTexts[] = {QT_TRANSLATE_NOOP("tessara::CDlgExif", "ﾃﾞｼﾞｶﾒで撮影された画像を全て検索（Exifが検出される画像）"),
                                      QT_TRANSLATE_NOOP("tessara::CDlgExif", "製造ﾒｰｶｰ"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "機種"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "撮影日"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "露出時間"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "ﾌﾗｯｼｭ"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "ISO感度")};
    m_group = new QButtonGroup(this);
    for (int k = 0; k < 7; ++k) {
        m_radios[k] = new QRadioButton(tr(radioTexts[k]), this);
        m_radios[k]->setObjectName(QStringLiteral("condition%1").arg(k));
        m_radios[k]->setGeometry(170, 44 + 26 * k, k == 0 ? 520 : 100, 22);
        // The button id is the condition kind, so the order of the texts above must match
        // ExifConditionKind; Condition() returns this id unchanged.
        m_group->addButton(m_radios[k], k);
    }
    // Fields are 24 high and the radio buttons 22, so starting one pixel higher (43 against 44)
    // centres them on the same row. For row 3 that is y = 121 beside a button at 122.
    auto place = [](QWidget* w, int k, int x, int width) { w->setGeometry(x, 43 + 26 * k, width, 24); };
    m_maker = new HistoryComboBox(QStringLiteral("corp"), this);
    m_maker->setObjectName(QStringLiteral("makerBox"));
    place(m_maker, 1, 280, 240);
    m_model = new HistoryComboBox(QStringLiteral("hard"), this);
    m_model->setObjectName(QStringLiteral("modelBox"));
    place(m_model, 2, 280, 240);
    m_from = new QDateTimeEdit(this);
    m_to = new QDateTimeEdit(this);
    for (QDateTimeEdit* d : {m_from, m_to}) {
        d->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
        d->setCalendarPopup(true);
    }
    m_from->setObjectName(QStringLiteral("dateFrom"));
    m_to->setObjectName(QStringLiteral("dateTo"));
    place(m_from, 3, 280, 130);
    auto* tilde = new QLabel(tr("～"), this);
    place(tilde, 3, 416, 20);
    place(m_to, 3, 440, 130);
    m_exposure = new HistoryComboBox(QStringLiteral("time"), this);
    m_exposure->setObjectName(QStringLiteral("exposureBox"));
    place(m_exposure, 4, 280, 110);
    auto* seconds = new QLabel(tr("秒"), this);
    place(seconds, 4, 396, 30);
    m_flash = new QComboBox(this);
    m_flash->setObjectName(QStringLiteral("flashBox"));
    m_flash->addItems({tr("発光"), tr("ｵﾌ")});
    place(m_flash, 5, 280, 110);
    m_iso = new HistoryComboBox(QStringLiteral("iso"), this);
    m_iso->setObjectName(QStringLiteral("isoBox"));
    place(m_iso, 6, 280, 110);

    // The column order is shared with two other places: AddResultRow fills the texts in this order
    // and SortByColumn switches on the same index. Change all three together.
    m_list = new CToolResultList({tr("名前"), tr("ﾋｯﾄ"), tr("ｻｲｽﾞ"),
                                  tr("ﾒｰｶｰ"), tr("機種"), tr("撮影日"),
                                  tr("露出時間(秒)"), tr("ﾌﾗｯｼｭ"), tr("ISO感度")},
                                 {200, 60, 60, 140, 60, 120, 90, 50, 60}, this);
    m_list->setObjectName(QStringLiteral("resultList"));

    m_viewMenu = new QMenu(this);
    const char* const modeTexts[] = {QT_TRANSLATE_NOOP("tessara::CDlgExif", "大きいｱｲｺﾝ(&G)"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "小さいｱｲｺﾝ(&M)"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "一覧(&L)"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "詳細(&D)"), QT_TRANSLATE_NOOP("tessara::CDlgExif", "縮小版(&H)")};
    for (int m = 0; m < 5; ++m) {
        QAction* a = m_viewMenu->addAction(tr(modeTexts[m]));
        a->setCheckable(true);
        // OnChangeView compares this number with the list's mode to place the check mark.
        a->setData(m);
        connect(a, &QAction::triggered, this, [this, m] { ApplyViewMode(m, true); });
    }

    connect(m_startButton, &QPushButton::clicked, this, &CDlgExif::OnStartSearch);
    connect(m_showButton, &QPushButton::clicked, this, &CDlgExif::OnShowImage);
    connect(m_clearButton, &QPushButton::clicked, this, &CDlgExif::OnClearList);
    connect(m_trashButton, &QPushButton::clicked, this, &CDlgExif::OnTrash);
    connect(m_viewButton, &QPushButton::clicked, this, &CDlgExif::OnChangeView);
    connect(m_closeButton, &QPushButton::clicked, this, &CDlgExif::OnClose);
    connect(m_list, &CToolResultList::activated, this, &CDlgExif::OnShowImage);
    connect(m_list, &CToolResultList::deletePressed, this, &CDlgExif::OnTrash);
    connect(m_list, &CToolResultList::headerClicked, this, &CDlgExif::SortByColumn);
    connect(m_list, &CToolResultList::selectionChanged, this, &CDlgExif::OnSelectionChanged);
    connect(m_list, &CToolResultList::dragRequested, this, [this] {
        const std::vector<int> rows = m_list->SelectedRows();
        if (rows.empty()) return;
        DragSelection(this, m_list->SelectedPaths());
        if (!CanReadPath(m_list->Row(rows.front()).texts.value(0))) m_list->Model()->RemoveRows(rows);
    });
    // Typing into a box chooses its condition.
    auto choose = [this](int k) { m_radios[k]->setChecked(true); };
    connect(m_maker, &QComboBox::editTextChanged, this, [choose](const QString&) { choose(1); });
    connect(m_model, &QComboBox::editTextChanged, this, [choose](const QString&) { choose(2); });

    resize(760, 620);
    // Applied without storing, since the value has just come from the profile. A stored mode
    // outside 0 to 4 is refused by ApplyViewMode and the list keeps the mode it has.
    m_viewMode = Profile::GetProfileInt(kSettings, QStringLiteral("ChangeMode"), 4);
    ApplyViewMode(m_viewMode, false);

    for (HistoryComboBox* box : {m_maker, m_model, m_iso, m_exposure}) {
        // Filling a box changes its edit text, and for maker and model that signal would select
        // their radio button as if the user had typed.
        const QSignalBlocker block(box);
        if (box == m_exposure)
            box->addItems({"1.0", "1.5", "2.0", "5.0", "1/30", "1/100", "1/125", "1/200", "1/500", "1/650", "1/800"});
        if (box == m_iso) box->addItems({"100", "200", "400", "800"});
        box->LoadHistory();
    }
    const QDateTime now = QDateTime::currentDateTime();
    m_from->setDateTime(now.addDays(-1));
    m_to->setDateTime(now);
    // These replace the text that LoadHistory has just restored, so the ISO and exposure boxes
    // open with fixed values and their history shows only in the drop-down. Maker and model keep
    // the restored text.
    m_iso->setEditText(QStringLiteral("100"));
    m_exposure->setEditText(QStringLiteral("1/500"));

    int kind = Profile::GetProfileInt(kSettings, QStringLiteral("FIND_RAD_EXIF"), 0);
    // The value indexes m_radios, which has seven entries, so a number outside 0 to 6 from the
    // profile falls back to the plain Exif search.
    if (kind < 0 || kind > 6) kind = 0;
    m_radios[kind]->setChecked(true);
    m_showFound = Profile::GetProfileInt(kSettingsLower, QStringLiteral("CHK_FIND"), 1) != 0;
    m_showNotFound = Profile::GetProfileInt(kSettingsLower, QStringLiteral("CHK_NOTFIND"), 1) != 0;
    m_chkFind->setChecked(m_showFound);
    m_chkNotFind->setChecked(m_showNotFound);
}

// Closing merely hides the window, so its rectangle is saved when the object goes away.
CDlgExif::~CDlgExif() { SaveToolWindowRect(this, "DlgExif"); }

int CDlgExif::Condition() const {
    // checkedId() is -1 when no button is checked; that counts as kind 0, every file with Exif.
    const int id = m_group->checkedId();
    return id < 0 ? 0 : id;
}

// ---- Layout and painting -----------------------------------------------------------

void CDlgExif::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A window shorter than kListTop would give a negative height; the list then gets height 0.
    m_list->setGeometry(0, kListTop, width(), std::max(0, height() - kListTop));
}

void CDlgExif::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    const int w = width();
    // A grey line with a white one directly below it looks like an engraved groove; one pair runs
    // above the button row and one below.
    p.setPen(QColor(100, 100, 100));
    p.drawLine(0, 5, w, 5);
    p.drawLine(0, 36, w, 36);
    p.setPen(Qt::white);
    p.drawLine(0, 6, w, 6);
    p.drawLine(0, 37, w, 37);
    p.fillRect(20, 110, 116, 116, Qt::white);
    // The index may be -1 for no preview, and m_images is emptied when a search starts, so both
    // ends are checked before the access. An image without a thumbnail is drawn as its 32 x 32
    // file icon.
    if (m_previewImage >= 0 && m_previewImage < static_cast<int>(m_images.size())) {
        const CToolImage& img = m_images[static_cast<std::size_t>(m_previewImage)];
        const QPixmap pm =
            img.thumb.empty() ? img.fileIcon.pixmap(32, 32) : QPixmap::fromImage(MarkedCell(img.thumb, img.mark));
        p.drawPixmap(20, 110, pm);
    }
}

// ---- Display modes -------------------------------------------------------------------

void CDlgExif::ApplyViewMode(int mode, bool store) {
    if (mode < 0 || mode > 4) return;
    m_list->SetMode(mode);
    // Only a choice from the menu is remembered; the constructor passes false.
    if (store) {
        m_viewMode = mode;
        Profile::WriteProfileInt(kSettings, QStringLiteral("ChangeMode"), mode);
    }
}

void CDlgExif::OnChangeView() {
    // A checkable action toggles itself when clicked, so picking the current mode would uncheck
    // it. The marks are therefore set afresh from the list's real mode at each opening.
    for (QAction* a : m_viewMenu->actions()) a->setChecked(a->data().toInt() == m_list->Mode());
    m_viewMenu->popup(m_viewButton->mapToGlobal(QPoint(0, m_viewButton->height())));
}

// ---- Search ------------------------------------------------------------------------------

void CDlgExif::OnStartSearch() {
    // The document runs one worker at a time, and that worker uses the reader filled below.
    // Refilling it during a run would change the file list under the worker.
    if (m_doc->m_pWorker) return;
    const int kind = Condition();
    // The check boxes are read once per search. Ticking one during the run changes nothing, so the
    // worker's choice of thumbnails and AddResultRow's choice of rows agree.
    m_showFound = m_chkFind->isChecked();
    m_showNotFound = m_chkNotFind->isChecked();
    for (HistoryComboBox* box : {m_maker, m_model, m_iso, m_exposure}) box->SaveHistory();
    OnClearList();

    ExifReader& reader = m_doc->m_exifSearchReader;
    reader.m_files.clear();
    WalkOptions options;
    options.filter.mode = m_doc->m_filterMode;
    options.filter.extension = m_doc->m_extension;
    options.filter.excludedExtension = m_doc->m_excludedExtension;
    FileCollector collector;
    for (const CSearchFolder& f : m_doc->m_folders) {
        // Recursion is set per search folder; the filter above is the same for all of them.
        options.recurse = f.subfolders;
        collector.AddFolder(reader.m_files, f.path, options);
    }
    const int count = static_cast<int>(reader.m_files.size());
    reader.m_fileCount = count;
    if (count == 0) {
        ShowMessage(this, tr(kNoFilesText));
        return;
    }
    // Rows refer to images by index, so this may only happen after OnClearList has removed the
    // rows. OnClearList itself leaves the images alone: when the list is cleared during a search,
    // later rows simply get higher indices.
    m_images.clear();
    m_previewImage = -1;
    // Keeps OnSelectionChanged from changing the preview until EndSearch sets it again.
    m_finished = false;

    std::string text;
    struct Required {
        HistoryComboBox* box;
        const char* message;
    };
    // Indexed by condition kind. A null box marks a kind that needs no typed text: any Exif, date
    // and flash.
    const Required required[] = {{nullptr, ""},
                                 {m_maker, QT_TR_NOOP("製造ﾒｰｶｰが空白です")},
                                 {m_model, QT_TR_NOOP("ｶﾒﾗの機種が空白です")},
                                 {nullptr, ""},
                                 {m_exposure, QT_TR_NOOP("露出時間が空白です")},
                                 {nullptr, ""},
                                 {m_iso, QT_TR_NOOP("ISO感度が空白です")}};
    if (HistoryComboBox* box = required[kind].box) {
        text = box->currentText().toStdString();
        if (text.empty()) {
            ShowMessage(this, tr(required[kind].message));
            box->setFocus();
            return;
        }
    } else if (kind == kExifConditionDate) {
        reader.m_dateFrom = ToOle(m_from->dateTime());
        reader.m_dateTo = ToOle(m_to->dateTime());
    } else if (kind == kExifConditionFlash) {
        // The first entry of the flash box means fired, which ExifCondition expects as "1"; the
        // other becomes "0".
        text.assign(1, m_flash->currentIndex() == 0 ? '1' : '0');
    }

    setCursor(Qt::BusyCursor);
    // Cancel goes through the same handler as the worker's messages, where a pointer to zero is
    // the request to stop. It just raises the reader's cancel flag; the progress window stays
    // until the done status reaches EndSearch.
    m_progress = new CDlgExifProgress(this, [this] {
        int zero = 0, zero2 = 0;
        OnWorkerMessage(kMsgExifCancel, &zero, &zero2);
    });
    m_progress->SetFirstText(tr("ﾃﾞｨｽｸ探索中"));
    m_progress->EnableCancel(true);
    m_progress->show();

    // Everything the worker reads from the reader has to be set before StartWorker; a leftover
    // cancel flag from the previous run would otherwise still be raised.
    reader.m_target = &m_target;
    reader.m_cancel = 0;
    reader.m_conditionKind = kind;
    reader.m_conditionText = text;
    Profile::WriteProfileInt(kSettingsLower, QStringLiteral("FIND_RAD_EXIF"), kind);
    // The rows' thumbnails are made on the worker's side, JPEGs a few files
    // ahead on other threads; each record's message carries its thumbnail.
    const bool showFound = m_showFound, showNotFound = m_showNotFound;
    // hardware_concurrency() may return 0 when the count is unknown, so at least one file is
    // prepared ahead.
    const int ahead = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The worker holds this window and the document's reader by reference, so both must outlive
    // it. The two show flags are copied, which spares the worker from reading members that belong
    // to the window's thread.
    m_doc->StartWorker([this, &reader, showFound, showNotFound, ahead] {
        CAheadThumbnailer thumbnails(reader.m_files, ahead);
        RunExifSearch(reader, nullptr, [&](std::size_t k, const ExifRecord& record) {
            // Reset for each record, so that a record without a thumbnail cannot show the one
            // before it.
            m_recordThumb.clear();
            m_recordThumbMade = false;
            // States 0 (no Exif) and 2 (condition not met) both count as not found. No thumbnail
            // is made for a record that will get no row.
            if (record.matchState == 1 ? showFound : showNotFound)
                m_recordThumbMade = thumbnails.Take(k, m_recordThumb) == 1;
        });
        return 1;
    }, [&reader] {
        std::string empty;
        reader.m_status = kExifStatusDone;
        if (reader.m_target) reader.m_target->Send(kMsgExifStatus, &empty, &reader.m_status);
    });
    m_closeButton->setEnabled(false);
    Profile::WriteProfileInt(kSettingsLower, QStringLiteral("CHK_FIND"), m_showFound ? 1 : 0);
    Profile::WriteProfileInt(kSettingsLower, QStringLiteral("CHK_NOTFIND"), m_showNotFound ? 1 : 0);
}

// Parameters are pointers into the sender's data and are valid only during the call, so whatever
// is kept must be copied. The handler changes widgets, which Qt allows only on the GUI thread.
long CDlgExif::OnWorkerMessage(unsigned message, void* wParam, void* lParam) {
    ExifReader& reader = m_doc->m_exifSearchReader;
    switch (message) {
    case kMsgExifStatus: {
        // A missing status counts as done, and any value other than busy ends the search.
        const int status = lParam ? *static_cast<int*>(lParam) : kExifStatusDone;
        if (status == kExifStatusBusy) {
            if (m_progress && wParam) m_progress->SetFirstText(PathToQt(*static_cast<std::string*>(wParam)));
        } else {
            EndSearch();
        }
        break;
    }
    case kMsgExifProgress:
        // Ignored once the worker or the progress window is gone, as EndSearch may already have
        // run.
        if (m_doc->m_pWorker && m_progress) {
            const int percent = wParam ? *static_cast<int*>(wParam) : 0;
            // At 80 percent the search can still be cancelled; from 81 on the button is disabled.
            if (percent > 80) m_progress->EnableCancel(false);
            m_progress->SetPercent(percent);
            m_progress->SetSecondText(tr("%1％　終了しました...").arg(percent));
        }
        break;
    case kMsgExifRecord:
        if (wParam) AddResultRow(*static_cast<ExifRecord*>(wParam));
        break;
    case kMsgExifCancel:
        if (wParam && *static_cast<int*>(wParam) == 0) reader.m_cancel = 1;
        break;
    default:
        break;
    }
    return 0;
}

void CDlgExif::EndSearch() {
    m_doc->WorkerFinished();
    m_doc->m_exifSearchReader.m_target = nullptr;
    if (m_progress) {
        m_progress->hide();
        // Deletion waits for the event loop, but the pointer is cleared at once so that later
        // messages see no progress window.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    m_closeButton->setEnabled(true);
    m_finished = true;
    unsetCursor();
}

void CDlgExif::AddResultRow(const ExifRecord& record) {
    // The check comes before the decode: a file without a row needs no thumbnail.
    const bool matched = record.matchState == 1;
    // Each outcome has its own flag: a match needs m_showFound, states 0 and 2 need
    // m_showNotFound.
    if (matched ? !m_showFound : !m_showNotFound) return;

    ToolRow row;
    CToolImage image;
    // The worker made the thumbnail before it sent the record, and waits.
    image.thumb = std::move(m_recordThumb);
    // A moved-from container holds unspecified contents, so it is emptied explicitly.
    m_recordThumb.clear();
    if (m_recordThumbMade) {
        image.mark = matched ? 0 : 1;
        row.icon = matched ? kRowHit : kRowMiss;
    } else {
        image.fileIcon = QFileIconProvider().icon(QFileInfo(PathToQt(record.path)));
        row.icon = kRowShell;
    }
    row.thumb = image.thumb;
    row.mark = image.mark;
    row.fileIcon = image.fileIcon;
    m_images.push_back(std::move(image));
    // Taken after the push, so the first image gets index 0.
    row.imageIndex = static_cast<int>(m_images.size()) - 1;

    const QString hit = record.matchState == 1 ? tr("検出") : record.matchState == 2 ? tr("検出無し") : tr("Exifなし");
    row.texts = {PathToQt(record.path), hit, QString::number(record.size)};
    // A file without Exif gets just the first three texts; its camera columns stay blank.
    if (record.matchState != 0) {
        // A missing date shows nothing; a value the file does not hold shows as "情報がありません".
        const auto value = [](const std::string& text) { return CInfoList::ExifText(text.empty() ? kExifNoInformation : text); };
        // Three outcomes: no flash value in the file, bit 0 set for fired, bit 0 clear for off. A
        // value of 25 is odd and shows as fired, 24 as off.
        const QString flash = !record.flash ? CInfoList::ExifText(kExifNoInformation)
                              : *record.flash & 1 ? tr("発光")
                                                  : tr("ｵﾌ");
        row.texts << value(record.make) << value(record.model) << CInfoList::FormatDateTime(record.dateTaken)
                  << value(record.exposureTime) << flash << value(record.isoSpeed);
    }
    // Taken before the push, so it equals the record's index. Sorting moves rows but not records,
    // and the tag still finds the right one.
    row.tag = static_cast<int>(m_records.size());
    m_records.push_back(record);
    m_list->Append(std::move(row));
}

// ---- Buttons -------------------------------------------------------------------------------

void CDlgExif::OnShowImage() {
    const QStringList paths = m_list->SelectedPaths();
    if (paths.isEmpty()) {
        ShowMessage(this, tr("ﾌｧｲﾙが選択されていません。"));
        return;
    }
    // With several rows selected, only the first is opened.
    OpenWithShell(paths.front());
}

// The base class is not called, so Enter leaves the window open.
void CDlgExif::accept() { OnShowImage(); }

void CDlgExif::OnClearList() {
    // List and records are cleared together because each row's tag indexes m_records; clearing one
    // alone would leave tags pointing at wrong or absent records.
    m_list->Clear();
    m_records.clear();
    m_previewImage = -1;
    // The worker appends to the reader's results between its messages.
    if (!m_doc->m_pWorker) m_doc->m_exifSearchReader.m_results.clear();
    // The same square that paintEvent fills; the two must stay equal.
    update(QRect(20, 110, 116, 116));
}

void CDlgExif::OnTrash() {
    if (m_list->SelectedRows().empty()) return;
    MoveSelectionToRecycleBin(this, m_list->SelectedPaths());
}

void CDlgExif::OnClose() {
    // Unlike Escape or the title bar's close box, this button also discards the results.
    OnClearList();
    hide();
}

void CDlgExif::reject() { hide(); }

void CDlgExif::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window itself. The results stay, and a running
    // search continues while the window is hidden.
    event->ignore();
    hide();
}

// ---- Selection and sorting -------------------------------------------------------------

void CDlgExif::OnSelectionChanged() {
    if (!m_finished) return;
    const std::vector<int> rows = m_list->SelectedRows();
    // With none or several rows selected the last preview remains.
    if (rows.size() != 1) return;
    m_previewImage = m_list->Row(rows.front()).imageIndex;
    update(QRect(20, 110, 116, 116));
}

void CDlgExif::SortByColumn(int column) {
    // Each header sorts by what its column shows.
    const auto& records = m_records;
    // Three-way result like std::string::compare: negative, zero or positive.
    auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    m_list->SortByColumn(column, [&](const ToolRow& a, const ToolRow& b) -> int {
        const ExifRecord& x = records[static_cast<std::size_t>(a.tag)];
        const ExifRecord& y = records[static_cast<std::size_t>(b.tag)];
        switch (column) {
        case 0: return x.path.compare(y.path);
        case 1: return order(x.matchState, y.matchState);
        case 2: return order(x.size, y.size);
        case 3: return x.make.compare(y.make);
        case 4: return x.model.compare(y.model);
        // Records without a valid date get -1e9 days, which ranks them below real dates.
        case 5: return order(x.dateTaken.IsValid() ? x.dateTaken.Days() : -1e9, y.dateTaken.IsValid() ? y.dateTaken.Days() : -1e9);
        // Compared as seconds, not text: "1/200" (0.005) ranks below "1/100" (0.01), while text
        // order would reverse them.
        case 6: return order(ExposureSeconds(x.exposureTime), ExposureSeconds(y.exposureTime));
        case 7: return order(x.flash != 0, y.flash != 0);
        // Compared as numbers, so "800" ranks below "1600"; an empty value counts as 0.
        default: return order(std::atof(x.isoSpeed.c_str()), std::atof(y.isoSpeed.c_str()));
        }
    });
}

}  // namespace tessara
