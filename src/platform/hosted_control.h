#pragma once

// The Qt side of hosted controls: a control kind is a factory that builds the
// control's widget inside the dialog and hands back its component object.
// Only platform and imaging code include this header.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "base/component.h"

class QWidget;

namespace platform {

struct HostedControl {
  QWidget* widget = nullptr;  // owned by `parent` once made
  Ref<IComponent> object;     // the control's object (asked for its interfaces)
};

using HostedControlFactory =
    std::function<Status(QWidget* parent, std::span<const std::uint8_t> initData, HostedControl* out)>;

void RegisterControlKind(const std::string& kind, HostedControlFactory factory);
void UnregisterControlKind(const std::string& kind);

// Saves the table of control kinds and restores it when it goes (for tests).
class ControlKindScope {
 public:
  ControlKindScope();
  ~ControlKindScope();
  ControlKindScope(const ControlKindScope&) = delete;
  ControlKindScope& operator=(const ControlKindScope&) = delete;

 private:
  std::map<std::string, HostedControlFactory> saved_;
};

// Used by the dialog window when it creates a Hosted control.
Status CreateHostedControl(const std::string& kind, QWidget* parent, std::span<const std::uint8_t> initData,
                           HostedControl* out);

}  // namespace platform
