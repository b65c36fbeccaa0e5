// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tumblin::testing {

// A listening unix socket that never accepts: the kernel queues connections up to the backlog,
// as a stopped or hung bus daemon's socket does. fillBacklog() then queues connections of its
// own until there is no room, so that the next connect() would wait for an accept() that never
// comes.
class UnixListener {
public:
    UnixListener(std::string path, int backlog) : path_(std::move(path)) {
        sockaddr_un address = socketAddress();
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 &&
            (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
             ::listen(fd_, backlog) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~UnixListener() {
        for (const int client : clients_) {
            ::close(client);
        }
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
    }
    UnixListener(const UnixListener&) = delete;
    UnixListener& operator=(const UnixListener&) = delete;

    [[nodiscard]] bool listening() const { return fd_ >= 0; }
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] std::string address() const { return "unix:path=" + path_; }

    // True once a non-blocking connect() finds the backlog full.
    bool fillBacklog() {
        const sockaddr_un address = socketAddress();
        for (int attempt = 0; attempt < 1024; ++attempt) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (client < 0) {
                return false;
            }
            if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                0) {
                clients_.push_back(client);
                continue;
            }
            const int error = errno;
            ::close(client);
            return error == EAGAIN;
        }
        return false;
    }

private:
    sockaddr_un socketAddress() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    std::string path_;
    int fd_ = -1;
    std::vector<int> clients_;
};

} // namespace tumblin::testing
