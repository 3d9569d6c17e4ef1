#pragma once

// How a camera feature is put in words, alike in the features window and
// on the command line.

#include <charconv>
#include <optional>
#include <string>

#include "components/camera_features.h"

namespace components {

inline std::string FeatureNumberText(double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(v);
}

// A number feature's range ("0 〜 100、増分 2"); empty when it has none.
inline std::string FeatureRangeText(const CameraFeature& f) {
  if (!f.hasRange) return {};
  std::string text = FeatureNumberText(f.min) + " 〜 " + FeatureNumberText(f.max);
  if (f.step > 0 && !(f.kind == FeatureKind::kInteger && f.step == 1))
    text += "、増分 " + FeatureNumberText(f.step);
  return text;
}

// How a feature may be used now.
inline std::string FeatureAccessText(const CameraFeature& f) {
  if (f.kind == FeatureKind::kCategory) return {};
  if (!f.available) return "使用不可";
  if (f.dialogOwned) return "読み取り専用（ダイアログが設定）";
  if (f.kind == FeatureKind::kCommand) return f.writable ? "実行可" : "実行不可";
  if (f.readable && f.writable) return "読み書き";
  if (f.writable) return "書き込み専用";
  return "読み取り専用";
}

inline std::string FeatureVisibilityText(FeatureVisibility v) {
  switch (v) {
    case FeatureVisibility::kBeginner:
      return "初心者";
    case FeatureVisibility::kExpert:
      return "上級者";
    case FeatureVisibility::kGuru:
      return "開発者";
    case FeatureVisibility::kInvisible:
      break;
  }
  return "非表示";
}

inline std::string FeatureKindText(FeatureKind k) {
  switch (k) {
    case FeatureKind::kCategory:
      return "分類";
    case FeatureKind::kInteger:
      return "整数";
    case FeatureKind::kFloat:
      return "実数";
    case FeatureKind::kEnumeration:
      return "列挙";
    case FeatureKind::kBoolean:
      return "真偽";
    case FeatureKind::kString:
      return "文字列";
    case FeatureKind::kCommand:
      return "コマンド";
    case FeatureKind::kOther:
      break;
  }
  return "その他";
}

// The value as shown: an enumeration's entry by its display name too.
inline std::string FeatureValueText(const CameraFeature& f) {
  if (f.kind == FeatureKind::kCategory || f.kind == FeatureKind::kCommand) return {};
  if (!f.readable) return f.why.empty() ? "" : "（読めません: " + f.why + "）";
  if (f.kind == FeatureKind::kBoolean) return f.value == "true" ? "オン" : "オフ";
  if (f.kind == FeatureKind::kEnumeration) {
    for (const FeatureEntry& e : f.entries) {
      if (e.name == f.value && e.displayName != e.name) return e.displayName + " (" + e.name + ")";
    }
  }
  return f.value;
}

// The value as a line of a settings file holds it, read back the same:
// quoted where blanks around it or quotes would otherwise be lost. Nothing
// for a value with a line break or another control character, which no
// line can hold.
inline std::optional<std::string> FeatureValueForFile(const std::string& v) {
  for (const char c : v) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  const bool blankEdge = !v.empty() && (v.front() == ' ' || v.back() == ' ');
  const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
  return blankEdge || quoted ? "\"" + v + "\"" : v;
}

// Whether the feature's value is one to keep in a settings file: a value
// the camera lets be written, that the dialog does not set.
inline bool FeatureKeepable(const CameraFeature& f) {
  return f.kind != FeatureKind::kCategory && f.kind != FeatureKind::kCommand &&
         f.kind != FeatureKind::kOther && f.available && f.readable && f.writable && !f.dialogOwned &&
         f.why.empty();
}

}  // namespace components
