// SPDX-License-Identifier: GPL-3.0-or-later
// Starts one program on the current X display and measures, from outside, how long it takes
// from execve to each of its top-level windows becoming viewable and to the first complete paint
// of each, and how much memory it holds once settled. Prints one JSON object; its
// "viewable_ms" and "painted_ms" are those of the first window that became viewable.
//
//   startup_probe [OPTIONS] -- PROGRAM
//     --observe-ms N     how long to watch after the first window became viewable (3000)
//     --settled-ms N     the last N ms of that are taken as settled (1200)
//     --timeout-ms N     give up when no window is viewable after N ms (20000)
//     --log FILE         the program's output (default /dev/null)
//     --trace            write the X events seen, with their times, to standard error
//     --frames-dir DIR   write every picture of each window there, as PPM files
//     --keep             leave the program running once measured; it is ended when the probe
//                        receives SIGTERM, SIGINT or SIGHUP, and dies with the probe
//
// PROGRAM is started without any argument: the probe has no way to pass one. Run as root, the
// probe starts it as nobody, without capabilities.
#include "bench/desktop/process_memory.hpp"
#include "bench/desktop/settled_frame.hpp"
#include "bench/desktop/unprivileged_launch.hpp"
#include "bench/desktop/window_watch.hpp"

#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tumblin::bench;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Options {
    milliseconds observe{3000};
    milliseconds settled{1200};
    milliseconds timeout{20000};
    std::string log = "/dev/null";
    bool keep = false;
    bool trace = false;
    std::string framesDir;
    std::string program;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "startup_probe: " << problem
              << "\nusage: startup_probe [--observe-ms N] [--settled-ms N] "
                 "[--timeout-ms N] [--log FILE] [--trace] [--frames-dir DIR] [--keep] -- PROGRAM\n";
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    const auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) {
            usage(std::string(name) + " needs a value");
        }
        return argv[++i];
    };
    const auto millis = [&](const char* name) { return milliseconds(std::stol(value(name))); };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg == "--observe-ms") {
            options.observe = millis("--observe-ms");
        } else if (arg == "--settled-ms") {
            options.settled = millis("--settled-ms");
        } else if (arg == "--timeout-ms") {
            options.timeout = millis("--timeout-ms");
        } else if (arg == "--log") {
            options.log = value("--log");
        } else if (arg == "--frames-dir") {
            options.framesDir = value("--frames-dir");
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            usage("unknown option " + arg);
        }
    }
    if (i + 1 >= argc) {
        usage("no program given");
    }
    if (i + 2 < argc) {
        // Some programs act on any argument (a shutdown timer may start counting down): none is
        // ever passed.
        usage("the program is always started without arguments");
    }
    options.program = argv[i + 1];
    if (options.settled > options.observe) {
        usage("--settled-ms is longer than --observe-ms");
    }
    return options;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One PPM file per picture, named by its time after execve in microseconds.
void writeFrames(const std::vector<Frame>& frames, Clock::time_point execAt,
                 const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const Frame& frame : frames) {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(frame.at - execAt).count();
        char name[32];
        std::snprintf(name, sizeof name, "/%09lld.ppm", static_cast<long long>(micros));
        std::ofstream file(dir + name, std::ios::binary);
        file << "P6\n" << frame.width << " " << frame.height << "\n255\n";
        for (const std::uint32_t pixel : frame.pixels) {
            const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xFF),
                                 static_cast<char>((pixel >> 8) & 0xFF),
                                 static_cast<char>(pixel & 0xFF)};
            file.write(rgb, sizeof rgb);
        }
    }
}

bool programEnded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Waits for a signal to end the program, or for the program to end by itself.
int supervise(pid_t pid) {
    for (;;) {
        sigset_t wanted;
        sigemptyset(&wanted);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) {
            sigaddset(&wanted, signal);
        }
        const int received = sigwaitinfo(&wanted, nullptr);
        if (received == SIGCHLD) {
            if (programEnded(pid)) {
                return 0;
            }
            continue;
        }
        if (received > 0) {
            endProgram(pid, milliseconds(3000));
            return 0;
        }
        if (errno != EINTR) {
            return 1;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);

    // Blocked once the program runs (not before: the child would inherit the mask), so that an
    // ending signal waits until the measurement is written and is then taken by supervise().
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) {
        sigaddset(&handled, signal);
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "startup_probe: cannot open the display\n";
        return 1;
    }
    LaunchedProgram program;
    std::ostringstream json;
    try {
        WindowWatch watch(display);
        program = launchUnprivileged({options.program}, options.log, Account{});
        sigprocmask(SIG_BLOCK, &handled, nullptr);
        watch.setProgram(program.pid);
        watch.setTrace(options.trace);

        bool ended = false;
        watch.runUntil(program.execAt + options.timeout, [&] {
            ended = programEnded(program.pid);
            return ended || watch.firstViewable().has_value();
        });
        const auto viewable = watch.firstViewable();
        const auto cpuToViewable = readProcessCpuMs(program.pid);
        if (!viewable) {
            std::cerr << "startup_probe: " << options.program
                      << (ended ? " ended before showing a window\n"
                                : " showed no window in time\n");
            if (!ended) {
                endProgram(program.pid, milliseconds(3000));
            }
            XCloseDisplay(display);
            return 1;
        }
        watch.runUntil(*viewable + options.observe, [&] { return programEnded(program.pid); });
        const auto memory = readProcessMemory(program.pid);
        if (!memory) {
            std::cerr << "startup_probe: " << options.program << " ended while watched\n";
            XCloseDisplay(display);
            return 1;
        }

        const auto windows = watch.viewableWindows();
        const SettledLook look{*viewable + options.observe - options.settled};
        json << "{\"pid\": " << program.pid << ", \"windows\": [";
        std::optional<double> firstPainted;
        for (std::size_t index = 0; index < windows.size(); ++index) {
            const ProgramWindow& window = *windows[index];
            if (!options.framesDir.empty()) {
                writeFrames(window.frames, program.execAt,
                            options.framesDir + "/" + std::to_string(index));
            }
            json << (index == 0 ? "" : ", ") << "{\"id\": " << window.id
                 << ", \"title\": " << jsonString(watch.title(window.id))
                 << ", \"viewable_ms\": " << millisBetween(program.execAt, *window.viewableAt);
            if (const auto match = firstSettledFrame(window.frames, look)) {
                const double painted =
                    millisBetween(program.execAt, window.frames[match->frameIndex].at);
                if (index == 0) {
                    firstPainted = painted;
                }
                json << ", \"painted_ms\": " << painted
                     << ", \"paint_mismatch\": " << match->mismatch
                     << ", \"paint_changing\": " << match->changing;
            } else {
                json << ", \"painted_ms\": null";
            }
            json << ", \"frames\": " << window.frames.size()
                 << ", \"width\": " << window.frames.back().width
                 << ", \"height\": " << window.frames.back().height << "}";
        }
        json << "], \"viewable_ms\": " << millisBetween(program.execAt, *viewable)
             << ", \"painted_ms\": ";
        if (firstPainted) {
            json << *firstPainted;
        } else {
            json << "null";
        }
        json << ", \"cpu_ms_to_viewable\": " << cpuToViewable.value_or(-1)
             << ", \"vm_hwm_kib\": " << memory->peakResident
             << ", \"vm_rss_kib\": " << memory->resident
             << ", \"pss_kib\": " << memory->proportional << "}";
    } catch (const std::exception& error) {
        std::cerr << "startup_probe: " << error.what() << "\n";
        if (program.pid > 0) {
            endProgram(program.pid, milliseconds(3000));
        }
        XCloseDisplay(display);
        return 1;
    }
    // The damage records go with the connection, so the settled program pays nothing for them.
    XCloseDisplay(display);

    std::cout << json.str() << std::endl;
    if (options.keep) {
        return supervise(program.pid);
    }
    endProgram(program.pid, milliseconds(3000));
    return 0;
}
