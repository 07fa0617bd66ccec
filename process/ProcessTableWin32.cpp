// A process is held by a handle opened for SYNCHRONIZE, and a wait is one
// WaitForMultipleObjects on those handles: the thread sleeps until one
// ends. Names come from a Toolhelp snapshot, the list Task Manager shows.
// Ctrl-C in the caller's console ends the process as it ends any console
// program, before anything is armed.
#include "ProcessTableWin32.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace vesperon::process {
namespace {

// The most one wait holds (MAXIMUM_WAIT_OBJECTS); with more, the list is
// read again each time one of these ends, and the others are met then.
constexpr std::size_t kMostWatched = MAXIMUM_WAIT_OBJECTS;

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::wstring Widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

bool SameText(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Windows compares file names without case, and "blender" is blender.exe.
bool NameMatches(std::wstring_view executable, std::wstring_view name) {
    return SameText(executable, name) || SameText(executable, std::wstring(name) + L".exe");
}

// The file name of the process's executable.
std::wstring ImageName(HANDLE process) {
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
    path.resize(size);
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The owners the session's list names, read once, when first asked.
class SessionOwners {
public:
    explicit SessionOwners(IWin32Processes& system) : system_(system) {}
    Sid Of(DWORD id) {
        if (!read_) {
            list_ = system_.SessionProcesses();
            read_ = true;
        }
        if (!list_) return {};
        for (const SessionProcess& process : *list_) {
            if (process.id == id) return process.user;
        }
        return {};
    }

private:
    IWin32Processes& system_;
    bool read_ = false;
    std::optional<std::vector<SessionProcess>> list_;
};

bool Running(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

class Win32Table final : public IProcessTable {
public:
    Win32Table(std::unique_ptr<IWin32Processes> owned, IWin32Processes& system)
        : owned_(std::move(owned)), system_(system), ownUser_(system.TokenUser(GetCurrentProcess())) {}

    std::uint32_t OwnId() const override { return GetCurrentProcessId(); }

    std::optional<ProcessEntry> Find(std::uint32_t id) override {
        SessionOwners owners(system_);
        const Handle process(system_.Open(id));
        if (!process) {
            // The process is there, but not this user's to open.
            if (GetLastError() == ERROR_ACCESS_DENIED) return ProcessEntry{id, SnapshotName(id), Ours(nullptr, id, owners)};
            return std::nullopt;
        }
        if (!Running(process.Get())) return std::nullopt;
        return ProcessEntry{id, Narrow(ImageName(process.Get())), Ours(process.Get(), id, owners),
                            system_.Started(process.Get()).value_or(0)};
    }

    std::vector<ProcessEntry> FindNamed(std::string_view name) override {
        const std::wstring wanted = Widen(name);
        std::vector<ProcessEntry> found;
        const DWORD own = GetCurrentProcessId();
        SessionOwners owners(system_);
        ForEachProcess([&](const PROCESSENTRY32W& entry) {
            if (entry.th32ProcessID == own || entry.th32ProcessID == 0 || !NameMatches(entry.szExeFile, wanted)) {
                return;
            }
            const Handle process(system_.Open(entry.th32ProcessID));
            if (!process && GetLastError() != ERROR_ACCESS_DENIED) return; // ended meanwhile
            if (process && !Running(process.Get())) return;
            const std::uint64_t started = process ? system_.Started(process.Get()).value_or(0) : 0;
            found.push_back({entry.th32ProcessID, Narrow(entry.szExeFile),
                             Ours(process.Get(), entry.th32ProcessID, owners), started});
        });
        return found;
    }

    WaitEnd WaitForOneToEnd(std::span<const ProcessEntry> processes) override {
        std::vector<Handle> held;
        std::vector<HANDLE> handles;
        for (const ProcessEntry& process : processes.first(std::min(processes.size(), kMostWatched))) {
            Handle opened(system_.Open(process.id));
            if (!opened && GetLastError() == ERROR_INVALID_PARAMETER) return {};
            if (!opened) Fail("OpenProcess");
            // The ID is held now: if it already belongs to another process
            // (one that started at another moment, or of another name), the
            // one looked for has ended.
            if (!Running(opened.Get())) return {};
            const std::optional<std::uint64_t> started = system_.Started(opened.Get());
            if (!started) Fail("GetProcessTimes");
            if (*started != process.started) return {};
            const std::wstring image = ImageName(opened.Get());
            if (!image.empty() && !SameText(image, Widen(process.name))) return {};
            handles.push_back(opened.Get());
            held.push_back(std::move(opened));
        }
        if (handles.empty()) return {};
        const DWORD count = static_cast<DWORD>(handles.size());
        if (WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE) == WAIT_FAILED) {
            Fail("WaitForMultipleObjects");
        }
        return {};
    }

private:
    // A process is the user's when it runs as the user. Its token says so
    // where this user may open it; an elevated process of the same user
    // denies that to a normal command, and the session's list names the
    // user of each process without opening any. A process whose owner
    // neither tells is counted as another user's: those are the system's
    // own (protected processes), and a name's wait must not wait for them.
    bool Ours(HANDLE process, DWORD id, SessionOwners& owners) {
        if (process != nullptr) {
            const Sid user = system_.TokenUser(process);
            if (!user.empty()) return user == ownUser_;
        }
        const Sid listed = owners.Of(id);
        return !listed.empty() && listed == ownUser_;
    }

    template <typename Visit>
    static void ForEachProcess(Visit visit) {
        const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) Fail("CreateToolhelp32Snapshot");
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
            visit(entry);
        }
    }

    static std::string SnapshotName(std::uint32_t id) {
        std::string name;
        ForEachProcess([&](const PROCESSENTRY32W& entry) {
            if (entry.th32ProcessID == id) name = Narrow(entry.szExeFile);
        });
        return name;
    }

    std::unique_ptr<IWin32Processes> owned_; // the system's, when none is given
    IWin32Processes& system_;
    Sid ownUser_;
};

} // namespace

std::unique_ptr<IProcessTable> Win32ProcessTable(IWin32Processes& system) {
    return std::make_unique<Win32Table>(nullptr, system);
}

std::unique_ptr<IProcessTable> NativeProcessTable() {
    auto system = std::make_unique<SystemWin32Processes>();
    IWin32Processes& used = *system;
    return std::make_unique<Win32Table>(std::move(system), used);
}

} // namespace vesperon::process
