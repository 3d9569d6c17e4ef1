// Controls by id: radio groups, check boxes, the drop-down list, edits and
// statics, the trackbar's notifications and the list view's rows, check
// boxes and item-changed notifications.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "platform/dialog_fixture.h"

namespace platformtest {
namespace {

using platform::DialogDriver;
using platform::Msg;

// --- Buttons ----------------------------------------------------------------

TEST_F(DialogTest, ClickingARadioButtonClearsTheOthersOfItsGroupOnly) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    d.CheckButton(kIdInGroupCheck, true);
    d.CheckButton(kIdOtherRadio, true);
    user.Click(kIdRadioC);
    EXPECT_FALSE(d.IsButtonChecked(kIdRadioA));
    EXPECT_TRUE(d.IsButtonChecked(kIdRadioC));
    EXPECT_TRUE(d.IsButtonChecked(kIdInGroupCheck));  // not a radio button
    user.Click(kIdRadioC);                            // a checked one stays checked
    EXPECT_TRUE(d.IsButtonChecked(kIdRadioC));
    user.Click(kIdRadioB);
    EXPECT_FALSE(d.IsButtonChecked(kIdRadioC));
    EXPECT_TRUE(d.IsButtonChecked(kIdRadioB));
    EXPECT_TRUE(d.IsButtonChecked(kIdOtherRadio)) << "a radio button of another group";
    // The program's own check leaves the others alone.
    d.CheckButton(kIdRadioA, true);
    EXPECT_TRUE(d.IsButtonChecked(kIdRadioB));
  });
  std::vector<int> clicked;
  for (const Seen& s : dlg.BeforeClose(Msg::kCommand)) {
    EXPECT_EQ(s.code, platform::kClicked);
    clicked.push_back(s.id);
  }
  EXPECT_EQ(clicked, (std::vector<int>{kIdRadioC, kIdRadioC, kIdRadioB}));
}

TEST_F(DialogTest, CheckBoxesToggleThemselvesAndDisabledButtonsIgnoreClicks) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    user.Click(kIdCheck);
    user.Click(kIdPushLike);
    EXPECT_TRUE(d.IsButtonChecked(kIdCheck));
    EXPECT_TRUE(d.IsButtonChecked(kIdPushLike));
    EXPECT_NE(qobject_cast<QPushButton*>(user.Widget(kIdPushLike)), nullptr);  // drawn as a push button
    user.Click(kIdPushLike);
    EXPECT_FALSE(d.IsButtonChecked(kIdPushLike));
    EXPECT_FALSE(d.IsControlEnabled(kIdDisabled));
    user.Click(kIdDisabled);
    d.EnableControl(kIdCheck, false);
    user.Click(kIdCheck);
    EXPECT_TRUE(d.IsButtonChecked(kIdCheck));
  });
  std::vector<int> clicked;
  for (const Seen& s : dlg.BeforeClose(Msg::kCommand)) clicked.push_back(s.id);
  EXPECT_EQ(clicked, (std::vector<int>{kIdCheck, kIdPushLike, kIdPushLike}));
}

// --- Combo box --------------------------------------------------------------

TEST_F(DialogTest, DropDownListStartsWithoutSelectionAndReportsOnlyTheUsersChoice) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    EXPECT_EQ(ComboGetCurSel(d, kIdCombo), -1);
    EXPECT_EQ(d.ComboAddString(kIdCombo, "ノーマル"), 0);
    EXPECT_EQ(d.ComboAddString(kIdCombo, "内部トリガ(SW)"), 1);
    EXPECT_EQ(ComboGetCurSel(d, kIdCombo), -1);
    EXPECT_EQ(ComboGetCount(d, kIdCombo), 2);
    EXPECT_EQ(ComboGetItemText(d, kIdCombo, 1), "内部トリガ(SW)");
    for (int bad : {5, -1, 2}) {
      d.ComboSetCurSel(kIdCombo, 0);
      d.ComboSetCurSel(kIdCombo, bad);
      EXPECT_EQ(ComboGetCurSel(d, kIdCombo), -1) << bad;
    }
    d.ComboSetCurSel(kIdCombo, 1);
    EXPECT_TRUE(d.Of(Msg::kCommand).empty());
    user.SelectComboItem(kIdCombo, 0);
    EXPECT_EQ(ComboGetCurSel(d, kIdCombo), 0);
    d.ComboResetContent(kIdCombo);
    EXPECT_EQ(ComboGetCount(d, kIdCombo), 0);
    EXPECT_EQ(ComboGetCurSel(d, kIdCombo), -1);
  });
  const auto commands = dlg.BeforeClose(Msg::kCommand);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, kIdCombo);
  EXPECT_EQ(commands[0].code, platform::kSelChange);
}

// --- Edits and statics ------------------------------------------------------

TEST_F(DialogTest, EditsAndStaticsShowTheirTextAsTheStylesSay) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    auto* number = qobject_cast<QLineEdit*>(user.Widget(kIdNumber));
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->alignment() & Qt::AlignRight);
    auto* readOnly = qobject_cast<QLineEdit*>(user.Widget(kIdReadOnly));
    EXPECT_TRUE(readOnly->isReadOnly());
    // Drawn on the window's colour, unlike a field to type into.
    EXPECT_EQ(readOnly->palette().color(QPalette::Base), readOnly->palette().color(QPalette::Window));
    EXPECT_NE(number->palette().color(QPalette::Base), number->palette().color(QPalette::Window));
    auto* terms = qobject_cast<QPlainTextEdit*>(user.Widget(kIdTerms));
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(terms->isReadOnly());

    const std::string text = "【一】\r\n本文\r\n\r\n【二】\r\n終わり";
    d.SetControlText(kIdTerms, text);
    EXPECT_EQ(GetControlText(d, kIdTerms), text);
    EXPECT_EQ(terms->toPlainText().count(QLatin1Char('\n')), 4);

    // "&" marks an access key unless the static says otherwise; "&&" is one "&".
    EXPECT_EQ(qobject_cast<QLabel*>(user.Widget(kIdGroupEnd))->text(), QStringLiteral("A&B C"));
    EXPECT_EQ(GetControlText(d, kIdGroupEnd), "A&&B &C");
    bool sawNoPrefix = false;
    for (QLabel* l : user.Window()->findChildren<QLabel*>())
      sawNoPrefix |= l->text() == QStringLiteral("A&&B");
    EXPECT_TRUE(sawNoPrefix);

    d.FocusControl(kIdNumber);
    EXPECT_EQ(FocusedControl(d), kIdNumber);
    d.SetControlText(kIdNumber, "123");
    d.SelectAllText(kIdNumber);
    EXPECT_EQ(number->selectedText(), QStringLiteral("123"));
    EXPECT_FALSE(HasControl(d, 999));
    EXPECT_EQ(GetControlText(d, 999), "");
  });
}

TEST_F(DialogTest, MovingAControlChangesItsRectangleInClientCoordinates) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    d.MoveControl(kIdHosted, {10, 20, 110, 70}, true);
    EXPECT_EQ(d.GetControlRect(kIdHosted), (platform::Rect{10, 20, 110, 70}));
    // An unknown id gives a default rectangle instead of an error.
    EXPECT_EQ(d.GetControlRect(999), platform::Rect{});
  });
}

TEST_F(DialogTest, TheIconControlShowsItsIconResource) {
  TestDialog dlg;
  Run(dlg, [](TestDialog&, DialogDriver& user) {
    // Other statics are QLabels as well, so the labels that hold a picture are counted. The
    // comparison adds 1 or 0 for each, and the sum must be exactly one.
    int withPixmap = 0;
    for (QLabel* l : user.Window()->findChildren<QLabel*>()) withPixmap += !l->pixmap().isNull();
    EXPECT_EQ(withPixmap, 1);
  });
}

// --- Trackbar ---------------------------------------------------------------

TEST_F(DialogTest, TrackbarKeepsItsPositionInsideItsRange) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    d.slider.SetRange(1, 250, false);
    d.slider.SetTicFreq(10);
    EXPECT_EQ(GetRangeMin(d.slider), 1);
    EXPECT_EQ(GetRangeMax(d.slider), 250);
    EXPECT_EQ(GetTicFreq(d.slider), 10);
    struct Case {
      int set, pos;
    } cases[] = {{5, 5}, {0, 1}, {-3, 1}, {250, 250}, {251, 250}, {1000, 250}, {1, 1}};
    for (const Case& c : cases) {
      d.slider.SetPos(c.set);
      EXPECT_EQ(d.slider.GetPos(), c.pos) << c.set;
    }
    d.slider.SetPos(200);
    d.slider.SetRange(1, 100, true);
    EXPECT_EQ(d.slider.GetPos(), 100);
  });
  EXPECT_TRUE(dlg.Of(Msg::kHScroll).empty());  // the program's changes are not notified
}

TEST_F(DialogTest, DraggingTheTrackbarNotifiesEachPositionThenTheRelease) {
  TestDialog dlg;
  platform::WindowHandle handle = nullptr;
  Run(dlg, [&](TestDialog& d, DialogDriver& user) {
    handle = ControlHandle(d, kIdSlider);
    d.slider.SetRange(1, 250, false);
    d.slider.SetPos(5);
    user.DragSlider(kIdSlider, 9);
    user.DragSlider(kIdSlider, 300);  // stops at the end of the range
  });
  const auto scrolls = dlg.Of(Msg::kHScroll);
  ASSERT_EQ(scrolls.size(), 4u + 1 + 241 + 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(scrolls[static_cast<std::size_t>(i)].code, platform::kTbThumbTrack);
    EXPECT_EQ(scrolls[static_cast<std::size_t>(i)].wParam, 6 + i);
    EXPECT_EQ(scrolls[static_cast<std::size_t>(i)].sliderPos, 6 + i);  // the handler sees the new position
  }
  EXPECT_EQ(scrolls[4].code, platform::kTbEndTrack);
  EXPECT_EQ(scrolls[4].sliderPos, 9);
  EXPECT_EQ(scrolls.back().code, platform::kTbEndTrack);
  EXPECT_EQ(scrolls.back().sliderPos, 250);
  for (const Seen& s : scrolls) EXPECT_EQ(s.data, handle);
  EXPECT_NE(handle, nullptr);
}

TEST_F(DialogTest, TrackbarKeysMoveItTheWayThePlatformsTrackbarDoes) {
  struct Case {
    int key;
    int code;
    int pos;  // from 50 in 0..100, page 20
  } cases[] = {
      {platform::kKeyRight, platform::kTbLineDown, 51},    {platform::kKeyLeft, platform::kTbLineUp, 49},
      {platform::kKeyDown, platform::kTbLineDown, 51},     {platform::kKeyUp, platform::kTbLineUp, 49},
      {platform::kKeyPageDown, platform::kTbPageDown, 70}, {platform::kKeyPageUp, platform::kTbPageUp, 30},
      {platform::kKeyHome, platform::kTbTop, 0},           {platform::kKeyEnd, platform::kTbBottom, 100},
  };
  for (const Case& c : cases) {
    TestDialog dlg;
    Run(dlg, [&](TestDialog& d, DialogDriver& user) {
      d.slider.SetRange(0, 100, false);
      d.slider.SetPos(50);
      user.PressKey(c.key, kIdSlider);
    });
    const auto scrolls = dlg.Of(Msg::kHScroll);
    ASSERT_EQ(scrolls.size(), 2u) << c.key;
    EXPECT_EQ(scrolls[0].code, c.code) << c.key;
    EXPECT_EQ(scrolls[0].sliderPos, c.pos) << c.key;
    EXPECT_EQ(scrolls[1].code, platform::kTbEndTrack) << c.key;
  }
}

// --- List view --------------------------------------------------------------

class ListViewTest : public DialogTest {
 protected:
  // Runs body with the list set up as the capture dialog sets up its WOI list.
  void WithList(std::function<void(TestDialog&, DialogDriver&)> body) {
    Run(dlg, [&](TestDialog& d, DialogDriver& user) {
      d.list.SetExtendedStyle(d.list.GetExtendedStyle() | platform::kLvsExCheckBoxes |
                              platform::kLvsExFullRowSelect);
      const char* titles[] = {"No", "xs", "ys", "xe", "ye", "Enable"};
      const int widths[] = {40, 35, 35, 35, 35, 55};
      for (int i = 0; i < 6; ++i) d.list.InsertColumn(i, titles[i], platform::kLvcfmtLeft, widths[i]);
      d.seen.clear();
      body(d, user);
    });
  }
  std::vector<platform::ListViewNotify> Notes() const {
    std::vector<platform::ListViewNotify> out;
    for (const Seen& s : dlg.Of(Msg::kNotify)) {
      EXPECT_EQ(s.id, kIdList);
      EXPECT_EQ(s.code, platform::kItemChanged);
      out.push_back(s.notify);
    }
    return out;
  }
  TestDialog dlg;
};

using platform::StateImage;
// Limits a comparison to the bits of the check box, so that selection and focus do not disturb it.
constexpr unsigned kImage = platform::kLvisStateImageMask;

TEST_F(ListViewTest, ColumnsKeepTheirTitlesAndWidths) {
  WithList([](TestDialog& d, DialogDriver&) {
    EXPECT_EQ(GetColumnCount(d.list), 6);
    EXPECT_EQ(GetColumnTitle(d.list, 5), "Enable");
    EXPECT_EQ(GetColumnWidth(d.list, 0), 40);
    EXPECT_EQ(GetColumnWidth(d.list, 5), 55);
    // An index past the end appends, and the result is the real place: with six columns, 99
    // becomes 6. A negative index is refused with -1.
    EXPECT_EQ(d.list.InsertColumn(99, "last", platform::kLvcfmtRight, 20), 6);
    EXPECT_EQ(d.list.InsertColumn(-1, "bad", platform::kLvcfmtLeft, 20), -1);
    // Equality with just these two flags also shows that no other style bit was set before
    // WithList added them.
    EXPECT_EQ(d.list.GetExtendedStyle(), platform::kLvsExCheckBoxes | platform::kLvsExFullRowSelect);
  });
}

TEST_F(ListViewTest, InsertingARowMovesTheLaterRowsDown) {
  WithList([](TestDialog& d, DialogDriver&) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(d.list.InsertItem(i, std::to_string(i)), i);
      // The text in the last column and the check on row 1 mark the rows, so that the test can see
      // whole rows move and not just their first column.
      d.list.SetItemText(i, 5, "row" + std::to_string(i));
    }
    d.list.SetCheck(1, true);
    EXPECT_EQ(d.list.InsertItem(0, "new"), 0);
    // There are four rows by now ("new", "0", "1", "2"), so the appended one gets index 4.
    EXPECT_EQ(d.list.InsertItem(50, "end"), 4);  // past the end: appended
    EXPECT_EQ(d.list.InsertItem(-1, "bad"), -1);
    std::vector<std::string> first, last;
    for (int i = 0; i < GetItemCount(d.list); ++i) {
      first.push_back(GetItemText(d.list, i, 0));
      last.push_back(GetItemText(d.list, i, 5));
    }
    EXPECT_EQ(first, (std::vector<std::string>{"new", "0", "1", "2", "end"}));
    EXPECT_EQ(last, (std::vector<std::string>{"", "row0", "row1", "row2", ""}));
    EXPECT_TRUE(d.list.GetCheck(2));  // the checked row moved with its box
    EXPECT_FALSE(d.list.GetCheck(1));
    // A row that does not exist counts as unchecked, and deleting one below returns false.
    EXPECT_FALSE(d.list.GetCheck(99));
    EXPECT_TRUE(DeleteItem(d.list, 0));
    EXPECT_EQ(GetItemText(d.list, 0, 0), "0");
    EXPECT_FALSE(DeleteItem(d.list, 99));
    EXPECT_TRUE(d.list.DeleteAllItems());
    EXPECT_EQ(GetItemCount(d.list), 0);
  });
}

TEST_F(ListViewTest, CheckBoxesAreStateImagesOneClearTwoSet) {
  WithList([](TestDialog& d, DialogDriver& user) {
    d.list.InsertItem(0, "0");
    EXPECT_EQ(GetItemState(d.list, 0, kImage), StateImage(1));
    EXPECT_FALSE(d.list.GetCheck(0));
    d.list.SetCheck(0, true);
    EXPECT_EQ(GetItemState(d.list, 0, kImage), StateImage(2));
    EXPECT_TRUE(d.list.GetCheck(0));
    user.ClickListCheckBox(kIdList, 0);
    EXPECT_EQ(GetItemState(d.list, 0, kImage), StateImage(1));
    // Writing the state image directly has the same effect as SetCheck. The last check reads the
    // Qt item itself, so the box on the screen must agree with the state the list reports.
    d.list.SetItemState(0, StateImage(2), kImage);
    EXPECT_TRUE(d.list.GetCheck(0));
    EXPECT_EQ(qobject_cast<QTreeWidget*>(user.Widget(kIdList))->topLevelItem(0)->checkState(0), Qt::Checked);
  });
}

TEST_F(ListViewTest, EveryChangeOfARowIsNotifiedWithOldAndNewStateAndTheMask) {
  WithList([](TestDialog& d, DialogDriver& user) {
    d.list.InsertItem(0, "0");  // the new row gets a cleared box
    d.list.InsertItem(1, "1");
    d.list.SetCheck(1, true);            // by the program
    user.ClickListCheckBox(kIdList, 1);  // by the user
    d.list.SetItemText(0, 2, "64");
    d.list.SetCheck(0, false);  // no change: nothing
  });
  const auto notes = Notes();
  // A new row goes from state 0 to image 1, and a check or a click swaps images 1 and 2. A text
  // change has only the text flag, with both states 0, so a handler cannot read the box from it.
  struct Expect {
    int item;
    unsigned oldState, newState, changed;
  } expected[] = {
      {0, 0, StateImage(1), platform::kLvifState},
      {1, 0, StateImage(1), platform::kLvifState},
      {1, StateImage(1), StateImage(2), platform::kLvifState},
      {1, StateImage(2), StateImage(1), platform::kLvifState},
      {0, 0, 0, platform::kLvifText},
  };
  // Stops here on a different count, since the loop indexes expected by the number of notes.
  ASSERT_EQ(notes.size(), std::size(expected));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].item, expected[i].item) << i;
    EXPECT_EQ(notes[i].oldState, expected[i].oldState) << i;
    EXPECT_EQ(notes[i].newState, expected[i].newState) << i;
    EXPECT_EQ(notes[i].changed, expected[i].changed) << i;
    EXPECT_EQ(notes[i].idFrom, kIdList) << i;
  }
}

TEST_F(ListViewTest, SelectingARowNotifiesSelectionAndFocus) {
  WithList([](TestDialog& d, DialogDriver& user) {
    d.list.InsertItem(0, "0");
    d.list.InsertItem(1, "1");
    // Drops the notifications of the two inserts, so that notes[0] belongs to the first click.
    d.seen.clear();
    user.ClickListRow(kIdList, 1);
    EXPECT_EQ(GetItemState(d.list, 1, platform::kLvisSelected | platform::kLvisFocused),
              platform::kLvisSelected | platform::kLvisFocused);
    user.ClickListRow(kIdList, 0);
    EXPECT_EQ(GetItemState(d.list, 1, platform::kLvisSelected), 0u);
  });
  const auto notes = Notes();
  ASSERT_FALSE(notes.empty());
  const unsigned both = platform::kLvisSelected | platform::kLvisFocused;
  EXPECT_EQ(notes[0].item, 1);
  EXPECT_EQ(notes[0].oldState, StateImage(1));
  // The first message already carries selection and focus together, and the check box image stays
  // in the state beside them.
  EXPECT_EQ(notes[0].newState, StateImage(1) | both);
  // Afterwards row 1 has lost both and row 0 has both, whatever the order.
  unsigned row0 = 0, row1 = 0;
  // Keeps the last new state of each row. The list has two rows, so a note that is not for row 0
  // is for row 1.
  for (const auto& n : notes) (n.item == 0 ? row0 : row1) = n.newState;
  EXPECT_EQ(row0, StateImage(1) | both);
  EXPECT_EQ(row1, StateImage(1));
}

TEST_F(ListViewTest, AHandlerMayChangeTheListInsideANotification) {
  dlg.onMessage = [this](const platform::Message& m, std::intptr_t&) {
    if (m.msg != Msg::kNotify) return false;
    const auto* n = static_cast<const platform::ListViewNotify*>(m.data);
    if (n->item == 0 && (n->newState & kImage) == StateImage(2)) dlg.list.SetItemText(0, 5, "Enable");
    if (n->item == 0 && (n->changed & platform::kLvifText)) dlg.list.SetCheck(1, true);
    return true;
  };
  WithList([](TestDialog& d, DialogDriver& user) {
    d.list.InsertItem(0, "0");
    d.list.InsertItem(1, "1");
    user.ClickListCheckBox(kIdList, 0);
    EXPECT_EQ(GetItemText(d.list, 0, 5), "Enable");
    EXPECT_TRUE(d.list.GetCheck(1));
  });
  // Each change once: two inserts, the click, the text, the check of row 1.
  EXPECT_EQ(Notes().size(), 5u);
}

TEST_F(ListViewTest, TheSpaceBarTogglesTheFocusedRowsBoxFromAnyColumn) {
  WithList([](TestDialog& d, DialogDriver& user) {
    auto* tree = qobject_cast<QTreeWidget*>(user.Widget(kIdList));
    // A click on a row leaves the focus in the column clicked: row n in column 2n + 1.
    for (int row = 0; row < 3; ++row) d.list.InsertItem(row, std::to_string(row));
    for (int row = 0; row < 3; ++row) {
      tree->setFocus(Qt::MouseFocusReason);
      // The Rows flag selects the whole row, but the current index stays in the given column: 1, 3
      // and 5 for the three rows. The box is in column 0, so the key has to find it from there.
      tree->selectionModel()->setCurrentIndex(
          tree->model()->index(row, 2 * row + 1),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      user.PressKey(platform::kKeySpace, kIdList);
      EXPECT_TRUE(d.list.GetCheck(row)) << row;
      EXPECT_EQ(GetItemState(d.list, row, kImage), StateImage(2)) << row;
      // The second press clears the box again, so all three rows are clear for the last check.
      user.PressKey(platform::kKeySpace, kIdList);
      EXPECT_FALSE(d.list.GetCheck(row)) << row;
    }
    // In column 0 as well, and only the focused row.
    tree->selectionModel()->setCurrentIndex(tree->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    user.PressKey(platform::kKeySpace, kIdList);
    EXPECT_EQ(std::vector<bool>({d.list.GetCheck(0), d.list.GetCheck(1), d.list.GetCheck(2)}),
              std::vector<bool>({false, true, false}));
  });
}

TEST_F(ListViewTest, ADisabledListIgnoresTheUser) {
  WithList([](TestDialog& d, DialogDriver& user) {
    d.list.InsertItem(0, "0");
    d.EnableControl(kIdList, false);
    // Cleared after the insert and the disabling, so that a message found at the end can only come
    // from the two clicks.
    d.seen.clear();
    user.ClickListCheckBox(kIdList, 0);
    user.ClickListRow(kIdList, 0);
    EXPECT_FALSE(d.list.GetCheck(0));
  });
  EXPECT_TRUE(Notes().empty());
}

TEST_F(DialogTest, WrappersRaiseUntilAttachedAndForgetTheirControlWithTheWindow) {
  platform::Trackbar loose;
  EXPECT_FALSE(loose.IsAttached());
  try {
    loose.GetPos();
    // Reached only if GetPos returns, which a wrapper without a control must not do: it has to
    // throw E_POINTER.
    ADD_FAILURE() << "no error";
  } catch (const platform::ComponentError& e) {
    EXPECT_EQ(e.status(), platform::E_POINTER);
  }
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    EXPECT_TRUE(d.slider.IsAttached());
    EXPECT_EQ(d.slider.Id(), kIdSlider);
    EXPECT_EQ(d.slider.Handle(), ControlHandle(d, kIdSlider));
  });
  // The dialog object outlives its window. Once Run has returned, its wrappers must report that
  // they are detached and not keep a control that is gone.
  EXPECT_FALSE(dlg.slider.IsAttached());
  EXPECT_FALSE(dlg.list.IsAttached());
}

}  // namespace
}  // namespace platformtest
