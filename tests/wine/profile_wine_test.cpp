// The program's INI reader against the platform's own profile-string call,
// run under Wine: for every file of a table, hand-written and generated, and
// every question asked of it, both must give the same bytes.
//
// Files whose answers the reader gives differently on purpose are not in the
// table: non-ASCII text in UTF-16 or behind a UTF-8 mark (the program's text
// is UTF-8, not the system's code page) and files over the reader's 4 MiB.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/profile_read.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;

// Both names go to the two readers exactly as written here, blanks and odd bytes included.
struct Question {
  std::string section;
  std::string key;
};

// The content is written to disk byte for byte. Each question owns one answer, found by its
// position alone, so a table must not change between asking Wine and comparing.
struct FileCase {
  std::string what;
  std::string content;
  std::vector<Question> questions;
};

// Gives two lower-case digits for each byte. The casts matter where char is signed: 0xE9 would be
// negative and index before the table, while as unsigned it gives "e9".
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  // The probe splits its lines with strtok, which skips empty fields, so an empty name needs a
  // mark of its own or the line would hold fewer than three fields.
  if (bytes.empty()) return "-";
  std::string out;
  for (const char c : bytes) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

std::string FromHex(std::string_view hex) {
  std::string out;
  // A last character without a partner is dropped. This also absorbs the CR that a Windows
  // program's text-mode output puts before the line feed: "76\r" still gives the single byte 'v'.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// For messages: control bytes and high bytes escaped, long text cut.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 160)) {
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so that one in the file cannot be taken for the start
    // of an escape.
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      out += escaped;
    }
  }
  if (bytes.size() > 160) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// ASCII text as UTF-16 with its byte-order mark.
std::string Utf16(std::string_view ascii, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  // The braces build a string of two characters; with parentheses the first would be a repeat
  // count. 'A' becomes 00 41 in big-endian order and 41 00 in little-endian.
  for (const char c : ascii) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// Asked of most hand-written files and of every generated one: names in the other case, empty,
// padded with blanks, or holding a bracket or semicolon. Names a file lacks are asked on purpose,
// so that misses are compared as well as hits.
const std::vector<Question> kUsual = {{"A", "k"}, {"a", "K"},  {"", "k"},   {"A", ""},      {"B", "k"},
                                      {"A", "j"}, {"A", ";k"}, {"A]", "k"}, {" A ", " k\t"}};

// A row with a NUL byte in its content needs the s suffix; from a plain literal the content would
// end at the first NUL, leaving "[A\0x]" as "[A".
std::vector<FileCase> HandWritten() {
  std::vector<FileCase> cases = {
      {"plain", "[A]\nk=v\n", kUsual},
      {"WoiUsable",
       "[CameraInfo]\r\nWoiUsable=TRUE\r\n",
       {{"CameraInfo", "WoiUsable"}, {"camerainfo", "WOIUSABLE"}}},
      {"two closing brackets", "[A]]\nk=v\n", kUsual},
      {"text after the bracket", "[A] b ]x\nk=v\n", {{"A", "k"}, {"A] b", "k"}, {"A] b ]x", "k"}}},
      {"no closing bracket", "[A\nk=v\n[A]\n[B\nk=w\n", kUsual},
      {"lone CR", "[A]\rj=1\rk=v\r", kUsual},
      {"CR inside lines", "[A]\nk=v\rw\nj\r=2\n", kUsual},
      {"CR CR LF", "[A]\r\r\nk=v\r\r\n", kUsual},
      {"section twice", "[A]\nj=1\n[B]\nk=b\n[a]\nk=2\n", kUsual},
      {"key without '='", "[A]\nk\nk=2\nj\n", kUsual},
      {"NUL bytes", "[A\0x]\nk=a \0b\nj\0=c\n\0[B]\nk=\"q\0\"\n"s, kUsual},
      {"NUL before the section", "\0[A]\nk=v\n"s, kUsual},
      {"UTF-16 little-endian", Utf16("[A]\r\nk=wide\r\nj=\"q\"\r\n", false), kUsual},
      {"UTF-16 big-endian", Utf16("[A]\nk=wide\rj='q'\n", true), kUsual},
      {"UTF-16 odd last byte", Utf16("[A]\r\nk=v", false) + "x", kUsual},
      {"UTF-16 without a mark", Utf16("[A]\r\nk=v\r\n", false).substr(2), kUsual},
      {"UTF-8 mark", "\xEF\xBB\xBF[A]\nk=v\n", kUsual},
      {"UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=v\n", kUsual},
      {"blanks", " \t[ A ]\v\n\f k \t=\t v \t\nj=   \n", kUsual},
      {"other bytes are not blanks",
       "[A]\n\x1C"
       "k=v\n\xA0j\xA0=1\n",
       {{"A", "k"},
        {"A",
         "\x1C"
         "k"},
        {"A", "j"}}},
      {"keys before any section", "k=top\n[A]\nk=v\n", kUsual},
      {"empty section name", "[]\nk=v\n[ ]\nj=1\n", kUsual},
      {"empty key name", "[A]\n=v\n", kUsual},
      {"comments", "[A]\n;k=c\n#k=d\n  ; j = e\n", {{"A", ";k"}, {"A", "#k"}, {"A", "; j"}, {"A", "k"}}},
      {"quotes",
       "[A]\nk=\"  x  \"\nj='x\"\nq=\"\nr=''\ns= \"x\" \nt=\"a\"b\"\n",
       {{"A", "k"}, {"A", "j"}, {"A", "q"}, {"A", "r"}, {"A", "s"}, {"A", "t"}}},
      {"only the first '=' splits", "[A]\nk==x\nj=a=b\n", kUsual},
      {"non-ASCII case is not folded", "[\xC9]\nk=v\n", {{"\xC9", "k"}, {"\xE9", "k"}}},
      {"long names",
       "[" + std::string(32766, 'S') + "]\n" + std::string(32766, 'K') + "=v\n",
       {{std::string(32766, 'S'), std::string(32766, 'K')}, {std::string(32767, 'S'), "k"}}},
      {"too long a name asked",
       "[" + std::string(32767, 'S') + "]\n" + std::string(40000, 'K') + "=v\n",
       {{std::string(32767, 'S'), "k"}, {std::string(5000, 'S'), "k"}}},
  };
  // Values around the 255-byte cut, plain and quoted both ways.
  for (const std::size_t n : {253, 254, 255, 256, 257, 300}) {
    // The probe's 256-byte buffer holds 255 characters and a terminator. At 254 the quoted value
    // is 256 characters long with its quotes and 254 without, so the answer shows whether quotes
    // are taken off before the cut. The key r has an opening quote only.
    cases.push_back({"value of " + std::to_string(n),
                     "[A]\nk=" + std::string(n, 'v') + "\nj=\"" + std::string(n, 'q') + "\"\n" + "q='" +
                         std::string(n, 's') + "'\nr=\"" + std::string(n, 'h') + "\n",
                     {{"A", "k"}, {"A", "j"}, {"A", "q"}, {"A", "r"}}});
  }
  return cases;
}

// Files made of the pieces that the reader cares about, in random order.
std::vector<FileCase> Generated(std::size_t count) {
  // The sv suffix keeps a piece's whole length, past any NUL inside it.
  static const std::string_view lines[] = {
      "[A]"sv,
      "[a]"sv,
      "[ A ]"sv,
      "[A]]"sv,
      "[A"sv,
      "[A] x"sv,
      "[]"sv,
      "[B]"sv,
      "[A]=v"sv,
      "["sv,
      "[A\0]"sv,
      "]"sv,
      "k=v"sv,
      "K = w"sv,
      "k"sv,
      "k="sv,
      "k = \"q\""sv,
      "k='q'"sv,
      "k=\"q"sv,
      "k='q\""sv,
      "k=a\0b"sv,
      "k\0=z"sv,
      ";k=c"sv,
      "#k=c"sv,
      "=e"sv,
      "k=a=b"sv,
      "k=\"\""sv,
      "k=\""sv,
      "j=1"sv,
      "k=\t v \t"sv,
      "  "sv,
      ""sv,
      "k=\xE9"sv,
      "j=\"x\" "sv,
      "k=[A]"sv,
      "\0"sv,
      "\xEF\xBB\xBF[A]"sv,
  };
  static const std::string_view ends[] = {"\n"sv, "\r\n"sv, "\r"sv, "\r\r\n"sv, "\n\n"sv};
  // A fixed seed, and a remainder instead of a library distribution, whose results differ between
  // implementations, give the same files on every run and machine. Adding a piece or a draw
  // changes the files that follow.
  std::mt19937 random(20261222);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::vector<FileCase> cases;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text;
    const std::size_t line_count = 1 + pick(8);
    for (std::size_t l = 0; l < line_count; ++l) {
      text += lines[pick(std::size(lines))];
      text += ends[pick(std::size(ends))];
    }
    // A first piece with the UTF-8 mark makes the whole file UTF-8, where a lone 0xE9 would be
    // non-ASCII text, so it becomes a plain e.
    if (text.starts_with("\xEF\xBB\xBF")) std::replace(text.begin() + 3, text.end(), '\xE9', 'e');
    FileCase c{"generated " + std::to_string(i), text, kUsual};
    // Of the six values, 0 puts a UTF-8 mark in front, 1 makes UTF-16 of either byte order, and
    // the other four leave the bytes already copied into c as they are.
    const std::size_t encoding = pick(6);
    if (encoding < 2) {
      // High bytes only where the file is taken byte for byte.
      std::erase_if(text, [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
      c.content = encoding == 0 ? "\xEF\xBB\xBF" + text : Utf16(text, pick(2) == 0);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Wine is asked once for the whole suite, and the test then only looks answers up. Files and
// answers are numbered through both tables, hand-written first, and AskWine and Compare must count
// them in the same order.
class WineProfile : public testing::Test {
 protected:
  // Exactly one slot for each question; when error is set, wine stays empty.
  struct Answer {
    std::string wine;
    std::string error;  // why there is none
  };

  static void SetUpTestSuite() {
    folder_ = new fs::path(fs::temp_directory_path() / ("zc9-wine-" + std::to_string(::getpid())));
    fs::create_directories(*folder_);
    hand_ = new std::vector<FileCase>(HandWritten());
    generated_ = new std::vector<FileCase>(Generated(1500));
    // Must come last, since AskWine reads the folder and both tables through the static members.
    answers_ = new std::vector<Answer>(AskWine());
  }

  static void TearDownTestSuite() {
    // With an error code, a file that cannot be removed raises no exception, and the tables are
    // still freed.
    std::error_code ec;
    fs::remove_all(*folder_, ec);
    delete folder_;
    delete hand_;
    delete generated_;
    delete answers_;
  }

  static std::string FilePath(std::size_t index) {
    return (*folder_ / ("f" + std::to_string(index) + ".ini")).string();
  }

  // Wine maps drive Z: to the root of the Unix file system by default, so /tmp/f0.ini becomes
  // Z:\tmp\f0.ini.
  static std::string WinePath(const std::string& path) {
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
  }

  // Writes every file and its questions, runs the probe once and reads one
  // answer for each question.
  static std::vector<Answer> AskWine() {
    std::ofstream questions(*folder_ / "questions.txt", std::ios::binary);
    std::size_t asked = 0;
    std::size_t index = 0;
    for (const std::vector<FileCase>* table : {hand_, generated_}) {
      for (const FileCase& c : *table) {
        const std::string path = FilePath(index++);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the probe starts.
        std::ofstream(path, std::ios::binary) << c.content;
        for (const Question& q : c.questions) {
          // The path is in hex as well, so that a blank in the folder's name cannot split the
          // field.
          questions << Hex(q.section) << ' ' << Hex(q.key) << ' ' << Hex(WinePath(path)) << '\n';
          ++asked;
        }
      }
    }
    // The stream lives until the function returns; without this, the last questions could still
    // sit in its buffer while the probe reads the file.
    questions.close();

    const fs::path out = *folder_ / "answers.txt";
    const fs::path log = *folder_ / "wine.log";
    // Home and prefix lie in the test's own folder, which leaves the user's Wine setup alone and
    // lets the teardown remove them. Without a display no window can open, and disabling mscoree
    // and mshtml avoids the offers to install Mono and Gecko.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + folder_->string() +
                            "' WINEPREFIX='" + (*folder_ / "prefix").string() +
                            "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LC_ALL=C.UTF-8 ";
    // Bounded: the first run makes the prefix, which takes seconds, not minutes.
    const std::string run = env + "timeout -k 10 240 '" ZC9_WINE64 "' '" ZC9_PROFILE_PROBE "' '" +
                            WinePath((*folder_ / "questions.txt").string()) + "' >'" + out.string() +
                            "' 2>'" + log.string() + "' </dev/null";
    // The status serves only the error message. It is in the form of a wait status, so a time-out,
    // exit code 124, shows as 31744.
    const int status = std::system(run.c_str());
    // Ending the Wine server is tidying up: the answers are read either way.
    [[maybe_unused]] const int stopped =
        std::system((env + "timeout -k 5 30 '" ZC9_WINESERVER "' -k >/dev/null 2>&1").c_str());

    std::vector<Answer> answers(asked);
    std::ifstream in(out);
    std::string line;
    for (std::size_t i = 0; i < asked; ++i) {
      // Once the lines run out, this and all later slots get the error, while answers printed
      // before a time-out or crash are kept.
      if (!std::getline(in, line)) {
        std::ifstream wine_log(log);
        std::stringstream text;
        text << wine_log.rdbuf();
        answers[i].error =
            "Wine gave no answer (status " + std::to_string(status) + "): " + text.str().substr(0, 2000);
        continue;
      }
      // The count before the blank is not compared. An empty value leaves nothing after the blank
      // and gives an empty string.
      const auto space = line.find(' ');
      answers[i].wine = FromHex(space == std::string::npos ? "" : line.substr(space + 1));
    }
    return answers;
  }

  // Compares one table; `first` is the number of the table's first answer.
  static void Compare(const std::vector<FileCase>& table, std::size_t first_file, std::size_t first_answer) {
    std::size_t answer = first_answer;
    int failures = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const FileCase& c = table[i];
      for (const Question& q : c.questions) {
        const Answer& a = (*answers_)[answer++];
        // Returns from this function only. Later answers would be missing too, so going on would
        // repeat the same message.
        ASSERT_TRUE(a.error.empty()) << a.error;
        const std::string ours =
            platform::ReadProfileString(q.section, q.key, "FALSE", FilePath(first_file + i));
        EXPECT_EQ(ours, a.wine) << c.what << ": \"" << Shown(c.content) << "\" asked [" << Shown(q.section)
                                << "] " << Shown(q.key) << "\n ours: \"" << Shown(ours) << "\"\n Wine's: \""
                                << Shown(a.wine) << "\"";
        // Stops after 20 differences in a table, as one wrong rule can fail in thousands of
        // generated questions.
        if (ours != a.wine && ++failures >= 20) return;
      }
    }
  }

  static std::size_t QuestionCount(const std::vector<FileCase>& table) {
    std::size_t n = 0;
    for (const FileCase& c : table) n += c.questions.size();
    return n;
  }

  // Valid from SetUpTestSuite to TearDownTestSuite, which owns the release of all four.
  static fs::path* folder_;
  static std::vector<FileCase>* hand_;
  static std::vector<FileCase>* generated_;
  static std::vector<Answer>* answers_;
};

fs::path* WineProfile::folder_ = nullptr;
std::vector<FileCase>* WineProfile::hand_ = nullptr;
std::vector<FileCase>* WineProfile::generated_ = nullptr;
std::vector<WineProfile::Answer>* WineProfile::answers_ = nullptr;

// One test, so that one Wine prefix (hundreds of megabytes) serves both tables.
TEST_F(WineProfile, HandWrittenAndGeneratedFilesReadAlike) {
  {
    // The inner block ends this trace, so failures in the second table are not labelled with it.
    SCOPED_TRACE("hand-written files");
    Compare(*hand_, 0, 0);
  }
  SCOPED_TRACE("generated files");
  // Generated file 0 has the number just after the last hand-written file, and its first answer
  // follows all the hand-written ones.
  Compare(*generated_, hand_->size(), QuestionCount(*hand_));
}

}  // namespace
