// A console of its own for a program that is given no standard handles, as
// when it is started from cmd's prompt: runs the command line it is given
// in that console, then prints what the console shows and the program's
// exit code on its own standard output, for the end-to-end scripts.
//   console_host.exe PROGRAM [ARGS...]
#include <windows.h>

#include <string>

namespace {

void Print(HANDLE output, const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace

int wmain() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // Everything after this program's own name is the command line to run.
    std::wstring line = GetCommandLineW();
    const bool quoted = !line.empty() && line.front() == L'"';
    std::size_t end = quoted ? line.find(L'"', 1) : line.find(L' ');
    end = end == std::wstring::npos ? line.size() : end + 1;
    line.erase(0, line.find_first_not_of(L' ', end) == std::wstring::npos ? line.size()
                                                                           : line.find_first_not_of(L' ', end));
    if (line.empty()) return 2;

    FreeConsole();
    if (!AllocConsole()) return 2;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES; // none: the program finds its caller's console
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return 2;
    }
    WaitForSingleObject(started.hProcess, 20'000);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);

    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    GetConsoleScreenBufferInfo(console, &screen);
    for (SHORT row = 0; row <= screen.dwCursorPosition.Y; ++row) {
        std::wstring text(static_cast<std::size_t>(screen.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), COORD{0, row}, &read);
        text.resize(read);
        text.erase(text.find_last_not_of(L' ') + 1);
        if (!text.empty()) Print(output, text + L"\n");
    }
    Print(output, L"exit " + std::to_wstring(code) + L"\n");
    return 0;
}
