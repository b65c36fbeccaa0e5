// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/hide_to_tray.hpp"

#include "platform/linux/wayland_session.hpp"
#include "tray/sway_window_focus.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <chrono>
#include <utility>

namespace tumblin {

namespace {

// sway answers a command at once, after it ran it.
constexpr std::chrono::milliseconds kSwayAnswerTime{1000};

} // namespace

HideToTray::HideToTray(QWidget& window, std::function<bool()> notificationAreaPresent,
                       QObject* parent, Minimise minimise, const QString& swaySocket)
    : QObject(parent), window_(window),
      notificationAreaPresent_(std::move(notificationAreaPresent)), minimise_(minimise) {
    if (!swaySocket.isEmpty()) {
        sway_ = new SwayWindowFocus(swaySocket, QCoreApplication::applicationPid(), kSwayAnswerTime,
                                    this);
    }
    window_.installEventFilter(this);
    watchPlatformWindow();
}

QString HideToTray::platformSwaySocket() {
    // Native windows only: through Xwayland the window is an X11 one, brought back as those are.
    if (platformMinimise() != Minimise::UnseenButUnexposed) {
        return {};
    }
    return SwayWindowFocus::sessionSocket();
}

HideToTray::Minimise HideToTray::platformMinimise() {
    // Natively on Wayland ("wayland", and its variants "wayland-egl" and the like) a minimise is
    // never told, but a compositor stops answering the frames of a window it does not show, and
    // Qt then takes the window as no longer exposed. Through Xwayland, the compositor's own X11
    // window manager tells some minimises (KWin's) and not others: sway's scratchpad leaves the
    // window mapped, exposed and in the normal state, and refuses to activate it there.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return Minimise::UnseenButUnexposed;
    }
    return isWaylandSession() ? Minimise::Unseen : Minimise::Reported;
}

namespace {

// Qt takes a Wayland window as no longer exposed when the compositor has not answered a frame of
// it within 100 ms; this leaves room for the frame to be drawn and sent.
constexpr std::chrono::milliseconds kFrameAnswerTime{400};

// A compositor that takes an activation token shows the window again (un-minimised, brought from
// where it kept it) and makes it active within a few frames; one that refuses it changes nothing.
constexpr std::chrono::milliseconds kActivationAnswerTime{1000};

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

void HideToTray::bringBack(const QString& activationToken) {
    shown_ = true;
    if (mayLookShownWhileAside()) {
        // Put aside just now, the window may still look shown: natively it counts as exposed
        // until one of its frames goes unanswered, so a frame is asked for; through Xwayland it
        // counts as active until the compositor's window manager tells it that the focus went.
        // It is looked at again when either would have come.
        if (minimise_ == Minimise::UnseenButUnexposed) {
            window_.update();
        }
        // The token goes with the activation below, the one that may bring the window back.
        QTimer::singleShot(kFrameAnswerTime, this, [this] {
            if (mayBeAside(modalBox())) {
                bringBackShown({});
            }
        });
    }
    bringBackShown(activationToken);
}

void HideToTray::bringBackShown(const QString& activationToken) {
    if (sway_ == nullptr || !mayBeAside(modalBox())) {
        bringBackShownBySelf(activationToken);
        return;
    }
    // sway focuses the window where it is kept (its scratchpad, another workspace), as it was.
    sway_->focusOwnWindows([this, activationToken](bool ran) {
        if (!ran) {
            bringBackShownBySelf(activationToken);
            return;
        }
        // The window shows again within a few frames; one that is still aside then is mapped
        // anew, and one that shows gets the focus where it was, or its box gets it.
        QTimer::singleShot(kActivationAnswerTime, this, [this] { bringBackShownBySelf({}); });
    });
}

void HideToTray::bringBackShownBySelf(const QString& activationToken) {
    QWidget* box = modalBox();
    if (mayBeAside(box)) {
        if (!activationToken.isEmpty() && takesActivationTokens()) {
            // The compositor brings back the window it keeps, where it was, if it takes the
            // token; if it does not, the window is mapped anew once it has had time to answer.
            // The token is the main window's even where a box blocks it: KWin brings back a
            // minimised window's box with it, but not the window with its box. A token is good
            // for one activation, so the box is then asked to be activated without one, which
            // KWin may refuse (the box then shows over the window, and takes a click).
            activate(window_, activationToken);
            QTimer::singleShot(kActivationAnswerTime, this, [this] { bringBackShownBySelf({}); });
            return;
        }
        // A window that is mapped anew is shown, in front and active, wherever the old one was
        // kept, but where the compositor places a new window. The box is left mapped: hiding
        // it would end it.
        window_.hide();
    }
    showInFront(window_);
    if (box != nullptr) {
        // A box that blocks the window comes back with it, whatever the desktop did to either of
        // them, and takes the input: it is the one window that can.
        showInFront(*box);
        activate(*box, activationToken);
        return;
    }
    // Activation gives the focus back to the control that had it when the window was hidden.
    activate(window_, activationToken);
}

void HideToTray::activate(QWidget& widget, const QString& activationToken) const {
    if (activationToken.isEmpty() || !takesActivationTokens()) {
        widget.activateWindow();
        return;
    }
    // Qt's Wayland platform activates a window with the token it finds in XDG_ACTIVATION_TOKEN
    // (the variable through which a launcher hands one to the program it starts) and removes
    // the variable once it has sent it. The request is made there and then, so the variable
    // holds the token only for that call, and never outlives it where Qt does not use it (a
    // compositor without xdg-activation).
    qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    widget.activateWindow();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

bool HideToTray::mayLookShownWhileAside() const {
    if (!window_.isVisible() || mayBeAside(modalBox())) {
        return false;
    }
    // Through Xwayland such a window is active: sway's scratchpad takes the focus away without a
    // word to the program, and that news may be on its way still. Natively it is inactive and
    // still counts as exposed.
    return minimise_ == Minimise::Unseen ||
           (minimise_ == Minimise::UnseenButUnexposed && !window_.isActiveWindow());
}

bool HideToTray::mayBeAside(const QWidget* box) const {
    // An active window is shown: the compositor gave it the keyboard.
    if (!window_.isVisible() || window_.isActiveWindow() ||
        (box != nullptr && box->isActiveWindow())) {
        return false;
    }
    switch (minimise_) {
    case Minimise::Reported:
        return false;
    case Minimise::Unseen:
        return true;
    case Minimise::UnseenButUnexposed:
        // An inactive window that is still exposed is shown, and stays where it is.
        return platformWindow_ == nullptr || !platformWindow_->isExposed();
    }
    return false;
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
