// A screen reader asks each window for its accessible object. The
// system's standard objects serve every control that has a window; this
// file adds only what they cannot know: the names of the fields whose
// labels are painted, the painted texts themselves, as static text in
// the window's client object, and the alert a window that takes no focus
// is. Everything else passes through to the standard object, so the
// system goes on answering for roles, states and places.
#include "Accessibility.h"

#include <commctrl.h>
#include <oleacc.h>

#include <optional>

namespace vesperon::win32 {
namespace {

constexpr UINT_PTR kNameSubclass = 2;

LRESULT Answer(HWND window, WPARAM wParam, LPARAM lParam, std::optional<std::wstring> name,
               std::vector<PaintedText> texts) {
    return AnswerClientObject(window, wParam, lParam,
                              ClientObjectParts{std::move(name), nullptr, std::nullopt, std::move(texts)});
}

LRESULT CALLBACK NameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    const auto* name = reinterpret_cast<const std::wstring*>(data);
    if (message == WM_GETOBJECT) {
        if (const LRESULT answer = Answer(window, wParam, lParam, *name, {}); answer != 0) return answer;
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &NameProc, id);
        delete name;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void SetAccessibleName(HWND control, std::wstring name) {
    auto* kept = new std::wstring(std::move(name));
    if (!SetWindowSubclass(control, &NameProc, kNameSubclass, reinterpret_cast<DWORD_PTR>(kept))) delete kept;
}

LRESULT ClientObjectWithTexts(HWND window, WPARAM wParam, LPARAM lParam, std::vector<PaintedText> texts) {
    return Answer(window, wParam, lParam, std::nullopt, std::move(texts));
}

LRESULT AlertObject(HWND window, WPARAM wParam, LPARAM lParam, HWND sentence) {
    return AnswerClientObject(window, wParam, lParam, ClientObjectParts{std::nullopt, sentence, ROLE_SYSTEM_ALERT, {}});
}

} // namespace vesperon::win32
