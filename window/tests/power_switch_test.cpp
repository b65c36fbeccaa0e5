// SPDX-License-Identifier: GPL-3.0-or-later
// The power switch as the user meets it: what it shows, pixel by pixel, and how it answers the
// mouse and the keyboard. Runs on the offscreen platform.

#include "tests/support/paint_recorder.hpp"
#include "window/power_switch.hpp"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

using tumblin::PowerSwitch;

namespace {

// A classic button face, unlike any colour of the pictures, so that a pixel showing the
// background cannot be mistaken for one of the picture's own.
const QColor kBackground(212, 208, 200);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kMagenta(255, 0, 255);

// The switch's laid-out size and the pictures' size; the picture is centred in the switch.
constexpr QSize kSwitchSize(90, 92);
constexpr QSize kGlyphSize(32, 48);
constexpr QPoint kGlyphOrigin((kSwitchSize.width() - kGlyphSize.width()) / 2,
                              (kSwitchSize.height() - kGlyphSize.height()) / 2);
const QRect kGlyphArea(kGlyphOrigin, kGlyphSize);

// Regions of the pictures, in picture coordinates.
const QRect kBezel(QPoint(4, 4), QPoint(27, 42));
// The tilted half's ridge juts out to the left of the bezel over these rows.
const QRect kRidgeTipOff(QPoint(2, 31), QPoint(3, 33));
const QRect kRidgeTipOn(QPoint(2, 13), QPoint(3, 15));
const QRect kLitLamp(QPoint(11, 29), QPoint(17, 32));

QString colourName(QRgb pixel) {
    return QColor(pixel).name();
}

QColor inverted(const QColor& colour) {
    return {255 - colour.red(), 255 - colour.green(), 255 - colour.blue()};
}

// Records the key presses that reach a widget, leaving out the modifier keys themselves.
class KeyRecorder : public QObject {
public:
    std::vector<int> keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
                key != Qt::Key_Meta) {
                keys.push_back(key);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The top-level window: it takes every key and mouse event that its children leave, so that
// none goes unhandled, and counts the mouse presses that the switch let through.
class HostWindow : public QWidget {
public:
    int mousePressesReached = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
    void mousePressEvent(QMouseEvent* event) override {
        ++mousePressesReached;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

// The switch placed as in the main window: in a group box beside a text field that holds the
// focus at first.
struct Host {
    HostWindow window;
    QLineEdit* field = nullptr;
    QGroupBox* box = nullptr;
    PowerSwitch* powerSwitch = nullptr;
    // "on"/"off" per event raised, with the state that the handler sees.
    QStringList events;

    Host() {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kBackground);
        window.setPalette(palette);
        window.setGeometry(192, 107, 337, 121);
        field = new QLineEdit(QStringLiteral("00"), &window);
        field->setGeometry(64, 88, 41, 21);
        box = new QGroupBox(QStringLiteral("Box"), &window);
        box->setGeometry(232, 0, 105, 121);
        powerSwitch = new PowerSwitch(box);
        powerSwitch->setGeometry(QRect(QPoint(7, 21), kSwitchSize));
        QObject::connect(powerSwitch, &PowerSwitch::switchedOn, [this] {
            events << (powerSwitch->stateOn() ? QStringLiteral("on") : QStringLiteral("on?"));
        });
        QObject::connect(powerSwitch, &PowerSwitch::switchedOff, [this] {
            events << (powerSwitch->stateOn() ? QStringLiteral("off?") : QStringLiteral("off"));
        });
    }

    [[nodiscard]] bool showAndActivate() {
        window.show();
        if (!QTest::qWaitForWindowActive(&window)) {
            return false;
        }
        field->setFocus(Qt::OtherFocusReason);
        return field->hasFocus();
    }

    [[nodiscard]] QImage rendered() const { return powerSwitch->grab().toImage(); }

    // Lets all pending repaints happen: once a fresh repaint of the text field has been done,
    // every update requested before it has been painted too.
    [[nodiscard]] bool settle() {
        tumblin::testing::PaintRecorder fieldPaints;
        field->installEventFilter(&fieldPaints);
        field->update();
        const bool done = QTest::qWaitFor([&] { return fieldPaints.paints() > 0; });
        field->removeEventFilter(&fieldPaints);
        return done;
    }
};

// Every pixel of the switch outside the picture's bezel: the background, except the black tip
// of the ridge where it juts out.
void checkOutsideBezel(const QImage& image, const QRect& ridgeTip) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint inGlyph = QPoint(x, y) - kGlyphOrigin;
            if (kBezel.contains(inGlyph)) {
                continue;
            }
            const QColor expected = ridgeTip.contains(inGlyph) ? kBlack : kBackground;
            if (image.pixel(x, y) != expected.rgb()) {
                QFAIL(qPrintable(QStringLiteral("widget pixel (%1, %2), picture (%3, %4): %5, "
                                                "expected %6")
                                     .arg(x)
                                     .arg(y)
                                     .arg(inGlyph.x())
                                     .arg(inGlyph.y())
                                     .arg(colourName(image.pixel(x, y)), expected.name())));
            }
        }
    }
}

// The outermost pixels of the picture's area, walked once around.
std::vector<QPoint> glyphPerimeter() {
    std::vector<QPoint> walk;
    const QRect r = kGlyphArea;
    for (int x = r.left(); x < r.right(); ++x) {
        walk.emplace_back(x, r.top());
    }
    for (int y = r.top(); y < r.bottom(); ++y) {
        walk.emplace_back(r.right(), y);
    }
    for (int x = r.right(); x > r.left(); --x) {
        walk.emplace_back(x, r.bottom());
    }
    for (int y = r.bottom(); y > r.top(); --y) {
        walk.emplace_back(r.left(), y);
    }
    return walk;
}

enum class Action { FocusIn, FocusOut, Toggle, WriteSameValue, WriteOtherValue };
enum class Trigger { LeftPress, ToggleKey, ToggleCall };

QMouseEvent mouseEvent(QEvent::Type type, Qt::MouseButton button, QPoint at, QWidget* widget) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    return {type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier};
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Trigger)

class PowerSwitchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Host> host;

private slots:
    void init() {
        host = std::make_unique<Host>();
        QVERIFY(host->showAndActivate());
    }
    void cleanup() { host.reset(); }

    void picturePixels_data();
    void picturePixels();
    void outsideTheBezel_data();
    void outsideTheBezel();
    void bezel_data();
    void bezel();
    void unlitLampIsAParallelogram();
    void litLampIsTheRedRectangle();
    void focusRectangle_data();
    void focusRectangle();
    void repaintRequests_data();
    void repaintRequests();
    void keys_data();
    void keys();
    void toggleKeyWinsOverAWindowShortcut_data();
    void toggleKeyWinsOverAWindowShortcut();
    void autoRepeatTogglesAgain();
    void mouseButtons_data();
    void mouseButtons();
    void doubleClickTogglesTwice();
    void setStateOn_data();
    void setStateOn();
    void throwingHandlerLeavesTheNewState_data();
    void throwingHandlerLeavesTheNewState();
    void leftPressTakesTheFocus();
    void tabReachesTheSwitch();
};

// Pixels named by the pictures' description, in picture coordinates.
void PowerSwitchTest::picturePixels_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");

    for (const bool on : {false, true}) {
        const char* state = on ? "on" : "off";
        const auto row = [&](const char* what, QPoint at, const QColor& expected) {
            QTest::addRow("%s: %s (%d,%d)", state, what, at.x(), at.y()) << on << at << expected;
        };
        row("transparent corner", {0, 0}, kBackground);
        row("transparent bottom-left", {0, 47}, kBackground);
        row("transparent bottom-right", {31, 47}, kBackground);
        row("transparent right margin", {30, 20}, kBackground);
        row("outline top-left", {4, 4}, kBlack);
        row("outline bottom-right", {27, 42}, kBlack);
        row("ring top", {15, 5}, kWhite);
        row("ring right", {26, 30}, kWhite);
        row("frame top, first row", {15, 6}, kBlack);
        row("frame top, second row", {15, 7}, kBlack);
        row("frame left", {6, 20}, kBlack);
        row("frame right", {25, 20}, kBlack);
        row("frame bottom", {15, 40}, kBlack);
        row("shadow along the right of the well", {24, 10}, kGrey);
        row("shadow along the right of the well", {24, 35}, kGrey);
        row("ridge tip at column 2", {2, on ? 13 : 31}, kBlack);
        row("ridge tip at column 2", {2, on ? 14 : 32}, kBlack);
        row("ridge tip at column 2", {2, on ? 15 : 33}, kBlack);
        row("above the ridge tip", {2, on ? 12 : 30}, kBackground);
        row("below the ridge tip", {2, on ? 16 : 34}, kBackground);
        row("left of the ridge tip", {1, on ? 14 : 32}, kBackground);
        row("no tip on the other half", {2, on ? 32 : 14}, kBackground);
        row("ridge across the rocker", {10, on ? 14 : 32}, kBlack);
        row("ridge across the rocker", {18, on ? 14 : 32}, kBlack);
        row("shadow 6 wide beside the ridge", {19, on ? 14 : 32}, kGrey);
    }
    const auto off = [](const char* what, QPoint at, const QColor& expected) {
        QTest::addRow("off: %s (%d,%d)", what, at.x(), at.y()) << false << at << expected;
    };
    off("frame bottom, upper row", {15, 39}, kBlack);
    off("flat upper half", {10, 12}, kWhite);
    off("flat upper half", {15, 20}, kWhite);
    off("line across the upper half", {8, 22}, kBlack);
    off("line across the upper half", {20, 22}, kBlack);
    off("shadow 2 wide at the top", {23, 10}, kGrey);
    off("shadow 2 wide at the top", {22, 10}, kWhite);
    const auto on = [](const char* what, QPoint at, const QColor& expected) {
        QTest::addRow("on: %s (%d,%d)", what, at.x(), at.y()) << true << at << expected;
    };
    on("flat lower half", {8, 25}, kWhite);
    on("flat lower half", {20, 36}, kWhite);
    on("shadow 2 wide on the flat half", {23, 30}, kGrey);
    on("shadow 2 wide on the flat half", {22, 30}, kWhite);
    on("lamp", {11, 29}, kRed);
    on("lamp", {17, 32}, kRed);
    on("lamp outline", {10, 30}, kBlack);
    on("lamp outline", {18, 31}, kBlack);
    on("lamp outline", {14, 28}, kBlack);
    on("lamp outline", {14, 33}, kBlack);
    on("grey band at the bottom of the well", {8, 38}, kGrey);
    on("grey band at the bottom of the well", {15, 39}, kGrey);
    on("grey band at the bottom of the well", {22, 39}, kGrey);
}

void PowerSwitchTest::picturePixels() {
    QFETCH(bool, on);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);

    host->powerSwitch->setStateOn(on);
    const QImage image = host->rendered();
    QCOMPARE(colourName(image.pixel(kGlyphOrigin + at)), expected.name());
}

void PowerSwitchTest::outsideTheBezel_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("focused");
    QTest::newRow("off") << false << false;
    QTest::newRow("on") << true << false;
    QTest::newRow("off, focused") << false << true;
    QTest::newRow("on, focused") << true << true;
}

// The whole area around the bezel shows the background; the transparent colour never shows,
// and nothing but the pictures' own colours, the background and the inverted background appear.
void PowerSwitchTest::outsideTheBezel() {
    QFETCH(bool, on);
    QFETCH(bool, focused);

    host->powerSwitch->setStateOn(on);
    if (focused) {
        host->powerSwitch->setFocus(Qt::TabFocusReason);
        QVERIFY(host->powerSwitch->hasFocus());
    }
    const QImage image = host->rendered();
    QCOMPARE(image.size(), kSwitchSize);
    if (!focused) {
        checkOutsideBezel(image, on ? kRidgeTipOn : kRidgeTipOff);
    }
    std::vector<QRgb> allowed{kBackground.rgb(), kBlack.rgb(), kWhite.rgb(), kGrey.rgb()};
    if (on) {
        allowed.push_back(kRed.rgb());
    }
    if (focused) {
        for (const QRgb colour : std::vector(allowed)) {
            allowed.push_back(inverted(QColor(colour)).rgb());
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY2(pixel != kMagenta.rgb(),
                     qPrintable(QStringLiteral("magenta at (%1, %2)").arg(x).arg(y)));
            QVERIFY2(
                std::find(allowed.begin(), allowed.end(), pixel) != allowed.end(),
                qPrintable(QStringLiteral("%1 at (%2, %3)").arg(colourName(pixel)).arg(x).arg(y)));
        }
    }
}

void PowerSwitchTest::bezel_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

// The bezel's rings, all the way round: black outline, white ring, black frame two rows thick at
// the top and one column thick at the sides. Only the ridge crosses the ring at the left.
void PowerSwitchTest::bezel() {
    QFETCH(bool, on);

    host->powerSwitch->setStateOn(on);
    const QImage image = host->rendered();
    const QRect ridgeRows = on ? kRidgeTipOn : kRidgeTipOff;
    const auto at = [&](int x, int y) {
        return colourName(image.pixel(kGlyphOrigin + QPoint(x, y)));
    };
    for (int x = 4; x <= 27; ++x) {
        QCOMPARE(at(x, 4), kBlack.name());
        QCOMPARE(at(x, 42), kBlack.name());
    }
    for (int y = 4; y <= 42; ++y) {
        QCOMPARE(at(4, y), kBlack.name());
        QCOMPARE(at(27, y), kBlack.name());
    }
    for (int x = 5; x <= 26; ++x) {
        QCOMPARE(at(x, 5), kWhite.name());
        QCOMPARE(at(x, 41), kWhite.name());
    }
    for (int y = 5; y <= 41; ++y) {
        const bool crossedByRidge = y >= ridgeRows.top() && y <= ridgeRows.bottom();
        QCOMPARE(at(5, y), crossedByRidge ? kBlack.name() : kWhite.name());
        QCOMPARE(at(26, y), kWhite.name());
    }
    for (int x = 6; x <= 25; ++x) {
        QCOMPARE(at(x, 6), kBlack.name());
        QCOMPARE(at(x, 7), kBlack.name());
        QCOMPARE(at(x, 40), kBlack.name());
    }
    for (int y = 6; y <= 40; ++y) {
        QCOMPARE(at(6, y), kBlack.name());
        QCOMPARE(at(25, y), kBlack.name());
    }
}

// The unlit lamp on the slanted face: a black-outlined white window, top and bottom edges of
// the same length, about 9, shifted against each other.
void PowerSwitchTest::unlitLampIsAParallelogram() {
    const QImage image = host->rendered();
    struct Run {
        int first = -1;
        int last = -1;
        int blacks = 0;
    };
    const auto blacksInRow = [&](int y) {
        Run run;
        for (int x = 7; x <= 18 + 4; ++x) {
            if (image.pixel(kGlyphOrigin + QPoint(x, y)) == kBlack.rgb()) {
                run.first = run.first < 0 ? x : run.first;
                run.last = x;
                ++run.blacks;
            }
        }
        return run;
    };
    const Run top = blacksInRow(25);
    const Run bottom = blacksInRow(29);
    QCOMPARE(top.blacks, top.last - top.first + 1);
    QCOMPARE(bottom.blacks, bottom.last - bottom.first + 1);
    QCOMPARE(top.blacks, bottom.blacks);
    QVERIFY(top.blacks >= 8 && top.blacks <= 10);
    QVERIFY(top.first != bottom.first);
    for (int y = 26; y <= 28; ++y) {
        const Run side = blacksInRow(y);
        QCOMPARE(side.blacks, 2);
        QCOMPARE(side.last - side.first + 1, top.blacks);
        for (int x = side.first + 1; x < side.last; ++x) {
            QCOMPARE(colourName(image.pixel(kGlyphOrigin + QPoint(x, y))), kWhite.name());
        }
    }
}

// The lit lamp: exactly the 7 x 4 red rectangle, in a black outline.
void PowerSwitchTest::litLampIsTheRedRectangle() {
    host->powerSwitch->setStateOn(true);
    const QImage image = host->rendered();
    QRegion red;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kRed.rgb()) {
                red += QRect(x, y, 1, 1);
            }
        }
    }
    QCOMPARE(red, QRegion(kLitLamp.translated(kGlyphOrigin)));
    const QRect outline = kLitLamp.adjusted(-1, -1, 1, 1);
    for (int x = outline.left(); x <= outline.right(); ++x) {
        QCOMPARE(colourName(image.pixel(kGlyphOrigin + QPoint(x, outline.top()))), kBlack.name());
        QCOMPARE(colourName(image.pixel(kGlyphOrigin + QPoint(x, outline.bottom()))),
                 kBlack.name());
    }
    for (int y = outline.top(); y <= outline.bottom(); ++y) {
        QCOMPARE(colourName(image.pixel(kGlyphOrigin + QPoint(outline.left(), y))), kBlack.name());
        QCOMPARE(colourName(image.pixel(kGlyphOrigin + QPoint(outline.right(), y))), kBlack.name());
    }
}

void PowerSwitchTest::focusRectangle_data() {
    bezel_data();
}

// While focused, every other pixel along the picture's outermost pixels is inverted and nothing
// else changes; without the focus the picture is as before.
void PowerSwitchTest::focusRectangle() {
    QFETCH(bool, on);

    host->powerSwitch->setStateOn(on);
    const QImage unfocused = host->rendered();
    host->powerSwitch->setFocus(Qt::TabFocusReason);
    QVERIFY(host->powerSwitch->hasFocus());
    const QImage focused = host->rendered();

    const std::vector<QPoint> perimeter = glyphPerimeter();
    QCOMPARE(perimeter.front(), QPoint(29, 22));
    QVERIFY(std::find(perimeter.begin(), perimeter.end(), QPoint(60, 69)) != perimeter.end());
    std::vector<bool> invertedAlongPerimeter;
    for (const QPoint& p : perimeter) {
        const QColor before(unfocused.pixel(p));
        const QColor after(focused.pixel(p));
        QVERIFY2(after == before || after == inverted(before),
                 qPrintable(QStringLiteral("(%1, %2): %3 became %4")
                                .arg(p.x())
                                .arg(p.y())
                                .arg(before.name(), after.name())));
        invertedAlongPerimeter.push_back(after != before);
    }
    // Dotted: inverted and untouched pixels alternate all the way round.
    for (std::size_t i = 0; i < invertedAlongPerimeter.size(); ++i) {
        const bool next = invertedAlongPerimeter[(i + 1) % invertedAlongPerimeter.size()];
        QVERIFY2(invertedAlongPerimeter[i] != next,
                 qPrintable(QStringLiteral("not dotted at (%1, %2)")
                                .arg(perimeter[i].x())
                                .arg(perimeter[i].y())));
    }
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QPoint p(x, y);
            if (std::find(perimeter.begin(), perimeter.end(), p) == perimeter.end()) {
                QCOMPARE(colourName(focused.pixel(p)), colourName(unfocused.pixel(p)));
            }
        }
    }

    host->field->setFocus(Qt::TabFocusReason);
    QVERIFY(!host->powerSwitch->hasFocus());
    QCOMPARE(host->rendered(), unfocused);
}

void PowerSwitchTest::repaintRequests_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("repaints");
    QTest::newRow("focus in") << Action::FocusIn << true;
    QTest::newRow("focus out") << Action::FocusOut << true;
    QTest::newRow("toggle") << Action::Toggle << true;
    QTest::newRow("write the other value") << Action::WriteOtherValue << true;
    QTest::newRow("write the same value") << Action::WriteSameValue << false;
}

// What the screen shows follows the state and the focus: each change asks for the picture's
// area to be painted again, and writing the current value asks for nothing.
void PowerSwitchTest::repaintRequests() {
    QFETCH(Action, action);
    QFETCH(bool, repaints);

    if (action == Action::FocusOut) {
        host->powerSwitch->setFocus(Qt::TabFocusReason);
    }
    QVERIFY(host->settle());
    tumblin::testing::PaintRecorder recorder;
    host->powerSwitch->installEventFilter(&recorder);
    switch (action) {
    case Action::FocusIn:
        host->powerSwitch->setFocus(Qt::TabFocusReason);
        break;
    case Action::FocusOut:
        host->field->setFocus(Qt::TabFocusReason);
        break;
    case Action::Toggle:
        host->powerSwitch->toggle();
        break;
    case Action::WriteSameValue:
        host->powerSwitch->setStateOn(false);
        break;
    case Action::WriteOtherValue:
        host->powerSwitch->setStateOn(true);
        break;
    }
    QVERIFY(host->settle());
    host->powerSwitch->removeEventFilter(&recorder);
    if (repaints) {
        QVERIFY((QRegion(kGlyphArea) - recorder.painted()).isEmpty());
    } else {
        QCOMPARE(recorder.paints(), 0);
    }
}

void PowerSwitchTest::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("switchFocused");
    QTest::addColumn<bool>("toggles");

    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("Ctrl+Alt+Z") << int(Qt::Key_Z) << ctrlAlt << true << true;
    QTest::newRow("Ctrl+Alt+Z, keypad flag set")
        << int(Qt::Key_Z) << (ctrlAlt | Qt::KeypadModifier) << true << true;
    QTest::newRow("Ctrl+Alt+Meta+Z")
        << int(Qt::Key_Z) << (ctrlAlt | Qt::MetaModifier) << true << true;
    QTest::newRow("Ctrl+Alt+Shift+Z")
        << int(Qt::Key_Z) << (ctrlAlt | Qt::ShiftModifier) << true << false;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier) << true
                            << false;
    QTest::newRow("Alt+Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::AltModifier) << true
                           << false;
    QTest::newRow("Shift+Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                             << false;
    QTest::newRow("Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("Ctrl+Alt+Space") << int(Qt::Key_Space) << ctrlAlt << true << false;
    QTest::newRow("Ctrl+Alt+Y") << int(Qt::Key_Y) << ctrlAlt << true << false;
    QTest::newRow("Ctrl+Alt+F1") << int(Qt::Key_F1) << ctrlAlt << true << false;
    // U+015A: its low byte is that of Z, but a key code beyond one byte matches nothing.
    QTest::newRow("Ctrl+Alt+S with acute") << 0x015A << ctrlAlt << true << false;
    QTest::newRow("Ctrl+Alt+Z, focus in the text field")
        << int(Qt::Key_Z) << ctrlAlt << false << false;
}

// Only Ctrl+Alt+Z, with exactly those modifiers, toggles the focused switch, and it goes no
// further; every other key passes on to the ordinary handling.
void PowerSwitchTest::keys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, switchFocused);
    QFETCH(bool, toggles);

    if (switchFocused) {
        host->powerSwitch->setFocus(Qt::TabFocusReason);
    }
    QWidget* focus = QApplication::focusWidget();
    QCOMPARE(focus == host->powerSwitch, switchFocused);

    if (switchFocused) {
        // Qt asks the focus widget first whether it wants the key before shortcuts see it.
        QKeyEvent shortcutOverride(QEvent::ShortcutOverride, key, modifiers);
        shortcutOverride.ignore();
        QApplication::sendEvent(host->powerSwitch, &shortcutOverride);
        QCOMPARE(shortcutOverride.isAccepted(), toggles);
    }

    KeyRecorder passedOn;
    host->box->installEventFilter(&passedOn);
    QTest::sendKeyEvent(QTest::Click, focus, Qt::Key(key), QString(), modifiers);
    host->box->removeEventFilter(&passedOn);
    QCOMPARE(host->powerSwitch->stateOn(), toggles);
    QCOMPARE(host->events, toggles ? QStringList{"on"} : QStringList{});
    if (switchFocused) {
        QCOMPARE(passedOn.keys, toggles ? std::vector<int>{} : std::vector<int>{key});
    }
}

void PowerSwitchTest::toggleKeyWinsOverAWindowShortcut_data() {
    QTest::addColumn<bool>("switchFocused");
    QTest::newRow("switch focused") << true;
    QTest::newRow("text field focused") << false;
}

// A window-wide shortcut on the same combination must not take the key from the focused switch;
// elsewhere in the window the shortcut works as usual.
void PowerSwitchTest::toggleKeyWinsOverAWindowShortcut() {
    QFETCH(bool, switchFocused);

    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), &host->window);
    QSignalSpy activated(&shortcut, &QShortcut::activated);
    if (switchFocused) {
        host->powerSwitch->setFocus(Qt::TabFocusReason);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(host->powerSwitch->stateOn(), switchFocused);
    QCOMPARE(activated.count(), switchFocused ? 0 : 1);
}

// Holding the combination down: each auto-repeated key-down toggles again.
void PowerSwitchTest::autoRepeatTogglesAgain() {
    host->powerSwitch->setFocus(Qt::TabFocusReason);
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::keyPress(host->powerSwitch, Qt::Key_Z, ctrlAlt);
    for (int repeat = 0; repeat < 3; ++repeat) {
        QTest::simulateEvent(host->powerSwitch, true, Qt::Key_Z, ctrlAlt, QString(), true);
    }
    QTest::keyRelease(host->powerSwitch, Qt::Key_Z, ctrlAlt);
    QCOMPARE(host->events, (QStringList{"on", "off", "on", "off"}));
    QVERIFY(!host->powerSwitch->stateOn());
}

void PowerSwitchTest::mouseButtons_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("toggles");

    const QPoint centre(kSwitchSize.width() / 2, kSwitchSize.height() / 2);
    QTest::newRow("left, top-left corner") << Qt::LeftButton << QPoint(0, 0) << true;
    QTest::newRow("left, bottom-right corner")
        << Qt::LeftButton << QPoint(kSwitchSize.width() - 1, kSwitchSize.height() - 1) << true;
    QTest::newRow("left, centre") << Qt::LeftButton << centre << true;
    QTest::newRow("left, on the lamp")
        << Qt::LeftButton << kGlyphOrigin + kLitLamp.center() << true;
    QTest::newRow("right, centre") << Qt::RightButton << centre << false;
    QTest::newRow("middle, centre") << Qt::MiddleButton << centre << false;
}

// A left press anywhere in the area toggles, on the press; the release adds nothing. Other
// buttons do nothing and are left to the window.
void PowerSwitchTest::mouseButtons() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, at);
    QFETCH(bool, toggles);

    QTest::mousePress(host->powerSwitch, button, {}, at);
    QCOMPARE(host->powerSwitch->stateOn(), toggles);
    QCOMPARE(host->events, toggles ? QStringList{"on"} : QStringList{});
    QCOMPARE(host->window.mousePressesReached, toggles ? 0 : 1);
    QTest::mouseRelease(host->powerSwitch, button, {}, at);
    QCOMPARE(host->powerSwitch->stateOn(), toggles);
    QCOMPARE(host->events, toggles ? QStringList{"on"} : QStringList{});
    QCOMPARE(host->powerSwitch->hasFocus(), toggles);

    // A release without a press before it does nothing either.
    QTest::mouseRelease(host->powerSwitch, Qt::LeftButton, {}, at);
    QCOMPARE(host->powerSwitch->stateOn(), toggles);
}

// The events of a double click as they arrive: press, release, double click, release.
void PowerSwitchTest::doubleClickTogglesTwice() {
    const QPoint at = kGlyphOrigin + QPoint(16, 24);
    QTest::mousePress(host->powerSwitch, Qt::LeftButton, {}, at);
    QTest::mouseRelease(host->powerSwitch, Qt::LeftButton, {}, at);
    QTest::mouseDClick(host->powerSwitch, Qt::LeftButton, {}, at);
    QTest::mouseRelease(host->powerSwitch, Qt::LeftButton, {}, at);
    QCOMPARE(host->events, (QStringList{"on", "off"}));
    QVERIFY(!host->powerSwitch->stateOn());
}

void PowerSwitchTest::setStateOn_data() {
    QTest::addColumn<bool>("from");
    QTest::addColumn<bool>("to");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("off to off") << false << false << QStringList{};
    QTest::newRow("off to on") << false << true << QStringList{"on"};
    QTest::newRow("on to on") << true << true << QStringList{};
    QTest::newRow("on to off") << true << false << QStringList{"off"};
}

// Writing the state raises an event only for a change, and the handler already sees the new
// state.
void PowerSwitchTest::setStateOn() {
    QFETCH(bool, from);
    QFETCH(bool, to);
    QFETCH(QStringList, events);

    host->powerSwitch->setStateOn(from);
    host->events.clear();
    host->powerSwitch->setStateOn(to);
    QCOMPARE(host->powerSwitch->stateOn(), to);
    QCOMPARE(host->events, events);
}

void PowerSwitchTest::throwingHandlerLeavesTheNewState_data() {
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("left press") << Trigger::LeftPress;
    QTest::newRow("Ctrl+Alt+Z") << Trigger::ToggleKey;
    QTest::newRow("toggle()") << Trigger::ToggleCall;
}

// An error raised by the on-handler passes out of the switch's event handling to whoever
// delivered the event; the switch stays on, shows it, and the next press turns it off. The events
// are handed straight to the switch: an exception unwinding through Qt's own delivery code skips
// its clean-up, which the leak checker reports against Qt, not against the switch.
void PowerSwitchTest::throwingHandlerLeavesTheNewState() {
    QFETCH(Trigger, trigger);

    const auto failing = QObject::connect(host->powerSwitch, &PowerSwitch::switchedOn, [] {
        throw std::runtime_error("'' is not a valid integer value");
    });
    host->powerSwitch->setFocus(Qt::TabFocusReason);
    QVERIFY(host->settle());
    tumblin::testing::PaintRecorder recorder;
    host->powerSwitch->installEventFilter(&recorder);

    QObject& receiver = *host->powerSwitch;
    const QPoint centre(kSwitchSize.width() / 2, kSwitchSize.height() / 2);
    switch (trigger) {
    case Trigger::LeftPress: {
        QMouseEvent press =
            mouseEvent(QEvent::MouseButtonPress, Qt::LeftButton, centre, host->powerSwitch);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, receiver.event(&press));
        QMouseEvent release =
            mouseEvent(QEvent::MouseButtonRelease, Qt::LeftButton, centre, host->powerSwitch);
        receiver.event(&release);
        break;
    }
    case Trigger::ToggleKey: {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, receiver.event(&key));
        break;
    }
    case Trigger::ToggleCall:
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, host->powerSwitch->toggle());
        break;
    }
    QVERIFY(host->powerSwitch->stateOn());
    QCOMPARE(host->events, QStringList{"on"});
    QVERIFY(host->settle());
    host->powerSwitch->removeEventFilter(&recorder);
    QVERIFY((QRegion(kGlyphArea) - recorder.painted()).isEmpty());
    QCOMPARE(colourName(host->rendered().pixel(kGlyphOrigin + kLitLamp.center())), kRed.name());

    QObject::disconnect(failing);
    QTest::mouseClick(host->powerSwitch, Qt::LeftButton, {}, centre);
    QVERIFY(!host->powerSwitch->stateOn());
    QCOMPARE(host->events, (QStringList{"on", "off"}));
}

// A left press while the text field has the focus moves the focus to the switch and toggles it
// in the same press; the focus rectangle then shows.
void PowerSwitchTest::leftPressTakesTheFocus() {
    const QImage before = host->rendered();
    QTest::mousePress(host->powerSwitch, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(host->powerSwitch->hasFocus());
    QCOMPARE(host->events, QStringList{"on"});
    QTest::mouseRelease(host->powerSwitch, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(host->powerSwitch->hasFocus());
    // The picture's outermost pixels are transparent in both pictures, so half of them now show
    // the inverted background.
    const QImage after = host->rendered();
    const std::vector<QPoint> perimeter = glyphPerimeter();
    const auto invertedDots = std::count_if(perimeter.begin(), perimeter.end(), [&](QPoint p) {
        return QColor(before.pixel(p)) == kBackground &&
               QColor(after.pixel(p)) == inverted(kBackground);
    });
    QCOMPARE(static_cast<std::size_t>(invertedDots), perimeter.size() / 2);
}

void PowerSwitchTest::tabReachesTheSwitch() {
    QTest::keyClick(host->field, Qt::Key_Tab);
    QVERIFY(host->powerSwitch->hasFocus());
    QVERIFY(!host->powerSwitch->stateOn());
}

QTEST_MAIN(PowerSwitchTest)
#include "power_switch_test.moc"
