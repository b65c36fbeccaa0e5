// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace tumblin::testing {

// True only for a D-Bus address that cannot lead to the machine's own system bus, where a
// PowerOff would really switch the computer off: every entry of the address list must be a
// unix socket (path= or abstract=) and no path may be the system bus socket once links are
// resolved (/var/run is usually a link to /run). An empty address fails: D-Bus then falls back
// to the system bus. Other transports (tcp, unixexec, ...) fail too: they may be bridges to it.
inline bool isPrivateTestBusAddress(const QString& address) {
    static const QStringList systemSockets{QStringLiteral("/run/dbus/system_bus_socket"),
                                           QStringLiteral("/var/run/dbus/system_bus_socket")};
    const auto resolved = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    const QStringList entries = address.split(u';', Qt::SkipEmptyParts);
    if (entries.isEmpty()) {
        return false;
    }
    for (const QString& entry : entries) {
        if (!entry.startsWith(u"unix:")) {
            return false;
        }
        bool hasSocket = false;
        for (const QString& pair : entry.mid(5).split(u',', Qt::SkipEmptyParts)) {
            if (pair.startsWith(u"abstract=")) {
                hasSocket = true;
            } else if (pair.startsWith(u"path=")) {
                hasSocket = true;
                // D-Bus addresses escape bytes as %XX.
                const QString path = QString::fromLocal8Bit(
                    QByteArray::fromPercentEncoding(pair.mid(5).toLocal8Bit()));
                for (const QString& systemSocket : systemSockets) {
                    if (resolved(path) == resolved(systemSocket)) {
                        return false;
                    }
                }
            }
        }
        if (!hasSocket) {
            return false;
        }
    }
    return true;
}

// True only for a session bus address that cannot lead to the machine's own session, where a
// desktop session manager asked to power off would end the session and switch the computer
// off: the private test bus that is the system bus too (tests/private_bus.sh run --session), or
// a socket under /nonexistent, which is what the test scripts set where no session bus may be.
inline bool isPrivateTestSessionBusAddress(const QString& sessionAddress,
                                           const QString& systemAddress) {
    if (sessionAddress == systemAddress) {
        return isPrivateTestBusAddress(systemAddress);
    }
    return sessionAddress.startsWith(u"unix:path=/nonexistent/") &&
           !sessionAddress.contains(u';') && !sessionAddress.contains(u"..");
}

} // namespace tumblin::testing
