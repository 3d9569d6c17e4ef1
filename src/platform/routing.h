#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/dialog.h"

namespace platform {

namespace route_detail {

template <class F>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};

}  // namespace route_detail

// The dialog class of handler H (a member function of it).
template <auto H>
using HandlerClass = typename route_detail::MemberOf<decltype(H)>::Class;

// One entry of a dialog class's routing table: which message it takes and
// the handler to call with the message's values. The makers below build the
// call from the member function, a template argument, so the table holds one
// plain function per entry:
//   platform::OnClicked<&CMyDlg::OnGrab>(kIdc_Grab)
template <class D>
struct Route {
  Msg msg;
  int id = 0;    // control id (Command, Notify, ControlEvent); 0 otherwise
  int code = 0;  // notification code or event number
  bool matchCode = false;
  void (*call)(D&, const Message&, std::intptr_t& result) = nullptr;
};

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)()> Route<D> OnClicked(int id) {
  return {Msg::Command, id, kClicked, true, [](D& d, const Message&, std::intptr_t&) { (d.*H)(); }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)()> Route<D> OnSelChange(int id) {
  return {Msg::Command, id, kSelChange, true, [](D& d, const Message&, std::intptr_t&) { (d.*H)(); }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)(const ListViewNotify*, std::intptr_t*)> Route<D> OnNotify(
    int id, int code) {
  return {Msg::Notify, id, code, true, [](D& d, const Message& m, std::intptr_t& result) {
            (d.*H)(static_cast<const ListViewNotify*>(m.data), &result);
          }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)(std::uintptr_t)> Route<D> OnTimerMsg() {
  return {Msg::Timer, 0, 0, false,
          [](D& d, const Message& m, std::intptr_t&) { (d.*H)(static_cast<std::uintptr_t>(m.wParam)); }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)(int, int, WindowHandle)> Route<D> OnHScrollMsg() {
  return {Msg::HScroll, 0, 0, false, [](D& d, const Message& m, std::intptr_t&) {
            (d.*H)(m.code, static_cast<int>(m.wParam), static_cast<WindowHandle>(m.data));
          }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)(unsigned, std::intptr_t)> Route<D> OnSysCommandMsg() {
  return {Msg::SysCommand, 0, 0, false,
          [](D& d, const Message& m, std::intptr_t&) { (d.*H)(static_cast<unsigned>(m.wParam), m.lParam); }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)()> Route<D> OnPaintMsg() {
  return {Msg::Paint, 0, 0, false, [](D& d, const Message&, std::intptr_t&) { (d.*H)(); }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), IconHandle (D::*)()> Route<D> OnQueryDragIconMsg() {
  return {Msg::QueryDragIcon, 0, 0, false, [](D& d, const Message&, std::intptr_t& result) {
            result = reinterpret_cast<std::intptr_t>((d.*H)());
          }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)()> Route<D> OnDestroyMsg() {
  return {Msg::Destroy, 0, 0, false, [](D& d, const Message&, std::intptr_t&) { (d.*H)(); }};
}

template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H), void (D::*)(unsigned, int, int)> Route<D> OnSizeMsg() {
  return {Msg::Size, 0, 0, false, [](D& d, const Message& m, std::intptr_t&) {
            (d.*H)(static_cast<unsigned>(m.wParam), static_cast<int>(m.lParam), m.code);
          }};
}

// An event of a hosted control with up to five integer arguments; missing
// ones are 0.
template <auto H, class D = HandlerClass<H>>
requires std::same_as<decltype(H),
                      void (D::*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)>
    Route<D> OnControlEvent(int id, int eventId) {
  return {Msg::ControlEvent, id, eventId, true, [](D& d, const Message& m, std::intptr_t&) {
            const auto args = *static_cast<const std::span<const std::int32_t>*>(m.data);
            std::int32_t a[5] = {0, 0, 0, 0, 0};
            for (std::size_t i = 0; i < args.size() && i < 5; ++i) a[i] = args[i];
            (d.*H)(a[0], a[1], a[2], a[3], a[4]);
          }};
}

// Finds the first entry that matches and calls it. Returns false when none does.
template <class D>
bool DispatchRoute(D& dialog, const std::vector<Route<D>>& table, const Message& m, std::intptr_t& result) {
  for (const Route<D>& r : table) {
    if (r.msg != m.msg) continue;
    if (r.matchCode && (r.id != m.id || r.code != m.code)) continue;
    r.call(dialog, m, result);
    return true;
  }
  return false;
}

// In a dialog class:  bool RouteMessage(const platform::Message& m, std::intptr_t& r) override;
// defined as          return platform::DispatchRoute(*this, Routes(), m, r);
// with Routes() returning the class's static table.

}  // namespace platform
