#pragma once

#include <string>
#include <string_view>

namespace platform {

// The counted wide string (UTF-16) in which text is handed to components.
// The application's own text is 8-bit (UTF-8 here).
class CountedString {
 public:
  CountedString() = default;
  // Converts the application's text; raises ComponentError(E_OUTOFMEMORY)
  // when it cannot (not valid UTF-8, or no memory).
  static CountedString FromText(std::string_view utf8);
  static CountedString FromUtf16(std::u16string text);

  const std::u16string& utf16() const { return text_; }
  std::size_t length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  // Back to the application's 8-bit text.
  std::string ToText() const;

 private:
  std::u16string text_;
};

}  // namespace platform
