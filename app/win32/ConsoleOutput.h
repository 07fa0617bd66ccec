#pragma once

#include "Commands.h"

namespace vesperon::win32 {

// Prints a command's answer the way both systems do: the output line on
// standard output, the error line on standard error, each with its line
// end, nothing for an empty one. A GUI program has no console of its own:
// where the standard handles were handed down (a redirect, a pipe, Wine)
// they are used as they are; otherwise the answer goes to the console of
// the process that started this one, if it has one. A console is written
// in UTF-16, so every character shows whatever its code page; a file or
// pipe gets UTF-8 with Windows' line ends.
void PrintAnswer(const CommandAnswer& answer);

} // namespace vesperon::win32
