// The GenICam tests count on the cameras they make and on no other: an empty
// Camera= must find none, a named one only itself. The program enters a
// network namespace of its own before anything else runs (and before any
// thread starts, as threads keep the namespace they began in), so that a
// camera on the machine's networks, or a GigE Vision fake of another test
// run, is never among the cameras found.
#include "support/private_network.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace genicamtest {
namespace {

const bool kPrivateNetwork = [] {
  const bool entered = support::EnterPrivateNetwork();
  if (!entered)
    std::fprintf(stderr, "genicam_tests: no network namespace of its own; cameras nearby are seen\n");
  return entered;
}();

TEST(PrivateNetwork, NoCameraOfTheMachinesNetworksIsSeen) {
  EXPECT_TRUE(kPrivateNetwork) << "the tests that assume no camera on the network would see the machine's";
}

}  // namespace
}  // namespace genicamtest
