#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vesperon::win32 {

// The model holds UTF-8; the system speaks UTF-16.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The system's message for an error code, in the user's language, with
// no line end; "error N" where the system has none.
std::string SystemMessageText(DWORD code);

// A window's text, as the user sees it.
std::wstring WindowText(HWND window);

} // namespace vesperon::win32
