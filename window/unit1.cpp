#include "unit1.hpp"

#include "fonts.hpp"
#include "guarded_application.hpp"
#include "tray_icon.hpp"

#include <QCloseEvent>
#include <QCoreApplication>

namespace tumblin {

namespace {
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

TForm1::TForm1(const QString& applicationTitle, ShutdownRequest& shutdown, QWidget* parent)
    : QWidget(parent) {
    ui.setupUi(this);
    arming_.emplace(ui.JvxClock1->alarm(), shutdown);
    realiseFonts();
    // The labels size themselves to their text.
    ui.Label1->adjustSize();
    ui.Label2->adjustSize();
    fitToChildren();
    move(kDesignedPosition);
    // The taskbar entry's text is the application title; the title bar says "Тумблин".
    setWindowIconText(applicationTitle);

    // The handlers' bindings. An error from a handler is shown in the error box.
    connect(ui.JvSwitch1, &PowerSwitch::onOn, this, guarded(this, &TForm1::JvSwitch1On));
    connect(ui.JvSwitch1, &PowerSwitch::onOff, this, guarded(this, &TForm1::JvSwitch1Off));
    connect(ui.JvxClock1, &ClockPanel::onAlarm, this, guarded(this, &TForm1::JvxClock1Alarm));

    // Owned by the window: the icon leaves the notification area when the window goes.
    new TrayIcon(this);
    ui.JvxClock1->alarm().layoutApplied();
}

TForm1::~TForm1() = default;

void TForm1::realiseFonts() {
    // The window first, so that the children that take its font take the realised one.
    setFont(realisedFont(font()));
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->testAttribute(Qt::WA_SetFont)) {
            child->setFont(realisedFont(child->font()));
        }
    }
}

void TForm1::fitToChildren() {
    // The client area is the bounding rectangle of the children, which start at the top-left
    // corner. A fixed size makes the window manager refuse any other size, maximising included.
    const QRect children = childrenRect();
    setFixedSize(children.right() + 1, children.bottom() + 1);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the window by any means ends the program at once, even while other top-level
    // windows of it exist (hidden or not).
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

void TForm1::JvSwitch1On() {
    const QByteArray hours = ui.Edit1->text().toUtf8();
    const QByteArray minutes = ui.Edit2->text().toUtf8();
    const std::string_view caption =
        arming_->switchedOn({hours.constData(), static_cast<std::size_t>(hours.size())},
                            {minutes.constData(), static_cast<std::size_t>(minutes.size())});
    ui.GroupBox2->setTitle(fromUtf8(caption));
}

void TForm1::JvSwitch1Off() {
    ui.GroupBox2->setTitle(fromUtf8(arming_->switchedOff()));
}

void TForm1::JvxClock1Alarm() {
    arming_->alarmFired();
}

} // namespace tumblin
