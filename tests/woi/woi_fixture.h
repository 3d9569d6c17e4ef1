#pragma once

// Shared by the WOI tests: the capture dialog opened from a settings file that
// allows WOI, on the recording fakes, and short ways to read the list.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture_dlg.h"
#include "capture/capture_fixture.h"
#include "components/image_view.h"
#include "support/fake_components.h"

namespace woitest {

using C = CCaptureDlg;

class WoiTest : public captest::CaptureTest {
 protected:
  // Opens with WOI allowed; body runs while the dialog is up.
  void RunWithWoi(const std::function<void()>& body) {
    Choose(SettingsFile("WoiUsable=TRUE"));
    Run(body);
  }

  // The texts of list row n, columns 0 to 5.
  std::vector<std::string> Row(int n) const {
    std::vector<std::string> texts;
    for (int c = 0; c < 6; ++c) texts.push_back(GetItemText(dlg().m_woiList, n, c));
    return texts;
  }
  std::vector<std::string> Edges(int n) const {
    std::vector<std::string> texts;
    for (int c = 1; c <= 4; ++c) texts.push_back(GetItemText(dlg().m_woiList, n, c));
    return texts;
  }
  const testsupport::FakeImageView::Graphic& RectOf(int n) const {
    return world.view.graphics.at(dlg().m_graphicIds[n]);
  }
  const testsupport::FakeImageView::Graphic& LabelOf(int n) const {
    return world.view.graphics.at(dlg().m_labelIds[n]);
  }

  void EnterEditMode() {
    driver().Click(C::kIdc_WoiEdit);
    ASSERT_EQ(dlg().m_bWoiEdit, 1) << "edit mode did not start";
  }
  void LeaveEditMode() { driver().Click(C::kIdc_WoiEdit); }

  // The user drags window n's rectangle: a step that leaves it at the given
  // edges, then (when finished) the end of the drag.
  void DragStep(int n, double xs, double ys, double xe, double ye) {
    world.view.MoveGraphic(dlg().m_graphicIds[n], xs, ys, xe, ye);
    world.view.RaiseEvent(components::kEventGraphicChanging, dlg().m_graphicIds[n]);
  }
  void Drag(int n, double xs, double ys, double xe, double ye) {
    DragStep(n, xs, ys, xe, ye);
    world.view.RaiseEvent(components::kEventGraphicChanged, dlg().m_graphicIds[n]);
  }

  // From now until StopWatchingBusyText, each device call is noted in busyAt
  // with the busy text shown while it runs: "SetWoiMode(1,0) カメラ通信中".
  void WatchBusyText() {
    world.log.onEntry = [this](std::string_view component, std::string_view entry) {
      if (component == "device") busyAt.push_back(std::string(entry) + " " + Text(C::kIdc_Busy));
    };
  }
  void StopWatchingBusyText() { world.log.onEntry = nullptr; }
  std::vector<std::string> busyAt;

  // The dialog's entries in the log since mark whose operation is one of ops.
  std::vector<std::string> Since(std::size_t mark, std::initializer_list<std::string_view> ops) const {
    std::vector<std::string> picked;
    for (const std::string& e : world.log.Since(mark)) {
      const std::string op = e.substr(0, e.find('('));
      for (std::string_view o : ops) {
        if (op == o) {
          picked.push_back(e);
          break;
        }
      }
    }
    return picked;
  }
};

inline const char* const kBusy = "カメラ通信中";

}  // namespace woitest
