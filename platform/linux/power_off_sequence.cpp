// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/power_off_sequence.hpp"

#include "platform/linux/power_off_report.hpp"

#include <algorithm>

namespace tumblin {

// Asks the session manager first and goes on to the login manager unless the request was accepted
// or cancelled; an empty answer moves on without a report line.
void powerOffInTurn(const PowerOffSteps& steps, const ShutdownDeadlines& deadlines) {
    const DbusClock::time_point sessionStart = steps.now();
    const std::optional<PowerOffOutcome> session = steps.askSessionManager(
        sessionStart + std::min(deadlines.connect, deadlines.sessionManager),
        sessionStart + deadlines.sessionManager);
    if (session && session->accepted) {
        return;
    }
    if (session && session->cancelled) {
        steps.report(cancelledLine(*session));
        return;
    }
    if (session) {
        steps.report(failureLine(*session, "; asking the login manager instead"));
    }
    // Reads the clock again, because the session manager may have used up its whole deadline and
    // would otherwise leave the login manager no time.
    const DbusClock::time_point start = steps.now();
    const PowerOffOutcome outcome =
        steps.askLoginManager(start + deadlines.connect, start + deadlines.answer);
    if (!outcome.accepted) {
        steps.report(failureLine(outcome));
    }
}

} // namespace tumblin
