#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What the program remembers for its user between runs: text values by key
// ("window/geometry"). Remembering is a convenience: a store that cannot be
// read or written, or a value that is not one the reader expects, gives the
// defaults and never an error.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Nothing when the store does not hold the key or cannot be read.
  virtual std::optional<std::string> Read(std::string_view key) = 0;
  // Failures are let pass: the next run simply starts from the defaults.
  virtual void Write(std::string_view key, std::string_view value) = 0;
};

// The user's own store: an INI file in the user's configuration folder
// (QSettings, the program's name as organisation and application). A file that
// cannot be parsed reads as empty, and the first write starts it afresh.
class QtSettingsStore final : public SettingsStore {
 public:
  QtSettingsStore();                                  // the user's store
  explicit QtSettingsStore(const std::string& path);  // a store in this file
  ~QtSettingsStore() override;
  std::optional<std::string> Read(std::string_view key) override;
  void Write(std::string_view key, std::string_view value) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A store in memory, for tests and where nothing is to be kept.
class MemorySettingsStore final : public SettingsStore {
 public:
  std::optional<std::string> Read(std::string_view key) override;
  void Write(std::string_view key, std::string_view value) override;
  const std::map<std::string, std::string, std::less<>>& Values() const { return values_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// The store in force: the user's QtSettingsStore unless another was installed.
SettingsStore& CurrentSettings();
// Installs `store` (not owned) and returns the one before; null puts the user's back.
SettingsStore* SetSettings(SettingsStore* store);

}  // namespace platform
