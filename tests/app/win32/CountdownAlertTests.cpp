// The last countdown as a screen reader meets it: an alert, read through
// Active Accessibility from the event it raises, as NVDA reads it
// (AccessibleObjectFromEvent), and named with its sentence each second.
#include "CountdownFixture.h"

#include "AccessibleClient.h"
#include "Win32Text.h"

#include <gtest/gtest.h>
#include <oleacc.h>
#include <servprov.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::VirtualTimeWindow;
using testing::WinEventListener;

struct Read {
    std::wstring name;
    long role = 0;
    std::vector<HWND> childWindows;
};

Read ReadObject(IAccessible* object) {
    Read read;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (object->get_accName(self, &name) == S_OK && name != nullptr) read.name.assign(name, SysStringLen(name));
    SysFreeString(name);
    VARIANT role{};
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) read.role = role.lVal;
    LONG count = 0;
    object->get_accChildCount(&count);
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    LONG got = 0;
    AccessibleChildren(object, 0, count, children.data(), &got);
    for (LONG i = 0; i < got; ++i) {
        VARIANT& child = children[static_cast<std::size_t>(i)];
        if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
            IAccessible* element = nullptr;
            if (SUCCEEDED(child.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&element)))) {
                HWND window = nullptr;
                if (SUCCEEDED(WindowFromAccessibleObject(element, &window))) read.childWindows.push_back(window);
                element->Release();
            }
        }
        VariantClear(&child);
    }
    return read;
}

// The object an event names, as a screen reader takes it from the event.
IAccessible* ObjectOf(const WinEventListener::Event& event) {
    IAccessible* object = nullptr;
    VARIANT child{};
    if (FAILED(AccessibleObjectFromEvent(event.window, static_cast<DWORD>(event.object), static_cast<DWORD>(event.child),
                                         &object, &child))) {
        return nullptr;
    }
    return object;
}

class CountdownAlert : public ::testing::Test {
protected:
    CountdownAlert() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~CountdownAlert() override { CoUninitialize(); }
};

// The alert names an object whose role is the alert's and whose name is
// the sentence shown; its buttons are still its children. Each second the
// name is the new sentence, with a name change on the same object, read
// from the object the reader already holds.
TEST_F(CountdownAlert, ItsObjectIsAnAlertNamedWithTheSentence) {
    VirtualTimeWindow fx;
    WinEventListener events({EVENT_SYSTEM_ALERT, EVENT_OBJECT_NAMECHANGE});
    ASSERT_TRUE(events.Listening());
    fx.ArmDelay(L"1", L"5");
    fx.Advance(5'000);
    ASSERT_TRUE(IsWindowVisible(fx.Countdown()));
    ASSERT_TRUE(testing::PumpUntil(fx.Main(), [&] { return !events.Of(EVENT_SYSTEM_ALERT).empty(); }, 2'000));
    const WinEventListener::Event alert = events.Of(EVENT_SYSTEM_ALERT).front();
    IAccessible* object = ObjectOf(alert);
    ASSERT_NE(object, nullptr);
    const Read shown = ReadObject(object);
    EXPECT_EQ(shown.role, ROLE_SYSTEM_ALERT);
    EXPECT_EQ(shown.name, L"The computer will shut down in 0:1:0.");
    EXPECT_EQ(shown.name, Widen(fx.Form().CountdownLabel.Caption()));
    for (const char* button : {"CancelButton", "PostponeButton"}) {
        EXPECT_NE(std::ranges::find(shown.childWindows, fx.CountdownControl(button)), shown.childWindows.end()) << button;
    }

    const auto isOurs = [&](const WinEventListener::Event& e) {
        return e.window == fx.Countdown() && e.object == OBJID_CLIENT && e.child == CHILDID_SELF;
    };
    for (const wchar_t* sentence : {L"The computer will shut down in 0:0:59.", L"The computer will shut down in 0:0:58."}) {
        events.heard.clear();
        fx.Advance(1'000);
        testing::PumpFor(fx.Main(), 50);
        const auto changes = events.Of(EVENT_OBJECT_NAMECHANGE);
        EXPECT_EQ(std::ranges::count_if(changes, isOurs), 1) << Narrow(sentence);
        EXPECT_EQ(ReadObject(object).name, sentence) << "the object held";
        IAccessible* fresh = nullptr;
        ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(fx.Countdown(), static_cast<DWORD>(OBJID_CLIENT),
                                                         __uuidof(IAccessible), reinterpret_cast<void**>(&fresh))));
        EXPECT_EQ(ReadObject(fresh).name, sentence) << "asked for again";
        EXPECT_EQ(ReadObject(fresh).role, ROLE_SYSTEM_ALERT);
        fresh->Release();
        EXPECT_TRUE(events.Of(EVENT_SYSTEM_ALERT).empty()) << "one alert per showing";
    }
    object->Release();

    // Hidden, its sentence goes on changing nowhere: no name changes.
    fx.Click(fx.CountdownControl("PostponeButton"));
    events.heard.clear();
    fx.Advance(3'000);
    testing::PumpFor(fx.Main(), 50);
    EXPECT_EQ(std::ranges::count_if(events.Of(EVENT_OBJECT_NAMECHANGE), isOurs), 0);
}

// A client asks the object for each interface it may use: the alert's own
// come back, all one object (one IUnknown, as COM's rules want, and each
// leads back to the alert); none of the standard object's leaks out (a
// reader asking through IOleWindow or IServiceProvider would get the
// standard object, with role "client" and no sentence), and neither does
// the marshalling COM would ask for.
TEST_F(CountdownAlert, ItsObjectAnswersForItsOwnInterfacesOnly) {
    VirtualTimeWindow fx;
    fx.ArmDelay(L"0", L"30"); // the last minute at once
    ASSERT_TRUE(IsWindowVisible(fx.Countdown()));
    IAccessible* object = nullptr;
    ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(fx.Countdown(), static_cast<DWORD>(OBJID_CLIENT),
                                                     __uuidof(IAccessible), reinterpret_cast<void**>(&object))));
    const auto identity = [](IUnknown* through) {
        IUnknown* unknown = nullptr;
        if (FAILED(through->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)))) return unknown;
        unknown->Release(); // still held through `through`: only the address is compared
        return unknown;
    };
    IUnknown* const self = identity(object);
    ASSERT_NE(self, nullptr);
    struct Own {
        const char* what;
        IID iid;
    };
    for (const Own& own : {Own{"IUnknown", __uuidof(IUnknown)}, Own{"IDispatch", __uuidof(IDispatch)},
                           Own{"IAccessible", __uuidof(IAccessible)}, Own{"IEnumVARIANT", __uuidof(IEnumVARIANT)}}) {
        IUnknown* asked = nullptr;
        ASSERT_EQ(object->QueryInterface(own.iid, reinterpret_cast<void**>(&asked)), S_OK) << own.what;
        EXPECT_EQ(identity(asked), self) << own.what << " leads to the same object";
        IAccessible* back = nullptr;
        ASSERT_EQ(asked->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&back)), S_OK) << own.what;
        EXPECT_EQ(ReadObject(back).role, ROLE_SYSTEM_ALERT) << "back from " << own.what;
        EXPECT_EQ(ReadObject(back).name, Widen(fx.Form().CountdownLabel.Caption())) << "back from " << own.what;
        back->Release();
        asked->Release();
    }
    struct Foreign {
        const char* what;
        IID iid;
    };
    for (const Foreign& foreign : {Foreign{"IOleWindow", __uuidof(IOleWindow)},
                                   Foreign{"IServiceProvider", __uuidof(IServiceProvider)},
                                   Foreign{"IMarshal", __uuidof(IMarshal)}, Foreign{"IStream", __uuidof(IStream)}}) {
        void* asked = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(foreign.iid, &asked), E_NOINTERFACE) << foreign.what;
        EXPECT_EQ(asked, nullptr) << foreign.what;
    }
    // Its children as the enumerator gives them: still the buttons.
    const Read read = ReadObject(object);
    for (const char* button : {"CancelButton", "PostponeButton"}) {
        EXPECT_NE(std::ranges::find(read.childWindows, fx.CountdownControl(button)), read.childWindows.end()) << button;
    }
    object->Release();
}

LRESULT WINAPI CannotHandOut(REFIID, WPARAM, LPUNKNOWN) {
    return static_cast<LRESULT>(static_cast<HRESULT>(E_OUTOFMEMORY));
}

// An object that cannot be handed out is no answer: the window gives none
// of its own (0), so DefWindowProc gives the standard object, and the
// error code never reaches the reader as if it were one.
TEST_F(CountdownAlert, AnObjectThatCannotBeHandedOutLeavesTheAnswerToTheSystem) {
    VirtualTimeWindow fx;
    const AccessibilityApi failing{&CreateStdAccessibleObject, &CannotHandOut, &SysAllocStringLen};
    const ClientObjectParts alert{std::nullopt, nullptr, ROLE_SYSTEM_ALERT, {}};
    EXPECT_EQ(AnswerClientObject(fx.Countdown(), 0, static_cast<LPARAM>(OBJID_CLIENT), alert, failing), 0);
    const AccessibilityApi working{&CreateStdAccessibleObject, &LresultFromObject, &SysAllocStringLen};
    const LRESULT answer = AnswerClientObject(fx.Countdown(), 0, static_cast<LPARAM>(OBJID_CLIENT), alert, working);
    EXPECT_GT(answer, 0);
    // The reference handed out is taken back, as a reader would take it.
    IAccessible* taken = nullptr;
    ASSERT_TRUE(SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&taken))));
    EXPECT_EQ(ReadObject(taken).role, ROLE_SYSTEM_ALERT);
    taken->Release();
}

// The main window is no alert: its client object keeps the standard role.
TEST_F(CountdownAlert, TheMainWindowIsNoAlert) {
    VirtualTimeWindow fx;
    IAccessible* main = nullptr;
    ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(fx.Main(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&main))));
    EXPECT_EQ(ReadObject(main).role, ROLE_SYSTEM_CLIENT);
    main->Release();
}

} // namespace
} // namespace vesperon::win32
