// SPDX-License-Identifier: MIT
// The two preview panes. CTessaraView (source preview, WM_APP+2) also keeps
// the favourite entries of the main menu (codes 0 and 1) and dispatches the
// tool windows (101-103); CSecondView is the candidate preview (WM_APP+10)
// and can move the shown file to the trash. Both take the picture codes:
// 100 repaint, 200 convert, 201 render, 202 display size, 300 release.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <string>

#include "database/TessaraDoc.h"

class QMenu;

namespace tessara {

class CPreviewBase : public QAbstractScrollArea, public CDocView {
    Q_OBJECT
public:
    explicit CPreviewBase(QWidget* parent = nullptr);
    QWidget* ViewWidget() override { return this; }
    void OnInitialUpdate() override;

    // The pane's shrink-to-fit switch (in the document) and shown path.
    virtual int& ShrinkSwitch() = 0;
    virtual const std::string& ShownPath() const = 0;

    // The picture codes shared by both panes; false for any other code.
    bool HandlePictureCode(int code);
    void Convert();
    void Render();
    void ComputeDisplaySize();
    void Release();
    // The switch becomes 0 if it was 1, otherwise 1; then 202, 300, 201.
    void ToggleDisplay();

    QSize ImageSize() const { return m_image.size(); }
    QSize DisplaySize() const { return m_display; }
    bool HasBitmap() const { return !m_bitmap.isNull(); }
    const QImage& Bitmap() const { return m_bitmap; }
    // The size the picture is drawn at inside the bitmap.
    static QSize FittedSize(QSize display, QSize image);

protected:
    virtual unsigned PreviewMessage() const = 0;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();

    QSize m_client{100, 100};
    QSize m_display{100, 100};
    QImage m_image;   // the pane's own copy of its picture, full size
    QImage m_bitmap;  // the drawing surface of display size; null when released
};

class CTessaraView : public CPreviewBase {
    Q_OBJECT
public:
    explicit CTessaraView(QWidget* parent = nullptr);
    long OnDocMessage(unsigned message, int code, void* data) override;
    void OnInitialUpdate() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    int& ShrinkSwitch() override { return m_pDocument->m_shrinkSource; }
    const std::string& ShownPath() const override { return m_pDocument->m_sourcePath; }

    // The favourites sub-menu of the main window (null outside one).
    QMenu* FavouritesMenu() const;
    void AppendFavouriteEntries();
    void RemoveFavouriteEntries();

protected:
    unsigned PreviewMessage() const override { return kMsgSourcePreview; }
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void DispatchToolWindow(int code);
};

class CSecondView : public CPreviewBase {
    Q_OBJECT
public:
    explicit CSecondView(QWidget* parent = nullptr);
    long OnDocMessage(unsigned message, int code, void* data) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    int& ShrinkSwitch() override { return m_pDocument->m_shrinkCandidate; }
    const std::string& ShownPath() const override { return m_pDocument->m_candidatePath; }

    // Moves the shown candidate to the trash without asking, then shows the
    // placeholder picture.
    void DeleteShown();

protected:
    unsigned PreviewMessage() const override { return kMsgCandidatePreview; }
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace tessara
