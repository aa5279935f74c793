// The program in a terminal in each language it ships (LANGUAGE=<lang>), 80 by 24, and in
// the tests' pseudo-language (every text about 40 % longer), whose dialog spreads wider and
// needs a larger terminal: a whole update, every state read from the screen. The frame
// stays aligned (Japanese characters take two columns) and every text of every state shows
// whole: each line of the dialog's own texts on one row, the alerts' and the status line's
// however their lines are broken. Then the note a too small terminal shows instead, and a
// window that stays as wide as its longest state needed. Each test is a process of its own
// (ctest runs them one by one): the string lists are read here in the same language, to
// compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text/translate.h"
#include "platform/text/utf8.h"
#include "tests/platform/ui/terminal/tmux_session.h"
#include "tests/spawn.h"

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

// The part of a row in the display columns [from, to).
std::string Between(const std::string& row, int from, int to) {
  std::string part;
  int column = 0;
  for (std::size_t i = 0; i < row.size();) {
    const plat::text::Utf8Char c = plat::text::DecodeUtf8(row, i);
    if (column >= from && column < to) part.append(row, i, c.length);
    column += c.code < 0x80 ? 1 : std::max(0, ::wcwidth(wchar_t(c.code)));
    i += c.length;
  }
  return part;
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

// The inside of the alert box over the window (the second frame on the screen) as one run,
// as Flat makes it; empty when no alert is shown.
std::string AlertFlat(const std::string& screen) {
  const auto rows = Rows(screen);
  const std::string corner = "\xE2\x94\x8C";  // ┌
  bool window = false;
  for (std::size_t top = 0; top < rows.size(); ++top) {
    const std::size_t first = rows[top].find(corner);
    if (first == std::string::npos) continue;
    // The window's top row, unless an alert starts further right on it (none does).
    const std::size_t at = window ? first : rows[top].find(corner, first + corner.size());
    window = true;
    if (at == std::string::npos) continue;
    const int left = ColumnsBefore(rows[top], at);
    const std::size_t end = rows[top].find("\xE2\x94\x90", at);  // ┐
    if (end == std::string::npos) return {};
    const int right = ColumnsBefore(rows[top], end);
    std::string inside;
    for (std::size_t r = top; r < rows.size(); ++r) {
      const std::string part = Between(rows[r], left, right + 1);
      inside += part + "\n";
      if (r > top && part.rfind("\xE2\x94\x94", 0) == 0) break;  // └
    }
    return Flat(inside);
  }
  return {};
}

// The columns of the window's frame: its top row from corner to corner; 0 when none shows.
int FrameCols(const std::string& screen) {
  for (const std::string& row : Rows(screen)) {
    const std::size_t left = row.find("\xE2\x94\x8C");   // ┌
    const std::size_t right = row.rfind("\xE2\x94\x90");  // ┐
    if (left != std::string::npos && right != std::string::npos)
      return ColumnsBefore(row, right) - ColumnsBefore(row, left) + 1;
  }
  return 0;
}

// One run of the table: the language and the terminal's columns and rows.
struct Run {
  const char* language;
  int cols;
  int rows;
};
void PrintTo(const Run& run, std::ostream* out) {
  *out << run.language << " in " << run.cols << "x" << run.rows;
}

class LanguageSession : public ::testing::Test {
 protected:
  LanguageSession() : bundle_({"LT-100"}, "4.20") {}

  // The test's own texts in `language`. Binding the catalogues again also drops the texts
  // gettext looked up in another language.
  static void Use(const char* language) {
    ::setenv("LANGUAGE", language, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    plat::text::BindCatalogues(LOCALE_DIR);
  }

  // `environment`: more variables for the program, "NAME='value' ...".
  void Start(const char* language, int cols, int rows, const std::string& environment = "") {
    const std::string scenario =
        bundle_.Write("scenario.json", R"({"printers":[{"model":"LT-100","version":"0.42"}]})");
    const std::string command = environment + " LANGUAGE=" + language + " '" FLUSHUTIL_BINARY "' --bundle '" + bundle_.Program() +
                                "' --simulate='" + scenario + "' --virtual-clock";
    session_ = std::make_unique<termtest::Session>(command, cols, rows, bundle_.Folder());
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

  // Whole in the alert box shown over the window.
  static void ExpectInAlert(const std::string& screen, const std::string& text, const char* what) {
    EXPECT_NE(AlertFlat(screen).find(NoSpaces(text)), std::string::npos) << what << ": " << text << "\n" << screen;
  }

  termtest::Bundle bundle_;
  std::unique_ptr<termtest::Session> session_;
};

class LanguageTerminal : public LanguageSession, public ::testing::WithParamInterface<Run> {
 protected:
  void SetUp() override { Use(GetParam().language); }
};

TEST_P(LanguageTerminal, AWholeUpdateShowsEveryTextWholeAndAligned) {
  ASSERT_NE(Dlg(6), "Printer Firmware Update") << "the test's string lists are not in " << GetParam().language;
  Start(GetParam().language, GetParam().cols, GetParam().rows);
  const std::string ready = Expect(
      [](const std::string& s) { return termtest::MarkerLit(s, Dlg(12)) && Button(s, Dlg(4)) == Shown::kActive; },
      "the READY layout");
  ExpectAligned(ready, "READY");
  ExpectOnOneRow(ready, Dlg(6), "the title");
  for (short marker : {12, 13, 14}) ExpectOnOneRow(ready, Dlg(marker), "a state marker");
  for (short line : {15, 16, 17}) ExpectOnOneRow(ready, Dlg(line), "a fixed text");
  // Each instruction is one line of the text, as it is in English.
  for (short line : {1, 2, 3, 4, 5, 6, 7, 9}) ExpectOnOneRow(ready, Text(-1500, line), "an instruction");
  EXPECT_EQ(Button(ready, Dlg(2)), Shown::kActive) << ready;  // Quit
  ExpectOnOneRow(ready,
                 std::string(plat::text::Translate("Tab/arrows: choose  Space: press  Return: default button")) + "  " +
                     plat::text::Translate("q or Ctrl-C: close"),
                 "the key help");

  // The quit question, answered Cancel: back to READY.
  session_->Keys({"q"});
  const std::string question = Expect(
      [](const std::string& s) { return AlertFlat(s).find(NoSpaces(Dlg(21))) != std::string::npos; },
      "the quit question");
  ExpectAligned(question, "the quit question");
  for (const char* button : {"OK", "Cancel"}) ExpectInAlert(question, plat::text::Translate(button), "a button");
  ExpectInAlert(question,
                std::string(plat::text::Translate("Return: OK")) + "  " +
                    plat::text::Translate("Esc: Cancel  Tab: choose  Space: press"),
                "the alert's key help");
  session_->Keys({"Escape"});
  Expect([](const std::string& s) { return AlertFlat(s).empty() && termtest::MarkerLit(s, Dlg(12)); },
         "READY after the quit question");

  session_->Keys({"Tab", "Space"});  // Start
  const std::string running = Expect(
      [](const std::string& s) { return Button(s, Dlg(1)) == Shown::kActive; }, "the confirmation");
  ExpectAligned(running, "RUNNING");
  for (short label : {7, 8, 9, 10, 11, 18, 19}) ExpectOnOneRow(running, Dlg(label), "a label");
  for (const char* value : {"LT-100", "0.42", "4.20"}) ExpectWhole(running, value, "a value");
  ExpectWhole(running, Text(500, 1), "the status line");
  for (short button : {1, 2, 5}) EXPECT_EQ(Button(running, Dlg(button)), Shown::kActive) << running;

  session_->Keys({"Tab", "Tab", "Space"});  // Update
  // The transfer's bar full, the rewrite's moving, each beside its label, and the status
  // line saying so.
  const std::string bars = Expect(
      [](const std::string& s) {
        const auto sent = termtest::BarPercent(s, Dlg(10));
        const auto rewritten = termtest::BarPercent(s, Dlg(11));
        return sent == 100 && rewritten && *rewritten > 0 && *rewritten < 100 &&
               Flat(s).find(NoSpaces(Text(500, 4))) != std::string::npos;
      },
      "the bars of the rewrite");
  ExpectAligned(bars, "the rewrite");
  for (short label : {10, 11, 19}) ExpectOnOneRow(bars, Dlg(label), "a label");

  const std::string done = Expect(
      [](const std::string& s) { return AlertFlat(s).find(NoSpaces(Dlg(20))) != std::string::npos; },
      "the completion alert");
  ExpectAligned(done, "the completion alert");
  ExpectInAlert(done, plat::text::Translate("OK"), "the button");
  session_->Keys({"Enter"});
  const std::string finished = Expect(
      [](const std::string& s) { return termtest::MarkerLit(s, Dlg(14)) && AlertFlat(s).empty(); },
      "the FINISHED layout");
  ExpectAligned(finished, "FINISHED");
  for (short line : {1, 2, 3, 4, 5}) ExpectOnOneRow(finished, Text(-1501, line), "a closing line");
  EXPECT_EQ(Button(finished, Dlg(3)), Shown::kActive) << finished;  // Finish
  session_->Keys({"Enter"});
  EXPECT_EQ(session_->ExitStatus(), 0);
}

// The real languages fit the 80 by 24 terminal as English does; the pseudo-language's
// dialog spreads to about 110 columns. Not in the sanitized build, whose other tests run
// the same program.
constexpr Run kRuns[] = {
    {"de", 80, 24}, {"fr", 80, 24}, {"es", 80, 24}, {"ja", 80, 24},
#ifdef WITH_PSEUDO_LANGUAGE
    {"qaa", 120, 30},
#endif
};

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTerminal, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return std::string(info.param.language);
                         });

#ifdef WITH_PSEUDO_LANGUAGE
// The pseudo-language's dialog needs more than 80 by 24: the note says how much instead of
// showing texts cut short, and once the terminal is that large the dialog shows in it.
TEST_F(LanguageSession, ALongerDialogThanTheTerminalShowsTheTooSmallNote) {
  Use("qaa");
  Start("qaa", 80, 24);
  const char* note =
      "The terminal is too small for the dialog.\nIt needs %d columns and %d rows; it has %d "
      "and %d.\nMake the window larger to go on.\nKeys and clicks are ignored until then.";
  const std::string translated = plat::text::Translate(note);
  ASSERT_NE(translated, note) << "the note is not in the pseudo-language";
  const std::string first = translated.substr(0, translated.find('\n'));
  const std::string small = Expect(
      [&](const std::string& s) { return Flat(s).find(NoSpaces(first)) != std::string::npos; },
      "the too-small note");
  // Nothing of the dialog: neither its frame nor a piece of its texts.
  EXPECT_EQ(small.find("\xE2\x94\x8C"), std::string::npos) << small;
  EXPECT_EQ(Flat(small).find(NoSpaces(Dlg(15)).substr(0, 12)), std::string::npos) << small;

  session_->Resize(120, 30);
  const std::string ready = Expect(
      [](const std::string& s) { return termtest::MarkerLit(s, Dlg(12)); }, "the READY layout");
  ExpectAligned(ready, "READY");
  // The note asked for the frame the dialog now takes, and 22 rows.
  const int frameCols = FrameCols(ready);
  EXPECT_GT(frameCols, 80) << ready;
  const std::string needs = plat::text::Format(plat::text::Translate(note), frameCols, 22, 80, 24);
  const std::size_t line = needs.find('\n') + 1;
  ExpectWhole(small, needs.substr(line, needs.find('\n', line) - line), "the size it needs");
  session_->Keys({"q"});
  Expect([](const std::string& s) { return AlertFlat(s).find(NoSpaces(Dlg(21))) != std::string::npos; },
         "the quit question");
  session_->Keys({"Enter"});
  EXPECT_EQ(session_->ExitStatus(), 4);  // quit before any update
}
#endif

// A catalogue of the test's own whose only long text is the first line of the instructions,
// shown in READY alone: the window widens for it in READY, and stays that wide in RUNNING,
// whose texts would fit the narrower one, and back in READY.
TEST_F(LanguageSession, TheWindowWidensForALongerTextAndNeverNarrowsBack) {
  const std::string line =
      "This program writes new firmware into your printer, once it is connected as the steps "
      "below say.";
  const std::string po = bundle_.Write("qab.po", "msgid \"\"\nmsgstr \"\"\n"
                                                  "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                                  "msgid \"This program writes new firmware into your printer.\"\n"
                                                  "msgstr \"" + line + "\"\n");
  const std::string locale = bundle_.Folder() + "/locale";
  ASSERT_EQ(spawn::Run({"mkdir", "-p", locale + "/qab/LC_MESSAGES"}), 0);
  ASSERT_EQ(spawn::Run({MSGFMT_PROGRAM, "--check", "-o", locale + "/qab/LC_MESSAGES/flushutil.mo", po}), 0);
  Use("en");
  Start("qab", 130, 30, "FLUSHUTIL_LOCALEDIR='" + locale + "'");
  const std::string ready = Expect(
      [](const std::string& s) { return termtest::MarkerLit(s, Dlg(12)) && Button(s, Dlg(4)) == Shown::kActive; },
      "the READY layout");
  ExpectOnOneRow(ready, line, "the longer line");
  ExpectAligned(ready, "READY");
  // 97 columns in the instructions' 70 cells: about 1.39 times as wide, 109 columns and
  // the frame.
  const int wide = FrameCols(ready);
  EXPECT_GE(wide, 79 + 28) << ready;

  session_->Keys({"Tab", "Space"});  // Start
  const std::string running = Expect(
      [](const std::string& s) { return Button(s, Dlg(1)) == Shown::kActive; }, "the RUNNING layout");
  EXPECT_EQ(FrameCols(running), wide) << running;
  ExpectAligned(running, "RUNNING");
  session_->Keys({"Tab", "Space"});  // Back, after the default button
  const std::string back = Expect(
      [](const std::string& s) { return termtest::MarkerLit(s, Dlg(12)) && Button(s, Dlg(4)) == Shown::kActive; },
      "READY again");
  EXPECT_EQ(FrameCols(back), wide) << back;
  ExpectOnOneRow(back, line, "the longer line");
}

}  // namespace
