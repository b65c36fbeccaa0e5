// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology is told of the window's controls, read through Qt's accessibility
// interfaces, as its AT-SPI bridge reads them. Runs on the offscreen platform, which has no
// accessibility bridge: no client listens here.

#include "platform/local_time.hpp"
#include "platform/time_separator.hpp"
#include "tests/support/fake_shutdown_request.hpp"
#include "tests/support/main_window_parts.hpp"
#include "timer/shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "window/clock_panel.hpp"
#include "window/main_window.hpp"
#include "window/power_switch.hpp"

#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <QVBoxLayout>
#include <memory>
#include <string_view>
#include <vector>

namespace tumblin {

namespace {

QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QAccessibleInterface* accessibleOf(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    Q_ASSERT(accessible != nullptr);
    return accessible;
}

QString nameOf(QObject* object) {
    return accessibleOf(object)->text(QAccessible::Name);
}

TimeOfDay at(int hour, int minute, int second) {
    return {hour, minute, second, 0};
}

TimeOfDay at(const QTime& time) {
    return at(time.hour(), time.minute(), time.second());
}

// A field with the focus and the switch in its captioned group box, shown.
struct SwitchWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QGroupBox* box = new QGroupBox(QStringLiteral("Включить"), &window);
    PowerSwitch* powerSwitch = new PowerSwitch(box);

    SwitchWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(box);
        powerSwitch->setGeometry(7, 21, 90, 92);
        box->setMinimumSize(105, 121);
        window.show();
        window.activateWindow();
        field->setFocus();
    }
};

// A clock panel in a window, shown, showing the face of a timer on a clock that the test sets.
struct ClockWindow {
    std::shared_ptr<TimeOfDay> now;
    std::shared_ptr<std::string> separator = std::make_shared<std::string>(":");
    testing::FakeShutdownRequest shutdown;
    ShutdownTimer timer;
    QWidget window;
    ClockPanel* panel = new ClockPanel(&window);

    explicit ClockWindow(const TimeOfDay& start)
        : now(std::make_shared<TimeOfDay>(start)),
          timer([clock = now] { return *clock; }, [text = separator] { return *text; }, shutdown) {
        panel->showFaceOf(timer);
        panel->setGeometry(0, 8, 225, 57);
        window.resize(225, 65);
        window.show();
    }

    // One tick of the timer, drawn on the panel, as the main window runs it.
    void tick() {
        timer.tick([this](FaceRedraw redraw) { panel->redraw(redraw); });
    }
};

} // namespace

class AccessibleControlsTest : public QObject {
    Q_OBJECT
private slots:
    void switchIsAToggleButtonNamedByItsCaption() {
        SwitchWindow w;
        QAccessibleInterface* accessible = accessibleOf(w.powerSwitch);
        // With no AT-SPI bridge to read it as a toggle button (the offscreen platform has none),
        // the nearest of Qt's own roles: the desktop test reads the toggle button on AT-SPI.
        QCOMPARE(accessible->role(), QAccessible::CheckBox);
        QVERIFY(accessible->state().checkable);
        QVERIFY(!accessible->state().checked);
        QVERIFY(accessible->state().focusable);
        QCOMPARE(nameOf(w.powerSwitch), QStringLiteral("Включить"));

        w.powerSwitch->setStateOn(true);
        QVERIFY(accessible->state().checked);
        w.box->setTitle(QStringLiteral("Выключить"));
        QCOMPARE(nameOf(w.powerSwitch), QStringLiteral("Выключить"));
        w.powerSwitch->setStateOn(false);
        QVERIFY(!accessible->state().checked);
    }

    void switchActionFlipsItLikeAClick_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("press") << QAccessibleActionInterface::pressAction();
        QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
    }

    void switchActionFlipsItLikeAClick() {
        QFETCH(QString, action);
        SwitchWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(w.field->hasFocus());
        QSignalSpy on(w.powerSwitch, &PowerSwitch::switchedOn);
        QSignalSpy off(w.powerSwitch, &PowerSwitch::switchedOff);
        QAccessibleActionInterface* actions = accessibleOf(w.powerSwitch)->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(action));
        QCOMPARE(actions->keyBindingsForAction(action), QStringList{QStringLiteral("Ctrl+Alt+Z")});

        // The client's call returns before the switch turns: a handler may open the modal error
        // box, and the screen reader must not wait for the user to dismiss it.
        actions->doAction(action);
        QCOMPARE(on.count(), 0);
        QTRY_COMPARE(on.count(), 1);
        QVERIFY(w.powerSwitch->stateOn());
        QVERIFY(w.powerSwitch->hasFocus());

        actions->doAction(action);
        QTRY_COMPARE(off.count(), 1);
        QVERIFY(!w.powerSwitch->stateOn());
        QCOMPARE(on.count(), 1);
    }

    void clockIsALabelOfTheShownMinute_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("name");
        QTest::newRow("morning") << QTime(7, 5, 9) << ":"
                                 << "07:05";
        QTest::newRow("evening, last second of a minute") << QTime(19, 5, 59) << ":"
                                                          << "19:05";
        QTest::newRow("midnight") << QTime(0, 0, 0) << ":"
                                  << "00:00";
        QTest::newRow("full stop as separator") << QTime(19, 5, 9) << "."
                                                << "19.05";
    }

    void clockIsALabelOfTheShownMinute() {
        QFETCH(QTime, time);
        QFETCH(QString, separator);
        QFETCH(QString, name);
        ClockWindow w(at(time));
        *w.separator = separator.toStdString();
        // The regional settings changed: the panel takes the new separator.
        QEvent localeChange(QEvent::LocaleChange);
        QCoreApplication::sendEvent(w.panel, &localeChange);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCoreApplication::processEvents();
        QAccessibleInterface* accessible = accessibleOf(w.panel);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QVERIFY(accessible->state().readOnly);
        QCOMPARE(nameOf(w.panel), name);
    }

    // The name is what the face shows, not the clock: it changes with the tick that draws the
    // new minute.
    void clockNameFollowsTheFace() {
        ClockWindow w(at(10, 15, 30));
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCoreApplication::processEvents();
        QCOMPARE(nameOf(w.panel), QStringLiteral("10:15"));

        *w.now = at(10, 16, 0);
        QCOMPARE(nameOf(w.panel), QStringLiteral("10:15"));
        w.tick();
        QCOMPARE(nameOf(w.panel), QStringLiteral("10:16"));

        *w.now = at(11, 0, 1);
        w.tick();
        QCOMPARE(nameOf(w.panel), QStringLiteral("11:00"));
    }

    // The window and its four controls that a screen reader names.
    void mainWindowNamesItsControls() {
        testing::FakeShutdownRequest shutdown;
        ShutdownTimer timer(&localTimeOfDay, &timeSeparator, shutdown);
        MainWindow form(QStringLiteral("Tumblin"), timer);
        const MainWindowParts parts(form);
        form.setTicking(false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();

        struct Expected {
            QWidget* control;
            QAccessible::Role role;
            QString name;
        };
        const std::vector<Expected> controls{
            // A window with its caption (a frame on AT-SPI), not Qt's nameless client area.
            {&form, QAccessible::Window, fromUtf8(kWindowCaption)},
            {parts.hoursField, QAccessible::EditableText,
             fromUtf8(factsOf(ControlId::HoursLabel).caption)},
            {parts.minutesField, QAccessible::EditableText,
             fromUtf8(factsOf(ControlId::MinutesLabel).caption)},
            {parts.powerSwitch, QAccessible::CheckBox, fromUtf8(kCaptionWhileDisarmed)},
            {parts.clockPanel, QAccessible::StaticText, parts.clockPanel->shownHourAndMinute()},
        };
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))
                    .match(parts.clockPanel->shownHourAndMinute())
                    .hasMatch());
        for (const Expected& expected : controls) {
            QAccessibleInterface* accessible = accessibleOf(expected.control);
            QCOMPARE(accessible->role(), expected.role);
            QCOMPARE(accessible->text(QAccessible::Name), expected.name);
        }
    }
};

} // namespace tumblin

QTEST_MAIN(tumblin::AccessibleControlsTest)

#include "accessible_controls_test.moc"
