// The build's check of the translated texts' lengths (tools/text_lengths): a line of a
// string list holds at most 255 bytes, a text the dialog joins from a list at most 1023, and
// a catalogue with a text too long is refused with its language, list and index.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/spawn.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string msgid;
  std::string msgstr;
};

struct Case {
  const char* what;
  std::vector<Entry> entries;
  int status;
  std::string message;  // stderr; empty: nothing
};

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The instruction lines (string list -1500), each translated as `text`, the last as `last`.
std::vector<Entry> Instructions(const std::string& text, const std::string& last) {
  const char* lines[] = {
      "This program writes new firmware into your printer.",
      "1. Connect the printer to this computer with a USB cable.",
      "2. Turn the printer on and wait until it is ready.",
      "3. Make sure that it is not printing and no job is waiting.",
      "4. Click Start: the printer model and both firmware versions appear.",
      "5. Check them, then click Update to write the new firmware.",
      "Do not turn the printer off or unplug it during the update.",
      "Connect only the one printer of this model that you want to update.",
      "Click Quit to leave without changing the printer.",
  };
  std::vector<Entry> out;
  for (const char* l : lines) out.push_back({l, text});
  out.back().msgstr = last;
  return out;
}

class TextLengths : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("flushutil-lengths-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "locale" / "xx" / "LC_MESSAGES");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The catalogue of language "xx" made from `entries`, then checked: the exit status, and
  // stderr in *err.
  int Check(const std::vector<Entry>& entries, std::string* err) {
    const fs::path po = folder_ / "xx.po";
    std::ofstream out(po);
    out << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const Entry& e : entries) out << "msgid \"" << e.msgid << "\"\nmsgstr \"" << e.msgstr << "\"\n\n";
    out.close();
    const fs::path mo = folder_ / "locale" / "xx" / "LC_MESSAGES" / "flushutil.mo";
    if (spawn::Run({MSGFMT_PROGRAM, "-o", mo.string(), po.string()}) != 0) return -1;
    return spawn::Run({TEXT_LENGTHS_PROGRAM, (folder_ / "locale").string(), "xx"}, {}, nullptr, err);
  }

  fs::path folder_;
};

TEST_F(TextLengths, ATextTooLongForWhereItIsKeptIsNamed) {
  const Case cases[] = {
      {"nothing translated: the English texts fit", {}, 0, ""},
      {"a line of 255 bytes fits", {{"Quit", Repeat("q", 255)}}, 0, ""},
      {"a line of 256 bytes does not",
       {{"Quit", Repeat("q", 256)}},
       1,
       "text_lengths: xx: string list -1000, index 2 is 256 bytes; at most 255 fit\n"},
      {"bytes are counted, not characters: 128 two-byte characters are 256 bytes",
       {{"Printer found. Check the versions, then click Update.", Repeat("\xc3\xa9", 128)}},
       1,
       "text_lengths: xx: string list 500, index 1 is 256 bytes; at most 255 fit\n"},
      // Nine lines and nine carriage returns: 8 x 114 + 111 bytes.
      {"the instructions joined, with their separators, to exactly 1023 bytes",
       Instructions(Repeat("i", 113), Repeat("i", 110)), 0, ""},
      {"each line of the instructions fits, but not all of them joined",
       Instructions(Repeat("i", 113), Repeat("i", 111)), 1,
       "text_lengths: xx: the text joined from string list -1500 is 1024 bytes; at most 1023 fit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    EXPECT_EQ(Check(c.entries, &err), c.status);
    EXPECT_EQ(err, c.message);
  }
}

}  // namespace
