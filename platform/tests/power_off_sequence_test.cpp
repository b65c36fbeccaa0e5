// SPDX-License-Identifier: GPL-3.0-or-later
// The order of a power-off request's steps and the deadlines each gets, on a fake clock with
// fake session and login managers: which answer of the session manager ends the request, which
// hands it to the login manager, and what is reported.
#include "platform/linux/power_off_sequence.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using tumblin::DbusClock;
using tumblin::PowerOffOutcome;

constexpr auto kGioCancelled = "org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19";

struct Deadlines {
    DbusClock::time_point connectedBy;
    DbusClock::time_point answeredBy;
};

// The session manager's answer (none where no session manager runs), and how long the fake
// clock runs until it comes.
struct SessionAnswer {
    bool runs;
    PowerOffOutcome outcome;
    std::chrono::milliseconds takes;
};
SessionAnswer answer(PowerOffOutcome outcome, std::chrono::milliseconds takes) {
    return {true, std::move(outcome), takes};
}
SessionAnswer noSessionManager(std::chrono::milliseconds takes) {
    return {false, {}, takes};
}

// One request on a fake clock: records what each step was given and what was reported.
struct FakeRun {
    DbusClock::time_point start = DbusClock::time_point{} + 1000h;
    DbusClock::time_point clock = start;
    std::optional<Deadlines> session;
    std::optional<Deadlines> login;
    std::vector<std::string> lines;

    void operator()(const SessionAnswer& answer, const PowerOffOutcome& loginAnswer,
                    const tumblin::ShutdownDeadlines& deadlines = {}) {
        tumblin::powerOffInTurn(
            {[this] { return clock; },
             [&, this](DbusClock::time_point connectedBy, DbusClock::time_point answeredBy) {
                 session = Deadlines{connectedBy, answeredBy};
                 clock += answer.takes;
                 return answer.runs ? std::optional(answer.outcome) : std::nullopt;
             },
             [&, this](DbusClock::time_point connectedBy, DbusClock::time_point answeredBy) {
                 login = Deadlines{connectedBy, answeredBy};
                 clock += 1s;
                 return loginAnswer;
             },
             [this](std::string line) { lines.push_back(std::move(line)); }},
            deadlines);
    }
};

PowerOffOutcome taken(const char* service) {
    return {true, false, service, {}};
}
PowerOffOutcome refused(const char* service, const char* name, const char* message) {
    return {false, false, service, {name, message}};
}

struct Case {
    const char* name;
    SessionAnswer session;
    bool loginManagerAsked;
    std::vector<std::string> lines;
};

class SessionManagerAnswer : public testing::TestWithParam<Case> {};

TEST_P(SessionManagerAnswer, DecidesWhetherTheLoginManagerIsAsked) {
    const Case& c = GetParam();
    FakeRun run;
    run(c.session, taken("org.freedesktop.login1"));

    // The session manager always comes first, with the whole of its deadline from the start.
    ASSERT_TRUE(run.session);
    EXPECT_EQ(run.session->connectedBy, run.start + 30s);
    EXPECT_EQ(run.session->answeredBy, run.start + 5min);
    EXPECT_EQ(run.login.has_value(), c.loginManagerAsked);
    if (run.login) {
        // Its own deadlines, counted from when the session manager was given up.
        const DbusClock::time_point handedOver = run.start + c.session.takes;
        EXPECT_EQ(run.login->connectedBy, handedOver + 30s);
        EXPECT_EQ(run.login->answeredBy, handedOver + 5min);
    }
    EXPECT_EQ(run.lines, c.lines);
}

const std::string kInstead = "; asking the login manager instead";

INSTANTIATE_TEST_SUITE_P(
    Table, SessionManagerAnswer,
    testing::Values(
        Case{"no_session_manager", noSessionManager(20ms), true, {}},
        Case{"taken_at_once", answer(taken("org.xfce.SessionManager"), 20ms), false, {}},
        // GNOME's dialog stays open for a minute before it goes ahead: still the session
        // manager's, and no one else is asked meanwhile.
        Case{"taken_after_the_dialog", answer(taken("org.gnome.SessionManager"), 4min), false, {}},
        Case{"cancelled_by_the_user",
             answer(PowerOffOutcome{false,
                                    true,
                                    "org.gnome.SessionManager",
                                    {kGioCancelled, "Operation was cancelled"}},
                    12s),
             false,
             {std::string("tumblin: power-off cancelled in org.gnome.SessionManager (") +
              kGioCancelled +
              ": Operation was cancelled); the computer stays on and the alarm stays set"}},
        // The same error where it is no Cancel of the user's (the request was not one that
        // waits for a dialog): a failure like any other.
        Case{"cancelled_error_that_is_no_cancel",
             answer(refused("org.gnome.SessionManager", kGioCancelled, "Operation was cancelled"),
                    20ms),
             true,
             {std::string("tumblin: power-off request to org.gnome.SessionManager failed: ") +
              kGioCancelled + ": Operation was cancelled" + kInstead}},
        Case{"unknown_method",
             answer(refused("org.lxqt.session", "org.freedesktop.DBus.Error.UnknownMethod",
                            "No such method \"powerOff\""),
                    20ms),
             true,
             {"tumblin: power-off request to org.lxqt.session failed: "
              "org.freedesktop.DBus.Error.UnknownMethod: No such method \"powerOff\"" +
              kInstead}},
        Case{"refused",
             answer(refused("org.xfce.SessionManager", "org.xfce.SessionManager.Error.Failed",
                            "Session manager must be in idle state when requesting a shutdown"),
                    20ms),
             true,
             {"tumblin: power-off request to org.xfce.SessionManager failed: "
              "org.xfce.SessionManager.Error.Failed: Session manager must be in idle state "
              "when requesting a shutdown" +
              kInstead}},
        Case{"no_answer_by_the_deadline",
             answer(refused("org.gnome.SessionManager", "org.freedesktop.DBus.Error.NoReply",
                            "no reply to org.gnome.SessionManager.Shutdown before the deadline"),
                    5min),
             true,
             {"tumblin: power-off request to org.gnome.SessionManager failed: "
              "org.freedesktop.DBus.Error.NoReply: no reply to "
              "org.gnome.SessionManager.Shutdown before the deadline" +
              kInstead}}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(PowerOffInTurn, LoginManagerRefusalIsReportedAfterTheSessionManagers) {
    FakeRun run;
    run(answer(refused("org.xfce.SessionManager", "org.xfce.SessionManager.Error.Failed", "busy"),
               1s),
        refused("org.freedesktop.login1", "org.freedesktop.DBus.Error.AccessDenied",
                "Permission denied"));
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "tumblin: power-off request to org.xfce.SessionManager failed: "
                             "org.xfce.SessionManager.Error.Failed: busy" +
                                 kInstead,
                             "tumblin: power-off request to org.freedesktop.login1 failed: "
                             "org.freedesktop.DBus.Error.AccessDenied: Permission denied"}));
}

TEST(PowerOffInTurn, DeadlinesAreTheCallersAndConnectingNeverOutlastsTheAnswer) {
    tumblin::ShutdownDeadlines deadlines;
    deadlines.connect = 2s;
    deadlines.answer = 7s;
    deadlines.sessionManager = 1500ms;
    FakeRun run;
    run(noSessionManager(300ms), taken("org.freedesktop.login1"), deadlines);
    ASSERT_TRUE(run.session && run.login);
    EXPECT_EQ(run.session->connectedBy, run.start + 1500ms);
    EXPECT_EQ(run.session->answeredBy, run.start + 1500ms);
    EXPECT_EQ(run.login->connectedBy, run.start + 300ms + 2s);
    EXPECT_EQ(run.login->answeredBy, run.start + 300ms + 7s);
}

} // namespace
