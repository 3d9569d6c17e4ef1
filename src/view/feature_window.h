#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/component.h"
#include "components/camera_features.h"

class QWidget;

namespace imaging {

// The camera's features window (components::IFeatureWindow): a tree of the
// camera's own features by its categories, filtered by visibility level and
// name, each edited or run in its cell of the tree or in the editor below it.
// A window of its own beside the dialog that shows it (the active modal
// window when shown), never modal.
class FeatureWindow final : public platform::ComponentBase<components::IFeatureWindow> {
 public:
  FeatureWindow();
  ~FeatureWindow() override;
  platform::Status raw_Show(platform::IComponent* device, components::FeatureKeeper* keeper) override;
  platform::Status raw_Hide() override;
  platform::Status raw_Refresh() override;

  // For tests and screenshots: the window while shown (else null).
  QWidget* Widget() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Registers FeatureWindow as components::kClsidFeatureWindow.
void RegisterFeatureWindow();

}  // namespace imaging
