// The dialog window: layout from the template, the modal run and its results,
// keys, the close box, errors at dispatch, the system menu, timers, sizes,
// painting and hosted controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/application.h"
#include "platform/dialog_fixture.h"
#include "platform/dialog_window.h"
#include "platform/icons.h"
#include "platform/routing.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace platformtest {
namespace {

using platform::DialogDriver;
using platform::Msg;

TEST_F(DialogTest, WindowAndControlsFollowTheTemplateInDialogUnits) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    // Measured with the font and size of the test template, so the expected pixels come from the
    // same units as the window's.
    const platform::BaseUnits u = platform::MeasureBaseUnits("ＭＳ Ｐゴシック", 9);
    EXPECT_EQ(Caption(d), "テスト ダイアログ");
    EXPECT_EQ(d.ClientWidth(), platform::DluToPixelX(300, u));
    EXPECT_EQ(d.ClientHeight(), platform::DluToPixelY(200, u));
    struct Case {
      int id, x, y, cx, cy;
    } cases[] = {{platform::kIdOk, 240, 5, 50, 14},
                 {kIdNumber, 5, 5, 40, 14},
                 {kIdList, 5, 110, 140, 80},
                 {kIdSlider, 70, 90, 100, 14},
                 {kIdHosted, 180, 110, 110, 80}};
    for (const Case& c : cases) {
      const platform::Rect r = d.GetControlRect(c.id);
      const int left = platform::DluToPixelX(c.x, u), top = platform::DluToPixelY(c.y, u);
      // Position and size are converted separately and then added. With a base of 7, x 5 and width
      // 50 give 8 + 87 = 95, whereas converting 55 in one go would give 96.
      EXPECT_EQ(r, (platform::Rect{left, top, left + platform::DluToPixelX(c.cx, u),
                                   top + platform::DluToPixelY(c.cy, u)}))
          << "control " << c.id;
    }
  });
}

TEST_F(DialogTest, OnlyATemplateWithASizingBorderCanBeResized) {
  TestDialog sizable;
  Run(sizable, [](TestDialog&, DialogDriver& user) {
    // A fixed dialog is recognised by equal minimum and maximum sizes, which is what the plain
    // template has to show below.
    EXPECT_NE(user.Window()->minimumSize(), user.Window()->maximumSize());
  });
  TestDialog fixed(kPlainTemplate);
  Run(fixed, [](TestDialog& d, DialogDriver& user) {
    EXPECT_EQ(user.Window()->minimumSize(), user.Window()->maximumSize());
    EXPECT_EQ(user.Window()->minimumSize(), QSize(d.ClientWidth(), d.ClientHeight()));
    EXPECT_FALSE(user.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(user.Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
  });
}

// Without a minimise box and with no owner on screen a minimised dialog would
// be lost where there is no task bar; it comes back. One with the box stays.
TEST_F(DialogTest, OnlyADialogWithAMinimiseBoxStaysMinimised) {
  struct Case {
    int templateId;
    bool staysMinimised;
  };
  for (const Case c : {Case{kTestTemplate, true}, Case{kPlainTemplate, false}}) {
    TestDialog dlg(c.templateId);
    Run(dlg, [&](TestDialog&, DialogDriver& user) {
      user.Window()->showMinimized();
      // The window state changes through events, and so may the return from it, so several rounds
      // are processed before looking.
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      EXPECT_EQ(user.Window()->isMinimized(), c.staysMinimised) << "template " << c.templateId;
    });
  }
}

// The result is rounded down after the multiplication. 3 units at a base of 13 give 39 / 4 = 9
// across and 39 / 8 = 4 down; dividing first would lose more.
TEST(DluConversion, UsesTheBaseUnitsOverFourAndEight) {
  struct Case {
    int dlu, base, x, y;
  } cases[] = {{0, 8, 0, 0}, {4, 7, 7, 3}, {526, 7, 920, 460}, {3, 13, 9, 4}, {461, 13, 1498, 749}};
  for (const Case& c : cases) {
    const platform::BaseUnits b{c.base, c.base};
    EXPECT_EQ(platform::DluToPixelX(c.dlu, b), c.x) << c.dlu << " at " << c.base;
    EXPECT_EQ(platform::DluToPixelY(c.dlu, b), c.y) << c.dlu << " at " << c.base;
  }
}

TEST_F(DialogTest, TabOrderIsTemplateOrderOfTheTabStopsAndFocusStartsOnTheFirst) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    EXPECT_EQ(FocusedControl(d), platform::kIdOk);
    std::vector<int> order;
    QWidget* start = user.Widget(platform::kIdOk);
    QWidget* w = start;
    // Qt's focus chain is a ring, so the walk ends when it is back at the OK button.
    do {
      const platform::Dialog& dialog = d;
      (void)dialog;
      // The chain also holds widgets that Tab skips. Only enabled ones of this window that take
      // focus by Tab are considered.
      if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->window() == user.Window()) {
        // Includes the radio buttons and the disabled button, so that one of them turning up in
        // the order would be noticed.
        for (int id : {1, 2, 10, 11, 12, 20, 21, 22, 23, 30, 31, 40, 50, 60, 70, 80}) {
          if (user.Widget(id) == w) order.push_back(id);
        }
      }
      w = w->nextInFocusChain();
    } while (w != start);
    // Radio buttons without a tab stop and the disabled button are skipped.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 10, 11, 12, 22, 30, 31, 40, 50, 60, 70}));
    user.PressKey(platform::kKeyTab, kIdNumber);
    EXPECT_EQ(FocusedControl(d), kIdReadOnly);
  });
}

// F1 in any control of a dialog is the help command of the application's
// command map; the dialog stays open.
TEST_F(DialogTest, F1IsTheApplicationsHelpCommand) {
  // The object is not handed to the dialog. That it exists is enough for the help command to reach
  // it.
  struct CommandMap : platform::Application {
    bool StartApplication() override { return false; }
    bool RouteCommand(int id) override {
      commands.push_back(id);
      return true;
    }
    std::vector<int> commands;
  } app;
  TestDialog dlg;
  const int result = Run(dlg, [&](TestDialog&, DialogDriver& user) {
    user.PressKey(platform::kKeyF1, kIdNumber);
    user.PressKey(platform::kKeyF1);
    EXPECT_EQ(app.commands, (std::vector<int>{platform::kIdHelp, platform::kIdHelp}));
    // Ending with OK after two presses of F1 shows that neither of them closed the dialog.
    user.Click(platform::kIdOk);
  });
  EXPECT_EQ(result, platform::kIdOk);
}

// The results 1 and 2 are the numbers of the OK and cancel buttons. Each way out comes down to one
// of these commands, except EndDialog, whose argument is returned as it is.
TEST_F(DialogTest, RunEndsWithTheResultOfTheWayTheUserLeaves) {
  struct Case {
    const char* name;
    std::function<void(TestDialog&, DialogDriver&)> act;
    int result;
  } cases[] = {
      {"OK button", [](TestDialog&, DialogDriver& u) { u.Click(platform::kIdOk); }, 1},
      {"cancel button", [](TestDialog&, DialogDriver& u) { u.Click(platform::kIdCancel); }, 2},
      {"close box", [](TestDialog&, DialogDriver& u) { u.Close(); }, 2},
      {"Alt+F4 / system menu close",
       [](TestDialog&, DialogDriver& u) { u.SystemCommand(platform::kScClose); }, 2},
      {"Escape in an edit", [](TestDialog&, DialogDriver& u) { u.PressKey(platform::kKeyEscape, kIdNumber); },
       2},
      {"Enter in an edit presses the default button",
       [](TestDialog&, DialogDriver& u) { u.PressKey(platform::kKeyReturn, kIdNumber); }, 1},
      {"Enter on the cancel button presses it",
       [](TestDialog&, DialogDriver& u) { u.PressKey(platform::kKeyReturn, platform::kIdCancel); }, 2},
      {"EndDialog", [](TestDialog& d, DialogDriver&) { d.EndDialog(7); }, 7},
  };
  for (const Case& c : cases) {
    TestDialog dlg;
    // Within 1 to 250, so the read made by OK succeeds and does not keep the dialog open.
    dlg.number = 9;
    EXPECT_EQ(Run(dlg, c.act), c.result) << c.name;
    // The result is not the only trace of the end: the dialog also has to be marked as ended and
    // its window gone.
    EXPECT_TRUE(dlg.IsEnded()) << c.name;
    EXPECT_FALSE(dlg.HasWindow()) << c.name;
  }
}

TEST_F(DialogTest, OkReadsTheControlsAndStaysOpenWhenTheyAreInvalid) {
  TestDialog dlg;
  const int result = Run(dlg, [](TestDialog& d, DialogDriver& user) {
    // The first OK fails in the range check and shows the message; the second reads " 42 " without
    // its blanks and ends the run. One message in total shows that the second read was accepted.
    user.SetEditText(kIdNumber, "300");
    user.Click(platform::kIdOk);
    EXPECT_FALSE(d.IsEnded());
    user.SetEditText(kIdNumber, " 42 ");
    user.Click(platform::kIdOk);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dlg.number, 42);
  EXPECT_EQ(ui.MessageTexts(), (std::vector<std::string>{"1 から 250 までの整数を入力してください。"}));
}

TEST_F(DialogTest, EnterInAMultiLineEditThatKeepsItDoesNotEndTheDialog) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    // The edit has kWantReturn, so Enter stays with it although the template has a default button.
    user.PressKey(platform::kKeyReturn, kIdTerms);
    EXPECT_FALSE(d.IsEnded());
  });
}

TEST_F(DialogTest, AFilterThatDeclinesEnterAndEscapeKeepsTheDialogOpen) {
  TestDialog dlg;
  dlg.filter = [&dlg](const platform::Message& m) {
    if (m.msg == Msg::kKeyDown && (m.wParam == platform::kKeyReturn || m.wParam == platform::kKeyEscape))
      return false;
    return dlg.PreTranslateMessage(m);
  };
  std::vector<std::intptr_t> keys;
  const int result = Run(dlg, [&](TestDialog& d, DialogDriver& user) {
    for (int id : {int{kIdNumber}, platform::kIdOk, int{kIdList}, int{kIdSlider}, int{kIdCombo}}) {
      user.PressKey(platform::kKeyReturn, id);
      user.PressKey(platform::kKeyEscape, id);
    }
    EXPECT_FALSE(d.IsEnded());
    EXPECT_TRUE(d.Of(Msg::kCommand).empty());
    user.Close();
  });
  EXPECT_EQ(result, 2);
}

// Enter and Escape in a combo box's open list act on the list alone: Enter
// takes the highlighted item, Escape closes the list; neither presses the
// default button nor ends the dialog, with or without a filter that leaves
// those keys to the dialog.
TEST_F(DialogTest, EnterAndEscapeInAnOpenListActOnTheListAlone) {
  const struct {
    int key;
    int selected;  // the combo's item afterwards (it starts at 0)
  } cases[] = {{platform::kKeyReturn, 1}, {platform::kKeyEscape, 0}};
  for (const bool filtered : {false, true}) {
    for (const auto& c : cases) {
      TestDialog dlg;
      if (filtered) {
        dlg.filter = [&dlg](const platform::Message& m) {
          if (m.msg == Msg::kKeyDown &&
              (m.wParam == platform::kKeyReturn || m.wParam == platform::kKeyEscape))
            return false;
          return dlg.PreTranslateMessage(m);
        };
      }
      const int result = Run(dlg, [&](TestDialog& d, DialogDriver& user) {
        d.ComboAddString(kIdCombo, "ノーマル");
        d.ComboAddString(kIdCombo, "内部トリガ(SW)");
        d.ComboSetCurSel(kIdCombo, 0);
        user.PressKeyInOpenList(kIdCombo, 1, c.key);
        EXPECT_FALSE(d.IsEnded()) << c.key;
        EXPECT_FALSE(user.IsComboListOpen(kIdCombo)) << c.key;
        EXPECT_EQ(ComboGetCurSel(d, kIdCombo), c.selected) << c.key;
        for (const Seen& s : d.Of(Msg::kCommand)) EXPECT_NE(s.id, platform::kIdOk) << c.key;
        user.Close();
      });
      EXPECT_EQ(result, 2) << c.key << (filtered ? " filtered" : "");
    }
  }
}

TEST_F(DialogTest, KeyMessagesNameTheFocusedControl) {
  TestDialog dlg;
  std::vector<std::pair<int, std::intptr_t>> keys;
  // Returns false so that nothing is translated: the test is about the message itself, whose id is
  // the focused control and whose wParam is the key.
  dlg.filter = [&](const platform::Message& m) {
    keys.emplace_back(m.id, m.wParam);
    return false;
  };
  Run(dlg, [](TestDialog&, DialogDriver& user) {
    user.PressKey(platform::kKeyTab, kIdNumber);
    user.PressKey('A', kIdCheck);
  });
  // Comparing the whole list also shows that a press arrives at the filter once, not once for each
  // widget it passes through.
  EXPECT_EQ(keys,
            (std::vector<std::pair<int, std::intptr_t>>{{kIdNumber, platform::kKeyTab}, {kIdCheck, 'A'}}));
}

TEST_F(DialogTest, CloseGoesThroughTheSystemCommandAndTheCancelCommand) {
  // A dialog that takes the system command and passes the rest on still closes.
  TestDialog dlg;
  dlg.onMessage = [&dlg](const platform::Message& m, std::intptr_t&) {
    if (m.msg != Msg::kSysCommand) return false;
    if (m.wParam != 16) dlg.Default();
    return true;
  };
  EXPECT_EQ(Run(dlg, [](TestDialog&, DialogDriver& user) { user.Close(); }), 2);
  const auto commands = dlg.Of(Msg::kCommand);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, platform::kIdCancel);
  ASSERT_EQ(dlg.Of(Msg::kSysCommand).size(), 1u);
  EXPECT_EQ(dlg.Of(Msg::kSysCommand)[0].wParam, static_cast<std::intptr_t>(platform::kScClose));

  // One that swallows it stays open.
  TestDialog stubborn;
  stubborn.onMessage = [](const platform::Message& m, std::intptr_t&) { return m.msg == Msg::kSysCommand; };
  Run(stubborn, [](TestDialog& d, DialogDriver& user) {
    user.Close();
    EXPECT_FALSE(d.IsEnded());
  });
}

TEST_F(DialogTest, AHostedControlThatFailsEndsTheRunBeforeInitialisation) {
  hostedFails = true;
  TestDialog dlg;
  // Called directly because no script can run: the hosted control fails while the window is being
  // made, and no modal run begins.
  EXPECT_EQ(dlg.RunModal(), -1);
  EXPECT_FALSE(dlg.initialized);
  EXPECT_FALSE(dlg.HasWindow());
  EXPECT_TRUE(ui.ModalRuns().empty());
  EXPECT_TRUE(ui.Messages().empty());
  // Not even Destroy arrives, so a dialog must not count on it to clean up after a failed start.
  EXPECT_TRUE(dlg.seen.empty());
}

TEST_F(DialogTest, ATemplateThatDoesNotExistEndsTheRunWithMinusOne) {
  TestDialog dlg(4242);
  // No template has this number. The result is the same -1 as for a control that could not be
  // made, so a caller cannot tell the two apart.
  EXPECT_EQ(dlg.RunModal(), -1);
  EXPECT_FALSE(dlg.initialized);
}

TEST_F(DialogTest, ADialogEndedWhileInitialisingIsNeverShown) {
  TestDialog dlg;
  dlg.onMessage = nullptr;
  struct Ending : TestDialog {
    bool InitializeDialog() override {
      TestDialog::InitializeDialog();
      EndDialog(platform::kIdCancel);
      return true;
    }
  } ending;
  EXPECT_EQ(ending.RunModal(), platform::kIdCancel);
  EXPECT_TRUE(ui.ModalRuns().empty());
  ASSERT_FALSE(ending.Of(Msg::kDestroy).empty());
}

TEST_F(DialogTest, DestroyArrivesWhileTheControlsStillExist) {
  TestDialog dlg;
  bool hadControls = false;
  dlg.onMessage = [&](const platform::Message& m, std::intptr_t&) {
    if (m.msg == Msg::kDestroy)
      hadControls = dlg.HasWindow() && HasControl(dlg, kIdNumber) && GetControlText(dlg, kIdNumber) == "5";
    return false;
  };
  Run(dlg, nullptr);
  EXPECT_TRUE(hadControls);
  EXPECT_EQ(dlg.Of(Msg::kDestroy).size(), 1u);
  EXPECT_EQ(dlg.seen.back().msg, Msg::kDestroy);
}

TEST_F(DialogTest, AnErrorThatNoHandlerCatchesIsShownAndTheDialogGoesOn) {
  struct Case {
    std::function<void()> raise;
    std::string text;
  } cases[] = {
      {[] { throw platform::ComponentError(platform::E_POINTER); }, "0x80004003"},
      {[] { throw platform::ComponentError(static_cast<platform::Status>(0x80070057u)); }, "0x80070057"},
      {[] { throw std::runtime_error("broken"); }, "0x80004005"},
  };
  for (const Case& c : cases) {
    ui.ClearMessages();
    TestDialog dlg;
    dlg.onMessage = [&](const platform::Message& m, std::intptr_t&) {
      if (m.msg == Msg::kCommand && m.id == kIdCheck) c.raise();
      return false;
    };
    const int result = Run(dlg, [](TestDialog& d, DialogDriver& user) {
      user.Click(kIdCheck);
      EXPECT_FALSE(d.IsEnded());
      user.Click(platform::kIdOk);
    });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(ui.Messages().size(), 1u) << c.text;
    EXPECT_EQ(ui.Messages()[0].title, "エラー");
    EXPECT_NE(ui.Messages()[0].text.find(c.text), std::string::npos) << ui.Messages()[0].text;
    EXPECT_EQ(ui.Messages()[0].style, platform::kMbOk | platform::kMbIconWarning);
    EXPECT_EQ(ui.Messages()[0].ownerTemplate, kTestTemplate);
  }
}

TEST_F(DialogTest, ATimerWhoseTickFailsDoesNotStackErrorMessages) {
  TestDialog dlg;
  dlg.onMessage = [](const platform::Message& m, std::intptr_t&) -> bool {
    if (m.msg == Msg::kTimer) throw platform::ComponentError(platform::E_POINTER);
    return false;
  };
  Run(dlg, [&](TestDialog& d, DialogDriver& user) {
    d.SetTimer(1, 50);
    // Ticks that come while the message waits for the user are dropped.
    ui.onMessage = [&](const testsupport::ShownMessage&) { user.FireTimer(1); };
    user.FireTimer(1);
    ui.onMessage = nullptr;
    EXPECT_EQ(ui.Messages().size(), 1u);
    user.FireTimer(1);  // after the box the next tick runs (and fails) again
    EXPECT_EQ(ui.Messages().size(), 2u);
    d.KillTimer(1);
  });
}

TEST_F(DialogTest, ATimerIsHeldBackWhileAReadOfTheControlsShowsItsMessage) {
  TestDialog dlg;
  int ticks = 0;
  dlg.onMessage = [&](const platform::Message& m, std::intptr_t&) -> bool {
    if (m.msg != Msg::kTimer) return false;
    ++ticks;
    dlg.ReadControls();
    return true;
  };
  Run(dlg, [&](TestDialog& d, DialogDriver& user) {
    d.SetTimer(1, 50);
    user.SetEditText(kIdNumber, "0");  // outside 1 to 250
    ui.onMessage = [&](const testsupport::ShownMessage&) { user.FireTimer(1); };
    user.FireTimer(1);
    ui.onMessage = nullptr;
    EXPECT_EQ(ticks, 1) << "the tick that came while the message was open reached the dialog";
    EXPECT_EQ(ui.Messages().size(), 1u);
    user.FireTimer(1);  // after the message the timer goes on
    EXPECT_EQ(ticks, 2);
    d.KillTimer(1);
  });
}

TEST_F(DialogTest, SystemMenuHasTheStandardCommandsAndTheAppendedItems) {
  TestDialog plain(kPlainTemplate);
  EXPECT_EQ(plain.GetSystemMenu(), nullptr);

  TestDialog dlg;
  ASSERT_NE(dlg.GetSystemMenu(), nullptr);
  dlg.GetSystemMenu()->AppendSeparator();
  dlg.GetSystemMenu()->AppendItem(16, "バージョン情報(&A)...");
  dlg.onMessage = [](const platform::Message& m, std::intptr_t&) {
    return m.msg == Msg::kSysCommand && m.wParam == 16;
  };
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    user.SystemCommand(16);
    EXPECT_FALSE(d.IsEnded());
    user.SystemCommand(platform::kScMinimize);
    EXPECT_TRUE(d.IsMinimized());
    user.SystemCommand(platform::kScRestore);
    EXPECT_FALSE(d.IsMinimized());
  });
  std::vector<std::intptr_t> commands;
  for (const Seen& s : dlg.Of(Msg::kSysCommand)) commands.push_back(s.wParam);
  EXPECT_EQ(commands, (std::vector<std::intptr_t>{16, platform::kScMinimize, platform::kScRestore,
                                                  platform::kScClose}));
}

TEST_F(DialogTest, SystemMenuStandInOffersTheCommandsTheWindowHas) {
  TestDialog dlg;
  dlg.GetSystemMenu()->AppendSeparator();
  dlg.GetSystemMenu()->AppendItem(32, "書き込み");
  dlg.GetSystemMenu()->AppendItem(16, "バージョン情報(&A)...");
  dlg.GetSystemMenu()->EnableItem(32, false);
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    auto menu = static_cast<platform::DialogWindow*>(user.Window())->BuildSystemMenu();
    std::vector<std::pair<unsigned, bool>> items;
    QString last;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      items.emplace_back(a->data().toUInt(), a->isEnabled());
      last = a->text();
    }
    using P = std::pair<unsigned, bool>;
    EXPECT_EQ(items, (std::vector<P>{{platform::kScRestore, false},
                                     {platform::kScMove, true},
                                     {platform::kScSize, true},
                                     {platform::kScMinimize, true},
                                     {platform::kScMaximize, true},
                                     {platform::kScClose, true},
                                     {32, false},
                                     {16, true}}));
    EXPECT_EQ(last, QStringLiteral("バージョン情報(&A)..."));
    user.Maximize();
    menu = static_cast<platform::DialogWindow*>(user.Window())->BuildSystemMenu();
    EXPECT_TRUE(menu->actions()[0]->isEnabled());   // restore
    EXPECT_FALSE(menu->actions()[4]->isEnabled());  // maximise
    // A disabled item cannot be chosen; enabled again, it can.
    user.SystemCommand(32);
    d.GetSystemMenu()->EnableItem(32, true);
    user.SystemCommand(32);
  });
  std::vector<std::intptr_t> commands;
  for (const Seen& s : dlg.Of(Msg::kSysCommand)) {
    if (s.wParam == 32) commands.push_back(s.wParam);
  }
  EXPECT_EQ(commands, (std::vector<std::intptr_t>{32}));
}

TEST_F(DialogTest, AltSpaceAndShiftF10OpenTheSystemMenuStandIn) {
  TestDialog dlg;
  dlg.GetSystemMenu()->AppendSeparator();
  dlg.GetSystemMenu()->AppendItem(16, "バージョン情報(&A)...");
  Run(dlg, [](TestDialog&, DialogDriver& user) {
    // Both key combinations have to open the same menu, so each goes through the same steps.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Space, Qt::AltModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
      QString lastItem;
      // Closes the menu from inside its own loop; stopped with the test's step if none opens.
      QTimer closer;
      closer.setSingleShot(true);
      QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
          lastItem = menu->actions().back()->text();
          menu->close();
        }
      });
      // Must be started before the key is sent. An open menu keeps sendEvent from returning, and
      // the timer fires inside the menu's own loop.
      closer.start(0);
      QWidget* focus = user.Widget(kIdCheck);
      focus->setFocus(Qt::OtherFocusReason);
      QKeyEvent press(QEvent::KeyPress, key, modifiers);
      QApplication::sendEvent(focus, &press);
      // The last appended item proves that this dialog's menu was open. The string stays empty if
      // no menu appeared.
      EXPECT_EQ(lastItem, QStringLiteral("バージョン情報(&A)...")) << key;
    }
  });
}

TEST_F(DialogTest, TimersTickAsTimerMessagesWithTheirNumber) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    EXPECT_FALSE(user.FireTimer(1));
    d.SetTimer(1, 50);
    d.SetTimer(7, 1000);
    EXPECT_TRUE(d.HasTimer(1));
    EXPECT_TRUE(user.FireTimer(1));
    EXPECT_TRUE(user.FireTimer(7));
    d.KillTimer(1);
    EXPECT_FALSE(d.HasTimer(1));
    EXPECT_FALSE(user.FireTimer(1));
  });
  std::vector<std::intptr_t> ticks;
  for (const Seen& s : dlg.Of(Msg::kTimer)) ticks.push_back(s.wParam);
  EXPECT_EQ(ticks, (std::vector<std::intptr_t>{1, 7}));
  EXPECT_FALSE(dlg.HasTimer(7));  // timers end with the window
}

TEST_F(DialogTest, ARunningTimerDeliversItsTicksFromTheEventLoop) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    d.SetTimer(3, 1);
    // processEvents with a time limit does not wait for events: a bounded wait
    // that runs the loop until the tick came.
    EXPECT_TRUE(QTest::qWaitFor([&d] { return !d.Of(Msg::kTimer).empty(); }, 2000));
    d.KillTimer(3);
  });
  ASSERT_FALSE(dlg.Of(Msg::kTimer).empty());
  EXPECT_EQ(dlg.Of(Msg::kTimer)[0].wParam, 3);
}

TEST_F(DialogTest, SizeMessagesCarryTheTypeAndTheClientSize) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    d.seen.clear();
    user.ResizeClient(500, 400);
    EXPECT_EQ(d.ClientWidth(), 500);
    EXPECT_EQ(d.ClientHeight(), 400);
    user.Minimize();
    user.Restore();
  });
  std::vector<std::tuple<std::intptr_t, std::intptr_t, int>> sizes;
  for (const Seen& s : dlg.Of(Msg::kSize)) sizes.emplace_back(s.wParam, s.lParam, s.code);
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], std::make_tuple(std::intptr_t{platform::kSizeRestored}, std::intptr_t{500}, 400));
  EXPECT_EQ(sizes[1], std::make_tuple(std::intptr_t{platform::kSizeMinimized}, std::intptr_t{0}, 0));
  EXPECT_EQ(std::get<0>(sizes.back()), std::intptr_t{platform::kSizeRestored});
}

TEST_F(DialogTest, PaintHandlersDrawTheIconIntoTheWindow) {
  platform::RegisterIcon(9900, {[] {
                           QImage image(32, 32, QImage::Format_ARGB32);
                           image.fill(Qt::red);
                           return image;
                         }()});
  TestDialog dlg;
  dlg.onMessage = [&dlg](const platform::Message& m, std::intptr_t& result) {
    if (m.msg == Msg::kPaint) {
      dlg.EraseIconBackground();
      // Bottom left, where the template leaves the client area free.
      dlg.DrawIcon(10, dlg.ClientHeight() - 20, platform::LoadIconResource(9900));
      return true;
    }
    if (m.msg == Msg::kQueryDragIcon) {
      result = reinterpret_cast<std::intptr_t>(platform::LoadIconResource(9900));
      return true;
    }
    return false;
  };
  Run(dlg, [](TestDialog& d, DialogDriver& user) {
    const QImage shot = user.Window()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(12, d.ClientHeight() - 5)), QColor(Qt::red));
    EXPECT_NE(QColor(shot.pixel(5, 5)), QColor(Qt::red));
    d.SetIcon(platform::LoadIconResource(9900), true);
    EXPECT_EQ(GetIcon(d, true), platform::LoadIconResource(9900));
    EXPECT_EQ(GetIcon(d, false), nullptr);
    EXPECT_FALSE(user.Window()->windowIcon().isNull());
    EXPECT_EQ(d.SendMessage(platform::Message{Msg::kQueryDragIcon}),
              reinterpret_cast<std::intptr_t>(platform::LoadIconResource(9900)));
  });
}

TEST_F(DialogTest, HostedControlGetsItsDataAndItsEventsReachTheDialog) {
  TestDialog dlg;
  TestHostedObject* object = nullptr;
  Run(dlg, [&](TestDialog& d, DialogDriver&) {
    object = hosted;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(d.HostedObject(kIdHosted), static_cast<platform::IComponent*>(object));
    ASSERT_EQ(object->sinks.size(), 1u);
    object->Raise(5, {1, 2, 3, 4, 5});
    object->Raise(6, {9});
    object->AddRef();  // kept to look at after the run
  });
  EXPECT_EQ(hostedInitData, (std::vector<std::uint8_t>{1, 2, 3}));
  const auto events = dlg.Of(Msg::kControlEvent);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, kIdHosted);
  EXPECT_EQ(events[0].code, 5);
  EXPECT_EQ(events[0].args, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(events[1].code, 6);
  EXPECT_EQ(events[1].args, (std::vector<std::int32_t>{9}));
  // The dialog stops listening when its window goes.
  EXPECT_TRUE(object->sinks.empty());
  EXPECT_EQ(object->unadvised, 1);
  object->Release();
}

TEST_F(DialogTest, ControlEventRoutesCallTheirHandlerWithFiveArguments) {
  struct Routed : platform::Dialog {
    Routed() : Dialog(kTestTemplate) {}
    std::vector<std::int32_t> got;
    void OnChanged(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e) {
      got = {a, b, c, d, e};
    }
    bool RouteMessage(const platform::Message& m, std::intptr_t& r) override {
      // The route matches both the control's number and event 2, so event 1 has no handler here.
      static const std::vector<platform::Route<Routed>> table = {
          platform::OnControlEvent<&Routed::OnChanged>(kIdHosted, 2)};
      return platform::DispatchRoute(*this, table, m, r);
    }
  } dlg;
  // Registered directly and not through the fixture's Run, which casts the dialog to TestDialog;
  // Routed is not one.
  ui.OnModal(kTestTemplate, [&](platform::Dialog&) {
    hosted->Raise(1, {7, 7});
    hosted->Raise(2, {1, 2});
  });
  dlg.RunModal();
  // The event brought two arguments and the handler takes five, so the missing three are passed as
  // 0.
  EXPECT_EQ(dlg.got, (std::vector<std::int32_t>{1, 2, 0, 0, 0}));
}

}  // namespace
}  // namespace platformtest
