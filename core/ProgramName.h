#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The program's name as users see it: the tray hint, the version line, the
// reason given for an idle-sleep hold, the Windows titles, the Windows
// program's registry key and pipe names. Written once, here; the build's
// project name (the Windows version record's product name) is checked
// against it.
namespace vesperon {

inline constexpr std::string_view kProgramName = "Vesperon";

static_assert(kProgramName == VESPERON_PROJECT_NAME, "the program's name is the project's name in CMakeLists.txt");

namespace program_name {

constexpr bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

// ASCII text as the wide characters of the Windows calls, zero-terminated.
template <std::size_t N>
constexpr std::array<wchar_t, N + 1> Widened(std::string_view text) {
    std::array<wchar_t, N + 1> wide{};
    for (std::size_t i = 0; i < N; ++i) wide[i] = static_cast<wchar_t>(text[i]);
    return wide;
}

} // namespace program_name

static_assert(program_name::IsAscii(kProgramName), "widened character by character");

// The name in wide characters, zero-terminated, for the Windows side.
inline constexpr std::array<wchar_t, kProgramName.size() + 1> kWideProgramNameText =
    program_name::Widened<kProgramName.size()>(kProgramName);
inline constexpr std::wstring_view kWideProgramName{kWideProgramNameText.data(), kProgramName.size()};

} // namespace vesperon
