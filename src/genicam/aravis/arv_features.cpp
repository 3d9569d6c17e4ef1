// A camera's feature tree through Aravis's GenICam node map (no Qt here,
// see arv_camera_link.cpp).
#include "genicam/aravis/arv_features.h"

#include <arv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

  LinkError ListAfterChange(const std::string& name, std::vector<CameraFeature>* features,
                            bool* whole) override {
    const std::lock_guard<std::recursive_mutex> call(*callMutex_);
    features->clear();
    *whole = true;
    if (gone_()) return Lost();
    ArvGcFeatureNode* node = Find(name);
    if (!node) return Unknown(name);
    ArvGcNode* changed = ARV_GC_NODE(node);
    const Graph* graph = GraphOf();
    // A command may do anything the camera likes (load a user set, reset).
    if (!graph || KindOf(changed) == FeatureKind::kCommand) return List(features);
    const Graph::Change& change = graph->ChangeOf(changed);
    if (change.whole) return List(features);
    *whole = false;
    for (ArvGcNode* f : change.alters) {
      if (!arv_gc_feature_node_is_implemented(ARV_GC_FEATURE_NODE(f), nullptr)) continue;
      features->push_back(Describe(f, 0));
    }
    return {};
  }

  bool MayAlter(const std::string& changed, const std::vector<std::string>& names) override {
    const std::lock_guard<std::recursive_mutex> call(*callMutex_);
    if (gone_()) return true;
    ArvGcFeatureNode* node = Find(changed);
    const Graph* graph = GraphOf();
    if (!node || !graph || KindOf(ARV_GC_NODE(node)) == FeatureKind::kCommand) return true;
    const Graph::Change& change = graph->ChangeOf(ARV_GC_NODE(node));
    if (change.whole) return true;
    const auto kept = change.mayAlter.find(names);
    if (kept != change.mayAlter.end()) return kept->second;
    const bool may = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      ArvGcFeatureNode* other = Find(name);
      return other && change.written.Meets(graph->InputsOf(ARV_GC_NODE(other)));
    });
    change.mayAlter.emplace(names, may);
    return may;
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

  // What a node's value, range and state are made of: the nodes its
  // properties link (pValue, pMin, pIsAvailable, pInvalidator, ...),
  // its enumeration entries' links included. `want` picks the kinds of link.
  // The port is left out (every register has it) and so is pSelected (it
  // points the other way: the selected feature depends on its selector).
  template <typename Want>
  static void Links(ArvGcNode* node, Want want, std::vector<ArvGcNode*>* out) {
    for (ArvDomNode* c = arv_dom_node_get_first_child(ARV_DOM_NODE(node)); c;
         c = arv_dom_node_get_next_sibling(c)) {
      if (ARV_IS_GC_PROPERTY_NODE(c)) {
        const ArvGcPropertyNodeType type = arv_gc_property_node_get_node_type(ARV_GC_PROPERTY_NODE(c));
        if (type <= ARV_GC_PROPERTY_NODE_TYPE_P_UNKNONW || type == ARV_GC_PROPERTY_NODE_TYPE_P_PORT ||
            type == ARV_GC_PROPERTY_NODE_TYPE_P_SELECTED || !want(type))
          continue;
        if (ArvGcNode* linked = arv_gc_property_node_get_linked_node(ARV_GC_PROPERTY_NODE(c)))
          out->push_back(linked);
      } else if (ARV_IS_GC_NODE(c)) {
        Links(ARV_GC_NODE(c), want, out);  // an enumeration's entry
      }
    }
  }

  // Nodes reached, and the registers among them whose place in the camera
  // is fixed by the description (an address no other value moves).
  struct Reach {
    struct Span {
      guint64 from = 0, to = 0;  // [from, to)
    };
    std::unordered_set<ArvGcNode*> nodes;
    std::vector<Span> spans;

    // Whether a change reaching this can alter what `inputs` reached: a node
    // shared, or two registers over the same bytes of the camera.
    bool Meets(const Reach& inputs) const {
      for (ArvGcNode* n : nodes) {
        if (inputs.nodes.count(n)) return true;
      }
      for (const Span& a : spans) {
        for (const Span& b : inputs.spans) {
          if (a.from < b.to && b.from < a.to) return true;
        }
      }
      return false;
    }
  };

  static void AddSpan(ArvGcNode* node, Reach* reach) {
    if (!ARV_IS_GC_REGISTER(node)) return;
    for (ArvDomNode* c = arv_dom_node_get_first_child(ARV_DOM_NODE(node)); c;
         c = arv_dom_node_get_next_sibling(c)) {
      if (!ARV_IS_GC_PROPERTY_NODE(c)) continue;
      const ArvGcPropertyNodeType type = arv_gc_property_node_get_node_type(ARV_GC_PROPERTY_NODE(c));
      // An address or length from another node is not fixed (and would be read).
      if (type == ARV_GC_PROPERTY_NODE_TYPE_P_ADDRESS || type == ARV_GC_PROPERTY_NODE_TYPE_P_INDEX ||
          type == ARV_GC_PROPERTY_NODE_TYPE_P_LENGTH)
        return;
    }
    GError* error = nullptr;
    const guint64 from = arv_gc_register_get_address(ARV_GC_REGISTER(node), &error);
    const guint64 length = error ? 0 : arv_gc_register_get_length(ARV_GC_REGISTER(node), &error);
    if (error) {
      g_clear_error(&error);
      return;
    }
    reach->spans.push_back({from, from + std::max<guint64>(length, 1)});
  }

  // How the camera's features hang together, from its description: built
  // once, since the description does not change while the camera is open.
  struct Graph {
    struct Feature {
      ArvGcNode* node = nullptr;
      Reach inputs;  // everything its value, range and state are read from
    };
    std::vector<Feature> features;  // every feature in the categories, implemented or not
    Reach shape;                    // what decides which features are implemented
    std::unordered_map<ArvGcNode*, std::vector<ArvGcNode*>> selectors;  // selected feature -> its selectors
    mutable std::unordered_map<ArvGcNode*, Reach> inputs;               // InputsOf's, as asked

    // Every node reached from `from` through the links `want` picks; a
    // selected feature reaches its selectors too.
    template <typename Want>
    Reach From(const std::vector<ArvGcNode*>& from, Want want) const {
      Reach reach;
      std::vector<ArvGcNode*> next = from;
      while (!next.empty()) {
        ArvGcNode* n = next.back();
        next.pop_back();
        if (!reach.nodes.insert(n).second) continue;
        AddSpan(n, &reach);
        Links(n, want, &next);
        if (const auto s = selectors.find(n); s != selectors.end())
          next.insert(next.end(), s->second.begin(), s->second.end());
      }
      return reach;
    }

    // What writing a feature reaches, and what it can alter: kept per
    // feature, as the description does not change.
    struct Change {
      Reach written;
      bool whole = false;              // it can alter which features are implemented
      std::vector<ArvGcNode*> alters;  // the features to read again, itself included, in tree order
      mutable std::map<std::vector<std::string>, bool> mayAlter;  // MayAlter's answers, by the names asked
    };
    mutable std::unordered_map<ArvGcNode*, Change> changes;

    const Change& ChangeOf(ArvGcNode* node) const {
      auto kept = changes.find(node);
      if (kept != changes.end()) return kept->second;
      Change c;
      c.written = Written(node);
      c.whole = c.written.Meets(shape);
      for (const Feature& f : features) {
        if (!c.whole && (f.node == node || c.written.Meets(f.inputs))) c.alters.push_back(f.node);
      }
      return changes.emplace(node, std::move(c)).first->second;
    }

    // Everything `node`'s value, range and state are read from; kept, as
    // the description does not change.
    const Reach& InputsOf(ArvGcNode* node) const {
      auto kept = inputs.find(node);
      if (kept == inputs.end()) {
        kept = inputs.emplace(node, From({node}, [](ArvGcPropertyNodeType) { return true; })).first;
      }
      return kept->second;
    }

    // What writing `node` changes: the node and the values it is written
    // through, down to the registers.
    Reach Written(ArvGcNode* node) const {
      Reach reach;
      std::vector<ArvGcNode*> next{node};
      while (!next.empty()) {
        ArvGcNode* n = next.back();
        next.pop_back();
        if (!reach.nodes.insert(n).second) continue;
        AddSpan(n, &reach);
        Links(
            n,
            [](ArvGcPropertyNodeType t) {
              return t == ARV_GC_PROPERTY_NODE_TYPE_P_VALUE ||
                     t == ARV_GC_PROPERTY_NODE_TYPE_P_VALUE_INDEXED ||
                     t == ARV_GC_PROPERTY_NODE_TYPE_P_VALUE_DEFAULT;
            },
            &next);
      }
      return reach;
    }
  };

  const Graph* GraphOf() {
    if (graph_) return graph_.get();
    ArvGc* gc = Genicam();
    ArvGcNode* root = gc ? arv_gc_get_node(gc, "Root") : nullptr;
    if (!root || !ARV_IS_GC_CATEGORY(root)) return nullptr;
    auto graph = std::make_unique<Graph>();
    // Every feature node in the categories, a category met again not entered twice.
    std::vector<ArvGcNode*> nodes;
    std::unordered_set<ArvGcNode*> seen{root};
    std::vector<ArvGcNode*> categories{root};
    while (!categories.empty()) {
      ArvGcNode* category = categories.back();
      categories.pop_back();
      for (const GSList* item = arv_gc_category_get_features(ARV_GC_CATEGORY(category)); item;
           item = item->next) {
        const char* name = static_cast<const char*>(item->data);
        ArvGcNode* node = name ? arv_gc_get_node(gc, name) : nullptr;
        if (!node || !ARV_IS_GC_FEATURE_NODE(node) || !seen.insert(node).second) continue;
        nodes.push_back(node);
        if (ARV_IS_GC_CATEGORY(node)) categories.push_back(node);
      }
    }
    auto any = [](ArvGcPropertyNodeType) { return true; };
    std::vector<ArvGcNode*> implemented;
    for (ArvGcNode* node : nodes) {
      for (ArvDomNode* c = arv_dom_node_get_first_child(ARV_DOM_NODE(node)); c;
           c = arv_dom_node_get_next_sibling(c)) {
        if (!ARV_IS_GC_PROPERTY_NODE(c)) continue;
        const ArvGcPropertyNodeType type = arv_gc_property_node_get_node_type(ARV_GC_PROPERTY_NODE(c));
        ArvGcNode* linked = type > ARV_GC_PROPERTY_NODE_TYPE_P_UNKNONW
                                ? arv_gc_property_node_get_linked_node(ARV_GC_PROPERTY_NODE(c))
                                : nullptr;
        if (!linked) continue;
        if (type == ARV_GC_PROPERTY_NODE_TYPE_P_SELECTED) graph->selectors[linked].push_back(node);
        if (type == ARV_GC_PROPERTY_NODE_TYPE_P_IS_IMPLEMENTED) implemented.push_back(linked);
      }
    }
    graph->shape = graph->From(implemented, any);
    for (ArvGcNode* node : nodes) {
      if (!ARV_IS_GC_CATEGORY(node)) graph->features.push_back({node, graph->From({node}, any)});
    }
    graph_ = std::move(graph);
    return graph_.get();
  }

  ArvCamera* camera_;
  std::recursive_mutex* callMutex_;
  std::function<bool()> gone_;
  std::unique_ptr<Graph> graph_;
};

}  // namespace

std::unique_ptr<FeatureLink> MakeArvFeatures(ArvCamera* camera, std::recursive_mutex* callMutex,
                                             std::function<bool()> gone) {
  return std::make_unique<ArvFeatures>(camera, callMutex, std::move(gone));
}

}  // namespace genicam
