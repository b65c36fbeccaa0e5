// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a running program (LD_PRELOAD) to count its heap allocations: every malloc,
// calloc, realloc, reallocarray and aligned allocation (C++'s operator new and the C library's
// own strdup come here through malloc), apart for the main thread and for the other threads. The
// counts live in a shared page of the file that TUMBLIN_ALLOCATION_COUNTS names, which the
// benchmark made beforehand and reads at the start and end of an idle period: reading them costs
// the program nothing, no signal, no thread and no wake-up of its own. Without that file the counts
// stay in the library's memory.
//
// The allocations go on to the C library's own allocator (its __libc_ entry points), so that
// the counter needs no symbol lookup of its own, which could allocate.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void* __libc_valloc(size_t size);
extern void* __libc_pvalloc(size_t size);

// The layout the benchmark reads: little-endian 64-bit counts, in this order.
struct Counts {
    uint64_t mainThread;
    uint64_t mainThreadBytes;
    uint64_t otherThreads;
    uint64_t otherThreadsBytes;
};

static struct Counts localCounts;
static struct Counts* counts = &localCounts;

enum { kUnknown, kMain, kOther };
static __thread int threadKind __attribute__((tls_model("initial-exec"))) = kUnknown;

__attribute__((constructor)) static void openCounts(void) {
    const char* path = getenv("TUMBLIN_ALLOCATION_COUNTS");
    if (path == NULL) {
        return;
    }
    const int descriptor = open(path, O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    void* page =
        mmap(NULL, sizeof(struct Counts), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    close(descriptor);
    if (page != MAP_FAILED) {
        counts = page;
    }
}

static void count(size_t size) {
    if (threadKind == kUnknown) {
        const int saved = errno;
        // Asked of each thread at its first allocation, which may come before any constructor.
        threadKind = (pid_t)syscall(SYS_gettid) == getpid() ? kMain : kOther;
        errno = saved;
    }
    if (threadKind == kMain) {
        __atomic_fetch_add(&counts->mainThread, 1, __ATOMIC_RELAXED);
        __atomic_fetch_add(&counts->mainThreadBytes, size, __ATOMIC_RELAXED);
    } else {
        __atomic_fetch_add(&counts->otherThreads, 1, __ATOMIC_RELAXED);
        __atomic_fetch_add(&counts->otherThreadsBytes, size, __ATOMIC_RELAXED);
    }
}

void* malloc(size_t size) {
    count(size);
    return __libc_malloc(size);
}

void* calloc(size_t number, size_t size) {
    count(number * size);
    return __libc_calloc(number, size);
}

void* realloc(void* block, size_t size) {
    count(size);
    return __libc_realloc(block, size);
}

void* reallocarray(void* block, size_t number, size_t size) {
    if (size != 0 && number > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    count(number * size);
    return __libc_realloc(block, number * size);
}

void* memalign(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    count(size);
    void* result = __libc_memalign(alignment, size);
    if (result == NULL && size != 0) {
        return ENOMEM;
    }
    *block = result;
    return 0;
}

void* valloc(size_t size) {
    count(size);
    return __libc_valloc(size);
}

void* pvalloc(size_t size) {
    count(size);
    return __libc_pvalloc(size);
}
