// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/desktop/process_memory.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tumblin::bench {

namespace {

// The KiB figure of the first line of a /proc file that starts with `key`.
std::optional<long> kibField(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with(key)) {
            // Extraction skips the blanks after the key and stops at the unit, so "VmRSS:    5124
            // kB" gives 5124.
            std::istringstream fields(line.substr(key.size()));
            long kib = 0;
            if (fields >> kib) {
                return kib;
            }
        }
    }
    // Also reached when the file cannot be opened, as the first getline then fails.
    return std::nullopt;
}

} // namespace

std::optional<ProcessMemory> readProcessMemory(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    const auto peak = kibField(dir + "/status", "VmHWM:");
    const auto resident = kibField(dir + "/status", "VmRSS:");
    const auto proportional = kibField(dir + "/smaps_rollup", "Pss:");
    // All three figures or none, so a process that ends between the reads never yields a partly
    // filled result.
    if (!peak || !resident || !proportional) {
        return std::nullopt;
    }
    return ProcessMemory{*peak, *resident, *proportional};
}

std::optional<double> readProcessCpuMs(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With an error code, a missing task directory gives an empty loop instead of an exception.
    std::error_code error;
    double totalNs = 0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "schedstat");
        double runNs = 0;
        // A thread that ended after the listing has no file to read and is skipped.
        if (stat >> runNs) {
            totalNs += runNs;
            any = true;
        }
    }
    // Tells "no thread could be read" from a true total of zero.
    if (!any) {
        return std::nullopt;
    }
    return totalNs / 1e6;
}

} // namespace tumblin::bench
