#pragma once

// Names of parameterised test cases made from how the case prints (its
// PrintTo), for tables whose rows carry no name of their own:
//   INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(...), testsupport::PrintedName());
// The name is the same in every build, unlike GoogleTest's fallback for a
// value it cannot print (a dump of the value's bytes, pointers included).

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

// Letters and digits as they are, "." as "p" and "-" as "Minus"; any other run
// of characters becomes one "_". Empty text gives "Empty".
inline std::string NameFromText(std::string_view text) {
  std::string out;
  bool gap = false;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || ch == '.' || ch == '-') {
      if (gap && !out.empty()) out += '_';
      gap = false;
      if (ch == '.') {
        out += 'p';
      } else if (ch == '-') {
        out += "Minus";
      } else {
        out += ch;
      }
    } else {
      gap = true;
    }
  }
  return out.empty() ? "Empty" : out;
}

struct PrintedName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return NameFromText(::testing::PrintToString(info.param));
  }
};

}  // namespace testsupport
