// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/executable_path.hpp"
#include "platform/local_time.hpp"
#include "resources/main_icon.xpm"
#include "tests/support/fake_shutdown_request.hpp"
#include "tests/support/main_window_parts.hpp"
#include "timer/alarm_clock.hpp"
#include "timer/shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "window/application_title.hpp"
#include "window/classic_look.hpp"
#include "window/error_box.hpp"
#include "window/fonts.hpp"
#include "window/guarded_application.hpp"
#include "window/main_window.hpp"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumblin {

namespace {

// What a message box showed while it was open.
struct SeenBox {
    // Stays false when no box opened before the deadline, so the tests check it before they
    // compare the other members.
    bool shown = false;
    QString title;
    // What its message label displays: the label's text, and how the label reads it.
    QString text;
    // Starts as a format the tests do not expect, so a label that was never found cannot pass the
    // check for plain text.
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
};

// Waits for the next modal message box, runs `whileOpen` on it and dismisses it with its OK
// button, as the user would. Gives up after a few seconds without running `whileOpen`.
void actOnNextMessageBox(std::function<void(QMessageBox*)> whileOpen) {
    // The call that opens a modal box does not return until the box is closed, so code written
    // after it would come too late. This function is therefore called first and returns at once;
    // the timer then ticks inside the box's own event loop.
    auto* poll = new QTimer(qApp);
    // The first tick comes after this function has returned, so the lambda keeps its own hold on
    // the deadline and on the callback.
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, whileOpen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            // The deadline counts only while no box is visible. Before it expires, a tick that
            // finds nothing simply waits for the next one, 10 ms later.
            if (deadline->hasExpired()) {
                poll->deleteLater();
            }
            return;
        }
        // Stopping comes before the callback, because a callback that processes events could
        // otherwise let another tick run it a second time on the same box. Deletion is deferred,
        // since the timer is still emitting the signal that runs this lambda.
        poll->stop();
        poll->deleteLater();
        whileOpen(box);
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            QTest::mouseClick(ok, Qt::LeftButton);
        }
    });
    poll->start(10);
}

// Notes what the next message box shows, then dismisses it.
void dismissNextMessageBox(SeenBox& seen) {
    // `seen` is held by reference, so the caller's object has to live until the box is dismissed.
    actOnNextMessageBox([&seen](QMessageBox* box) {
        // The text and its format are placeholders at this point. They are filled from the label
        // below, and stay empty and AutoText if the box has no label of that name.
        seen = {true,          box->windowTitle(), {},
                Qt::AutoText,  box->icon(),        box->standardButtons(),
                box->isModal()};
        // This is the object name Qt gives the label inside a message box. Reading the label
        // instead of the box shows what is really on display.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.text = label->text();
            seen.textFormat = label->textFormat();
        }
    });
}

// The text a component shows: a label's or a field's text, a group box's caption.
QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        return field->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        return box->title();
    }
    // Other kinds of widget give a null string, which QString compares as equal to an empty
    // caption.
    return {};
}

// The length is passed along because a string_view need not end in a zero character.
QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QRect rectOf(const LayoutRect& place) {
    return {place.left, place.top, place.width, place.height};
}

const QSize kClientSize(clientSize().width, clientSize().height);

// A widget as the Designer file describes it, its font as it inherits it.
struct DesignedWidget {
    QString name;
    // Name of the enclosing widget, empty for the outermost one.
    QString parent;
    QRect geometry;
    // Its title, text or window title.
    QString text;
    QString accessibleName;
    // Name of the widget that a label stands for; it ties a field to its caption.
    QString buddy;
    QString fontFamily;
    // In points, as the file has it, whereas the layout table counts in pixels. It is 0 until a
    // font element has been read here or in an enclosing widget.
    double fontPoints = 0;
    bool bold = false;
};

// Reads the <property> element at which `xml` stands, up to its end. The kind of value decides how
// it is read, and for strings the property's name decides where it goes. A font part that the file
// leaves out keeps the value already in `widget`, which is the inherited one.
void readProperty(QXmlStreamReader& xml, DesignedWidget& widget) {
    // Taken before moving on, because the reader's attributes belong to the element it currently
    // stands at.
    const QString property = xml.attributes().value(QStringLiteral("name")).toString();
    while (xml.readNextStartElement()) {
        const QString element = xml.name().toString();
        if (element == QStringLiteral("rect")) {
            while (xml.readNextStartElement()) {
                const QString side = xml.name().toString();
                // readElementText() also consumes the end tag, so the next step of the loop lands
                // on the following side.
                const int value = xml.readElementText().toInt();
                if (side == QStringLiteral("x")) {
                    // Moving an edge keeps the size, and setting the size keeps the top left
                    // corner, so the four sides may come in any order. For x 8 and width 40 the
                    // right edge is 47 either way.
                    widget.geometry.moveLeft(value);
                } else if (side == QStringLiteral("y")) {
                    widget.geometry.moveTop(value);
                } else if (side == QStringLiteral("width")) {
                    widget.geometry.setWidth(value);
                } else if (side == QStringLiteral("height")) {
                    widget.geometry.setHeight(value);
                }
            }
        } else if (element == QStringLiteral("string") || element == QStringLiteral("cstring")) {
            // Both spellings are accepted because Designer stores names of other objects, such as
            // a buddy, as <cstring> and visible texts as <string>.
            const QString value = xml.readElementText();
            if (property == QStringLiteral("accessibleName")) {
                widget.accessibleName = value;
            } else if (property == QStringLiteral("buddy")) {
                widget.buddy = value;
            } else if (property == QStringLiteral("title") || property == QStringLiteral("text") ||
                       property == QStringLiteral("windowTitle")) {
                widget.text = value;
            }
        } else if (element == QStringLiteral("font")) {
            while (xml.readNextStartElement()) {
                const QString attribute = xml.name().toString();
                const QString value = xml.readElementText();
                if (attribute == QStringLiteral("family")) {
                    widget.fontFamily = value;
                } else if (attribute == QStringLiteral("pointsize")) {
                    widget.fontPoints = value.toDouble();
                } else if (attribute == QStringLiteral("bold")) {
                    // An explicit false also counts: it clears a bold face inherited from the
                    // parent.
                    widget.bold = value == QStringLiteral("true");
                }
            }
        } else {
            // The whole element has to be consumed. Otherwise its own end tag would be taken for
            // the end of the property, and the reader would lose its place.
            xml.skipCurrentElement();
        }
    }
}

// Reads the <widget> element at which `xml` stands, and the widgets inside it, into `widgets`.
void readWidget(QXmlStreamReader& xml, DesignedWidget inherited,
                std::vector<DesignedWidget>& widgets) {
    // Only the parent's name and font pass down; geometry and texts start out empty. The widget is
    // added before its children, so a parent precedes them in the list and the window comes first.
    DesignedWidget widget;
    widget.name = xml.attributes().value(QStringLiteral("name")).toString();
    widget.parent = inherited.name;
    widget.fontFamily = inherited.fontFamily;
    widget.fontPoints = inherited.fontPoints;
    widget.bold = inherited.bold;
    // An index is kept instead of a reference, because reading nested widgets appends to the same
    // vector and may move its elements.
    const std::size_t index = widgets.size();
    widgets.push_back(widget);
    while (xml.readNextStartElement()) {
        if (xml.name() == QStringLiteral("property")) {
            readProperty(xml, widgets[index]);
        } else if (xml.name() == QStringLiteral("widget")) {
            // The parent is passed as a copy, which stays valid when the vector grows. The copy
            // holds what has been read so far, so a child inherits the font only if the parent's
            // font property precedes it in the file.
            readWidget(xml, widgets[index], widgets);
        } else {
            xml.skipCurrentElement();
        }
    }
}

// Reads the widgets in document order, each parent before its children. A root element other than
// <ui> gives an empty list, and elements beside the widgets are skipped.
std::vector<DesignedWidget> readDesignerFile(QIODevice& file) {
    std::vector<DesignedWidget> widgets;
    QXmlStreamReader xml(&file);
    if (xml.readNextStartElement() && xml.name() == QStringLiteral("ui")) {
        while (xml.readNextStartElement()) {
            if (xml.name() == QStringLiteral("widget")) {
                readWidget(xml, {}, widgets);
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // A malformed file gives no widgets at all instead of the part read before the error, so the
    // caller's count check fails.
    if (xml.hasError()) {
        qWarning() << "the Designer file does not read:" << xml.errorString();
        return {};
    }
    return widgets;
}

// The limits admit slightly impure reds but neither white, whose green and blue are 255, nor
// black, whose red is 0.
bool isRed(QRgb pixel) {
    return qRed(pixel) >= 200 && qGreen(pixel) <= 60 && qBlue(pixel) <= 60;
}

// qGray weighs red by 11/32, so pure red comes to 87 and is not dark. The two predicates therefore
// tell a red caption from a black one.
bool isDark(QRgb pixel) {
    return qGray(pixel) <= 80;
}

// The pixels of `area` in `image` that `matches` picks, and how they lie.
struct Ink {
    int pixels = 0;
    // First and last row with a picked pixel, in coordinates of the image and not of the area.
    // Both stay -1 when nothing is picked, so the count of pixels has to be checked before a
    // height is worked out from them.
    int top = -1;
    int bottom = -1;
    // Pixels with no picked pixel left or right of them: a stroke one pixel wide.
    int isolated = 0;
};

// Scans the area row by row. The neighbours of its outermost columns are read as well, even though
// they lie outside the area, so the image must reach at least one column further on both sides.
template <typename Match> Ink inkIn(const QImage& image, const QRect& area, Match matches) {
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!matches(image.pixel(x, y))) {
                continue;
            }
            ++ink.pixels;
            // Rows come in ascending order: the first hit fixes the top, and the latest hit is the
            // bottom so far.
            ink.top = ink.top < 0 ? y : ink.top;
            ink.bottom = y;
            // Only horizontal neighbours count, so this finds thin upright strokes. A level stroke
            // one pixel high is not isolated, because its pixels have each other to the side.
            if (!matches(image.pixel(x - 1, y)) && !matches(image.pixel(x + 1, y))) {
                ++ink.isolated;
            }
        }
    }
    return ink;
}

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject {
public:
    // The widget is parent and watched object at once, so a counter made with `new` lives as long
    // as the widget and is deleted with it.
    explicit PressCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int presses = 0;

protected:
    // Returning false passes the event on, so counting does not change how the widget reacts.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each test function, and around each row of one that has data. Every run therefore starts
// with a fresh window, timer and shutdown request, while the application made in main() is shared
// by all of them. A slot named like a test plus "_data" supplies its rows.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void designerFileHoldsTheLayout();
    void componentsAsLaidOut_data();
    void componentsAsLaidOut();
    void stackingPutsTheClockAboveTheTimeEntry();
    void windowSettings();
    void fonts();
    void sizeRequestsAreRefused();
    void switchCaptionIsLargeBoldAndRed();
    void timeEntryCaptionIsInTheWindowFont();

    void startsInHoursWithTheTextSelected();
    void tabOrder_data();
    void tabOrder();
    void leftClickPutsTheCaretWhereClicked();
    void rightClickSelectsAllAndTheMenuKeepsIt();
    void rightClickOnTheFocusedFieldKeepsItsSelection();
    void focusComesBackAfterAModalBoxWithItsSelection();
    void selectionIsHiddenWhileTheWindowIsInactive();
    void fieldsTakeTextsOfAnyLength();

    void armingErrorIsShownInTheErrorBox_data();
    void armingErrorIsShownInTheErrorBox();
    void aZeroInAFieldIsShownInTheErrorBox();
    void errorBoxBlocksTheWindowButNotTheIcon();
    void switchArmsAndDisarms();

    // Last: it runs the application's event loop to its end.
    void closingTheWindowEndsTheProgram();

private:
    // The cast is unchecked; it holds because main() creates a GuardedApplication before the tests
    // run.
    [[nodiscard]] GuardedApplication& app() const {
        return *static_cast<GuardedApplication*>(QCoreApplication::instance());
    }
    // Sends a whole click through the window, as the window system delivers it.
    void clickInWindow(QWidget* target, Qt::MouseButton button, QPoint at = {});
    // The key goes to the window, not to a chosen widget, so it reaches whichever widget has the
    // focus.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Declared in order of dependence: the timer is given the shutdown request, the window is
    // given the timer, and the parts belong to the window. Destruction in reverse order then suits
    // them too.
    std::unique_ptr<testing::FakeShutdownRequest> shutdown_;
    std::unique_ptr<ShutdownTimer> timer_;
    std::unique_ptr<MainWindow> form_;
    std::optional<MainWindowParts> parts_;
};

void MainWindowTest::init() {
    // The fake counts the requests, so a test can show that none was made and the machine is not
    // touched.
    shutdown_ = std::make_unique<testing::FakeShutdownRequest>();
    // The alarm's messages name the time with the regional separator; here it is fixed.
    timer_ = std::make_unique<ShutdownTimer>(
        &localTimeOfDay, [] { return std::string(":"); }, *shutdown_);
    form_ = std::make_unique<MainWindow>(app().applicationTitle(), *timer_);
    parts_.emplace(*form_);
    form_->show();
    // Focus and key presses depend on the window being active, and the window system grants that
    // some time after show().
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void MainWindowTest::cleanup() {
    // Undoes init() backwards, so that nothing is destroyed while an object that was given it
    // still exists.
    parts_.reset();
    form_.reset();
    timer_.reset();
    shutdown_.reset();
}

void MainWindowTest::clickInWindow(QWidget* target, Qt::MouseButton button, QPoint at) {
    // `at` is in the target's coordinates. A null point, which is (0, 0), stands for the centre,
    // so the very corner cannot be asked for.
    const QPoint local = at.isNull() ? target->rect().center() : at;
    // The click is addressed to the native window with the position mapped into it. Qt then finds
    // the widget there, moves the focus and respects modal boxes, as for a real click.
    QTest::mouseClick(form_->windowHandle(), button, Qt::NoModifier,
                      target->mapTo(form_.get(), local));
}

void MainWindowTest::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(form_->windowHandle(), key, modifiers);
}

// The Designer file and the layout table that the Windows front end is made from say the same.
void MainWindowTest::designerFileHoldsTheLayout() {
    QFile file(QStringLiteral(TUMBLIN_MAIN_WINDOW_UI));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const std::vector<DesignedWidget> widgets = readDesignerFile(file);
    // The extra one is the window itself, which the table does not list among its controls. A file
    // that could not be parsed gives an empty list and stops here, before front() is used.
    QCOMPARE(widgets.size(), kWindowLayout.size() + 1);

    const DesignedWidget& window = widgets.front();
    QCOMPARE(window.name, fromUtf8(kWindowName));
    QCOMPARE(window.text, fromUtf8(kWindowCaption));
    QCOMPARE(window.geometry, QRect(QPoint(0, 0), kClientSize));

    // Finds a widget by its name; null means that the file has no widget for that control.
    const auto designed = [&widgets](std::string_view name) -> const DesignedWidget* {
        for (const DesignedWidget& widget : widgets) {
            if (widget.name == fromUtf8(name)) {
                return &widget;
            }
        }
        return nullptr;
    };
    for (const ControlFacts& control : kWindowLayout) {
        const DesignedWidget* widget = designed(control.name);
        QVERIFY2(widget != nullptr, control.name.data());
        const QByteArray name = widget->name.toUtf8();
        // The table names a parent by its id. The window has no entry there to take the name from,
        // so it is handled apart.
        QVERIFY2(widget->parent == fromUtf8(control.parent == ControlId::Window
                                                ? kWindowName
                                                : factsOf(control.parent).name),
                 name.constData());
        QVERIFY2(widget->geometry == rectOf(control.place), name.constData());
        QVERIFY2(widget->text == fromUtf8(control.caption), name.constData());
        // The Designer gives points at the layout's resolution; the table, pixels.
        const LayoutFontFacts& font = factsOf(control.font);
        QVERIFY2(widget->fontFamily == fromUtf8(font.family), name.constData());
        // Points become pixels by dots per inch over 72, and rounding is needed because the result
        // may be a fraction. At 96 dots per inch, 12 points are 16 pixels, while 8 points are
        // 10.67 and round to 11.
        QVERIFY2(std::lround(widget->fontPoints * kLayoutDpi / 72.0) == font.characterHeight,
                 name.constData());
        QVERIFY2(widget->bold == font.bold, name.constData());
        // A field is read by the caption of the label that names it.
        if (control.kind == ControlKind::Field) {
            // The label is found backwards, as the widget whose buddy is this field.
            const auto label = std::find_if(widgets.begin(), widgets.end(),
                                            [&](const auto& w) { return w.buddy == widget->name; });
            QVERIFY2(label != widgets.end(), name.constData());
            QCOMPARE(widget->accessibleName, label->text);
        }
    }
}

void MainWindowTest::componentsAsLaidOut_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    for (const ControlFacts& control : kWindowLayout) {
        // The copy guarantees a terminating zero for newRow(). The row's tag is also the control's
        // object name, and componentsAsLaidOut() looks the widget up by it.
        const std::string name(control.name);
        QTest::newRow(name.c_str())
            << fromUtf8(control.parent == ControlId::Window ? kWindowName
                                                            : factsOf(control.parent).name)
            << rectOf(control.place) << fromUtf8(control.caption);
    }
}

void MainWindowTest::componentsAsLaidOut() {
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    const auto* component =
        form_->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(component != nullptr);
    // A widget's geometry is relative to its parent, so the position compared next means something
    // only if the parent is the right one.
    QCOMPARE(component->parentWidget()->objectName(), parent);
    QCOMPARE(component->geometry(), geometry);
    QCOMPARE(shownText(component), text);
    QVERIFY(component->isVisible());
}

void MainWindowTest::stackingPutsTheClockAboveTheTimeEntry() {
    // Row 64 is the clock panel's last and the time entry box's first; the clock lies above.
    QCOMPARE(form_->childAt(100, 64), parts_->clockPanel);
    // One row further down the panel has ended, and childAt() finds the box beneath it.
    QCOMPARE(form_->childAt(100, 65), parts_->timeGroup);
}

void MainWindowTest::windowSettings() {
    QCOMPARE(form_->objectName(), fromUtf8(kWindowName));
    QCOMPARE(form_->windowTitle(), fromUtf8(kWindowCaption));
    QCOMPARE(form_->size(), kClientSize);
    // The position is that of the frame, including whatever border and title bar the window
    // manager adds, not that of the client area.
    QCOMPARE(form_->frameGeometry().topLeft(), QPoint(kWindowPosition.x, kWindowPosition.y));
    QCOMPARE(form_->windowState(), Qt::WindowNoState);

    // The executable is "TumblinWindow.Test": the title is its name up to the first dot, with
    // all but the first character in lower case. It names the application and its window icon.
    QCOMPARE(app().applicationTitle(), QStringLiteral("Tumblinwindow"));
    QCOMPARE(QCoreApplication::applicationName(), app().applicationTitle());
    QCOMPARE(form_->windowIconText(), app().applicationTitle());

    // Comparing images takes their pixel format into account, so the icon and the pixmaps are
    // brought to the same one first.
    const QImage mainIcon = QImage(MAINICON).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!mainIcon.isNull());
    QCOMPARE(QApplication::windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
             mainIcon);
    QCOMPARE(form_->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
             mainIcon);

    QCOMPARE(QApplication::style()->name(), QStringLiteral("windows"));
}

void MainWindowTest::fonts() {
    // Checked first, because with a substitute font the measurements below would fail without
    // telling why.
    QVERIFY2(bitmapSansSerifLoaded(), "the bitmap MS Sans Serif of fonts-wine is not installed");

    const QFont windowFont = form_->font();
    // QFontInfo reports the font actually found, whereas QFont::family() merely repeats the name
    // that was asked for.
    QCOMPARE(QFontInfo(windowFont).family(), QStringLiteral("MS Sans Serif"));
    // The text height of the window font, its character cell measured on "0", is the layout's.
    const QFontMetrics metrics(windowFont);
    QCOMPARE(metrics.height(), kWindowFontTextHeight);
    QCOMPARE(metrics.boundingRect(QStringLiteral("0")).height() <= kWindowFontTextHeight, true);
    // The labels' texts are as wide as the layout's labels.
    for (const ControlId id : {ControlId::HoursLabel, ControlId::MinutesLabel}) {
        QCOMPARE(metrics.horizontalAdvance(fromUtf8(factsOf(id).caption)), factsOf(id).place.width);
    }
    // None of these may carry a font of its own; the switch box and the clock panel are checked
    // separately because they do.
    for (QWidget* inheriting : std::initializer_list<QWidget*>{
             parts_->timeGroup, parts_->hoursLabel, parts_->minutesLabel, parts_->hoursField,
             parts_->minutesField}) {
        QCOMPARE(inheriting->font(), windowFont);
    }

    const QFont switchBoxFont = parts_->switchGroup->font();
    QCOMPARE(switchBoxFont.family(), QStringLiteral("MS Sans Serif"));
    QVERIFY(switchBoxFont.bold());
    QCOMPARE(switchBoxFont.pixelSize(), 20);
    // The name above is only the requested one, so this also asks for a bitmap strike that serves
    // the bold 20-pixel font.
    QVERIFY(bitmapStrikeFor(switchBoxFont) != nullptr);

    const QFont clockFont = parts_->clockPanel->font();
    const QString clockFamily = QFontInfo(clockFont).family();
    // Liberation Serif has the same character widths as Times New Roman and is accepted where the
    // latter is not installed.
    QVERIFY2(clockFamily == QStringLiteral("Times New Roman") ||
                 clockFamily == QStringLiteral("Liberation Serif"),
             qPrintable(clockFamily));
    QCOMPARE(clockFont.pixelSize(), kClockFont.characterHeight);
    QVERIFY(clockFont.bold());
    QCOMPARE(parts_->clockPanel->palette().color(QPalette::WindowText), QColor(Qt::red));
}

void MainWindowTest::sizeRequestsAreRefused() {
    // resize() keeps the size between the minimum and the maximum; as the two are equal, 500 by
    // 300 comes out as the client size.
    form_->resize(500, 300);
    QCOMPARE(form_->size(), kClientSize);
    QCOMPARE(form_->minimumSize(), kClientSize);
    // Equal minimum and maximum sizes tell the window manager that the window has one size
    // only, for dragging the frame and for maximising alike.
    QCOMPARE(form_->maximumSize(), kClientSize);
}

void MainWindowTest::switchCaptionIsLargeBoldAndRed() {
    // grab() draws the window into an image whose origin is the client area's corner. The box's
    // geometry can thus serve as image coordinates, provided that the box is a direct child of the
    // window and one pixel of the image is one of the layout.
    const QImage window = form_->grab().toImage();
    const QRect box = parts_->switchGroup->geometry();
    // The caption row of the 12-point box, from its caption's left edge to the box's right edge.
    const QRect captionRow(box.left() + 8, box.top(), box.width() - 9, 20);
    const Ink red = inkIn(window, captionRow, isRed);
    // The count comes first because the checks after it need ink: without any, no pixel would be
    // isolated and that check would pass for nothing.
    QVERIFY2(red.pixels > 100, qPrintable(QString::number(red.pixels)));
    // Capitals of a 16-pixel character height are 12 pixels high; at 8 points they are 8.
    QVERIFY2(red.bottom - red.top + 1 >= 12,
             qPrintable(QStringLiteral("ink rows %1 to %2").arg(red.top).arg(red.bottom)));
    // Bold: no stroke is a single pixel wide.
    QCOMPARE(red.isolated, 0);
    // The caption stays in its row, and nothing else in the box is red.
    const QRect belowCaption(box.left() + 1, box.top() + 20, box.width() - 2, box.height() - 21);
    // The area starts in row 20, just where the caption row ends, and stops one pixel short of the
    // box's sides and bottom.
    QCOMPARE(inkIn(window, belowCaption, isRed).pixels, 0);
}

void MainWindowTest::timeEntryCaptionIsInTheWindowFont() {
    const QImage window = form_->grab().toImage();
    const QRect box = parts_->timeGroup->geometry();
    // Below the clock panel, which covers the box's first row.
    const QRect captionRow(box.left() + 8, box.top() + 1, box.width() - 9, 12);
    // Dark pixels are searched here because the caption has the ordinary text colour; the check
    // for red that follows makes sure that the switch box's colour has not spread to this one.
    const Ink dark = inkIn(window, captionRow, isDark);
    QVERIFY(dark.pixels > 50);
    QCOMPARE(inkIn(window, captionRow, isRed).pixels, 0);
    // The reverse of the switch caption's check: the regular weight has upright strokes a single
    // pixel wide.
    QVERIFY(dark.isolated > 0);
    // At most 11 rows, where the switch caption needs at least 12, so neither caption can pass
    // with the other's size.
    QVERIFY(dark.bottom - dark.top + 1 <= 11);
}

void MainWindowTest::startsInHoursWithTheTextSelected() {
    QCOMPARE(QApplication::focusWidget(), parts_->hoursField);
    QCOMPARE(parts_->hoursField->selectedText(), QStringLiteral("00"));
    // The typed digit replaces the selected "00". Without the selection it would be added to the
    // zeros instead.
    pressKey(Qt::Key_7);
    QCOMPARE(parts_->hoursField->text(), QStringLiteral("7"));
}

void MainWindowTest::tabOrder_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("to");

    // A cell must have exactly the type of its column, so the plain enumerators are turned into
    // flags here, and the keys into int below.
    const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Tab, hours to minutes")
        << "hoursField" << int(Qt::Key_Tab) << none << "minutesField";
    QTest::newRow("Tab, minutes to switch")
        << "minutesField" << int(Qt::Key_Tab) << none << "powerSwitch";
    QTest::newRow("Tab, switch to hours")
        << "powerSwitch" << int(Qt::Key_Tab) << none << "hoursField";
    QTest::newRow("Shift+Tab, hours to switch")
        << "hoursField" << int(Qt::Key_Tab) << shift << "powerSwitch";
    QTest::newRow("Shift+Tab, switch to minutes")
        << "powerSwitch" << int(Qt::Key_Tab) << shift << "minutesField";
    // Window systems commonly report Shift+Tab as a key of its own, Backtab, so both forms are
    // tried.
    QTest::newRow("Backtab, minutes to hours")
        << "minutesField" << int(Qt::Key_Backtab) << shift << "hoursField";
    // Rows whose start and target are the same demand that the combination leaves the focus alone.
    QTest::newRow("Ctrl+Tab stays in hours")
        << "hoursField" << int(Qt::Key_Tab) << ctrl << "hoursField";
    QTest::newRow("Ctrl+Tab stays on switch")
        << "powerSwitch" << int(Qt::Key_Tab) << ctrl << "powerSwitch";
    QTest::newRow("Alt+Tab stays in minutes")
        << "minutesField" << int(Qt::Key_Tab) << alt << "minutesField";
}

void MainWindowTest::tabOrder() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, to);

    auto* start = form_->findChild<QWidget*>(from);
    auto* target = form_->findChild<QWidget*>(to);
    // The fields hold texts without a selection, so that a selection on entry shows.
    parts_->hoursField->setText(QStringLiteral("12"));
    parts_->minutesField->setText(QStringLiteral("34"));
    // A reason other than Tab or a click, so that the setup is not mistaken for the navigation
    // under test.
    start->setFocus(Qt::OtherFocusReason);
    if (auto* field = qobject_cast<QLineEdit*>(start)) {
        // Removes a selection that gaining the focus may have made. One found after the key press
        // then comes from the key.
        field->deselect();
    }
    QCOMPARE(QApplication::focusWidget(), start);

    pressKey(Qt::Key(key), modifiers);
    QCOMPARE(QApplication::focusWidget(), target);
    // Only a field entered by the key has to select its text: from hours to minutes, "34" must be
    // selected. The switch has no text, and a field that was not left was deselected above.
    if (auto* field = qobject_cast<QLineEdit*>(target); field != nullptr && target != start) {
        QCOMPARE(field->selectedText(), field->text());
    }
}

void MainWindowTest::leftClickPutsTheCaretWhereClicked() {
    QLineEdit* minutes = parts_->minutesField;
    minutes->setText(QStringLiteral("12"));
    // A point between the two digits.
    QPoint between;
    // Where the digits lie depends on the font, so the point is searched for: caret position 0 is
    // before the first digit, 2 after the last, and 1 between them.
    for (int x = 0; x < minutes->width(); ++x) {
        if (minutes->cursorPositionAt(QPoint(x, minutes->height() / 2)) == 1) {
            between = QPoint(x, minutes->height() / 2);
            break;
        }
    }
    // The point found has half the field's height as its y and so is not null, even at x 0. Null
    // means that the search failed.
    QVERIFY(!between.isNull());

    clickInWindow(minutes, Qt::LeftButton, between);
    QCOMPARE(QApplication::focusWidget(), minutes);
    // Unlike Tab, a left click must not select the whole text, or the caret would not stay at the
    // place clicked.
    QVERIFY(!minutes->hasSelectedText());
    QCOMPARE(minutes->cursorPosition(), 1);
}

void MainWindowTest::rightClickSelectsAllAndTheMenuKeepsIt() {
    QLineEdit* minutes = parts_->minutesField;
    minutes->setText(QStringLiteral("12"));
    // The focus is in the hours field at the start, so this click also enters the field; the next
    // test covers a field that has the focus already.
    clickInWindow(minutes, Qt::RightButton);
    QCOMPARE(minutes->selectedText(), QStringLiteral("12"));

    // The field's standard editing menu is open; closing it gives the focus back unchanged.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    // The focus returns through events that arrive after the menu has closed, hence the repeated
    // comparison.
    QTRY_COMPARE(QApplication::focusWidget(), minutes);
    QCOMPARE(minutes->selectedText(), QStringLiteral("12"));
}

void MainWindowTest::rightClickOnTheFocusedFieldKeepsItsSelection() {
    QLineEdit* hours = parts_->hoursField;
    hours->setText(QStringLiteral("123"));
    // Selects just the "2" of "123", a selection that selecting everything again would visibly
    // replace.
    hours->setSelection(1, 1);
    clickInWindow(hours, Qt::RightButton);
    // Whether a menu opens is left to the previous test. Here it only has to be closed, as an open
    // popup would keep the keyboard input.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QTest::keyClick(menu, Qt::Key_Escape);
    }
    QTRY_COMPARE(QApplication::focusWidget(), hours);
    QCOMPARE(hours->selectionStart(), 1);
    QCOMPARE(hours->selectedText(), QStringLiteral("2"));
}

void MainWindowTest::focusComesBackAfterAModalBoxWithItsSelection() {
    pressKey(Qt::Key_Tab);
    QLineEdit* minutes = parts_->minutesField;
    QCOMPARE(QApplication::focusWidget(), minutes);
    // Selects the second of the two zeros. After the box, "0" proves that the old selection
    // survived, since selecting all would give "00".
    minutes->setSelection(1, 1);

    SeenBox seen;
    // Has to be set up before showErrorBox(), which returns only once the box has been closed.
    dismissNextMessageBox(seen);
    showErrorBox(form_.get(), app().applicationTitle(), QStringLiteral("Something failed"));
    QVERIFY(seen.shown);
    // The message was passed without a full stop; the box adds it.
    QCOMPARE(seen.text, QStringLiteral("Something failed."));

    QTRY_VERIFY(form_->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), minutes);
    QCOMPARE(minutes->selectionStart(), 1);
    QCOMPARE(minutes->selectedText(), QStringLiteral("0"));
}

void MainWindowTest::selectionIsHiddenWhileTheWindowIsInactive() {
    QLineEdit* hours = parts_->hoursField;
    QCOMPARE(hours->selectedText(), QStringLiteral("00"));
    // The colour of the active state is counted in both states, because the question is whether
    // the selection is still painted in it.
    const QRgb highlight = hours->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const auto highlighted = [hours, highlight] {
        const QImage field = hours->grab().toImage();
        int pixels = 0;
        for (int y = 0; y < field.height(); ++y) {
            for (int x = 0; x < field.width(); ++x) {
                pixels += field.pixel(x, y) == highlight ? 1 : 0;
            }
        }
        return pixels;
    };
    QVERIFY(highlighted() > 20);

    QWidget other;
    // A second window takes the activation away from the main one.
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!form_->isActiveWindow());
    // The field still has its selection and merely does not paint it, which is why it can show
    // again unchanged once the window is active.
    QCOMPARE(hours->selectedText(), QStringLiteral("00"));
    QCOMPARE(highlighted(), 0);

    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(QApplication::focusWidget(), hours);
    QCOMPARE(hours->selectedText(), QStringLiteral("00"));
    QVERIFY(highlighted() > 20);
}

void MainWindowTest::fieldsTakeTextsOfAnyLength() {
    // More than the 32767 characters that a QLineEdit accepts by default; with that limit,
    // setText() would cut the text.
    const QString longText(40000, u'1');
    parts_->hoursField->setText(longText);
    QCOMPARE(parts_->hoursField->text(), longText);
}

void MainWindowTest::armingErrorIsShownInTheErrorBox_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("message");
    // The hour the clock holds after the failure. The hours are stored before the minutes are
    // read, so a bad minute leaves the new hour in place, while a bad hour leaves the 0 of a fresh
    // clock.
    QTest::addColumn<int>("storedHour");

    // The second in the text is the one the fresh clock holds: the engine's alarm second.
    const QString second = QString::number(kAlarmSecond);
    QTest::newRow("hour out of range")
        << "24"
        << "00" << QStringLiteral("'24:0:%1' is not a valid time.").arg(second) << 0;
    // Both texts are numbers, so the failure comes from the range: 7 is stored as the hour, then
    // 60 is refused as a minute.
    QTest::newRow("minute out of range, hour kept")
        << "7"
        << "60" << QStringLiteral("'7:60:%1' is not a valid time.").arg(second) << 7;
    QTest::newRow("empty hours") << ""
                                 << "00"
                                 << "'' is not a valid integer value." << 0;
    // The minutes fail while being read as a number, a different error from the one above, yet the
    // 7 is again already stored.
    QTest::newRow("minutes not a number, hour kept") << "7"
                                                     << "x"
                                                     << "'x' is not a valid integer value." << 7;
    QTest::newRow("Cyrillic hours")
        << QStringLiteral("ч") << "00" << QStringLiteral("'ч' is not a valid integer value.") << 0;

    // What looks like markup is shown as typed: no bold, no entity, no line break.
    QTest::newRow("bold tags") << "<b>7</b>"
                               << "00"
                               << "'<b>7</b>' is not a valid integer value." << 0;
    QTest::newRow("entity") << "a&lt;b"
                            << "00"
                            << "'a&lt;b' is not a valid integer value." << 0;
    QTest::newRow("line break tag") << "<br>9"
                                    << "00"
                                    << "'<br>9' is not a valid integer value." << 0;
    QTest::newRow("italic minutes, hour kept") << "7"
                                               << "<i>5</i>"
                                               << "'<i>5</i>' is not a valid integer value." << 7;
    // Qt's labels can take an ampersand for a shortcut mark; here it must remain visible.
    QTest::newRow("ampersand") << "1&2"
                               << "00"
                               << "'1&2' is not a valid integer value." << 0;
    // A zero character is a character of the text like any other: the rest of the text follows,
    // and it shows as the symbol for null.
    const QString zero(1, QChar(u'\0'));
    const QString nullSymbol(1, QChar(u'\u2400'));
    // The text is put together from single characters because a plain C string would end at the
    // zero.
    QTest::newRow("zero between digits")
        << u'1' + zero + u'2' << "00"
        << "'1" + nullSymbol + "2' is not a valid integer value." << 0;
    QTest::newRow("minutes of zeros, hour kept")
        << "7" << zero + zero << "'" + nullSymbol + nullSymbol + "' is not a valid integer value."
        << 7;
}

void MainWindowTest::armingErrorIsShownInTheErrorBox() {
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, message);
    QFETCH(int, storedHour);

    parts_->hoursField->setText(hours);
    parts_->minutesField->setText(minutes);
    SeenBox seen;
    // Prepared before the click, since the click does not return until the box is gone.
    dismissNextMessageBox(seen);
    // The press takes the window system's path to the switch; the error of the handler that
    // the switch runs is caught where the handler is run, and shown.
    clickInWindow(parts_->powerSwitch, Qt::LeftButton);

    QVERIFY(seen.shown);
    QCOMPARE(seen.title, app().applicationTitle());
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.textFormat, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.modal);

    // Nothing is rolled back: the switch stays on, the alarm disabled, the caption unchanged.
    QVERIFY(parts_->powerSwitch->stateOn());
    // The caption means "switch on" and names what the next press would do. After successful
    // arming it would be "Выключить", as in switchArmsAndDisarms().
    QCOMPARE(parts_->switchGroup->title(), QStringLiteral("Включить"));
    QVERIFY(!timer_->alarm().alarmEnabled());
    // Shows how far arming got: 7 for "7" and "60", but 0 for "24" and "00".
    QCOMPARE(timer_->alarm().alarmHour(), storedHour);
    QTRY_COMPARE(QApplication::focusWidget(), parts_->powerSwitch);
    QCOMPARE(shutdown_->requests, 0);
}

void MainWindowTest::aZeroInAFieldIsShownInTheErrorBox() {
    const QString zero(1, QChar(u'\0'));
    const QString nullSymbol(1, QChar(u'\u2400'));
    parts_->hoursField->setText(u'1' + zero + u'2');
    QString shown;
    QList<QGlyphRun> symbolGlyphs;
    // The locals are captured by reference, which works because the click below returns only after
    // the box has been handled.
    actOnNextMessageBox([&](QMessageBox* box) {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr) {
            return;
        }
        shown = label->text();
        // Lays the symbol out in the label's font, so that Qt picks a substitute font as it does
        // when drawing text. Glyph runs exist only after a line has been created and the layout
        // ended.
        QTextLayout layout(nullSymbol, label->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        symbolGlyphs = layout.glyphRuns();
    });
    clickInWindow(parts_->powerSwitch, Qt::LeftButton);

    QCOMPARE(shown, "'1" + nullSymbol + "2' is not a valid integer value.");
    // The symbol is drawn as itself, from whichever font of the machine has it (the label's own
    // bitmap font does not): glyph 0 would be the empty box of a missing character, which reads
    // as any character at all.
    QVERIFY(!symbolGlyphs.isEmpty());
    // Each run carries the font that supplied its glyphs, so a failure can name the font that has
    // none.
    for (const QGlyphRun& run : symbolGlyphs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            QVERIFY2(glyph != 0, qPrintable(QStringLiteral("no font draws U+2400; %1 has no glyph")
                                                .arg(run.rawFont().familyName())));
        }
    }
}

void MainWindowTest::errorBoxBlocksTheWindowButNotTheIcon() {
    // A window of the program's own beside the main window, as the notification-area icon's is.
    QWidget iconWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    iconWindow.setGeometry(900, 700, 22, 22);
    iconWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&iconWindow));
    // Showing the other window may have made it the active one, so the main window gets the
    // activation back before the test goes on.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // Neither counter is deleted here, as each belongs to the widget it watches.
    auto* iconPresses = new PressCounter(&iconWindow);
    auto* minutesPresses = new PressCounter(parts_->minutesField);

    parts_->hoursField->setText(QStringLiteral("x"));
    bool opened = false;
    actOnNextMessageBox([&](QMessageBox*) {
        opened = true;
        // Both clicks are sent to native windows, where Qt decides whether a modal box blocks
        // them. The first must be swallowed; the second, at the centre of the 22 by 22 window,
        // must arrive.
        clickInWindow(parts_->minutesField, Qt::LeftButton);
        QTest::mouseClick(iconWindow.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(11, 11));
    });
    // The hours field holds "x", so arming fails and the box opens. By the time this returns, both
    // clicks have been made and the box is closed.
    clickInWindow(parts_->powerSwitch, Qt::LeftButton);

    QVERIFY(opened);
    QCOMPARE(minutesPresses->presses, 0);
    QCOMPARE(iconPresses->presses, 1);
    QTRY_COMPARE(QApplication::focusWidget(), parts_->powerSwitch);
}

void MainWindowTest::switchArmsAndDisarms() {
    parts_->hoursField->setText(QStringLiteral("23"));
    // A leading dollar sign marks a hexadecimal number: 3 * 16 + 11 is 59, the highest minute
    // allowed.
    parts_->minutesField->setText(QStringLiteral("$3B"));
    clickInWindow(parts_->powerSwitch, Qt::LeftButton);
    QVERIFY(parts_->powerSwitch->stateOn());
    QCOMPARE(parts_->switchGroup->title(), QStringLiteral("Выключить"));
    const AlarmClock& alarm = timer_->alarm();
    QVERIFY(alarm.alarmEnabled());
    QCOMPARE(alarm.alarmHour(), 23);
    QCOMPARE(alarm.alarmMinute(), 59);

    // The second press turns the switch off again, and the same alarm object must report that it
    // is disabled.
    clickInWindow(parts_->powerSwitch, Qt::LeftButton);
    QVERIFY(!parts_->powerSwitch->stateOn());
    QCOMPARE(parts_->switchGroup->title(), QStringLiteral("Включить"));
    QVERIFY(!alarm.alarmEnabled());
    QCOMPARE(shutdown_->requests, 0);
}

void MainWindowTest::closingTheWindowEndsTheProgram() {
    // The window is armed; closing it must not wait for anything, nor ask.
    parts_->hoursField->setText(QStringLiteral("23"));
    clickInWindow(parts_->powerSwitch, Qt::LeftButton);
    QVERIFY(timer_->alarm().alarmEnabled());

    // Queued now and run once exec() has started its loop, because closing has to end a loop that
    // is already running.
    QTimer::singleShot(0, form_.get(), [this] {
        // As the window system asks when the close button or Alt+F4 is pressed.
        QCloseEvent close;
        QCoreApplication::sendEvent(form_->windowHandle(), &close);
    });
    // Keeps the test from hanging: if closing does not end the loop, it ends after five seconds
    // with 1, and the comparison below fails.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    // Returns 0 when closing the last window has ended the loop in the normal way.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form_->isVisible());
    QCOMPARE(shutdown_->requests, 0);
}

} // namespace tumblin

int main(int argc, char** argv) {
    // Widgets need an application object before they are made. Its title is worked out from the
    // path of the running executable, which is why windowSettings() can expect a name derived from
    // the test's own.
    tumblin::GuardedApplication app(argc, argv,
                                    tumblin::applicationTitleFromPath(tumblin::executablePath()));
    // Made after the application and before the first window, and kept in a variable so that it
    // lasts until the tests have run.
    const tumblin::ClassicLook classicLook;
    tumblin::MainWindowTest test;
    // The result is the number of failed tests, so the process ends with 0 only if all have
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
