#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

namespace tumblin {

// Hiding the application to the notification area, and bringing it back.
//
// The user's minimise command hides the main window completely: it is withdrawn, so the window
// manager drops it and its taskbar entry, and only the notification-area icon remains. restore()
// brings it back where it was, with the focus where it was. Whether the window was last hidden or
// shown by this class is the shown flag; only it decides whether restore() does anything.
//
// Two minimises are left alone, so that the window can always be reached again: one that comes
// before the window was ever shown un-minimised (the launcher or the window manager starting it
// minimised), and one while no notification area would show the icon.
class HideToTray : public QObject {
    Q_OBJECT
public:
    // `notificationAreaPresent` is asked at each minimise. The window must outlive this object.
    HideToTray(QWidget& window, std::function<bool()> notificationAreaPresent,
               QObject* parent = nullptr);

    [[nodiscard]] bool shown() const { return shown_; }

    // Shows the hidden window again, un-minimised and active; nothing while it is shown.
    void restore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchPlatformWindow();
    void windowStateChanged(Qt::WindowStates oldState);
    void noteExposure();
    void withdraw();

    QWidget& window_;
    std::function<bool()> notificationAreaPresent_;
    QPointer<QWindow> platformWindow_;
    bool shown_ = true;
    bool everShownUnminimised_ = false;
};

} // namespace tumblin
