// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/desktop/frame.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tumblin::bench {

// A top-level window of the watched program, as the window manager lists it.
struct ProgramWindow {
    Window id = 0;
    std::optional<std::chrono::steady_clock::time_point> viewableAt;
    // Every change of its picture from the moment it became viewable, in time order.
    std::vector<Frame> frames;
};

// Watches, from outside, the top-level windows that one program puts on the display: when each
// becomes viewable (mapped with all its ancestors, so it can be seen) and every picture it
// shows. It learns of both from the X server's events (structure, property and damage
// events), so its timings are those of the events' arrival, well below a millisecond after the
// server acted, without polling. Top-level means a window with the program's _NET_WM_PID that
// the window manager manages (it has WM_STATE): neither override-redirect (menus, tooltips) nor
// a tray icon embedded in the tray host.
class WindowWatch {
public:
    // Starts watching the display's root window; create it before the program starts, so that
    // none of its windows is missed.
    explicit WindowWatch(Display* display);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    void setProgram(pid_t pid) { pid_ = pid; }
    // Writes every event and capture to standard error, with its time.
    void setTrace(bool trace) { trace_ = trace; }

    // Handles events until `deadline` or until `done()` holds (checked after each batch of
    // events and at least every 20 ms).
    void runUntil(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool()>& done);

    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> firstViewable() const;
    // The program's windows in the order in which they became viewable.
    [[nodiscard]] std::vector<const ProgramWindow*> viewableWindows() const;
    // The window's title (_NET_WM_NAME, else WM_NAME) as UTF-8.
    [[nodiscard]] std::string title(Window window) const;

private:
    enum class Owner { Unknown, Program, Other };
    struct Tracked {
        Damage damage = 0;
        Owner owner = Owner::Unknown;
    };

    void handle(XEvent& event);
    void traceEvent(const XEvent& event) const;
    void track(Window window);
    Owner ownerOf(Window window) const;
    void classify(Window window);
    void checkAllViewable();
    void checkViewable(Window window);
    void capture(ProgramWindow& window);

    Display* display_;
    Window root_;
    int damageEventBase_ = 0;
    pid_t pid_ = -1;
    bool trace_ = false;
    std::chrono::steady_clock::time_point arrivedAt_;
    Atom pidAtom_;
    Atom wmStateAtom_;
    std::map<Window, Tracked> tracked_;
    std::map<Window, ProgramWindow> programWindows_;
};

} // namespace tumblin::bench
