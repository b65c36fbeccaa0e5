// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/caption_text.hpp"

#include "window/fonts.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <cmath>

namespace tumblin {

CaptionText::CaptionText(const QFont& font, const QString& text)
    : font_(font), text_(text), strike_(bitmapStrikeFor(font)) {
    if (strike_ == nullptr) {
        const QFontMetrics metrics(font_);
        ascent_ = metrics.ascent();
        size_ = QSize(metrics.horizontalAdvance(text_), metrics.height());
        return;
    }
    const bool overstruck = font_.bold();
    const QList<quint32> glyphs = strike_->glyphIndexesForString(text_);
    const QList<QPointF> advances = strike_->advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    int x = 0;
    // Bold adds one pixel to each rounded advance: advances of 6 and 7 put the glyphs at 0 and 7
    // and make the text 15 wide.
    for (const QPointF& advance : advances) {
        positions.append(QPointF(x, 0));
        x += static_cast<int>(std::lround(advance.x())) + (overstruck ? 1 : 0);
    }
    strikeRun_.setRawFont(*strike_);
    strikeRun_.setGlyphIndexes(glyphs);
    strikeRun_.setPositions(positions);
    ascent_ = static_cast<int>(std::lround(strike_->ascent()));
    size_ = QSize(x, ascent_ + static_cast<int>(std::lround(strike_->descent())));
}

void CaptionText::draw(QPainter& painter, QPoint topLeft) const {
    // Both drawing calls take a baseline position, not a top edge.
    const QPoint baseline = topLeft + QPoint(0, ascent_);
    if (strike_ == nullptr) {
        painter.setFont(font_);
        painter.drawText(baseline, text_);
        return;
    }
    painter.drawGlyphRun(baseline, strikeRun_);
    if (font_.bold()) {
        painter.drawGlyphRun(baseline + QPoint(1, 0), strikeRun_);
    }
}

} // namespace tumblin
