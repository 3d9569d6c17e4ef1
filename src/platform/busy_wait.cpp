/*
 * Keeps the owner's busy count raised while the current Ui runs the work, even when it throws; the
 * base Ui runs it directly.
 */
#include "platform/busy_wait.h"

#include "platform/ui.h"

namespace platform {

void RunBusyCall(Dialog& owner, const std::function<void()>& work) {
  struct Hold {
    int& count;
    explicit Hold(int& c) : count(c) { ++count; }
    ~Hold() { --count; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(owner.busyWaits_);
  CurrentUi().RunBusy(&owner, work);
}

void Ui::RunBusy(Dialog*, const std::function<void()>& work) { work(); }

}  // namespace platform
