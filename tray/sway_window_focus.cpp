#include "sway_window_focus.hpp"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace tumblin {

namespace {

// A message of sway's IPC: this magic, the payload's length and the message's type, both 32-bit
// in the machine's own byte order, then the payload.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr qsizetype kHeaderSize = sizeof(kMagic) + 2 * sizeof(quint32);
constexpr quint32 kRunCommand = 0;
// The reply to one command is an array with one small object per command; anything longer is
// not a reply to ours.
constexpr quint32 kLongestReply = 64 * 1024;

QByteArray message(quint32 type, const QByteArray& payload) {
    QByteArray bytes(kMagic, sizeof(kMagic));
    const auto length = static_cast<quint32>(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof(length));
    bytes.append(reinterpret_cast<const char*>(&type), sizeof(type));
    return bytes + payload;
}

// Every command of the reply succeeded, and there was at least one (sway reports "no matching
// node" as a failure).
bool allSucceeded(const QByteArray& payload) {
    QJsonParseError error{};
    const QJsonDocument reply = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !reply.isArray() || reply.array().isEmpty()) {
        return false;
    }
    const QJsonArray results = reply.array();
    return std::all_of(results.begin(), results.end(), [](const QJsonValue& result) {
        return result.toObject().value(QLatin1String("success")).toBool(false);
    });
}

} // namespace

SwayWindowFocus::SwayWindowFocus(QString socketPath, qint64 processId,
                                 std::chrono::milliseconds deadline, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), processId_(processId),
      deadline_(deadline) {}

QString SwayWindowFocus::sessionSocket() {
    return qEnvironmentVariable("SWAYSOCK");
}

void SwayWindowFocus::focusOwnWindows(std::function<void(bool)> done) {
    auto* socket = new QLocalSocket(this);
    auto* deadline = new QTimer(socket);
    auto received = std::make_shared<QByteArray>();
    // Answered once, and never from within a call of this object's; the socket goes with the
    // answer, and the timer with the socket.
    auto answer = std::make_shared<std::function<void(bool)>>();
    *answer = [this, socket, done = std::move(done)](bool ran) mutable {
        if (!done) {
            return;
        }
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        QMetaObject::invokeMethod(
            this, [callback = std::exchange(done, nullptr), ran] { callback(ran); },
            Qt::QueuedConnection);
    };

    const QByteArray command =
        QByteArrayLiteral("[pid=") + QByteArray::number(processId_) + QByteArrayLiteral("] focus");
    connect(socket, &QLocalSocket::connected, socket,
            [socket, command] { socket->write(message(kRunCommand, command)); });
    connect(socket, &QLocalSocket::readyRead, socket, [socket, received, answer] {
        received->append(socket->readAll());
        if (received->size() < kHeaderSize) {
            return;
        }
        quint32 length = 0;
        quint32 type = 0;
        std::memcpy(&length, received->constData() + sizeof(kMagic), sizeof(length));
        std::memcpy(&type, received->constData() + sizeof(kMagic) + sizeof(length), sizeof(type));
        if (std::memcmp(received->constData(), kMagic, sizeof(kMagic)) != 0 ||
            type != kRunCommand || length > kLongestReply) {
            (*answer)(false);
            return;
        }
        if (received->size() < kHeaderSize + static_cast<qsizetype>(length)) {
            return;
        }
        (*answer)(allSucceeded(received->mid(kHeaderSize, length)));
    });
    connect(socket, &QLocalSocket::errorOccurred, socket, [answer] { (*answer)(false); });
    connect(socket, &QLocalSocket::disconnected, socket, [answer] { (*answer)(false); });
    connect(deadline, &QTimer::timeout, socket, [answer] { (*answer)(false); });
    deadline->setSingleShot(true);
    deadline->start(deadline_);
    if (socketPath_.isEmpty()) {
        (*answer)(false);
        return;
    }
    socket->connectToServer(socketPath_);
}

} // namespace tumblin
