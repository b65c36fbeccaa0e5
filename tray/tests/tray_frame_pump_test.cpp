// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/tray_frame_pump.hpp"

#include <QTest>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

using namespace tumblin;
using namespace std::chrono_literals;

namespace {

constexpr int kPictures = 16;
// The engine's interval between two pictures: the grid the pump keeps to.
constexpr auto kFrame = TrayAnimation::kFrameInterval;

// A clock that moves only when the test moves it. The pump's thread sleeps on it; the test
// waits for the thread to have gone back to sleep (a wait on the thread, never on time).
class FakeFrameClock final : public FrameClock {
public:
    // Far from the real steady clock, so that a pump reading the real one misses every deadline.
    explicit FakeFrameClock(TimePoint start) : now_(start) {}

    [[nodiscard]] TimePoint now() const override {
        const std::lock_guard lock(mutex_);
        return now_;
    }

    void sleepUntil(TimePoint deadline) override {
        std::unique_lock lock(mutex_);
        ++sleeps_;
        deadline_ = deadline;
        changed_.notify_all();
        changed_.wait(lock, [&] { return now_ >= deadline; });
        deadline_.reset();
        ++wakes_;
        changed_.notify_all();
    }

    void set(TimePoint time) {
        const std::lock_guard lock(mutex_);
        now_ = time;
        changed_.notify_all();
    }
    void advance(std::chrono::nanoseconds by) {
        const std::lock_guard lock(mutex_);
        now_ += by;
        changed_.notify_all();
    }

    // The deadline of the pump's sleep number `count` (from 1), once it sleeps there; nothing
    // if the thread does not get there (it hangs or ended).
    std::optional<TimePoint> sleep(int count) {
        std::unique_lock lock(mutex_);
        const bool asleep =
            changed_.wait_for(lock, 10s, [&] { return sleeps_ >= count && deadline_.has_value(); });
        if (!asleep || sleeps_ != count) {
            return std::nullopt;
        }
        return deadline_;
    }

    // Whether the thread has come back from sleep number `count`.
    bool woken(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return wakes_ >= count; });
    }

    [[nodiscard]] int sleeps() const {
        const std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TimePoint now_;
    std::optional<TimePoint> deadline_;
    int sleeps_ = 0;
    int wakes_ = 0;
};

// What the pump drew, and what shown() said as it drew.
struct Drawn {
    std::mutex mutex;
    std::vector<int> pictures;
    std::vector<int> shownWhileDrawing;

    std::vector<int> all() {
        const std::lock_guard lock(mutex);
        return pictures;
    }
};

const FrameClock::TimePoint kStart = std::chrono::steady_clock::now() + 240h;

// A pump on a fake clock that records what it draws. At the end, also that of a failed check,
// the pump is stopped and the clock moved on, so that the sleeping thread ends.
struct Rig {
    FakeFrameClock clock{kStart};
    Drawn drawn;
    std::function<void()> whileDrawing;
    TrayFramePump pump{clock, [this](int picture) {
                           {
                               const std::lock_guard lock(drawn.mutex);
                               drawn.pictures.push_back(picture);
                               drawn.shownWhileDrawing.push_back(pump.shown());
                           }
                           if (whileDrawing) {
                               whileDrawing();
                           }
                       }};
    TrayAnimation order{kPictures};

    Rig() = default;
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    ~Rig() {
        pump.stop();
        clock.advance(1h);
    }
};

std::vector<int> operator+(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<int> turns(int from, int count) {
    std::vector<int> pictures;
    for (int i = 0; i < count; ++i) {
        pictures.push_back((from + i) % kPictures);
    }
    return pictures;
}

} // namespace

class TrayFramePumpTest : public QObject {
    Q_OBJECT
private slots:
    // Each new picture comes at the start plus a whole number of intervals, however late the
    // thread wakes and however long a picture takes to draw: nothing adds up.
    void picturesComeOnAGridOfAbsoluteDeadlines_data() {
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<int>("drawMs");
        QTest::newRow("on time") << 0 << 0;
        QTest::newRow("woken late") << 7 << 0;
        QTest::newRow("slow to draw") << 0 << 40;
        QTest::newRow("late and slow") << 30 << 60;
    }
    void picturesComeOnAGridOfAbsoluteDeadlines() {
        QFETCH(int, lateMs);
        QFETCH(int, drawMs);
        Rig rig;
        FakeFrameClock& clock = rig.clock;
        TrayFramePump& pump = rig.pump;
        rig.whileDrawing = [&clock, drawMs] { clock.advance(std::chrono::milliseconds(drawMs)); };
        pump.start(rig.order);
        QVERIFY(pump.running());
        QCOMPARE(pump.shown(), -1);

        constexpr int kSteps = 18;
        for (int step = 1; step <= kSteps; ++step) {
            const std::optional<FrameClock::TimePoint> deadline = clock.sleep(step);
            QVERIFY2(deadline.has_value(), qPrintable(QStringLiteral("sleep %1").arg(step)));
            QVERIFY2(*deadline == kStart + step * TrayAnimation::kFrameInterval,
                     qPrintable(QStringLiteral("deadline %1 off the grid").arg(step)));
            clock.set(*deadline + std::chrono::milliseconds(lateMs));
        }
        QVERIFY(clock.sleep(kSteps + 1).has_value());
        pump.stop();
        QCOMPARE(rig.drawn.all(), turns(0, kSteps));
        QCOMPARE(rig.drawn.shownWhileDrawing, rig.drawn.pictures);
        QCOMPARE(pump.shown(), (kSteps - 1) % kPictures);
    }

    // A thread that could not run for several intervals shows one picture, the next in the
    // order, and goes on at the next deadline of the grid, not with a burst of the missed ones.
    void deadlinesSleptThroughAreSkipped() {
        Rig rig;
        FakeFrameClock& clock = rig.clock;
        Drawn& drawn = rig.drawn;
        TrayFramePump& pump = rig.pump;
        TrayAnimation& order = rig.order;
        pump.start(order);
        QVERIFY(clock.sleep(1).has_value());
        clock.set(kStart + 3 * kFrame + kFrame / 2);
        const std::optional<FrameClock::TimePoint> next = clock.sleep(2);
        QVERIFY(next.has_value());
        QVERIFY(*next == kStart + 4 * kFrame);
        pump.stop();
        QCOMPARE(drawn.all(), turns(0, 1));
    }

    // Once stop() returns nothing more is drawn, not even when the sleeping thread wakes at its
    // deadline, and the animation, the caller's again, goes on where the thread left it.
    // Started again before the thread woke, the pictures keep to its grid; started after it
    // ended, a new thread begins a new grid one interval after the start.
    void stopLeavesTheAnimationToTheCaller() {
        Rig rig;
        FakeFrameClock& clock = rig.clock;
        Drawn& drawn = rig.drawn;
        TrayFramePump& pump = rig.pump;
        TrayAnimation& order = rig.order;
        pump.start(order);
        for (int step = 1; step <= 3; ++step) {
            const std::optional<FrameClock::TimePoint> deadline = clock.sleep(step);
            QVERIFY(deadline.has_value());
            clock.set(*deadline);
        }
        QVERIFY(clock.sleep(4).has_value());
        pump.stop();
        QVERIFY(!pump.running());
        QCOMPARE(order.shown(), 2);
        QCOMPARE(order.advance(), 3);
        clock.set(kStart + 4 * kFrame + kFrame / 2);
        QVERIFY(clock.woken(4));
        QCOMPARE(drawn.all(), turns(0, 3));

        // Started again after the thread woke: either it has ended and a new one begins a grid
        // one interval after the start, or it had not yet seen the stop and goes on with its
        // picture, at once, and its grid.
        const FrameClock::TimePoint restart = kStart + 4 * kFrame + kFrame * 7 / 10;
        clock.set(restart);
        pump.start(order);
        std::optional<FrameClock::TimePoint> deadline = clock.sleep(5);
        QVERIFY(deadline.has_value());
        const bool wentOn = *deadline == kStart + 5 * kFrame;
        QVERIFY(wentOn || *deadline == restart + TrayAnimation::kFrameInterval);
        QCOMPARE(drawn.all(), wentOn ? turns(0, 3) + std::vector<int>{4} : turns(0, 3));

        // Stopped and started within one sleep: the same thread, the same grid.
        pump.stop();
        pump.start(order);
        const FrameClock::TimePoint next = *deadline + TrayAnimation::kFrameInterval;
        clock.set(*deadline);
        deadline = clock.sleep(6);
        QVERIFY(deadline.has_value());
        QVERIFY(*deadline == next);
        pump.stop();
        clock.set(*deadline);
        QVERIFY(clock.woken(6));
        QCOMPARE(drawn.all(),
                 wentOn ? (std::vector<int>{0, 1, 2, 4, 5}) : turns(0, 3) + std::vector<int>{4});
    }

    // While the caller holds pause(), the thread that woke for its picture waits to draw it.
    void pauseHoldsTheThreadBack() {
        Rig rig;
        FakeFrameClock& clock = rig.clock;
        Drawn& drawn = rig.drawn;
        TrayFramePump& pump = rig.pump;
        TrayAnimation& order = rig.order;
        pump.start(order);
        const std::optional<FrameClock::TimePoint> deadline = clock.sleep(1);
        QVERIFY(deadline.has_value());
        {
            const std::unique_lock paused = pump.pause();
            clock.set(*deadline);
            QVERIFY(clock.woken(1));
            QVERIFY(drawn.all().empty());
        }
        QVERIFY(clock.sleep(2).has_value());
        QCOMPARE(drawn.all(), turns(0, 1));
    }

    // The program's clock returns at once from a deadline that has passed.
    void theSteadyClockDoesNotSleepForAPastDeadline() {
        SteadyFrameClock clock;
        const FrameClock::TimePoint before = clock.now();
        clock.sleepUntil(before - 1s);
        clock.sleepUntil(before);
        QVERIFY(clock.now() >= before);
    }
};

QTEST_GUILESS_MAIN(TrayFramePumpTest)
#include "tray_frame_pump_test.moc"
