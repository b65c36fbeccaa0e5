// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class QWindow;

namespace tumblin {

class SwayWindowFocus;

// Hiding the application to the notification area, and bringing it back.
//
// The user's minimise command hides the main window completely: it is withdrawn, so the window
// manager drops it and its taskbar entry, and only the notification-area icon remains. restore()
// brings it back where it was, with the focus where it was. Whether the window was last hidden or
// shown by this class is the shown flag; only it decides whether restore() does anything.
//
// Three minimises are left alone, so that the window can always be reached again: one that
// comes before the window was ever shown un-minimised (the launcher or the window manager
// starting it minimised), one while no notification area would show the icon, and one while a
// modal box (the error box) is open, which blocks the window.
//
// While a modal box is open, restore() always brings back both the window and the box, hidden,
// minimised or not, whatever the desktop did to them.
//
// Some desktops do not tell a program that they minimised its window or put it aside (a Wayland
// compositor: its shell protocol has no minimised state, and its X11 window manager may keep a
// window aside that X11 still sees as mapped). There the window's state as the program sees it
// says nothing, and bringBack() maps a window anew that may be aside (not active, and where the
// platform tells it, not exposed), which brings it back from wherever the compositor keeps it,
// but where the compositor places a new window. Natively on Wayland the compositor is first
// asked to bring back the window as it is, where it was: sway through its IPC, and a compositor
// that takes the notification area's activation token (xdg-activation, KWin) by activating it
// with that token. The window is mapped anew only if it is still aside a moment later.
class HideToTray : public QObject {
    Q_OBJECT
public:
    // What the desktop tells a program when it minimises its window or puts it aside.
    enum class Minimise {
        // The new state, every time (an X11 window manager).
        Reported,
        // Not always anything: a window that is not active may be aside.
        Unseen,
        // Nothing, but a window that is aside is no longer exposed.
        UnseenButUnexposed,
    };

    // `notificationAreaPresent` is asked at each minimise. The window must outlive this object.
    // `swaySocket`, where not empty, is the IPC socket of the sway that shows the window
    // natively, asked first to bring back a window that is aside.
    HideToTray(QWidget& window, std::function<bool()> notificationAreaPresent,
               QObject* parent = nullptr, Minimise minimise = Minimise::Reported,
               const QString& swaySocket = {});

    // How this process's desktop reports minimising: unseen in a Wayland session.
    [[nodiscard]] static Minimise platformMinimise();
    // The IPC socket of the sway this process shows its windows on natively, or empty.
    [[nodiscard]] static QString platformSwaySocket();

    [[nodiscard]] bool shown() const { return shown_; }

    // Shows the hidden window again, un-minimised and active; nothing while it is shown, unless
    // a modal box is open: then the window and the box come back, and the box is active.
    void restore();

    // Brings the window back whatever its state and whatever the shown flag says: shown,
    // un-minimised, raised and active, with a modal box that blocks it. For a notification area
    // whose activation is the only way back to the window (one that reports no double clicks).
    // `activationToken` is the xdg-activation token the notification area handed over with the
    // activation, or empty.
    void bringBack(const QString& activationToken = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The modal box open now, which blocks the window; nullptr when there is none.
    [[nodiscard]] QWidget* modalBox() const;
    void bringBackShown(const QString& activationToken);
    // bringBackShown() once sway, where it shows the window, has had its try.
    void bringBackShownBySelf(const QString& activationToken);
    // Asks the desktop to activate `widget`, with `activationToken` where there is one.
    void activate(QWidget& widget, const QString& activationToken) const;
    // Whether an activation token lets this desktop activate a window (natively on Wayland).
    [[nodiscard]] bool takesActivationTokens() const {
        return minimise_ == Minimise::UnseenButUnexposed;
    }
    // Whether the window may be minimised or put aside where no request of ours reaches it.
    [[nodiscard]] bool mayBeAside(const QWidget* box) const;
    // Shown as far as the program knows, though the compositor may have put it aside just now.
    [[nodiscard]] bool mayLookShownWhileAside() const;
    void watchPlatformWindow();
    void windowStateChanged(Qt::WindowStates oldState);
    void noteExposure();
    void withdraw();

    QWidget& window_;
    std::function<bool()> notificationAreaPresent_;
    const Minimise minimise_;
    SwayWindowFocus* sway_ = nullptr;
    QPointer<QWindow> platformWindow_;
    bool shown_ = true;
    bool everShownUnminimised_ = false;
};

} // namespace tumblin
