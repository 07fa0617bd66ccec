// The program from its entry point to its end. A failure while the
// program is being made has no window to be told in: it is told in a
// task-modal box, the way the system reports an error nobody handled,
// naming the module and the place in it (an offset, so the same fault
// reads the same from run to run), and the program ends. Once the window
// stands, errors go to the form's own report and the program goes on.
#include "Application.h"

#include "CommandReceiver.h"
#include "Error.h"
#include "MainWindow.h"
#include "Program.h"
#include "Win32Text.h"

#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace vesperon::win32 {
namespace {

constexpr wchar_t kStartupFailureCaption[] = L"Application Error";

// The window's thread as a single-threaded apartment, from before the first
// window until after the last: a screen reader is handed the windows'
// accessible objects through COM (LresultFromObject), which needs it. A
// thread already in another apartment is left as it is. COM's DLL is
// loaded here, for the program only: a start that hands its command over
// neither imports nor loads it.
class WindowApartment {
public:
    WindowApartment() : com_(LoadLibraryW(L"ole32.dll")) {
        const auto enter = Function<decltype(&CoInitializeEx)>("CoInitializeEx");
        leave_ = Function<decltype(&CoUninitialize)>("CoUninitialize");
        entered_ = enter != nullptr && leave_ != nullptr &&
                   SUCCEEDED(enter(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    }
    ~WindowApartment() {
        if (entered_) leave_();
        if (com_ != nullptr) FreeLibrary(com_);
    }
    WindowApartment(const WindowApartment&) = delete;
    WindowApartment& operator=(const WindowApartment&) = delete;

private:
    template <typename Pointer>
    Pointer Function(const char* name) const {
        // Through the generic function type, which any function pointer converts to and from.
        return com_ == nullptr ? nullptr
                               : reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(GetProcAddress(com_, name)));
    }
    HMODULE com_;
    decltype(&CoUninitialize) leave_ = nullptr;
    bool entered_ = false;
};

std::wstring ModuleName(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

std::wstring StartupFailureText(const std::exception& failure) {
    const auto* located = dynamic_cast<const CodeError*>(&failure);
    const auto* error = dynamic_cast<const Error*>(&failure);
    const std::string kind = error != nullptr ? error->Kind() : "Exception";
    const void* address = located != nullptr ? located->Address() : nullptr;
    HMODULE module = nullptr;
    if (address == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        module = GetModuleHandleW(nullptr);
    }
    // The address is given within its module, so it means the same from run to run.
    const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module);
    wchar_t where[32];
    std::swprintf(where, std::size(where), L"%016llX",
                  static_cast<unsigned long long>(address == nullptr ? 0 : offset));
    return L"Exception " + Widen(kind) + L" in module " + ModuleName(module) + L" at " + where + L".\n" +
           Widen(ErrorReportText(failure.what()));
}

int RunMessageLoop(HWND mainWindow) {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) ProcessMessage(mainWindow, message);
    return static_cast<int>(message.wParam);
}

int RunApplication(HINSTANCE instance, IShellNotify& shell, ISystemExit& power, CommandReceiver* commands) {
    const WindowApartment apartment; // outlives the program and its windows
    std::unique_ptr<Program> program;
    try {
        program = std::make_unique<Program>(instance, ProgramDependencies{.power = power, .shell = shell});
    } catch (const std::exception& failure) {
        MessageBoxW(nullptr, StartupFailureText(failure).c_str(), kStartupFailureCaption,
                    MB_OK | MB_ICONERROR | MB_TASKMODAL);
        return 1;
    }
    program->Start();
    if (commands != nullptr) {
        Program& running = *program;
        commands->Serve(
            instance,
            [&running](const cli::Command& command, const CommandReceiver::AnswerSink& answer) {
                running.Form().Carry(command, answer);
            },
            [&running] { return running.BoxOpen(); });
    }
    RunMessageLoop(program->Window().Handle());
    if (commands != nullptr) commands->Stop();
    return 0;
}

} // namespace vesperon::win32
