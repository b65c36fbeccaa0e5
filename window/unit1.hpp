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
    // Where the window opens: the screen position of its frame's top-left corner.
    static constexpr QPoint kDesignedPosition{192, 107};

    // `shutdown` receives the power-off request when the alarm fires; it must outlive the window.
    TForm1(const QString& applicationTitle, ShutdownRequest& shutdown, QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1 ui;

public slots:
    void JvSwitch1On();
    void JvSwitch1Off();
    void JvxClock1Alarm();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void realiseFonts();
    void fitToChildren();

    std::optional<Arming> arming_;
};

} // namespace tumblin
