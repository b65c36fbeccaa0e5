// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/login_manager_power_off.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace tumblin {

// The most of a peer's text that one report line carries: a real error message is a sentence,
// and the whole line then still fits in one write to a pipe (PIPE_BUF), so lines never mix.
inline constexpr std::size_t kLongestPeerText = 1000;

// Text that came from the other side of the bus, made safe for one line on a terminal or in a
// journal: control characters (C0, DEL, C1) and bytes that are no UTF-8 are written as \xHH and
// a backslash as \\, so that nothing the peer sends can break the line, move the cursor or
// recolour the terminal, and the escapes cannot be forged. Text beyond `limit` bytes (counted
// after escaping, never cutting a character or an escape) is left out and says how much was.
[[nodiscard]] std::string printablePeerText(std::string_view text,
                                            std::size_t limit = kLongestPeerText);

// "tumblin: power-off request to SERVICE failed: NAME: MESSAGE" and what follows it.
[[nodiscard]] std::string failureLine(const PowerOffOutcome& outcome,
                                      std::string_view followedBy = {});
// The line for a power-off that the user (or the desktop on the user's behalf) cancelled in the
// session manager's dialog.
[[nodiscard]] std::string cancelledLine(const PowerOffOutcome& outcome);

// Writes the line and a newline to standard error, in one write where it fits.
void writeReportLine(std::string line);

} // namespace tumblin
