#include "ChannelTrust.h"

#include <aclapi.h>

#include <algorithm>
#include <vector>

namespace vesperon::win32 {
namespace {

DWORD LevelOf(PSID label) {
    const UCHAR parts = *GetSidSubAuthorityCount(label);
    return parts == 0 ? 0 : *GetSidSubAuthority(label, parts - 1U);
}

// The label of an object: its mandatory label entry, or medium without one.
std::optional<DWORD> LabelOf(HANDLE object) {
    PACL labels = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, &labels,
                        &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<DWORD> level = kMediumIntegrity;
    for (DWORD i = 0; labels != nullptr && i < labels->AceCount; ++i) {
        ACE_HEADER* entry = nullptr;
        if (GetAce(labels, i, reinterpret_cast<void**>(&entry)) && entry->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE) {
            level = LevelOf(&reinterpret_cast<SYSTEM_MANDATORY_LABEL_ACE*>(entry)->SidStart);
            break;
        }
    }
    LocalFree(descriptor);
    return level;
}

} // namespace

bool TrustedServer(const ServerIntegrity& server, DWORD own) {
    if (!server.label) return false;
    const DWORD level = server.token ? std::min(*server.label, *server.token) : *server.label;
    return level >= std::min(own, kMediumIntegrity);
}

std::optional<DWORD> IntegrityOfToken(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) return std::nullopt;
    return LevelOf(reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid);
}

ServerIntegrity IntegrityOfServer(HANDLE pipe) {
    ServerIntegrity server{LabelOf(pipe), std::nullopt};
    ULONG id = 0;
    if (!GetNamedPipeServerProcessId(pipe, &id)) return server;
    // An elevated server's token is closed to a start that is not: its
    // pipe's label says enough then.
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) return server;
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
        server.token = IntegrityOfToken(token);
        CloseHandle(token);
    }
    CloseHandle(process);
    return server;
}

DWORD OwnIntegrity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return kMediumIntegrity;
    const std::optional<DWORD> level = IntegrityOfToken(token);
    CloseHandle(token);
    return level.value_or(kMediumIntegrity);
}

} // namespace vesperon::win32
