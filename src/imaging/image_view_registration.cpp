#include "imaging/image_view_registration.h"

namespace imaging {

void RegisterImageViewControl() {}

}  // namespace imaging
