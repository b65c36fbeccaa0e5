// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/accessible_control.hpp"

// After windows.h, which they need.
#include <oleacc.h>
#include <utility>

namespace tumblin::win32 {

namespace {

// A function of a system library, found by name.
template <typename Function> Function procedure(HMODULE library, const char* name) {
    // A library that did not load gives a null function, just as a missing name does, so callers
    // need one test for both failures.
    if (library == nullptr) {
        return nullptr;
    }
    // Through the generic function type, which any function pointer converts to and from.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The calls into the accessibility libraries, loaded on the GUI thread at the first question.
struct Libraries {
    // decltype reads only the declared type, calling convention included, without using the
    // function itself, so these declarations ask for no import from the libraries.
    decltype(&LresultFromObject) lresultFromObject = nullptr;
    decltype(&CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
    decltype(&SysAllocString) sysAllocString = nullptr;
    decltype(&CoDisconnectObject) coDisconnectObject = nullptr;
    // Stays false unless everything answer() depends on was found and COM was initialised.
    bool usable = false;
};

// The first call does the loading, and COM is initialised on whichever thread makes that call;
// later calls return the same result, a failed one included, with no second attempt.
const Libraries& libraries() {
    static const Libraries loaded = [] {
        Libraries result;
        // The handles are never freed: the function pointers kept in the result are valid only
        // while their libraries stay loaded.
        const HMODULE ole32 = LoadLibraryW(L"ole32.dll");
        const HMODULE oleaut32 = LoadLibraryW(L"oleaut32.dll");
        const HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
        const auto coInitializeEx = procedure<decltype(&CoInitializeEx)>(ole32, "CoInitializeEx");
        result.lresultFromObject =
            procedure<decltype(&LresultFromObject)>(oleacc, "LresultFromObject");
        result.createStdAccessibleObject =
            procedure<decltype(&CreateStdAccessibleObject)>(oleacc, "CreateStdAccessibleObject");
        result.sysAllocString = procedure<decltype(&SysAllocString)>(oleaut32, "SysAllocString");
        result.coDisconnectObject =
            procedure<decltype(&CoDisconnectObject)>(ole32, "CoDisconnectObject");
        // The object is handed to other processes through COM, in the GUI thread's apartment:
        // their calls come in through its message loop. COM stays initialised until the end.
        const bool initialised = coInitializeEx != nullptr &&
                                 SUCCEEDED(coInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // SUCCEEDED also accepts S_FALSE, the answer when the thread already has COM in this mode;
        // a thread already in the multithreaded apartment gets an error, and usable stays false.
        // createStdAccessibleObject is left out of the test on purpose of use: without it only the
        // questions that go through standardObject() fail.
        result.usable = initialised && result.lresultFromObject != nullptr &&
                        result.sysAllocString != nullptr && result.coDisconnectObject != nullptr;
        return result;
    }();
    return loaded;
}

// The type is tested first because lVal means something only in a VT_I4. The control has no
// children, so any other id is refused by the callers.
bool isSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// A text as the client takes it: a BSTR that the client frees; DISP_E_MEMBERNOTFOUND for none.
HRESULT giveText(const std::wstring& text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    // The out pointer is already null here, so a client that frees it without looking at the
    // result does no harm.
    if (text.empty()) {
        return DISP_E_MEMBERNOTFOUND;
    }
    *out = libraries().sysAllocString(text.c_str());
    // The source is never null, so a null BSTR can only mean that memory ran out.
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Whatever the VARIANT held is overwritten unread, since an out parameter may arrive
// uninitialised. A VT_I4 owns nothing, so the client has nothing to free.
HRESULT giveNumber(long number, VARIANT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    out->vt = VT_I4;
    out->lVal = number;
    return S_OK;
}

} // namespace

// The IAccessible of one control. Clients in other processes hold it through COM, and may hold
// it longer than the control lives: once the control is gone (owner_ is null), every question
// fails as a vanished object's does.
// COM's interfaces have no virtual destructor: an object is destroyed by its own Release, never
// through a pointer to an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AccessibleObject final : public IAccessible {
public:
    // The owner is borrowed, not owned: the control must call disconnect() before it goes.
    explicit AccessibleObject(AccessibleControl* owner) : owner_(owner) {}

    // The owner is cleared first, so a question that arrives during the steps below already gets
    // gone(). The caller must hold a reference of its own across this call, because the last
    // outside references may be dropped in it.
    void disconnect() {
        owner_ = nullptr;
        if (standard_ != nullptr) {
            standard_->Release();
            standard_ = nullptr;
        }
        // Drops the references that other processes hold, so that this object can go.
        libraries().coDisconnectObject(this, 0);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three, and every query for IUnknown gives the same address, as COM's identity rule
        // demands.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            // This reference belongs to the caller, who must release it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A plain count with no interlocked step: it relies on the calls arriving on the GUI thread,
    // where the apartment delivers them.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local, because references_ no longer exists once the object has deleted
        // itself.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch: not offered; clients call IAccessible's methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT /*index*/, LCID /*locale*/,
                                          ITypeInfo** /*info*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID /*iid*/, LPOLESTR* /*names*/, UINT /*count*/,
                                            LCID /*locale*/, DISPID* /*ids*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID /*id*/, REFIID /*iid*/, LCID /*locale*/, WORD /*flags*/,
                                     DISPPARAMS* /*parameters*/, VARIANT* /*result*/,
                                     EXCEPINFO* /*exception*/, UINT* /*argumentError*/) override {
        return E_NOTIMPL;
    }

    // IAccessible: the control itself, with no children.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        IAccessible* standard = standardObject();
        // A null standard object means either that the control is gone or that the system's object
        // could not be made; both give the client the same answer.
        return standard != nullptr ? standard->get_accParent(parent) : gone();
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return owner_ != nullptr ? S_OK : gone();
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT /*child*/, IDispatch** child) override {
        if (child != nullptr) {
            *child = nullptr;
        }
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return text(child, name, &AccessibleDescription::name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return text(child, value, &AccessibleDescription::value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        // A null field stands for a text this control never has.
        return text(child, description, nullptr);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (owner_ == nullptr) {
            return gone();
        }
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        return giveNumber(owner_->describe_().role, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (owner_ == nullptr) {
            return gone();
        }
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        // Asked once, so that the state bits and focusable come from the same moment.
        const AccessibleDescription description = owner_->describe_();
        const HWND window = owner_->window_;
        long states = description.state;
        // IsWindowVisible looks at the parents too: a control in a hidden parent is reported
        // invisible even though its own style says visible.
        if (!IsWindowVisible(window)) {
            states |= STATE_SYSTEM_INVISIBLE;
        }
        if (!IsWindowEnabled(window)) {
            states |= STATE_SYSTEM_UNAVAILABLE;
        }
        if (description.focusable) {
            states |= STATE_SYSTEM_FOCUSABLE;
            // GetFocus knows only the calling thread's focus, so this must run on the window's
            // thread. A visible, enabled, focusable control with the focus and no state of its own
            // gives 0x100000 | 0x4 = 0x100004.
            if (GetFocus() == window) {
                states |= STATE_SYSTEM_FOCUSED;
            }
        }
        return giveNumber(states, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return text(child, help, nullptr);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT /*child*/,
                                               LONG* topic) override {
        if (file != nullptr) {
            *file = nullptr;
        }
        if (topic != nullptr) {
            *topic = 0;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return text(child, shortcut, &AccessibleDescription::keyboardShortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (focus == nullptr) {
            return E_POINTER;
        }
        if (owner_ == nullptr) {
            return gone();
        }
        if (GetFocus() == owner_->window_) {
            return giveNumber(CHILDID_SELF, focus);
        }
        // An empty VARIANT with S_FALSE says that the focus is not here, which is an answer and
        // not an error.
        focus->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (selection != nullptr) {
            selection->vt = VT_EMPTY;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return text(child, action, &AccessibleDescription::defaultAction);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        IAccessible* standard = standardObject();
        return standard != nullptr ? standard->accSelect(flags, child) : gone();
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
            return E_POINTER;
        }
        if (owner_ == nullptr) {
            return gone();
        }
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        // Screen coordinates, with right and bottom just outside the window: left 100 and right
        // 180 give a width of 80. The zeros keep uninitialised values from the client should the
        // call fail.
        RECT place{};
        GetWindowRect(owner_->window_, &place);
        *left = place.left;
        *top = place.top;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        IAccessible* standard = standardObject();
        return standard != nullptr ? standard->accNavigate(direction, start, end) : gone();
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        if (hit == nullptr) {
            return E_POINTER;
        }
        if (owner_ == nullptr) {
            return gone();
        }
        RECT place{};
        GetWindowRect(owner_->window_, &place);
        // The right and bottom edges do not count: with left 100 and right 180, x = 179 hits and x
        // = 180 does not.
        if (PtInRect(&place, POINT{x, y})) {
            return giveNumber(CHILDID_SELF, hit);
        }
        hit->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (owner_ == nullptr) {
            return gone();
        }
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        // Tested before the call because an empty std::function throws when called, and an
        // exception must not leave a COM method.
        if (!owner_->doDefaultAction_) {
            return DISP_E_MEMBERNOTFOUND;
        }
        owner_->doDefaultAction_();
        return S_OK;
    }
    // Name and value come from describe_ at each question, so there is nothing here for a client
    // to set.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT /*child*/, BSTR /*name*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT /*child*/, BSTR /*value*/) override {
        return E_NOTIMPL;
    }

private:
    // Only through Release.
    ~AccessibleObject() = default;

    static HRESULT gone() { return RPC_E_DISCONNECTED; }

    // The system's object of the window's client area, for what the window's place among the
    // others decides: the parent, the siblings.
    IAccessible* standardObject() {
        if (owner_ == nullptr) {
            return nullptr;
        }
        // Made at the first need and kept. A failure is not remembered, so the next question tries
        // again. Creating the object directly avoids sending the window WM_GETOBJECT, which would
        // lead back to this object.
        if (standard_ == nullptr && libraries().createStdAccessibleObject != nullptr) {
            void* created = nullptr;
            if (SUCCEEDED(libraries().createStdAccessibleObject(owner_->window_, OBJID_CLIENT,
                                                                __uuidof(IAccessible), &created))) {
                // The reference that comes with it is kept until disconnect(); callers only borrow
                // the pointer.
                standard_ = static_cast<IAccessible*>(created);
            }
        }
        return standard_;
    }

    // Common path of the text questions: the out pointer is nulled first so that each failure
    // leaves it defined, then a vanished control is reported before a bad child id. With the name
    // "Play", child 0 gets a BSTR of "Play" and child 1 gets E_INVALIDARG.
    HRESULT text(const VARIANT& child, BSTR* out, std::wstring AccessibleDescription::*field) {
        if (out != nullptr) {
            *out = nullptr;
        }
        if (owner_ == nullptr) {
            return gone();
        }
        if (!isSelf(child)) {
            return E_INVALIDARG;
        }
        if (field == nullptr) {
            return out != nullptr ? DISP_E_MEMBERNOTFOUND : E_POINTER;
        }
        // The description is a temporary that lives until this statement ends, long enough for
        // giveText() to copy the field; a null out is caught there.
        return giveText(owner_->describe_().*field, out);
    }

    // Starts at 1 for the control that makes the object; clients' references come on top, so the
    // object goes only after both have let go.
    ULONG references_ = 1;
    AccessibleControl* owner_;
    IAccessible* standard_ = nullptr;
};
#pragma GCC diagnostic pop

// `describe` is called without a test for emptiness, so it must hold a function; `doDefaultAction`
// may be empty.
AccessibleControl::AccessibleControl(std::function<AccessibleDescription()> describe,
                                     std::function<void()> doDefaultAction)
    : describe_(std::move(describe)), doDefaultAction_(std::move(doDefaultAction)) {}

// The object exists only if a client asked. It is disconnected while the control's reference still
// holds it, then released; a client's remaining reference may keep it alive beyond this point.
AccessibleControl::~AccessibleControl() {
    if (object_ != nullptr) {
        object_->disconnect();
        object_->Release();
    }
}

LRESULT AccessibleControl::answer(HWND window, WPARAM wParam, LPARAM lParam) {
    // OBJID_CLIENT is negative, and a 64-bit lParam may carry it with or without its sign
    // extended; the cast keeps the low 32 bits, so 0xFFFFFFFC compares as -4 either way.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) {
        return 0;
    }
    const Libraries& calls = libraries();
    if (!calls.usable) {
        return 0;
    }
    // Set before the object is handed out, since its methods take the window from here.
    window_ = window;
    if (object_ == nullptr) {
        object_ = new AccessibleObject(this);
    }
    // Done anew for each message, even with the object already made, because a result serves one
    // WM_GETOBJECT only. The library takes the references it needs; the control keeps its own.
    const LRESULT result = calls.lresultFromObject(__uuidof(IAccessible), wParam, object_);
    // A failure comes back as a negative HRESULT; the system's own object then answers.
    return result > 0 ? result : 0;
}

// The event carries no new text, and clients ask back for it, so describe_ must already give the
// new name when this is called. The window is a parameter because window_ is null until the first
// question.
void AccessibleControl::nameChanged(HWND window) const {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

// The object and child ids are those that answer() and isSelf() accept, so a client following the
// event reaches this control's object.
void AccessibleControl::stateChanged(HWND window) const {
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

// Like the other two, this needs neither the loaded libraries nor an existing object.
void AccessibleControl::valueChanged(HWND window) const {
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace tumblin::win32
