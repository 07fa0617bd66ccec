#pragma once

#include <windows.h>

#include <optional>

// Whom a start talks to over the channel besides its own user: a process
// of the same user at low integrity (a sandboxed browser's child, a
// protected-mode document viewer) can make a pipe of the published name
// as the user, and could answer "armed" when nothing is. So the server's
// integrity is read before anything is sent: the mandatory label of the
// pipe it made (a process below medium cannot label its objects above its
// own level; an object without a label counts as medium, as the system
// takes it), and its process's token where this user may read it.
namespace vesperon::win32 {

// Integrity levels, as the last part of their label's SID (S-1-16-RID).
inline constexpr DWORD kLowIntegrity = SECURITY_MANDATORY_LOW_RID;
inline constexpr DWORD kMediumIntegrity = SECURITY_MANDATORY_MEDIUM_RID;
inline constexpr DWORD kHighIntegrity = SECURITY_MANDATORY_HIGH_RID;

struct ServerIntegrity {
    std::optional<DWORD> label; // of the pipe; none when it could not be read
    std::optional<DWORD> token; // of its process; none when this user may not read it
};

// Whether a start at integrity `own` may talk to that server: at its own
// level or above, the lower of the two readings counting. A start that
// runs elevated still talks to the user's program at medium integrity,
// the user's desktop level (it only hands its words over); nothing below
// medium is ever trusted, and a pipe whose label cannot be read is not.
bool TrustedServer(const ServerIntegrity& server, DWORD own);

// What the system says: of a token, of the server of a pipe (a client's
// handle), of this process.
std::optional<DWORD> IntegrityOfToken(HANDLE token);
ServerIntegrity IntegrityOfServer(HANDLE pipe);
DWORD OwnIntegrity();

} // namespace vesperon::win32
