#include "view/image_view_registration.h"

#include "components/class_ids.h"
#include "platform/hosted_control.h"
#include "view/image_view.h"

namespace imaging {

void RegisterImageViewControl() {
  platform::RegisterControlKind(components::kImageViewControlKind, &CreateImageViewControl);
}

}  // namespace imaging
