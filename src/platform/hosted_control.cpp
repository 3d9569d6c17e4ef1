#include "platform/hosted_control.h"

#include <utility>

namespace platform {
namespace {

std::map<std::string, HostedControlFactory>& Kinds() {
  static std::map<std::string, HostedControlFactory> kinds;
  return kinds;
}

}  // namespace

void RegisterControlKind(const std::string& kind, HostedControlFactory factory) {
  Kinds()[kind] = std::move(factory);
}

void UnregisterControlKind(const std::string& kind) { Kinds().erase(kind); }

ControlKindScope::ControlKindScope() : saved_(Kinds()) {}

ControlKindScope::~ControlKindScope() { Kinds() = std::move(saved_); }

Status CreateHostedControl(const std::string& kind, QWidget* parent, std::span<const std::uint8_t> initData,
                           HostedControl* out) {
  if (out == nullptr) return E_POINTER;
  *out = {};
  const auto it = Kinds().find(kind);
  if (it == Kinds().end() || !it->second) return REGDB_E_CLASSNOTREG;
  // The factory is copied: making a control may register or remove kinds.
  const HostedControlFactory factory = it->second;
  const Status status = factory(parent, initData, out);
  if (Failed(status)) {
    // A factory that failed hands back nothing, whatever it left in *out.
    out->object.Reset();
    out->widget = nullptr;
  }
  return status;
}

}  // namespace platform
