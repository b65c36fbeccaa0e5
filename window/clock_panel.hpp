#pragma once

#include "alarm_clock.hpp"
#include "clock_face.hpp"

#include <QMargins>
#include <QRect>
#include <QRegion>
#include <QStaticText>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>

namespace tumblin {

// The clock panel: shows the local time of day as "hh:mm:ss" in large red digits inside a sunken
// and a raised frame, and carries the shutdown alarm. Its tick runs on the GUI thread, each tick
// starting kTickInterval after the previous one ended, and first brings the face up to date, then
// runs the alarm check.
//
// The face remembers the hour, minute and second it last drew. A paint of the whole panel reads
// the time afresh and draws everything; a tick draws at once the cells that faceRedrawAt names.
//
// Assistive technology reads the panel as a label whose text is the time shown, to the minute
// (ClockPanelAccessible). While a client listens, it is told of a new text when the shown minute
// changes, not at every second, so that a screen reader is not flooded.
class ClockPanel : public QWidget {
    Q_OBJECT
public:
    explicit ClockPanel(QWidget* parent = nullptr);

    [[nodiscard]] AlarmClock& alarm() { return alarm_; }

    // The hour and the minute that the face shows, two digits each with the separator between
    // them ("19:05"), from what the face last drew.
    [[nodiscard]] QString shownHourAndMinute() const;

    // Where the time of day and the time separator come from; the system's by default. A new
    // separator source is read at once and the face repainted.
    void setTimeSource(AlarmClock::TimeSource now);
    void setSeparatorSource(AlarmClock::SeparatorSource separator);

    // One tick: the face first, then the alarm check.
    void tick();

    // Stops or restarts the tick source (tests drive tick() themselves).
    void setTicking(bool ticking);

    // The clock's own font: bold "Times New Roman" with characters 29 pixels high, or the
    // metric-compatible Liberation Serif where it is not installed.
    [[nodiscard]] static QFont defaultFont();

signals:
    // The alarm has fired; raised from within the tick.
    void alarmFired();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Index into glyphs_ of the separator; the digits take 0 to 9.
    static constexpr int kSeparatorGlyph = 10;

    void updateFace();
    void rememberTime();
    void announceShownText();
    // Whether the separator differs from the one the face had.
    bool readSeparator();
    void prepareGlyphs();
    void layOutCells();
    [[nodiscard]] int glyphOfCell(int cell) const;
    void drawFrames(QPainter& painter) const;
    void drawCell(QPainter& painter, int cell) const;

    AlarmClock::TimeSource now_;
    AlarmClock::SeparatorSource separator_;
    AlarmClock alarm_;
    QTimer ticker_;

    // Display memory: what the face shows.
    ShownTime shown_;
    QString separatorText_;

    // Derived from the font and the separator.
    std::array<QStaticText, 11> glyphs_;
    std::array<int, 11> glyphWidths_{};
    QMargins inkOverhang_;
    QSize cellSize_;

    // Derived from the cell size and the panel's size.
    std::array<QRect, kClockCellCount> cells_;
    QRect block_;
    QRegion secondCells_;
    QRegion minuteCells_;
    QRegion minuteAndSecondCells_;
};

} // namespace tumblin
