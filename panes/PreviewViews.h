// The two preview panes. CTessaraView (source preview, WM_APP+2) also keeps
// the favourite entries of the main menu (codes 0 and 1) and dispatches the
// tool windows (101-103); CSecondView is the candidate preview (WM_APP+10).
// Both take the image codes 100, 200, 201, 202 and 300.
#pragma once

#include <QScrollArea>

#include "database/TessaraDoc.h"

class QMenu;

namespace tessara {

class CPreviewBase : public QScrollArea, public CDocView {
    Q_OBJECT
public:
    explicit CPreviewBase(QWidget* parent = nullptr);
    QWidget* ViewWidget() override { return this; }
};

class CTessaraView : public CPreviewBase {
    Q_OBJECT
public:
    explicit CTessaraView(QWidget* parent = nullptr);
    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;

    // The favourites sub-menu of the main window (null outside one).
    QMenu* FavouritesMenu() const;
    void AppendFavouriteEntries();
    void RemoveFavouriteEntries();
};

class CSecondView : public CPreviewBase {
    Q_OBJECT
public:
    explicit CSecondView(QWidget* parent = nullptr);
    long OnDocMessage(unsigned message, int code, void* data) override;
};

}  // namespace tessara
