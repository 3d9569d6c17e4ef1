// A camera's feature tree through Aravis's GenICam node map (no Qt here,
// see arv_camera_link.cpp).
#include "genicam/aravis/arv_features.h"

#include <arv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ini_text.h"
#include "components/feature_text.h"
#include "genicam/aravis/arv_error_slot.h"
#include "genicam/genicam_errors.h"

namespace genicam {
namespace {

using components::CameraFeature;
using components::FeatureKind;
using components::FeatureVisibility;

std::string Text(const char* s) { return s ? s : ""; }

LinkError Lost() { return {kGenicamCameraLost, "カメラとの接続が切れました"}; }

// The camera's reason, after ours in Japanese.
LinkError Refused(const std::string& name, const ErrorSlot& e) {
  if (e.CameraLost()) return Lost();
  return {kGenicamFeatureFailed, name + ": カメラが受け付けません（" + std::string(e.message()) + "）"};
}

bool ParseWhole(std::string_view text, std::int64_t* out) {
  if (text.starts_with('+')) text.remove_prefix(1);
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ParseReal(std::string_view text, double* out) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(*out);
}

using platform::ini::EqualsNoCase;

FeatureKind KindOf(ArvGcNode* node) {
  if (ARV_IS_GC_CATEGORY(node)) return FeatureKind::kCategory;
  if (ARV_IS_GC_COMMAND(node)) return FeatureKind::kCommand;
  if (ARV_IS_GC_ENUMERATION(node)) return FeatureKind::kEnumeration;
  if (ARV_IS_GC_BOOLEAN(node)) return FeatureKind::kBoolean;
  if (ARV_IS_GC_FLOAT(node)) return FeatureKind::kFloat;
  if (ARV_IS_GC_INTEGER(node)) return FeatureKind::kInteger;
  if (ARV_IS_GC_STRING(node)) return FeatureKind::kString;
  return FeatureKind::kOther;
}

FeatureVisibility VisibilityOf(ArvGcVisibility v) {
  switch (v) {
    case ARV_GC_VISIBILITY_INVISIBLE:
      return FeatureVisibility::kInvisible;
    case ARV_GC_VISIBILITY_GURU:
      return FeatureVisibility::kGuru;
    case ARV_GC_VISIBILITY_EXPERT:
      return FeatureVisibility::kExpert;
    default:
      return FeatureVisibility::kBeginner;
  }
}

class ArvFeatures final : public FeatureLink {
 public:
  ArvFeatures(ArvCamera* camera, std::recursive_mutex* callMutex, std::function<bool()> gone)
      : camera_(camera), callMutex_(callMutex), gone_(std::move(gone)) {}

  LinkError List(std::vector<CameraFeature>* features) override {
    const std::lock_guard<std::recursive_mutex> call(*callMutex_);
    features->clear();
    if (gone_()) return Lost();
    ArvGc* gc = Genicam();
    ArvGcNode* root = gc ? arv_gc_get_node(gc, "Root") : nullptr;
    if (!root || !ARV_IS_GC_CATEGORY(root))
      return {kGenicamFeatureFailed, "カメラの説明に機能の分類（Root）がありません"};
    std::vector<std::string> path;
    Walk(gc, ARV_GC_CATEGORY(root), 0, &path, features);
    return {};
  }

  LinkError Get(const std::string& name, CameraFeature* feature) override {
    const std::lock_guard<std::recursive_mutex> call(*callMutex_);
    if (gone_()) return Lost();
    ArvGcFeatureNode* node = Find(name);
    if (!node) return Unknown(name);
    *feature = Describe(ARV_GC_NODE(node), 0);
    return {};
  }

  LinkError Set(const std::string& name, const std::string& value) override {
    const std::lock_guard<std::recursive_mutex> call(*callMutex_);
    if (gone_()) return Lost();
    ArvGcFeatureNode* node = Find(name);
    if (!node) return Unknown(name);
    ArvGcNode* n = ARV_GC_NODE(node);
    ErrorSlot e;
    const FeatureKind kind = KindOf(n);
    if (kind == FeatureKind::kCategory || kind == FeatureKind::kOther)
      return {kGenicamFeatureFailed, name + ": この種類の機能には値を書き込めません"};
    if (!arv_gc_feature_node_is_available(node, e.Fresh()) || e) {
      if (e) return Refused(name, e);
      return {kGenicamFeatureFailed, name + ": 今は使えない機能です（他の機能の値で無効になっています）"};
    }
    const ArvGcAccessMode mode = arv_gc_feature_node_get_actual_access_mode(node);
    const bool locked = arv_gc_feature_node_is_locked(node, nullptr);
    if (mode == ARV_GC_ACCESS_MODE_RO || locked)
      return {kGenicamFeatureFailed,
              name + ": 読み取り専用の機能です" + std::string(locked ? "（ロック中）" : "")};
    switch (kind) {
      case FeatureKind::kCommand:
        arv_gc_command_execute(ARV_GC_COMMAND(n), e.Fresh());
        break;
      case FeatureKind::kInteger: {
        std::int64_t v = 0;
        if (!ParseWhole(value, &v)) return Wrong(name, value, "整数");
        const std::int64_t min = arv_gc_integer_get_min(ARV_GC_INTEGER(n), nullptr);
        const std::int64_t max = arv_gc_integer_get_max(ARV_GC_INTEGER(n), nullptr);
        const std::int64_t inc = arv_gc_integer_get_inc(ARV_GC_INTEGER(n), nullptr);
        if (v < min || v > max) return OutOfRange(name, value, std::to_string(min), std::to_string(max));
        if (inc > 1 && (v - min) % inc != 0)
          return {kGenicamFeatureFailed, name + ": " + value + " は " + std::to_string(min) + " から " +
                                             std::to_string(inc) + " ずつの値ではありません"};
        arv_gc_integer_set_value(ARV_GC_INTEGER(n), v, e.Fresh());
        break;
      }
      case FeatureKind::kFloat: {
        double v = 0;
        if (!ParseReal(value, &v)) return Wrong(name, value, "数");
        const double min = arv_gc_float_get_min(ARV_GC_FLOAT(n), nullptr);
        const double max = arv_gc_float_get_max(ARV_GC_FLOAT(n), nullptr);
        if (v < min || v > max)
          return OutOfRange(name, value, components::FeatureNumberText(min),
                            components::FeatureNumberText(max));
        arv_gc_float_set_value(ARV_GC_FLOAT(n), v, e.Fresh());
        break;
      }
      case FeatureKind::kBoolean: {
        bool v = false;
        if (EqualsNoCase(value, "true") || value == "1" || EqualsNoCase(value, "on")) {
          v = true;
        } else if (!(EqualsNoCase(value, "false") || value == "0" || EqualsNoCase(value, "off"))) {
          return Wrong(name, value, "真偽値（true か false）");
        }
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(n), v ? TRUE : FALSE, e.Fresh());
        break;
      }
      case FeatureKind::kEnumeration: {
        const std::vector<components::FeatureEntry> entries = Entries(ARV_GC_ENUMERATION(n));
        const components::FeatureEntry* entry = nullptr;
        for (const components::FeatureEntry& x : entries) {
          if (x.name == value) entry = &x;
        }
        if (!entry || !entry->available) {
          std::string list;
          for (const components::FeatureEntry& x : entries) {
            if (!x.available) continue;
            list += list.empty() ? "" : ", ";
            list += x.name;
          }
          return {kGenicamFeatureFailed,
                  name + ": \"" + value + "\" は選べる値ではありません（選べる値: " + list + "）"};
        }
        arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(n), value.c_str(), e.Fresh());
        break;
      }
      case FeatureKind::kString: {
        const gint64 longest = arv_gc_string_get_max_length(ARV_GC_STRING(n), nullptr);
        if (longest > 0 && static_cast<gint64>(value.size()) > longest)
          return {kGenicamFeatureFailed,
                  name + ": 文字列が長すぎます（" + std::to_string(longest) + " バイトまで）"};
        arv_gc_string_set_value(ARV_GC_STRING(n), value.c_str(), e.Fresh());
        break;
      }
      default:
        break;
    }
    if (e) return Refused(name, e);
    return {};
  }

 private:
  ArvGc* Genicam() {
    ArvDevice* device = arv_camera_get_device(camera_);
    return device ? arv_device_get_genicam(device) : nullptr;
  }

  ArvGcFeatureNode* Find(const std::string& name) {
    ArvGc* gc = Genicam();
    ArvGcNode* node = gc ? arv_gc_get_node(gc, name.c_str()) : nullptr;
    return node && ARV_IS_GC_FEATURE_NODE(node) ? ARV_GC_FEATURE_NODE(node) : nullptr;
  }

  static LinkError Unknown(const std::string& name) {
    return {kGenicamFeatureFailed, name + ": カメラにこの名前の機能はありません"};
  }
  static LinkError Wrong(const std::string& name, const std::string& value, const std::string& kind) {
    return {kGenicamFeatureFailed, name + ": \"" + value + "\" は" + kind + "ではありません"};
  }
  static LinkError OutOfRange(const std::string& name, const std::string& value, const std::string& min,
                              const std::string& max) {
    return {kGenicamFeatureFailed, name + ": " + value + " は範囲 " + min + " 〜 " + max + " の外です"};
  }

  // A category's features, each followed by what it holds when it is a
  // category too. A category met again on its own path is not entered (a
  // description that loops).
  void Walk(ArvGc* gc, ArvGcCategory* category, std::int32_t depth, std::vector<std::string>* path,
            std::vector<CameraFeature>* out) {
    for (const GSList* item = arv_gc_category_get_features(category); item; item = item->next) {
      const char* name = static_cast<const char*>(item->data);
      ArvGcNode* node = name ? arv_gc_get_node(gc, name) : nullptr;
      if (!node || !ARV_IS_GC_FEATURE_NODE(node)) continue;
      if (!arv_gc_feature_node_is_implemented(ARV_GC_FEATURE_NODE(node), nullptr)) continue;
      out->push_back(Describe(node, depth));
      if (ARV_IS_GC_CATEGORY(node)) {
        bool again = false;
        for (const std::string& p : *path) again = again || p == name;
        if (again) continue;
        path->push_back(name);
        Walk(gc, ARV_GC_CATEGORY(node), depth + 1, path, out);
        path->pop_back();
      }
    }
  }

  static std::vector<components::FeatureEntry> Entries(ArvGcEnumeration* enumeration) {
    std::vector<components::FeatureEntry> entries;
    for (const GSList* item = arv_gc_enumeration_get_entries(enumeration); item; item = item->next) {
      if (!ARV_IS_GC_FEATURE_NODE(item->data)) continue;
      ArvGcFeatureNode* entry = ARV_GC_FEATURE_NODE(item->data);
      if (!arv_gc_feature_node_is_implemented(entry, nullptr)) continue;
      components::FeatureEntry x;
      x.name = Text(arv_gc_feature_node_get_name(entry));
      x.displayName = Text(arv_gc_feature_node_get_display_name(entry));
      if (x.displayName.empty()) x.displayName = x.name;
      x.available = arv_gc_feature_node_is_available(entry, nullptr);
      entries.push_back(std::move(x));
    }
    // Aravis holds them last first.
    std::reverse(entries.begin(), entries.end());
    return entries;
  }

  static CameraFeature Describe(ArvGcNode* node, std::int32_t depth) {
    ArvGcFeatureNode* f = ARV_GC_FEATURE_NODE(node);
    CameraFeature c;
    c.name = Text(arv_gc_feature_node_get_name(f));
    c.displayName = Text(arv_gc_feature_node_get_display_name(f));
    if (c.displayName.empty()) c.displayName = c.name;
    c.description = Text(arv_gc_feature_node_get_tooltip(f));
    if (c.description.empty()) c.description = Text(arv_gc_feature_node_get_description(f));
    c.kind = KindOf(node);
    c.visibility = VisibilityOf(arv_gc_feature_node_get_visibility(f));
    c.depth = depth;
    if (c.kind == FeatureKind::kCategory) return c;
    ErrorSlot e;
    c.available = arv_gc_feature_node_is_available(f, e.Fresh()) && !e;
    ArvGcAccessMode mode = arv_gc_feature_node_get_actual_access_mode(f);
    const ArvGcAccessMode imposed = arv_gc_feature_node_get_imposed_access_mode(f);
    if (imposed == ARV_GC_ACCESS_MODE_RO) mode = ARV_GC_ACCESS_MODE_RO;
    c.readable = mode != ARV_GC_ACCESS_MODE_WO && c.kind != FeatureKind::kCommand;
    c.writable = mode != ARV_GC_ACCESS_MODE_RO && !arv_gc_feature_node_is_locked(f, nullptr) &&
                 c.kind != FeatureKind::kOther;
    c.streamable = c.writable && c.readable;
    if (!c.available) return c;
    switch (c.kind) {
      case FeatureKind::kInteger:
        c.unit = Text(arv_gc_integer_get_unit(ARV_GC_INTEGER(node)));
        c.min = static_cast<double>(arv_gc_integer_get_min(ARV_GC_INTEGER(node), nullptr));
        c.max = static_cast<double>(arv_gc_integer_get_max(ARV_GC_INTEGER(node), nullptr));
        c.step = static_cast<double>(arv_gc_integer_get_inc(ARV_GC_INTEGER(node), nullptr));
        c.hasRange = true;
        break;
      case FeatureKind::kFloat:
        c.unit = Text(arv_gc_float_get_unit(ARV_GC_FLOAT(node)));
        c.min = arv_gc_float_get_min(ARV_GC_FLOAT(node), nullptr);
        c.max = arv_gc_float_get_max(ARV_GC_FLOAT(node), nullptr);
        c.step = arv_gc_float_get_inc(ARV_GC_FLOAT(node), nullptr);
        // Aravis gives the smallest double for a float without an increment.
        if (!std::isfinite(c.step) || c.step <= std::numeric_limits<double>::min() * 2) c.step = 0;
        c.hasRange = true;
        break;
      case FeatureKind::kEnumeration:
        c.entries = Entries(ARV_GC_ENUMERATION(node));
        break;
      default:
        break;
    }
    if (!c.readable) return c;
    switch (c.kind) {
      case FeatureKind::kInteger:
        c.value = std::to_string(arv_gc_integer_get_value(ARV_GC_INTEGER(node), e.Fresh()));
        break;
      case FeatureKind::kFloat:
        c.value = components::FeatureNumberText(arv_gc_float_get_value(ARV_GC_FLOAT(node), e.Fresh()));
        break;
      case FeatureKind::kBoolean:
        c.value = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(node), e.Fresh()) ? "true" : "false";
        break;
      case FeatureKind::kEnumeration:
        c.value = Text(arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(node), e.Fresh()));
        break;
      case FeatureKind::kString:
        c.value = Text(arv_gc_string_get_value(ARV_GC_STRING(node), e.Fresh()));
        break;
      default:
        c.value = Text(arv_gc_feature_node_get_value_as_string(f, e.Fresh()));
        break;
    }
    if (e) {
      c.value.clear();
      c.why = e.message();
    }
    return c;
  }

  ArvCamera* camera_;
  std::recursive_mutex* callMutex_;
  std::function<bool()> gone_;
};

}  // namespace

std::unique_ptr<FeatureLink> MakeArvFeatures(ArvCamera* camera, std::recursive_mutex* callMutex,
                                             std::function<bool()> gone) {
  return std::make_unique<ArvFeatures>(camera, callMutex, std::move(gone));
}

}  // namespace genicam
