// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a screen scaled by one and a half (QT_SCALE_FACTOR, set by the test's
// registration), as on a 144 DPI desktop.
#include "platform/local_time.hpp"
#include "platform/time_separator.hpp"
#include "tests/support/fake_shutdown_request.hpp"
#include "tests/support/main_window_parts.hpp"
#include "timer/shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "window/classic_look.hpp"
#include "window/fonts.hpp"
#include "window/guarded_application.hpp"
#include "window/main_window.hpp"

#include <QFontInfo>
#include <QTest>

namespace tumblin {

// The scale the test's registration sets.
constexpr double kScale = 1.5;

class ScaledWindowTest : public QObject {
    Q_OBJECT

private slots:
    void layoutKeepsItsProportionsToTheWindowFont();
};

void ScaledWindowTest::layoutKeepsItsProportionsToTheWindowFont() {
    QCOMPARE(qApp->devicePixelRatio(), kScale);
    testing::FakeShutdownRequest shutdown;
    ShutdownTimer timer(&localTimeOfDay, &timeSeparator, shutdown);
    MainWindow form(QStringLiteral("Tumblin"), timer);
    const MainWindowParts parts(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Positions and sizes stay those of the layout; Qt scales them to the screen.
    QCOMPARE(form.size(), QSize(clientSize().width, clientSize().height));
    const LayoutRect minutes = factsOf(ControlId::MinutesField).place;
    QCOMPARE(parts.minutesField->geometry(),
             QRect(minutes.left, minutes.top, minutes.width, minutes.height));

    // A bitmap strike would keep its size in screen pixels; the fonts are outlines that scale
    // with the layout, at the layout's character heights.
    const QFont windowFont = form.font();
    QVERIFY(QFontInfo(windowFont).family() != QStringLiteral("MS Sans Serif"));
    QCOMPARE(windowFont.pixelSize(), kWindowFont.characterHeight);
    const QFont switchBoxFont = parts.switchGroup->font();
    QVERIFY(QFontInfo(switchBoxFont).family() != QStringLiteral("MS Sans Serif"));
    QCOMPARE(switchBoxFont.pixelSize(), kSwitchGroupFont.characterHeight);
    QVERIFY(switchBoxFont.bold());
    QVERIFY(bitmapStrikeFor(switchBoxFont) == nullptr);

    // The labels' text stays about as wide as the layout made room for.
    QVERIFY(qAbs(parts.hoursLabel->width() - factsOf(ControlId::HoursLabel).place.width) <= 3);
    QVERIFY(qAbs(parts.minutesLabel->width() - factsOf(ControlId::MinutesLabel).place.width) <= 3);

    // On screen, the switch box's red caption is taller than the 12 pixels of the unscaled strike.
    const QImage window = form.grab().toImage();
    QCOMPARE(window.size(),
             QSize(qRound(clientSize().width * kScale), qRound(clientSize().height * kScale)));
    int top = -1;
    int bottom = -1;
    // The caption's row inside the box's frame, on screen.
    const LayoutRect box = factsOf(ControlId::SwitchGroup).place;
    const QRect captionRow(qRound((box.left + 8) * kScale), 0, qRound((box.width - 9) * kScale),
                           30);
    for (int y = captionRow.top(); y <= captionRow.bottom(); ++y) {
        for (int x = captionRow.left(); x <= captionRow.right(); ++x) {
            const QRgb pixel = window.pixel(x, y);
            if (qRed(pixel) >= 200 && qGreen(pixel) <= 60 && qBlue(pixel) <= 60) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    }
    QVERIFY2(top >= 0 && bottom - top + 1 >= 15,
             qPrintable(QStringLiteral("red rows %1 to %2").arg(top).arg(bottom)));
}

} // namespace tumblin

int main(int argc, char** argv) {
    tumblin::GuardedApplication app(argc, argv, QStringLiteral("Tumblin"));
    const tumblin::ClassicLook classicLook;
    tumblin::ScaledWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scaled_window_test.moc"
