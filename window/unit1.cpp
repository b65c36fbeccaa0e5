#include "unit1.hpp"

#include "fonts.hpp"
#include "tray_icon.hpp"

#include <QPalette>

namespace tumblin {

namespace {
constexpr QSize kClientSize{337, 121};
constexpr QPoint kWindowPosition{192, 107};

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

TForm1::TForm1(QString applicationTitle, ShutdownRequest& shutdown, QWidget* parent)
    : QWidget(parent) {
    ui.setupUi(this);
    arming_.emplace(ui.JvxClock1->alarm(), shutdown);

    // Fonts: the window's 8-point "MS Sans Serif" for everything but the switch's group box,
    // whose caption is 12-point bold red.
    setFont(classicSansSerif(13, 11));
    ui.GroupBox2->setFont(classicSansSerif(20, 16, true));
    QPalette red = ui.GroupBox2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui.GroupBox2->setPalette(red);

    // The client area fits the children exactly; the user cannot resize it, nor can maximising.
    setFixedSize(kClientSize);
    move(kWindowPosition);
    // The taskbar entry's text is the application title; the title bar says "Тумблин".
    setWindowIconText(applicationTitle);

    connect(ui.JvSwitch1, &PowerSwitch::onOn, this, &TForm1::JvSwitch1On);
    connect(ui.JvSwitch1, &PowerSwitch::onOff, this, &TForm1::JvSwitch1Off);
    connect(ui.JvxClock1, &ClockPanel::onAlarm, this, &TForm1::JvxClock1Alarm);

    JvTrayIcon1 = new TrayIcon(this);
    ui.JvxClock1->alarm().layoutApplied();
}

TForm1::~TForm1() = default;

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
