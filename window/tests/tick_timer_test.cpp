// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's single-shot timer, on its timer descriptor and on the QTimer it falls back to
// where no descriptor is left: it fires once per start and never before its interval, a start
// while it waits begins the wait anew, and a stop holds even for an expiry that the event loop
// has not yet delivered. Real time on the event loop; the bounds give a loaded machine room.

#include "window/tick_timer.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using tumblin::TickTimer;
using namespace std::chrono_literals;

namespace {

constexpr auto kInterval = 60ms;

// A TickTimer made while the process has no file descriptor left, so that it takes the QTimer.
std::unique_ptr<TickTimer> timerWithoutDescriptors() {
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 32;
    setrlimit(RLIMIT_NOFILE, &low);
    std::vector<int> taken;
    for (int fd = dup(0); fd >= 0; fd = dup(0)) {
        taken.push_back(fd);
    }
    auto timer = std::make_unique<TickTimer>(kInterval);
    for (const int fd : taken) {
        close(fd);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    return timer;
}

// How many descriptors the process has open: the fallback's test checks that its timer took none.
int openDescriptors() {
    int count = 0;
    for (int fd = 0; fd < 4096; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            ++count;
        }
    }
    return count;
}

} // namespace

class TickTimerTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TickTimer> makeTimer() {
        QFETCH_GLOBAL(bool, fallback);
        if (!fallback) {
            const int before = openDescriptors();
            auto timer = std::make_unique<TickTimer>(kInterval);
            // The descriptor path must really have taken a descriptor.
            if (openDescriptors() != before + 1) {
                return nullptr;
            }
            return timer;
        }
        const int before = openDescriptors();
        auto timer = timerWithoutDescriptors();
        return openDescriptors() == before ? std::move(timer) : nullptr;
    }

private slots:
    void initTestCase_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("timer descriptor") << false;
        QTest::newRow("QTimer, no descriptor left") << true;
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
