#include "platform/settings_store.h"

#include <QSettings>
#include <QString>

#include "platform/system.h"

namespace platform {

struct QtSettingsStore::State {
  explicit State(QSettings* s) : settings(s), damaged(s->status() != QSettings::NoError) {}
  std::unique_ptr<QSettings> settings;
  // A file that did not parse: nothing in it is trusted, and the first write
  // replaces it instead of keeping what the parser made of it.
  bool damaged;
};

QtSettingsStore::QtSettingsStore() {
  const QString name = QString::fromStdString(ApplicationName());
  state_ = std::make_unique<State>(new QSettings(QSettings::IniFormat, QSettings::UserScope, name, name));
}

QtSettingsStore::QtSettingsStore(const std::string& path)
    : state_(std::make_unique<State>(new QSettings(QString::fromStdString(path), QSettings::IniFormat))) {}

QtSettingsStore::~QtSettingsStore() = default;

std::optional<std::string> QtSettingsStore::Read(std::string_view key) {
  if (state_->damaged) return std::nullopt;
  const QString k = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  if (!state_->settings->contains(k)) return std::nullopt;
  const QVariant value = state_->settings->value(k);
  // Only text is ours; a list or a typed value (@Rect(...)) is not a value we wrote.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString().toStdString();
}

void QtSettingsStore::Write(std::string_view key, std::string_view value) {
  if (state_->damaged) {
    state_->settings->clear();
    state_->damaged = false;
  }
  state_->settings->setValue(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                             QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  state_->settings->sync();
}

std::optional<std::string> MemorySettingsStore::Read(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemorySettingsStore::Write(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

namespace {

SettingsStore* installed = nullptr;

}  // namespace

SettingsStore& CurrentSettings() {
  if (installed) return *installed;
  // Made at first use, once Qt's application object knows the program.
  static QtSettingsStore user;
  return user;
}

SettingsStore* SetSettings(SettingsStore* store) {
  SettingsStore* before = installed;
  installed = store;
  return before;
}

}  // namespace platform
