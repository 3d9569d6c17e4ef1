// Values set in an INI file's text, everything else kept byte for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/ini_edit.h"
#include "base/ini_text.h"
#include "support/test_names.h"

namespace {

using platform::ini::KeyValue;

struct EditCase {
  const char* what;
  std::string before;
  std::string after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. It prints the description in place of the whole texts.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

// Two keys set in [Woi]: A (which most files have) and B.
const std::vector<KeyValue> kValues = {{"A", "1,2"}, {"B", "0"}};

class IniEdit : public testing::TestWithParam<EditCase> {};

TEST_P(IniEdit, SetsTheKeysAndKeepsEverythingElse) {
  const EditCase& c = GetParam();
  // The section is asked for as "Woi" in every case, while some texts spell it [woi]: names match
  // without regard to case.
  const std::string out = platform::ini::WithValues(c.before, "Woi", kValues);
  EXPECT_EQ(out, c.after);
  // The readers find the new values.
  for (const KeyValue& kv : kValues)
    EXPECT_EQ(platform::ini::ProfileString(out, "Woi", kv.key, "-"), kv.value) << kv.key;
}

// In the first case " a = old ; x " becomes " a = 1,2 ": indent, key spelling and outer blanks
// stay, but "; x" counts as part of the value and goes. Added lines copy the text's own line end,
// with "\n" for an empty file. If the last line has none, one is put before the added line, which
// then ends without one: "A=5" gives "A=1,2\r\nB=0". A new section gets a blank line before it
// unless the text is empty or already ends with one.
INSTANTIATE_TEST_SUITE_P(
    , IniEdit,
    testing::Values(
        EditCase{"both keys in place, comments and other sections kept",
                 "; top\n[X]\nA=9\n[woi]\n; c\n a = old ; x \nb=1\n\n[Y]\nB=7\n",
                 "; top\n[X]\nA=9\n[woi]\n; c\n a = 1,2 \nb=0\n\n[Y]\nB=7\n"},
        EditCase{"CR LF kept, the missing key added after the last key line",
                 "[Woi]\r\nA=3\r\n; note\r\n\r\n[Z]\r\n", "[Woi]\r\nA=1,2\r\nB=0\r\n; note\r\n\r\n[Z]\r\n"},
        EditCase{"a section of comments only gets its keys after them", "[Woi]\n; windows\n[Z]\n",
                 "[Woi]\n; windows\nA=1,2\nB=0\n[Z]\n"},
        EditCase{"no section: added at the end after a blank line", "[X]\r\nk=v\r\n",
                 "[X]\r\nk=v\r\n\r\n[Woi]\r\nA=1,2\r\nB=0\r\n"},
        EditCase{"no section, no line end at the end", "[X]\nk=v", "[X]\nk=v\n\n[Woi]\nA=1,2\nB=0\n"},
        EditCase{"no section, a blank line already at the end", "[X]\nk=v\n\n",
                 "[X]\nk=v\n\n[Woi]\nA=1,2\nB=0\n"},
        EditCase{"an empty file", "", "[Woi]\nA=1,2\nB=0\n"},
        EditCase{"the last line without line end", "[Woi]\r\nA=5", "[Woi]\r\nA=1,2\r\nB=0"},
        EditCase{"quotes kept, an empty value filled", "[Woi]\nA=\"5\"\nB=\n", "[Woi]\nA=\"1,2\"\nB=0\n"},
        EditCase{"a key's later line and a later section of the name are not read, so not changed",
                 "[Woi]\nA=1\nA=2\n[Other]\n[WOI]\nB=4\n", "[Woi]\nA=1,2\nA=2\nB=0\n[Other]\n[WOI]\nB=4\n"},
        EditCase{"commented-out keys stay comments", "[Woi]\n;A=8\n#B=8\nC=1\n",
                 "[Woi]\n;A=8\n#B=8\nC=1\nA=1,2\nB=0\n"},
        EditCase{"a key without '=' hides later lines: it gets the value", "[Woi]\n A \nA=3\n",
                 "[Woi]\n A=1,2 \nA=3\nB=0\n"},
        EditCase{"byte-order mark and lone CR line ends kept", "\xEF\xBB\xBF[Woi]\rA=3\r",
                 "\xEF\xBB\xBF[Woi]\rA=1,2\rB=0\r"}),
    testsupport::PrintedName());

}  // namespace
