#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/component.h"

namespace components {

// What a feature node of a camera is.
enum class FeatureKind : std::int32_t {
  kCategory,
  kInteger,
  kFloat,
  kEnumeration,
  kBoolean,
  kString,
  kCommand,
  kOther,  // a register or a kind this program does not edit: shown, never written
};

// The camera's visibility levels: who the feature is meant for.
enum class FeatureVisibility : std::int32_t { kBeginner, kExpert, kGuru, kInvisible };

// One entry of an enumeration.
struct FeatureEntry {
  std::string name;
  std::string displayName;
  bool available = true;
};

// One node of a camera's feature tree as it stands now.
struct CameraFeature {
  std::string name;         // the node's name, as [GenICamFeatures] and Aravis name it
  std::string displayName;  // the camera's display name, else the node's name
  std::string description;  // the node's tooltip, else its description
  FeatureKind kind = FeatureKind::kOther;
  FeatureVisibility visibility = FeatureVisibility::kBeginner;
  std::int32_t depth = 0;  // 0: under the root category
  bool available = true;   // else greyed: another feature's value turns it off
  bool readable = true;
  bool writable = false;
  // Read-only because the capture dialog sets it (exposure, trigger, region,
  // format, acquisition): the dialog and the camera never disagree.
  bool dialogOwned = false;
  bool streamable = false;  // the camera marks it as one to keep in a file
  std::string value;        // as text; a number in the C locale, an enumeration by entry name
  std::string unit;
  // Integers and floats: the range and, where the camera gives one, the step.
  bool hasRange = false;
  double min = 0, max = 0, step = 0;
  std::vector<FeatureEntry> entries;  // enumerations
  std::string why;                    // not readable: why the value could not be read
};

// Optional interface of a video device whose camera has features of its own
// beyond the dialog's. Every call needs the camera open.
class ICameraFeatures : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.ICameraFeatures";
  // The whole tree, categories included, in the camera's order (a category
  // before what it holds).
  virtual platform::Status raw_GetFeatures(std::vector<CameraFeature>* features) = 0;
  // Writes `value` (text as CameraFeature::value holds it) or, for a
  // command, runs it. On failure *why says why in words for the user; the
  // camera keeps the value it had. On success *why is empty, or says what
  // else the change took (the stream stopped and started again).
  // After `name` was set (or refused): the features whose value, range or
  // state the change can have altered, the changed one included, as
  // raw_GetFeatures gives them but with depth 0. When *whole is true,
  // *features is the whole tree instead (the change may alter any of it).
  virtual platform::Status raw_GetFeaturesAfterChange(const std::string& name,
                                                      std::vector<CameraFeature>* features, bool* whole) = 0;
  virtual platform::Status raw_SetFeature(const std::string& name, const std::string& value,
                                          std::string* why) = 0;

 protected:
  ~ICameraFeatures() = default;
};

// Where the features window keeps what the user changed: the settings file
// the camera was opened with (the capture dialog answers).
class FeatureKeeper {
 public:
  struct Value {
    std::string name, value;
  };
  // Writes the values into the file's [GenICamFeatures] section, changing
  // nothing else. Empty when written, else why not in words for the user.
  virtual std::string KeepFeatures(const std::vector<Value>& values) = 0;

 protected:
  ~FeatureKeeper() = default;
};

// The window that shows a camera's features (see the view layer). One
// window per owner; showing it again brings it to the front.
class IFeatureWindow : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IFeatureWindow";
  // Shows the features of `device` (which must have ICameraFeatures); what
  // the user changed goes to `keeper` when asked. The window holds `device`
  // while it is shown; `keeper` must outlive the window (or its Hide).
  virtual platform::Status raw_Show(platform::IComponent* device, FeatureKeeper* keeper) = 0;
  // Closes the window and lets go of the device (the camera is closed or changed).
  virtual platform::Status raw_Hide() = 0;
  // Reads every value again while shown (the dialog changed something the
  // window shows).
  virtual platform::Status raw_Refresh() = 0;

 protected:
  ~IFeatureWindow() = default;
};

}  // namespace components
