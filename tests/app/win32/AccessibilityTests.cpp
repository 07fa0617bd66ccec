// What a screen reader reads of the window's controls through Active
// Accessibility, as it asks for them: AccessibleObjectFromWindow.
#include "TestWindow.h"

#include "Layout.h"
#include "Win32Text.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::RealWindow;

struct Read {
    std::wstring name;
    long role = 0;
};

Read ReadAccessible(HWND control) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible)))) {
        return {L"<no accessible object>", 0};
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    Read read;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name != nullptr) read.name.assign(name, SysStringLen(name));
    SysFreeString(name);
    VARIANT role{};
    if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4) read.role = role.lVal;
    accessible->Release();
    return read;
}

class AccessibleNames : public RealWindow {
protected:
    AccessibleNames() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~AccessibleNames() override { CoUninitialize(); }
};

// The fields and the pickers are named from the table; what else the
// system tells of them (here, their role) stays its own.
TEST_F(AccessibleNames, FieldsAndPickersHaveTheTablesNames) {
    for (const layout::ControlRow& row : layout::Controls()) {
        HWND control = fx.Control(row.name);
        if (row.accessibleName.empty() || control == nullptr) continue;
        const Read read = ReadAccessible(control);
        EXPECT_EQ(read.name, Widen(layout::AccessibleName(row, {}))) << row.name;
        if (row.kind == layout::ControlKind::Edit) {
            EXPECT_EQ(read.role, ROLE_SYSTEM_TEXT) << row.name;
        }
    }
}

// Every control Tab or the arrows can reach is announced by a name.
TEST_F(AccessibleNames, EveryFocusableControlHasOne) {
    for (const layout::ControlRow* row : layout::InTabOrder()) {
        if (row->kind == layout::ControlKind::RadioGroup) {
            for (std::size_t i = 0; i < layout::ItemCount(*row); ++i) {
                EXPECT_EQ(ReadAccessible(fx.window->ItemHandle(row->name, i)).name, Widen(row->items[i])) << row->name;
            }
            continue;
        }
        if (!row->tabStop && row->kind != layout::ControlKind::RadioButton) continue;
        EXPECT_EQ(ReadAccessible(fx.Control(row->name)).name, Widen(layout::AccessibleName(*row, row->caption)))
            << row->name;
    }
}

// The status and the time left, which the window paints itself, are read
// among its children as static text named with their labels, and with
// what they show at the moment they are read.
TEST_F(AccessibleNames, PaintedValuesAreReadWithTheirLabels) {
    const auto texts = [this] {
        IAccessible* window = nullptr;
        std::vector<std::wstring> found;
        if (FAILED(AccessibleObjectFromWindow(fx.Main(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                              reinterpret_cast<void**>(&window)))) {
            return found;
        }
        LONG count = 0;
        window->get_accChildCount(&count);
        std::vector<VARIANT> children(static_cast<std::size_t>(count));
        LONG got = 0;
        AccessibleChildren(window, 0, count, children.data(), &got);
        int childWindows = 0;
        for (LONG i = 0; i < got; ++i) {
            VARIANT& child = children[static_cast<std::size_t>(i)];
            if (child.vt == VT_DISPATCH) ++childWindows;
            if (child.vt == VT_I4) {
                BSTR name = nullptr;
                VARIANT role{};
                if (window->get_accName(child, &name) == S_OK && SUCCEEDED(window->get_accRole(child, &role)) &&
                    role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_STATICTEXT) {
                    found.emplace_back(name, SysStringLen(name));
                }
                SysFreeString(name);
            }
            VariantClear(&child);
        }
        window->Release();
        EXPECT_GT(childWindows, 0) << "the child windows are still there";
        return found;
    };
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"Time Left: Not Selected", L"Status: Not Active"}));
    fx.Form().Label20.SetCaption("Countdown Active");
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"Time Left: Not Selected", L"Status: Countdown Active"}));
}

} // namespace
} // namespace vesperon::win32
