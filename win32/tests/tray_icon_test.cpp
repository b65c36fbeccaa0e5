// SPDX-License-Identifier: GPL-3.0-or-later
// The notification-area icon's conversation with the shell, through a recording stand-in for
// Shell_NotifyIconA, the tray host lookup and the shell's version; and the hiding and showing it
// does through the application window. Runs in a Wine desktop: the icon needs real windows.

#include "timer/tray_frames.hpp"
#include "win32/application_window.hpp"
#include "win32/tests/debug_output_listener.hpp"
#include "win32/tray_icon.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace tumblin::win32 {
namespace {

// The record is held by value because the icon builds its record as a local variable and passes a
// pointer to it; a kept pointer would be stale by the time a test looks at it.
struct Call {
    DWORD message;
    NOTIFYICONDATAA record;
};

// Records every call; answers the host lookup and the version read as a test sets them, and
// refuses the messages a test names.
struct RecordingShell {
    std::vector<Call> calls;
    std::set<DWORD> refused;
    // A made-up handle, good only for comparison: the icon does nothing with the host except check
    // whether it equals the one seen last.
    HWND host = reinterpret_cast<HWND>(0x1000);
    // Any value from 5 up takes the full-record path; an empty one plays a version read that
    // failed.
    std::optional<WORD> version = 6;
    int versionReads = 0;

    TrayIcon::Shell shell() {
        TrayIcon::Shell shell;
        shell.notifyIcon = [this](DWORD message, NOTIFYICONDATAA* record) {
            calls.push_back({message, *record});
            return refused.contains(message) ? FALSE : TRUE;
        };
        shell.findTrayHost = [this] { return host; };
        shell.shellMajorVersion = [this] {
            ++versionReads;
            return version;
        };
        return shell;
    }

    [[nodiscard]] std::vector<DWORD> messages() const {
        std::vector<DWORD> result;
        for (const Call& call : calls) {
            result.push_back(call.message);
        }
        return result;
    }
};

// Each test makes its icon as a local, so it is destroyed before the fixture's members. That order
// matters: the icon's destructor still clears the hook on application_ and sends its last
// NIM_DELETE to shell_.
class TrayIconTest : public ::testing::Test {
protected:
    TrayIconTest()
        : instance_(GetModuleHandleW(nullptr)),
          application_(instance_, u"Tumblin", LoadIconW(nullptr, MAKEINTRESOURCEW(32512))) {}

    // The icon's callback window, as the shell was told of it.
    [[nodiscard]] HWND callbackWindow() const { return shell_.calls.front().record.hWnd; }

    // One animation step, as the icon's timer gives it.
    void step() const { SendMessageW(callbackWindow(), WM_TIMER, 1, 0); }

    HINSTANCE instance_;
    ApplicationWindow application_;
    RecordingShell shell_;
};

TEST_F(TrayIconTest, AddsTheFullRecordWithTheMainIconThenSetsTheVersion) {
    const TrayIcon icon(instance_, application_, shell_.shell());
    ASSERT_EQ(shell_.messages(), (std::vector<DWORD>{NIM_ADD, NIM_SETVERSION}));
    const NOTIFYICONDATAA& added = shell_.calls[0].record;
    // The record of shell version 5, at its 64-bit size (488 bytes in a 32-bit build).
    EXPECT_EQ(added.cbSize, 504U);
    EXPECT_EQ(added.uID, 1U);
    // 23 is NIF_MESSAGE 1 + NIF_ICON 2 + NIF_TIP 4 + NIF_INFO 16, and 1025 below is WM_USER (1024)
    // + 1. As plain numbers they make a change to the icon's constants show up here.
    EXPECT_EQ(added.uFlags, 23U);
    EXPECT_EQ(added.uCallbackMessage, 1025U);
    EXPECT_EQ(added.uVersion, 3U);
    EXPECT_STREQ(added.szTip, "");
    EXPECT_STREQ(added.szInfo, "");
    EXPECT_STREQ(added.szInfoTitle, "");
    ICONINFO info{};
    // GetIconInfo fails for a handle that is no icon. On success it creates two bitmaps that
    // belong to the caller, hence the two deletions.
    ASSERT_TRUE(GetIconInfo(added.hIcon, &info)) << "not an icon";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_NE(added.hIcon, application_.mainIcon()) << "the main icon itself, not a copy";
    EXPECT_TRUE(IsWindow(added.hWnd));
    EXPECT_FALSE(IsWindowVisible(added.hWnd));
    // NIM_SETVERSION takes the wanted behaviour from uVersion, so the second record must carry it
    // as well as the id.
    EXPECT_EQ(shell_.calls[1].record.uVersion, 3U);
    EXPECT_EQ(shell_.calls[1].record.uID, 1U);
}

// Each row has its own recorder, so the counts start from zero. Adding needs the version once and
// a step needs it again: version 4 is kept after the first read (1), while an unreadable one is
// asked for both times (2).
TEST_F(TrayIconTest, OlderOrUnreadableShellGetsTheFirstRecordAndNoVersionCall) {
    struct Row {
        const char* name;
        std::optional<WORD> version;
        int readsAfterOneStep;
    };
    // A failed read counts as older and is tried again at the next need; a read one is kept.
    for (const Row& row :
         {Row{"version 4", 4, 1}, Row{"unreadable", std::nullopt, 2}, Row{"version 5", 5, 1}}) {
        SCOPED_TRACE(row.name);
        RecordingShell shell;
        shell.version = row.version;
        const TrayIcon icon(instance_, application_, shell.shell());
        const bool version5 = row.version.value_or(0) >= 5;
        const std::vector<DWORD> expected =
            version5 ? std::vector<DWORD>{NIM_ADD, NIM_SETVERSION} : std::vector<DWORD>{NIM_ADD};
        EXPECT_EQ(shell.messages(), expected);
        EXPECT_EQ(shell.calls[0].record.cbSize, version5 ? 504U : 104U);
        // SendMessageW runs the window procedure before it returns, so the step's calls are
        // already recorded on the next line. The host is unchanged, so the step makes just one
        // call, NIM_MODIFY.
        SendMessageW(shell.calls[0].record.hWnd, WM_TIMER, 1, 0);
        EXPECT_EQ(shell.versionReads, row.readsAfterOneStep);
        EXPECT_EQ(shell.calls.back().record.cbSize, version5 ? 504U : 104U);
    }
}

TEST_F(TrayIconTest, StepsThroughTheSixteenPicturesInPlace) {
    const TrayIcon icon(instance_, application_, shell_.shell());
    const HICON mainIconCopy = shell_.calls[0].record.hIcon;
    std::vector<HICON> shown;
    // One step more than there are pictures, so that the last entry shows the wrap back to the
    // first.
    for (int i = 0; i < kTrayPictureCount + 1; ++i) {
        // The first call has to stay, because callbackWindow() takes the window from it. After the
        // step there must be exactly two calls: that one and a single NIM_MODIFY, which rules out
        // a removal and a new adding.
        shell_.calls.erase(shell_.calls.begin() + 1, shell_.calls.end());
        step();
        ASSERT_EQ(shell_.calls.size(), 2U) << "step " << i;
        const NOTIFYICONDATAA& changed = shell_.calls[1].record;
        EXPECT_EQ(shell_.calls[1].message, static_cast<DWORD>(NIM_MODIFY));
        // 7 is NIF_MESSAGE 1 + NIF_ICON 2 + NIF_TIP 4, without the balloon flag used when adding.
        EXPECT_EQ(changed.uFlags, 7U);
        EXPECT_EQ(changed.uID, 1U);
        EXPECT_EQ(changed.uCallbackMessage, 1025U);
        EXPECT_EQ(changed.hWnd, callbackWindow());
        shown.push_back(changed.hIcon);
    }
    // Sixteen different pictures, none of them the main icon, then the first again.
    for (int i = 0; i < kTrayPictureCount; ++i) {
        EXPECT_NE(shown[static_cast<std::size_t>(i)], mainIconCopy);
        // Comparing each picture with the earlier ones alone covers every pair once.
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(shown[static_cast<std::size_t>(i)], shown[static_cast<std::size_t>(j)]);
        }
    }
    EXPECT_EQ(shown[kTrayPictureCount], shown[0]);
}

// The rows build on one another, since one icon lives through them all and compares each host with
// that of the row before: 0x1000 to none is a change, none to none is not, none to 0x2000 is a
// change again.
TEST_F(TrayIconTest, ANewTrayHostGetsTheIconAnewBeforeThePicture) {
    const TrayIcon icon(instance_, application_, shell_.shell());
    struct Row {
        const char* name;
        HWND host;
        std::vector<DWORD> messages;
    };
    const std::vector<DWORD> again{NIM_DELETE, NIM_ADD, NIM_SETVERSION, NIM_MODIFY};
    for (const Row& row :
         {Row{"same host", shell_.host, {NIM_MODIFY}}, Row{"host gone", nullptr, again},
          Row{"still none", nullptr, {NIM_MODIFY}},
          Row{"a new host", reinterpret_cast<HWND>(0x2000), again}}) {
        SCOPED_TRACE(row.name);
        shell_.host = row.host;
        shell_.calls.erase(shell_.calls.begin() + 1, shell_.calls.end());
        step();
        const std::vector<DWORD> messages = shell_.messages();
        // Skips the kept first NIM_ADD, leaving what this step sent.
        EXPECT_EQ(std::vector<DWORD>(messages.begin() + 1, messages.end()), row.messages);
        if (row.messages.size() > 1) {
            // In a row with a new adding, index 0 is the kept call, 1 the NIM_DELETE and 2 the
            // NIM_ADD, which must carry the full set of flags again.
            EXPECT_EQ(shell_.calls[2].record.uFlags, 23U);
        }
    }
}

TEST_F(TrayIconTest, TheIconLeavesWithTheObject) {
    {
        const TrayIcon icon(instance_, application_, shell_.shell());
        step();
    }
    // The block above has ended, so the destructor has run. The window is gone by now; its handle
    // is only compared as a value.
    ASSERT_EQ(shell_.calls.back().message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(shell_.calls.back().record.uID, 1U);
    EXPECT_EQ(shell_.calls.back().record.hWnd, shell_.calls.front().record.hWnd);
}

TEST_F(TrayIconTest, ARefusalOfTheShellIsALineInTheDebugOutputOnceUntilItAcceptsAgain) {
    DebugOutputListener listener;
    const auto refusal = [](const char* message) {
        return std::string("tumblin: the notification area refused the icon's ") + message + "\n";
    };
    std::vector<std::string> expected;
    {
        // With no notification area yet, the program goes on; the icon keeps its frames coming.
        shell_.refused = {NIM_ADD};
        const TrayIcon icon(instance_, application_, shell_.shell());
        expected.push_back(refusal("NIM_ADD"));
        struct Row {
            const char* name;
            std::set<DWORD> refused;
            int steps;
            HWND host;
            const char* reported;
        };
        const HWND host = shell_.host;
        const HWND newHost = reinterpret_cast<HWND>(0x2000);
        for (const Row& row : {
                 Row{"every frame refused", {NIM_MODIFY}, 3, host, "NIM_MODIFY"},
                 Row{"accepted again", {}, 1, host, nullptr},
                 Row{"refused again", {NIM_MODIFY}, 1, host, "NIM_MODIFY"},
                 // The new taskbar does not know the icon: its removal is expected to fail.
                 Row{"a new host", {NIM_DELETE}, 1, newHost, nullptr},
             }) {
            SCOPED_TRACE(row.name);
            shell_.refused = row.refused;
            shell_.host = row.host;
            for (int i = 0; i < row.steps; ++i) {
                step();
            }
            if (row.reported != nullptr) {
                expected.push_back(refusal(row.reported));
            }
        }
        shell_.refused = {NIM_DELETE};
    }
    expected.push_back(refusal("NIM_DELETE"));
    // The test's own last line: what came before it has all been heard.
    OutputDebugStringW(L"end of the test\n");
    expected.emplace_back("end of the test\n");
    EXPECT_EQ(listener.lines(expected.size()), expected);
}

TEST_F(TrayIconTest, MinimiseHidesTheProgramAndOnlyALeftDoubleClickBringsItBack) {
    const TrayIcon icon(instance_, application_, shell_.shell());
    const HWND app = application_.handle();
    ShowWindow(app, SW_SHOWNA);
    // Plays the shell's side of the callback: wParam is the icon's id, and lParam is the mouse
    // message.
    const auto callback = [this](UINT mouseMessage) {
        SendMessageW(callbackWindow(), 1025, 1, static_cast<LPARAM>(mouseMessage));
    };
    // While shown, a double click changes nothing.
    callback(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_FALSE(IsIconic(app));

    SendMessageW(app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(app)) << "the taskbar entry stays";
    EXPECT_TRUE(IsIconic(app));
    // The program stays hidden through the whole list, with no reset between entries, so this also
    // shows that no earlier message prepares the way for a later one.
    for (const UINT other : std::initializer_list<UINT>{
             WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
             WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK, 1025U, 1027U}) {
        callback(other);
        EXPECT_FALSE(IsWindowVisible(app)) << "callback " << other;
    }
    callback(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_FALSE(IsIconic(app));
}

} // namespace
} // namespace tumblin::win32
