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

// Whether the window has somewhere to go: a platform chosen for Qt (the
// variable QT_QPA_PLATFORM or the option -platform), or an X or Wayland
// display. `env` answers an environment variable's value, null when unset.
// Without one, Qt would end the program with an abort; main says why and
// exits with 1 instead.
bool HasDisplay(std::span<char* const> args, const char* (*env)(const char*));
