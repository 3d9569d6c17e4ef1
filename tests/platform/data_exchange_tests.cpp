// Data exchange between a dialog's controls and its members: the integer
// parse, the range check, their messages and focus, where a failing read
// stops, and what writing does with values outside their range.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/dialog_fixture.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace platformtest {
namespace {

using platform::DialogDriver;

// Shown when the text cannot be parsed. The other message belongs to the range check and names the
// limits that TestDialog passes to Range.
constexpr const char* kNotAnInteger = "整数を入力してください。";
constexpr const char* kOutOfRange = "1 から 250 までの整数を入力してください。";

// The two failures leave different values behind. "12ms" does not parse, so number keeps its
// initial 5; "251" parses and is stored, and only then does the range check refuse it, so number
// is 251.
TEST_F(DialogTest, ReadingTheNumberFieldAcceptsWholeDecimalNumbersWithBlanksAround) {
  struct Case {
    const char* text;
    bool ok;
    int value;
    const char* message;
  } cases[] = {
      {"42", true, 42, nullptr},         {"  42  ", true, 42, nullptr},
      {"\t7", true, 7, nullptr},         {"+3", true, 3, nullptr},
      {"250", true, 250, nullptr},       {"1", true, 1, nullptr},
      {"0", false, 0, kOutOfRange},  // a number, stored, then out of range
      {"251", false, 251, kOutOfRange},  {"-7", false, -7, kOutOfRange},
      {"", false, 5, kNotAnInteger},     {"   ", false, 5, kNotAnInteger},
      {"abc", false, 5, kNotAnInteger},  {"4 2", false, 5, kNotAnInteger},
      {"1.5", false, 5, kNotAnInteger},  {"12ms", false, 5, kNotAnInteger},
      {"+-1", false, 5, kNotAnInteger},  {"99999999999", false, 5, kNotAnInteger},  // beyond a 32-bit number
      {"１２", false, 5, kNotAnInteger},                                            // full-width digits
  };
  for (const Case& c : cases) {
    // The fixture's ui collects messages across runs, so it is emptied for each row to make the
    // count below that row's own.
    ui.ClearMessages();
    // A new dialog for each row, so that number starts from 5 again.
    TestDialog dlg;
    bool read = false;
    int focused = 0;
    QString selected;
    Run(dlg, [&](TestDialog& d, DialogDriver& user) {
      // Focus is parked on another control first. Finding it on the number field afterwards shows
      // that the failing read moved it.
      d.FocusControl(platform::kIdOk);
      user.SetEditText(kIdNumber, c.text);
      read = d.ReadControls();
      // Focus and selection are taken inside the script because the controls no longer exist once
      // Run returns.
      focused = FocusedControl(d);
      selected = qobject_cast<QLineEdit*>(user.Widget(kIdNumber))->selectedText();
    });
    EXPECT_EQ(read, c.ok) << c.text;
    EXPECT_EQ(dlg.number, c.value) << c.text;
    if (c.ok) {
      EXPECT_TRUE(ui.Messages().empty()) << c.text;
      continue;
    }
    ASSERT_EQ(ui.Messages().size(), 1u) << c.text;
    const testsupport::ShownMessage& m = ui.Messages()[0];
    EXPECT_EQ(m.text, c.message) << c.text;
    EXPECT_EQ(m.title, platform::ApplicationName());
    EXPECT_EQ(m.style, platform::kMbOk | platform::kMbIconExclamation);
    EXPECT_EQ(m.ownerTemplate, kTestTemplate);
    EXPECT_EQ(focused, kIdNumber) << c.text;
    // The whole rejected text is selected, blanks included, so that typing replaces it.
    EXPECT_EQ(selected, QString::fromUtf8(c.text)) << c.text;
  }
}

TEST_F(DialogTest, TheRangeMessageNamesTheLimits) {
  struct Exchange : TestDialog {
    int value = 0;
    // Replaces the exchange of TestDialog altogether, so this field and its limits are all that is
    // read or written.
    void ExchangeData(platform::DataExchange& dx) override {
      dx.Int(kIdNumber, value);
      dx.Range(value, -10, 1000);
    }
  } dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    // One above the upper limit. The lower limit has to appear in the message with its sign.
    user.SetEditText(kIdNumber, "1001");
    EXPECT_FALSE(d.ReadControls());
  });
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{"-10 から 1000 までの整数を入力してください。"}));
}

TEST_F(DialogTest, AFailingReadStopsTheExchangeAtItsMember) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    d.text = "old";
    // 7 is no index of this three-button group and no check state, so finding it again after the
    // read proves the members were not written.
    d.radio = 7;
    d.check = 7;
    user.SetEditText(kIdReadOnly, "new");
    user.Click(kIdRadioB);
    user.Click(kIdCheck);
    // The number is exchanged before the text, the radio group and the check box. Its failure
    // therefore leaves those three unread although their controls have changed.
    user.SetEditText(kIdNumber, "0");
    EXPECT_FALSE(d.ReadControls());
    EXPECT_EQ(d.number, 0);    // stored before the range check failed
    EXPECT_EQ(d.text, "old");  // after it: untouched
    EXPECT_EQ(d.radio, 7);
    EXPECT_EQ(d.check, 7);
    // The edits made above are still in the controls, so a read that passes the range check now
    // brings them all in.
    user.SetEditText(kIdNumber, "9");
    EXPECT_TRUE(d.ReadControls());
    EXPECT_EQ(d.text, "new");
    EXPECT_EQ(d.radio, 1);
    EXPECT_EQ(d.check, 1);
  });
}

TEST_F(DialogTest, RadioIndexCountsOnlyTheRadioButtonsOfTheGroup) {
  struct Case {
    bool a, b, c;
    int index;
  } cases[] = {
      {true, false, false, 0}, {false, true, false, 1}, {false, false, true, 2}, {false, false, false, -1}};
  TestDialog dlg;
  Run(dlg, [&](TestDialog& d, DialogDriver&) {
    // This check box stands between B and C in the template. If it were counted, C would be index
    // 3 instead of 2.
    d.CheckButton(kIdInGroupCheck, true);
    d.CheckButton(kIdOtherRadio, true);  // after the group's end: not counted, not written
    for (const Case& c : cases) {
      d.CheckButton(kIdRadioA, c.a);
      d.CheckButton(kIdRadioB, c.b);
      d.CheckButton(kIdRadioC, c.c);
      ASSERT_TRUE(d.ReadControls());
      EXPECT_EQ(d.radio, c.index);
    }
    // Writing checks the one at the index and clears the rest.
    for (int index : {2, 0, -1, 5}) {
      // -1 and 5 name no button of the group, so writing them clears all three.
      d.radio = index;
      d.WriteControls();
      EXPECT_EQ(d.IsButtonChecked(kIdRadioA), index == 0) << index;
      EXPECT_EQ(d.IsButtonChecked(kIdRadioB), false) << index;
      EXPECT_EQ(d.IsButtonChecked(kIdRadioC), index == 2) << index;
      EXPECT_TRUE(d.IsButtonChecked(kIdInGroupCheck));
      EXPECT_TRUE(d.IsButtonChecked(kIdOtherRadio)) << index;
    }
  });
}

TEST_F(DialogTest, WritingShowsValuesUnvalidatedAndResetsCheckStatesOutsideTheirRange) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    // With a single entry, 0 is the one valid index. Writing 3 or -1 leaves the combo box without
    // a selection.
    d.ComboAddString(kIdCombo, "a");
    struct Case {
      int number, check, combo;
      const char* shown;
      int checkAfter, comboSel;
    } cases[] = {
        {300, 1, 0, "300", 1, 0}, {0, 2, 3, "0", 2, -1}, {-5, 3, -1, "-5", 0, -1}, {7, -1, 0, "7", 0, 0}};
    for (const Case& c : cases) {
      d.number = c.number;
      d.check = c.check;
      d.combo = c.combo;
      // Writing makes no range check: 300 and -5 are shown as they are and no message appears. A
      // check state of 3 or -1 is set to 0 in the member as well, while 2 is kept.
      d.WriteControls();
      EXPECT_EQ(GetControlText(d, kIdNumber), c.shown);
      EXPECT_EQ(d.check, c.checkAfter) << c.check;
      EXPECT_EQ(ComboGetCurSel(d, kIdCombo), c.comboSel) << c.combo;
      d.number = 5;
      // Puts a valid number back first. With 300 still in the field the read would stop at the
      // range check and never get to the check box.
      d.SetControlText(kIdNumber, "5");
      ASSERT_TRUE(d.ReadControls());
      EXPECT_EQ(d.check, c.checkAfter) << "read back";
    }
  });
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(DialogTest, InitialisationWritesTheMembersAndAttachesTheWrappersOnce) {
  TestDialog dlg;
  dlg.number = 77;
  dlg.text = "text";
  dlg.radio = 1;
  dlg.pushLike = 1;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    EXPECT_EQ(GetControlText(d, kIdNumber), "77");
    EXPECT_EQ(GetControlText(d, kIdReadOnly), "text");
    EXPECT_TRUE(d.IsButtonChecked(kIdRadioB));
    EXPECT_TRUE(d.IsButtonChecked(kIdPushLike));
    // The combo box has no entries yet, so the member's index 0 selects nothing.
    EXPECT_EQ(ComboGetCurSel(d, kIdCombo), -1);
    // ExchangeData hands the slider to Control on each pass. The handle has to survive a second
    // pass unchanged.
    const platform::WindowHandle before = d.slider.Handle();
    d.WriteControls();
    EXPECT_EQ(d.slider.Handle(), before);
    EXPECT_EQ(d.slider.Handle(), ControlHandle(d, kIdSlider));
  });
}

TEST_F(DialogTest, ExchangeWithAControlThatDoesNotExistIsAnError) {
  struct Missing : TestDialog {
    int value = 0;
    // No control has the number 999, so both directions of the exchange fail: the write at
    // initialisation and the read at OK.
    void ExchangeData(platform::DataExchange& dx) override { dx.Int(999, value); }
  } dlg;
  // Once while initialising (the dialog still opens), once at OK (it stays open).
  Run(dlg, [&](TestDialog& d, DialogDriver& user) {
    EXPECT_EQ(ui.Messages().size(), 1u);
    user.Click(platform::kIdOk);
    EXPECT_FALSE(d.IsEnded());
  });
  // Still two after the dialog has been closed: leaving by the close box does not read the
  // controls.
  ASSERT_EQ(ui.Messages().size(), 2u);
  for (const auto& m : ui.Messages()) {
    EXPECT_EQ(m.title, "エラー");
    EXPECT_NE(m.text.find("0x80070057"), std::string::npos) << m.text;
  }
}

}  // namespace
}  // namespace platformtest
