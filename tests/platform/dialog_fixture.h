#pragma once

// A dialog template with one control of each kind, a dialog class on it that
// records every message it is sent, and a hosted control kind whose events the
// test raises.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/component.h"
#include "driver/dialog_driver.h"
#include "platform/controls.h"
#include "platform/data_exchange.h"
#include "platform/dialog.h"
#include "platform/event_source.h"
#include "platform/hosted_control.h"
#include "platform/templates.h"
#include "support/scripted_ui.h"

namespace platformtest {

inline constexpr int kTestTemplate = 9100;
inline constexpr int kPlainTemplate = 9101;  // fixed size, no system menu
inline constexpr const char* kHostedKind = "test.hosted";

enum : int {
  kIdNumber = 10,    // edit, right-aligned
  kIdReadOnly = 11,  // edit, read-only
  kIdTerms = 12,     // multi-line read-only edit that keeps Enter
  kIdRadioA = 20,    // radio group: 20, 21, (check box 22), 23; ends at 24
  kIdRadioB = 21,
  kIdInGroupCheck = 22,
  kIdRadioC = 23,
  kIdGroupEnd = 24,
  kIdOtherRadio = 25,  // a radio button of the next group
  kIdCheck = 30,
  kIdPushLike = 31,
  kIdCombo = 40,
  kIdSlider = 50,
  kIdList = 60,
  kIdHosted = 70,
  kIdDisabled = 80,
};

// A copy of a message as the dialog saw it.
struct Seen {
  platform::Msg msg;
  int id = 0;
  int code = 0;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
  const void* data = nullptr;
  platform::ListViewNotify notify;  // Notify only
  std::vector<std::int32_t> args;   // ControlEvent only
  int sliderPos = 0;                // HScroll only: the trackbar's position when it arrived
};

class TestDialog : public platform::Dialog {
 public:
  explicit TestDialog(int templateId = kTestTemplate, Dialog* parent = nullptr)
      : Dialog(templateId, parent) {}

  // Members exchanged in this order: slider, list, number (range 1..250 when
  // rangeCheck), text, radio group, check box, push-like, combo.
  platform::Trackbar slider;
  platform::ListView list;
  int number = 5;
  bool rangeCheck = true;
  std::string text;
  int radio = 0;
  int check = 0;
  int pushLike = 0;
  int combo = 0;

  std::vector<Seen> seen;
  // Runs for each message before the platform's handling; returns true to take it.
  std::function<bool(const platform::Message&, std::intptr_t&)> onMessage;
  std::function<bool(const platform::Message&)> filter;  // replaces FilterMessage when set
  bool initialized = false;
  bool initResult = true;

  std::vector<Seen> Of(platform::Msg msg) const {
    std::vector<Seen> out;
    for (const Seen& s : seen) {
      if (s.msg == msg) out.push_back(s);
    }
    return out;
  }

  // The messages of a kind that came before the user closed the dialog (test
  // scripts end with the close box).
  std::vector<Seen> BeforeClose(platform::Msg msg) const {
    std::vector<Seen> out;
    for (const Seen& s : seen) {
      if (s.msg == platform::Msg::kSysCommand && s.wParam == platform::kScClose) break;
      if (s.msg == msg) out.push_back(s);
    }
    return out;
  }

  using Dialog::Default;
  using Dialog::PreTranslateMessage;

 protected:
  void ExchangeData(platform::DataExchange& dx) override {
    if (templateId() != kTestTemplate) return;
    dx.Control(kIdSlider, slider);
    dx.Control(kIdList, list);
    dx.Int(kIdNumber, number);
    if (rangeCheck) dx.Range(number, 1, 250);
    dx.Text(kIdReadOnly, text);
    dx.Radio(kIdRadioA, radio);
    dx.Check(kIdCheck, check);
    dx.Check(kIdPushLike, pushLike);
    dx.ComboIndex(kIdCombo, combo);
  }
  bool InitializeDialog() override {
    initialized = true;
    Dialog::InitializeDialog();
    return initResult;
  }
  bool FilterMessage(const platform::Message& m) override {
    if (filter) return filter(m);
    return Dialog::FilterMessage(m);
  }
  bool RouteMessage(const platform::Message& m, std::intptr_t& result) override {
    Seen s{m.msg, m.id, m.code, m.wParam, m.lParam, m.data, {}, {}, 0};
    if (m.msg == platform::Msg::kNotify && m.data)
      s.notify = *static_cast<const platform::ListViewNotify*>(m.data);
    if (m.msg == platform::Msg::kControlEvent && m.data) {
      auto args = *static_cast<const std::span<const std::int32_t>*>(m.data);
      s.args.assign(args.begin(), args.end());
    }
    if (m.msg == platform::Msg::kHScroll && slider.IsAttached()) s.sliderPos = slider.GetPos();
    seen.push_back(s);
    return onMessage ? onMessage(m, result) : false;
  }

 private:
  int templateId() const { return TemplateId(*this); }
};

// The object of the hosted test control: it raises the events the test asks for.
class TestHostedObject : public platform::ComponentBase<platform::IEventSource> {
 public:
  platform::Status raw_Advise(platform::IEventSink* sink) override {
    sinks.push_back(sink);
    return platform::S_OK;
  }
  platform::Status raw_Unadvise(platform::IEventSink* sink) override {
    std::erase(sinks, sink);
    ++unadvised;
    return platform::S_OK;
  }
  void Raise(std::int32_t eventId, std::vector<std::int32_t> args) {
    for (platform::IEventSink* s : std::vector(sinks)) s->OnControlEvent(eventId, args);
  }
  std::vector<platform::IEventSink*> sinks;
  int unadvised = 0;
};

// Registers the test templates once and the hosted kind for the test's life.
class DialogTest : public ::testing::Test {
 protected:
  DialogTest();
  ~DialogTest() override;

  // Runs a TestDialog modally with body as the user's actions; returns the result.
  int Run(TestDialog& dlg, std::function<void(TestDialog&, platform::DialogDriver&)> body);

  testsupport::ScriptedUi ui;
  platform::ControlKindScope kinds;
  TestHostedObject* hosted = nullptr;  // the last one made
  bool hostedFails = false;
  std::vector<std::uint8_t> hostedInitData;
};

}  // namespace platformtest
