// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/classic_group_box.hpp"

#include "window/caption_text.hpp"

#include <QPainter>

namespace tumblin {

namespace {
constexpr int kCaptionIndent = 8;
}

ClassicGroupBox::ClassicGroupBox(QWidget* parent) : QGroupBox(parent) {}

void ClassicGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const CaptionText caption(font(), title());
    const int rowHeight = caption.size().height();

    // The etched frame: a shadow rectangle, and a highlight rectangle one pixel right and below
    // it that shows only where the shadow does not cover it.
    const int frameTop = (rowHeight - 1) / 2;
    const QRect shadow(0, frameTop, width() - 2, height() - frameTop - 2);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(shadow.translated(1, 1));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(shadow);

    if (!title().isEmpty()) {
        const QRect captionRow(QPoint(kCaptionIndent, 0), caption.size());
        painter.fillRect(captionRow, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        caption.draw(painter, captionRow.topLeft());
    }
}

} // namespace tumblin
