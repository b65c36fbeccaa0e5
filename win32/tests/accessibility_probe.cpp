// SPDX-License-Identifier: GPL-3.0-or-later
// accessibility_probe.exe: reads a window as a Microsoft Active Accessibility client (a screen
// reader) does, for the desktop tests. Run in the test's Wine prefix and virtual desktop.
//   accessibility_probe read H     the accessible object of window H's client area, asked for
//                                  through AccessibleObjectFromWindow (WM_GETOBJECT): one line
//                                  "role=R state=S name=\"N\" value=\"V\" action=\"A\"
//                                  shortcut=\"K\"", R and S in hexadecimal, "-" for a text the
//                                  object does not have
//   accessibility_probe press H    does the default action of that object
// Texts are written in UTF-8. Exits with 1 where an object or a call fails.

#include <windows.h>
// After windows.h, which they need.
#include <cstdio>
#include <cstdlib>
#include <oleacc.h>
#include <string>

namespace {

std::string utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

VARIANT self() {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = CHILDID_SELF;
    return child;
}

// A text property as the probe prints it: quoted, or "-" where the object has none.
template <typename Getter> std::string textOf(IAccessible* object, Getter getter) {
    BSTR text = nullptr;
    const HRESULT result = (object->*getter)(self(), &text);
    if (result != S_OK || text == nullptr) {
        SysFreeString(text);
        return "-";
    }
    std::string quoted = "\"" + utf8(text, static_cast<int>(SysStringLen(text))) + "\"";
    SysFreeString(text);
    return quoted;
}

bool numberOf(IAccessible* object,
              HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, VARIANT*), long& number) {
    VARIANT value;
    VariantInit(&value);
    if ((object->*getter)(self(), &value) != S_OK || value.vt != VT_I4) {
        VariantClear(&value);
        return false;
    }
    number = value.lVal;
    return true;
}

int fail(const char* what, HRESULT result) {
    std::printf("%s failed: 0x%08lx\n", what, static_cast<unsigned long>(result));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: accessibility_probe read|press HANDLE\n");
        return 2;
    }
    const std::string command = argv[1];
    const auto window =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* object = nullptr;
    // The interface's identifier from its declaration: MinGW's import library of oleacc names
    // IID_IAccessible as one of the DLL's exports, which a static link does not reach.
    const HRESULT found =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object));
    if (FAILED(found) || object == nullptr) {
        return fail("AccessibleObjectFromWindow", found);
    }
    int status = 0;
    if (command == "read") {
        long role = 0;
        long state = 0;
        if (!numberOf(object, &IAccessible::get_accRole, role) ||
            !numberOf(object, &IAccessible::get_accState, state)) {
            status = fail("get_accRole or get_accState", E_FAIL);
        } else {
            std::printf("role=%lx state=%lx name=%s value=%s action=%s shortcut=%s\n", role, state,
                        textOf(object, &IAccessible::get_accName).c_str(),
                        textOf(object, &IAccessible::get_accValue).c_str(),
                        textOf(object, &IAccessible::get_accDefaultAction).c_str(),
                        textOf(object, &IAccessible::get_accKeyboardShortcut).c_str());
        }
    } else if (command == "press") {
        const HRESULT done = object->accDoDefaultAction(self());
        if (done != S_OK) {
            status = fail("accDoDefaultAction", done);
        } else {
            std::printf("pressed\n");
        }
    } else {
        std::printf("unknown command %s\n", command.c_str());
        status = 2;
    }
    object->Release();
    CoUninitialize();
    return status;
}
