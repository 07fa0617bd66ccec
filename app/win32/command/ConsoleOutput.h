#pragma once

#include "Commands.h"

#include <windows.h>

#include <string_view>

namespace vesperon::win32 {

// Where a start's answer can go: the standard handles it was given, the
// console of the process that started it, a message box.
class IAnswerOutlets {
public:
    virtual ~IAnswerOutlets() = default;
    virtual HANDLE StandardHandle(DWORD which) = 0;
    // Attaches to the parent's console; true also when this process has one already.
    virtual bool AttachParentConsole() = 0;
    virtual void ShowBox(std::wstring_view text, UINT style) = 0;
};

class SystemAnswerOutlets final : public IAnswerOutlets {
public:
    HANDLE StandardHandle(DWORD which) override;
    bool AttachParentConsole() override;
    void ShowBox(std::wstring_view text, UINT style) override;
};

// Prints a command's answer the way both systems do: the output line on
// standard output, the error line on standard error, each with its line
// end, nothing for an empty one. A GUI program has no console of its own:
// where the standard handles were handed down (a redirect, a pipe, Wine)
// they are used as they are; otherwise the answer goes to the console of
// the process that started this one, if it has one. A console is written
// in UTF-16, so every character shows whatever its code page; a file or
// pipe gets UTF-8 with Windows' line ends. A start with neither (from a
// shortcut, the Run box, Explorer) shows a refusal (exit code 2) or an
// unreachable program (exit code 3) in a message box, so the user never
// believes that what failed was done; a success shows nothing. A start
// where no box could be answered (a station nobody sees) says it `Never`:
// its answer goes only where a console or a handle is.
enum class AnswerBox { WhereNoConsole, Never };
void PrintAnswer(const CommandAnswer& answer, AnswerBox box = AnswerBox::WhereNoConsole);
void PrintAnswer(const CommandAnswer& answer, IAnswerOutlets& outlets, AnswerBox box = AnswerBox::WhereNoConsole);

} // namespace vesperon::win32
