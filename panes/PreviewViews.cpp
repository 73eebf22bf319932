#include "panes/PreviewViews.h"

#include <QMenu>

#include "app/CommandIds.h"
#include "similar/ToolWindows.h"

namespace tessara {

CPreviewBase::CPreviewBase(QWidget* parent) : QScrollArea(parent) {
    setBackgroundRole(QPalette::Base);
    setFrameShape(QFrame::StyledPanel);
}

CTessaraView::CTessaraView(QWidget* parent) : CPreviewBase(parent) {}

void CTessaraView::OnInitialUpdate() {
    // The menu mirrors the favourites: remove by the old count, reload, append.
    OnDocMessage(kMsgSourcePreview, 1, nullptr);
    m_pDocument->LoadFavourites();
    OnDocMessage(kMsgSourcePreview, 0, nullptr);
}

QMenu* CTessaraView::FavouritesMenu() const {
    return window() ? window()->findChild<QMenu*>(QStringLiteral("favouritesMenu")) : nullptr;
}

void CTessaraView::AppendFavouriteEntries() {
    QMenu* menu = FavouritesMenu();
    if (!menu || !m_pDocument) return;
    int k = 0;
    for (const CSearchFolder& f : m_pDocument->m_favourites) {
        // "&" would turn the next character into a mnemonic.
        QAction* a = menu->addAction(QString::fromStdString(f.path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setData(ID_FAV_FIRST + k++);
        a->setStatusTip(QString::fromUtf8(CommandString(ID_FAV_FIRST)));
    }
}

void CTessaraView::RemoveFavouriteEntries() {
    QMenu* menu = FavouritesMenu();
    if (!menu || !m_pDocument) return;
    const int n = static_cast<int>(m_pDocument->m_favourites.size());
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id >= ID_FAV_FIRST && id < ID_FAV_FIRST + n) {
            menu->removeAction(a);
            delete a;
        }
    }
}

long CTessaraView::OnDocMessage(unsigned message, int code, void* data) {
    (void)data;
    if (message != kMsgSourcePreview) return 0;
    switch (code) {
    case 0:
        AppendFavouriteEntries();
        break;
    case 1:
        RemoveFavouriteEntries();
        break;
    case 100:
        viewport()->update();
        break;
    case 101:
        OpenExifWindow(m_pDocument, this);
        break;
    case 102:
        RunSearchWizard(m_pDocument);
        break;
    case 103:
        OpenFindJpegWindow(m_pDocument, this);
        break;
    default:  // 200-202 and 300 the picture
        break;
    }
    return 0;
}

CSecondView::CSecondView(QWidget* parent) : CPreviewBase(parent) {}

long CSecondView::OnDocMessage(unsigned message, int code, void* data) {
    (void)data;
    if (message != kMsgCandidatePreview) return 0;
    if (code == 100) viewport()->update();
    return 0;
}

}  // namespace tessara
