#pragma once

// The program's own help window: a Markdown document (the README) drawn with
// its pictures, for where no desktop program opens it.

#include <string>

class QWidget;

namespace platform {

// Shows the document at `path` in a window of its own over `owner` (may be
// null), and gives the window; it closes with its close box and is deleted
// then. Pictures are found from the document's folder. Null, with `why` said
// in Japanese, when the document cannot be read.
QWidget* ShowHelpWindow(QWidget* owner, const std::string& path, std::string* why);

}  // namespace platform
