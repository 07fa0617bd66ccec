/*
 * Tests the hours field's digit filter on the real window: each keystroke case is typed into
 * Edit1, then the field's text and the dialogs' recorded messages and errors are checked. Only
 * Edit1 refuses characters, Edit2 and Edit3 take anything, and Enter and Escape are passed through
 * the main window's keyboard handling to show they reach the filter too.
 */
#include "TestWindow.h"

#include "MomentConversion.h"
#include "Layout.h"
#include "Moments.h"
#include "Win32Text.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::Pump;
using testing::RealWindow;
using testing::TextOf;

// ---- The digit filter ----------------------------------------------------

struct Keystroke {
    const char* what;
    wchar_t key;
    const wchar_t* text; // the field afterwards; it held "0", all selected
    bool refused;
    friend void PrintTo(const Keystroke& stroke, std::ostream* out) { *out << stroke.what; }
};

class DigitFilter : public RealWindow, public ::testing::WithParamInterface<Keystroke> {
protected:
    void SetUp() override {
        fx.ChooseTrigger(1);
        // Something to paste, so a paste that got through would show.
        if (OpenClipboard(fx.Main())) {
            EmptyClipboard();
            // sizeof(L"99") counts three wide characters with the terminating null, which is the
            // three that copy_n writes next.
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(L"99"));
            std::copy_n(L"99", 3, static_cast<wchar_t*>(GlobalLock(memory)));
            GlobalUnlock(memory);
            SetClipboardData(CF_UNICODETEXT, memory);
            CloseClipboard();
        }
    }
};

TEST_P(DigitFilter, TheHoursFieldTakesDigitsAndBackspaceOnly) {
    const Keystroke stroke = GetParam();
    fx.Type("Edit1", std::wstring(1, stroke.key));
    EXPECT_EQ(TextOf(fx.Control("Edit1")), stroke.text);
    if (stroke.refused) {
        // A refused key leaves the text as it was and raises exactly one message, never an error.
        EXPECT_EQ(fx.dialogs.messages, std::vector<std::string>{"Only AlphaNumerical input!"});
    } else {
        EXPECT_TRUE(fx.dialogs.messages.empty());
    }
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DigitFilter,
    ::testing::Values(Keystroke{"digit", L'7', L"7", false}, Keystroke{"zero", L'0', L"0", false},
                      Keystroke{"nine", L'9', L"9", false}, Keystroke{"backspace", L'\b', L"", false},
                      Keystroke{"letter", L'a', L"0", true}, Keystroke{"blank", L' ', L"0", true},
                      Keystroke{"minus", L'-', L"0", true}, Keystroke{"enter", L'\r', L"0", true},
                      Keystroke{"escape", 0x1B, L"0", true}, Keystroke{"ctrl_v", 0x16, L"0", true},
                      Keystroke{"arabic_digit", 0x0663, L"0", true}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(RealWindow, OnlyTheHoursFieldIsFiltered) {
    fx.ChooseTrigger(1);
    fx.Type("Edit2", L"a");
    fx.Type("Edit3", L"-");
    EXPECT_EQ(TextOf(fx.Control("Edit2")), L"a");
    EXPECT_EQ(TextOf(fx.Control("Edit3")), L"-");
    EXPECT_TRUE(fx.dialogs.messages.empty());
}

// Enter and Escape reach the field through the window's keyboard
// interface instead of pressing a button or closing the window.
TEST_F(RealWindow, EnterAndEscapeReachTheFilterThroughTheKeyboardInterface) {
    fx.ChooseTrigger(1);
    HWND edit = fx.Control("Edit1");
    SetFocus(edit);
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
        MSG down{edit, WM_KEYDOWN, key, 0, 0, {}};
        // Each key goes through the main window's message processing, as the message loop would
        // pass it, instead of straight to the edit.
        ProcessMessage(fx.Main(), down);
        Pump(fx.Main());
    }
    // Two messages show both keys reached the filter; the window still existing and Timer1 off
    // show neither closed it nor pressed a button.
    EXPECT_EQ(fx.dialogs.messages.size(), 2U);
    EXPECT_EQ(TextOf(edit), L"0");
    EXPECT_TRUE(IsWindow(fx.Main()));
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
}

} // namespace
} // namespace vesperon::win32
