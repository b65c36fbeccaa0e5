// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace tumblin {

// Asks sway, over its IPC socket (the one SWAYSOCK names), to focus this process's own windows.
// sway then brings a window back from its scratchpad, where it keeps it with the place the user
// gave it, or switches to the workspace that holds it. sway's xdg-activation does neither for a
// window in the scratchpad, and a window mapped anew would open where sway places new ones.
// Nothing waits: the answer comes through a callback.
class SwayWindowFocus : public QObject {
    Q_OBJECT
public:
    // `socketPath` names sway's IPC socket; `processId` the process whose windows are focused.
    // An answer that has not come within `deadline` counts as a refusal.
    SwayWindowFocus(QString socketPath, qint64 processId, std::chrono::milliseconds deadline,
                    QObject* parent = nullptr);

    // The socket of the sway this process runs under (SWAYSOCK), or empty.
    [[nodiscard]] static QString sessionSocket();

    // Sends the request; `done` is called once, later, with true where sway ran it on at least
    // one window and reported no failure, and false otherwise (no socket, no window of ours, a
    // reply that is not sway's, no reply in time).
    void focusOwnWindows(std::function<void(bool)> done);

private:
    QString socketPath_;
    qint64 processId_;
    std::chrono::milliseconds deadline_;
};

} // namespace tumblin
