// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's single-shot timer, of each kind (a source of GLib's main loop, a timer descriptor,
// a QTimer): it fires once per start and never before its interval, a start while it waits
// begins the wait anew, and a stop holds even for an expiry that the event loop has not yet
// delivered. Real time on the event loop; the bounds give a loaded machine room.

#include "window/tick_timer.hpp"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using tumblin::TickTimer;
using namespace std::chrono_literals;

namespace {

constexpr auto kInterval = 60ms;

} // namespace

class TickTimerTest : public QObject {
    Q_OBJECT
private:
    // What Qt's dispatcher serves in place of a source of GLib's loop: run with QT_NO_GLIB=1,
    // the test checks the fallback.
    static TickTimer::Kind servedFor(TickTimer::Kind kind) {
        return kind == TickTimer::Kind::LoopSource && qEnvironmentVariableIsSet("QT_NO_GLIB")
                   ? TickTimer::Kind::TimerDescriptor
                   : kind;
    }

    static std::unique_ptr<TickTimer> makeTimer() {
        QFETCH_GLOBAL(TickTimer::Kind, kind);
        auto timer = std::make_unique<TickTimer>(kInterval, kind);
        // The kind made must be the one expected, or the row tests another.
        return timer->kind() == servedFor(kind) ? std::move(timer) : nullptr;
    }

private slots:
    void initTestCase_data() {
        QTest::addColumn<TickTimer::Kind>("kind");
        QTest::newRow("source of GLib's main loop") << TickTimer::Kind::LoopSource;
        QTest::newRow("timer descriptor") << TickTimer::Kind::TimerDescriptor;
        QTest::newRow("QTimer") << TickTimer::Kind::QtTimer;
    }

    void theDefaultIsTheLoopSourceWhereQtRunsGLib() {
        // Qt on Debian runs GLib's main loop unless QT_NO_GLIB=1 asks for its own.
        QCOMPARE(TickTimer(kInterval).kind(), servedFor(TickTimer::Kind::LoopSource));
    }

    void firesOncePerStartNotBeforeItsInterval() {
        auto timer = makeTimer();
        QVERIFY(timer);
        QSignalSpy fired(timer.get(), &TickTimer::timedOut);
        QElapsedTimer clock;
        clock.start();
        timer->start();
        QVERIFY(fired.wait(5000));
        QVERIFY(clock.elapsed() >= kInterval.count());
        QTest::qWait(3 * kInterval.count());
        QCOMPARE(fired.count(), 1);
    }

    void startWhileWaitingBeginsTheWaitAnew() {
        auto timer = makeTimer();
        QVERIFY(timer);
        QSignalSpy fired(timer.get(), &TickTimer::timedOut);
        timer->start();
        QTest::qWait(kInterval.count() / 2);
        QElapsedTimer clock;
        clock.start();
        timer->start();
        QVERIFY(fired.wait(5000));
        QVERIFY(clock.elapsed() >= kInterval.count());
        QTest::qWait(2 * kInterval.count());
        QCOMPARE(fired.count(), 1);
    }

    void stopHoldsEvenForAnExpiryNotYetDelivered() {
        auto timer = makeTimer();
        QVERIFY(timer);
        QSignalSpy fired(timer.get(), &TickTimer::timedOut);
        timer->start();
        // The interval passes with the event loop held up, so the expiry is pending, not
        // delivered, when the timer is stopped.
        std::this_thread::sleep_for(2 * kInterval);
        timer->stop();
        QTest::qWait(3 * kInterval.count());
        QCOMPARE(fired.count(), 0);
        // And a stopped timer starts again.
        timer->start();
        QVERIFY(fired.wait(5000));
        QCOMPARE(fired.count(), 1);
    }

    void restartedFromItsHandlerEachWaitCountsFromTheHandlersEnd() {
        auto timer = makeTimer();
        QVERIFY(timer);
        QElapsedTimer sinceHandlerEnded;
        std::vector<qint64> gaps;
        // Each handler takes a third of the interval, as a slow tick would: the next one still
        // comes a whole interval after it ended.
        connect(timer.get(), &TickTimer::timedOut, timer.get(), [&] {
            if (sinceHandlerEnded.isValid()) {
                gaps.push_back(sinceHandlerEnded.elapsed());
            }
            std::this_thread::sleep_for(kInterval / 3);
            sinceHandlerEnded.start();
            timer->start();
        });
        timer->start();
        QTRY_VERIFY_WITH_TIMEOUT(gaps.size() >= 4U, 10000);
        for (const qint64 gap : gaps) {
            QVERIFY2(gap >= kInterval.count(), qPrintable(QString::number(gap)));
        }
        timer->stop();
    }
};

QTEST_MAIN(TickTimerTest)
#include "tick_timer_test.moc"
