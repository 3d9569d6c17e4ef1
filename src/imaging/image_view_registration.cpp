/*
 * Ties the image view's control kind to the function that creates the view, in one call.
 */
#include "imaging/image_view_registration.h"

#include "components/class_ids.h"
#include "imaging/image_view.h"
#include "platform/hosted_control.h"

namespace imaging {

void RegisterImageViewControl() {
  platform::RegisterControlKind(components::kImageViewControlKind, &CreateImageViewControl);
}

}  // namespace imaging
