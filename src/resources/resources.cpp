/*
 * Hands the dialog templates, the version menu text and the icon images to the platform, each
 * under its resource number.
 */
#include "resources/resources.h"

#include "platform/icons.h"
#include "platform/templates.h"
#include "resources/app_icon.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace resources {

void RegisterAllResources() {
  // A template carries its own number, set in Dialog; the string and the icon are given theirs
  // here.
  platform::RegisterDialogTemplate(AboutDialogTemplate());
  platform::RegisterDialogTemplate(CaptureDialogTemplate());
  platform::RegisterDialogTemplate(TermsDialogTemplate());
  platform::RegisterDialogTemplate(VideoFileDialogTemplate());
  platform::RegisterDialogTemplate(RecordDialogTemplate());
  platform::RegisterString(kIdsAboutBox, "VideoZC9WOI のﾊﾞｰｼﾞｮﾝ情報(&A)...");
  platform::RegisterIcon(kIdApplicationIcon, ApplicationIconImages());
}

}  // namespace resources
