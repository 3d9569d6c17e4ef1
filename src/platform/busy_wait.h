#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/dialog.h"

namespace platform {

// Runs a call that may wait long on a device (a grab waiting for its trigger
// or a time-out, the opening of a network camera) for the dialog `owner`. The
// window stays alive meanwhile: it repaints and shows the busy cursor. It
// handles nothing else: clicks, keys, the close box and timer ticks that come
// during the wait are dropped, so no handler runs in the middle of another and
// no call order changes. The call must not touch the user interface: the
// program runs it on another thread (see Ui::RunBusy). It returns what the
// call returns and raises what the call raises.
void RunBusyCall(Dialog& owner, const std::function<void()>& work);

template <class Call>
std::invoke_result_t<Call&> RunBusy(Dialog& owner, Call&& call) {
  using Result = std::invoke_result_t<Call&>;
  if constexpr (std::is_void_v<Result>) {
    RunBusyCall(owner, [&] { call(); });
  } else {
    std::optional<Result> result;
    RunBusyCall(owner, [&] { result.emplace(call()); });
    return std::move(*result);
  }
}

}  // namespace platform
