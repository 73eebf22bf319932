// SPDX-License-Identifier: MIT
#include "ui/Artwork.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "ui/CommandIds.h"

namespace tessara {
namespace {

// Draws small pictures with QPainter and returns them as pixmaps and icons, so no image files are
// loaded here. ToolbarImage prepares a grey 32x32 canvas, DrawCommand picks the shapes for the
// command, and the grey left over is turned into transparency at the end. The icon functions use
// the same shape helpers on transparent pixmaps scaled per size. Helpers set pen and brush and do
// not restore them, so code that draws after a helper must first set its own. Later shapes cover
// earlier ones, which makes the call order part of each picture.
const QColor kMaskGrey(192, 192, 192);
const QColor kInk(40, 40, 60);

// The outline runs along a cut top right corner, and the two lines at the end add the folded flap.
// The fold is 30% of the width, so a page 18 wide gets a flap of 5.4 by 5.4.
void Page(QPainter& p, QRectF r, QColor fill = Qt::white) {
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// The tab is drawn first because the body must hide its lower edge. The tab reaches down 30% of
// the height while the body starts at 18%: at height 19 that is 5.7 against 3.42.
void Folder(QPainter& p, QRectF r, QColor fill = QColor(240, 200, 80)) {
    p.setPen(QPen(kInk.darker(120), 1.2));
    p.setBrush(fill.darker(115));
    QPainterPath tab;
    tab.addRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3), 2, 2);
    p.drawPath(tab);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.18, r.width(), r.height() * 0.82), 2, 2);
}

// The horizontal bar is always drawn, so plus = false leaves a minus sign.
void Badge(QPainter& p, QPointF c, QColor colour, bool plus) {
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(colour);
    p.drawEllipse(c, 6.5, 6.5);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 3.5, c.y()), QPointF(c.x() + 3.5, c.y()));
    if (plus) p.drawLine(QPointF(c.x(), c.y() - 3.5), QPointF(c.x(), c.y() + 3.5));
}

// Two arcs with a head at the end of each, turning counter-clockwise.
void Arrows(QPainter& p, QRectF r, QColor colour) {
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arcs cover 30 to 180 and 210 to 360 degrees, leaving two gaps of 30 degrees.
    p.drawArc(r, 30 * 16, 150 * 16);
    p.drawArc(r, 210 * 16, 150 * 16);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    const QPointF a(r.left() + 1, r.center().y() - 1);
    // The first arc ends at the left edge moving down, so this head has its tip below its base (y
    // grows downwards). The second ends at the right edge moving up and gets the mirrored head.
    QPolygonF head1{a + QPointF(-4, -4), a + QPointF(4, -4), a + QPointF(0, 2)};
    const QPointF b(r.right() - 1, r.center().y() + 1);
    QPolygonF head2{b + QPointF(-4, 4), b + QPointF(4, 4), b + QPointF(0, -2)};
    p.drawPolygon(head1);
    p.drawPolygon(head2);
}

// All inner points are fractions of r, so the scene fits any rectangle. The sun takes both radii
// from the width, which keeps it round when r is not square.
void Picture(QPainter& p, QRectF r, QColor sky, QColor hill) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(sky);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(hill);
    QPolygonF m{QPointF(r.left() + 1, r.bottom()), QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45),
                QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.7),
                QPointF(r.left() + r.width() * 0.8, r.top() + r.height() * 0.55), QPointF(r.right(), r.bottom())};
    p.drawPolygon(m);
    p.setBrush(QColor(250, 220, 60));
    p.drawEllipse(QPointF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.3), r.width() * 0.1,
                  r.width() * 0.1);
}

// The handle reaches 1.7 times the radius right and down of the centre, and callers must leave
// room for it: centre (20, 20) with radius 6 ends at 30.2, plus half the 3.5 pen. The lens is
// partly see-through, so whatever it should show has to be drawn before it.
void Magnifier(QPainter& p, QPointF c, qreal radius) {
    p.setPen(QPen(QColor(90, 60, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.7, radius * 1.7));
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(c, radius, radius);
}

void Monitor(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(3, 4, 26, 19), 2, 2);
    p.setBrush(QColor(70, 140, 220));
    p.drawRect(QRectF(5.5, 6.5, 21, 14));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(12, 23, 8, 3));
    p.drawRect(QRectF(8, 26, 16, 3));
}

// The text is centred in the same rectangle as the disc. The font size is set in pixels, so it
// does not vary with the screen's resolution, and the changed font stays set on the painter.
void Letter(QPainter& p, QColor colour, const QString& text) {
    p.setPen(QPen(colour.darker(140), 1.4));
    p.setBrush(colour);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(19);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, text);
}

// Coordinates are those of a 32x32 canvas. A command without a case draws nothing, which
// ToolbarImage turns into a fully transparent picture.
void DrawCommand(QPainter& p, int id) {
    switch (id) {
    case ID_FILE_NEW:
        Page(p, QRectF(7, 3, 18, 25));
        p.setPen(QPen(QColor(250, 200, 0), 2));
        p.drawLine(QPointF(23, 20), QPointF(29, 26));
        p.drawLine(QPointF(29, 20), QPointF(23, 26));
        break;
    case ID_FILE_OPEN:
        Folder(p, QRectF(2, 8, 24, 19));
        p.setPen(QPen(QColor(30, 140, 60), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 8), QPointF(27, 3));
        p.drawLine(QPointF(27, 3), QPointF(28, 9));
        break;
    case ID_FILE_SAVE:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(60, 90, 170));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 4, 16, 10));
        p.setBrush(QColor(190, 190, 200));
        p.drawRect(QRectF(9, 18, 14, 10));
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(18, 20, 3, 6));
        break;
    case ID_FOLDER_REGISTER:
        Folder(p, QRectF(2, 6, 24, 19));
        Badge(p, QPointF(24, 24), QColor(40, 160, 60), true);
        break;
    case ID_FOLDER_UNREGISTER:
        Folder(p, QRectF(2, 6, 24, 19));
        Badge(p, QPointF(24, 24), QColor(200, 50, 50), false);
        break;
    case ID_FOLDER_TOGGLE_SUB:
        Folder(p, QRectF(2, 3, 16, 13));
        Folder(p, QRectF(13, 17, 16, 12));
        p.setPen(QPen(kInk, 1.6));
        p.drawLine(QPointF(7, 16), QPointF(7, 23));
        p.drawLine(QPointF(7, 23), QPointF(13, 23));
        break;
    case ID_FOLDER_REFRESH:
        Folder(p, QRectF(2, 5, 22, 17));
        Arrows(p, QRectF(14, 14, 15, 15), QColor(30, 120, 200));
        break;
    case ID_FAV_DOCUMENTS:
        Page(p, QRectF(9, 2, 17, 21), QColor(255, 255, 240));
        p.setPen(QPen(QColor(120, 120, 140), 1));
        // Lines at y = 9, 12, 15 and 18. The folder drawn next covers the last one up to x = 20,
        // as its body starts at about 17.5.
        for (int y = 9; y < 20; y += 3) p.drawLine(QPointF(12, y), QPointF(23, y));
        Folder(p, QRectF(2, 15, 18, 14));
        break;
    case ID_FAV_DESKTOP:
        Monitor(p);
        break;
    case ID_EXPLORE:
        Folder(p, QRectF(2, 4, 24, 19));
        Magnifier(p, QPointF(19, 18), 6);
        break;
    case ID_COMPARE_START:
        Picture(p, QRectF(2, 4, 17, 14), QColor(150, 200, 250), QColor(60, 150, 70));
        Picture(p, QRectF(12, 14, 17, 14), QColor(150, 200, 250), QColor(60, 150, 70));
        p.setPen(QPen(QColor(220, 60, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 4), QPointF(29, 4));
        p.drawLine(QPointF(22, 8), QPointF(29, 8));
        break;
    case ID_TOOL_EXIF:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(70, 70, 80));
        p.drawRoundedRect(QRectF(2, 9, 28, 18), 3, 3);
        p.drawRect(QRectF(8, 6, 8, 4));
        p.setBrush(QColor(150, 190, 230));
        p.drawEllipse(QPointF(16, 18), 6.5, 6.5);
        p.setBrush(QColor(40, 60, 100));
        p.drawEllipse(QPointF(16, 18), 3, 3);
        p.setBrush(QColor(250, 230, 120));
        p.drawRect(QRectF(24, 11, 4, 3));
        break;
    case ID_TOOL_ALIKE:
        Picture(p, QRectF(2, 3, 22, 18), QColor(250, 210, 170), QColor(200, 90, 60));
        Magnifier(p, QPointF(20, 20), 6);
        break;
    case ID_RESULT_REFRESH:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 20, 25));
        // Rows are 4.5 apart, with box tops at 6, 10.5, 15, 19.5 and 24. Each line sits 1.5 below
        // its box top, at the middle of the 3 high box.
        for (int i = 0; i < 5; ++i) {
            p.setBrush(QColor(90, 150, 220));
            p.drawRect(QRectF(6, 6 + i * 4.5, 3, 3));
            p.drawLine(QPointF(11, 7.5 + i * 4.5), QPointF(20, 7.5 + i * 4.5));
        }
        Arrows(p, QRectF(15, 15, 14, 14), QColor(30, 150, 60));
        break;
    case ID_RESULT_DELETE:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(160, 170, 180));
        p.drawRect(QRectF(6, 6, 20, 4));
        p.drawRect(QRectF(12, 3, 8, 3));
        p.setBrush(QColor(200, 210, 220));
        p.drawRect(QRectF(8, 10, 16, 19));
        for (int x = 12; x <= 20; x += 4) p.drawLine(QPointF(x, 13), QPointF(x, 26));
        break;
    // The braces limit gear and c to this case; without them the later case labels would jump over
    // their initialisation, which C++ rejects.
    case ID_SYSTEM_SETTINGS: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(150, 160, 175));
        QPainterPath gear;
        const QPointF c(16, 16);
        // Sixteen points, 22.5 degrees apart, alternate between radius 13 and 9.5 and give eight
        // teeth. Point 0 is (29, 16) and point 1 about (24.8, 19.6).
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * M_PI / 8;
            const qreal rad = (i % 2 == 0) ? 13 : 9.5;
            const QPointF pt = c + QPointF(std::cos(a) * rad, std::sin(a) * rad);
            if (i == 0) gear.moveTo(pt);
            else gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        // The hub must not use kMaskGrey itself, or it would become a hole. Lightening by 120%
        // raises 192 to about 230, which no longer matches.
        p.setBrush(kMaskGrey.lighter(120));
        p.drawEllipse(c, 4.5, 4.5);
        break;
    }
    case ID_APP_ABOUT:
        Letter(p, QColor(60, 150, 90), QStringLiteral("i"));
        break;
    case ID_HELP_INDEX:
        Letter(p, QColor(50, 110, 200), QStringLiteral("?"));
        break;
    default:
        break;
    }
}

}  // namespace

// Shapes must avoid the exact colour kMaskGrey, since the mask is made by colour and cannot tell
// background from drawing.
QPixmap ToolbarImage(int commandId) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(kMaskGrey);
    {
        // The inner block destroys the painter, and so ends painting, before the image is read
        // below.
        QPainter p(&image);
        // Smoothed edges would blend with the grey into shades that differ from the mask colour
        // and would remain as a fringe.
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawCommand(p, commandId);
    }
    QPixmap pix = QPixmap::fromImage(image);
    // Only pixels equal to the grey become transparent. The comparison includes alpha, which is
    // opaque both in rgb() and in an RGB32 image.
    pix.setMask(QBitmap::fromImage(image.createMaskFromColor(kMaskGrey.rgb(), Qt::MaskInColor)));
    return pix;
}

QIcon FolderIcon() {
    QIcon icon;
    // Each size is drawn afresh rather than scaled from a finished bitmap. The divisor 32.0 has to
    // be floating point: 16 / 32 in integers would scale everything to 0.
    for (int size : {16, 32}) {
        QPixmap pix(size, size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        Folder(p, QRectF(2, 5, 28, 23));
        // Painting ends before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pix);
    }
    return icon;
}

// Works as FolderIcon does, with coordinates on a 32 unit grid: size 48 scales by 1.5 and size 64
// by 2. The second picture overlaps the lower right of the first.
QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pix(size, size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        Picture(p, QRectF(2, 3, 19, 16), QColor(150, 200, 250), QColor(60, 150, 70));
        Picture(p, QRectF(11, 13, 19, 16), QColor(250, 210, 170), QColor(200, 90, 60));
        p.end();
        icon.addPixmap(pix);
    }
    return icon;
}

// Drawn at its final size on an opaque background, so it needs neither scaling nor a mask.
QPixmap AboutPicture() {
    QPixmap pix(96, 64);
    pix.fill(QColor(200, 240, 200));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    Picture(p, QRectF(4, 4, 52, 40), QColor(150, 200, 250), QColor(60, 150, 70));
    Picture(p, QRectF(38, 20, 52, 40), QColor(250, 210, 170), QColor(200, 90, 60));
    return pix;
}

}  // namespace tessara
