#pragma once

#include "arming.hpp"
#include "shutdown_request.hpp"
#include "ui_unit1.h"

#include <QWidget>
#include <optional>

namespace tumblin {

class TrayIcon;

// The main window: the clock panel with the alarm, the two time fields and the power switch,
// laid out in unit1.ui. Its three handlers arm the alarm, disarm it, and request the power-off.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `shutdown` receives the power-off request when the alarm fires; it must outlive the window.
    TForm1(QString applicationTitle, ShutdownRequest& shutdown, QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1 ui;

public slots:
    void JvSwitch1On();
    void JvSwitch1Off();
    void JvxClock1Alarm();

private:
    std::optional<Arming> arming_;
    TrayIcon* JvTrayIcon1 = nullptr;
};

} // namespace tumblin
