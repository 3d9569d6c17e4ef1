// Prints the folder of shipped settings files that the program finds from
// where this probe lies; the install test puts it beside the installed program.
#include <cstdio>

#include "capture/video_file_dlg.h"

int main() {
  std::printf("%s\n", CVideoFileDlg::ShippedVideoFileFolder().c_str());
  return 0;
}
