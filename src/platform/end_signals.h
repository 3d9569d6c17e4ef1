#pragma once

// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), and
// SIGUSR1 that asks it to report, brought into Qt's event loop: the handler
// only writes the signal's number into a pipe, and the loop reads it and
// calls what the program gave, on the thread of the loop, where anything may
// be done. The one place of the program that touches signal handlers.

#include <functional>

namespace platform {

// From now on each of the three signals calls `onSignal` with its number
// from the event loop (a later call replaces the function). Call once the
// QApplication exists. False when the pipe or the handlers could not be set
// up; the signals then end the program as they always did.
bool HandleEndSignals(std::function<void(int signal)> onSignal);

// From now on SIGUSR1 calls `onReport` from the event loop instead of ending
// the program (the way dd reports its progress). Call once the QApplication
// exists. False when the pipe or the handler could not be set up.
bool HandleReportSignal(std::function<void()> onReport);

// Ends the program as the user would by closing its windows: the window on
// top first (a message box, a file dialog, a dialog over the main one),
// then, once it has gone, the next, the main dialog last, each through its
// close box. Returns at once; the closing runs in the event loop.
void CloseWindowsFromTheTop();

}  // namespace platform
