#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/dialog.h"

namespace platform {

// One entry of a dialog class's routing table.
template <class D>
struct Route {
  Msg msg;
  int id = 0;    // control id (Command, Notify, ControlEvent); 0 otherwise
  int code = 0;  // notification code or event number
  bool matchCode = false;
  void (*call)(D&, const Message&, std::intptr_t& result) = nullptr;
  void (D::*plain)() = nullptr;
  void (D::*timer)(std::uintptr_t) = nullptr;
  void (D::*sysCommand)(unsigned, std::intptr_t) = nullptr;
  IconHandle (D::*icon)() = nullptr;
  void (D::*size)(unsigned, int, int) = nullptr;
  void (D::*scroll)(int, int, WindowHandle) = nullptr;
  void (D::*notify)(const ListViewNotify*, std::intptr_t*) = nullptr;
  void (D::*event5)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) = nullptr;
};

template <class D>
Route<D> OnClicked(int id, void (D::*h)()) {
  Route<D> r{Msg::Command, id, kClicked, true};
  r.plain = h;
  return r;
}
template <class D>
Route<D> OnSelChange(int id, void (D::*h)()) {
  Route<D> r{Msg::Command, id, kSelChange, true};
  r.plain = h;
  return r;
}
template <class D>
Route<D> OnNotify(int id, int code, void (D::*h)(const ListViewNotify*, std::intptr_t*)) {
  Route<D> r{Msg::Notify, id, code, true};
  r.notify = h;
  return r;
}
template <class D>
Route<D> OnTimerMsg(void (D::*h)(std::uintptr_t)) {
  Route<D> r{Msg::Timer};
  r.timer = h;
  return r;
}
template <class D>
Route<D> OnHScrollMsg(void (D::*h)(int, int, WindowHandle)) {
  Route<D> r{Msg::HScroll};
  r.scroll = h;
  return r;
}
template <class D>
Route<D> OnSysCommandMsg(void (D::*h)(unsigned, std::intptr_t)) {
  Route<D> r{Msg::SysCommand};
  r.sysCommand = h;
  return r;
}
template <class D>
Route<D> OnPaintMsg(void (D::*h)()) {
  Route<D> r{Msg::Paint};
  r.plain = h;
  return r;
}
template <class D>
Route<D> OnQueryDragIconMsg(IconHandle (D::*h)()) {
  Route<D> r{Msg::QueryDragIcon};
  r.icon = h;
  return r;
}
template <class D>
Route<D> OnDestroyMsg(void (D::*h)()) {
  Route<D> r{Msg::Destroy};
  r.plain = h;
  return r;
}
template <class D>
Route<D> OnSizeMsg(void (D::*h)(unsigned, int, int)) {
  Route<D> r{Msg::Size};
  r.size = h;
  return r;
}
template <class D>
Route<D> OnControlEvent(int id, int eventId,
                        void (D::*h)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)) {
  Route<D> r{Msg::ControlEvent, id, eventId, true};
  r.event5 = h;
  return r;
}

// Finds the first entry that matches and calls it. Returns false when none does.
template <class D>
bool DispatchRoute(D& dialog, const std::vector<Route<D>>& table, const Message& m, std::intptr_t& result) {
  for (const Route<D>& r : table) {
    if (r.msg != m.msg) continue;
    if (r.matchCode && (r.id != m.id || r.code != m.code)) continue;
    switch (m.msg) {
      case Msg::Command:
      case Msg::Paint:
      case Msg::Destroy:
        (dialog.*r.plain)();
        break;
      case Msg::Notify:
        (dialog.*r.notify)(static_cast<const ListViewNotify*>(m.data), &result);
        break;
      case Msg::Timer:
        (dialog.*r.timer)(static_cast<std::uintptr_t>(m.wParam));
        break;
      case Msg::HScroll:
        (dialog.*r.scroll)(m.code, static_cast<int>(m.wParam), static_cast<WindowHandle>(m.data));
        break;
      case Msg::SysCommand:
        (dialog.*r.sysCommand)(static_cast<unsigned>(m.wParam), m.lParam);
        break;
      case Msg::QueryDragIcon:
        result = reinterpret_cast<std::intptr_t>((dialog.*r.icon)());
        break;
      case Msg::Size:
        (dialog.*r.size)(static_cast<unsigned>(m.wParam), static_cast<int>(m.lParam), m.code);
        break;
      case Msg::ControlEvent: {
        auto args = *static_cast<const std::span<const std::int32_t>*>(m.data);
        std::int32_t a[5] = {0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < args.size() && i < 5; ++i) a[i] = args[i];
        (dialog.*r.event5)(a[0], a[1], a[2], a[3], a[4]);
        break;
      }
      case Msg::KeyDown:
        return false;
    }
    return true;
  }
  return false;
}

// In a dialog class:  bool RouteMessage(const platform::Message& m, std::intptr_t& r) override;
// defined as          return platform::DispatchRoute(*this, Routes(), m, r);
// with Routes() returning the class's static table.

}  // namespace platform
