#include "platform/data_exchange.h"

#include <QComboBox>
#include <charconv>
#include <string_view>

#include "base/status.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_window.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A whole decimal number with an optional sign, blanks around it allowed. A
// number beyond the 32-bit range is not one.
bool ParseInt(std::string_view text, int& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string_view digits = text.substr(b, e - b);
  const bool plus = !digits.empty() && digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  // from_chars does not accept a plus sign, so it is removed first; "+-5" must then be refused
  // here or it would be read as -5.
  if (digits.empty() || (plus && digits.front() == '-')) return false;
  int parsed = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // Both tests are needed: "12a" parses but stops early, and 2147483648 is consumed whole but is
  // out of range.
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  value = parsed;
  return true;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement containing from is not replaced
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

void DataExchange::Control(int id, ControlWrapper& wrapper) {
  // Later exchanges of the same dialog leave an existing link alone.
  if (wrapper.IsAttached()) return;
  ControlWindow* c = dialog_.window_ ? dialog_.window_->Control(id) : nullptr;
  if (c == nullptr) throw ComponentError(E_INVALIDARG, "no control " + std::to_string(id));
  wrapper.Attach(c);
}

namespace {
ControlWindow& Need(const std::unique_ptr<DialogWindow>& window, int id) {
  ControlWindow* c = window ? window->Control(id) : nullptr;
  if (c == nullptr) throw ComponentError(E_INVALIDARG, "no control " + std::to_string(id));
  return *c;
}
}  // namespace

void DataExchange::ComboIndex(int id, int& index) {
  ControlWindow& c = Need(dialog_.window_, id);
  lastId_ = id;
  QComboBox* combo = c.Combo();
  if (combo == nullptr) throw ComponentError(E_INVALIDARG, "not a combo box");
  if (fromControls_) {
    index = combo->currentIndex();
  } else {
    // An index outside the list clears the selection.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  }
}

void DataExchange::Int(int id, int& value) {
  ControlWindow& c = Need(dialog_.window_, id);
  lastId_ = id;
  if (fromControls_) {
    int parsed = 0;
    // Fail throws, so value keeps its old content when the text is not a number.
    if (!ParseInt(c.Text(), parsed)) Fail("整数を入力してください。");
    value = parsed;
  } else {
    c.SetText(std::to_string(value));
  }
}

void DataExchange::Text(int id, std::string& value) {
  ControlWindow& c = Need(dialog_.window_, id);
  lastId_ = id;
  if (fromControls_) {
    value = c.Text();
  } else {
    c.SetText(value);
  }
}

void DataExchange::Range(int& value, int minimum, int maximum) {
  // Must directly follow the call that read value, because Fail puts the focus on the control in
  // lastId_. The value has already been stored by then.
  if (!fromControls_) return;
  if (value < minimum || value > maximum) {
    std::string text = "%1 から %2 までの整数を入力してください。";
    text = ReplaceAll(std::move(text), "%1", std::to_string(minimum));
    text = ReplaceAll(std::move(text), "%2", std::to_string(maximum));
    Fail(text);
  }
}

void DataExchange::Radio(int firstId, int& index) {
  ControlWindow& first = Need(dialog_.window_, firstId);
  lastId_ = firstId;
  // The group runs from firstId to the next control that starts a group; only
  // its radio buttons count. Walked in place: this runs at every free-run tick.
  if (fromControls_) index = -1;
  int n = 0;
  bool inGroup = false;
  for (const auto& c : dialog_.window_->Controls()) {
    if (c.get() == &first) {
      inGroup = true;
    } else if (inGroup && c->StartsGroup()) {
      break;
    }
    if (!inGroup || c->Kind() != ControlKind::kRadioButton) continue;
    if (!fromControls_) {
      c->SetCheckState(n == index ? 1 : 0);
    } else if (index < 0 && c->CheckState() != 0) {
      index = n;
    }
    ++n;
  }
}

void DataExchange::Check(int id, int& value) {
  ControlWindow& c = Need(dialog_.window_, id);
  lastId_ = id;
  if (fromControls_) {
    value = c.CheckState();
  } else {
    // Also changes the caller's variable, so it matches what the control shows.
    if (value < 0 || value > 2) value = 0;
    c.SetCheckState(value);
  }
}

// Does not return. The message comes first, and then the entry is focused and selected so that
// typing replaces it.
void DataExchange::Fail(std::string_view message) {
  CurrentUi().MessageBox(&dialog_, message, ApplicationName(), kMbOk | kMbIconExclamation);
  if (lastId_ != -1) {
    dialog_.FocusControl(lastId_);
    dialog_.SelectAllText(lastId_);
  }
  throw Failure{};
}

}  // namespace platform
