// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace tumblin::win32 {

// Hears what this process writes to the debug output, as a debug-output viewer does: through
// the system's shared buffer "DBWIN_BUFFER" and its two events, on a thread of its own. One
// listener at a time; each test's Wine desktop has a server of its own, so no other test's
// listener takes the lines.
class DebugOutputListener {
public:
    DebugOutputListener() {
        bufferReady_ = CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY");
        dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        buffer_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize,
                                     L"DBWIN_BUFFER");
        view_ = static_cast<const char*>(MapViewOfFile(buffer_, FILE_MAP_READ, 0, 0, kSize));
        thread_ = std::thread([this] { listen(); });
    }

    ~DebugOutputListener() {
        SetEvent(stop_);
        thread_.join();
        UnmapViewOfFile(view_);
        CloseHandle(buffer_);
        CloseHandle(stop_);
        CloseHandle(dataReady_);
        CloseHandle(bufferReady_);
    }

    DebugOutputListener(const DebugOutputListener&) = delete;
    DebugOutputListener& operator=(const DebugOutputListener&) = delete;

    // The lines heard so far, once there are at least `count` or two seconds have passed.
    std::vector<std::string> lines(std::size_t count) {
        std::unique_lock lock(mutex_);
        heard_.wait_for(lock, std::chrono::seconds(2), [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    static constexpr DWORD kSize = 4096;

    void listen() {
        const HANDLE events[] = {dataReady_, stop_};
        while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
            // The writer's process id, then its text, ended by a zero.
            DWORD process = 0;
            std::memcpy(&process, view_, sizeof(process));
            std::string line(view_ + sizeof(process),
                             strnlen(view_ + sizeof(process), kSize - sizeof(process)));
            if (process == GetCurrentProcessId()) {
                const std::lock_guard lock(mutex_);
                lines_.push_back(std::move(line));
                heard_.notify_all();
            }
            SetEvent(bufferReady_);
        }
    }

    HANDLE bufferReady_;
    HANDLE dataReady_;
    HANDLE stop_;
    HANDLE buffer_;
    const char* view_;
    std::mutex mutex_;
    std::condition_variable heard_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

} // namespace tumblin::win32
