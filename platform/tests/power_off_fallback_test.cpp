// SPDX-License-Identifier: GPL-3.0-or-later
// The whole power-off request as the program makes it: the desktop's session manager first,
// the login manager where none runs or it does not take the request. Against the fake session
// manager and the fake login manager on one private bus that is both the session and the
// system bus (tests/private_bus.sh run --session). Each test function runs in a process of its
// own, since what the request writes to standard error is read back from this process's.
#include "platform/system_shutdown.hpp"
#include "platform/tests/bus_connections.hpp"
#include "platform/tests/fake_service.hpp"
#include "platform/tests/standard_error_capture.hpp"
#include "tests/support/system_bus_guard.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

using tumblin::testing::connectionsOfThisProcess;
using tumblin::testing::FakeService;
using tumblin::testing::StandardErrorCapture;

constexpr int kArrivalTimeoutMs = 10'000;
constexpr qint64 kAtOnceMs = 1'000;

// The calls a fake logged, the login manager's time stamps left out.
QStringList recordedCalls(const QString& logPath) {
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList calls;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        calls << (line.startsWith(u"PowerOff ") ? line.left(line.lastIndexOf(u' ')) : line);
    }
    return calls;
}

// Whether `holds` comes true within the arrival timeout, looked at every 20 ms.
template <typename Condition> bool eventually(Condition holds) {
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() > kArrivalTimeoutMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class PowerOffFallbackTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    // One request per firing, to the session manager when it takes it and to the login
    // manager otherwise, never to both; a refusal or silence leaves one line on standard error,
    // and so does the user's Cancel, after which no one else is asked.
    void sessionManagerFirstLoginManagerOtherwise_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("sessionCalls");
        QTest::addColumn<bool>("loginManagerAsked");
        QTest::addColumn<QString>("reported");

        const QStringList xfce{QStringLiteral("org.xfce.Session.Manager.Shutdown true")};
        QTest::newRow("session manager takes it") << "xfce"
                                                  << "ok" << xfce << false << QString();
        QTest::newRow("session manager refuses")
            << "xfce"
            << "error" << xfce << true
            << "tumblin: power-off request to org.xfce.SessionManager failed: "
               "org.xfce.SessionManager.Error.Failed: Session manager must be in idle state "
               "when requesting a shutdown; asking the login manager instead";
        QTest::newRow("session manager silent")
            << "lxqt"
            << "never" << QStringList{QStringLiteral("org.lxqt.session.powerOff")} << true
            << "tumblin: power-off request to org.lxqt.session failed: "
               "org.freedesktop.DBus.Error.NoReply: ";
        QTest::newRow("no session manager") << ""
                                            << "" << QStringList{} << true << QString();
        // GNOME's power-off dialog, cancelled: final, and said so.
        QTest::newRow("user cancels in the dialog")
            << "gnome"
            << "cancel"
            << QStringList{QStringLiteral("org.gnome.SessionManager.RequestShutdown"),
                           QStringLiteral("org.gnome.SessionManager.Shutdown")}
            << false
            << "tumblin: power-off cancelled in org.gnome.SessionManager "
               "(org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19: Operation "
               "was cancelled); the computer stays on and the alarm stays set";
    }
    void sessionManagerFirstLoginManagerOtherwise() {
        QFETCH(QString, desktop);
        QFETCH(QString, reply);
        QFETCH(QStringList, sessionCalls);
        QFETCH(bool, loginManagerAsked);
        QFETCH(QString, reported);
        QVERIFY(dir_.isValid());
        const QString loginLog = dir_.filePath(QStringLiteral("login.log"));
        const QString sessionLog = dir_.filePath(QStringLiteral("session.log"));
        const StandardErrorCapture standardError(dir_.filePath(QStringLiteral("stderr")));

        const FakeService loginManager(QStringLiteral(TUMBLIN_FAKE_LOGIN_MANAGER),
                                       {QStringLiteral("--log"), loginLog});
        QVERIFY(loginManager.ready());
        std::unique_ptr<FakeService> sessionManager;
        if (!desktop.isEmpty()) {
            sessionManager = std::make_unique<FakeService>(
                QStringLiteral(TUMBLIN_FAKE_SESSION_MANAGER),
                QStringList{QStringLiteral("--desktop"), desktop, QStringLiteral("--log"),
                            sessionLog, QStringLiteral("--reply"), reply});
            QVERIFY(sessionManager->ready());
        }
        QDBusConnection observer = QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("observer"));
        QVERIFY(observer.isConnected());

        tumblin::ShutdownDeadlines deadlines;
        deadlines.sessionManager = 1500ms;
        const std::unique_ptr<tumblin::ShutdownRequest> request =
            tumblin::makeSystemShutdownRequest(deadlines);
        QCOMPARE(connectionsOfThisProcess(observer), 0);
        QElapsedTimer timer;
        timer.start();
        request->requestPowerOff();
        QVERIFY(timer.elapsed() < kAtOnceMs);

        // What the request must ask arrives, and then the request is over once its connections
        // are closed: only then has it asked all it will ask.
        QVERIFY(eventually([&] { return recordedCalls(sessionLog) == sessionCalls; }));
        if (loginManagerAsked) {
            QVERIFY(eventually([&] { return !recordedCalls(loginLog).isEmpty(); }));
        }
        QVERIFY(eventually([&] { return connectionsOfThisProcess(observer) == 0; }));
        if (!loginManagerAsked) {
            // Between the session manager's connection and a wrong one to the login manager
            // there would be a moment without either: a wrong request would show by now.
            QTest::qWait(300);
            QCOMPARE(connectionsOfThisProcess(observer), 0);
        }
        QCOMPARE(recordedCalls(sessionLog), sessionCalls);
        QCOMPARE(recordedCalls(loginLog).size(), loginManagerAsked ? 1 : 0);
        const QStringList lines = standardError.programLines();
        if (reported.isEmpty()) {
            QCOMPARE(lines, QStringList{});
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(reported), qPrintable(lines.first()));
            // What the request did next: asked the login manager, or nothing at all.
            if (loginManagerAsked) {
                QVERIFY2(lines.first().endsWith(u"; asking the login manager instead"),
                         qPrintable(lines.first()));
            } else {
                QCOMPARE(lines.first(), reported);
            }
        }
    }
};

int main(int argc, char** argv) {
    // Checked before anything touches D-Bus: neither bus may be the machine's own, where a
    // power-off request would switch the computer off.
    const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QString system = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (!tumblin::testing::isPrivateTestBusAddress(system) || session != system) {
        std::fprintf(stderr,
                     "power_off_fallback_test: refusing to run: the session and system buses "
                     "(\"%s\", \"%s\") must both be one private test bus; run it through "
                     "tests/private_bus.sh run --session -- ...\n",
                     qPrintable(session), qPrintable(system));
        return 2;
    }
    QCoreApplication app(argc, argv);
    PowerOffFallbackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "power_off_fallback_test.moc"
