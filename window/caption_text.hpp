// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QSize>
#include <QString>

class QPainter;
class QRawFont;

namespace tumblin {

// One line of caption text as the classic look draws it. In a strike of the bitmap
// "MS Sans Serif" the text is set from the strike itself, and bold is made as the classic system
// makes it for a bitmap font without a bold face: every character one pixel wider and drawn
// twice, one pixel apart. Any other font is drawn by Qt's own text.
class CaptionText {
public:
    CaptionText(const QFont& font, const QString& text);

    // The advance width of the text, and the height of the font's character cell.
    [[nodiscard]] QSize size() const { return size_; }

    // Draws the text with its cell's top-left corner at `topLeft`, in the painter's pen colour.
    void draw(QPainter& painter, QPoint topLeft) const;

private:
    QFont font_;
    QString text_;
    const QRawFont* strike_;
    QGlyphRun strikeRun_;
    int ascent_ = 0;
    QSize size_;
};

} // namespace tumblin
