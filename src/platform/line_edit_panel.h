#pragma once

class QLineEdit;

namespace platform {

// Has `edit` draw its panel (the frame and the field behind the text) from a
// picture made once per size, state and palette instead of drawing it again
// at every repaint: a field whose text changes twenty times a second (the
// capture time in free run) costs its text only. It looks the same: the
// picture is drawn by the application's style, as the panel would be.
void CachePanelOf(QLineEdit* edit);

}  // namespace platform
