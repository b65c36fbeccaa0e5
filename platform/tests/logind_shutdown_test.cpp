// SPDX-License-Identifier: GPL-3.0-or-later
// The power-off request against a fake login manager on a private bus. Run each test function
// in a process of its own (ctest does, through tests/private_bus.sh, which also provides the
// bus): a request still waiting for its answer lives as long as the process.
#include "platform/system_shutdown.hpp"
#include "platform/tests/bus_connections.hpp"
#include "platform/tests/fake_service.hpp"
#include "platform/tests/standard_error_capture.hpp"
#include "platform/tests/unix_listener.hpp"
#include "tests/support/system_bus_guard.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using tumblin::testing::connectionsOfThisProcess;
using tumblin::testing::FakeService;
using tumblin::testing::StandardErrorCapture;
using tumblin::testing::UnixListener;

constexpr int kStartTimeoutMs = 10'000;
constexpr int kArrivalTimeoutMs = 10'000;
// Far above the cost of a request, far below D-Bus's own 25 s reply timeout: a request that
// waits for an answer cannot pass.
constexpr qint64 kAtOnceMs = 1'000;

// The fake login manager on the bus at busAddress, standing for the system bus.
class FakeLoginManager : public FakeService {
public:
    FakeLoginManager(const QString& busAddress, const QString& logPath,
                     const QString& reply = QStringLiteral("ok"))
        : FakeService(QStringLiteral(TUMBLIN_FAKE_LOGIN_MANAGER),
                      {QStringLiteral("--log"), logPath, QStringLiteral("--reply"), reply},
                      withSystemBus(busAddress)) {}

private:
    static QProcessEnvironment withSystemBus(const QString& busAddress) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
        return environment;
    }
};

// A dbus-daemon of our own on a given socket, for the cases where the bus must be missing at
// first or go away and come back.
class OwnBus {
public:
    explicit OwnBus(const QString& socketPath) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LD_PRELOAD"));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--config-file=" TUMBLIN_PRIVATE_BUS_CONF),
                        QStringLiteral("--address=unix:path=") + socketPath,
                        QStringLiteral("--print-address")});
        while (process_.state() != QProcess::NotRunning && !process_.canReadLine()) {
            if (!process_.waitForReadyRead(kStartTimeoutMs)) {
                break;
            }
        }
        address_ = QString::fromLocal8Bit(process_.readLine().trimmed());
    }
    ~OwnBus() { stop(); }
    OwnBus(const OwnBus&) = delete;
    OwnBus& operator=(const OwnBus&) = delete;

    void stop() {
        process_.terminate();
        process_.waitForFinished(kStartTimeoutMs);
    }
    [[nodiscard]] const QString& address() const { return address_; }

private:
    QProcess process_;
    QString address_;
};

// The calls the fake recorded, each without its time stamp: "PowerOff true".
QStringList recordedCalls(const QString& logPath) {
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList calls;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.isEmpty()) {
            const qsizetype lastSpace = line.lastIndexOf(' ');
            calls << QString::fromUtf8(line.left(lastSpace));
        }
    }
    return calls;
}

// Sends a marker call to the fake and waits for its answer. Calls that reached the fake before
// are logged before the marker's line, so a log that ends in the marker is complete.
void sendMarker(const QDBusConnection& observer) {
    QDBusMessage marker = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.tumblin.Test"), QStringLiteral("Marker"));
    observer.call(marker, QDBus::Block, kArrivalTimeoutMs);
}
const QString kMarkerLine = QStringLiteral("org.tumblin.Test.Marker");

// Times one request; the request itself must come back at once.
qint64 timedRequest(tumblin::ShutdownRequest& request) {
    QElapsedTimer timer;
    timer.start();
    request.requestPowerOff();
    return timer.elapsed();
}

// Deadlines short enough for a test to see them pass.
constexpr tumblin::ShutdownDeadlines kShortDeadlines{std::chrono::milliseconds(1'000),
                                                     std::chrono::milliseconds(1'500)};
// How late past a deadline the report may come on a loaded machine.
constexpr qint64 kLatenessMs = 3'000;

} // namespace

class LogindShutdownTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString logPath_;
    QString busAddress_;
    static inline bool processUsed_ = false;

    // False (and the test skipped) when an earlier test function of this process has used the
    // system bus already: each needs a fresh process.
    bool freshProcess() {
        if (processUsed_) {
            return false;
        }
        processUsed_ = true;
        return true;
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        logPath_ = dir_.filePath(QStringLiteral("calls.log"));
        QFile::remove(logPath_);
        busAddress_ = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    }

    void oneRequestIsOnePowerOffAndConnectsOnlyThen() {
        if (!freshProcess()) {
            QSKIP("needs a process of its own");
        }
        const StandardErrorCapture standardError(dir_.filePath(QStringLiteral("stderr")));
        QVERIFY(standardError.capturing());
        FakeLoginManager fake(busAddress_, logPath_);
        QVERIFY(fake.ready());
        QDBusConnection observer =
            QDBusConnection::connectToBus(busAddress_, QStringLiteral("observer"));
        QVERIFY(observer.isConnected());

        const std::unique_ptr<tumblin::ShutdownRequest> request =
            tumblin::makeSystemShutdownRequest();
        QCOMPARE(connectionsOfThisProcess(observer), 0);

        QVERIFY(timedRequest(*request) < kAtOnceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!recordedCalls(logPath_).isEmpty(), kArrivalTimeoutMs);
        sendMarker(observer);
        QCOMPARE(recordedCalls(logPath_),
                 QStringList({QStringLiteral("PowerOff true"), kMarkerLine}));
        // The request's connection is closed once the login manager has answered, and an
        // accepted request says nothing.
        QTRY_COMPARE_WITH_TIMEOUT(connectionsOfThisProcess(observer), 0, kArrivalTimeoutMs);
        QCOMPARE(standardError.programLines(), QStringList());
    }

    // Every way a request can fail leaves exactly one line on standard error that names the
    // request and the error, by the request's deadline at the latest; the caller returns at once.
    void everyFailureIsReportedOnce_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<qint64>("earliestMs");
        QTest::newRow("access_denied")
            << QStringLiteral("error")
            << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: fake login manager refuses")
            << qint64(0);
        QTest::newRow("interactive_authorization_required")
            << QStringLiteral("error:org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")
            << QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired: fake "
                              "login manager refuses")
            << qint64(0);
        QTest::newRow("no_answer") << QStringLiteral("never")
                                   << QStringLiteral("org.freedesktop.DBus.Error.NoReply: no reply "
                                                     "to org.freedesktop.login1.Manager.PowerOff "
                                                     "before the deadline")
                                   << qint64(kShortDeadlines.answer.count());
        QTest::newRow("no_login_manager")
            << QStringLiteral("no_login_manager")
            << QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown: ") << qint64(0);
        QTest::newRow("no_bus") << QStringLiteral("no_bus")
                                << QStringLiteral("org.freedesktop.DBus.Error.FileNotFound: ")
                                << qint64(0);
        QTest::newRow("silent_bus")
            << QStringLiteral("silent_bus")
            << QStringLiteral("org.freedesktop.DBus.Error.Timeout: the bus said nothing before the "
                              "deadline")
            << qint64(kShortDeadlines.connect.count());
        QTest::newRow("full_backlog")
            << QStringLiteral("full_backlog")
            << QStringLiteral("org.freedesktop.DBus.Error.Timeout: the bus at ")
            << qint64(kShortDeadlines.connect.count());
    }
    void everyFailureIsReportedOnce() {
        if (!freshProcess()) {
            QSKIP("needs a process of its own");
        }
        QFETCH(QString, situation);
        QFETCH(QString, expectedError);
        QFETCH(qint64, earliestMs);
        const StandardErrorCapture standardError(dir_.filePath(QStringLiteral("stderr")));
        QVERIFY(standardError.capturing());

        std::unique_ptr<FakeLoginManager> fake;
        std::unique_ptr<UnixListener> hungBus;
        const QString socketPath = dir_.filePath(QStringLiteral("bus"));
        if (situation == u"no_bus") {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(socketPath));
        } else if (situation == u"silent_bus" || situation == u"full_backlog") {
            const bool full = situation == u"full_backlog";
            hungBus = std::make_unique<UnixListener>(QFile::encodeName(socketPath).toStdString(),
                                                     full ? 0 : 16);
            QVERIFY(hungBus->listening());
            // The fake's own queued connections leave no room for the request's.
            QVERIFY(!full || hungBus->fillBacklog());
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", hungBus->address().c_str());
        } else if (situation != u"no_login_manager") {
            fake = std::make_unique<FakeLoginManager>(busAddress_, logPath_, situation);
            QVERIFY(fake->ready());
        }
        const std::unique_ptr<tumblin::ShutdownRequest> request =
            tumblin::makeSystemShutdownRequest(kShortDeadlines);

        QElapsedTimer sinceRequest;
        sinceRequest.start();
        QVERIFY(timedRequest(*request) < kAtOnceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!standardError.programLines().isEmpty(),
                                 kShortDeadlines.answer.count() + kLatenessMs);
        const qint64 reportedAfterMs = sinceRequest.elapsed();
        QVERIFY2(reportedAfterMs >= earliestMs,
                 qPrintable(QStringLiteral("reported after %1 ms").arg(reportedAfterMs)));
        const QString expectedStart =
            QStringLiteral("tumblin: power-off request to org.freedesktop.login1 failed: ") +
            expectedError;
        const QStringList lines = standardError.programLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().startsWith(expectedStart), qPrintable(lines.constFirst()));
        // Nothing more comes of it.
        QTest::qWait(300);
        QCOMPARE(standardError.programLines().size(), 1);
    }

    void everyRequestReturnsAtOnceWhateverTheAnswer_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("ok") << QStringLiteral("ok");
        QTest::newRow("error") << QStringLiteral("error");
        QTest::newRow("never") << QStringLiteral("never");
    }
    void everyRequestReturnsAtOnceWhateverTheAnswer() {
        if (!freshProcess()) {
            QSKIP("needs a process of its own");
        }
        QFETCH(QString, reply);
        FakeLoginManager fake(busAddress_, logPath_, reply);
        QVERIFY(fake.ready());
        const std::unique_ptr<tumblin::ShutdownRequest> request =
            tumblin::makeSystemShutdownRequest();

        QVERIFY(timedRequest(*request) < kAtOnceMs);
        QTRY_COMPARE_WITH_TIMEOUT(recordedCalls(logPath_).size(), 1, kArrivalTimeoutMs);
        // The first call unanswered or refused, the next one goes out all the same.
        QVERIFY(timedRequest(*request) < kAtOnceMs);
        QTRY_COMPARE_WITH_TIMEOUT(recordedCalls(logPath_).size(), 2, kArrivalTimeoutMs);
        QCOMPARE(recordedCalls(logPath_),
                 QStringList({QStringLiteral("PowerOff true"), QStringLiteral("PowerOff true")}));
    }

    void missingBusReturnsAtOnceAndSendsNothing() {
        if (!freshProcess()) {
            QSKIP("needs a process of its own");
        }
        // Before anything reads it: the request now looks for a bus that does not exist, while
        // the fake still listens on the test bus in case anything finds its way there.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=%1")
                                               .arg(dir_.filePath(QStringLiteral("no-bus")))
                                               .toLocal8Bit());
        FakeLoginManager fake(busAddress_, logPath_);
        QVERIFY(fake.ready());
        QDBusConnection observer =
            QDBusConnection::connectToBus(busAddress_, QStringLiteral("observer"));
        QVERIFY(observer.isConnected());

        const std::unique_ptr<tumblin::ShutdownRequest> request =
            tumblin::makeSystemShutdownRequest();
        QVERIFY(timedRequest(*request) < kAtOnceMs);
        QVERIFY(timedRequest(*request) < kAtOnceMs);
        sendMarker(observer);
        QCOMPARE(recordedCalls(logPath_), QStringList{kMarkerLine});
        QCOMPARE(connectionsOfThisProcess(observer), 0);
    }

    // A bus that takes the connection and never says a word (a hung bus daemon) holds no
    // caller, and a request made once a working bus is back reaches it. The process then ends
    // with a request still waiting on another silent bus: ctest gives it less time than a
    // request may wait, so an end that waited for the request would fail.
    void silentBusHoldsNoCallerAndLaterRequestsStillGoOut() {
        if (!freshProcess()) {
            QSKIP("needs a process of its own");
        }
        const QString socketPath = dir_.filePath(QStringLiteral("silent-bus"));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(socketPath).toLocal8Bit());
        const std::unique_ptr<tumblin::ShutdownRequest> request =
            tumblin::makeSystemShutdownRequest();
        {
            const UnixListener silent(socketPath.toStdString(), 16);
            QVERIFY(silent.listening());
            QVERIFY(timedRequest(*request) < kAtOnceMs);
            QVERIFY(timedRequest(*request) < kAtOnceMs);
            QTest::qWait(300);
        }
        {
            OwnBus bus(socketPath);
            QVERIFY(!bus.address().isEmpty());
            FakeLoginManager fake(bus.address(), logPath_);
            QVERIFY(fake.ready());
            QVERIFY(timedRequest(*request) < kAtOnceMs);
            QTRY_COMPARE_WITH_TIMEOUT(recordedCalls(logPath_).size(), 1, kArrivalTimeoutMs);
            QCOMPARE(recordedCalls(logPath_), QStringList{QStringLiteral("PowerOff true")});
        }
        static UnixListener stillSilent(dir_.filePath(QStringLiteral("silent-bus-2")).toStdString(),
                                        16);
        QVERIFY(stillSilent.listening());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(stillSilent.address()));
        QVERIFY(timedRequest(*request) < kAtOnceMs);
    }

    void requestReachesBusThatCameLaterOrCameBack() {
        if (!freshProcess()) {
            QSKIP("needs a process of its own");
        }
        const QString socketPath = dir_.filePath(QStringLiteral("late-bus"));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(socketPath).toLocal8Bit());
        const std::unique_ptr<tumblin::ShutdownRequest> request =
            tumblin::makeSystemShutdownRequest();
        QVERIFY(timedRequest(*request) < kAtOnceMs);

        {
            OwnBus bus(socketPath);
            QVERIFY(!bus.address().isEmpty());
            FakeLoginManager fake(bus.address(), logPath_);
            QVERIFY(fake.ready());
            QVERIFY(timedRequest(*request) < kAtOnceMs);
            QTRY_COMPARE_WITH_TIMEOUT(recordedCalls(logPath_).size(), 1, kArrivalTimeoutMs);
        }
        // The bus daemon restarted: the connection of the first request is dead now.
        OwnBus bus(socketPath);
        QVERIFY(!bus.address().isEmpty());
        FakeLoginManager fake(bus.address(), logPath_);
        QVERIFY(fake.ready());
        QVERIFY(timedRequest(*request) < kAtOnceMs);
        QTRY_COMPARE_WITH_TIMEOUT(recordedCalls(logPath_).size(), 2, kArrivalTimeoutMs);
        QCOMPARE(recordedCalls(logPath_),
                 QStringList({QStringLiteral("PowerOff true"), QStringLiteral("PowerOff true")}));
    }
};

int main(int argc, char** argv) {
    // Checked before anything touches D-Bus: a PowerOff on the machine's own system bus would
    // switch the computer off.
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    // The request asks the desktop's session manager first: the session bus must not be the
    // machine's own either.
    if (!tumblin::testing::isPrivateTestBusAddress(address) ||
        !tumblin::testing::isPrivateTestSessionBusAddress(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), address)) {
        std::fprintf(stderr,
                     "logind_shutdown_test: refusing to run: DBUS_SYSTEM_BUS_ADDRESS \"%s\" is "
                     "unset or may be the machine's own system bus, or the session bus may be "
                     "the machine's own; run it through "
                     "tests/private_bus.sh run -- ...\n",
                     qPrintable(address));
        return 2;
    }
    QCoreApplication app(argc, argv);
    LogindShutdownTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "logind_shutdown_test.moc"
