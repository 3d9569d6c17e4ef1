#include "view/image_view_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace imaging {
namespace {

std::string_view Trim(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool ParseColor(std::string_view v, ViewColor* out) {
  if (v.size() != 7 || v[0] != '#') return false;
  ViewColor value = 0;
  for (char c : v.substr(1)) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * 16 + static_cast<ViewColor>(digit);
  }
  *out = value;
  return true;
}

bool ParseNumber(std::string_view v, double* out) {
  double value = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool ParseFlag(std::string_view v, bool* out) {
  if (v == "0")
    *out = false;
  else if (v == "1")
    *out = true;
  else
    return false;
  return true;
}

void Apply(ImageViewOptions& o, std::string_view key, std::string_view value) {
  // A value that does not parse leaves the default: the helpers write only on success.
  if (key == "zoom")
    ParseNumber(value, &o.zoom);
  else if (key == "background")
    ParseColor(value, &o.background);
  else if (key == "ascope")
    ParseFlag(value, &o.aScope);
  else if (key == "rect_color")
    ParseColor(value, &o.rectColor);
  else if (key == "selected_color")
    ParseColor(value, &o.selectedColor);
  else if (key == "label_color")
    ParseColor(value, &o.labelColor);
  else if (key == "label_background")
    ParseColor(value, &o.labelBackground);
  else if (key == "ascope_color")
    ParseColor(value, &o.aScopeColor);
}

}  // namespace

ImageViewOptions ParseImageViewOptions(std::span<const std::uint8_t> data) {
  ImageViewOptions options;
  if (data.size() > kMaxViewInitData) data = data.first(kMaxViewInitData);
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    Apply(options, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return options;
}

}  // namespace imaging
