// Start-up: the terms of use decide whether anything else happens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/capture_app.h"
#include "capture/capture_dlg.h"
#include "capture/terms_dlg.h"
#include "capture/video_file_dlg.h"
#include "driver/dialog_driver.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/templates.h"
#include "platform/ui.h"
#include "resources/resources.h"
#include "support/harness.h"

namespace {

using testsupport::CreationStep;
using testsupport::Harness;

// Runs the whole program start on the harness's fakes and checks how far it got: which components
// were created, which modal dialogs ran and which messages appeared. Answers to the dialogs are
// queued first, because Start and RunDialog return after the dialogs have ended. Refusing the
// terms, or failing to create their dialog, must stop before the components listed here; agreeing
// must create them in order. The view is not in the list, since it is a control of the window and
// exists before the terms are asked.
const std::vector<std::string> kCameraSide = {"file", "normal", "chunk", "device", "stopwatch"};

// The name is both the suffix of the generated test and what a failure prints, so it must be
// unique within a suite and made of letters, digits or underscores.
struct TermsAnswer {
  friend void PrintTo(const TermsAnswer& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(platform::DialogDriver&)> answer;
};

// The terms dialog answered as the case says; its result lands in `result`.
void AnswerTerms(Harness& h, const TermsAnswer& how, int& result) {
  // The hook runs later, inside Start, so it holds its own copy of the answer but a reference to
  // the caller's result, which must outlive the run.
  h.ui.OnModal(CTermsDlg::kTemplateId, [&result, answer = how.answer](platform::Dialog& terms) {
    platform::DialogDriver user(terms);
    answer(user);
    result = terms.Result();
  });
}

class DeclinedTerms : public testing::TestWithParam<TermsAnswer> {};

TEST_P(DeclinedTerms, EndTheProgramBeforeTheCaptureDialogShowsAndTouchNoComponent) {
  Harness h;
  int termsResult = 0;
  AnswerTerms(h, GetParam(), termsResult);
  h.AnswerVideoFile("never asked.ini");

  EXPECT_FALSE(h.Start());

  EXPECT_EQ(termsResult, platform::kIdCancel);
  EXPECT_FALSE(h.BodyRan());
  for (const std::string& name : kCameraSide) EXPECT_FALSE(h.world.Created(name)) << name;
  EXPECT_TRUE(h.world.log.Of("device").empty());
  EXPECT_EQ(h.world.log.Of("view"), (std::vector<std::string>{"Create(view)", "Release(view)"}))
      << "only the hosted control, made with the window and gone with it";
  for (int run : h.ui.ModalRuns())
    EXPECT_NE(run, CVideoFileDlg::kTemplateId) << "the video file dialog was shown";
  EXPECT_TRUE(h.ui.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ByButtonEscapeAndCloseBox, DeclinedTerms,
    testing::Values(TermsAnswer{"Button", [](platform::DialogDriver& u) { u.Click(platform::kIdCancel); }},
                    TermsAnswer{"Escape",
                                [](platform::DialogDriver& u) { u.PressKey(platform::kKeyEscape); }},
                    TermsAnswer{"CloseBox", [](platform::DialogDriver& u) { u.Close(); }}),
    [](const testing::TestParamInfo<TermsAnswer>& row) { return std::string(row.param.name); });

// A suite of its own, because gtest runs each test of a suite with every value given to it, and
// agreeing and refusing expect opposite results.
class AgreedTerms : public testing::TestWithParam<TermsAnswer> {};

TEST_P(AgreedTerms, GoOnToCreateTheComponentsInOrderAndShowTheCaptureDialog) {
  Harness h;
  int termsResult = 0;
  AnswerTerms(h, GetParam(), termsResult);
  h.AnswerVideoFile(std::nullopt);

  // False here as after a refusal, so BodyRan and the dialog list tell the two outcomes apart.
  EXPECT_FALSE(h.Start());

  EXPECT_EQ(termsResult, platform::kIdOk);
  EXPECT_TRUE(h.BodyRan());
  EXPECT_EQ(h.world.log.Only({"Create"}),
            (std::vector<std::string>{"Create(view)", "Create(file)", "Create(normal)", "Create(chunk)",
                                      "Create(device)", "Create(stopwatch)"}));
  EXPECT_EQ(h.ui.ModalRuns(),
            (std::vector<int>{CTermsDlg::kTemplateId, CVideoFileDlg::kTemplateId, CCaptureDlg::kTemplateId}));
}

INSTANTIATE_TEST_SUITE_P(
    ByButtonAndEnter, AgreedTerms,
    testing::Values(TermsAnswer{"Button", [](platform::DialogDriver& u) { u.Click(platform::kIdOk); }},
                    // The focus starts on "同意します", so Enter presses it.
                    TermsAnswer{"Enter",
                                [](platform::DialogDriver& u) { u.PressKey(platform::kKeyReturn); }}),
    [](const testing::TestParamInfo<TermsAnswer>& row) { return std::string(row.param.name); });

TEST(TermsDialog, ShowsTheTextReadOnlyWithTheFocusOnAgreeAndKeepsItWhenAgreed) {
  Harness h;
  h.ui.OnModal(CTermsDlg::kTemplateId, [&](platform::Dialog& dialog) {
    // The hook is keyed by the template of CTermsDlg, which is what makes this unchecked cast
    // valid.
    auto& terms = static_cast<CTermsDlg&>(dialog);
    EXPECT_EQ(Caption(terms), "ZEB Sample Program.");
    EXPECT_EQ(FocusedControl(terms), platform::kIdOk);
    EXPECT_EQ(GetControlText(terms, CTermsDlg::kIdc_Terms), CTermsDlg::kTermsText);

    platform::DialogDriver user(terms);
    // The key goes straight to the text box, not to the focused button, so unchanged text shows
    // that the box takes no typing.
    user.PressKey('X', CTermsDlg::kIdc_Terms);
    EXPECT_EQ(GetControlText(terms, CTermsDlg::kIdc_Terms), CTermsDlg::kTermsText);

    user.Click(platform::kIdOk);
    EXPECT_EQ(terms.m_strTerms, CTermsDlg::kTermsText);
  });
  h.AnswerVideoFile(std::nullopt);
  h.Start();
}

TEST(TermsText, HasTwoTitledSectionsWithCrLfLineBreaks) {
  const std::string text = CTermsDlg::kTermsText;
  // Every line break is CR LF.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      // Position 0 has no character before it, and i - 1 would wrap round as an unsigned value.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(text[i - 1], '\r') << "bare LF at " << i;
    }
    if (text[i] == '\r') {
      ASSERT_LT(i + 1, text.size());
      EXPECT_EQ(text[i + 1], '\n') << "bare CR at " << i;
    }
  }
  const std::size_t gap = text.find("\r\n\r\n");
  ASSERT_NE(gap, std::string::npos);
  // Searching from gap + 1 also finds overlapping matches: three line breaks in a row starting at
  // 10 match again at 12, and so count as a second empty line.
  EXPECT_EQ(text.find("\r\n\r\n", gap + 1), std::string::npos) << "exactly one empty line";

  for (const std::string& section : {text.substr(0, gap), text.substr(gap + 4)}) {
    const std::size_t eol = section.find("\r\n");
    ASSERT_NE(eol, std::string::npos);
    const std::string title = section.substr(0, eol);
    EXPECT_EQ(title.rfind("【", 0), 0u) << title;
    EXPECT_GE(title.size(), std::string("】").size());
    EXPECT_EQ(title.substr(title.size() - std::string("】").size()), "】") << title;
    // Past the title and its two-byte line break at least one byte must remain: a title of 10
    // bytes needs a section of 13 or more.
    EXPECT_GT(section.size(), eol + 2) << "a section has a body";
  }
}

TEST(Startup, AViewThatCannotBeCreatedEndsTheRunWithMinusOneAndShowsNothing) {
  Harness h;
  h.world.FailCreation("view", CreationStep::Create, platform::E_FAIL);
  h.AgreeToTerms();

  // RunDialog gives the dialog's own result: -1 for a window that could not be made, against
  // kIdCancel for refused terms.
  EXPECT_EQ(h.RunDialog(), -1);

  EXPECT_FALSE(h.BodyRan());
  EXPECT_TRUE(h.ui.ModalRuns().empty()) << "not even the terms dialog";
  EXPECT_TRUE(h.ui.Messages().empty());
  for (const std::string& name : kCameraSide) EXPECT_FALSE(h.world.Created(name)) << name;
}

// Puts the program's own templates back however the test ends.
struct ResourcesBack {
  // The template registry outlives a test, so a broken template left in it would reach the tests
  // that follow.
  ~ResourcesBack() { resources::RegisterAllResources(); }
};

TEST(Startup, ATermsDialogThatCannotBeCreatedCountsAsARefusal) {
  ResourcesBack restore;
  platform::DialogTemplate broken = *platform::FindDialogTemplate(CTermsDlg::kTemplateId);
  platform::ControlTemplate unknown;
  unknown.id = 1099;
  unknown.kind = platform::ControlKind::kHosted;
  unknown.className = "NoSuchControlKind";
  broken.controls.push_back(unknown);
  platform::RegisterDialogTemplate(broken);

  Harness h;
  h.AnswerVideoFile("never asked.ini");
  EXPECT_EQ(h.RunDialog(), platform::kIdCancel);

  EXPECT_FALSE(h.BodyRan());
  for (const std::string& name : kCameraSide) EXPECT_FALSE(h.world.Created(name)) << name;
  EXPECT_TRUE(h.ui.ModalRuns().empty());
  EXPECT_TRUE(h.ui.Messages().empty());
}

TEST(Startup, TheMainWindowIsTheCaptureDialogWhileItRunsAndNoneAfterwards) {
  Harness h;
  h.AgreeToTerms();
  h.AnswerVideoFile(std::nullopt);
  platform::Dialog* mainDuringRun = nullptr;
  h.Start([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    mainDuringRun = h.App().MainDialog();
    EXPECT_EQ(mainDuringRun, &dlg);
  });
  EXPECT_NE(mainDuringRun, nullptr);
  // The application outlives the dialog, so a pointer kept here would dangle.
  EXPECT_EQ(h.App().MainDialog(), nullptr);
}

TEST(Startup, TheHelpCommandIsTheOnlyEntryOfTheCommandMap) {
  Harness h;
  // Commands are routed without a start, so the map works with no dialog open.
  EXPECT_FALSE(h.App().RouteCommand(57671));
  EXPECT_TRUE(h.ui.Messages().empty());

  EXPECT_TRUE(h.App().RouteCommand(platform::kIdHelp));
  // No help file ships with the program: the default handler says so.
  ASSERT_EQ(h.ui.Messages().size(), 1u);
  EXPECT_NE(h.ui.Messages()[0].text.find(".HLP"), std::string::npos);
}

}  // namespace
