// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/desktop/unprivileged_launch.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tumblin::bench {

namespace {

// What the child reports back through shared memory: when it reached execve, or why it failed.
struct ChildReport {
    // Nanoseconds on the steady clock; 0 until execve is reached. Lock-free, so it works across
    // the two processes that share the page.
    std::atomic<std::int64_t> execAtNs{0};
    int failedStep = 0;
    int error = 0;
};

[[noreturn]] void childFails(ChildReport* report, int step) {
    report->failedStep = step;
    report->error = errno;
    _exit(127);
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void becomeProgram(char* const* argv, int logFd, Account account, ChildReport* report,
                                pid_t probe) {
    setpgid(0, 0);
    const int nullFd = open("/dev/null", O_RDONLY);
    if (nullFd < 0 || dup2(nullFd, STDIN_FILENO) < 0 || dup2(logFd, STDOUT_FILENO) < 0 ||
        dup2(logFd, STDERR_FILENO) < 0) {
        childFails(report, 1);
    }
    syscall(SYS_close_range, 3U, ~0U, 0U);
    if (geteuid() == 0) {
        // Group list and group first: once the user id is given up, they can no longer be.
        if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) {
            childFails(report, 2);
        }
        if (setuid(0) == 0) {
            errno = EPERM;
            childFails(report, 3);
        }
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        childFails(report, 4);
    }
    // Set after the change of user, which clears it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != probe) {
        childFails(report, 5);
    }
    report->execAtNs.store(std::chrono::steady_clock::now().time_since_epoch().count());
    execve(argv[0], argv, environ);
    childFails(report, 6);
}

constexpr const char* kStepNames[] = {"",
                                      "redirecting its input and output",
                                      "changing user",
                                      "checking that root is gone",
                                      "forbidding new privileges",
                                      "tying it to the probe",
                                      "executing it"};

} // namespace

LaunchedProgram launchUnprivileged(const std::vector<std::string>& argv, const std::string& logPath,
                                   Account account) {
    if (argv.empty() || access(argv[0].c_str(), X_OK) != 0) {
        throw std::runtime_error("not an executable program: " +
                                 (argv.empty() ? std::string() : argv[0]));
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) {
        throw std::runtime_error("cannot open " + logPath + ": " + std::strerror(errno));
    }
    void* shared = mmap(nullptr, sizeof(ChildReport), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        close(logFd);
        throw std::runtime_error(std::string("mmap: ") + std::strerror(errno));
    }
    auto* report = new (shared) ChildReport{};
    const pid_t probe = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        becomeProgram(args.data(), logFd, account, report, probe);
    }
    close(logFd);
    if (pid < 0) {
        munmap(shared, sizeof(ChildReport));
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    // The group is set on both sides so that a signal to it cannot race the child's setpgid.
    setpgid(pid, pid);

    // The child either reaches execve (the report's time is then set) or exits with a reason.
    while (report->execAtNs.load() == 0) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            const int failedStep = report->failedStep;
            const int error = report->error;
            munmap(shared, sizeof(ChildReport));
            const std::string step = failedStep > 0 ? kStepNames[failedStep] : "starting";
            throw std::runtime_error(argv[0] + " did not start (" + step + ": " +
                                     std::strerror(error) + ")");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    static_assert(std::atomic<std::int64_t>::is_always_lock_free);
    const LaunchedProgram launched{
        pid, std::chrono::steady_clock::time_point(
                 std::chrono::steady_clock::duration(report->execAtNs.load()))};
    munmap(shared, sizeof(ChildReport));
    return launched;
}

void endProgram(pid_t pid, std::chrono::milliseconds grace) {
    kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever the program left in its group goes with it.
    kill(-pid, SIGKILL);
}

} // namespace tumblin::bench
