#pragma once

// Every modal wait in a test has a bound: a modal window (a dialog's own
// window, a message box, a file dialog) that stays open longer than the bound
// fails the running test with its class and title and is closed, so that the
// wait ends and the test goes on to its next check instead of hanging.
// Installed by the test programs' main; it watches whenever an event loop runs.

namespace testmain {

// Starts watching (once per program).
void InstallModalWatchdog();

// The bound in milliseconds (20 s unless a test changes it); returns the old one.
int SetModalBound(int milliseconds);

}  // namespace testmain
