// What a screen reader reads of the window's controls through Active
// Accessibility, as it asks for them: AccessibleObjectFromWindow.
#include "TestWindow.h"

#include "Layout.h"
#include "Win32Text.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>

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

} // namespace
} // namespace vesperon::win32
