#pragma once

#include <string>

namespace platform {

class Dialog;
class ControlWrapper;

// One run of a dialog's data exchange, in one direction. The exchange helpers
// are called in the dialog's ExchangeData in the order the members are bound;
// a failing read shows its message, focuses the control and stops the run.
class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool fromControls) : dialog_(dialog), fromControls_(fromControls) {}

  Dialog& dialog() const { return dialog_; }

  // Attaches a wrapper to its control (once; a later run leaves it attached).
  void Control(int id, ControlWrapper& wrapper);
  // Selection index of a drop-down list; -1 when none.
  void ComboIndex(int id, int& index);
  // A whole decimal number, blanks around it allowed; "整数を入力してください。" otherwise.
  void Int(int id, int& value);
  // Plain text, no validation.
  void Text(int id, std::string& value);
  // After Int on the same control: "%1 から %2 までの整数を入力してください。" when outside.
  void Range(int& value, int minimum, int maximum);
  // Index of the checked radio button of the group beginning at firstId; -1 when none.
  void Radio(int firstId, int& index);
  // Check state of a check box (0, 1, 2); on writing, a value outside 0 to 2 becomes 0.
  void Check(int id, int& value);

  // Raised inside a failing read; Dialog::ReadControls catches it.
  struct Failure {};

 private:
  [[noreturn]] void Fail(std::string_view message);
  Dialog& dialog_;
  bool fromControls_;
  int lastId_ = -1;  // the control of the latest exchange, for validation messages
};

}  // namespace platform
