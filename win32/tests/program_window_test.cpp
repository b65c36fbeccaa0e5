// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the program's windows: the class registered once for all its windows and gone
// with the last, the messages from the first on, and what it says when the system will not
// register or create a window; and what the program does when that happens at its start.
// Runs in a Wine desktop: the windows are real.

#include "platform/windows/windows_application_title.hpp"
#include "platform/windows/windows_text.hpp"
#include "win32/program.hpp"
#include "win32/program_window.hpp"
#include "win32/tests/debug_output_listener.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tumblin::win32 {
namespace {

constexpr wchar_t kTestClass[] = L"ProgramWindowTest";

bool classRegistered(const wchar_t* name) {
    WNDCLASSEXW found{};
    found.cbSize = sizeof(found);
    return GetClassInfoExW(GetModuleHandleW(nullptr), name, &found) != FALSE;
}

// A window of the test's class that records what it receives and refuses its creation where
// a row asks it to.
class TestWindow : public ProgramWindow {
public:
    enum class Refusal { None, OnNcCreate, OnCreate };

    explicit TestWindow(const wchar_t* className = kTestClass, Refusal refusal = Refusal::None,
                        DWORD style = WS_POPUP)
        : refusal_(refusal) {
        create(GetModuleHandleW(nullptr), {.name = className},
               {.text = L"test", .style = style, .place = {10, 10, 60, 40}});
    }
    ~TestWindow() override = default;
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    std::vector<UINT> received;
    // What handle() was while the window received WM_NCCREATE.
    HWND handleOnNcCreate = nullptr;

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back(message);
        if (message == WM_NCCREATE) {
            handleOnNcCreate = handle();
            if (refusal_ == Refusal::OnNcCreate) {
                return FALSE;
            }
        }
        if (message == WM_CREATE && refusal_ == Refusal::OnCreate) {
            return -1;
        }
        if (message == WM_APP) {
            return 42;
        }
        return ProgramWindow::handleMessage(message, wParam, lParam);
    }

    Refusal refusal_;
};

TEST(ProgramWindowTest, OneClassServesEveryWindowOfItAndGoesWithTheLast) {
    ASSERT_FALSE(classRegistered(kTestClass));
    auto first = std::make_unique<TestWindow>();
    {
        const TestWindow second;
        EXPECT_TRUE(classRegistered(kTestClass));
        // Each window reaches its own object, from its first message on.
        ASSERT_FALSE(first->received.empty());
        EXPECT_EQ(first->received.front(), static_cast<UINT>(WM_NCCREATE));
        EXPECT_EQ(first->handleOnNcCreate, first->handle());
        EXPECT_NE(first->handle(), second.handle());
        EXPECT_EQ(SendMessageW(second.handle(), WM_APP, 0, 0), 42);
        EXPECT_EQ(GetWindowTextLengthW(second.handle()), 4) << "the creation's text";
    }
    // The other window keeps the class.
    EXPECT_TRUE(classRegistered(kTestClass));
    EXPECT_EQ(SendMessageW(first->handle(), WM_APP, 0, 0), 42);
    first.reset();
    EXPECT_FALSE(classRegistered(kTestClass));
}

TEST(ProgramWindowTest, AWindowTheSystemDestroysLeavesTheObjectBehindIt) {
    DebugOutputListener listener;
    {
        TestWindow window;
        const HWND handle = window.handle();
        DestroyWindow(handle);
        EXPECT_EQ(window.received.back(), static_cast<UINT>(WM_NCDESTROY));
        EXPECT_EQ(window.handle(), nullptr);
        EXPECT_FALSE(IsWindow(handle));
    }
    EXPECT_FALSE(classRegistered(kTestClass));
    OutputDebugStringW(L"end of the test\n");
    // Nothing went wrong: nothing was reported before the test's own line.
    EXPECT_EQ(listener.lines(1), (std::vector<std::string>{"end of the test\n"}));
}

TEST(ProgramWindowTest, ACreationTheSystemRefusesIsAWindowErrorThatSaysSo) {
    struct Row {
        const char* name;
        const wchar_t* className;
        TestWindow::Refusal refusal;
        DWORD style;
        std::string expected;
    };
    for (const Row& row : {
             Row{"refused on WM_NCCREATE", kTestClass, TestWindow::Refusal::OnNcCreate, WS_POPUP,
                 "the window of the class ProgramWindowTest could not be created: "},
             Row{"refused on WM_CREATE", kTestClass, TestWindow::Refusal::OnCreate, WS_POPUP,
                 "the window of the class ProgramWindowTest could not be created: "},
             // A child needs a parent.
             Row{"child without a parent", kTestClass, TestWindow::Refusal::None, WS_CHILD,
                 "the window of the class ProgramWindowTest could not be created: error 1406"},
         }) {
        SCOPED_TRACE(row.name);
        try {
            const TestWindow window(row.className, row.refusal, row.style);
            ADD_FAILURE() << "created";
        } catch (const WindowError& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, row.expected.size()), row.expected)
                << error.what();
        }
        EXPECT_FALSE(classRegistered(kTestClass)) << "left registered";
    }
}

TEST(ProgramWindowTest, ARegistrationTheSystemRefusesIsAWindowErrorThatSaysSo) {
    // Every class name takes an atom: with the atom table full, no new class can be registered.
    std::vector<std::wstring> fillers;
    for (int i = 0; i < 20000; ++i) {
        std::wstring name = L"AtomFiller" + std::to_wstring(i);
        WNDCLASSEXW filler{};
        filler.cbSize = sizeof(filler);
        filler.lpfnWndProc = &DefWindowProcW;
        filler.hInstance = GetModuleHandleW(nullptr);
        filler.lpszClassName = name.c_str();
        if (RegisterClassExW(&filler) == 0) {
            break;
        }
        fillers.push_back(std::move(name));
    }
    ASSERT_LT(fillers.size(), 20000U) << "the atom table did not fill";
    try {
        const TestWindow window;
        ADD_FAILURE() << "created";
    } catch (const WindowError& error) {
        const std::string expected =
            "the window class ProgramWindowTest could not be registered: error ";
        EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << error.what();
    }
    for (const std::wstring& name : fillers) {
        UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
    }
    // With room again, the class registers.
    const TestWindow window;
    EXPECT_NE(window.handle(), nullptr);
}

// Fails the creation of each window of one class, as a computer-based-training hook may, and
// closes each message box as it comes up, keeping its caption and texts.
struct StartFault {
    static inline std::wstring failedClass;
    static inline std::vector<std::wstring> boxTexts;
    static inline int boxes = 0;

    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
        wchar_t name[256] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 256);
        if (code == HCBT_CREATEWND && failedClass == name) {
            return 1;
        }
        if (code == HCBT_ACTIVATE && std::wstring(name) == L"#32770") {
            const auto box = reinterpret_cast<HWND>(wParam);
            ++boxes;
            boxTexts.push_back(textOf(box));
            for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                boxTexts.push_back(textOf(child));
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static std::wstring textOf(HWND window) {
        std::wstring text(512, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), 512)));
        return text;
    }
};

TEST(ProgramWindowTest, AWindowThatCannotBeMadeAtStartIsAnErrorBoxAndStatusOne) {
    const HHOOK hook = SetWindowsHookExW(WH_CBT, &StartFault::hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const std::wstring title(reinterpret_cast<const wchar_t*>(applicationTitle().c_str()));
    // From the first window of the program to the last made at its start, a system control
    // among them.
    struct Row {
        // The class as the system names it, and as the program does.
        const wchar_t* failed;
        const wchar_t* named;
    };
    for (const auto& [failed, named] :
         {Row{L"TumblinApplication", L"TumblinApplication"},
          Row{L"TumblinMainWindow", L"TumblinMainWindow"}, Row{L"Edit", L"EDIT"},
          Row{L"TumblinPowerSwitch", L"TumblinPowerSwitch"},
          Row{L"TumblinTrayIcon", L"TumblinTrayIcon"}}) {
        const std::string name = utf16ToUtf8(reinterpret_cast<const char16_t*>(failed));
        SCOPED_TRACE(name);
        StartFault::failedClass = failed;
        StartFault::boxTexts.clear();
        StartFault::boxes = 0;
        // The hook takes effect: a window of that class of the test's own is refused too.
        {
            WNDCLASSEXW probe{};
            probe.cbSize = sizeof(probe);
            probe.lpfnWndProc = &DefWindowProcW;
            probe.hInstance = GetModuleHandleW(nullptr);
            probe.lpszClassName = failed;
            const bool registered = RegisterClassExW(&probe) != 0;
            ASSERT_EQ(CreateWindowExW(0, failed, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr),
                      nullptr);
            if (registered) {
                UnregisterClassW(failed, GetModuleHandleW(nullptr));
            }
        }

        EXPECT_EQ(runProgram(GetModuleHandleW(nullptr)), 1);

        ASSERT_EQ(StartFault::boxes, 1);
        EXPECT_EQ(StartFault::boxTexts.front(), title) << "the caption";
        const std::wstring expected = L"The program could not start: the window of the class " +
                                      std::wstring(named) + L" could not be created: ";
        bool said = false;
        for (const std::wstring& text : StartFault::boxTexts) {
            said = said || text.starts_with(expected);
        }
        EXPECT_TRUE(said) << "no text of the box begins with the failure";
        // Nothing of the program stays behind.
        for (const wchar_t* ours :
             {L"TumblinApplication", L"TumblinMainWindow", L"TumblinPowerSwitch",
              L"TumblinClockPanel", L"TumblinTrayIcon"}) {
            EXPECT_EQ(FindWindowW(ours, nullptr), nullptr);
            EXPECT_FALSE(classRegistered(ours));
        }
    }
    UnhookWindowsHookEx(hook);
}

} // namespace
} // namespace tumblin::win32
