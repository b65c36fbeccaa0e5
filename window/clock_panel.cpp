#include "clock_panel.hpp"

#include "local_time.hpp"
#include "time_separator.hpp"

#include <QPainter>
#include <utility>

namespace tumblin {

ClockPanel::ClockPanel(QWidget* parent)
    : QWidget(parent), now_(&localTimeOfDay), separator_(&timeSeparator),
      alarm_([this] { return now_(); }, [this] { return separator_(); }) {
    alarm_.onAlarm = [this] { emit onAlarm(); };
    ticker_.setSingleShot(true);
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(kTickIntervalMs);
    // Restarted only once a tick has finished, so two ticks are never closer than the interval.
    connect(&ticker_, &QTimer::timeout, this, [this] {
        tick();
        ticker_.start();
    });
    ticker_.start();
}

void ClockPanel::setTimeSource(AlarmClock::TimeSource now) {
    now_ = std::move(now);
}

void ClockPanel::setSeparatorSource(AlarmClock::SeparatorSource separator) {
    separator_ = std::move(separator);
}

void ClockPanel::setTicking(bool ticking) {
    if (ticking) {
        ticker_.start();
    } else {
        ticker_.stop();
    }
}

void ClockPanel::tick() {
    updateFace();
    alarm_.check();
}

void ClockPanel::updateFace() {}

void ClockPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
}

} // namespace tumblin
