// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/sway_window_focus.hpp"

#include <QByteArray>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

using namespace tumblin;
using namespace std::chrono_literals;

namespace {

// Runs SwayWindowFocus against a fake sway that listens on a real local socket in a temporary
// directory. FakeSway collects the request and answers as the test case tells it, while Outcome
// counts the callbacks and keeps the last result. The fake lives on the test's own thread, so it
// accepts, reads and answers only while a test spins the event loop in one of QTest's waits.
// frame() builds both the replies sent and the request expected.
constexpr qint64 kProcessId = 4242;

// Lays out a message as six bytes of magic, a 32-bit length and a 32-bit type, both in host byte
// order, then the payload: 14 bytes come before it. A given `length` replaces the real size in the
// header alone, so a test can announce more than it sends.
QByteArray frame(const char* magic, quint32 type, const QByteArray& payload,
                 std::optional<quint32> length = std::nullopt) {
    QByteArray bytes(magic, 6);
    const quint32 size = length.value_or(static_cast<quint32>(payload.size()));
    bytes.append(reinterpret_cast<const char*>(&size), sizeof(size));
    bytes.append(reinterpret_cast<const char*>(&type), sizeof(type));
    return bytes + payload;
}

// sway's IPC socket as strict as sway: it reads one whole message, records it, and answers
// with `reply` (in `pieces` writes), or closes without a word, or stays silent.
struct FakeSway {
    // Close hangs up after a whole request has been read, CloseAtOnce as soon as the client
    // connects. Silence leaves the connection open, so the client has to give up by itself.
    enum class Answer { Reply, Close, CloseAtOnce, Silence };

    FakeSway(Answer how, QByteArray what, int inPieces = 1)
        : answer(how), reply(std::move(what)), pieces(inPieces) {
        path = dir.filePath(QStringLiteral("sway-ipc.sock"));
        QVERIFY(server.listen(path));
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            QLocalSocket* client = server.nextPendingConnection();
            ++connections;
            if (answer == Answer::CloseAtOnce) {
                client->abort();
                return;
            }
            QObject::connect(client, &QLocalSocket::readyRead, client,
                             [this, client] { read(*client); });
        });
    }

    void read(QLocalSocket& client) {
        // A request may arrive over several readyRead signals, so the bytes pile up here until the
        // header and the length it announces are complete. Nothing clears them: one FakeSway
        // serves one request.
        received += client.readAll();
        if (received.size() < 14) {
            return;
        }
        quint32 length = 0;
        std::memcpy(&length, received.constData() + 6, sizeof(length));
        if (received.size() < 14 + static_cast<qsizetype>(length)) {
            return;
        }
        switch (answer) {
        case Answer::Reply: {
            // Rounds up so that no more than `pieces` writes are needed. The 32-byte success reply
            // in 5 pieces gives (32 + 4) / 5 = 7, hence writes of 7, 7, 7, 7 and 4 bytes, the
            // second ending exactly with the header.
            const qsizetype step = (reply.size() + pieces - 1) / pieces;
            for (qsizetype at = 0; at < reply.size(); at += step) {
                client.write(reply.mid(at, step));
                client.flush();
                // Spins the event loop so the client can read this piece before the next is
                // written; otherwise the pieces could arrive as one.
                QTest::qWait(20);
            }
            break;
        }
        case Answer::Close:
            client.disconnectFromServer();
            break;
        case Answer::CloseAtOnce:
        case Answer::Silence:
            break;
        }
    }

    // Declared before the server and so destroyed after it: the directory outlasts the socket
    // inside it.
    QTemporaryDir dir;
    QString path;
    QLocalServer server;
    Answer answer;
    QByteArray reply;
    int pieces;
    int connections = 0;
    QByteArray received;
};

// What focusOwnWindows() answered: nothing yet, or true or false, and how often.
struct Outcome {
    // The callback holds a pointer to this Outcome, which must stay in place for as long as the
    // callback may run.
    std::function<void(bool)> callback() {
        return [this](bool answer) {
            ++calls;
            ran = answer;
        };
    }
    // Tells a refusal from no answer yet, as `ran` is false in both.
    int calls = 0;
    bool ran = false;
};

} // namespace

class SwayWindowFocusTest : public QObject {
    Q_OBJECT
private slots:
    // The request is sway's RUN_COMMAND with the criterion that picks this process's windows;
    // only a reply that sway ran it on every window it picked counts, whatever way it comes.
    void onlySwaysSuccessCountsAsRun() {
        const QByteArray ok = frame("i3-ipc", 0, R"([{"success":true}])");
        const struct {
            const char* what;
            FakeSway::Answer answer;
            QByteArray reply;
            int pieces;
            bool ran;
        } cases[] = {
            {"success", FakeSway::Answer::Reply, ok, 1, true},
            {"success in pieces", FakeSway::Answer::Reply, ok, 5, true},
            {"success on two windows", FakeSway::Answer::Reply,
             frame("i3-ipc", 0, R"([{"success":true},{"success":true}])"), 1, true},
            {"no window of ours", FakeSway::Answer::Reply,
             frame("i3-ipc", 0, R"([{"success":false,"error":"No matching node."}])"), 1, false},
            {"one of two failed", FakeSway::Answer::Reply,
             frame("i3-ipc", 0, R"([{"success":true},{"success":false}])"), 1, false},
            {"an empty list", FakeSway::Answer::Reply, frame("i3-ipc", 0, "[]"), 1, false},
            {"not JSON", FakeSway::Answer::Reply, frame("i3-ipc", 0, "success"), 1, false},
            {"a success that is no boolean", FakeSway::Answer::Reply,
             frame("i3-ipc", 0, R"([{"success":"true"}])"), 1, false},
            {"another magic", FakeSway::Answer::Reply, frame("i3-ipx", 0, R"([{"success":true}])"),
             1, false},
            {"another type", FakeSway::Answer::Reply, frame("i3-ipc", 1, R"([{"success":true}])"),
             1, false},
            {"a length no reply has", FakeSway::Answer::Reply,
             frame("i3-ipc", 0, R"([{"success":true}])", 0x7fffffff), 1, false},
            {"closed without a reply", FakeSway::Answer::Close, {}, 1, false},
            {"closed once it connected", FakeSway::Answer::CloseAtOnce, {}, 1, false},
            {"no reply", FakeSway::Answer::Silence, {}, 1, false},
        };
        for (const auto& c : cases) {
            // A new server for each case, so connections and received bytes start from nothing.
            FakeSway sway(c.answer, c.reply, c.pieces);
            SwayWindowFocus focus(sway.path, kProcessId, 500ms);
            Outcome outcome;
            focus.focusOwnWindows(outcome.callback());
            // The event loop has not run since the call, so an answer here would have been given
            // from within it.
            QVERIFY2(outcome.calls == 0, c.what);
            QTRY_VERIFY2_WITH_TIMEOUT(outcome.calls == 1, c.what, 2000);
            QCOMPARE(sway.connections, 1);
            // CloseAtOnce hangs up before reading, so there is no request to compare.
            QVERIFY2(c.answer == FakeSway::Answer::CloseAtOnce ||
                         sway.received == frame("i3-ipc", 0, "[pid=4242] focus"),
                     c.what);
            QVERIFY2(outcome.ran == c.ran, c.what);
            // Answered once: nothing that comes later answers again.
            QTest::qWait(50);
            QVERIFY2(outcome.calls == 1, c.what);
        }
    }

    // Where no sway listens the answer is a refusal, and it comes later, not within the call.
    void noSwayIsARefusal() {
        QTemporaryDir dir;
        for (const QString& path : {QString(), dir.filePath(QStringLiteral("none.sock"))}) {
            SwayWindowFocus focus(path, kProcessId, 500ms);
            Outcome outcome;
            focus.focusOwnWindows(outcome.callback());
            QCOMPARE(outcome.calls, 0);
            QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 2000);
            QVERIFY(!outcome.ran);
        }
    }

    // An answer that has not come when the object goes is never given.
    void noAnswerAfterTheObjectWent() {
        FakeSway sway(FakeSway::Answer::Silence, {});
        Outcome outcome;
        {
            SwayWindowFocus focus(sway.path, kProcessId, 100ms);
            focus.focusOwnWindows(outcome.callback());
            // Waits for the whole request, 14 bytes of header and 16 of "[pid=4242] focus", so
            // that the object goes while a reply is still due.
            QTRY_COMPARE(sway.received.size(), 14 + 16);
        }
        // Twice the 100ms given to the object, so a timeout that outlived it would show up here.
        QTest::qWait(200);
        QCOMPARE(outcome.calls, 0);
    }
};

// Supplies a QCoreApplication, whose event loop the sockets need, without asking for a display.
QTEST_GUILESS_MAIN(SwayWindowFocusTest)
#include "sway_window_focus_test.moc"
