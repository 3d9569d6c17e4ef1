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
template <auto kH>
using HandlerClass = typename route_detail::MemberOf<decltype(kH)>::Class;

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

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)()> Route<D> OnClicked(int id) {
  return {Msg::kCommand, id, kClicked, true, [](D& d, const Message&, std::intptr_t&) { (d.*kH)(); }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)()> Route<D> OnSelChange(int id) {
  return {Msg::kCommand, id, kSelChange, true, [](D& d, const Message&, std::intptr_t&) { (d.*kH)(); }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)(const ListViewNotify*, std::intptr_t*)> Route<D> OnNotify(
    int id, int code) {
  return {Msg::kNotify, id, code, true, [](D& d, const Message& m, std::intptr_t& result) {
            (d.*kH)(static_cast<const ListViewNotify*>(m.data), &result);
          }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)(std::uintptr_t)> Route<D> OnTimerMsg() {
  return {Msg::kTimer, 0, 0, false,
          [](D& d, const Message& m, std::intptr_t&) { (d.*kH)(static_cast<std::uintptr_t>(m.wParam)); }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)(int, int, WindowHandle)> Route<D> OnHScrollMsg() {
  return {Msg::kHScroll, 0, 0, false, [](D& d, const Message& m, std::intptr_t&) {
            (d.*kH)(m.code, static_cast<int>(m.wParam), static_cast<WindowHandle>(m.data));
          }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)(unsigned, std::intptr_t)> Route<D> OnSysCommandMsg() {
  return {Msg::kSysCommand, 0, 0, false,
          [](D& d, const Message& m, std::intptr_t&) { (d.*kH)(static_cast<unsigned>(m.wParam), m.lParam); }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)()> Route<D> OnPaintMsg() {
  return {Msg::kPaint, 0, 0, false, [](D& d, const Message&, std::intptr_t&) { (d.*kH)(); }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), IconHandle (D::*)()> Route<D> OnQueryDragIconMsg() {
  return {Msg::kQueryDragIcon, 0, 0, false, [](D& d, const Message&, std::intptr_t& result) {
            result = reinterpret_cast<std::intptr_t>((d.*kH)());
          }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)()> Route<D> OnDestroyMsg() {
  return {Msg::kDestroy, 0, 0, false, [](D& d, const Message&, std::intptr_t&) { (d.*kH)(); }};
}

template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH), void (D::*)(unsigned, int, int)> Route<D> OnSizeMsg() {
  return {Msg::kSize, 0, 0, false, [](D& d, const Message& m, std::intptr_t&) {
            (d.*kH)(static_cast<unsigned>(m.wParam), static_cast<int>(m.lParam), m.code);
          }};
}

// An event of a hosted control with up to five integer arguments; missing
// ones are 0.
template <auto kH, class D = HandlerClass<kH>>
requires std::same_as<decltype(kH),
                      void (D::*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)>
    Route<D> OnControlEvent(int id, int eventId) {
  return {Msg::kControlEvent, id, eventId, true, [](D& d, const Message& m, std::intptr_t&) {
            const auto args = *static_cast<const std::span<const std::int32_t>*>(m.data);
            std::int32_t a[5] = {0, 0, 0, 0, 0};
            for (std::size_t i = 0; i < args.size() && i < 5; ++i) a[i] = args[i];
            (d.*kH)(a[0], a[1], a[2], a[3], a[4]);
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
