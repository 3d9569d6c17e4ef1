#pragma once

#include <cstdint>
#include <span>

#include "base/component.h"

namespace platform {

// Receives a hosted control's events: the event number and its arguments.
class IEventSink {
 public:
  virtual void OnControlEvent(std::int32_t eventId, std::span<const std::int32_t> args) = 0;

 protected:
  ~IEventSink() = default;
};

// Implemented by hosted controls that raise events; the dialog advises one sink
// per control and routes the events through its table.
class IEventSource : public IComponent {
 public:
  static constexpr InterfaceId kIid = "platform.IEventSource";
  virtual Status raw_Advise(IEventSink* sink) = 0;
  virtual Status raw_Unadvise(IEventSink* sink) = 0;

 protected:
  ~IEventSource() = default;
};

}  // namespace platform
