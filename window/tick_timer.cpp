// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/tick_timer.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <glib.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tumblin {

struct TickTimer::LoopSource {
    GSource base;
    TickTimer* owner;

    static TickTimer* ownerOf(GSource* source) {
        return reinterpret_cast<LoopSource*>(source)->owner;
    }

    // Before each wait: how long the loop may sleep. The loop's time of this iteration is
    // fresh here and after the wait (g_source_get_time).
    static gboolean prepare(GSource* source, gint* timeout) {
        const TickTimer* timer = ownerOf(source);
        if (!timer->armed_) {
            *timeout = -1;
            return FALSE;
        }
        const gint64 left = timer->dueUs_ - g_source_get_time(source);
        if (left <= 0) {
            *timeout = 0;
            return TRUE;
        }
        // Rounded up: the loop never wakes before the deadline for it.
        *timeout = static_cast<gint>((left + 999) / 1000);
        return FALSE;
    }

    static gboolean check(GSource* source) {
        const TickTimer* timer = ownerOf(source);
        return timer->armed_ && g_source_get_time(source) >= timer->dueUs_ ? TRUE : FALSE;
    }

    static gboolean dispatch(GSource* source, GSourceFunc /*callback*/, gpointer /*data*/) {
        ownerOf(source)->sourceDue();
        return G_SOURCE_CONTINUE;
    }

    // GLib keeps a pointer to it for the source's life.
    static GSourceFuncs* functions() {
        static GSourceFuncs table{&prepare, &check, &dispatch, nullptr, nullptr, nullptr};
        return &table;
    }
};

namespace {

// Whether Qt's dispatcher of this thread runs GLib's default main context, which the main
// thread's does (Qt's GLib dispatcher, the platform plugins' among them); QT_NO_GLIB=1 or a Qt
// without GLib gives another one.
bool threadRunsGlibDefaultContext() {
    const QCoreApplication* application = QCoreApplication::instance();
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return application != nullptr && QThread::currentThread() == application->thread() &&
           dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

TickTimer::TickTimer(std::chrono::milliseconds interval, QObject* parent)
    : TickTimer(interval, Kind::LoopSource, parent) {}

TickTimer::TickTimer(std::chrono::milliseconds interval, Kind kind, QObject* parent)
    : QObject(parent), interval_(interval) {
    if (kind == Kind::LoopSource && threadRunsGlibDefaultContext()) {
        GSource* source = g_source_new(LoopSource::functions(), sizeof(LoopSource));
        source_ = reinterpret_cast<LoopSource*>(source);
        source_->owner = this;
        // As Qt's own timers, in front of its posted events and the window system's.
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_can_recurse(source, FALSE);
        g_source_attach(source, g_main_context_default());
        kind_ = Kind::LoopSource;
        return;
    }
    if (kind != Kind::QtTimer) {
        // The monotonic clock, as Qt's timers: setting the wall clock moves no tick.
        descriptor_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    }
    if (descriptor_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &TickTimer::descriptorExpired);
        kind_ = Kind::TimerDescriptor;
        return;
    }
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    fallback_.setInterval(interval_);
    connect(&fallback_, &QTimer::timeout, this, &TickTimer::timedOut);
    kind_ = Kind::QtTimer;
}

TickTimer::~TickTimer() {
    if (source_ != nullptr) {
        auto* source = reinterpret_cast<GSource*>(source_);
        g_source_destroy(source);
        g_source_unref(source);
    }
    if (descriptor_ >= 0) {
        notifier_.reset();
        close(descriptor_);
    }
}

void TickTimer::start() {
    switch (kind_) {
    case Kind::LoopSource:
        // From now, a fresh reading: from the end of the tick that restarts it.
        dueUs_ = g_get_monotonic_time() +
                 std::chrono::duration_cast<std::chrono::microseconds>(interval_).count();
        armed_ = true;
        return;
    case Kind::TimerDescriptor: {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval_);
        itimerspec due{};
        due.it_value.tv_sec = static_cast<time_t>(seconds.count());
        due.it_value.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(interval_ - seconds).count());
        // A relative time, counted from now.
        timerfd_settime(descriptor_, 0, &due, nullptr);
        return;
    }
    case Kind::QtTimer:
        fallback_.start();
        return;
    }
}

void TickTimer::stop() {
    switch (kind_) {
    case Kind::LoopSource:
        armed_ = false;
        return;
    case Kind::TimerDescriptor: {
        // Disarming also drops an expiry not yet read, so a stopped timer fires no more.
        const itimerspec disarmed{};
        timerfd_settime(descriptor_, 0, &disarmed, nullptr);
        return;
    }
    case Kind::QtTimer:
        fallback_.stop();
        return;
    }
}

void TickTimer::sourceDue() {
    armed_ = false;
    emit timedOut();
}

void TickTimer::descriptorExpired() {
    std::uint64_t expirations = 0;
    // Nothing to read: the timer was set again or stopped after it woke the event loop.
    if (read(descriptor_, &expirations, sizeof expirations) !=
            static_cast<ssize_t>(sizeof expirations) ||
        expirations == 0) {
        return;
    }
    emit timedOut();
}

} // namespace tumblin
