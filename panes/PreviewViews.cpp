// SPDX-License-Identifier: MIT
#include "panes/PreviewViews.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "imageio/PixelAccess.h"
#include "shell/ShellOps.h"
#include "similar/ToolWindows.h"
#include "shell/QtPath.h"
#include "ui/CommandIds.h"

namespace tessara {
namespace {

// Shows the source and the candidate picture in two scrollable panes that share one base. Numbered
// requests drive the base: Convert copies the document's staging buffer into m_image,
// ComputeDisplaySize chooses m_display, Render draws m_bitmap from both, and paintEvent just
// copies m_bitmap to the screen. That order matters, because Render uses whatever image and size
// the earlier steps left. Release drops only the bitmap, so a toggle or resize can render again
// without a new conversion. The source pane also keeps the favourites menu and opens tool windows;
// the candidate pane can delete its file.
const QColor kBand(230, 230, 230);

// The destructor restores the cursor on every way out of the scope. Qt stacks override cursors, so
// nested uses undo themselves in order.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The staging buffer as a 32-bit image of the pane's own.
QImage CopyOut(const PixelImage& staging) {
    // A buffer that counts as empty is still read when lockedInfo is set; its pixels then come
    // through GetPixel below.
    if (staging.Empty() && !staging.lockedInfo) return {};
    const int w = staging.width, h = staging.height;
    if (w <= 0 || h <= 0) return {};
    if (!staging.lockedInfo && staging.bits == 24 && staging.data) {
        // This view only borrows the staging memory. The conversion on the next line allocates its
        // own pixels, so the result does not depend on the buffer afterwards.
        const QImage view(staging.data, w, h, staging.Stride(), QImage::Format_BGR888);
        return view.convertToFormat(QImage::Format_RGB32);
    }
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Other depths and locked buffers are read pixel by pixel, which is slower but leaves
            // the layout to GetPixel.
            const ColourWord c = GetPixel(staging, x, y);
            line[x] = qRgb(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)), static_cast<int>(BlueOf(c)));
        }
    }
    return out;
}

}  // namespace

// ---- Both panes --------------------------------------------------------------------------

CPreviewBase::CPreviewBase(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::StyledPanel);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CPreviewBase::OnInitialUpdate() {
    m_client = viewport()->size();
    m_display = m_client;
    UpdateScrollBars();
}

bool CPreviewBase::HandlePictureCode(int code) {
    switch (code) {
    case 100:
        viewport()->update();
        return true;
    case 200:
        Convert();
        return true;
    case 201:
        Render();
        return true;
    case 202:
        // The old bitmap no longer fits the new size, so it is dropped; nothing is painted until
        // request 201 renders again.
        ComputeDisplaySize();
        Release();
        return true;
    case 300:
        Release();
        return true;
    default:
        return false;
    }
}

void CPreviewBase::Convert() {
    WaitCursor wait;
    m_image = m_pDocument ? CopyOut(m_pDocument->m_previewImage) : QImage();
}

void CPreviewBase::ComputeDisplaySize() {
    const QSize image = m_image.size();
    const bool larger = image.width() > m_client.width() || image.height() > m_client.height();
    // The picture is shrunk only when the switch is 1 and it exceeds the pane in at least one
    // direction. In a 400x300 pane an 800x200 picture gets 400x300 as its display size, while a
    // 200x100 one keeps its own.
    m_display = ShrinkSwitch() == 1 && larger ? m_client : image;
}

// The largest size with the image's proportions that fits the display, rounded down. For a 400x300
// display an 800x200 image is limited by the width and gives 400x100; a 300x600 image is limited
// by the height and gives 150x300. A side of zero or less gives 0x0.
QSize CPreviewBase::FittedSize(QSize display, QSize image) {
    const int W = display.width(), H = display.height(), iw = image.width(), ih = image.height();
    if (W <= 0 || H <= 0 || iw <= 0 || ih <= 0) return {0, 0};
    if (static_cast<double>(W) / H > static_cast<double>(iw) / ih) return {H * iw / ih, H};
    return {W, W * ih / iw};
}

void CPreviewBase::Render() {
    // Without an image the display size can be 0x0, and a QImage of that size would be null; the
    // minimum keeps it paintable.
    const QSize size = m_display.expandedTo(QSize(1, 1));
    m_bitmap = QImage(size, QImage::Format_RGB32);
    m_bitmap.fill(kBand);
    if (!m_image.isNull()) {
        WaitCursor wait;
        const QSize fitted = FittedSize(m_display, m_image.size());
        QPainter p(&m_bitmap);
        // At its own size the picture is drawn without resampling. Otherwise it is scaled, unless
        // rounding left a side of 0, as with a 1000x1 image in a pane 400 wide.
        if (fitted == m_image.size()) {
            p.drawImage(0, 0, m_image);
        } else if (!fitted.isEmpty()) {
            // The fitted size already has the right proportions, so the aspect ratio need not be
            // considered again.
            p.drawImage(0, 0, m_image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    UpdateScrollBars();
    viewport()->update();
}

void CPreviewBase::Release() { m_bitmap = QImage(); }

void CPreviewBase::UpdateScrollBars() {
    // In shrink mode the picture fits the pane, so a token 10x10 size gives both bars an empty
    // range and they disappear. Otherwise a display 1000 wide in a view of 400 scrolls from 0 to
    // 600, with a page step of 500 and a single step of 20.
    const QSize total = m_pDocument && ShrinkSwitch() == 1 ? QSize(10, 10) : m_display;
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, total.width() - view.width()));
    v->setRange(0, std::max(0, total.height() - view.height()));
    h->setPageStep(std::max(1, total.width() / 2));
    v->setPageStep(std::max(1, total.height() / 2));
    h->setSingleStep(std::max(1, total.width() / 50));
    v->setSingleStep(std::max(1, total.height() / 50));
}

void CPreviewBase::ToggleDisplay() {
    if (!m_pDocument) return;
    // This is a reference, so the change is written to the switch itself and the size computation
    // below already sees it.
    int& shrink = ShrinkSwitch();
    shrink = shrink == 1 ? 0 : 1;
    // The size must be settled before request 201, as Render takes m_display as it stands.
    HandlePictureCode(202);
    HandlePictureCode(300);
    HandlePictureCode(201);
}

void CPreviewBase::paintEvent(QPaintEvent*) {
    if (!m_pDocument || ShownPath().empty() || m_bitmap.isNull()) return;
    QPainter p(viewport());
    p.drawImage(-horizontalScrollBar()->value(), -verticalScrollBar()->value(), m_bitmap);
}

void CPreviewBase::resizeEvent(QResizeEvent* event) {
    const QSize size = viewport()->size();
    // A collapsed pane keeps its last usable size, so the picture is not rendered for a width or
    // height of zero.
    if (size.width() == 0 || size.height() == 0) return;
    m_client = size;
    if (m_pDocument) {
        ComputeDisplaySize();
        // In shrink mode the picture depends on the pane's size and is rendered anew. At full size
        // the bitmap stays valid and only the scroll ranges change.
        if (ShrinkSwitch() == 1) {
            HandlePictureCode(300);
            HandlePictureCode(201);
        } else {
            UpdateScrollBars();
        }
    }
    QAbstractScrollArea::resizeEvent(event);
}

void CPreviewBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ToggleDisplay();
    QAbstractScrollArea::mousePressEvent(event);
}

// The whole viewport is repainted, because paintEvent takes its offset from the scroll bars.
void CPreviewBase::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Source preview -------------------------------------------------------------------------

CTessaraView::CTessaraView(QWidget* parent) : CPreviewBase(parent) { setObjectName(QStringLiteral("tessaraView")); }

void CTessaraView::OnInitialUpdate() {
    CPreviewBase::OnInitialUpdate();
    // The menu mirrors the favourites: remove by the old count, reload, append.
    OnDocMessage(kMsgSourcePreview, 1, nullptr);
    m_pDocument->LoadFavourites();
    OnDocMessage(kMsgSourcePreview, 0, nullptr);
}

QMenu* CTessaraView::FavouritesMenu() const {
    // The menu is looked up by object name in the window on each call; both callers simply return
    // when there is none.
    return window() ? window()->findChild<QMenu*>(QStringLiteral("favouritesMenu")) : nullptr;
}

void CTessaraView::AppendFavouriteEntries() {
    QMenu* menu = FavouritesMenu();
    if (!menu || !m_pDocument) return;
    int k = 0;
    for (const CSearchFolder& f : m_pDocument->m_favourites) {
        // "&" would turn the next character into a mnemonic.
        QAction* a = menu->addAction(PathToQt(f.path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Entries get consecutive command numbers in list order, so the third favourite has
        // ID_FAV_FIRST + 2. RemoveFavouriteEntries finds them again by this range.
        a->setData(ID_FAV_FIRST + k++);
        a->setStatusTip(CommandString(ID_FAV_FIRST));
    }
}

void CTessaraView::RemoveFavouriteEntries() {
    QMenu* menu = FavouritesMenu();
    if (!menu || !m_pDocument) return;
    // The count comes from the current favourites, so this must run before that list changes; a
    // shorter list would leave the last entries in the menu.
    const int n = static_cast<int>(m_pDocument->m_favourites.size());
    // actions() returns a list of its own, so entries can be removed from the menu during the
    // loop.
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id >= ID_FAV_FIRST && id < ID_FAV_FIRST + n) {
            menu->removeAction(a);
            // removeAction only detaches the entry; without the delete it would live on as a child
            // of the menu.
            delete a;
        }
    }
}

void CTessaraView::DispatchToolWindow(int code) {
    switch (code) {
    case 101:
        OpenExifWindow(m_pDocument, this);
        break;
    case 102:
        RunSearchWizard(m_pDocument);
        break;
    case 103:
        OpenFindJpegWindow(m_pDocument, this);
        break;
    default:
        break;
    }
}

long CTessaraView::OnDocMessage(unsigned message, int code, void* data) {
    (void)data;
    if (message != kMsgSourcePreview || !m_pDocument) return 0;
    switch (code) {
    case 0:
        AppendFavouriteEntries();
        break;
    case 1:
        RemoveFavouriteEntries();
        break;
    case 101:
    case 102:
    case 103:
        DispatchToolWindow(code);
        break;
    default:
        // The remaining codes are picture requests for the base, which ignores those it does not
        // know.
        HandlePictureCode(code);
        break;
    }
    return 0;
}

bool CTessaraView::OnCmdMsg(int id, CCmdUI* ui) {
    if (id != ID_SOURCE_PREVIEW_TOGGLE) return false;
    // With a ui object nothing is toggled; returning true says the command is handled here.
    if (!ui) ToggleDisplay();
    return true;
}

void CTessaraView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* toggle = menu.addAction(tr("表示切り替え(&C)"));
    if (menu.exec(event->globalPos()) == toggle) OnCmdMsg(ID_SOURCE_PREVIEW_TOGGLE, nullptr);
}

// ---- Candidate preview --------------------------------------------------------------------------

CSecondView::CSecondView(QWidget* parent) : CPreviewBase(parent) { setObjectName(QStringLiteral("secondView")); }

long CSecondView::OnDocMessage(unsigned message, int code, void* data) {
    (void)data;
    if (message != kMsgCandidatePreview || !m_pDocument) return 0;
    HandlePictureCode(code);
    return 0;
}

void CSecondView::DeleteShown() {
    CTessaraDoc* doc = m_pDocument;
    // There is nothing to delete when no candidate is shown or when the pane already shows the
    // deleted-image picture.
    if (!doc || doc->m_candidatePath.empty() || doc->m_candidatePath == doc->m_deletedImagePath) return;
    // If the file was not moved, the path, the preview and the status text stay as they are.
    if (!MoveFileToRecycleBin(window(), PathToQt(doc->m_candidatePath))) return;
    // With the path replaced, a second delete stops at the first check instead of reaching the
    // deleted-image file.
    doc->m_candidatePath = doc->m_deletedImagePath;
    doc->LoadCandidatePreview(doc->m_candidatePath);
    doc->SetStatusText(2, tr("候補:削除済み"));
}

bool CSecondView::OnCmdMsg(int id, CCmdUI* ui) {
    if (id != ID_CAND_PREVIEW_TOGGLE && id != ID_CAND_PREVIEW_DELETE) return false;
    if (ui) {
        if (id == ID_CAND_PREVIEW_DELETE && m_pDocument)
            ui->enabled = !m_pDocument->m_candidatePath.empty() &&
                          m_pDocument->m_candidatePath != m_pDocument->m_deletedImagePath;
        return true;
    }
    if (id == ID_CAND_PREVIEW_TOGGLE) ToggleDisplay();
    else DeleteShown();
    return true;
}

void CSecondView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* toggle = menu.addAction(tr("表示切り替え(&C)"));
    QAction* remove = menu.addAction(tr("削除(&D)"));
    CCmdUI ui;
    // The menu asks the command handler for the state, so the entry follows the same rule as the
    // command itself.
    OnCmdMsg(ID_CAND_PREVIEW_DELETE, &ui);
    remove->setEnabled(ui.enabled);
    QAction* chosen = menu.exec(event->globalPos());
    // exec returns null when the menu is dismissed, which matches neither entry, so nothing runs.
    if (chosen == toggle) OnCmdMsg(ID_CAND_PREVIEW_TOGGLE, nullptr);
    else if (chosen == remove) OnCmdMsg(ID_CAND_PREVIEW_DELETE, nullptr);
}

}  // namespace tessara
