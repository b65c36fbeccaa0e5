// SPDX-License-Identifier: GPL-3.0-or-later
// What a Microsoft Active Accessibility client (a screen reader) learns of the power switch and
// the clock panel, and which changes it is told of: read through AccessibleObjectFromWindow as a
// client reads them, and through a WinEvent hook as a client listens. Runs in a Wine desktop:
// the controls need real windows.

#include "tests/support/fake_shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "win32/clock_panel.hpp"
#include "win32/power_switch.hpp"

#include <gtest/gtest.h>
#include <oleacc.h>
#include <string>
#include <vector>

namespace tumblin::win32 {
namespace {

struct Event {
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
};

std::vector<Event>* heard = nullptr;

void CALLBACK hearEvent(HWINEVENTHOOK /*hook*/, DWORD event, HWND window, LONG object, LONG child,
                        DWORD /*thread*/, DWORD /*time*/) {
    if (heard != nullptr) {
        heard->push_back({event, window, object, child});
    }
}

VARIANT self() {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = CHILDID_SELF;
    return child;
}

class AccessibleControlsTest : public ::testing::Test {
protected:
    AccessibleControlsTest()
        : timer_([this] { return now_; }, [] { return std::string(":"); }, shutdown_) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"AccessibleControlsTestParent";
        RegisterClassExW(&windowClass);
        parent_ = CreateWindowExW(0, L"AccessibleControlsTestParent", L"", WS_POPUP, 40, 40, 340,
                                  130, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(parent_, SW_SHOWNA);
        heard = &events_;
        // Out of context, as a screen reader in another process listens: the events come as
        // messages to this thread.
        hook_ = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                                &hearEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    }

    ~AccessibleControlsTest() override {
        UnhookWinEvent(hook_);
        heard = nullptr;
        DestroyWindow(parent_);
        CoUninitialize();
    }

    static void pump() {
        MSG message;
        for (int round = 0; round < 5; ++round) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(20);
        }
    }

    // The events heard for `window` since the last call, by kind.
    std::vector<DWORD> eventsOf(HWND window) {
        pump();
        std::vector<DWORD> kinds;
        for (const Event& event : events_) {
            if (event.window == window) {
                EXPECT_EQ(event.object, OBJID_CLIENT);
                EXPECT_EQ(event.child, CHILDID_SELF);
                kinds.push_back(event.event);
            }
        }
        events_.clear();
        return kinds;
    }

    static IAccessible* objectOf(HWND window) {
        IAccessible* object = nullptr;
        EXPECT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                             __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

    static long numberOf(IAccessible* object,
                         HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, VARIANT*)) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ((object->*getter)(self(), &value), S_OK);
        EXPECT_EQ(value.vt, VT_I4);
        return value.lVal;
    }

    static std::wstring textOf(IAccessible* object,
                               HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, BSTR*)) {
        BSTR text = nullptr;
        if ((object->*getter)(self(), &text) != S_OK || text == nullptr) {
            return L"-";
        }
        std::wstring result(text, SysStringLen(text));
        SysFreeString(text);
        return result;
    }

    TimeOfDay now_{10, 20, 30, 100};
    testing::FakeShutdownRequest shutdown_;
    ShutdownTimer timer_;
    HWND parent_ = nullptr;
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<Event> events_;
};

TEST_F(AccessibleControlsTest, SwitchIsAToggleButtonNamedByItsOwner) {
    std::vector<bool> toggled;
    PowerSwitch powerSwitch(GetModuleHandleW(nullptr), parent_, RECT{239, 21, 329, 113},
                            [&](bool on) { toggled.push_back(on); });
    powerSwitch.setAccessibleName(L"Включить");
    IAccessible* object = objectOf(powerSwitch.handle());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(numberOf(object, &IAccessible::get_accRole), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(textOf(object, &IAccessible::get_accName), L"Включить");
    EXPECT_EQ(textOf(object, &IAccessible::get_accValue), L"-");
    EXPECT_EQ(textOf(object, &IAccessible::get_accDefaultAction), L"Press");
    EXPECT_EQ(textOf(object, &IAccessible::get_accKeyboardShortcut), L"Ctrl+Alt+Z");
    long state = numberOf(object, &IAccessible::get_accState);
    EXPECT_EQ(state & (STATE_SYSTEM_PRESSED | STATE_SYSTEM_FOCUSABLE), STATE_SYSTEM_FOCUSABLE);
    eventsOf(powerSwitch.handle());

    // The default action: the call returns before the switch flips, from the message loop.
    ASSERT_EQ(object->accDoDefaultAction(self()), S_OK);
    EXPECT_TRUE(toggled.empty());
    EXPECT_EQ(eventsOf(powerSwitch.handle()), std::vector<DWORD>{EVENT_OBJECT_STATECHANGE});
    EXPECT_EQ(toggled, std::vector<bool>{true});
    state = numberOf(object, &IAccessible::get_accState);
    EXPECT_EQ(state & STATE_SYSTEM_PRESSED, STATE_SYSTEM_PRESSED);

    // A new name is told once; the same name again is no change.
    powerSwitch.setAccessibleName(L"Выключить");
    powerSwitch.setAccessibleName(L"Выключить");
    EXPECT_EQ(eventsOf(powerSwitch.handle()), std::vector<DWORD>{EVENT_OBJECT_NAMECHANGE});
    EXPECT_EQ(textOf(object, &IAccessible::get_accName), L"Выключить");

    // A click flips it the same way.
    const POINT centre{45, 46};
    SendMessageW(powerSwitch.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    EXPECT_EQ(eventsOf(powerSwitch.handle()), std::vector<DWORD>{EVENT_OBJECT_STATECHANGE});
    EXPECT_EQ(numberOf(object, &IAccessible::get_accState) & STATE_SYSTEM_PRESSED, 0);
    EXPECT_EQ(numberOf(object, &IAccessible::get_accState) & STATE_SYSTEM_FOCUSED,
              STATE_SYSTEM_FOCUSED);
    object->Release();
}

TEST_F(AccessibleControlsTest, AClientKeepsTheSwitchLongerThanItLives) {
    IAccessible* object = nullptr;
    {
        PowerSwitch powerSwitch(GetModuleHandleW(nullptr), parent_, RECT{239, 21, 329, 113},
                                [](bool /*on*/) {});
        object = objectOf(powerSwitch.handle());
        ASSERT_NE(object, nullptr);
    }
    VARIANT role;
    VariantInit(&role);
    EXPECT_TRUE(FAILED(object->get_accRole(self(), &role)));
    EXPECT_TRUE(FAILED(object->accDoDefaultAction(self())));
    object->Release();
}

// The clock panel is a static text whose name and value are the shown time to the minute; a
// listening client is told of each new minute and hour, never of a second.
TEST_F(AccessibleControlsTest, ClockTellsEachNewMinute) {
    ClockPanel panel(GetModuleHandleW(nullptr), parent_, RECT{0, 8, 225, 65},
                     static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), timer_);
    UpdateWindow(panel.handle());
    IAccessible* object = objectOf(panel.handle());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(numberOf(object, &IAccessible::get_accRole), ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(numberOf(object, &IAccessible::get_accState) & STATE_SYSTEM_READONLY,
              STATE_SYSTEM_READONLY);
    EXPECT_EQ(textOf(object, &IAccessible::get_accValue), L"10:20");
    EXPECT_EQ(textOf(object, &IAccessible::get_accName), L"10:20");
    EXPECT_EQ(textOf(object, &IAccessible::get_accDefaultAction), L"-");
    eventsOf(panel.handle());

    const std::vector<DWORD> told{EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE};
    struct Row {
        TimeOfDay to;
        const wchar_t* reads;
        bool changed;
    };
    const Row rows[] = {
        {{10, 20, 31, 0}, L"10:20", false}, {{10, 20, 59, 500}, L"10:20", false},
        {{10, 21, 0, 0}, L"10:21", true},   {{10, 21, 1, 0}, L"10:21", false},
        {{11, 0, 0, 0}, L"11:00", true},    {{23, 59, 59, 0}, L"23:59", true},
        {{0, 0, 0, 0}, L"00:00", true},
    };
    for (const Row& row : rows) {
        now_ = row.to;
        timer_.tick([&](FaceRedraw redraw) { panel.redraw(redraw); });
        EXPECT_EQ(textOf(object, &IAccessible::get_accValue), row.reads);
        EXPECT_EQ(eventsOf(panel.handle()), row.changed ? told : std::vector<DWORD>{})
            << "at " << row.to.hour << ":" << row.to.minute << ":" << row.to.second;
    }
    object->Release();
}

} // namespace
} // namespace tumblin::win32
