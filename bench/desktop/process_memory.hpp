// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <sys/types.h>

namespace tumblin::bench {

// A process's memory as the kernel counts it, in KiB.
struct ProcessMemory {
    long peakResident = 0; // VmHWM: the most resident memory it ever had
    long resident = 0;     // VmRSS
    long proportional = 0; // Pss: resident memory, shared pages divided among their sharers
};

// Read from /proc; none when the process is gone.
[[nodiscard]] std::optional<ProcessMemory> readProcessMemory(pid_t pid);

// The CPU time all the process's living threads have used so far, in milliseconds (the
// scheduler's nanosecond count in /proc/PID/task/*/schedstat); none when the process is gone.
[[nodiscard]] std::optional<double> readProcessCpuMs(pid_t pid);

} // namespace tumblin::bench
