#pragma once

#include "alarm_clock.hpp"

#include <QTimer>
#include <QWidget>

namespace tumblin {

// The clock panel: shows the local time of day and carries the shutdown alarm. Its tick runs on
// the GUI thread, each tick starting 450 ms after the previous one ended, and first brings the
// face up to date, then runs the alarm check.
class ClockPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickIntervalMs = 450;

    explicit ClockPanel(QWidget* parent = nullptr);

    [[nodiscard]] AlarmClock& alarm() { return alarm_; }

    // Where the time of day and the time separator come from; the system's by default.
    void setTimeSource(AlarmClock::TimeSource now);
    void setSeparatorSource(AlarmClock::SeparatorSource separator);

    // One tick: the face first, then the alarm check.
    void tick();

    // Stops or restarts the tick source (tests drive tick() themselves).
    void setTicking(bool ticking);

signals:
    // The alarm has fired; raised from within the tick.
    void onAlarm();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateFace();

    AlarmClock::TimeSource now_;
    AlarmClock::SeparatorSource separator_;
    AlarmClock alarm_;
    QTimer ticker_;
};

} // namespace tumblin
