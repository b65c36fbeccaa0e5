// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/sway_window_focus.hpp"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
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

// One command sent and its reply read, on a non-blocking socket watched by the event loop (a
// plain socket: Qt's local socket would bring Qt's network library, and what it loads, into
// every start of the program). The request deletes itself once it has answered.
class SwayRequest : public QObject {
public:
    SwayRequest(QObject* parent, std::function<void(bool)> done)
        : QObject(parent), done_(std::move(done)) {}

    ~SwayRequest() override { closeSocket(); }
    SwayRequest(const SwayRequest&) = delete;
    SwayRequest& operator=(const SwayRequest&) = delete;

    void start(const QString& socketPath, const QByteArray& command,
               std::chrono::milliseconds deadline) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] { answer(false); });
        timer->start(deadline);

        const QByteArray path = socketPath.toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
            answer(false);
            return;
        }
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            answer(false);
            return;
        }
        output_ = message(kRunCommand, command);
        readable_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        writable_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
        // The command goes once the socket takes it; a connection still under way reports its
        // outcome there. The reply is read once the command has gone.
        readable_->setEnabled(false);
        connect(readable_, &QSocketNotifier::activated, this, &SwayRequest::read);
        connect(writable_, &QSocketNotifier::activated, this, &SwayRequest::write);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
            errno != EINPROGRESS && errno != EAGAIN) {
            answer(false);
        }
    }

private:
    void write() {
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            answer(false);
            return;
        }
        // No SIGPIPE where sway has gone: the write fails instead.
        const ssize_t sent =
            ::send(fd_, output_.constData(), static_cast<size_t>(output_.size()), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                answer(false);
            }
            return;
        }
        output_.remove(0, sent);
        if (output_.isEmpty()) {
            writable_->setEnabled(false);
            readable_->setEnabled(true);
        }
    }

    void read() {
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                answer(false);
            }
            return;
        }
        if (got == 0) {
            // Closed before the whole reply came.
            answer(false);
            return;
        }
        input_.append(buffer, got);
        if (input_.size() < kHeaderSize) {
            return;
        }
        quint32 length = 0;
        quint32 type = 0;
        std::memcpy(&length, input_.constData() + sizeof(kMagic), sizeof(length));
        std::memcpy(&type, input_.constData() + sizeof(kMagic) + sizeof(length), sizeof(type));
        if (std::memcmp(input_.constData(), kMagic, sizeof(kMagic)) != 0 || type != kRunCommand ||
            length > kLongestReply) {
            answer(false);
            return;
        }
        if (input_.size() < kHeaderSize + static_cast<qsizetype>(length)) {
            return;
        }
        answer(allSucceeded(input_.mid(kHeaderSize, length)));
    }

    // Answered once, and never from within a call of the caller's; the request then goes.
    void answer(bool ran) {
        if (!done_) {
            return;
        }
        closeSocket();
        QMetaObject::invokeMethod(
            parent(), [done = std::exchange(done_, nullptr), ran] { done(ran); },
            Qt::QueuedConnection);
        deleteLater();
    }

    // The notifiers are switched off, not deleted: one of them may be the caller. They go with
    // the request.
    void closeSocket() {
        for (QSocketNotifier* notifier : {readable_, writable_}) {
            if (notifier != nullptr) {
                notifier->setEnabled(false);
            }
        }
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    std::function<void(bool)> done_;
    int fd_ = -1;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    QByteArray output_;
    QByteArray input_;
};

} // namespace

SwayWindowFocus::SwayWindowFocus(QString socketPath, qint64 processId,
                                 std::chrono::milliseconds deadline, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), processId_(processId),
      deadline_(deadline) {}

QString SwayWindowFocus::sessionSocket() {
    return qEnvironmentVariable("SWAYSOCK");
}

void SwayWindowFocus::focusOwnWindows(std::function<void(bool)> done) {
    const QByteArray command =
        QByteArrayLiteral("[pid=") + QByteArray::number(processId_) + QByteArrayLiteral("] focus");
    (new SwayRequest(this, std::move(done)))->start(socketPath_, command, deadline_);
}

} // namespace tumblin
