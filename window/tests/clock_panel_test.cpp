// SPDX-License-Identifier: GPL-3.0-or-later
// The clock panel's face: what it shows, and which pixels each kind of drawing touches. The
// pixels are read from the window as shown (on the offscreen platform its backing store, on X11
// the X server's copy), so a check sees what was really drawn there, not a fresh rendering of the
// widget. On X11 a tick draws its cells without a repaint, straight to the server.

#include "tests/support/fake_shutdown_request.hpp"
#include "tests/support/paint_recorder.hpp"
#include "timer/alarm_clock.hpp"
#include "timer/clock_face.hpp"
#include "timer/shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "window/clock_panel.hpp"

#include <QApplication>
#include <QBackingStore>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

using tumblin::ClockPanel;
using tumblin::FaceRedraw;
using tumblin::ShutdownTimer;
using tumblin::TimeOfDay;

namespace {

// Where the main window has the panel.
constexpr tumblin::LayoutRect kPanelPlace = tumblin::factsOf(tumblin::ControlId::ClockPanel).place;
constexpr QRect kPanelGeometry{kPanelPlace.left, kPanelPlace.top, kPanelPlace.width,
                               kPanelPlace.height};
// Painted over the backing store before a tick, so that every pixel the tick leaves alone shows.
constexpr QRgb kScribble = 0xffff00ff;
const QString kGlyphs = QStringLiteral("0123456789:.\u00b7");

TimeOfDay at(const QString& text) {
    const QTime time = QTime::fromString(text, text.size() > 8 ? "hh:mm:ss.zzz" : "hh:mm:ss");
    return TimeOfDay{time.hour(), time.minute(), time.second(), time.msec()};
}

QString describe(QPoint p) {
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

QString describe(QRgb rgb) {
    return QColor(rgb).name();
}

// A window holding the clock panel where the main window has it, showing the face of a timer on
// a fake clock, shown.
class Face {
public:
    explicit Face(const QString& time, std::string initialSeparator = ":",
                  const std::optional<QFont>& font = std::nullopt)
        : now(at(time)), separator(std::move(initialSeparator)) {
        window.resize(tumblin::clientSize().width, tumblin::clientSize().height);
        panel = new ClockPanel(&window);
        panel->setGeometry(kPanelGeometry);
        if (font) {
            panel->setFont(*font);
        }
        panel->showFaceOf(timer);
        panel->installEventFilter(&recorder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        const QFontMetrics metrics(panel->font());
        cellSize = QSize(metrics.horizontalAdvance(QStringLiteral("8")), metrics.height());
        // The block of eight cells is centred in the area inside the two frames, which runs
        // from 2 to 223 across and from 2 to 55 down (right and bottom exclusive).
        blockTopLeft = QPoint((2 + (panel->width() - 2) - 8 * cellSize.width()) / 2,
                              (2 + (panel->height() - 2) - cellSize.height()) / 2);
        for (const QChar glyph : kGlyphs) {
            references[glyph] = referenceCell(glyph);
        }
    }

    [[nodiscard]] QRect cell(int number) const {
        return {blockTopLeft + QPoint((number - 1) * cellSize.width(), 0), cellSize};
    }

    [[nodiscard]] QRegion cells(const QString& numbers) const {
        QRegion region;
        for (const QChar number : numbers) {
            region += cell(number.digitValue());
        }
        return region;
    }

    [[nodiscard]] QRgb background() const { return panel->palette().color(QPalette::Button).rgb(); }

    // The panel's pixels as they stand in the window's backing store.
    [[nodiscard]] QImage pixels() const {
        return window.screen()
            ->grabWindow(window.winId(), panel->x(), panel->y(), panel->width(), panel->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    void scribble() {
        QBackingStore* store = window.backingStore();
        store->beginPaint(QRegion(window.rect()));
        {
            QPainter painter(store->paintDevice());
            painter.fillRect(window.rect(), QColor::fromRgb(kScribble));
        }
        store->endPaint();
        store->flush(QRegion(window.rect()));
    }

    // The character each cell shows: the reference character that its pixels are closest to, or
    // "?" where none is clearly closest.
    [[nodiscard]] QString read(const QImage& face) const {
        QString text;
        for (int number = 1; number <= 8; ++number) {
            const QImage shown = face.copy(cell(number));
            QChar best;
            qint64 bestDistance = std::numeric_limits<qint64>::max();
            qint64 runnerUpDistance = bestDistance;
            for (const auto& [glyph, reference] : references) {
                const qint64 d = distance(shown, reference);
                if (d < bestDistance) {
                    runnerUpDistance = bestDistance;
                    bestDistance = d;
                    best = glyph;
                } else if (d < runnerUpDistance) {
                    runnerUpDistance = d;
                }
            }
            // The references are centred at fractions of a pixel, so even the right one differs
            // a little; it must stand out clearly from the next best.
            text += bestDistance * 2 < runnerUpDistance ? best : QChar(u'?');
        }
        return text;
    }

    // Why the face does not show `text` exactly as it should, or an empty string if it does: the
    // frames, the background, and in each cell its character, centred and red.
    [[nodiscard]] QString faultsShowing(const QImage& face, const QString& text) const {
        const QString shown = read(face);
        if (shown != text) {
            return QStringLiteral("shows %1").arg(shown);
        }
        if (const QString fault = faultOfFrameAndBackground(face); !fault.isEmpty()) {
            return fault;
        }
        for (int number = 1; number <= 8; ++number) {
            const QImage image = face.copy(cell(number));
            const QImage& reference = references.at(text.at(number - 1));
            const QRect ink = inkOf(image);
            const QRect expected = inkOf(reference);
            if (std::abs(ink.left() - expected.left()) > 1 ||
                std::abs(ink.right() - expected.right()) > 1 ||
                std::abs(ink.top() - expected.top()) > 1 ||
                std::abs(ink.bottom() - expected.bottom()) > 1) {
                return QStringLiteral("cell %1: ink at %2,%3 %4x%5, centred it is at %6,%7 %8x%9")
                    .arg(number)
                    .arg(ink.x())
                    .arg(ink.y())
                    .arg(ink.width())
                    .arg(ink.height())
                    .arg(expected.x())
                    .arg(expected.y())
                    .arg(expected.width())
                    .arg(expected.height());
            }
            if (!containsPureRed(image)) {
                return QStringLiteral("cell %1 has no pure red pixel").arg(number);
            }
        }
        return {};
    }

    // One tick of the timer, drawn on the panel, as the main window runs it.
    ShutdownTimer::TickOutcome tick() {
        return timer.tick([this](FaceRedraw redraw) { panel->redraw(redraw); });
    }

    // The window covered in the scribble colour and the paints so far forgotten, then one tick
    // at `time`: what is not scribble afterwards is what the tick drew, and the recorder holds
    // what it asked to have painted.
    void tickOverScribbleAt(const QString& time) {
        scribble();
        recorder.regions.clear();
        now = at(time);
        tick();
    }

    TimeOfDay now;
    std::string separator;
    tumblin::testing::FakeShutdownRequest powerOff;
    ShutdownTimer timer{[this] { return now; }, [this] { return separator; }, powerOff};
    QWidget window;
    ClockPanel* panel = nullptr;
    tumblin::testing::PaintRecorder recorder;
    QSize cellSize;
    QPoint blockTopLeft;

private:
    // A cell showing `glyph` as Qt centres text in a rectangle.
    [[nodiscard]] QImage referenceCell(QChar glyph) const {
        QImage image(cellSize, QImage::Format_RGB32);
        image.fill(background());
        QPainter painter(&image);
        painter.setFont(panel->font());
        painter.setPen(Qt::red);
        painter.drawText(image.rect(), Qt::AlignCenter, QString(glyph));
        return image;
    }

    [[nodiscard]] QRect inkOf(const QImage& image) const {
        QRect ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background()) {
                    ink |= QRect(x, y, 1, 1);
                }
            }
        }
        return ink;
    }

    [[nodiscard]] static bool containsPureRed(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                    return true;
                }
            }
        }
        return false;
    }

    [[nodiscard]] static qint64 distance(const QImage& a, const QImage& b) {
        qint64 sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        }
        return sum;
    }

    [[nodiscard]] QString faultOfFrameAndBackground(const QImage& face) const {
        const QRgb shadow = panel->palette().color(QPalette::Dark).rgb();
        const QRgb highlight = panel->palette().color(QPalette::Light).rgb();
        const int right = face.width() - 1;
        const int bottom = face.height() - 1;
        const QRect block(blockTopLeft, QSize(8 * cellSize.width(), cellSize.height()));
        for (int y = 0; y <= bottom; ++y) {
            for (int x = 0; x <= right; ++x) {
                QRgb expected = background();
                if (x == 0 || y == 0 || x == right || y == bottom) {
                    // Lowered: shadow above and to the left; the highlight takes the corners
                    // at the top right and bottom left.
                    const bool topLeft = (y == 0 && x < right) || (x == 0 && y < bottom);
                    expected = topLeft ? shadow : highlight;
                } else if (x == 1 || y == 1 || x == right - 1 || y == bottom - 1) {
                    const bool topLeft = (y == 1 && x < right - 1) || (x == 1 && y < bottom - 1);
                    expected = topLeft ? highlight : shadow;
                } else if (block.contains(x, y)) {
                    continue;
                }
                if (face.pixel(x, y) != expected) {
                    return QStringLiteral("%1 is %2, not %3")
                        .arg(describe(QPoint(x, y)), describe(face.pixel(x, y)),
                             describe(expected));
                }
            }
        }
        return {};
    }

    std::map<QChar, QImage> references;
};

// Where `after` differs from `expected`, as a message; empty when the two are the same.
QString firstDifference(const QImage& after, const QImage& expected) {
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) != expected.pixel(x, y)) {
                return QStringLiteral("%1 is %2, expected %3")
                    .arg(describe(QPoint(x, y)), describe(after.pixel(x, y)),
                         describe(expected.pixel(x, y)));
            }
        }
    }
    return {};
}

// `full` where `region` says, the scribble everywhere else.
QImage scribbleOutside(const QImage& full, const QRegion& region) {
    QImage expected(full.size(), QImage::Format_RGB32);
    expected.fill(kScribble);
    QPainter painter(&expected);
    painter.setClipRegion(region);
    painter.drawImage(0, 0, full);
    painter.end();
    return expected;
}

} // namespace

// On X11 a tick's cells go to the screen without a paint event.
bool drawnWithoutRepaint() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class ClockPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The application's look, as the program sets it.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    }

    // The panel keeps its own font when the window around it sets another, as the main window
    // does.
    void fontIsBoldSerifOf29Pixels() {
        QWidget window;
        const auto* panel = new ClockPanel(&window);
        QFont windowFont(QStringLiteral("Liberation Sans"));
        windowFont.setPixelSize(11);
        window.setFont(windowFont);
        const QFontInfo info(panel->font());
        QVERIFY2(info.family() == "Times New Roman" || info.family() == "Liberation Serif",
                 qPrintable(info.family()));
        QVERIFY(info.bold());
        QCOMPARE(info.pixelSize(), tumblin::kClockFont.characterHeight);
    }

    void showsTimeOfDay_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << "07:05:09"
                                 << ":"
                                 << "07:05:09";
        QTest::newRow("evening") << "19:05:09"
                                 << ":"
                                 << "19:05:09";
        QTest::newRow("midnight") << "00:00:00.000"
                                  << ":"
                                  << "00:00:00";
        QTest::newRow("last second of the day") << "23:59:59.999"
                                                << ":"
                                                << "23:59:59";
        QTest::newRow("full stop separator") << "19:05:09"
                                             << "."
                                             << "19.05.09";
        QTest::newRow("middle dot separator") << "19:05:09"
                                              << "\u00b7"
                                              << "19\u00b705\u00b709";
        QTest::newRow("no separator known") << "19:05:09"
                                            << ""
                                            << "19:05:09";
        QTest::newRow("first character of a longer one") << "19:05:09"
                                                         << ".:"
                                                         << "19.05.09";
    }

    void showsTimeOfDay() {
        QFETCH(QString, time);
        QFETCH(QString, separator);
        QFETCH(QString, text);
        Face face(time, separator.toStdString());
        const QString fault = face.faultsShowing(face.pixels(), text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void tickDrawsOnlyTheCellsThatChanged_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cells");
        QTest::newRow("next second") << "10:20:30.100"
                                     << "10:20:31.000"
                                     << "10:20:31"
                                     << "78";
        QTest::newRow("only the units of the second change") << "10:20:39.100"
                                                             << "10:20:41.000"
                                                             << "10:20:41"
                                                             << "78";
        QTest::newRow("turn of the minute") << "10:20:59.900"
                                            << "10:21:00.350"
                                            << "10:21:00"
                                            << "4578";
        QTest::newRow("clock set within the hour") << "10:20:30.000"
                                                   << "10:47:12.000"
                                                   << "10:47:12"
                                                   << "4578";
        QTest::newRow("clock set to the same second of another minute") << "10:20:30.000"
                                                                        << "10:47:30.500"
                                                                        << "10:47:30"
                                                                        << "45";
        QTest::newRow("clock set back within the hour") << "10:20:30.000"
                                                        << "10:03:29.000"
                                                        << "10:03:29"
                                                        << "4578";
        QTest::newRow("same second") << "10:20:30.100"
                                     << "10:20:30.990"
                                     << "10:20:30"
                                     << "";
    }

    void tickDrawsOnlyTheCellsThatChanged() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, text);
        QFETCH(QString, cells);
        Face face(before);
        const QImage old = face.pixels();
        face.tickOverScribbleAt(after);
        // The tick draws at once: nothing waits in the event loop.
        const QImage drawn = face.pixels();
        const QRegion expected = face.cells(cells);
        if (expected.isEmpty() || drawnWithoutRepaint()) {
            QVERIFY(face.recorder.regions.isEmpty());
        } else {
            QCOMPARE(face.recorder.regions.size(), 1);
            QCOMPARE(face.recorder.regions.front(), expected);
        }

        // Against a paint of the whole face at the same time: the same pixels in the cells the
        // tick drew, and not one pixel elsewhere.
        face.panel->repaint();
        const QImage full = face.pixels();
        const QString fault = face.faultsShowing(full, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString difference = firstDifference(drawn, scribbleOutside(full, expected));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // What the tick left alone is what the face showed before.
        QPainter painter;
        QImage combined = old;
        painter.begin(&combined);
        painter.setClipRegion(expected);
        painter.drawImage(0, 0, full);
        painter.end();
        QCOMPARE(combined, full);
    }

    // Where a character's ink reaches beyond its cell (here a font whose characters are closer
    // than they are wide, and a separator wider than a cell), a tick's cells hold what a paint
    // of the whole face puts there: the next cell's ink over this one's, the previous cell's
    // covered.
    void tickMatchesAWholePaintWhereInkOverhangsItsCell_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("cells");
        QTest::newRow("next second") << "10:20:30.100"
                                     << "10:20:31.000"
                                     << "78";
        QTest::newRow("turn of the minute") << "10:29:59.900"
                                            << "10:30:00.350"
                                            << "4578";
        QTest::newRow("clock set within the hour") << "10:20:30.000"
                                                   << "10:47:12.000"
                                                   << "4578";
    }

    void tickMatchesAWholePaintWhereInkOverhangsItsCell() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, cells);
        QFont narrow = ClockPanel::defaultFont();
        narrow.setLetterSpacing(QFont::AbsoluteSpacing, -8);
        Face face(before, "W", narrow);
        const QFontMetrics metrics(narrow);
        const int cellWidth = metrics.horizontalAdvance(QStringLiteral("8"));
        QVERIFY2(metrics.tightBoundingRect(QStringLiteral("0")).width() > cellWidth + 2,
                 "the digits of the narrow font do not reach beyond their cells");
        QVERIFY2(metrics.tightBoundingRect(QStringLiteral("W")).width() > cellWidth + 4,
                 "the separator does not reach into the cells beside it");
        face.tickOverScribbleAt(after);
        const QImage drawn = face.pixels();
        const QRegion expected = face.cells(cells);
        QCOMPARE(face.recorder.regions.size(), drawnWithoutRepaint() ? 0 : 1);
        face.panel->repaint();
        const QString difference = firstDifference(drawn, scribbleOutside(face.pixels(), expected));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void newHourRepaintsTheWholeFace_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("text");
        QTest::newRow("turn of the hour") << "10:59:59.800"
                                          << "11:00:00.250"
                                          << "11:00:00";
        QTest::newRow("turn of the day") << "23:59:59.800"
                                         << "00:00:00.250"
                                         << "00:00:00";
        QTest::newRow("clock set to another hour, same minute and second") << "10:20:30.000"
                                                                           << "14:20:30.000"
                                                                           << "14:20:30";
        QTest::newRow("clock set back an hour") << "10:20:30.000"
                                                << "09:59:31.000"
                                                << "09:59:31";
    }

    void newHourRepaintsTheWholeFace() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, text);
        Face face(before);
        face.tickOverScribbleAt(after);
        QCOMPARE(face.recorder.regions.size(), 1);
        QCOMPARE(face.recorder.regions.front(), QRegion(face.panel->rect()));
        const QString fault = face.faultsShowing(face.pixels(), text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A paint the window system asks for shows the time of day as it is then; a later tick
    // compares against what was drawn.
    void repaintRequestShowsTheTimeNow() {
        Face face("10:20:30.000");
        face.now = at("10:20:34.000");
        face.panel->update();
        QCoreApplication::processEvents();
        QCOMPARE(face.read(face.pixels()), QStringLiteral("10:20:34"));

        face.recorder.regions.clear();
        face.tick();
        QVERIFY(face.recorder.regions.isEmpty());
    }

    // A paint of only part of the panel (say, where the box below it was redrawn) draws from what
    // the face shows and does not take a new time, or the rest of the face would fall behind.
    void partialRepaintRequestKeepsTheFaceWhole() {
        Face face("10:20:30.000");
        const QImage before = face.pixels();
        face.now = at("10:21:05.000");
        face.panel->repaint(0, 50, 225, 7);
        QCOMPARE(face.pixels(), before);

        face.tick();
        const QString fault = face.faultsShowing(face.pixels(), "10:21:05");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void hiddenWindowShowsTheTimeWhenShownAgain_data() {
        QTest::addColumn<QString>("whileHidden");
        QTest::addColumn<QString>("text");
        QTest::newRow("same hour") << "10:25:40.000"
                                   << "10:25:41";
        QTest::newRow("another hour") << "12:25:40.000"
                                      << "12:25:41";
    }

    void hiddenWindowShowsTheTimeWhenShownAgain() {
        QFETCH(QString, whileHidden);
        QFETCH(QString, text);
        Face face("10:20:30.000");
        face.window.hide();
        QCoreApplication::processEvents();
        face.now = at(whileHidden);
        face.tick();

        face.now = at(text);
        face.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&face.window));
        // On X11 the server's expose, and so the paint, may come after the window counts as
        // exposed; no tick runs meanwhile, so only that paint can change what shows.
        QString fault;
        QTRY_VERIFY2_WITH_TIMEOUT((fault = face.faultsShowing(face.pixels(), text)).isEmpty(),
                                  qPrintable(fault), 5000);
    }

    // Another window laid over the face and taken away: on X11 the server asks the window to
    // redraw what was under it, and Qt answers from its own copy of the window's pixels without
    // a paint. What shows then is what the ticks drew, whether they drew before the face was
    // covered or while it was.
    void uncoveredFaceShowsWhatTheTicksDrew_data() {
        QTest::addColumn<QRect>("covered");
        QTest::addColumn<bool>("tickWhileCovered");
        QTest::newRow("minute changed while covered") << QRect(kPanelGeometry) << true;
        QTest::newRow("minute changed before") << QRect(kPanelGeometry) << false;
        // The hour stays in sight; only the rest is redrawn.
        QTest::newRow("right half covered, minute changed while covered")
            << QRect(110, 0, 227, 121) << true;
        QTest::newRow("right half covered, minute changed before")
            << QRect(110, 0, 227, 121) << false;
    }

    void uncoveredFaceShowsWhatTheTicksDrew() {
        if (!drawnWithoutRepaint()) {
            QSKIP("only on X11 does a window redraw what was covered from a copy of its pixels");
        }
        QFETCH(QRect, covered);
        QFETCH(bool, tickWhileCovered);
        Face face("10:20:58.000");
        const auto nextMinute = [&face] {
            face.now = at("10:21:03.000");
            face.tick();
        };
        if (!tickWhileCovered) {
            nextMinute();
        }
        QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        QPalette colours = cover.palette();
        colours.setColor(QPalette::Window, QColor::fromRgb(kScribble));
        cover.setPalette(colours);
        cover.setAutoFillBackground(true);
        cover.setGeometry(QRect(face.window.mapToGlobal(covered.topLeft()), covered.size()));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        // What the screen shows of the face is the cover.
        QTRY_VERIFY_WITH_TIMEOUT(face.pixels().pixel(face.cell(8).center()) == kScribble, 5000);
        if (tickWhileCovered) {
            nextMinute();
        }
        cover.hide();
        QString fault;
        QTRY_VERIFY2_WITH_TIMEOUT((fault = face.faultsShowing(face.pixels(), "10:21:03")).isEmpty(),
                                  qPrintable(fault), 5000);
    }

    void separatorIsTakenAgainWhenTheLocaleChanges() {
        Face face("19:05:09");
        // Not a plain "." literal: g++ 12 warns falsely (-Wrestrict) on that assignment.
        face.separator = std::string(1, '.');
        // Read at start, not at every paint.
        face.panel->repaint();
        QCOMPARE(face.read(face.pixels()), QStringLiteral("19:05:09"));

        face.recorder.regions.clear();
        QEvent localeChange(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &localeChange);
        QCoreApplication::processEvents();
        QVERIFY(!face.recorder.regions.isEmpty());
        QCOMPARE(face.recorder.regions.back(), QRegion(face.panel->rect()));
        const QString fault = face.faultsShowing(face.pixels(), "19.05.09");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The alarm check runs after the face is up to date: when the alarm fires, the face already
    // shows the alarm minute.
    void faceIsDrawnBeforeTheAlarmCheck() {
        Face face("10:20:59.900");
        face.timer.switchOn("10", "21");
        QString shownAtAlarm;
        int alarms = 0;
        face.powerOff.onRequest = [&] {
            ++alarms;
            shownAtAlarm = face.read(face.pixels());
        };
        // 300 ms after the alarm's moment: the minute at the engine's alarm second.
        const QString alarmMoment =
            QStringLiteral("10:21:%1").arg(tumblin::kAlarmSecond, 2, 10, QLatin1Char('0'));
        face.now = at(alarmMoment + QStringLiteral(".300"));
        face.tick();
        QCOMPARE(alarms, 1);
        QCOMPARE(shownAtAlarm, alarmMoment);
    }
};

QTEST_MAIN(ClockPanelTest)
#include "clock_panel_test.moc"
