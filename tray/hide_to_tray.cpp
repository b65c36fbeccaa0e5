#include "hide_to_tray.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <utility>

namespace tumblin {

HideToTray::HideToTray(QWidget& window, std::function<bool()> notificationAreaPresent,
                       QObject* parent, Minimise minimise)
    : QObject(parent), window_(window),
      notificationAreaPresent_(std::move(notificationAreaPresent)), minimise_(minimise) {
    window_.installEventFilter(this);
    watchPlatformWindow();
}

HideToTray::Minimise HideToTray::platformMinimise() {
    // Natively on Wayland ("wayland", and its variants "wayland-egl" and the like) a minimise is
    // never told. Through Xwayland, the compositor's own X11 window manager tells some (KWin's
    // minimise) and not others (sway's scratchpad leaves the window mapped and in the normal
    // state, and refuses to activate it there).
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return wayland ? Minimise::Unseen : Minimise::Reported;
}

namespace {

// Un-minimised, shown and in front of the other windows.
void showInFront(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
}

} // namespace

QWidget* HideToTray::modalBox() const {
    QWidget* box = QApplication::activeModalWidget();
    return box == &window_ ? nullptr : box;
}

void HideToTray::restore() {
    if (shown_ && modalBox() == nullptr) {
        return;
    }
    bringBack();
}

void HideToTray::bringBack() {
    QWidget* box = modalBox();
    shown_ = true;
    // Where a minimise goes unseen, a window that the compositor shows is active, and one that is
    // not may be minimised or put aside where no request of its program reaches it. A window
    // that is mapped anew is shown, in front and active, wherever the old one was. The box is
    // left mapped: hiding it would end it.
    const bool active = window_.isActiveWindow() || (box != nullptr && box->isActiveWindow());
    if (minimise_ == Minimise::Unseen && window_.isVisible() && !active) {
        window_.hide();
    }
    showInFront(window_);
    if (box != nullptr) {
        // A box that blocks the window comes back with it, whatever the desktop did to either of
        // them, and takes the input: it is the one window that can.
        showInFront(*box);
        box->activateWindow();
        return;
    }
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
        // A window manager may leave the box that blocks the window minimised when the window
        // comes back; the window could then take no input and show nothing that says why.
        if (QWidget* box = modalBox(); box != nullptr && box->isMinimized()) {
            showInFront(*box);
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
    // While a modal box is open the window takes no input, as if it could not be minimised: it
    // stays a minimised window with its taskbar entry, and is not hidden behind its box's back.
    if (modalBox() != nullptr) {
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
