#include "ChannelTestSupport.h"

#include "CommandFrames.h"
#include "Moments.h"

#include <sddl.h>

namespace vesperon {

void PrintTo(const CommandAnswer& answer, std::ostream* out) {
    *out << "exit " << answer.code.value << ", out '" << answer.output << "', err '" << answer.error << "'";
}

namespace win32::testing {

// A channel key of the test's own (a program's is its session and user).
std::wstring UniqueName() {
    static std::atomic<int> next{0};
    return L"Vesperon-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++next);
}

// A deadline well ahead, as a request carries it.
std::string Deadline() {
    const std::uint64_t deadline = MonotonicMicroseconds() + 60'000'000U;
    std::string bytes;
    for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((deadline >> shift) & 0xFF);
    return bytes;
}

std::string Number(std::uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

std::string Word(std::string_view word) {
    return Number(static_cast<std::uint32_t>(word.size())) + std::string(word);
}

// Why the grammar refuses these arguments: the channel's reason for them.
std::string GrammarReason(const std::vector<std::string>& words) {
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const cli::CommandLine line = cli::ParseCommandLine(arguments);
    const auto* refused = std::get_if<cli::UsageError>(&line);
    return refused != nullptr ? refused->reason : "(accepted)";
}

// A pipe under a name nobody could guess, with the channel's own security,
// published for a key, for a test that plays the running program.
HANDLE UsersPipe(const std::wstring& key, const std::wstring& label) {
    const std::wstring name = UnguessablePipeName();
    PublishPipeName(key, name);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW((ChannelSecurityText(CurrentUser()) + label).c_str(),
                                                         SDDL_REVISION_1, &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4'096, 4'096, 0, &attributes);
    LocalFree(descriptor);
    return pipe;
}

// nothing, when the channel closed without an answer.
std::optional<CommandAnswer> SendRaw(const std::wstring& name, const std::string& bytes) {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) WaitNamedPipeW(name.c_str(), 100);
    }
    if (pipe == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD count = 0;
    WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    const auto readAll = [pipe](std::string& into) {
        std::size_t done = 0;
        while (done < into.size()) {
            DWORD got = 0;
            if (!ReadFile(pipe, into.data() + done, static_cast<DWORD>(into.size() - done), &got, nullptr)) return false;
            done += got;
        }
        return true;
    };
    std::optional<CommandAnswer> answer;
    std::string header(frames::kHeaderSize, '\0');
    if (readAll(header)) {
        const auto length = frames::AnswerPayloadLength(header);
        if (const auto* size = std::get_if<std::uint32_t>(&length)) {
            std::string payload(*size, '\0');
            if (readAll(payload)) {
                const auto decoded = frames::DecodeAnswerPayload(payload);
                if (const auto* read = std::get_if<CommandAnswer>(&decoded)) answer = *read;
            }
        }
    }
    CloseHandle(pipe);
    return answer;
}

} // namespace win32::testing
} // namespace vesperon
