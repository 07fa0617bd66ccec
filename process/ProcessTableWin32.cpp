// A process is held by a handle opened for SYNCHRONIZE, and a wait is one
// WaitForMultipleObjects on those handles: the thread sleeps until one
// ends. Names come from a Toolhelp snapshot, the list Task Manager shows.
// Ctrl-C in the caller's console ends the process as it ends any console
// program, before anything is armed.
#include "ProcessTable.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace vesperon::process {
namespace {

constexpr DWORD kOpenRights = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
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

// The user a token stands for, as its SID's bytes.
std::vector<BYTE> TokenUserOf(HANDLE process) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened)) return {};
    const Handle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const BYTE*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

bool Running(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

class Win32ProcessTable final : public IProcessTable {
public:
    Win32ProcessTable() : ownUser_(TokenUserOf(GetCurrentProcess())) {}

    std::uint32_t OwnId() const override { return GetCurrentProcessId(); }

    std::optional<ProcessEntry> Find(std::uint32_t id) override {
        const Handle process(OpenProcess(kOpenRights, FALSE, id));
        if (!process) {
            // The process is there, but not this user's to open.
            if (GetLastError() == ERROR_ACCESS_DENIED) return ProcessEntry{id, SnapshotName(id), false};
            return std::nullopt;
        }
        if (!Running(process.Get())) return std::nullopt;
        return ProcessEntry{id, Narrow(ImageName(process.Get())), Ours(process.Get())};
    }

    std::vector<ProcessEntry> FindNamed(std::string_view name) override {
        const std::wstring wanted = Widen(name);
        std::vector<ProcessEntry> found;
        const DWORD own = GetCurrentProcessId();
        ForEachProcess([&](const PROCESSENTRY32W& entry) {
            if (entry.th32ProcessID == own || entry.th32ProcessID == 0 || !NameMatches(entry.szExeFile, wanted)) {
                return;
            }
            const Handle process(OpenProcess(kOpenRights, FALSE, entry.th32ProcessID));
            if (!process && GetLastError() != ERROR_ACCESS_DENIED) return; // ended meanwhile
            if (process && !Running(process.Get())) return;
            found.push_back({entry.th32ProcessID, Narrow(entry.szExeFile), process && Ours(process.Get())});
        });
        return found;
    }

    WaitEnd WaitForOneToEnd(std::span<const ProcessEntry> processes) override {
        std::vector<Handle> held;
        std::vector<HANDLE> handles;
        for (const ProcessEntry& process : processes.first(std::min(processes.size(), kMostWatched))) {
            Handle opened(OpenProcess(kOpenRights, FALSE, process.id));
            if (!opened && GetLastError() == ERROR_INVALID_PARAMETER) return {};
            if (!opened) Fail("OpenProcess");
            // The ID is held now: if it already belongs to another program,
            // the one looked for has ended.
            if (!Running(opened.Get())) return {};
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
    bool Ours(HANDLE process) const {
        const std::vector<BYTE> user = TokenUserOf(process);
        return !user.empty() && user == ownUser_;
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

    std::vector<BYTE> ownUser_;
};

} // namespace

std::unique_ptr<IProcessTable> NativeProcessTable() {
    return std::make_unique<Win32ProcessTable>();
}

} // namespace vesperon::process
