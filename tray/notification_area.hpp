#pragma once

#include <QObject>
#include <QSystemTrayIcon>

namespace tumblin {

// What the icon needs to know of the notification area that shows it, which differs from one
// platform to the next: whether one shows the icon now, and how it reports activations.
class NotificationArea : public QObject {
    Q_OBJECT
public:
    // `icon` is the icon this area shows; it must outlive this object.
    explicit NotificationArea(const QSystemTrayIcon& icon, QObject* parent = nullptr);

    // Whether a notification area shows the icon now, so that a hidden window can be brought
    // back through it. Asks nothing of other processes that could keep the caller waiting.
    [[nodiscard]] bool present() const;

    // Whether `reason` is the notification area's own report that the user activated the icon,
    // from an area that reports activations but never double clicks.
    [[nodiscard]] static bool isHostActivation(QSystemTrayIcon::ActivationReason reason);

private:
    void watchStatusNotifierWatcher();

    const QSystemTrayIcon& icon_;
    bool onStatusNotifierBus_ = false;
    bool watcherRunning_ = false;
    bool watcherOwnerChangeSeen_ = false;
};

} // namespace tumblin
