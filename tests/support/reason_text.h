#pragma once

// Whether a reason shown to the user is written in Japanese: a sentence of
// ASCII alone (an English text left over) is found, while key names, numbers
// and format names inside a Japanese sentence are fine.

#include <algorithm>
#include <string>
#include <string_view>

namespace testsupport {

// The first sentence of `reason` (split at "。" and line ends) that has no
// byte outside ASCII; empty when there is none, or when the reason is empty.
inline std::string AsciiOnlySentence(std::string_view reason) {
  constexpr std::string_view kFullStop = "。";
  while (!reason.empty()) {
    std::size_t end = std::min(reason.find(kFullStop), reason.find('\n'));
    const std::string_view sentence = reason.substr(0, end);
    bool ascii = true;
    bool letters = false;
    for (const char ch : sentence) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 0x80) ascii = false;
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters = true;
    }
    if (ascii && letters) return std::string(sentence);
    if (end == std::string_view::npos) break;
    reason.remove_prefix(end + (reason[end] == '\n' ? 1 : kFullStop.size()));
  }
  return {};
}

}  // namespace testsupport
