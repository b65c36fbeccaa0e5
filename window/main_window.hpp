#pragma once

#include "arming.hpp"
#include "shutdown_request.hpp"

#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class MainWindow;
} // namespace Ui

namespace tumblin {

class TrayIcon;

// The main window: the clock panel with the alarm, the two time fields and the power switch,
// laid out in main_window.ui (its widgets are found by their object names there). Its three
// handlers arm the alarm from the fields, disarm it, and request the power-off.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Where the window opens: the screen position of its frame's top-left corner.
    static constexpr QPoint kDesignedPosition{192, 107};

    // `shutdown` receives the power-off request when the alarm fires; it must outlive the window.
    MainWindow(const QString& applicationTitle, ShutdownRequest& shutdown,
               QWidget* parent = nullptr);
    ~MainWindow() override;

public slots:
    void armFromFields();
    void disarm();
    void powerOffNow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void realiseFonts();
    void fitToChildren();

    std::unique_ptr<Ui::MainWindow> ui_;
    std::optional<Arming> arming_;
};

} // namespace tumblin
