// SPDX-License-Identifier: GPL-3.0-or-later
// The power-off request to the desktop's session manager, against the fake session manager
// (tests/fake_session_manager) impersonating each desktop on a private bus. Run through
// tests/private_bus.sh run --session, which makes one private bus both the session and the
// system bus.
#include "platform/linux/session_manager_power_off.hpp"
#include "platform/tests/fake_service.hpp"
#include "platform/tests/unix_listener.hpp"
#include "tests/support/system_bus_guard.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

using tumblin::testing::FakeService;
using tumblin::testing::UnixListener;

// The fake session manager of one desktop, on the session bus.
class FakeSessionManager : public FakeService {
public:
    // The two options that vary a row are `desktop`, which picks whom the fake impersonates, and
    // `reply`, how it answers; the tests here pass "ok", "error", "cancel" and "never". Calls are
    // read back from `logPath`, so it must be the file that recordedCalls() is given.
    FakeSessionManager(const QString& desktop, const QString& logPath, const QString& reply)
        : FakeService(QStringLiteral(TUMBLIN_FAKE_SESSION_MANAGER),
                      {QStringLiteral("--desktop"), desktop, QStringLiteral("--log"), logPath,
                       QStringLiteral("--reply"), reply}) {}
};

// One entry per non-empty line of the log, in file order. A log that cannot be opened reads as no
// calls, so a fake that wrote nothing shows up as a mismatch in the caller's comparison. Empty
// parts are skipped because a newline at the end would otherwise add an empty entry and spoil both
// the list comparisons and the count.
QStringList recordedCalls(const QString& logPath) {
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs each private slot as a test, once per row of its `_data` slot where it has one, and
// calls init() before every row. The rows share this one object, so whatever a row leaves in the
// directory is still there for the next.
class SessionManagerPowerOffTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString logPath_;
    std::string sessionBus_;

private slots:
    // A failed QVERIFY here makes Qt Test skip the row, so no test runs without a usable
    // directory.
    void init() {
        QVERIFY(dir_.isValid());
        logPath_ = dir_.filePath(QStringLiteral("session.log"));
        // The log's path is the same for every row; without the removal, calls of an earlier row
        // could be counted in the next. The result is ignored because before the first row there
        // is no file to remove.
        QFile::remove(logPath_);
        sessionBus_ = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();
    }

    void eachDesktopIsAskedItsOwnWay_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("errorName");
        // The whole log expected, in order: a call too many fails the row just as a missing one
        // does.
        QTest::addColumn<QStringList>("calls");

        const QString gnomeShutdown = QStringLiteral("org.gnome.SessionManager.Shutdown");
        const QString gnomeRequest = QStringLiteral("org.gnome.SessionManager.RequestShutdown");
        const QString kdeShutdown = QStringLiteral("org.kde.Shutdown.logoutAndShutdown");
        // Log lines carry the arguments after the method's name, so these rows check what was
        // passed as well as what was called.
        const QString kdeLogout = QStringLiteral("org.kde.KSMServerInterface.logout 0 2 2");
        const QString xfceShutdown = QStringLiteral("org.xfce.Session.Manager.Shutdown true");
        const QString lxqtPowerOff = QStringLiteral("org.lxqt.session.powerOff");
        const QString gnome = QStringLiteral("org.gnome.SessionManager");
        const QString failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

        // GNOME 3 and later have no RequestShutdown: their Shutdown() is asked next.
        QTest::newRow("gnome") << "gnome"
                               << "ok" << true << gnome << QString()
                               << QStringList{gnomeRequest, gnomeShutdown};
        // The error expected is that of Shutdown, the second call, not the unknown-method error
        // that the first one met.
        QTest::newRow("gnome refuses")
            << "gnome"
            << "error" << false << gnome << QStringLiteral("org.gnome.SessionManager.NotInRunning")
            << QStringList{gnomeRequest, gnomeShutdown};
        QTest::newRow("mate") << "mate"
                              << "ok" << true << gnome << QString() << QStringList{gnomeRequest};
        // Here RequestShutdown exists and refuses, and the list ends there: a refusal is final,
        // and only a missing method leads on to Shutdown.
        QTest::newRow("mate refuses")
            << "mate"
            << "error" << false << gnome << QStringLiteral("org.gnome.SessionManager.NotInRunning")
            << QStringList{gnomeRequest};
        QTest::newRow("plasma") << "kde"
                                << "ok" << true << QStringLiteral("org.kde.Shutdown") << QString()
                                << QStringList{kdeShutdown};
        // Likewise no logout call to ksmserver follows: the older way is for a bus without
        // org.kde.Shutdown, not for one where it refused.
        QTest::newRow("plasma refuses") << "kde"
                                        << "error" << false << QStringLiteral("org.kde.Shutdown")
                                        << failed << QStringList{kdeShutdown};
        // No org.kde.Shutdown on the bus, and none to be started: ksmserver's own logout.
        QTest::newRow("older plasma") << "kde-legacy"
                                      << "ok" << true << QStringLiteral("org.kde.ksmserver")
                                      << QString() << QStringList{kdeLogout};
        QTest::newRow("older plasma refuses")
            << "kde-legacy"
            << "error" << false << QStringLiteral("org.kde.ksmserver") << failed
            << QStringList{kdeLogout};
        QTest::newRow("xfce") << "xfce"
                              << "ok" << true << QStringLiteral("org.xfce.SessionManager")
                              << QString() << QStringList{xfceShutdown};
        QTest::newRow("xfce refuses")
            << "xfce"
            << "error" << false << QStringLiteral("org.xfce.SessionManager")
            << QStringLiteral("org.xfce.SessionManager.Error.Failed") << QStringList{xfceShutdown};
        QTest::newRow("lxqt") << "lxqt"
                              << "ok" << true << QStringLiteral("org.lxqt.session") << QString()
                              << QStringList{lxqtPowerOff};
        QTest::newRow("lxqt refuses") << "lxqt"
                                      << "error" << false << QStringLiteral("org.lxqt.session")
                                      << failed << QStringList{lxqtPowerOff};
    }
    void eachDesktopIsAskedItsOwnWay() {
        QFETCH(QString, desktop);
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        QFETCH(QString, service);
        QFETCH(QString, errorName);
        QFETCH(QStringList, calls);

        const FakeSessionManager fake(desktop, logPath_, reply);
        // The fake must be on the bus before the request goes out; otherwise the request could
        // find no session manager and return no outcome at all.
        QVERIFY(fake.ready());
        const auto now = tumblin::DbusClock::now();
        const std::optional<tumblin::PowerOffOutcome> outcome =
            tumblin::askSessionManagerToPowerOff(sessionBus_, now + 10s, now + 10s);
        // QVERIFY leaves the function on failure, so the outcome is dereferenced below only when
        // there is one.
        QVERIFY(outcome.has_value());
        QCOMPARE(outcome->accepted, accepted);
        QVERIFY(!outcome->cancelled);
        QCOMPARE(QString::fromStdString(outcome->service), service);
        // Accepted rows expect QString(), which compares equal to the empty string that an unset
        // error name converts to.
        QCOMPARE(QString::fromStdString(outcome->error.name), errorName);
        if (!accepted) {
            QVERIFY(!outcome->error.message.empty());
        }
        QCOMPARE(recordedCalls(logPath_), calls);
    }

    // gnome-session answers Shutdown() with GIO's "cancelled" error when the user presses
    // Cancel in its dialog: the user's decision, told apart from a refusal. Every refusal
    // (the rows above) leaves `cancelled` false.
    void cancelInGnomesDialogIsTheUsersDecision() {
        const FakeSessionManager fake(QStringLiteral("gnome"), logPath_, QStringLiteral("cancel"));
        QVERIFY(fake.ready());
        const auto now = tumblin::DbusClock::now();
        const std::optional<tumblin::PowerOffOutcome> outcome =
            tumblin::askSessionManagerToPowerOff(sessionBus_, now + 10s, now + 10s);
        QVERIFY(outcome.has_value());
        QVERIFY(!outcome->accepted);
        QVERIFY(outcome->cancelled);
        QCOMPARE(outcome->service, std::string("org.gnome.SessionManager"));
        QCOMPARE(outcome->error.name,
                 std::string("org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19"));
        QCOMPARE(recordedCalls(logPath_),
                 (QStringList{QStringLiteral("org.gnome.SessionManager.RequestShutdown"),
                              QStringLiteral("org.gnome.SessionManager.Shutdown")}));
    }

    // A session manager that takes the call and never answers holds the request only until
    // its deadline.
    void silentSessionManagerEndsAtTheDeadline_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<int>("calls");
        // RequestShutdown, unknown there, then Shutdown.
        QTest::newRow("gnome") << "gnome" << 2;
        QTest::newRow("xfce") << "xfce" << 1;
        QTest::newRow("lxqt") << "lxqt" << 1;
    }
    // The answer's deadline is set well before the connection's, 1.5 s against 10 s, so the time
    // taken shows which one ended the wait. At least 1400 ms proves that the request did wait,
    // with 100 ms of tolerance; under 5000 ms leaves room for a slow machine, yet would catch a
    // wait of 10 s.
    void silentSessionManagerEndsAtTheDeadline() {
        QFETCH(QString, desktop);
        QFETCH(int, calls);
        const FakeSessionManager fake(desktop, logPath_, QStringLiteral("never"));
        QVERIFY(fake.ready());
        QElapsedTimer timer;
        timer.start();
        const auto now = tumblin::DbusClock::now();
        const std::optional<tumblin::PowerOffOutcome> outcome =
            tumblin::askSessionManagerToPowerOff(sessionBus_, now + 10s, now + 1500ms);
        const qint64 elapsed = timer.elapsed();
        QVERIFY(outcome.has_value());
        QVERIFY(!outcome->accepted);
        // A manager that was reached but stayed silent gives an outcome with an error, unlike a
        // bus where none is found, which gives no outcome.
        QCOMPARE(outcome->error.name, std::string(DBUS_ERROR_NO_REPLY));
        QVERIFY2(elapsed >= 1400 && elapsed < 5000, qPrintable(QString::number(elapsed)));
        QCOMPARE(recordedCalls(logPath_).size(), calls);
    }

    // Nothing to ask: no session manager of any desktop on the bus, no session bus at all, or
    // one that never speaks (which costs its deadline and no more).
    void withoutSessionManagerNothingIsAsked_data() {
        QTest::addColumn<QString>("bus");
        QTest::newRow("bus without one") << "session";
        QTest::newRow("no bus") << "missing";
        QTest::newRow("no address") << "empty";
        QTest::newRow("hung bus") << "silent";
    }
    void withoutSessionManagerNothingIsAsked() {
        QFETCH(QString, bus);
        const QString socketPath = dir_.filePath(QStringLiteral("bus-socket"));
        // Made for every row, though only "silent" connects to it. It must outlive the request, so
        // that the connection is held rather than refused.
        const UnixListener silent(socketPath.toStdString(), 16);
        QVERIFY(silent.listening());
        // "session" matches none of the branches below and keeps the private bus, on which this
        // test starts no fake.
        std::string address = sessionBus_;
        if (bus == u"missing") {
            address = "unix:path=" + dir_.filePath(QStringLiteral("no-bus")).toStdString();
        } else if (bus == u"empty") {
            address.clear();
        } else if (bus == u"silent") {
            address = "unix:path=" + socketPath.toStdString();
        }
        QElapsedTimer timer;
        timer.start();
        const auto now = tumblin::DbusClock::now();
        // The deadlines are the other way round from the silent manager's test: connecting gets 1
        // s and the answer 10 s. A hung bus must use up the first, so the limit of 4000 ms allows
        // 3 s of delay and still fails if the second were waited for.
        const std::optional<tumblin::PowerOffOutcome> outcome =
            tumblin::askSessionManagerToPowerOff(address, now + 1s, now + 10s);
        // No outcome, rather than a failed one: powerOffInTurn's session step uses the same
        // distinction, where an empty optional hands over to the login manager with nothing
        // reported.
        QVERIFY(!outcome.has_value());
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    }
};

// Written out instead of using QTEST_MAIN, so that the check comes before the application object
// and the tests.
int main(int argc, char** argv) {
    // Checked before anything touches D-Bus: the session bus must be the private test bus,
    // or a session manager of the machine's own desktop would end the session.
    const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QString system = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    // Only the system bus's address is examined; the session bus is covered by having to equal it.
    // A private system bus beside a desktop's own session bus is therefore refused.
    if (!tumblin::testing::isPrivateTestBusAddress(system) || session != system) {
        std::fprintf(stderr,
                     "session_manager_power_off_test: refusing to run: the session and system "
                     "buses (\"%s\", \"%s\") must both be a private test bus; run it through "
                     "tests/private_bus.sh run --session -- ...\n",
                     qPrintable(session), qPrintable(system));
        return 2;
    }
    QCoreApplication app(argc, argv);
    SessionManagerPowerOffTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "session_manager_power_off_test.moc"
