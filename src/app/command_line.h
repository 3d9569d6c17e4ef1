#pragma once

#include <optional>
#include <ostream>
#include <span>

// The program is a window and takes no arguments, with two exceptions that
// answer on standard output without opening any window, and so without a
// display: --version and --help. Everything else is left to Qt, which takes
// its own options (-platform, -display, ...), and is otherwise ignored.
//
// Returns the exit code when an argument was answered, nothing when the
// program is to start as usual. `args` includes the program name.
std::optional<int> AnswerCommandLine(std::span<char* const> args, std::ostream& out);
