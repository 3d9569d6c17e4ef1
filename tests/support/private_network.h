#pragma once

// A network namespace of the test process's own, with only a loopback
// interface (up): no camera of the machine's networks, no GigE Vision fake
// of another test run, is seen from it. Needs the right to make one (root, or
// a user namespace); false, and nothing changed, where it is refused. Threads
// started before the call stay outside.
namespace support {

bool EnterPrivateNetwork();

}  // namespace support
