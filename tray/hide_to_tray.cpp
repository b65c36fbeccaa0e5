#include "hide_to_tray.hpp"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <utility>

namespace tumblin {

HideToTray::HideToTray(QWidget& window, std::function<bool()> notificationAreaPresent,
                       QObject* parent)
    : QObject(parent), window_(window),
      notificationAreaPresent_(std::move(notificationAreaPresent)) {
    window_.installEventFilter(this);
    watchPlatformWindow();
}

void HideToTray::restore() {
    if (shown_) {
        return;
    }
    shown_ = true;
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    // Activation gives the focus back to the control that had it when the window was hidden.
    window_.activateWindow();
}

bool HideToTray::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Show:
            watchPlatformWindow();
            break;
        case QEvent::WindowStateChange:
            windowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
            break;
        default:
            break;
        }
    } else if (watched == platformWindow_ && event->type() == QEvent::Expose) {
        noteExposure();
    }
    return false;
}

// Exposure is told to the platform window, not to the widget; that window exists from the
// widget's first show on and may be replaced when the widget is re-created.
void HideToTray::watchPlatformWindow() {
    QWindow* platformWindow = window_.windowHandle();
    if (platformWindow == nullptr || platformWindow == platformWindow_) {
        return;
    }
    if (platformWindow_ != nullptr) {
        platformWindow_->removeEventFilter(this);
    }
    platformWindow_ = platformWindow;
    platformWindow_->installEventFilter(this);
}

void HideToTray::windowStateChanged(Qt::WindowStates oldState) {
    if (!window_.isMinimized()) {
        if (!shown_ && window_.isVisible()) {
            // Restored, from its taskbar entry, before it could be withdrawn: it stays shown.
            shown_ = true;
        }
        // The window manager may report the restored state after the window is exposed again.
        noteExposure();
        return;
    }
    if (oldState.testFlag(Qt::WindowMinimized) || !shown_) {
        return;
    }
    // A window that has not yet been seen un-minimised was started minimised: that is not the
    // user's minimise command, and it stays a normal minimised window with its taskbar entry.
    if (!everShownUnminimised_) {
        return;
    }
    // With no notification area there would be no way back to a hidden window.
    if (!notificationAreaPresent_()) {
        return;
    }
    shown_ = false;
    // Withdrawn once the platform has finished delivering the minimise.
    QMetaObject::invokeMethod(this, &HideToTray::withdraw, Qt::QueuedConnection);
}

void HideToTray::noteExposure() {
    if (platformWindow_ != nullptr && platformWindow_->isExposed() && !window_.isMinimized()) {
        everShownUnminimised_ = true;
    }
}

void HideToTray::withdraw() {
    if (!shown_ && window_.isMinimized()) {
        window_.hide();
    }
}

} // namespace tumblin
