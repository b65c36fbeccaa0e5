// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/main_window.hpp"

#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "tray/tray_icon.hpp"
#include "ui_main_window.h"
#include "window/fonts.hpp"
#include "window/guarded_application.hpp"
#include "window/main_window_accessible.hpp"

#include <QCloseEvent>
#include <QCoreApplication>

namespace tumblin {

namespace {
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

MainWindow::MainWindow(const QString& applicationTitle, ShutdownTimer& timer, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()), timer_(timer),
      ticker_(kTickInterval) {
    MainWindowAccessible::install();
    ui_->setupUi(this);
    ui_->clockPanel->showFaceOf(timer_);
    realiseFonts();
    // The labels size themselves to their text.
    ui_->hoursLabel->adjustSize();
    ui_->minutesLabel->adjustSize();
    fitToChildren();
    move(kWindowPosition.x, kWindowPosition.y);
    // The taskbar entry's text is the application title; the title bar shows the window's
    // caption.
    setWindowIconText(applicationTitle);

    // The handlers' bindings. An error from a handler is shown in the error box.
    connect(ui_->powerSwitch, &PowerSwitch::switchedOn, this,
            guarded(this, &MainWindow::armFromFields));
    connect(ui_->powerSwitch, &PowerSwitch::switchedOff, this, guarded(this, &MainWindow::disarm));

    // Restarted only once a tick has finished, so two ticks are never closer than the interval.
    // The power-off is requested within the tick; an error there is shown in the error box.
    connect(&ticker_, &TickTimer::timedOut, this,
            [this, guardedTick = guarded(this, &MainWindow::tick)] {
                guardedTick();
                ticker_.start();
            });
    ticker_.start();

    // Owned by the window: the icon leaves the notification area when the window goes.
    new TrayIcon(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::tick() {
    timer_.tick([this](FaceRedraw redraw) { ui_->clockPanel->redraw(redraw); });
}

void MainWindow::setTicking(bool ticking) {
    if (ticking) {
        ticker_.start();
    } else {
        ticker_.stop();
    }
}

void MainWindow::realiseFonts() {
    // The window first, so that the children that take its font take the realised one.
    setFont(realisedFont(font()));
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->testAttribute(Qt::WA_SetFont)) {
            child->setFont(realisedFont(child->font()));
        }
    }
}

void MainWindow::fitToChildren() {
    // The client area is the bounding rectangle of the children, which start at the top-left
    // corner. A fixed size makes the window manager refuse any other size, maximising included.
    const QRect children = childrenRect();
    setFixedSize(children.right() + 1, children.bottom() + 1);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window by any means ends the program at once, even while other top-level
    // windows of it exist (hidden or not).
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

void MainWindow::armFromFields() {
    const QByteArray hours = ui_->hoursField->text().toUtf8();
    const QByteArray minutes = ui_->minutesField->text().toUtf8();
    const std::string_view caption =
        timer_.switchOn({hours.constData(), static_cast<std::size_t>(hours.size())},
                        {minutes.constData(), static_cast<std::size_t>(minutes.size())});
    ui_->switchGroup->setTitle(fromUtf8(caption));
}

void MainWindow::disarm() {
    ui_->switchGroup->setTitle(fromUtf8(timer_.switchOff()));
}

} // namespace tumblin
