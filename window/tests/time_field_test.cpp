// SPDX-License-Identifier: GPL-3.0-or-later
// The time fields' blinking caret in the real main window: what the screen shows of the field at
// each blink, read from the window as shown (on X11 the X server's pixels, on the offscreen
// platform the backing store), is what Qt's own paint of the field draws with the caret and
// without, pixel for pixel. On X11 a blink draws without a repaint once Qt has painted both
// looks, and what a window laid over the field and taken away again uncovers is the look the
// blinks left.

#include "platform/executable_path.hpp"
#include "tests/support/fake_shutdown_request.hpp"
#include "tests/support/main_window_parts.hpp"
#include "tests/support/paint_recorder.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/time_of_day.hpp"
#include "window/application_title.hpp"
#include "window/classic_look.hpp"
#include "window/guarded_application.hpp"
#include "window/main_window.hpp"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QTimerEvent>
#include <QWindow>
#include <memory>
#include <optional>
#include <set>

namespace tumblin {

namespace {

// The blink timer's half period: long enough that it never fires by itself while a case runs,
// so that each blink is one the test delivers.
constexpr int kFlashMs = 2'000'000;
constexpr int kBlinks = 6;
constexpr QRgb kScribble = 0xffff00ff;

bool drawnWithoutRepaint() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QString describe(QPoint p) {
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

// Where two pictures of one size differ, or an empty list when they are alike.
QList<QPoint> differences(const QImage& a, const QImage& b) {
    QList<QPoint> points;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                points.push_back({x, y});
            }
        }
    }
    return points;
}

// Qt's caret rectangle of the field, as an input method is told it.
QRect caretRect(const QWidget& field) {
    return field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

} // namespace

class TimeFieldTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void blinksShowQtsOwnLooks_data();
    void blinksShowQtsOwnLooks();
    void uncoveredFieldShowsTheBlinksLook();
    void fieldPaintsEveryPixelOfItself_data();
    void fieldPaintsEveryPixelOfItself();

private:
    // The field's pixels as the window shows them.
    [[nodiscard]] QImage pixels(const QWidget& field) const;
    // One blink of the focused field's caret, delivered to its blink timer as the event loop
    // delivers it, and whatever it asked to be painted painted.
    void blink();
    void settle();
    // The field's look painted afresh by Qt, with the caret as the blinks left it.
    [[nodiscard]] QImage repainted(QWidget& field);

    std::unique_ptr<testing::FakeShutdownRequest> shutdown_;
    std::unique_ptr<ShutdownTimer> timer_;
    std::unique_ptr<MainWindow> form_;
    std::optional<MainWindowParts> parts_;
};

void TimeFieldTest::init() {
    QApplication::setCursorFlashTime(kFlashMs);
    shutdown_ = std::make_unique<testing::FakeShutdownRequest>();
    timer_ = std::make_unique<ShutdownTimer>(
        [] {
            return TimeOfDay{12, 34, 56, 0};
        },
        [] { return std::string(":"); }, *shutdown_);
    form_ = std::make_unique<MainWindow>(QStringLiteral("Tumblin"), *timer_);
    form_->setTicking(false);
    parts_.emplace(*form_);
    form_->show();
    // Without a window manager (Xvfb alone) the window takes the focus itself.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTRY_VERIFY(parts_->hoursField->hasFocus());
    settle();
}

void TimeFieldTest::cleanup() {
    parts_.reset();
    form_.reset();
    timer_.reset();
    shutdown_.reset();
}

QImage TimeFieldTest::pixels(const QWidget& field) const {
    const QPoint at = field.mapTo(form_.get(), QPoint(0, 0));
    return form_->screen()
        ->grabWindow(form_->winId(), at.x(), at.y(), field.width(), field.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void TimeFieldTest::settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TimeFieldTest::blink() {
    QWidget* field = QApplication::focusWidget();
    QVERIFY(field != nullptr);
    int blinkers = 0;
    for (QObject* child : field->children()) {
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(child)) {
            if (timer.interval == kFlashMs / 2) {
                ++blinkers;
                QTimerEvent event(timer.timerId);
                QCoreApplication::sendEvent(child, &event);
            }
        }
    }
    QCOMPARE(blinkers, 1);
    settle();
}

QImage TimeFieldTest::repainted(QWidget& field) {
    field.repaint();
    settle();
    return pixels(field);
}

void TimeFieldTest::blinksShowQtsOwnLooks_data() {
    QTest::addColumn<bool>("minutes");
    QTest::addColumn<QList<int>>("keys");
    QTest::newRow("hours as the window opens, all selected") << false << QList<int>{};
    QTest::newRow("hours typed, the caret after it") << false << QList<int>{Qt::Key_7};
    QTest::newRow("hours emptied, the caret at the edge") << false << QList<int>{Qt::Key_Delete};
    QTest::newRow("caret within the text")
        << false << QList<int>{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Home, Qt::Key_Right};
    QTest::newRow("minutes, all selected") << true << QList<int>{};
    QTest::newRow("minutes typed") << true << QList<int>{Qt::Key_4, Qt::Key_5};
}

void TimeFieldTest::blinksShowQtsOwnLooks() {
    QFETCH(bool, minutes);
    QFETCH(QList<int>, keys);
    TimeField* field = minutes ? parts_->minutesField : parts_->hoursField;
    if (minutes) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(field->hasFocus());
    }
    for (const int key : keys) {
        QTest::keyClick(field, static_cast<Qt::Key>(key));
    }
    settle();

    // Every paint of any widget of the window while the blinks run, and the field's own.
    testing::PaintRecorder paints;
    testing::PaintRecorder fieldPaints;
    QList<QWidget*> widgets = form_->findChildren<QWidget*>();
    widgets.push_back(form_.get());
    QList<int> paintsAt;
    QList<QImage> shown;
    field->installEventFilter(&fieldPaints);
    for (int i = 0; i < kBlinks; ++i) {
        for (QWidget* widget : widgets) {
            widget->installEventFilter(&paints);
        }
        const int fieldBefore = fieldPaints.paints();
        blink();
        for (QWidget* widget : widgets) {
            widget->removeEventFilter(&paints);
        }
        // No other widget paints for a blink: not the group box, not the window's background.
        QCOMPARE(paints.paints(), fieldPaints.paints() - fieldBefore);
        paintsAt.push_back(paints.paints());
        paints.regions.clear();
        shown.push_back(pixels(*field));
    }
    field->removeEventFilter(&fieldPaints);
    // What a blink has Qt paint of the field lies within Qt's caret rectangle.
    QVERIFY2(fieldPaints.painted().subtracted(caretRect(*field)).isEmpty(),
             "a blink painted more of the field than the caret's area");
    // The blinks started with the caret shown: the first hid it, the last showed it again.
    const QImage withCaret = repainted(*field);
    blink();
    const QImage hidden = repainted(*field);

    // The caret: a column of pixels of the text's colour, one pixel wide, within Qt's caret
    // rectangle.
    const QList<QPoint> caret = differences(withCaret, hidden);
    QVERIFY2(!caret.isEmpty(), "the caret does not show");
    std::set<int> columns;
    for (const QPoint& p : caret) {
        columns.insert(p.x());
        QVERIFY2(caretRect(*field).contains(p), qPrintable(describe(p)));
        QCOMPARE(QColor(withCaret.pixel(p)), field->palette().color(QPalette::Text));
    }
    QCOMPARE(columns.size(), 1U);

    for (int i = 0; i < kBlinks; ++i) {
        const bool caretShows = i % 2 == 1;
        const QList<QPoint> wrong = differences(shown[i], caretShows ? withCaret : hidden);
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("blink %1 (caret %2) differs from Qt's paint at %3")
                                .arg(i + 1)
                                .arg(caretShows ? "shown" : "hidden")
                                .arg(describe(wrong.value(0)))));
        // On X11 only the first blink paints, until Qt has painted both looks.
        if (drawnWithoutRepaint() && i >= 1) {
            QVERIFY2(paintsAt[i] == 0,
                     qPrintable(
                         QStringLiteral("blink %1 painted %2 times").arg(i + 1).arg(paintsAt[i])));
        }
    }
}

void TimeFieldTest::uncoveredFieldShowsTheBlinksLook() {
    if (!drawnWithoutRepaint()) {
        QSKIP("only on X11 does a window redraw what was covered from a copy of its pixels");
    }
    TimeField* field = parts_->hoursField;
    // The first blink has Qt paint the field without the caret, the second shows the caret
    // again without a repaint: Qt's own copy of the window's pixels has it hidden.
    blink();
    blink();
    const QImage before = pixels(*field);
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    QPalette colours = cover.palette();
    colours.setColor(QPalette::Window, QColor::fromRgb(kScribble));
    cover.setPalette(colours);
    cover.setAutoFillBackground(true);
    cover.setGeometry(QRect(field->mapToGlobal(QPoint(-4, -4)), field->size() + QSize(8, 8)));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTRY_VERIFY_WITH_TIMEOUT(pixels(*field).pixel(field->rect().center()) == kScribble, 5000);
    cover.hide();
    QTRY_VERIFY_WITH_TIMEOUT(pixels(*field).pixel(field->rect().center()) != kScribble, 5000);
    settle();
    const QList<QPoint> wrong = differences(pixels(*field), before);
    QVERIFY2(
        wrong.isEmpty(),
        qPrintable(
            QStringLiteral("the uncovered field differs at %1").arg(describe(wrong.value(0)))));
    // The next blink hides the caret again, as Qt paints it.
    blink();
    const QImage afterBlink = pixels(*field);
    QVERIFY(differences(afterBlink, repainted(*field)).isEmpty());
    QVERIFY(!differences(afterBlink, before).isEmpty());
}

// The field says it paints opaquely, so that a blink's paint does not paint what lies under it:
// a paint of the field alone leaves none of what the window's image held there.
void TimeFieldTest::fieldPaintsEveryPixelOfItself_data() {
    QTest::addColumn<bool>("focused");
    QTest::newRow("with the focus") << true;
    QTest::newRow("without") << false;
}

void TimeFieldTest::fieldPaintsEveryPixelOfItself() {
    QFETCH(bool, focused);
    TimeField* field = focused ? parts_->hoursField : parts_->minutesField;
    QVERIFY(field->testAttribute(Qt::WA_OpaquePaintEvent));
    const QRect area(field->mapTo(form_.get(), QPoint(0, 0)), field->size());
    QBackingStore* store = form_->backingStore();
    store->beginPaint(QRegion(area));
    {
        QPainter painter(store->paintDevice());
        painter.fillRect(area, QColor::fromRgb(kScribble));
    }
    store->endPaint();
    store->flush(QRegion(area));
    settle();
    QTRY_VERIFY(pixels(*field).pixel(field->rect().center()) == kScribble);
    field->repaint();
    settle();
    const QImage shown = pixels(*field);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            QVERIFY2(shown.pixel(x, y) != kScribble, qPrintable(describe(QPoint(x, y))));
        }
    }
}

} // namespace tumblin

int main(int argc, char** argv) {
    tumblin::GuardedApplication app(argc, argv,
                                    tumblin::applicationTitleFromPath(tumblin::executablePath()));
    const tumblin::ClassicLook classicLook;
    tumblin::TimeFieldTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "time_field_test.moc"
