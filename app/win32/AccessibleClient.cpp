// The client object the program gives a screen reader in place of a
// window's standard one: the standard object, asked for everything, but
// for what the program says itself (a name, a role, texts it paints).
// Active Accessibility's functions come from its DLLs, loaded at the first
// request only: a program run without a screen reader neither imports nor
// loads them.
#include "AccessibleClient.h"

#include "Win32Text.h"

#include <oleacc.h>

#include <atomic>
#include <optional>

namespace vesperon::win32 {
namespace {

template <typename Function>
bool Resolve(const wchar_t* dll, const char* name, Function& function) {
    HMODULE module = GetModuleHandleW(dll);
    if (module == nullptr) module = LoadLibraryW(dll);
    if (module == nullptr) return false;
    // Through the generic function type, which any function pointer converts to and from.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

std::optional<AccessibilityApi> LoadAccessibilityApi() {
    AccessibilityApi api;
    if (!Resolve(L"oleacc.dll", "CreateStdAccessibleObject", api.createStandard) ||
        !Resolve(L"oleacc.dll", "LresultFromObject", api.resultFromObject) ||
        !Resolve(L"oleaut32.dll", "SysAllocStringLen", api.allocString)) {
        return std::nullopt;
    }
    return api;
}

bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}


// The standard client object of a window, with its own name where one is
// given, and the texts it paints as simple elements (child ids 1, 2, ...)
// after its child windows; every other property and method passes through
// to the standard object. It is one COM object of its own: it answers for
// its own interfaces only, each giving the same IUnknown, and never hands
// out the standard object's (a client asking through another interface
// would get the standard object, its role and name, and marshalling would
// reach past this one). (A COM object ends in its own Release, never
// through an interface pointer, so the interfaces have no virtual
// destructor.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ClientObject final : public IAccessible, public IEnumVARIANT {
public:
    ClientObject(const AccessibilityApi& api, IAccessible* standard, ClientObjectParts parts, HWND window)
        : api_(api), standard_(standard), parts_(std::move(parts)), window_(window) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
        } else if (iid == __uuidof(IEnumVARIANT)) {
            *out = static_cast<IEnumVARIANT*>(this); // its children: the child windows, then the texts
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override {
        return standard_->Invoke(id, iid, locale, flags, params, result, exception, argument);
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (const PaintedText* text = TextOf(child)) return StringOut(text->name, name);
        if (IsSelf(child) && parts_.nameFrom != nullptr) return StringOut(WindowText(parts_.nameFrom), name);
        if (IsSelf(child) && parts_.name) return StringOut(*parts_.name, name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (IsSelf(child) && parts_.role) return IntegerOut(*parts_.role, role);
        if (TextOf(child) == nullptr) return standard_->get_accRole(child, role);
        return IntegerOut(ROLE_SYSTEM_STATICTEXT, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (TextOf(child) == nullptr) return standard_->get_accState(child, state);
        return IntegerOut(STATE_SYSTEM_READONLY, state);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        const PaintedText* text = TextOf(child);
        if (text == nullptr) return standard_->accLocation(left, top, width, height, child);
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
        POINT origin{text->bounds.left, text->bounds.top};
        ClientToScreen(window_, &origin);
        *left = origin.x;
        *top = origin.y;
        *width = text->bounds.right - text->bounds.left;
        *height = text->bounds.bottom - text->bounds.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        const HRESULT result = standard_->get_accChildCount(count);
        if (SUCCEEDED(result)) *count += static_cast<LONG>(parts_.texts.size());
        return result;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (TextOf(child) == nullptr) return standard_->get_accChild(child, out);
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        return S_FALSE; // a simple element, with no object of its own
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

    // IEnumVARIANT: the standard object's child windows, then the texts.
    HRESULT STDMETHODCALLTYPE Next(ULONG wanted, VARIANT* out, ULONG* fetched) override {
        if (out == nullptr) return E_POINTER;
        ULONG got = 0;
        if (IEnumVARIANT* windows = Windows(); windows != nullptr && !windowsDone_) {
            ULONG fromWindows = 0;
            if (windows->Next(wanted, out, &fromWindows) != S_OK) windowsDone_ = true;
            got = fromWindows;
        }
        for (; got < wanted && nextText_ < parts_.texts.size(); ++got, ++nextText_) {
            out[got] = VARIANT{};
            out[got].vt = VT_I4;
            out[got].lVal = static_cast<LONG>(nextText_ + 1);
        }
        if (fetched != nullptr) *fetched = got;
        return got == wanted ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        for (ULONG i = 0; i < count; ++i) {
            VARIANT skipped{};
            if (Next(1, &skipped, nullptr) != S_OK) return S_FALSE;
            if (skipped.vt == VT_DISPATCH && skipped.pdispVal != nullptr) skipped.pdispVal->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        if (IEnumVARIANT* windows = Windows()) windows->Reset();
        windowsDone_ = false;
        nextText_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOTIMPL;
    }

private:
    ~ClientObject() {
        if (windows_ != nullptr) windows_->Release();
        standard_->Release();
    }

    static HRESULT IntegerOut(LONG value, VARIANT* out) {
        if (out == nullptr) return E_POINTER;
        out->vt = VT_I4;
        out->lVal = value;
        return S_OK;
    }
    HRESULT StringOut(const std::wstring& text, BSTR* out) const {
        if (out == nullptr) return E_POINTER;
        *out = api_.allocString(text.data(), static_cast<UINT>(text.size()));
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    const PaintedText* TextOf(const VARIANT& child) const {
        if (child.vt != VT_I4 || child.lVal < 1 || static_cast<std::size_t>(child.lVal) > parts_.texts.size()) return nullptr;
        return &parts_.texts[static_cast<std::size_t>(child.lVal) - 1];
    }
    IEnumVARIANT* Windows() {
        if (windows_ == nullptr && !windowsDone_) {
            if (FAILED(standard_->QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(&windows_)))) {
                windows_ = nullptr;
                windowsDone_ = true;
            }
        }
        return windows_;
    }

    AccessibilityApi api_;
    IAccessible* standard_;
    ClientObjectParts parts_;
    HWND window_;
    IEnumVARIANT* windows_ = nullptr;
    bool windowsDone_ = false;
    std::size_t nextText_ = 0;
    std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

} // namespace

LRESULT AnswerClientObject(HWND window, WPARAM wParam, LPARAM lParam, ClientObjectParts parts) {
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
    const std::optional<AccessibilityApi> api = LoadAccessibilityApi();
    return api ? AnswerClientObject(window, wParam, lParam, std::move(parts), *api) : 0;
}

LRESULT AnswerClientObject(HWND window, WPARAM wParam, LPARAM lParam, ClientObjectParts parts,
                           const AccessibilityApi& api) {
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
    IAccessible* standard = nullptr;
    if (FAILED(api.createStandard(window, static_cast<LONG>(OBJID_CLIENT), __uuidof(IAccessible),
                                  reinterpret_cast<void**>(&standard)))) {
        return 0;
    }
    auto* object = new ClientObject(api, standard, std::move(parts), window);
    const LRESULT result = api.resultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
    object->Release(); // the result holds its own reference
    // A failure is a COM error code, which the caller must not give as its
    // answer: the standard object is better than none.
    return result < 0 ? 0 : result;
}

} // namespace vesperon::win32
