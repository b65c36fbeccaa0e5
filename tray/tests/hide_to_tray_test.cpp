// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/hide_to_tray.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace tumblin;

// A main window with two fields, and the notification area's presence as the test sets it.
struct Fixture {
    explicit Fixture(HideToTray::Minimise minimise = HideToTray::Minimise::Reported)
        : hider{window, [this] { return areaPresent; }, nullptr, minimise} {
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

    // Opens a box that blocks the window, as the error box does, without waiting for it.
    QMessageBox& openModalBox() {
        box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Tumblin"),
                                            QStringLiteral("'x' is not a valid integer value."),
                                            QMessageBox::Ok, &window);
        box->setWindowModality(Qt::WindowModal);
        box->open();
        return *box;
    }

    bool areaPresent = true;
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    HideToTray hider;
    std::unique_ptr<QMessageBox> box;
};

// Counts the hide events of a widget.
struct HideCount : QObject {
    explicit HideCount(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Hide ? 1 : 0;
        return false;
    }
    int count = 0;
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

    // A host's activation is the one way back to the window where the notification area
    // reports no double clicks: it brings the window back shown, un-minimised and in front, also
    // where the shown flag says it is shown (started minimised, or minimised while no area was
    // there), and also a hidden one.
    void bringingBackWorksWhateverTheState() {
        Fixture started;
        started.window.showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(started.hider.shown());
        started.hider.bringBack();
        QVERIFY(started.window.isVisible());
        QVERIFY(!started.window.isMinimized());

        Fixture plain;
        plain.areaPresent = false;
        plain.showNormally();
        plain.minimise();
        QVERIFY(plain.hider.shown() && plain.window.isMinimized());
        plain.hider.bringBack();
        QVERIFY(!plain.window.isMinimized());

        Fixture hidden;
        hidden.showNormally();
        hidden.minimise();
        QVERIFY(hidden.window.isHidden());
        hidden.hider.bringBack();
        QVERIFY(hidden.hider.shown());
        QVERIFY(hidden.window.isVisible());
        QVERIFY(!hidden.window.isMinimized());
    }

    // Where the desktop does not report its minimise, a window the compositor put aside cannot
    // be told from one it shows but by whether it is active (and, natively on Wayland, exposed):
    // bringing back maps an inactive window anew (its focus kept), and leaves the active one and
    // one still exposed alone.
    void whereMinimiseGoesUnseenAnInactiveWindowIsMappedAnew() {
        struct Case {
            const char* what;
            HideToTray::Minimise minimise;
            bool active;
            bool mappedAnew;
        };
        const Case cases[] = {
            {"unseen, inactive", HideToTray::Minimise::Unseen, false, true},
            {"unseen, active", HideToTray::Minimise::Unseen, true, false},
            {"reported, inactive", HideToTray::Minimise::Reported, false, false},
            // Exposed: the compositor shows it, and it stays where it is.
            {"unexposed when aside, inactive", HideToTray::Minimise::UnseenButUnexposed, false,
             false},
        };
        for (const Case& c : cases) {
            Fixture f(c.minimise);
            f.showNormally();
            f.second->setFocus();
            QWidget other;
            if (!c.active) {
                other.show();
                other.activateWindow();
                QTRY_VERIFY2(other.isActiveWindow(), c.what);
            } else {
                QTRY_VERIFY2(f.window.isActiveWindow(), c.what);
            }
            HideCount hides(f.window);
            f.hider.bringBack();
            QCOMPARE(hides.count > 0, c.mappedAnew);
            QVERIFY2(f.window.isVisible() && !f.window.isMinimized(), c.what);
            QVERIFY2(f.hider.shown(), c.what);
            QCOMPARE(f.window.focusWidget(), f.second);
        }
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

    // While a box blocks the window, minimising leaves it a minimised window: hidden, it and its
    // box could be out of reach. Restoring then brings back both, whatever the desktop did to
    // the box, and the box has the input.
    void whileAModalBoxIsOpenMinimisingDoesNotHide() {
        Fixture f;
        f.showNormally();
        QMessageBox& box = f.openModalBox();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        f.minimise();
        QVERIFY(f.hider.shown());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.isMinimized());

        box.setWindowState(box.windowState() | Qt::WindowMinimized);
        QCoreApplication::processEvents();
        f.hider.restore();
        QVERIFY(!f.window.isMinimized());
        QVERIFY(f.window.isVisible());
        QVERIFY(!box.isMinimized());
        QVERIFY(box.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&box));

        // Once the box is gone, minimising hides again.
        box.accept();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        f.minimise();
        QVERIFY(!f.hider.shown());
        QVERIFY(f.window.isHidden());
    }

    // A box that opens while the window is hidden comes back with it.
    void restoringBringsBackTheBoxOfAHiddenWindow() {
        Fixture f;
        f.showNormally();
        f.minimise();
        QVERIFY(f.window.isHidden());
        QMessageBox& box = f.openModalBox();
        box.setWindowState(box.windowState() | Qt::WindowMinimized);
        QCoreApplication::processEvents();

        f.hider.restore();
        QVERIFY(f.hider.shown());
        QVERIFY(f.window.isVisible());
        QVERIFY(!f.window.isMinimized());
        QVERIFY(box.isVisible());
        QVERIFY(!box.isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(&box));
    }

    // The window brought back by other means than the icon (its taskbar entry) brings back the
    // box that blocks it, where the window manager left that minimised.
    void aWindowBroughtBackBringsItsMinimisedBoxWithIt() {
        Fixture f;
        f.showNormally();
        QMessageBox& box = f.openModalBox();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        f.minimise();
        box.setWindowState(box.windowState() | Qt::WindowMinimized);
        QCoreApplication::processEvents();

        f.window.showNormal();
        QCoreApplication::processEvents();
        QVERIFY(!box.isMinimized());
        QVERIFY(box.isVisible());
    }
};

QTEST_MAIN(HideToTrayTest)
#include "hide_to_tray_test.moc"
