// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tumblin::bench {

// The account a measured program runs under when the probe itself runs as root: one without
// the rights to power the machine off, whatever the program tries.
struct Account {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

struct LaunchedProgram {
    pid_t pid = -1;
    // Taken in the child just before execve, on the steady clock.
    std::chrono::steady_clock::time_point execAt;
};

// Starts `argv` (argv[0] is the program's path) in a process group of its own, with the
// probe's environment, standard input from /dev/null and both outputs appended to `logPath`.
// Run as root, the child first takes on `account`, loses every capability and may gain none
// (no set-user-ID programs); the child is killed when the probe dies. Throws
// std::runtime_error when the program cannot be started.
[[nodiscard]] LaunchedProgram launchUnprivileged(const std::vector<std::string>& argv,
                                                 const std::string& logPath, Account account);

// Ends the program's process group: SIGTERM, then SIGKILL after `grace`; reaps the child.
void endProgram(pid_t pid, std::chrono::milliseconds grace);

} // namespace tumblin::bench
