#include "view/feature_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/creation.h"
#include "components/class_ids.h"
#include "components/feature_text.h"
#include "platform/line_edit_panel.h"
#include "platform/settings_store.h"

namespace imaging {
namespace {

using components::CameraFeature;
using components::FeatureKind;
using components::FeatureVisibility;

constexpr const char* kKeySize = "features/size";
constexpr const char* kKeyLevel = "features/level";

QString Q(const std::string& s) { return QString::fromStdString(s); }

enum Column { kName, kValue, kUnit, kRange, kAccess, kColumnCount };

// An enumeration's entries that may be chosen (and the one it has), by
// their display names.
void FillChoices(QComboBox* box, const CameraFeature& f) {
  box->clear();
  for (const components::FeatureEntry& e : f.entries) {
    if (!e.available && e.name != f.value) continue;
    box->addItem(Q(e.displayName == e.name ? e.name : e.displayName + " (" + e.name + ")"), Q(e.name));
  }
  box->setCurrentIndex(box->findData(Q(f.value)));
}

// The value an editor holds, as text the camera link takes; false for an
// editor without one (a command's button, nothing to edit).
bool EditorValue(QWidget* editor, std::string* value) {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    *value = box->currentData().toString().toStdString();
  } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
    *value = check->isChecked() ? "true" : "false";
  } else if (auto* text = qobject_cast<QLineEdit*>(editor)) {
    *value = text->text().trimmed().toStdString();
  } else {
    return false;
  }
  return true;
}

// Edits a feature's value in its cell of the tree: a field for numbers and
// strings (typed, so that the camera's range and step refuse a value with
// their reason instead of a spin box clamping it silently), a list for an
// enumeration, a check box for a boolean, a button for a command (Space
// runs it). Enter applies, Esc leaves the camera's value. The change itself
// is made after the editor closes, by `apply` (the tree may be filled anew).
class ValueDelegate final : public QStyledItemDelegate {
 public:
  using Lookup = std::function<const CameraFeature*(const QModelIndex&)>;
  using Apply = std::function<void(const std::string& name, const std::string& value)>;
  ValueDelegate(QObject* parent, Lookup lookup, Apply apply)
      : QStyledItemDelegate(parent), lookup_(std::move(lookup)), apply_(std::move(apply)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& index) const override {
    const CameraFeature* f = index.column() == kValue ? lookup_(index) : nullptr;
    if (!f || !f->available || !f->writable) return nullptr;
    QWidget* editor = nullptr;
    switch (f->kind) {
      case FeatureKind::kEnumeration:
        editor = new QComboBox(parent);
        break;
      case FeatureKind::kBoolean:
        editor = new QCheckBox("オン", parent);
        editor->setAutoFillBackground(true);
        break;
      case FeatureKind::kCommand: {
        auto* run = new QPushButton("実行", parent);
        const std::string name = f->name;
        connect(run, &QPushButton::clicked, this, [this, name] { Later(name, ""); });
        editor = run;
        break;
      }
      case FeatureKind::kInteger:
      case FeatureKind::kFloat:
      case FeatureKind::kString:
        editor = new QLineEdit(parent);
        break;
      default:
        return nullptr;
    }
    editor->setObjectName("cellEditor");
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const CameraFeature* f = lookup_(index);
    if (!f) return;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      FillChoices(box, *f);
    } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
      check->setChecked(f->value == "true");
    } else if (auto* text = qobject_cast<QLineEdit*>(editor)) {
      text->setText(Q(f->value));
      text->selectAll();
    }
  }

  // Called on Enter and when the editor loses focus: only a value that
  // differs from the camera's is written, and a command runs only by its button.
  void setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const override {
    const CameraFeature* f = lookup_(index);
    if (!f) return;
    std::string value;
    if (EditorValue(editor, &value) && value != f->value) Later(f->name, value);
  }

 private:
  void Later(const std::string& name, const std::string& value) const {
    QMetaObject::invokeMethod(
        parent(), [apply = apply_, name, value] { apply(name, value); }, Qt::QueuedConnection);
  }

  Lookup lookup_;
  Apply apply_;
};

// The widgets of the window; the component owns it while shown.
class FeatureWidget final : public QWidget {
 public:
  FeatureWidget(QWidget* parent, components::ICameraFeatures* features, components::FeatureKeeper* keeper)
      : QWidget(parent, Qt::Window), features_(features), keeper_(keeper) {
    setWindowTitle("カメラの機能");
    setObjectName("featureWindow");
    auto* top = new QHBoxLayout;
    auto* levelLabel = new QLabel("表示レベル(&L):");
    level_ = new QComboBox;
    level_->setObjectName("level");
    level_->addItems({"初心者", "上級者", "開発者"});
    levelLabel->setBuddy(level_);
    auto* searchLabel = new QLabel("検索(&S):");
    search_ = new QLineEdit;
    search_->setObjectName("search");
    search_->setPlaceholderText("機能の名前");
    search_->setClearButtonEnabled(true);
    searchLabel->setBuddy(search_);
    top->addWidget(levelLabel);
    top->addWidget(level_);
    top->addSpacing(12);
    top->addWidget(searchLabel);
    top->addWidget(search_, 1);

    tree_ = new QTreeWidget;
    tree_->setObjectName("tree");
    tree_->setColumnCount(kColumnCount);
    tree_->setHeaderLabels({"機能", "値", "単位", "範囲", "アクセス"});
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    tree_->header()->setStretchLastSection(true);

    // The chosen feature: its name, description and editor.
    // The camera's own words are shown as they are, never as markup.
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setTextFormat(Qt::PlainText);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    description_ = new QLabel;
    description_->setObjectName("description");
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::PlainText);
    editors_ = new QStackedWidget;
    text_ = new QLineEdit;
    text_->setObjectName("valueText");
    platform::CachePanelOf(text_);  // its text changes with every value shown
    choice_ = new QComboBox;
    choice_->setObjectName("valueChoice");
    check_ = new QCheckBox("オン");
    check_->setObjectName("valueCheck");
    run_ = new QPushButton("実行(&R)");
    run_->setObjectName("run");
    editors_->addWidget(new QLabel);  // nothing to edit
    editors_->addWidget(text_);
    editors_->addWidget(choice_);
    editors_->addWidget(check_);
    editors_->addWidget(run_);
    apply_ = new QPushButton("適用(&A)");
    apply_->setObjectName("apply");
    auto* editRow = new QHBoxLayout;
    valueLabel_ = new QLabel("値(&V):");
    editRow->addWidget(valueLabel_);
    editRow->addWidget(editors_, 1);
    editRow->addWidget(apply_);
    message_ = new QLabel;
    message_->setObjectName("message");
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);

    write_ = new QPushButton("設定ファイルに書き込む(&W)");
    write_->setObjectName("write");
    auto* close = new QPushButton("閉じる(&C)");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(write_);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tree_, 1);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addLayout(editRow);
    layout->addWidget(message_);
    layout->addLayout(bottom);
    setTabOrder(level_, search_);
    setTabOrder(search_, tree_);

    connect(level_, &QComboBox::currentIndexChanged, this, [this] { Filter(); });
    connect(search_, &QLineEdit::textChanged, this, [this] { Filter(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowChosen(); });
    // Enter (or a double click) and F2 edit the value in its cell; a row
    // with nothing to edit there sends Enter to the editor below.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setItemDelegate(new ValueDelegate(
        this, [this](const QModelIndex& index) { return Chosen(tree_->itemFromIndex(index)); },
        [this](const std::string& name, const std::string& value) { ApplyValue(name, value); }));
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
      if (!EditInCell(item)) editors_->currentWidget()->setFocus();
    });
    tree_->installEventFilter(this);  // F2
    connect(text_, &QLineEdit::returnPressed, this, [this] { Apply(); });
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(run_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(write_, &QPushButton::clicked, this, [this] { Write(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    Restore();
    Reload();
  }

  // Every value again from the camera; the tree keeps its shape, folds and
  // choice when the camera's tree is the same.
  void Reload() {
    std::vector<CameraFeature> now;
    if (platform::Failed(features_->raw_GetFeatures(&now))) {
      Say("カメラの機能を読めません。", true);
      now.clear();
    }
    const bool same =
        now.size() == list_.size() &&
        std::equal(now.begin(), now.end(), list_.begin(),
                   [](const CameraFeature& a, const CameraFeature& b) { return a.name == b.name; });
    const CameraFeature* chosen = Chosen();
    const std::optional<CameraFeature> chosenWas = same && chosen ? std::optional(*chosen) : std::nullopt;
    list_.swap(now);  // `now` holds what the rows show
    if (!same) Build();
    for (std::size_t i = 0; i < list_.size(); ++i) Fill(items_[i], list_[i], same ? &now[i] : nullptr);
    if (!same) {
      for (int c : {kName, kValue, kUnit, kRange}) tree_->resizeColumnToContents(c);
    }
    Filter();
    ShowChosen(chosenWas ? &*chosenWas : nullptr);
  }

  std::vector<components::FeatureKeeper::Value> Changed() const {
    std::vector<components::FeatureKeeper::Value> values;
    for (const std::string& name : changed_) {
      const CameraFeature* f = Find(name);
      if (f && f->kind != FeatureKind::kCommand && f->readable && f->writable)
        values.push_back({f->name, f->value});
    }
    return values;
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    Keep();
    QWidget::closeEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2)
      return EditInCell(tree_->currentItem());
    return QWidget::eventFilter(watched, event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  const CameraFeature* Find(const std::string& name) const {
    for (const CameraFeature& f : list_) {
      if (f.name == name) return &f;
    }
    return nullptr;
  }

  void Build() {
    tree_->clear();
    items_.clear();
    std::vector<QTreeWidgetItem*> parents;
    for (const CameraFeature& f : list_) {
      parents.resize(std::min<std::size_t>(parents.size(), static_cast<std::size_t>(std::max(f.depth, 0))));
      auto* item = parents.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
      item->setFlags(item->flags() | Qt::ItemIsEditable);  // the value cell only (ValueDelegate)
      items_.push_back(item);
      if (f.kind == FeatureKind::kCategory) {
        parents.push_back(item);
        item->setExpanded(true);
        item->setFirstColumnSpanned(false);
      }
    }
    tree_->expandAll();
  }

  // What a feature's row shows, as text and looks.
  struct Row {
    std::string name, value, unit, range, access, tip;
    bool greyed = false, italic = false, bold = false;
    bool operator==(const Row&) const = default;
  };
  static Row RowOf(const CameraFeature& f) {
    Row r;
    r.name = f.displayName;
    r.value = components::FeatureValueText(f);
    r.unit = f.unit;
    r.range = components::FeatureRangeText(f);
    r.access = components::FeatureAccessText(f);
    r.tip = f.name + (f.description.empty() ? "" : "\n" + f.description);
    // Unavailable features greyed; read-only ones in italics.
    r.greyed = f.kind != FeatureKind::kCategory && !f.available;
    r.italic = f.kind != FeatureKind::kCategory && !f.writable;
    r.bold = f.kind == FeatureKind::kCategory;
    return r;
  }

  // Fills a feature's row; given what the row shows now (`was`), only what
  // differs is set again, so that a change redraws no more than it alters.
  static void Fill(QTreeWidgetItem* item, const CameraFeature& f, const CameraFeature* was = nullptr) {
    const Row row = RowOf(f);
    std::optional<Row> old;
    if (was && was->name == f.name) old = RowOf(*was);
    if (old && *old == row) return;
    if (!old) item->setData(kName, Qt::UserRole, Q(f.name));
    if (!old || old->name != row.name) item->setText(kName, Q(row.name));
    if (!old || old->value != row.value) item->setText(kValue, Q(row.value));
    if (!old || old->unit != row.unit) item->setText(kUnit, Q(row.unit));
    if (!old || old->range != row.range) item->setText(kRange, Q(row.range));
    if (!old || old->access != row.access) item->setText(kAccess, Q(row.access));
    if (!old || old->tip != row.tip) {
      const QString tip = Qt::convertFromPlainText(Q(row.tip));
      item->setToolTip(kName, tip);
      item->setToolTip(kValue, tip);
    }
    if (old && old->greyed == row.greyed && old->italic == row.italic && old->bold == row.bold) return;
    for (int c = 0; c < kColumnCount; ++c) {
      item->setForeground(c, row.greyed ? QApplication::palette().brush(QPalette::Disabled, QPalette::Text)
                                        : QApplication::palette().brush(QPalette::Active, QPalette::Text));
      QFont font = item->font(c);
      font.setItalic(row.italic);
      font.setBold(row.bold);
      item->setFont(c, font);
    }
  }

  // Shows what the level and the search let through; a category shows
  // while anything under it does.
  void Filter() {
    const int level = level_->currentIndex();
    const QString wanted = search_->text().trimmed();
    std::vector<bool> shown(list_.size(), false);
    for (std::size_t i = list_.size(); i-- > 0;) {
      const CameraFeature& f = list_[i];
      const bool levelOk =
          f.visibility != FeatureVisibility::kInvisible && static_cast<int>(f.visibility) <= level;
      if (f.kind == FeatureKind::kCategory) {
        bool any = false;
        for (int c = 0; c < items_[i]->childCount(); ++c) any = any || !items_[i]->child(c)->isHidden();
        shown[i] = any && levelOk;
      } else {
        shown[i] = levelOk && (wanted.isEmpty() || Q(f.name).contains(wanted, Qt::CaseInsensitive) ||
                               Q(f.displayName).contains(wanted, Qt::CaseInsensitive));
      }
      items_[i]->setHidden(!shown[i]);
    }
  }

  int IndexOf(QTreeWidgetItem* item) const {
    const auto at = std::find(items_.begin(), items_.end(), item);
    return at == items_.end() ? -1 : static_cast<int>(at - items_.begin());
  }

  const CameraFeature* Chosen(QTreeWidgetItem* item) const {
    const int i = IndexOf(item);
    return i < 0 ? nullptr : &list_[static_cast<std::size_t>(i)];
  }
  const CameraFeature* Chosen() const { return Chosen(tree_->currentItem()); }

  bool EditInCell(QTreeWidgetItem* item) {
    const CameraFeature* f = Chosen(item);
    if (!f || !f->available || !f->writable || f->kind == FeatureKind::kCategory ||
        f->kind == FeatureKind::kOther)
      return false;
    tree_->setCurrentItem(item, kValue);
    tree_->editItem(item, kValue);
    return true;
  }

  // Shows the chosen feature below the tree. Only what differs is set
  // again: an editor that holds the camera's value already is left as it
  // is. `was` is the chosen feature as shown before a read-back (its list
  // of entries then needs no refill when it is the same).
  void ShowChosen(const CameraFeature* was = nullptr) {
    const CameraFeature* f = Chosen();
    auto setText = [](QLabel* label, const QString& text) {
      if (label->text() != text) label->setText(text);
    };
    auto use = [this](QWidget* editor) {
      if (editors_->currentWidget() != editor) editors_->setCurrentWidget(editor);
      if (valueLabel_->buddy() != editor) valueLabel_->setBuddy(editor);  // Alt+V goes to the editor in use
    };
    if (!f || f->kind == FeatureKind::kCategory) {
      setText(title_, f ? Q(f->displayName) : QString());
      setText(description_, f ? Q(f->description) : QString());
      if (editors_->currentIndex() != 0) editors_->setCurrentIndex(0);
      if (valueLabel_->buddy()) valueLabel_->setBuddy(nullptr);
      apply_->setEnabled(false);
      return;
    }
    setText(title_, Q(f->displayName + "（" + f->name + "、" + components::FeatureKindText(f->kind) + "、" +
                      components::FeatureVisibilityText(f->visibility) + "）"));
    setText(description_, Q(f->description));
    const bool editable = f->available && f->writable;
    switch (f->kind) {
      case FeatureKind::kEnumeration: {
        const bool sameList = was && was->name == f->name && SameEntries(was->entries, f->entries);
        if (!sameList || choice_->currentData().toString() != Q(f->value)) FillChoices(choice_, *f);
        use(choice_);
        break;
      }
      case FeatureKind::kBoolean:
        check_->setChecked(f->value == "true");
        use(check_);
        break;
      case FeatureKind::kCommand:
        use(run_);
        break;
      case FeatureKind::kOther:
        use(editors_->widget(0));
        break;
      default:
        if (text_->text() != Q(f->value)) text_->setText(Q(f->value));
        use(text_);
        break;
    }
    editors_->currentWidget()->setEnabled(editable);
    apply_->setEnabled(editable && f->kind != FeatureKind::kCommand && f->kind != FeatureKind::kOther);
  }

  static bool SameEntries(const std::vector<components::FeatureEntry>& a,
                          const std::vector<components::FeatureEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const components::FeatureEntry& x, const components::FeatureEntry& y) {
                        return x.name == y.name && x.displayName == y.displayName &&
                               x.available == y.available;
                      });
  }

  void Apply() {
    const CameraFeature* f = Chosen();
    if (!f) return;
    std::string value;  // stays empty for a command
    if (f->kind != FeatureKind::kCommand) EditorValue(editors_->currentWidget(), &value);
    ApplyValue(f->name, value);
  }

  // Writes the value (or runs the command) and shows what the camera holds.
  void ApplyValue(const std::string& featureName, const std::string& value) {
    const CameraFeature* f = Find(featureName);
    if (!f || !f->available || !f->writable) return;
    const std::string name = f->name;
    const std::string shown = f->displayName;
    const bool command = f->kind == FeatureKind::kCommand;
    std::string why;
    const bool failed = platform::Failed(features_->raw_SetFeature(name, value, &why));
    if (failed) {
      Say(shown + " を変えられません: " + why, true);
    } else {
      if (!command && std::find(changed_.begin(), changed_.end(), name) == changed_.end())
        changed_.push_back(name);
      Say((command ? shown + " を実行しました。" : shown + " を変えました。") + why, false);
    }
    // What the camera holds now, also of the features that depend on it.
    // A command, or a change that restarted the stream, may have altered
    // anything: every value is read again.
    const bool restarted = !failed && !why.empty();
    std::vector<CameraFeature> fresh;
    bool whole = true;
    if (command || restarted ||
        platform::Failed(features_->raw_GetFeaturesAfterChange(name, &fresh, &whole)) || whole) {
      Reload();
      return;
    }
    const CameraFeature* chosen = Chosen();
    const std::optional<CameraFeature> chosenWas = chosen ? std::optional(*chosen) : std::nullopt;
    for (CameraFeature& now : fresh) {
      for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].name != now.name) continue;
        now.depth = list_[i].depth;
        const CameraFeature was = std::exchange(list_[i], now);
        Fill(items_[i], list_[i], &was);
      }
    }
    ShowChosen(chosenWas ? &*chosenWas : nullptr);
  }

  void Write() {
    const std::vector<components::FeatureKeeper::Value> values = Changed();
    if (values.empty()) {
      Say("このウィンドウで変えた機能がないので、書き込むものがありません。", true);
      return;
    }
    const std::string why = keeper_ ? keeper_->KeepFeatures(values) : "書き込み先がありません。";
    if (why.empty()) {
      Say("変えた " + std::to_string(values.size()) + " 個の機能を設定ファイルに書き込みました。", false);
    } else {
      Say("設定ファイルに書き込めませんでした: " + why, true);
    }
  }

  void Say(const std::string& text, bool failure) {
    message_->setText(Q(text));
    message_->setStyleSheet(failure ? "color: #b00000;" : "");
  }

  void Restore() {
    platform::SettingsStore& store = platform::CurrentSettings();
    int w = 720, h = 560;
    if (std::optional<std::string> size = store.Read(kKeySize)) {
      int rw = 0, rh = 0;
      if (std::sscanf(size->c_str(), "%dx%d", &rw, &rh) == 2 && rw >= 200 && rh >= 150 && rw <= 10000 &&
          rh <= 10000) {
        w = rw;
        h = rh;
      }
    }
    resize(w, h);
    if (std::optional<std::string> level = store.Read(kKeyLevel)) {
      if (*level == "1" || *level == "2") level_->setCurrentIndex(*level == "1" ? 1 : 2);
    }
  }

  void Keep() {
    platform::SettingsStore& store = platform::CurrentSettings();
    store.Write(kKeySize, std::to_string(width()) + "x" + std::to_string(height()));
    store.Write(kKeyLevel, std::to_string(level_->currentIndex()));
  }

  components::ICameraFeatures* features_;
  components::FeatureKeeper* keeper_;
  std::vector<CameraFeature> list_;
  std::vector<QTreeWidgetItem*> items_;  // one per feature of list_
  std::vector<std::string> changed_;     // changed in this window, in the order first changed
  QComboBox* level_ = nullptr;
  QLineEdit* search_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QStackedWidget* editors_ = nullptr;
  QLabel* valueLabel_ = nullptr;
  QLineEdit* text_ = nullptr;
  QComboBox* choice_ = nullptr;
  QCheckBox* check_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* write_ = nullptr;
  QLabel* message_ = nullptr;
};

}  // namespace

struct FeatureWindow::State {
  platform::Ref<components::ICameraFeatures> features;
  QPointer<FeatureWidget> widget;
};

FeatureWindow::FeatureWindow() : state_(std::make_unique<State>()) {}

FeatureWindow::~FeatureWindow() { raw_Hide(); }

platform::Status FeatureWindow::raw_Show(platform::IComponent* device, components::FeatureKeeper* keeper) {
  if (!device) return platform::E_POINTER;
  void* features = nullptr;
  if (platform::Failed(device->QueryInterface(components::ICameraFeatures::kIid, &features)) || !features)
    return platform::E_NOINTERFACE;
  auto ref =
      platform::Ref<components::ICameraFeatures>::Adopt(static_cast<components::ICameraFeatures*>(features));
  if (state_->widget && state_->features.get() == ref.get()) {
    state_->widget->Reload();
  } else {
    raw_Hide();
    state_->features = ref;
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    state_->widget = new FeatureWidget(owner, state_->features.get(), keeper);
  }
  state_->widget->show();
  state_->widget->raise();
  state_->widget->activateWindow();
  return platform::S_OK;
}

platform::Status FeatureWindow::raw_Hide() {
  if (FeatureWidget* w = state_->widget) {
    w->close();
    delete w;
  }
  state_->widget = nullptr;
  state_->features.Reset();
  return platform::S_OK;
}

platform::Status FeatureWindow::raw_Refresh() {
  if (state_->widget && state_->widget->isVisible()) state_->widget->Reload();
  return platform::S_OK;
}

QWidget* FeatureWindow::Widget() const { return state_->widget; }

void RegisterFeatureWindow() {
  platform::RegisterClass(components::kClsidFeatureWindow, platform::FactoryOf<FeatureWindow>());
}

}  // namespace imaging
