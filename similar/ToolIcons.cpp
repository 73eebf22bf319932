// SPDX-License-Identifier: MIT
#include "similar/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace tessara {

// Draws the list icons with vector shapes on a transparent pixmap. Shapes are laid out on a
// 16-unit grid and multiplied by one scale factor, so the small and large ids of a mark share
// their drawing code.
QPixmap ToolIcon(int id, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    switch (id) {
    case kIconReference: {
        // A black-and-white picture: frame, sun and hills.
        p.setPen(QPen(Qt::black, s));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1 * s, 2.5 * s, 14 * s, 11 * s));
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(9.5 * s, 4.5 * s, 3 * s, 3 * s));
        QPainterPath hills;
        hills.moveTo(1.5 * s, 13 * s);
        hills.lineTo(5.5 * s, 7.5 * s);
        hills.lineTo(8.5 * s, 11 * s);
        hills.lineTo(10.5 * s, 9 * s);
        hills.lineTo(14.5 * s, 13 * s);
        hills.closeSubpath();
        p.drawPath(hills);
        break;
    }
    case kIconHitSmall:
    case kIconHitLarge:
        // The dark circle covers radii 6.5 to 7.5 and the yellow one, drawn second, 4.1 to 6.7, so
        // they overlap slightly and leave no gap.
        p.setPen(QPen(QColor(120, 90, 0), s));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1 * s, 1 * s, 14 * s, 14 * s));
        p.setPen(QPen(QColor(255, 215, 0), 2.6 * s));
        p.drawEllipse(QRectF(2.6 * s, 2.6 * s, 10.8 * s, 10.8 * s));
        break;
    default: {  // kIconMissSmall, kIconMissLarge
        // Any id without a case of its own also gets the cross.
        p.setPen(QPen(QColor(220, 0, 0), 3 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3 * s, 3 * s), QPointF(13 * s, 13 * s));
        p.drawLine(QPointF(13 * s, 3 * s), QPointF(3 * s, 13 * s));
        break;
    }
    }
    return pm;
}

}  // namespace tessara
