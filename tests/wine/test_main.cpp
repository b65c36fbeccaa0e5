// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the Windows test programs. Under Wine an access violation that nothing handles
// starts the debugger and may end the process with status 0, so that a crashing test would
// pass; here any unhandled exception, on any thread, ends the process with a failure status.
#include <cstdio>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Not 0, and not a status GoogleTest itself gives (1 for a failed test).
constexpr UINT kUnhandledExceptionStatus = 3;

LONG WINAPI endWithFailure(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* const record = exception->ExceptionRecord;
    std::fprintf(stderr, "unhandled exception 0x%08lx at %p: the test program ends\n",
                 record->ExceptionCode, record->ExceptionAddress);
    std::fflush(stderr);
    // Not ExitProcess: the crash may have come while a lock (the heap's, the C runtime's) was
    // held, and the handlers that ExitProcess runs would wait for it.
    TerminateProcess(GetCurrentProcess(), kUnhandledExceptionStatus);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

int main(int argc, char** argv) {
    // No error boxes: a test run has nobody to click them away.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Replaces the C runtime's own filter, which it installs before main.
    SetUnhandledExceptionFilter(endWithFailure);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
