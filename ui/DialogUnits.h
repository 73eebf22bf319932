// SPDX-License-Identifier: MIT
// Dialog units of a form turned into pixels for the font in use: x units are
// a quarter of the average character width, y units an eighth of its height.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QWidget>

namespace tessara {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics fm(font);
        const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        m_baseX = (width / 26 + 1) / 2;
        m_baseY = fm.height();
        if (m_baseX < 1) m_baseX = 6;
        if (m_baseY < 1) m_baseY = 12;
    }
    int X(int du) const { return (du * m_baseX + 2) / 4; }
    int Y(int du) const { return (du * m_baseY + 4) / 8; }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
    // Places a control at (x, y) with the size w x h in dialog units; a size of
    // 0 keeps the control's own size hint for that dimension.
    void Place(QWidget* w, int x, int y, int cw = 0, int ch = 0) const {
        const QSize hint = w->sizeHint();
        w->setGeometry(X(x), Y(y), cw ? X(cw) : hint.width(), ch ? Y(ch) : hint.height());
    }

private:
    int m_baseX = 6;
    int m_baseY = 12;
};

}  // namespace tessara
