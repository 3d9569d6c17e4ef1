#include "platform/dialog_fixture.h"

#include <QWidget>

namespace platformtest {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::MakeControl;

ControlTemplate Hosted() {
  ControlTemplate c = MakeControl(kIdHosted, ControlKind::kHosted, "", 180, 110, 110, 80, platform::kTabStop);
  c.className = kHostedKind;
  c.initData = {1, 2, 3};
  return c;
}

void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::DialogTemplate t;
  t.id = kTestTemplate;
  t.caption = "テスト ダイアログ";
  t.cx = 300;
  t.cy = 200;
  t.fontName = "ＭＳ Ｐゴシック";
  t.pointSize = 9;
  t.style = platform::kDlgCaption | platform::kDlgSysMenu | platform::kDlgSizingBorder |
            platform::kDlgMinimizeBox | platform::kDlgMaximizeBox | platform::kDlgVisible;
  using namespace platform;
  t.controls = {
      MakeControl(kIdOk, ControlKind::kPushButton, "OK", 240, 5, 50, 14, kTabStop | kDefault),
      MakeControl(kIdCancel, ControlKind::kPushButton, "キャンセル", 240, 22, 50, 14, kTabStop),
      MakeControl(kIdNumber, ControlKind::kEdit, "", 5, 5, 40, 14, kTabStop | kBorder | kRightText | kGroup),
      MakeControl(kIdReadOnly, ControlKind::kEdit, "", 50, 5, 60, 14, kTabStop | kBorder | kReadOnly),
      MakeControl(kIdTerms, ControlKind::kEdit, "", 5, 25, 100, 40,
                  kTabStop | kBorder | kMultiline | kReadOnly | kWantReturn),
      MakeControl(kIdRadioA, ControlKind::kRadioButton, "A", 120, 5, 40, 10, kGroup),
      MakeControl(kIdRadioB, ControlKind::kRadioButton, "B", 120, 17, 40, 10, 0),
      MakeControl(kIdInGroupCheck, ControlKind::kCheckBox, "check in group", 120, 29, 60, 10, kTabStop),
      MakeControl(kIdRadioC, ControlKind::kRadioButton, "C", 120, 41, 40, 10, 0),
      MakeControl(kIdGroupEnd, ControlKind::kStatic, "A&&B &C", 120, 53, 60, 10, kGroup),
      MakeControl(kIdOtherRadio, ControlKind::kRadioButton, "D", 120, 65, 40, 10, 0),
      MakeControl(kIdCheck, ControlKind::kCheckBox, "Check", 5, 70, 50, 10, kTabStop),
      MakeControl(kIdPushLike, ControlKind::kCheckBox, "Push", 60, 70, 50, 14, kTabStop | kPushLike),
      MakeControl(kIdCombo, ControlKind::kComboBox, "", 5, 90, 60, 80, kTabStop | kVScroll),
      MakeControl(kIdSlider, ControlKind::kTrackbar, "Slider1", 70, 90, 100, 14,
                  kTabStop | kAutoTicks | kBothTicks),
      MakeControl(kIdList, ControlKind::kListView, "List1", 5, 110, 140, 80, kTabStop | kReport | kSingleSel),
      MakeControl(-1, ControlKind::kStatic, "A&&B", 180, 70, 50, 10, kCenterText | kNoPrefix),
      MakeControl(-1, ControlKind::kGroupBox, "枠", 175, 60, 120, 40, 0),
      MakeControl(-1, ControlKind::kIcon, "128", 150, 110, 20, 20, 0),
      Hosted(),
      MakeControl(kIdDisabled, ControlKind::kPushButton, "使えない", 240, 40, 50, 14, kTabStop | kDisabled),
  };
  platform::RegisterDialogTemplate(t);

  platform::DialogTemplate plain;
  plain.id = kPlainTemplate;
  plain.caption = "Plain";
  plain.cx = 100;
  plain.cy = 40;
  plain.fontName = "ＭＳ Ｐゴシック";
  plain.style = platform::kDlgCaption | platform::kDlgModalFrame;
  plain.controls = {MakeControl(kIdOk, ControlKind::kPushButton, "OK", 5, 5, 40, 14, kTabStop)};
  platform::RegisterDialogTemplate(plain);
}

}  // namespace

DialogTest::DialogTest() {
  RegisterTemplates();
  platform::RegisterControlKind(kHostedKind,
                                [this](QWidget* parent, std::span<const std::uint8_t> init,
                                       platform::HostedControl* out) -> platform::Status {
                                  // Read when the control is made, not when the kind is
                                  // registered, so a test can set it at any time before it runs
                                  // the dialog.
                                  if (hostedFails) return platform::E_FAIL;
                                  hostedInitData.assign(init.begin(), init.end());
                                  auto* object = new TestHostedObject;
                                  // A plain pointer that holds no reference. A test that wants the
                                  // object after the run has to take a reference during it.
                                  hosted = object;
                                  out->widget = new QWidget(parent);
                                  out->object = platform::Ref<platform::IComponent>::Share(object);
                                  return platform::S_OK;
                                });
}

DialogTest::~DialogTest() = default;

int DialogTest::Run(TestDialog& dlg, std::function<void(TestDialog&, platform::DialogDriver&)> body) {
  ui.OnModal(TemplateId(dlg), [body](platform::Dialog& d) {
    // Valid because the script is registered for the template of dlg just before dlg runs. A
    // dialog that is not a TestDialog must register its own script instead.
    auto& t = static_cast<TestDialog&>(d);
    platform::DialogDriver driver(t);
    // An empty body is allowed: the dialog then opens and is closed again without further actions.
    if (body) body(t, driver);
  });
  return dlg.RunModal();
}

}  // namespace platformtest
