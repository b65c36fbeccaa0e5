// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbus_client.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace tumblin {

namespace {

// D-Bus's well-known system bus socket, for when DBUS_SYSTEM_BUS_ADDRESS is not set.
constexpr auto kDefaultSystemBusAddress = "unix:path=/var/run/dbus/system_bus_socket";
// No server sends an authentication line anywhere near this long.
constexpr std::size_t kLongestAuthLine = 16 * 1024;

std::string errnoText(int number) {
    char buffer[256];
    // The GNU strerror_r: thread-safe, returns the text (not always in the buffer).
    return strerror_r(number, buffer, sizeof buffer);
}

// The names libdbus itself gives these failures, so that a report reads the same either way.
DbusError socketError(const std::string& what, int number) {
    // What is left for any other errno, such as ECONNREFUSED from a socket file nobody listens on.
    const char* name = DBUS_ERROR_NO_SERVER;
    if (number == ENOENT) {
        name = DBUS_ERROR_FILE_NOT_FOUND;
    } else if (number == EACCES || number == EPERM) {
        name = DBUS_ERROR_ACCESS_DENIED;
    }
    return {name, what + ": " + errnoText(number)};
}

// call() recognises a missed deadline by this error name, so every wait that runs out has to
// report through here.
DbusError timeoutError(const std::string& what) {
    return {DBUS_ERROR_TIMEOUT, what + " before the deadline"};
}

DbusError errorFrom(const DBusError& error) {
    return {error.name ? error.name : DBUS_ERROR_FAILED, error.message ? error.message : ""};
}

// What is left until the deadline as a poll() timeout, rounded up so that a wait never ends
// just short of it.
int millisecondsUntil(DbusClock::time_point deadline) {
    // With 0.2 ms left this gives 1, not 0, which the callers take to mean that the deadline has
    // passed. A deadline already behind gives a negative number, clamped to 0, because poll()
    // would take a negative timeout as no limit. One 60 days ahead is 5184000000 ms and is cut to
    // INT_MAX.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - DbusClock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Waits until the socket is ready for `events`; false at the deadline.
bool waitFor(int socket, short events, DbusClock::time_point deadline) {
    for (;;) {
        const int left = millisecondsUntil(deadline);
        if (left == 0) {
            return false;
        }
        pollfd watched{socket, events, 0};
        // A return of 0 is not taken as the deadline itself: the loop works out the time left
        // again and decides by that. This also covers a wait cut to INT_MAX and one interrupted by
        // a signal, which resumes with the remaining time only.
        const int ready = ::poll(&watched, 1, left);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            // Let the read or write that follows report what is wrong with the socket.
            return true;
        }
    }
}

// A target ready for connect(), with the length its name needs and a readable form for error
// messages, where an abstract name is shown with a leading "@".
struct UnixSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    std::string description;
};

// The socket of one entry of a D-Bus address: unix:path=... or unix:abstract=...
bool unixSocketAddress(DBusAddressEntry* entry, UnixSocketAddress& target, DbusError& error) {
    const char* const method = dbus_address_entry_get_method(entry);
    if (std::strcmp(method, "unix") != 0) {
        error = {DBUS_ERROR_BAD_ADDRESS,
                 std::string("the \"") + method + "\" transport is not supported, only unix"};
        return false;
    }
    const char* const path = dbus_address_entry_get_value(entry, "path");
    const char* const abstract = dbus_address_entry_get_value(entry, "abstract");
    // An entry with both keys is taken by its path.
    const char* const name = path ? path : abstract;
    if (name == nullptr) {
        error = {DBUS_ERROR_BAD_ADDRESS, "a unix address needs path= or abstract="};
        return false;
    }
    const std::size_t nameLength = std::strlen(name);
    // An abstract name starts with a nul byte; a path ends with one.
    if (nameLength + 1 > sizeof target.address.sun_path) {
        error = {DBUS_ERROR_BAD_ADDRESS, std::string("socket name too long: ") + name};
        return false;
    }
    target.address.sun_family = AF_UNIX;
    // The abstract name goes in one byte later; the byte before it, like the one after a path, is
    // already nul because the structure was zero-initialised.
    std::memcpy(target.address.sun_path + (path ? 0 : 1), name, nameLength);
    // The exact length matters for an abstract name, where every counted byte belongs to the name.
    // The 1 stands for its leading nul or for a path's closing one: the abstract name "foo" gives
    // the offset of sun_path plus 4. Passing the size of the whole structure would name a
    // different socket.
    target.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + nameLength + 1);
    target.description = path ? std::string(path) : std::string("@") + name;
    return true;
}

// A connected socket, or -1. connect() on a unix socket waits while the listener's backlog is
// full, for as long as the socket's send timeout allows, which is forever unless it is set:
// here it is the time left.
int connectWithin(const UnixSocketAddress& target, DbusClock::time_point deadline,
                  DbusError& error) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        error = socketError("cannot make a socket", errno);
        return -1;
    }
    // Each round sets the send timeout afresh, so a connect() that was interrupted or ran out of
    // time is retried with only what remains, and the deadline check at the top ends the loop.
    for (;;) {
        const int left = millisecondsUntil(deadline);
        if (left == 0) {
            error = timeoutError("the bus at " + target.description + " took no connection");
            ::close(socket);
            return -1;
        }
        // Never 0, which would mean no limit.
        const timeval limit{left / 1000, (left % 1000) * 1000};
        // The remaining time is split into seconds and microseconds: 1500 ms becomes 1 s and
        // 500000 us.
        if (::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
            error = socketError("cannot limit the wait for " + target.description, errno);
            ::close(socket);
            return -1;
        }
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&target.address), target.length) ==
            0) {
            break;
        }
        // EAGAIN (EINPROGRESS on some kernels) when the send timeout ran out first.
        if (errno != EINTR && errno != EAGAIN && errno != EINPROGRESS) {
            error = socketError("cannot connect to " + target.description, errno);
            ::close(socket);
            return -1;
        }
    }
    // From here on every wait is a poll() with the time left.
    const int flags = ::fcntl(socket, F_GETFL);
    // The send timeout does nothing for recv(), which would otherwise block without limit.
    // Non-blocking, both directions return EAGAIN at once, and writeAll() and readMore() then wait
    // in waitFor().
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = socketError("cannot use " + target.description, errno);
        ::close(socket);
        return -1;
    }
    return socket;
}

// Gives "org.freedesktop.DBus.Hello" for the Hello call, or the member alone when the message
// carries no interface, which D-Bus allows.
std::string describeCall(DBusMessage& message) {
    const char* const interface = dbus_message_get_interface(&message);
    const char* const member = dbus_message_get_member(&message);
    std::string text = interface ? std::string(interface) + '.' : std::string();
    return text + (member ? member : "?");
}

} // namespace

DbusMessage makeMethodCall(const char* destination, const char* path, const char* interface,
                           const char* member) {
    return DbusMessage(dbus_message_new_method_call(destination, path, interface, member));
}

// An empty variable counts as unset, as libdbus, GDBus and sd-bus take it.
std::string systemBusAddress() {
    const char* const address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address && *address ? address : kDefaultSystemBusAddress;
}

std::string sessionBusAddress() {
    if (const char* const address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return address;
    }
    // Where a systemd user session keeps the session bus, as libdbus looks for it too.
    const char* const runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDirectory == nullptr || *runtimeDirectory == '\0') {
        return {};
    }
    const std::string path = std::string(runtimeDirectory) + "/bus";
    struct stat status {};
    // Only a socket owned by the user running the process is accepted; a plain file, another
    // user's socket or a missing entry all count as no session bus.
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::getuid()) {
        return {};
    }
    // In a D-Bus address characters such as commas and semicolons separate keys and entries, so a
    // directory name containing them would be parsed as something else. Escaping turns a space,
    // for instance, into %20. The result is libdbus's memory and goes back through dbus_free();
    // null means out of memory.
    char* const escaped = dbus_address_escape_value(path.c_str());
    if (escaped == nullptr) {
        return {};
    }
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

std::unique_ptr<DbusConnection>
DbusConnection::open(const std::string& address, DbusClock::time_point deadline, DbusError& error) {
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    DBusError parseError;
    dbus_error_init(&parseError);
    if (!dbus_parse_address(address.c_str(), &entries, &count, &parseError)) {
        error = errorFrom(parseError);
        dbus_error_free(&parseError);
        return nullptr;
    }
    const std::unique_ptr<DBusAddressEntry*, void (*)(DBusAddressEntry**)> entriesOwner(
        entries, dbus_address_entries_free);
    // Stands if the address parses to no entries; otherwise each entry that fails overwrites it,
    // so the last failure is the one reported. It is not cleared on success, so the returned
    // pointer, not this text, tells whether open() worked.
    error = {DBUS_ERROR_BAD_ADDRESS, "the bus address \"" + address + "\" names no bus"};
    // Each entry in turn, as libdbus does, until one takes the connection.
    for (int index = 0; index < count; ++index) {
        UnixSocketAddress target;
        if (!unixSocketAddress(entries[index], target, error)) {
            continue;
        }
        // All entries share one deadline: time spent on an unresponsive first one is gone for the
        // next.
        const int socket = connectWithin(target, deadline, error);
        if (socket < 0) {
            continue;
        }
        // The connection owns the socket from here, so when authentication fails its destructor
        // closes it before the next entry is tried. The constructor is private, which rules out
        // std::make_unique.
        std::unique_ptr<DbusConnection> connection(new DbusConnection(socket));
        const char* const guid = dbus_address_entry_get_value(entries[index], "guid");
        if (connection->authenticate(guid ? guid : "", deadline, error)) {
            return connection;
        }
    }
    return nullptr;
}

DbusConnection::~DbusConnection() {
    ::close(socket_);
}

bool DbusConnection::authenticate(const std::string& expectedGuid, DbusClock::time_point deadline,
                                  DbusError& error) {
    // EXTERNAL: the server takes our credentials from the socket; we name the user we claim to
    // be, as a decimal number in hex digits. The leading nul byte is where other systems pass
    // the credentials; Linux wants it all the same.
    static constexpr char kHexDigits[] = "0123456789abcdef";
    // The length is given because a string built from the literal alone would stop at the leading
    // nul and be empty. 15 counts that nul, "AUTH", "EXTERNAL" and the two spaces.
    std::string request("\0AUTH EXTERNAL ", 15);
    // User 1000 is sent as 31303030: the digit '1' is byte 0x31, whose high half gives "3" and low
    // half "1".
    for (const char digit : std::to_string(::geteuid())) {
        request += kHexDigits[static_cast<unsigned char>(digit) >> 4];
        request += kHexDigits[static_cast<unsigned char>(digit) & 0xf];
    }
    request += "\r\n";
    std::string answer;
    if (!writeAll(request.data(), request.size(), deadline, error) ||
        !readLine(answer, deadline, error)) {
        return false;
    }
    // A search that may only match at position 0, that is, a test for the prefix. What follows
    // these three characters is the server's id, compared below when the address entry carries a
    // guid.
    if (answer.rfind("OK ", 0) != 0) {
        error = {DBUS_ERROR_AUTH_FAILED, "the bus refused EXTERNAL authentication: " + answer};
        return false;
    }
    if (!expectedGuid.empty() && answer.substr(3) != expectedGuid) {
        error = {DBUS_ERROR_AUTH_FAILED,
                 "the bus's id " + answer.substr(3) + " is not the address's " + expectedGuid};
        return false;
    }
    static constexpr char kBegin[] = "BEGIN\r\n";
    // The size leaves out the literal's closing nul. BEGIN gets no answer: the stream switches to
    // binary messages right after it, so a stray byte here would be read as the start of the first
    // one.
    return writeAll(kBegin, sizeof kBegin - 1, deadline, error);
}

bool DbusConnection::writeAll(const char* data, std::size_t size, DbusClock::time_point deadline,
                              DbusError& error) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a bus that has gone away show up as an EPIPE error; without it the
        // default action of SIGPIPE would end the process. A partial write is normal and moves the
        // data pointer on.
        const ssize_t written = ::send(socket_, data, size, MSG_NOSIGNAL);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = socketError("cannot write to the bus", errno);
            return false;
        }
        if (!waitFor(socket_, POLLOUT, deadline)) {
            error = timeoutError("the bus took nothing");
            return false;
        }
    }
    return true;
}

// Appends whatever one recv() yields, up to 4096 bytes, which may be part of a message or several
// at once, so callers loop until they have what they need. Reading comes before waiting, so bytes
// that have already arrived are taken even when the deadline has just passed.
bool DbusConnection::readMore(DbusClock::time_point deadline, DbusError& error) {
    for (;;) {
        char buffer[4096];
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
        if (got > 0) {
            received_.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0) {
            error = {DBUS_ERROR_DISCONNECTED, "the bus closed the connection"};
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = socketError("cannot read from the bus", errno);
            return false;
        }
        if (!waitFor(socket_, POLLIN, deadline)) {
            error = timeoutError("the bus said nothing");
            return false;
        }
    }
}

bool DbusConnection::readLine(std::string& line, DbusClock::time_point deadline, DbusError& error) {
    std::size_t end;
    while ((end = received_.find("\r\n")) == std::string::npos) {
        // Checked only while no line end has been found, so a server that never sends one cannot
        // make the buffer grow without limit.
        if (received_.size() > kLongestAuthLine) {
            error = {DBUS_ERROR_AUTH_FAILED, "the bus's answer to authentication is too long"};
            return false;
        }
        if (!readMore(deadline, error)) {
            return false;
        }
    }
    line = received_.substr(0, end);
    // Drops the line and its two-byte ending but keeps anything read beyond it, since
    // takeMessage() continues from the same buffer.
    received_.erase(0, end + 2);
    return true;
}

// Has three outcomes: false is a broken stream or a failed decoding, true with a message is a
// whole one removed from the buffer, and true with an empty message means more bytes are needed.
// Callers have to test both the result and the message.
bool DbusConnection::takeMessage(DbusMessage& message, DbusError& error) {
    message.reset();
    if (received_.size() < DBUS_MINIMUM_HEADER_SIZE) {
        return true;
    }
    const int available = static_cast<int>(std::min<std::size_t>(received_.size(), INT_MAX));
    const int needed = dbus_message_demarshal_bytes_needed(received_.data(), available);
    if (needed < 0) {
        error = {DBUS_ERROR_INCONSISTENT_MESSAGE, "the bus sent something that is no message"};
        return false;
    }
    // libdbus answers 0 when it cannot yet tell the length, and the full length once the header
    // shows it. With 100 bytes buffered and 240 needed, the bytes stay where they are until
    // readMore() has brought the rest.
    if (needed == 0 || needed > available) {
        return true;
    }
    DBusError demarshalError;
    dbus_error_init(&demarshalError);
    DBusMessage* const raw = dbus_message_demarshal(received_.data(), needed, &demarshalError);
    if (raw == nullptr) {
        error = errorFrom(demarshalError);
        dbus_error_free(&demarshalError);
        return false;
    }
    // Bytes after this message may already be the start of the next one and must stay.
    received_.erase(0, static_cast<std::size_t>(needed));
    message.reset(raw);
    return true;
}

bool DbusConnection::hello(DbusClock::time_point deadline, DbusError& error) {
    const DbusMessage message =
        makeMethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (!message) {
        error = {DBUS_ERROR_NO_MEMORY, "out of memory"};
        return false;
    }
    DbusReply reply = call(*message, deadline);
    if (!reply.succeeded()) {
        error = std::move(reply.error);
        return false;
    }
    const char* name = nullptr;
    DBusError argumentError;
    dbus_error_init(&argumentError);
    if (!dbus_message_get_args(reply.message.get(), &argumentError, DBUS_TYPE_STRING, &name,
                               DBUS_TYPE_INVALID)) {
        error = errorFrom(argumentError);
        dbus_error_free(&argumentError);
        return false;
    }
    // The name points into the reply message, so it is copied before the reply is released at the
    // end of this method.
    uniqueName_ = name;
    return true;
}

DbusReply DbusConnection::call(DBusMessage& message, DbusClock::time_point deadline) {
    DbusReply reply;
    // Incremented before use, so the first call has serial 1; D-Bus does not allow 0. The serial
    // must be set before marshalling, because it is part of the bytes sent.
    const std::uint32_t serial = ++lastSerial_;
    dbus_message_set_serial(&message, serial);
    char* bytes = nullptr;
    int length = 0;
    if (!dbus_message_marshal(&message, &bytes, &length)) {
        reply.error = {DBUS_ERROR_NO_MEMORY, "out of memory"};
        return reply;
    }
    const bool sent = writeAll(bytes, static_cast<std::size_t>(length), deadline, reply.error);
    dbus_free(bytes);
    if (!sent) {
        return reply;
    }
    for (;;) {
        DbusMessage incoming;
        // The buffer is emptied before the socket is read again. One read can bring the reply
        // together with a signal, and waiting for more bytes first could then run to the deadline
        // with the answer already here.
        if (!takeMessage(incoming, reply.error)) {
            return reply;
        }
        if (!incoming) {
            if (!readMore(deadline, reply.error)) {
                // Only a deadline missed while waiting for the answer is renamed to NoReply; one
                // missed while sending keeps the Timeout name from writeAll().
                if (reply.error.name == DBUS_ERROR_TIMEOUT) {
                    reply.error = {DBUS_ERROR_NO_REPLY,
                                   "no reply to " + describeCall(message) + " before the deadline"};
                }
                return reply;
            }
            continue;
        }
        const int type = dbus_message_get_type(incoming.get());
        // The serial ties an answer to its call. If call 5 gave up at its deadline and its reply
        // arrives during call 6, that reply carries 5 and is dropped here instead of being
        // returned as the answer to 6.
        if ((type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR) ||
            dbus_message_get_reply_serial(incoming.get()) != serial) {
            continue;
        }
        if (type == DBUS_MESSAGE_TYPE_ERROR) {
            DBusError answered;
            dbus_error_init(&answered);
            // Takes the error's name and text out of the message; errorFrom() copies them before
            // the DBusError is freed. The reply's message stays empty, which is what makes
            // succeeded() false.
            dbus_set_error_from_message(&answered, incoming.get());
            reply.error = errorFrom(answered);
            dbus_error_free(&answered);
        } else {
            reply.message = std::move(incoming);
        }
        return reply;
    }
}

std::unique_ptr<DbusConnection> connectToBus(const std::string& address,
                                             DbusClock::time_point deadline, DbusError& error) {
    std::unique_ptr<DbusConnection> connection = DbusConnection::open(address, deadline, error);
    // Hello gets whatever time connecting and authenticating have left. If it fails, the reset
    // closes the socket and the caller gets null with hello()'s error.
    if (connection && !connection->hello(deadline, error)) {
        connection.reset();
    }
    return connection;
}

} // namespace tumblin
