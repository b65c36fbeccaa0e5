// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded ahead of libfaketime into programs on a sped-up simulated clock (sim_clock.sh).
// libfaketime divides the timeouts of poll() and nanosleep() by the clock's rate but passes
// those of ppoll() on as they are, and ppoll() is where Qt's event dispatcher waits for its
// next timer: on a clock ten times as fast, the program's timers would come ten times too late
// in simulated time. A ppoll() without a signal mask is therefore made the poll() of the same
// timeout (whole milliseconds, rounded up), which libfaketime scales; one with a mask goes on
// unchanged.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <time.h>

typedef int (*ppoll_function)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
          const sigset_t* sigmask) {
    if (sigmask == NULL) {
        int milliseconds = -1;
        if (timeout != NULL) {
            const long long total =
                (long long)timeout->tv_sec * 1000 + (timeout->tv_nsec + 999999) / 1000000;
            milliseconds = total > INT_MAX ? INT_MAX : (int)total;
        }
        return poll(fds, count, milliseconds);
    }
    static ppoll_function next = NULL;
    if (next == NULL) {
        next = (ppoll_function)dlsym(RTLD_NEXT, "ppoll");
    }
    return next(fds, count, timeout, sigmask);
}
