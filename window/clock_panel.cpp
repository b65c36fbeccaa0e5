// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/clock_panel.hpp"

#include "timer/clock_face.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "window/clock_panel_accessible.hpp"
#include "window/native_clock_cells.hpp"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace tumblin {

namespace {
// A paint of the whole face shows this until the panel is given a timer.
constexpr ShownTime kNoTimeShown{};

// Draws a one-pixel frame along `r`: the top and left edges in `topLeft`, the right and bottom
// edges in `bottomRight`, which also takes the top-right and bottom-left corners, as Qt's Windows
// style draws its own shades.
void drawShade(QPainter& painter, const QRect& r, const QColor& topLeft,
               const QColor& bottomRight) {
    painter.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    painter.fillRect(r.left(), r.top() + 1, 1, r.height() - 2, topLeft);
    painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    painter.fillRect(r.left(), r.bottom(), r.width() - 1, 1, bottomRight);
}
} // namespace

ClockPanel::ClockPanel(QWidget* parent) : QWidget(parent) {
    static_assert(kCellCount == kClockCellCount);
    static_assert(kGlyphCount == kFaceGlyphCount);
    // Every paint fills all the pixels it is given, so nothing behind the panel need be drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    readSeparator();
    setFont(defaultFont());
    prepareGlyphs();
    layOutCells();
    native_ = NativeClockCells::create([this](QPainter& painter, int cell, int glyph, int next) {
        renderCell(painter, cell, glyph, next);
    });
    ClockPanelAccessible::install();
}

ClockPanel::~ClockPanel() = default;

void ClockPanel::showFaceOf(ShutdownTimer& timer) {
    timer_ = &timer;
    readSeparator();
    prepareGlyphs();
    update();
    announceShownText();
}

QFont ClockPanel::defaultFont() {
    QFont font;
    // Liberation Serif has the metrics of "Times New Roman"; naming it too keeps the face the
    // same where fontconfig has no alias for "Times New Roman".
    font.setFamilies({QString::fromUtf8(kClockFont.family.data(),
                                        static_cast<qsizetype>(kClockFont.family.size())),
                      QStringLiteral("Liberation Serif")});
    font.setPixelSize(kClockFont.characterHeight);
    font.setBold(kClockFont.bold);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

void ClockPanel::redraw(FaceRedraw redraw) {
    // repaint, not update: the tick draws at once, within this tick, instead of waiting for the
    // event loop, and names only the cells that changed.
    switch (redraw) {
    case FaceRedraw::None:
        return;
    case FaceRedraw::AllCells:
        // The full paint takes the time itself.
        repaint();
        return;
    case FaceRedraw::SecondCells:
        if (!drawNatively(kFirstSecondCell)) {
            repaint(secondCells_);
        }
        return;
    case FaceRedraw::MinuteCells:
        if (!drawNatively(kFirstMinuteCell)) {
            repaint(minuteCells_);
        }
        announceShownText();
        return;
    case FaceRedraw::MinuteAndSecondCells:
        if (!drawNatively(kFirstMinuteCell) || !drawNatively(kFirstSecondCell)) {
            repaint(minuteAndSecondCells_);
        }
        announceShownText();
        return;
    }
}

bool ClockPanel::drawNatively(int first) {
    if (!native_) {
        return false;
    }
    // Like a repaint, nothing while the panel is not shown: showing it paints the whole face.
    if (!isVisible()) {
        return true;
    }
    for (int cell = first; cell < first + 2; ++cell) {
        const int next = pictureNext(cell, cell + 1 < kCellCount ? glyphOfCell(cell + 1)
                                                                 : NativeClockCells::kNoGlyph);
        if (!native_->draw(*this, cell, cells_[static_cast<std::size_t>(cell)], glyphOfCell(cell),
                           next)) {
            return false;
        }
    }
    native_->flush();
    return true;
}

int ClockPanel::pictureNext(int cell, int nextCellGlyph) const {
    if (cell + 1 >= kCellCount || nextCellGlyph == NativeClockCells::kNoGlyph ||
        !reachesBack_[static_cast<std::size_t>(nextCellGlyph)]) {
        return NativeClockCells::kNoGlyph;
    }
    return nextCellGlyph;
}

void ClockPanel::preparePictures() {
    preparing_ = false;
    if (!native_ || native_->prepared() || !isVisible()) {
        return;
    }
    // The glyphs a cell of the minutes or the seconds can show: the tens 0 to 5, the ones 0 to
    // 9; the cell after the ones is the separator, or none after the seconds.
    const auto glyphsOf = [](int cell, int glyph) {
        if (cell == kFirstMinuteCell + 2) {
            return glyph == 0 ? kSeparatorGlyph : -1;
        }
        const bool tens = cell == kFirstMinuteCell || cell == kFirstSecondCell;
        return glyph < (tens ? 6 : 10) ? glyph : -1;
    };
    for (const int first : {kFirstMinuteCell, kFirstSecondCell}) {
        for (int cell = first; cell < first + 2; ++cell) {
            for (int glyph = 0; glyphsOf(cell, glyph) >= 0; ++glyph) {
                for (int after = 0;; ++after) {
                    int nextCellGlyph = NativeClockCells::kNoGlyph;
                    if (cell + 1 < kCellCount) {
                        nextCellGlyph = glyphsOf(cell + 1, after);
                        if (nextCellGlyph < 0) {
                            break;
                        }
                    } else if (after > 0) {
                        break;
                    }
                    if (!native_->prepare(*this, cell, cells_[static_cast<std::size_t>(cell)],
                                          glyphsOf(cell, glyph),
                                          pictureNext(cell, nextCellGlyph))) {
                        return;
                    }
                }
            }
        }
    }
    native_->flush();
    native_->markPrepared();
}

void ClockPanel::renderCell(QPainter& painter, int cell, int glyph, int next) const {
    // As paintEvent draws: in order, the next cell's character over this one's.
    painter.setFont(font());
    painter.setPen(Qt::red);
    drawCell(painter, cell, glyph);
    if (next != NativeClockCells::kNoGlyph) {
        drawCell(painter, cell + 1, next);
    }
}

void ClockPanel::rememberTime() {
    if (timer_ != nullptr && timer_->showTimeNow()) {
        announceShownText();
    }
}

const ShownTime& ClockPanel::shown() const {
    return timer_ != nullptr ? timer_->shownTime() : kNoTimeShown;
}

QString ClockPanel::shownHourAndMinute() const {
    const ShownTime& time = shown();
    return QStringLiteral("%1%2%3")
        .arg(time.hour, 2, 10, QLatin1Char('0'))
        .arg(separatorText_)
        .arg(time.minute, 2, 10, QLatin1Char('0'));
}

// Built only while a client listens, so that without one a tick costs nothing more.
void ClockPanel::announceShownText() {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

bool ClockPanel::readSeparator() {
    QString separator = QString::fromStdString(
        faceSeparatorOf(timer_ != nullptr ? timer_->timeSeparator() : std::string()));
    if (separator == separatorText_) {
        return false;
    }
    separatorText_ = std::move(separator);
    return true;
}

void ClockPanel::prepareGlyphs() {
    const QFontMetrics metrics(font());
    // As a text, so that the font's letter spacing counts as it does in the drawing.
    cellSize_ =
        QSize(metrics.horizontalAdvance(QString(QLatin1Char(kFaceCellSample))), metrics.height());
    inkOverhang_ = {};
    if (native_) {
        native_->invalidate();
    }
    for (int glyph = 0; glyph < static_cast<int>(glyphs_.size()); ++glyph) {
        const QString text =
            glyph == kSeparatorGlyph ? separatorText_ : QString(QChar(u'0' + glyph));
        const auto index = static_cast<std::size_t>(glyph);
        glyphs_[index].setText(text);
        glyphs_[index].setTextFormat(Qt::PlainText);
        glyphs_[index].prepare(QTransform(), font());
        glyphWidths_[index] = metrics.horizontalAdvance(text);
        // How far the character's ink reaches beyond its cell; it is drawn unclipped.
        const QRect ink = metrics.tightBoundingRect(text).translated(
            (cellSize_.width() - glyphWidths_[index]) / 2, metrics.ascent());
        inkOverhang_.setLeft(std::max(inkOverhang_.left(), -ink.left()));
        reachesBack_[index] = ink.left() < 0;
        inkOverhang_.setTop(std::max(inkOverhang_.top(), -ink.top()));
        inkOverhang_.setRight(
            std::max(inkOverhang_.right(), ink.left() + ink.width() - cellSize_.width()));
        inkOverhang_.setBottom(
            std::max(inkOverhang_.bottom(), ink.top() + ink.height() - cellSize_.height()));
    }
}

void ClockPanel::layOutCells() {
    const FaceCellSize cellSize{cellSize_.width(), cellSize_.height()};
    for (int cell = 0; cell < kClockCellCount; ++cell) {
        const FaceCellPlace place = facePlaceOfCell(width(), height(), cellSize, cell);
        cells_[static_cast<std::size_t>(cell)] = QRect(QPoint(place.left, place.top), cellSize_);
    }
    block_ = QRect(cells_.front().topLeft(), cells_.back().bottomRight());
    const auto pair = [this](int first) {
        return QRegion(cells_[static_cast<std::size_t>(first)].united(
            cells_[static_cast<std::size_t>(first + 1)]));
    };
    secondCells_ = pair(kFirstSecondCell);
    minuteCells_ = pair(kFirstMinuteCell);
    // Two separate rectangles: the separator between them stays as it is.
    minuteAndSecondCells_ = minuteCells_.united(secondCells_);
    if (native_) {
        native_->invalidate();
    }
}

int ClockPanel::glyphOfCell(int cell) const {
    return tumblin::glyphOfCell(shown(), cell);
}

void ClockPanel::paintEvent(QPaintEvent* event) {
    const QRegion& region = event->region();
    const QRect bounds = region.boundingRect();
    if (bounds.contains(rect()) && QRegion(rect()).subtracted(region).isEmpty()) {
        // A paint of the whole face shows the time of day as it is now.
        rememberTime();
    }

    // What the ticks drew on the server goes into the window's image first; the paint then
    // writes over what it paints.
    if (native_) {
        native_->writeDrawnCells();
    }
    QPainter painter(this);
    if (!block_.contains(bounds)) {
        painter.fillRect(rect(), palette().button());
        drawFrames(painter);
    }
    painter.setFont(font());
    painter.setPen(Qt::red);
    // In order, so that where a character reaches into the next cell that cell covers it, as in
    // a paint of the whole face. Qt clips everything to the region being painted.
    for (int cell = 0; cell < kClockCellCount; ++cell) {
        if (region.intersects(cells_[static_cast<std::size_t>(cell)].marginsAdded(inkOverhang_))) {
            drawCell(painter, cell, glyphOfCell(cell));
        }
    }
    // The ticks' pictures, made once the face is shown: from the event loop, after this paint
    // went to the screen.
    if (native_ && !native_->prepared() && !preparing_) {
        preparing_ = true;
        QTimer::singleShot(0, this, &ClockPanel::preparePictures);
    }
}

void ClockPanel::drawFrames(QPainter& painter) const {
    const QPalette& colours = palette();
    // Qt's Windows style shades with Dark (the button shadow) and Light (the button highlight).
    const QColor shadow = colours.color(QPalette::Dark);
    const QColor highlight = colours.color(QPalette::Light);
    // Outer frame lowered, inner frame raised.
    drawShade(painter, rect(), shadow, highlight);
    drawShade(painter,
              rect().adjusted(kFaceFrameWidth, kFaceFrameWidth, -kFaceFrameWidth, -kFaceFrameWidth),
              highlight, shadow);
}

void ClockPanel::drawCell(QPainter& painter, int cell, int glyphIndex) const {
    const QRect& r = cells_[static_cast<std::size_t>(cell)];
    painter.fillRect(r, palette().button());
    const auto glyph = static_cast<std::size_t>(glyphIndex);
    // A one-character text is as high as the font, which is the height of the cell, so its top
    // is the cell's top.
    painter.drawStaticText(QPoint(r.left() + (r.width() - glyphWidths_[glyph]) / 2, r.top()),
                           glyphs_[glyph]);
}

void ClockPanel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The cells' pictures carry the background colour.
        if (native_) {
            native_->invalidate();
        }
        break;
    case QEvent::FontChange:
        prepareGlyphs();
        layOutCells();
        update();
        break;
    case QEvent::LocaleChange: {
        // The regional settings changed: take their separator and draw the whole face anew.
        const bool separatorChanged = readSeparator();
        prepareGlyphs();
        update();
        if (separatorChanged) {
            announceShownText();
        }
        break;
    }
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void ClockPanel::resizeEvent(QResizeEvent* event) {
    layOutCells();
    QWidget::resizeEvent(event);
}

} // namespace tumblin
