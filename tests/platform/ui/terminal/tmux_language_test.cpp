// The program in a terminal in each language it ships (LANGUAGE=<lang>), 80 by 24: a whole
// update, every state read from the screen. The frame stays aligned (Japanese characters
// take two columns) and every text of every state shows whole, however its lines are
// broken. Each test is a process of its own (ctest runs them one by one): the string lists
// are read here in the same language, to compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/translate.h"
#include "platform/text/utf8.h"
#include "tests/platform/ui/terminal/tmux_session.h"

namespace {

using termtest::Button;
using termtest::Shown;
using termtest::Text;

std::string Dlg(short index) { return Text(-1000, index); }

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  for (std::size_t start = 0; start < screen.size();) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

// The columns a row takes up to byte `at`.
int ColumnsBefore(const std::string& row, std::size_t at) {
  int columns = 0;
  for (std::size_t i = 0; i < at;) {
    const plat::text::Utf8Char c = plat::text::DecodeUtf8(row, i);
    columns += c.code < 0x80 ? 1 : std::max(0, ::wcwidth(wchar_t(c.code)));
    i += c.length;
  }
  return columns;
}

// The window's text as one run: its rows without the frame, and without spaces, so that a
// text reads the same wherever its lines were broken.
std::string Flat(const std::string& screen) {
  std::string flat;
  for (const std::string& row : Rows(screen))
    for (char ch : row)
      if (ch != ' ') flat += ch;
  std::string out;
  for (std::size_t at = 0; at < flat.size();) {
    if (flat.compare(at, 3, "\xE2\x94\x82") == 0) {  // │
      at += 3;
      continue;
    }
    out += flat[at++];
  }
  return out;
}

std::string NoSpaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

class LanguageTerminal : public ::testing::TestWithParam<const char*> {
 protected:
  // Binding the catalogues again also drops the texts gettext looked up in another language.
  void SetUp() override {
    ::setenv("LANGUAGE", GetParam(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    plat::text::BindCatalogues(LOCALE_DIR);
  }

  LanguageTerminal() : bundle_({"LT-100"}, "4.20") {}

  void Start() {
    const std::string scenario =
        bundle_.Write("scenario.json", R"({"printers":[{"model":"LT-100","version":"0.42"}]})");
    const std::string command = std::string("LANGUAGE=") + GetParam() + " '" FLUSHUTIL_BINARY "' --bundle '" + bundle_.Program() +
                                "' --simulate='" + scenario + "' --virtual-clock";
    session_ = std::make_unique<termtest::Session>(command, 80, 24, bundle_.Folder());
  }

  std::string Expect(const std::function<bool(const std::string&)>& ready, const char* what) {
    std::string screen;
    EXPECT_TRUE(session_->WaitFor(ready, &screen)) << "never saw " << what << ":\n" << screen;
    return screen;
  }

  // Every row of the frame ends at the column of its top-right corner.
  static void ExpectAligned(const std::string& screen, const char* state) {
    const auto rows = Rows(screen);
    int right = -1;
    for (const std::string& row : rows) {
      const std::size_t corner = row.rfind("\xE2\x94\x90");  // ┐
      if (corner != std::string::npos) {
        right = ColumnsBefore(row, corner);
        break;
      }
    }
    ASSERT_GT(right, 0) << state << ":\n" << screen;
    for (const std::string& row : rows) {
      const std::size_t edge = row.rfind("\xE2\x94\x82");  // │
      if (edge != std::string::npos && row.rfind("\xE2\x94\x8C") == std::string::npos) {
        EXPECT_EQ(ColumnsBefore(row, edge), right) << state << ": " << row;
      }
    }
  }

  static void ExpectWhole(const std::string& screen, const std::string& text, const char* what) {
    EXPECT_NE(Flat(screen).find(NoSpaces(text)), std::string::npos) << what << ": " << text << "\n" << screen;
  }

  // Whole on one row of the screen, unbroken.
  static void ExpectOnOneRow(const std::string& screen, const std::string& text, const char* what) {
    const auto rows = Rows(screen);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      return Flat(row).find(NoSpaces(text)) != std::string::npos;
    })) << what << " is broken over rows: " << text << "\n" << screen;
  }

  termtest::Bundle bundle_;
  std::unique_ptr<termtest::Session> session_;
};

TEST_P(LanguageTerminal, AWholeUpdateShowsEveryTextWholeAndAligned) {
  ASSERT_NE(Dlg(6), "Printer Firmware Update") << "the test's string lists are not in " << GetParam();
  Start();
  const std::string ready = Expect(
      [](const std::string& s) { return termtest::MarkerLit(s, Dlg(12)) && Button(s, Dlg(4)) == Shown::kActive; },
      "the READY layout");
  ExpectAligned(ready, "READY");
  ExpectWhole(ready, Dlg(6), "the title");
  for (short line : {15, 16, 17}) ExpectWhole(ready, Dlg(line), "a fixed text");
  // Each instruction is one line of the text, as it is in English.
  for (short line : {1, 2, 3, 4, 5, 6, 7, 9}) ExpectOnOneRow(ready, Text(-1500, line), "an instruction");

  session_->Keys({"Tab", "Space"});  // Start
  const std::string running = Expect(
      [](const std::string& s) { return Button(s, Dlg(1)) == Shown::kActive; }, "the confirmation");
  ExpectAligned(running, "RUNNING");
  for (short label : {7, 8, 9, 10, 11, 18, 19}) ExpectWhole(running, Dlg(label), "a label");
  for (const char* value : {"LT-100", "0.42", "4.20"}) ExpectWhole(running, value, "a value");
  ExpectWhole(running, Text(500, 1), "the status line");

  session_->Keys({"Tab", "Tab", "Space"});  // Update
  const std::string done = Expect(
      [](const std::string& s) { return Flat(s).find(NoSpaces(Dlg(20))) != std::string::npos; },
      "the completion alert");
  ExpectAligned(done, "the completion alert");
  session_->Keys({"Enter"});
  const std::string finished = Expect(
      [](const std::string& s) { return termtest::MarkerLit(s, Dlg(14)) && !termtest::FindAlert(s); },
      "the FINISHED layout");
  ExpectAligned(finished, "FINISHED");
  for (short line : {1, 2, 3, 4, 5}) ExpectWhole(finished, Text(-1501, line), "a closing line");
  session_->Keys({"Enter"});
  EXPECT_EQ(session_->ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTerminal, ::testing::Values("de", "fr", "es", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
