#include "hide_to_tray.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace tumblin;

// A main window with two fields, and the notification area's presence as the test sets it.
struct Fixture {
    Fixture() {
        window.setGeometry(192, 107, 200, 80);
        first->setGeometry(10, 10, 60, 20);
        second->setGeometry(100, 10, 60, 20);
    }

    void showNormally() {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void minimise() {
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        QCoreApplication::processEvents();
    }

    bool areaPresent = true;
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    HideToTray hider{window, [this] { return areaPresent; }};
};

class HideToTrayTest : public QObject {
    Q_OBJECT
private slots:
    void minimisingHidesTheWindow() {
        Fixture f;
        f.showNormally();
        f.minimise();
        QVERIFY(!f.hider.shown());
        QVERIFY(f.window.isHidden());
    }

    void restoringShowsItWhereItWas() {
        Fixture f;
        f.showNormally();
        f.second->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.second);
        const QPoint position = f.window.pos();
        f.minimise();
        QVERIFY(f.window.isHidden());

        f.hider.restore();
        QVERIFY(f.hider.shown());
        QVERIFY(f.window.isVisible());
        QVERIFY(!f.window.isMinimized());
        QCOMPARE(f.window.pos(), position);
        // The window keeps the control that had the focus; activation hands the focus back to
        // it (on a real display: the desktop tests).
        QCOMPARE(f.window.focusWidget(), f.second);
    }

    void restoringAShownWindowDoesNothing() {
        Fixture f;
        f.showNormally();
        f.hider.restore();
        QVERIFY(f.hider.shown());
        QVERIFY(f.window.isVisible());
        // Nor does it bring back a window the user minimised while nothing could show the icon.
        f.areaPresent = false;
        f.minimise();
        f.hider.restore();
        QVERIFY(f.window.isMinimized());
    }

    // With no notification area the window could never come back: a plain minimise.
    void withoutANotificationAreaMinimisingOnlyMinimises() {
        Fixture f;
        f.areaPresent = false;
        f.showNormally();
        f.minimise();
        QVERIFY(f.hider.shown());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.isMinimized());

        // Once an area appears, the next minimise hides as usual.
        f.window.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.areaPresent = true;
        f.minimise();
        QVERIFY(f.window.isHidden());
    }

    // Started minimised, the window is a minimised window with its taskbar entry, not hidden:
    // that minimise is the launcher's, not the user's. Once shown, minimising hides it.
    void aWindowStartedMinimisedIsNotHidden() {
        Fixture f;
        f.window.showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(f.hider.shown());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.isMinimized());
        f.hider.restore();
        QVERIFY(f.window.isMinimized());

        f.window.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.minimise();
        QVERIFY(!f.hider.shown());
        QVERIFY(f.window.isHidden());
    }
};

QTEST_MAIN(HideToTrayTest)
#include "hide_to_tray_test.moc"
