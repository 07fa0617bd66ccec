#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where the command channel of a user's desktop session is, and who holds
// it. The pipe namespace is machine-wide, so a pipe's name is no claim:
// another user could make any predictable one first. The claim is named
// by the channel's key (the session and the user) where only the user's
// own processes can make it (ChannelClaim.h); its holder makes a pipe
// under a name nobody can guess (128 random bits) and publishes that name
// in the user's own registry (HKEY_CURRENT_USER, a volatile key, gone at
// sign-out), which no other user can read or write. A start reads the
// name there only while the claim is held (a program that crashed left
// its name behind); one that finds none finds no program.
namespace vesperon::win32 {

// The user of this process: its SID, in binary and as text.
struct UserIdentity {
    std::vector<BYTE> sid;
    std::wstring text;
};
UserIdentity CurrentUser();

// The channel's key for this user in this session: "Vesperon-<session id>-<SID>".
std::wstring ChannelKey();

// The security descriptor of the channel's objects: owned by the user,
// whose read and write access is all it grants, with nothing inherited.
std::wstring ChannelSecurityText(const UserIdentity& user);

// The machine's monotonic clock, in microseconds: the same for every
// process on it, so a start's deadline means the same to the program.
std::uint64_t MonotonicMicroseconds();

// A pipe name nobody can guess: \\.\pipe\Vesperon-<32 hexadecimal digits>.
std::wstring UnguessablePipeName();
// Whether a published name has that form (anything else is not used).
bool IsChannelPipeName(const std::wstring& name);

// The pipe name published for a key, written, read and taken back (only
// while it is still the one given).
bool PublishPipeName(const std::wstring& key, const std::wstring& pipeName);
std::optional<std::wstring> PublishedPipeName(const std::wstring& key);
void WithdrawPipeName(const std::wstring& key, const std::wstring& pipeName);

} // namespace vesperon::win32
