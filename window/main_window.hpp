// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/tick_timer.hpp"

#include <QWidget>
#include <memory>

namespace Ui {
class MainWindow;
} // namespace Ui

namespace tumblin {

class ShutdownTimer;

// The main window: the clock panel, the two time fields and the power switch, laid out in
// main_window.ui (its widgets are found by their object names there). It is a front end of the
// shutdown timer: it forwards the switch to the timer, shows the caption the timer returns, and
// runs the timer's tick, which has the clock panel draw the face before the alarm check.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // `timer` must outlive the window.
    MainWindow(const QString& applicationTitle, ShutdownTimer& timer, QWidget* parent = nullptr);
    ~MainWindow() override;

    // One tick of the timer, drawn on the clock panel.
    void tick();

    // Stops or restarts the ticks (tests and benchmarks drive tick() themselves).
    void setTicking(bool ticking);

public slots:
    void armFromFields();
    void disarm();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void realiseFonts();
    void fitToChildren();

    std::unique_ptr<Ui::MainWindow> ui_;
    ShutdownTimer& timer_;
    TickTimer ticker_;
};

} // namespace tumblin
