// SPDX-License-Identifier: GPL-3.0-or-later
// The deadline-bound D-Bus client against a private dbus-daemon (DBUS_SYSTEM_BUS_ADDRESS, set by
// tests/private_bus.sh) and against sockets that misbehave as a broken bus would.
#include "platform/linux/dbus_client.hpp"
#include "platform/tests/unix_listener.hpp"
#include "tests/support/system_bus_guard.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using tumblin::DbusClock;
using tumblin::DbusError;
using tumblin::testing::UnixListener;

// Far more than any answer of a private bus takes.
constexpr auto kGenerous = 10s;
// How late past its deadline a wait may come back on a loaded machine.
constexpr auto kLateness = 2s;

// main() checks this variable before the first test runs, which is what lets the string be built
// from getenv() without a null check here.
std::string privateBus() {
    return std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// The process id keeps test programs that run at once apart, and `name` keeps the cases of one run
// apart: without TMPDIR, process 4242 and "silent" give /tmp/tumblin-dbus-client-4242-silent. A
// socket path must fit sun_path, 108 bytes on Linux, so names stay short.
std::string scratchPath(const char* name) {
    return std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
           "/tumblin-dbus-client-" + std::to_string(::getpid()) + '-' + name;
}

TEST(DbusClient, ConnectsSaysHelloAndGetsTheBusAnswer) {
    DbusError error;
    const auto connection =
        tumblin::connectToBus(privateBus(), DbusClock::now() + kGenerous, error);
    ASSERT_NE(connection, nullptr) << error.name << ": " << error.message;
    // rfind() with position 0 can match only at the very start, so this is a prefix test. The bus
    // hands out the unique name, which starts with a colon, in its answer to Hello; having one
    // shows that the greeting was completed.
    EXPECT_EQ(connection->uniqueName().rfind(":", 0), 0u) << connection->uniqueName();

    const tumblin::DbusMessage getId =
        tumblin::makeMethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetId");
    ASSERT_NE(getId, nullptr);
    const tumblin::DbusReply reply = connection->call(*getId, DbusClock::now() + kGenerous);
    ASSERT_TRUE(reply.succeeded()) << reply.error.name << ": " << reply.error.message;
    const char* id = nullptr;
    // `id` points into the reply's message and is not a copy: it must not be freed, and it is
    // valid only while `reply` lives.
    EXPECT_TRUE(dbus_message_get_args(reply.message.get(), nullptr, DBUS_TYPE_STRING, &id,
                                      DBUS_TYPE_INVALID));
    // A bus id is 128 bits written as hexadecimal digits, four bits each: 128 / 4 = 32 characters.
    EXPECT_EQ(std::strlen(id), 32u);
}

TEST(DbusClient, ErrorReplyGivesItsNameAndMessage) {
    DbusError error;
    const auto connection =
        tumblin::connectToBus(privateBus(), DbusClock::now() + kGenerous, error);
    ASSERT_NE(connection, nullptr) << error.name << ": " << error.message;
    // Two calls on one connection: each answer is matched to its own call.
    for (int round = 0; round < 2; ++round) {
        // Nobody owns this name, so the bus itself answers with the error and the test needs no
        // second program.
        const tumblin::DbusMessage call = tumblin::makeMethodCall(
            "org.tumblin.Nobody", "/org/tumblin/Nobody", "org.tumblin.Nobody", "Anything");
        ASSERT_NE(call, nullptr);
        const tumblin::DbusReply reply = connection->call(*call, DbusClock::now() + kGenerous);
        EXPECT_FALSE(reply.succeeded());
        EXPECT_EQ(reply.error.name, DBUS_ERROR_SERVICE_UNKNOWN);
        // The bus names the missing service in its text, so finding it shows that the message came
        // through along with the error's name.
        EXPECT_NE(reply.error.message.find("org.tumblin.Nobody"), std::string::npos)
            << reply.error.message;
    }
}

TEST(DbusClient, LaterEntryOfAnAddressIsTriedWhenAnEarlierOneLeadsNowhere) {
    DbusError error;
    // A D-Bus address may list several entries parted by semicolons, tried from left to right. The
    // first one here is well formed but has no socket behind it.
    const auto connection =
        tumblin::connectToBus("unix:path=" + scratchPath("missing") + ";" + privateBus(),
                              DbusClock::now() + kGenerous, error);
    ASSERT_NE(connection, nullptr) << error.name << ": " << error.message;
}

// `label` becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores. `errorName` is compared with a std::string, so by its text and not by pointer.
struct AddressCase {
    const char* label;
    std::string address;
    const char* errorName;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's own namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.label;
}

class UnusableAddress : public testing::TestWithParam<AddressCase> {};

// Each fails at once, with a reason, and leaves nothing open.
TEST_P(UnusableAddress, FailsAtOnceWithItsReason) {
    DbusError error;
    const DbusClock::time_point start = DbusClock::now();
    const auto connection = tumblin::connectToBus(GetParam().address, start + kGenerous, error);
    EXPECT_EQ(connection, nullptr);
    EXPECT_EQ(error.name, GetParam().errorName) << error.message;
    EXPECT_FALSE(error.message.empty());
    // The deadline lies 10 s away and the failure must come within 2 s, so a client that waited
    // for its deadline on a hopeless address would fail here.
    EXPECT_LT(DbusClock::now() - start, kLateness);
}

// GoogleTest builds these values inside InitGoogleTest(), before main() has checked the bus
// variable, so they must not call privateBus(). The long path has 5 + 200 = 205 bytes, more than
// sun_path holds, and counts as a bad address; the missing socket's address is sound and fails
// only when it is opened.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UnusableAddress,
    testing::Values(AddressCase{"empty", "", DBUS_ERROR_BAD_ADDRESS},
                    AddressCase{"no_transport", "nonsense", DBUS_ERROR_BAD_ADDRESS},
                    AddressCase{"tcp", "tcp:host=127.0.0.1,port=1", DBUS_ERROR_BAD_ADDRESS},
                    AddressCase{"unix_without_socket", "unix:guid=0123456789abcdef0123456789abcdef",
                                DBUS_ERROR_BAD_ADDRESS},
                    AddressCase{"missing_socket", "unix:path=" + scratchPath("nowhere"),
                                DBUS_ERROR_FILE_NOT_FOUND},
                    AddressCase{"path_too_long", "unix:path=/tmp/" + std::string(200, 'x'),
                                DBUS_ERROR_BAD_ADDRESS}),
    [](const testing::TestParamInfo<AddressCase>& testCase) { return testCase.param.label; });

TEST(DbusClient, BusOfAnotherIdIsRefused) {
    std::string address = privateBus();
    const std::size_t guid = address.find("guid=");
    ASSERT_NE(guid, std::string::npos) << address;
    // The socket's part of the address is kept, while the guid and whatever follows it are
    // replaced. The server states its id during authentication, hence an authentication error and
    // not a bad address.
    address = address.substr(0, guid) + "guid=00000000000000000000000000000000";
    DbusError error;
    EXPECT_EQ(tumblin::connectToBus(address, DbusClock::now() + kGenerous, error), nullptr);
    EXPECT_EQ(error.name, DBUS_ERROR_AUTH_FAILED) << error.message;
}

// A socket whose backlog is full holds connect() until an accept() that never comes; a socket
// that takes the connection and never speaks holds the authentication. Either must let go at
// the deadline.
struct HungBusCase {
    const char* label;
    bool fullBacklog;
};
void PrintTo(const HungBusCase& c, std::ostream* out) {
    *out << c.label;
}

class HungBus : public testing::TestWithParam<HungBusCase> {};

TEST_P(HungBus, IsLeftAtTheDeadline) {
    // Nothing here calls accept(). With room in the backlog the kernel completes connect() by
    // itself, and the client goes on to wait for an authentication answer; with the backlog filled
    // it is held in connect().
    UnixListener listener(scratchPath(GetParam().label), GetParam().fullBacklog ? 0 : 16);
    ASSERT_TRUE(listener.listening());
    if (GetParam().fullBacklog) {
        ASSERT_TRUE(listener.fillBacklog());
    }
    DbusError error;
    const DbusClock::time_point start = DbusClock::now();
    const DbusClock::time_point deadline = start + 500ms;
    EXPECT_EQ(tumblin::connectToBus(listener.address(), deadline, error), nullptr);
    const DbusClock::time_point end = DbusClock::now();
    // Both bounds matter: the client may neither give up early nor hang, so it has to return
    // between 500 ms and 2.5 s after `start`.
    EXPECT_GE(end, deadline);
    EXPECT_LT(end, deadline + kLateness);
    EXPECT_EQ(error.name, DBUS_ERROR_TIMEOUT) << error.message;
}

INSTANTIATE_TEST_SUITE_P(Sockets, HungBus,
                         testing::Values(HungBusCase{"full_backlog", true},
                                         HungBusCase{"silent", false}),
                         [](const testing::TestParamInfo<HungBusCase>& testCase) {
                             return testCase.param.label;
                         });

// A server that answers the authentication with `answer` and then, once it has read what the
// client sent next, closes the connection.
struct ScriptedCase {
    const char* label;
    const char* answer;
    const char* errorName;
};
void PrintTo(const ScriptedCase& c, std::ostream* out) {
    *out << c.label;
}

class ScriptedServer : public testing::TestWithParam<ScriptedCase> {};

TEST_P(ScriptedServer, EndsTheConnectionWithItsReason) {
    UnixListener listener(scratchPath(GetParam().label), 4);
    ASSERT_TRUE(listener.listening());
    const std::string answer = GetParam().answer;
    // The thread borrows `listener` and `answer`, so it must be joined before they go out of
    // scope.
    std::thread server([&listener, &answer] {
        const int client = ::accept(listener.fd(), nullptr, nullptr);
        if (client < 0) {
            return;
        }
        std::string received;
        char buffer[512];
        ssize_t got;
        bool answered = false;
        // After BEGIN the client says Hello, a message of at least a header's 16 bytes.
        while ((got = ::read(client, buffer, sizeof buffer)) > 0) {
            // A stream may split a line over several reads, so the searches below run over
            // everything received so far.
            received.append(buffer, static_cast<std::size_t>(got));
            if (!answered && received.find("\r\n") != std::string::npos) {
                answered = ::write(client, answer.data(), answer.size()) > 0;
            }
            const std::size_t begin = received.find("BEGIN\r\n");
            // A refusal ends the exchange as soon as it is sent. After an OK the server reads on
            // through "BEGIN\r\n", 7 bytes, and 16 more: with BEGIN at offset 60 it needs 83
            // bytes. Closing sooner could break the connection during authentication instead of
            // during the wait for Hello's answer.
            if (answered && (answer.rfind("OK", 0) != 0 ||
                             (begin != std::string::npos && received.size() >= begin + 7 + 16))) {
                break;
            }
        }
        ::close(client);
    });
    DbusError error;
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that is still joinable,
    // which ends the whole program.
    EXPECT_EQ(tumblin::connectToBus(listener.address(), DbusClock::now() + kGenerous, error),
              nullptr);
    server.join();
    EXPECT_EQ(error.name, GetParam().errorName) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ScriptedServer,
    testing::Values(
        ScriptedCase{"refuses_authentication", "REJECTED EXTERNAL\r\n", DBUS_ERROR_AUTH_FAILED},
        ScriptedCase{"leaves_after_authentication", "OK 0123456789abcdef0123456789abcdef\r\n",
                     DBUS_ERROR_DISCONNECTED}),
    [](const testing::TestParamInfo<ScriptedCase>& testCase) { return testCase.param.label; });

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Checked before anything connects: whatever the tests send stays on a private bus.
    const char* const address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // fromLocal8Bit() turns a null pointer into a null QString, so an unset variable can go
    // through the same check.
    if (!tumblin::testing::isPrivateTestBusAddress(QString::fromLocal8Bit(address))) {
        std::fprintf(stderr,
                     "dbus_client_test: refusing to run: DBUS_SYSTEM_BUS_ADDRESS \"%s\" is unset "
                     "or may be the machine's own system bus; run it through "
                     "tests/private_bus.sh run -- ...\n",
                     address ? address : "");
        // RUN_ALL_TESTS() returns 0 or 1, so 2 tells a refusal to run from a failed test.
        return 2;
    }
    return RUN_ALL_TESTS();
}
