#include "ConsoleOutput.h"

#include "Texts.h"
#include "Win32Text.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace vesperon::win32 {
namespace {

bool Usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// UTF-8, each line ended with CR LF.
std::string FileText(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 2);
    for (const char c : line) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text + "\r\n";
}

void WriteLine(HANDLE handle, std::string_view line) {
    if (line.empty() || !Usable(handle)) return;
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring text = Widen(line) + L"\n";
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string text = FileText(line);
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

} // namespace

HANDLE SystemAnswerOutlets::StandardHandle(DWORD which) {
    return GetStdHandle(which);
}

bool SystemAnswerOutlets::AttachParentConsole() {
    // A process that has a console already (a console was given to it) is
    // refused the attach, and writes to that one.
    return AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
}

void SystemAnswerOutlets::ShowBox(std::wstring_view text, UINT style) {
    const std::wstring shown(text);
    MessageBoxW(nullptr, shown.c_str(), Widen(kProgramName).c_str(), style | MB_OK | MB_SETFOREGROUND);
}

void PrintAnswer(const CommandAnswer& answer, AnswerBox box) {
    SystemAnswerOutlets outlets;
    PrintAnswer(answer, outlets, box);
}

void PrintAnswer(const CommandAnswer& answer, IAnswerOutlets& outlets, AnswerBox box) {
    HANDLE output = outlets.StandardHandle(STD_OUTPUT_HANDLE);
    HANDLE error = outlets.StandardHandle(STD_ERROR_HANDLE);
    HANDLE console = nullptr;
    const bool wanted = (!answer.output.empty() && !Usable(output)) || (!answer.error.empty() && !Usable(error));
    if (wanted && outlets.AttachParentConsole()) {
        console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        if (!Usable(output)) output = console;
        if (!Usable(error)) error = console;
    }
    const bool nowhere = !Usable(output) && !Usable(error);
    const bool failed = answer.code == cli::kExitRefused || answer.code == cli::kExitUnreachable;
    if (nowhere && failed && box == AnswerBox::WhereNoConsole) {
        const std::string& text = answer.error.empty() ? answer.output : answer.error;
        outlets.ShowBox(Widen(text), answer.code == cli::kExitRefused ? MB_ICONWARNING : MB_ICONERROR);
        return;
    }
    WriteLine(output, answer.output);
    WriteLine(error, answer.error);
    if (Usable(console)) CloseHandle(console);
}

} // namespace vesperon::win32
