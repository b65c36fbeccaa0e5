// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/desktop/window_watch.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <stdexcept>

namespace tumblin::bench {

namespace {

// Windows come and go while they are watched; a request about one that has just gone fails
// harmlessly, so errors are ignored.
int ignoreError(Display*, XErrorEvent*) {
    // Replacing Xlib's default handler is what matters, since that one ends the process on a
    // protocol error; Xlib ignores the value returned here.
    return 0;
}

// Returns an empty vector when the property is missing, has another type or the window has gone,
// so callers need only one test.
std::vector<unsigned long> cardinalsProperty(Display* display, Window window, Atom property,
                                             Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 65536, False, type, &actualType, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (actualType == type && format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        // Outside the type check, because Xlib allocates a buffer even when the property turns out
        // to have another type and no items are returned.
        XFree(data);
    }
    return values;
}

} // namespace

WindowWatch::WindowWatch(Display* display)
    : display_(display), root_(DefaultRootWindow(display)),
      pidAtom_(XInternAtom(display, "_NET_WM_PID", False)),
      wmStateAtom_(XInternAtom(display, "WM_STATE", False)) {
    int damageError = 0;
    if (!XDamageQueryExtension(display_, &damageEventBase_, &damageError)) {
        throw std::runtime_error("the X server has no DAMAGE extension");
    }
    // Set for the whole process, not for this display alone, and before the first request about a
    // window that may already be gone.
    XSetErrorHandler(&ignoreError);
    XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
    // Waits until the server has processed the selection, so a program started after the
    // constructor returns cannot create a window unseen. False keeps events already queued.
    XSync(display_, False);
}

// The display is borrowed: it has to be still open here, and it is not closed.
WindowWatch::~WindowWatch() {
    for (const auto& [window, tracked] : tracked_) {
        if (tracked.damage != 0) {
            XDamageDestroy(display_, tracked.damage);
        }
    }
    XSync(display_, False);
}

void WindowWatch::runUntil(std::chrono::steady_clock::time_point deadline,
                           const std::function<bool()>& done) {
    const int fd = ConnectionNumber(display_);
    for (;;) {
        // One stamp serves the whole batch. If poll wakes at 100 ms and handling takes until 104
        // ms, a window found viewable in that batch still gets 100 ms.
        arrivedAt_ = std::chrono::steady_clock::now();
        // Comes before poll because round trips made while handling can move events from the
        // socket into Xlib's queue, where poll would not see them. XPending also flushes the
        // requests that handling left buffered.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
        // Asked before the deadline is looked at, so even a call whose deadline has passed handles
        // the waiting events and asks once.
        if (done()) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return;
        }
        // Rounded up so that the last fraction of a millisecond does not become a zero timeout and
        // a busy loop: 0.3 ms left waits 1 ms, 7.2 ms waits 8, and 35 ms is cut to 20 below.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::min<long>(left.count(), 20)));
    }
}

void WindowWatch::handle(XEvent& event) {
    if (trace_) {
        traceEvent(event);
    }
    if (event.type == damageEventBase_ + XDamageNotify) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // Empties the damage region before the picture is taken. The server reports again only
        // when the region goes from empty to non-empty, so drawing after this line brings a new
        // event; subtracting after the capture could swallow a change that was never captured.
        XDamageSubtract(display_, notify.damage, None, None);
        classify(notify.drawable);
        checkAllViewable();
        // If checkAllViewable has just captured this window for the first time, this second
        // capture normally finds the same picture and adds no frame.
        if (auto program = programWindows_.find(notify.drawable);
            program != programWindows_.end() && program->second.viewableAt) {
            capture(program->second);
        }
        return;
    }
    switch (event.type) {
    case CreateNotify:
        if (event.xcreatewindow.parent == root_) {
            track(event.xcreatewindow.window);
        }
        break;
    case DestroyNotify:
        // Only the tracking ends: programWindows_ keeps its entry, so the times and frames of a
        // closed window can still be queried.
        tracked_.erase(event.xdestroywindow.window);
        break;
    case MapNotify:
        // Classified when it is mapped or the window manager marks it, rather than when the
        // window manager lists it, which can come after the program has drawn.
        classify(event.xmap.window);
        checkAllViewable();
        break;
    case PropertyNotify:
        // A missing process id or a missing WM_STATE is what leaves an owner Unknown, so a change
        // to either may settle it.
        if (event.xproperty.atom == wmStateAtom_ || event.xproperty.atom == pidAtom_) {
            classify(event.xproperty.window);
            checkAllViewable();
        }
        break;
    case ReparentNotify:
        // A client that is already mapped can become viewable just by being moved into a mapped
        // frame.
        checkAllViewable();
        break;
    default:
        break;
    }
}

void WindowWatch::traceEvent(const XEvent& event) const {
    // Set at the first traced event, so the printed times count from that event and show when each
    // one was handled, not when it arrived.
    static const auto start = std::chrono::steady_clock::now();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const char* name = event.type == damageEventBase_ + XDamageNotify ? "Damage"
                       : event.type == CreateNotify                   ? "Create"
                       : event.type == MapNotify                      ? "Map"
                       : event.type == ReparentNotify                 ? "Reparent"
                       : event.type == PropertyNotify                 ? "Property"
                       : event.type == ConfigureNotify                ? "Configure"
                       : event.type == DestroyNotify                  ? "Destroy"
                       : event.type == UnmapNotify                    ? "Unmap"
                                                                      : "other";
    const Window window = event.type == damageEventBase_ + XDamageNotify
                              ? reinterpret_cast<const XDamageNotifyEvent&>(event).drawable
                              : event.xany.window;
    std::fprintf(stderr, "%9.3f ms %-9s 0x%lx", ms, name, window);
    // The id printed above is the window the event was reported on, which is the root for a map
    // seen through the root's selection, so the mapped window is added.
    if (event.type == MapNotify) {
        std::fprintf(stderr, " (mapped 0x%lx)", event.xmap.window);
    }
    std::fprintf(stderr, "\n");
}

void WindowWatch::track(Window window) {
    // A second XDamageCreate would overwrite the first handle, which could then no longer be
    // destroyed.
    if (tracked_.contains(window)) {
        return;
    }
    // Selected on the window itself because the root's selection covers only its direct children,
    // and a window manager usually reparents a client into a frame.
    XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
    tracked_[window].damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
}

// Unknown means ask again at a later event; Program and Other are final, as classify does not ask
// about them again.
WindowWatch::Owner WindowWatch::ownerOf(Window window) const {
    const auto pids = cardinalsProperty(display_, window, pidAtom_, XA_CARDINAL);
    if (pids.empty()) {
        return Owner::Unknown;
    }
    if (static_cast<pid_t>(pids.front()) != pid_) {
        return Owner::Other;
    }
    // Of the program's windows, menus and tooltips (override-redirect) and a tray icon (embedded
    // in the tray host, not managed) are not top-level windows. The window manager marks the
    // windows it manages with WM_STATE; until it has, the window stays unknown.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.override_redirect) {
        return Owner::Other;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Only the property's existence counts, so any type is accepted and the value is dropped. If
    // the request fails, type stays None and the window remains Unknown.
    XGetWindowProperty(display_, window, wmStateAtom_, 0, 2, False, AnyPropertyType, &type, &format,
                       &count, &remaining, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return type == None ? Owner::Unknown : Owner::Program;
}

void WindowWatch::classify(Window window) {
    const auto found = tracked_.find(window);
    // Until setProgram is called nothing is decided; otherwise each window with a process id would
    // be marked Other for good. Skipping decided windows also saves round trips on every damage
    // event.
    if (pid_ < 0 || found == tracked_.end() || found->second.owner != Owner::Unknown) {
        return;
    }
    found->second.owner = ownerOf(window);
    if (found->second.owner == Owner::Program) {
        programWindows_[window].id = window;
    }
}

void WindowWatch::checkAllViewable() {
    // A client becomes viewable when it and the frame the window manager put it in are both
    // mapped, in whichever order that happens: each event that may have done it is followed by
    // a look at every client not yet viewable (a handful).
    for (auto& [window, program] : programWindows_) {
        // The first time is kept: unmapping and mapping the window again does not change it.
        if (!program.viewableAt) {
            checkViewable(window);
        }
    }
}

void WindowWatch::checkViewable(Window window) {
    XWindowAttributes attributes;
    // IsViewable requires every ancestor to be mapped too; a mapped client in an unmapped frame is
    // IsUnviewable and waits for a later event.
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return;
    }
    ProgramWindow& program = programWindows_[window];
    // The arrival of the events that told of it: the window may have been viewable a little
    // before the events were handled.
    program.viewableAt = arrivedAt_;
    if (trace_) {
        std::fprintf(stderr, "           viewable  0x%lx\n", window);
    }
    // Captured at once, since the program may have drawn already and might send no further damage.
    capture(program);
}

void WindowWatch::capture(ProgramWindow& window) {
    // Taken before the round trips, so the stamp is never later than the moment the server reads
    // the pixels.
    const auto at = std::chrono::steady_clock::now();
    XWindowAttributes attributes;
    // Size and state are read afresh because XGetImage fails for a window that is not viewable or
    // an area outside it. A change between the two requests can still make it return null, and
    // that capture is skipped.
    if (XGetWindowAttributes(display_, window.id, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return;
    }
    XImage* image = XGetImage(display_, window.id, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return;
    }
    Frame frame{at, attributes.width, attributes.height, {}};
    frame.pixels.resize(static_cast<std::size_t>(frame.width) *
                        static_cast<std::size_t>(frame.height));
    const bool directRows = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    std::size_t i = 0;
    for (int y = 0; y < frame.height; ++y) {
        if (directRows) {
            // The common layout (24-bit colour in 32-bit little-endian pixels): copied row by row.
            const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < frame.width; ++x, row += 4) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, row, sizeof pixel);
                // The top byte is not colour, so it is cleared to keep it from making equal
                // pictures differ: 0xFF336699 and 0x00336699 both become 0x336699.
                frame.pixels[i++] = pixel & 0xFFFFFFU;
            }
            continue;
        }
        for (int x = 0; x < frame.width; ++x) {
            // XGetPixel copes with the other depths and byte orders, at the price of a call per
            // pixel.
            frame.pixels[i++] = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFU);
        }
    }
    XDestroyImage(image);
    if (trace_) {
        std::fprintf(stderr, "           captured  0x%lx%s\n", window.id,
                     !window.frames.empty() && window.frames.back().samePicture(frame)
                         ? " (unchanged)"
                         : "");
    }
    // Compared with the last frame only: pictures A, A, B, A are stored as A, B, A, each with the
    // time it was first seen.
    if (window.frames.empty() || !window.frames.back().samePicture(frame)) {
        window.frames.push_back(std::move(frame));
    }
}

std::optional<std::chrono::steady_clock::time_point> WindowWatch::firstViewable() const {
    std::optional<std::chrono::steady_clock::time_point> first;
    for (const auto& [window, program] : programWindows_) {
        if (program.viewableAt && (!first || *program.viewableAt < *first)) {
            first = program.viewableAt;
        }
    }
    return first;
}

// The pointers lead into programWindows_, whose nodes do not move and are not erased, so they hold
// as long as this object lives; later runUntil calls may add frames behind them.
std::vector<const ProgramWindow*> WindowWatch::viewableWindows() const {
    std::vector<const ProgramWindow*> windows;
    for (const auto& [window, program] : programWindows_) {
        if (program.viewableAt) {
            windows.push_back(&program);
        }
    }
    // Windows found viewable in the same batch share one time, and their order among themselves is
    // unspecified.
    std::sort(windows.begin(), windows.end(), [](const ProgramWindow* a, const ProgramWindow* b) {
        return *a->viewableAt < *b->viewableAt;
    });
    return windows;
}

std::string WindowWatch::title(Window window) const {
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (const auto& [property, type] :
         {std::pair{netName, utf8}, std::pair{XA_WM_NAME, XA_STRING}}) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so at most 4096 bytes of title are read.
        if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actualType,
                               &format, &count, &remaining, &data) == Success &&
            data != nullptr) {
            std::string text(reinterpret_cast<const char*>(data), count);
            XFree(data);
            // A wrong type falls through to the next property, but an empty _NET_WM_NAME of the
            // right type is returned as it is.
            if (actualType == type && format == 8) {
                return text;
            }
        }
    }
    return {};
}

} // namespace tumblin::bench
