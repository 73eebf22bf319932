// SPDX-License-Identifier: MIT
#include "app/AboutDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Artwork.h"

namespace tessara {

// The constructor uses this one colour for both the Window and the Base role, so the dialog and
// its text label share the same shade.
const QColor CAboutDlg::kBackground(200, 240, 200);

// The widgets and layouts are handed to the dialog and freed with it, so the dialog can be built
// on the stack, as CTessaraApp::ShowAbout does.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    pal.setColor(QPalette::Base, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    auto* picture = new QLabel(this);
    picture->setPixmap(AboutPicture());
    auto* text = new QLabel(tr("Pictavo　ﾊﾞｰｼﾞｮﾝ 4.3"), this);
    // A QLabel does not paint its own background by default; with this set it fills it from the
    // palette given next.
    text->setAutoFillBackground(true);
    text->setPalette(pal);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setPalette(QApplication::palette());  // buttons keep the default colours
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    middle->addWidget(picture);
    middle->addWidget(text);
    top->addLayout(middle);
    top->addSpacing(12);
    top->addWidget(ok, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Ties the dialog to its layout's size hint, so the picture decides the size and the user
    // cannot resize the box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tessara
