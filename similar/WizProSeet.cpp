// SPDX-License-Identifier: MIT
#include "similar/WizProSeet.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "database/PxlFile.h"
#include "database/TessaraDoc.h"
#include "imageio/PixelAccess.h"
#include "imageio/SusieHost.h"
#include "imageio/Thumbnail.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"
#include "settings/Profile.h"
#include "shell/ShellOps.h"
#include "similar/ToolLayout.h"
#include "similar/ToolWindows.h"
#include "shell/FileIO.h"
#include "shell/QtPath.h"
#include "ui/Artwork.h"

namespace tessara {
namespace {

// Holds the one hook shared by the whole program, created empty on first use. SetWizardDialogHook
// replaces it and AskFiles consults it.
WizardDialogHook& DialogHook() {
    static WizardDialogHook hook;
    return hook;
}

const QString kSettings = QStringLiteral("Settings");
// The file list dialogs' filters.
QStringList PxlFilters() {
    return {QCoreApplication::translate("tessara::CDlgWizAlike", "pxlﾌｧｲﾙ(*.pxl)"),
            QCoreApplication::translate("tessara::CDlgWizAlike", "全ﾌｧｲﾙ(*.*)")};
}

bool CanRead(const std::string& path) { return CanReadInputFile(path); }

// A top-down 24-bit buffer as an image.
QImage ToQImage(const PixelImage& image) {
    // The source pixels are blue, green, red and Format_RGB888 wants red, green, blue, so the
    // outer bytes change places. Both sides are addressed row by row because each may pad its
    // rows: a QImage row of 10 pixels has 30 bytes of colour but takes up 32.
    QImage out(image.width, image.height, QImage::Format_RGB888);
    const int stride = image.Stride();
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* p = image.data + static_cast<std::size_t>(y) * stride;
        std::uint8_t* q = out.scanLine(y);
        for (int x = 0; x < image.width; ++x, p += 3, q += 3) {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    return out;
}

// Returns the chosen paths, or an empty list when the user cancels, which callers take as "do
// nothing". filterIndex counts from 1, so 2 preselects filters[1]; a value outside the list leaves
// the dialog's own default.
QStringList AskFiles(QWidget* owner, int kind, const QString& title, const QStringList& filters, int filterIndex) {
    // A hook that is set answers in place of the dialog, and no window opens.
    if (DialogHook()) return DialogHook()(kind, title, filters, filterIndex);
    QFileDialog dialog(owner, title);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (kind == kWizSaveList) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The suffix is added when the user types a name without one.
        dialog.setDefaultSuffix(QStringLiteral("pxl"));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Only adding files allows several at once; the list dialogs yield a single path, which is
        // why their callers read just front().
        dialog.setFileMode(kind == kWizAddFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (kind == kWizLoadList) dialog.setDefaultSuffix(QStringLiteral("pxl"));
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

// Position and size are in dialog units and converted here: x 45 becomes (315 + 2) / 4 = 79 pixels
// and y 16 becomes (192 + 4) / 8 = 24. The parent owns the label.
QLabel* Text(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setGeometry(ToolX(x), ToolY(y), ToolX(w), ToolY(h));
    return l;
}

}  // namespace

// Passing an empty function brings the real dialogs back.
void SetWizardDialogHook(WizardDialogHook hook) { DialogHook() = std::move(hook); }

// ---- Start page ----------------------------------------------------------------------

CDlgWizStart::CDlgWizStart(QWidget* parent) : QWizardPage(parent) {
    setObjectName(QStringLiteral("wizStart"));
    setTitle(tr("ｳｨｻﾞｰﾄﾞの開始"));
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setGeometry(ToolX(14), ToolY(14), 32, 32);
    QLabel* title = Text(this, tr("Pictavo　画像検索ｳｨｻﾞｰﾄﾞ"), 45, 16, 300, 14);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    Text(this, tr("１枚の目安となる画像を基準として、似た画像を検索します。"), 45, 50, 340, 14);
    Text(this, tr("現在の検索ﾌｫﾙﾀﾞ内を検索します。"), 45, 70, 340, 14);
    // The labels are placed by hand without a layout, so the page has no size of its own to ask
    // for; this reserves 712 x 416 pixels for them.
    setMinimumSize(ToolX(407), ToolY(277));
}

// ---- End page ------------------------------------------------------------------------

CDlgWizEnd::CDlgWizEnd(QWidget* parent) : QWizardPage(parent) {
    setObjectName(QStringLiteral("wizEnd"));
    setTitle(tr("検索開始"));
    // Makes the wizard offer the finish button on this page.
    setFinalPage(true);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setGeometry(ToolX(14), ToolY(14), 32, 32);
    QLabel* name = Text(this, QStringLiteral("Pictavo"), 45, 16, 300, 14);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    Text(this,
         tr("検索設定が完了しました。\n完了を押すと検索ﾀﾞｲｱﾛｸﾞが表示されます。\n\n"
                        "「完了」ﾎﾞﾀﾝを押して下さい。"),
         45, 45, 340, 60);
    setMinimumSize(ToolX(407), ToolY(277));
}

// ---- File page -----------------------------------------------------------------------

CDlgWizAlike::CDlgWizAlike(CTessaraDoc* doc, QWidget* parent) : QWizardPage(parent), m_doc(doc) {
    setObjectName(QStringLiteral("wizAlike"));
    setTitle(tr("ﾌｧｲﾙを選択"));
    setMinimumSize(ToolX(407), ToolY(277));

    // Row k of this list stands for m_paths[k]. The row shows only the file name, so the full path
    // is found by position; whatever adds, removes or reorders rows must do the same to m_paths.
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setGeometry(ToolX(7), ToolY(7), ToolX(113), ToolY(213));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({tr("検索対象ﾌｧｲﾙ")});
    m_list->setColumnWidth(0, 160);

    auto button = [this](const QString& text, int x, int y, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromUtf8(name));
        // Keeps a focused button of this page from becoming the wizard's default button, which
        // Enter would press.
        b->setAutoDefault(false);
        b->setGeometry(ToolX(x), ToolY(y), ToolX(54), ToolY(16));
        return b;
    };
    QPushButton* add = button(tr("追加"), 7, 230, "addButton");
    QPushButton* del = button(tr("削除"), 65, 230, "deleteButton");
    QPushButton* save = button(tr("ﾘｽﾄ保存"), 7, 254, "saveListButton");
    QPushButton* load = button(tr("ﾘｽﾄ読み込み"), 65, 254, "loadListButton");
    auto* label = new QLabel(tr("選択ﾌｧｲﾙ"), this);
    label->setGeometry(ToolX(125), ToolY(10), ToolX(34), ToolY(10));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("selectedFile"));
    m_edit->setReadOnly(true);
    m_edit->setGeometry(ToolX(159), ToolY(7), ToolX(241), ToolY(14));

    // The preview's place in page coordinates, 481 x 365 pixels at (219, 41). m_preview is a
    // buffer of just that size, which ShowPreview draws into and paintEvent copies to the page.
    m_previewRect = QRect(ToolX(125), ToolY(27), ToolX(275), ToolY(243));
    m_preview = QImage(m_previewRect.size(), QImage::Format_RGB32);
    m_preview.fill(kWizPreviewBackground);

    connect(add, &QPushButton::clicked, this, &CDlgWizAlike::OnAdd);
    connect(del, &QPushButton::clicked, this, &CDlgWizAlike::OnDelete);
    connect(save, &QPushButton::clicked, this, &CDlgWizAlike::SaveFileList);
    connect(load, &QPushButton::clicked, this, &CDlgWizAlike::OnLoadList);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDlgWizAlike::OnSelectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const int k = m_list->indexOfTopLevelItem(item);
        if (k >= 0 && k < static_cast<int>(m_paths.size())) OpenWithShell(PathToQt(m_paths[static_cast<std::size_t>(k)]));
    });
}

CDlgWizAlike::~CDlgWizAlike() = default;

// Qt calls this each time the page is entered by the next button, so the flag keeps a return to
// the page from adding the rows again.
void CDlgWizAlike::initializePage() {
    QWizardPage::initializePage();
    if (m_initialised) return;  // the list is built once per wizard run
    LoadFileList(PathFromQt(Profile::GetProfileString(kSettings, QStringLiteral("filelist"))));
    const std::string last = PathFromQt(Profile::GetProfileString(kSettings, QStringLiteral("wizopenfile")));
    // The last used file is shown only if it is in the list just loaded; IsNewPath gives 0 for a
    // path already there. ShowPreview also makes it the selected file, so the user can go on
    // without clicking a row.
    if (!last.empty() && IsNewPath(last) == 0) ShowPreview(last);
    // Set last: until then OnSelectionChanged ignores selection changes caused by filling the
    // list.
    m_initialised = 1;
}

// Compares the path texts exactly, so two spellings of one file count as two paths.
int CDlgWizAlike::IsNewPath(const std::string& path) const {
    for (const std::string& p : m_paths)
        if (p == path) return 0;
    return 1;
}

void CDlgWizAlike::AppendRow(const QString& name) {
    // Constructing the item with the list as parent appends it as the last row, matching the
    // push_back its callers make on m_paths. The list owns it.
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(0, name);
}

// Adds the records to the present list instead of replacing it. An empty path or a file that
// cannot be opened changes nothing and shows no message; a record whose picture cannot be read
// gets a message and no row.
void CDlgWizAlike::LoadFileList(const std::string& path) {
    if (path.empty()) return;
    std::vector<std::string> records;
    if (LoadPxl(path, records) == kArchiveOpenFailed) return;
    for (const std::string& p : records) {
        if (CanRead(p)) {
            m_paths.push_back(p);
            AppendRow(PathToQt(FileNameOf(p)));
        } else {
            ShowMessage(this, tr("%1は見つかりません").arg(PathToQt(p)));
        }
    }
}

void CDlgWizAlike::OnLoadList() {
    const QStringList chosen = AskFiles(nullptr, kWizLoadList, tr("Pictavoﾌｧｲﾙﾘｽﾄ保存ﾌｧｲﾙを選択"),
                                        PxlFilters(), 1);
    if (chosen.isEmpty()) return;
    LoadFileList(PathFromQt(chosen.front()));
    // initializePage loads this list again in the next wizard run.
    Profile::WriteProfileString(kSettings, QStringLiteral("filelist"), chosen.front());
}

void CDlgWizAlike::SaveFileList() {
    const QStringList chosen =
        AskFiles(nullptr, kWizSaveList, tr("保存ﾌｧｲﾙを選択"), PxlFilters(), 1);
    if (chosen.isEmpty()) return;
    // Writes the full paths, not the names shown in the rows.
    if (SavePxl(PathFromQt(chosen.front()), m_paths) != kArchiveOk)
        ShowMessage(this, tr("%1に保存できませんでした").arg(chosen.front()));
}

void CDlgWizAlike::OnAdd() {
    const QStringList filters = ToQtFilters(m_doc->m_imageTool.Host().BuildFilter());
    const QStringList chosen =
        AskFiles(window(), kWizAddFiles, tr("登録するﾌｧｲﾙを選択"), filters, 2);
    for (const QString& q : chosen) {
        const std::string path = PathFromQt(q);
        // Tested against the list as it grows, so each file added in this loop counts for those
        // after it. A path already listed is reported and the loop goes on.
        if (IsNewPath(path)) {
            m_paths.push_back(path);
            AppendRow(PathToQt(FileNameOf(path)));
        } else {
            ShowMessage(this, tr("%1は登録済みです").arg(q));
        }
    }
}

// Blanks the picture only; the selected file and its text field are left to the caller.
void CDlgWizAlike::ClearPreview() {
    m_preview.fill(kWizPreviewBackground);
    m_drawnRect = QRect();
    update(m_previewRect);
}

void CDlgWizAlike::OnDelete() {
    QTreeWidgetItem* item = m_list->currentItem();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The selected row takes precedence over the current one, which can differ from it. With
    // nothing selected, the current item fails the next test and nothing is deleted.
    if (!selected.isEmpty()) item = selected.front();
    if (!item || !item->isSelected()) return;
    // The position must be taken before the item is deleted, as it is needed afterwards to drop
    // the matching path.
    const int k = m_list->indexOfTopLevelItem(item);
    if (k < 0) return;
    m_initialised = 0;  // the removal moves the selection: no preview of it
    delete item;
    if (k < static_cast<int>(m_paths.size())) m_paths.erase(m_paths.begin() + k);
    // Done while m_initialised is still 0, so that neither the deletion nor this call starts a
    // preview.
    m_list->clearSelection();
    m_initialised = 1;
    // With no selected file, validatePage holds the user on this page until another picture has
    // been previewed.
    m_selectedFile.clear();
    m_edit->setText(m_selectedFile);
    ClearPreview();
}

// Decodes the file, draws it fitted into m_preview and makes it the selected file. When decoding
// fails it returns at once, so the earlier picture, text field and selected file all stay.
void CDlgWizAlike::ShowPreview(const std::string& path) {
    if (m_doc->m_imageTool.Decode(path, m_decoded) != 1) return;
    const FittedLayout l = ComputeFittedLayout(m_decoded.width, m_decoded.height, m_preview.width(),
                                               m_preview.height(), m_previewRect.left(), m_previewRect.top());
    m_preview.fill(kWizPreviewBackground);
    // A layout without width or height leaves just the background; the file still becomes the
    // selected one.
    if (l.drawW > 0 && l.drawH > 0) {
        // Nearest-neighbour to the drawn size, as the stretch would give.
        PixelImage fitted;
        if (fitted.Allocate(l.drawW, l.drawH, 0)) {
            Resample(m_decoded, fitted);
            QPainter p(&m_preview);
            p.drawImage(l.drawX, l.drawY, ToQImage(fitted));
        }
    }
    // Frees the full-size pixels; the layout and the fitted copy are all that is needed from here
    // on.
    m_decoded.Release();
    // A QRect made from two points includes both, while outRight and outBottom lie one past the
    // picture, hence the - 1: edges 219 and 700 give a width of 481.
    m_drawnRect = QRect(QPoint(l.outLeft, l.outTop), QPoint(l.outRight - 1, l.outBottom - 1));
    update(m_previewRect);
    m_selectedFile = PathToQt(path);
    m_edit->setText(m_selectedFile);
}

void CDlgWizAlike::OnSelectionChanged() {
    // The flag is 0 while the list is first filled and while OnDelete removes a row, when changes
    // of selection are not the user's.
    if (!m_initialised) return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    const int k = m_list->indexOfTopLevelItem(selected.front());
    if (k >= 0 && k < static_cast<int>(m_paths.size())) ShowPreview(m_paths[static_cast<std::size_t>(k)]);
}

// Copies the finished buffer, so a repaint never decodes the file again. The base class paints
// first, or it could cover the picture.
void CDlgWizAlike::paintEvent(QPaintEvent* event) {
    QWizardPage::paintEvent(event);
    QPainter p(this);
    p.drawImage(m_previewRect.topLeft(), m_preview);
}

// QWizard calls this before leaving the page forwards; false keeps the user here. It goes by the
// last file previewed, not by the row selected in the list.
bool CDlgWizAlike::validatePage() {
    if (m_selectedFile.isEmpty()) {
        ShowMessage(this, tr("検索対象となるﾌｧｲﾙが選択されていません"));
        return false;
    }
    const std::string path = PathFromQt(m_selectedFile);
    // Hands the choice to the document: the engine gets the reference path, and the result of
    // reading the file's information is kept with it. The path is also stored for initializePage
    // to show in the next run.
    m_doc->m_engine.m_referencePath = path;
    m_doc->m_exifStatus = m_doc->LoadImageInfo(path);
    Profile::WriteProfileString(kSettings, QStringLiteral("wizopenfile"), m_selectedFile);
    return true;
}

// ---- The sheet -----------------------------------------------------------------------

CWizProSeet::CWizProSeet(CTessaraDoc* doc, QWidget* parent) : QWizard(parent), m_doc(doc) {
    setObjectName(QStringLiteral("wizProSeet"));
    setWindowTitle(tr("ｳｨｻﾞｰﾄﾞの開始"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setOption(QWizard::HaveHelpButton, false);
    setButtonText(QWizard::BackButton, tr("< 戻る(&B)"));
    setButtonText(QWizard::NextButton, tr("次へ(&N) >"));
    setButtonText(QWizard::FinishButton, tr("完了"));
    setButtonText(QWizard::CancelButton, tr("ｷｬﾝｾﾙ"));
    // addPage hands the pages to the wizard, which then owns them, and numbers them from 0 in the
    // order added. That order is the order the user walks through, and id 0 below is the start
    // page.
    m_start = new CDlgWizStart;
    m_alike = new CDlgWizAlike(doc);
    m_end = new CDlgWizEnd;
    addPage(m_start);
    addPage(m_alike);
    addPage(m_end);
    setStartId(0);
}

void CWizProSeet::accept() {
    // Finish: the views open the similar-image search window.
    m_doc->NotifySourcePreview(103);
    // Closes the wizard only after the notification. By then validatePage has set the reference
    // path, so whoever is notified can already read it from the document.
    QWizard::accept();
}

}  // namespace tessara
