// The program in a terminal: a person's view of a whole update, of the quit confirmation,
// of a stop alert, of a resize and of the terminal given back, read from a tmux screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <functional>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/ui/terminal/tmux_session.h"
#include "tests/spawn.h"

namespace {

using termtest::Button;
using termtest::Shown;
using termtest::Text;

// The dialog's texts by their string lists (window title, buttons, markers, labels).
std::string Dlg(short index) { return Text(-1000, index); }
constexpr short kTitle = 6, kUpdate = 1, kQuit = 2, kFinish = 3, kStart = 4, kBack = 5;
constexpr short kReadyMarker = 12, kRunningMarker = 13, kFinishedMarker = 14;
constexpr short kSentLabel = 10, kRewrittenLabel = 11, kDoneText = 20, kQuitQuestion = 21;

const std::vector<std::string> kNames = {"TT-100", "TT-200"};
constexpr const char* kFileVersion = "4.20";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class TerminalRun : public ::testing::Test {
 protected:
  TerminalRun() : bundle_(kNames, kFileVersion) {}

  // Runs the program on the simulated printers of `scenario` in a cols by rows terminal,
  // with a transcript (Transcript()) and standard error going to the terminal.
  void Start(const std::string& scenario, int cols = 80, int rows = 24) {
    const std::string file = bundle_.Write("scenario.json", scenario);
    transcript_ = bundle_.Folder() + "/transcript.jsonl";
    const std::string command = Quote(FLUSHUTIL_BINARY) + " --bundle " +
                                Quote(bundle_.Program()) + " --simulate=" + Quote(file) +
                                " --virtual-clock --transcript " + Quote(transcript_);
    session_ = std::make_unique<termtest::Session>(command, cols, rows, bundle_.Folder());
  }

  // Waits for a screen; the test stops with the last screen shown when it never comes.
  std::string Expect(const std::function<bool(const std::string&)>& ready, const char* what) {
    std::string screen;
    const bool came = session_->WaitFor(ready, &screen);
    EXPECT_TRUE(came) << "never saw " << what << "; the screen:\n" << screen;
    return came ? screen : std::string();
  }

  std::string ExpectReady() {
    return Expect(
        [](const std::string& s) {
          return termtest::MarkerLit(s, Dlg(kReadyMarker)) && !termtest::FindAlert(s) &&
                 Button(s, Dlg(kStart)) == Shown::kActive;
        },
        "the READY layout");
  }

  std::optional<termtest::AlertBox> ExpectAlert(const char* what) {
    const std::string screen =
        Expect([](const std::string& s) { return termtest::FindAlert(s).has_value(); }, what);
    return termtest::FindAlert(screen);
  }

  // Presses Tab until the button with this title has the focus, then Space.
  void Press(const std::string& title) {
    for (int i = 0; i < 6; ++i) {
      if (session_->Screen().find(">[ " + title + " ]<") != std::string::npos ||
          session_->Screen().find(">[[ " + title + " ]]<") != std::string::npos) {
        session_->Keys({"Space"});
        return;
      }
      session_->Keys({"Tab"});
      std::string ignored;
      session_->WaitFor([](const std::string&) { return true; }, &ignored);
    }
    ADD_FAILURE() << "the focus never reached " << title << ":\n" << session_->Screen();
  }

  // The program ended with `status` and gave the terminal back (it left the alternate
// screen that it drew on).
  void ExpectEnded(int status) {
    const auto ended = session_->ExitStatus();
    ASSERT_TRUE(ended) << "the program still runs:\n" << session_->Screen();
    EXPECT_EQ(*ended, status);
    EXPECT_EQ(session_->Format("#{alternate_on}"), "0");
  }

  // The lines of the transcript that contain every one of `parts`.
  std::vector<std::string> TranscriptLines(const std::vector<std::string>& parts) const {
    std::vector<std::string> found;
    std::ifstream in(transcript_);
    for (std::string line; std::getline(in, line);) {
      bool all = true;
      for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
      if (all) found.push_back(line);
    }
    return found;
  }

  // The title of the button that has the focus (">[ Title ]<"), or "".
  static std::string Focused(const std::string& screen) {
    auto at = screen.find(">[");
    if (at == std::string::npos) return "";
    at = screen.find_first_not_of("[ ", at + 1);
    const auto end = screen.find(" ]", at);
    return end == std::string::npos ? "" : screen.substr(at, end - at);
  }

  // Waits for the focus to rest on `title`.
  void ExpectFocus(const std::string& title, const std::string& after) {
    std::string screen;
    EXPECT_TRUE(session_->WaitFor([&](const std::string& s) { return Focused(s) == title; },
                                  &screen, std::chrono::seconds(5)))
        << "after " << after << " the focus is on \"" << Focused(screen) << "\", not on "
        << title << ":\n" << screen;
  }

  termtest::Bundle bundle_;
  std::unique_ptr<termtest::Session> session_;
  std::string transcript_;
};

TEST_F(TerminalRun, WholeUpdateFromReadyToFinished) {
  Start(R"({"printers":[{"model":"TT-200","version":"0.42"}]})");
  const std::string ready = ExpectReady();
  EXPECT_NE(ready.find(Dlg(kTitle)), std::string::npos);
  for (short line : {1, 2, 3, 4, 5, 6, 7, 9}) {
    EXPECT_NE(ready.find(Text(-1500, line)), std::string::npos) << "instruction line " << line;
  }
  EXPECT_EQ(Button(ready, Dlg(kQuit)), Shown::kActive);
  EXPECT_FALSE(termtest::MarkerLit(ready, Dlg(kRunningMarker)));

  Press(Dlg(kStart));
  const std::string running = Expect(
      [](const std::string& s) { return Button(s, Dlg(kUpdate)) == Shown::kActive; },
      "the confirmation asked in the RUNNING layout");
  EXPECT_TRUE(termtest::MarkerLit(running, Dlg(kRunningMarker)));
  for (const char* value : {"TT-200", "0.42", kFileVersion}) {
    EXPECT_NE(running.find(value), std::string::npos) << value;
  }
  EXPECT_EQ(Button(running, Dlg(kBack)), Shown::kActive);
  EXPECT_EQ(termtest::BarPercent(running, Dlg(kSentLabel)), 0);

  Press(Dlg(kUpdate));
  // The transfer fills bar 1; the rewrite then moves bar 2 while a person watches.
  Expect(
      [](const std::string& s) {
        const auto sent = termtest::BarPercent(s, Dlg(kSentLabel));
        const auto rewritten = termtest::BarPercent(s, Dlg(kRewrittenLabel));
        return sent == 100 && rewritten && *rewritten > 0 && *rewritten < 100;
      },
      "the rewrite bar moving after a full transfer bar");
  const auto done = ExpectAlert("the completion alert");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->kind, "Note");
  EXPECT_EQ(done->text, Dlg(kDoneText));
  EXPECT_EQ(done->buttons.find("Cancel"), std::string::npos);
  session_->Keys({"Enter"});

  const std::string finished = Expect(
      [](const std::string& s) {
        return termtest::MarkerLit(s, Dlg(kFinishedMarker)) && !termtest::FindAlert(s);
      },
      "the FINISHED layout");
  for (short line : {1, 2, 3, 4, 5}) {
    EXPECT_NE(finished.find(Text(-1501, line)), std::string::npos) << "completion line " << line;
  }
  EXPECT_EQ(Button(finished, Dlg(kFinish)), Shown::kActive);
  EXPECT_EQ(Button(finished, Dlg(kUpdate)), Shown::kInactive);
  EXPECT_EQ(Button(finished, Dlg(kBack)), Shown::kInactive);
  session_->Keys({"Enter"});
  ExpectEnded(0);
}

TEST_F(TerminalRun, APrintersTextsAreShownEscapedInTheFields) {
  // The device ID's bytes: the model holds an escape sequence, CR LF, a backslash and a
  // Latin-1 byte, the version an ESC.
  const std::string id = "MFG:Sim;CMD:QWZ;MDL:E\x1b[7mX\r\nY\\Z\xe9;CLS:PRINTER;DES:d;VER:0\x1b;STA:10;";
  std::string hex;
  char pair[4];
  for (const unsigned char b : std::string{char(0), char(id.size() + 2)} + id) {
    std::snprintf(pair, sizeof pair, "%02x", unsigned(b));
    hex += pair;
  }
  Start(R"({"printers":[{"deviceIdHex":")" + hex + R"("}]})");
  ExpectReady();
  Press(Dlg(kStart));
  const std::string running = Expect(
      [](const std::string& s) { return Button(s, Dlg(kUpdate)) == Shown::kActive; },
      "the confirmation asked in the RUNNING layout");
  EXPECT_NE(running.find("E\\x1b[7mX\\r\\nY\\\\Z\\xe9"), std::string::npos) << running;
  EXPECT_NE(running.find("0\\x1b "), std::string::npos) << running;
}

TEST_F(TerminalRun, QuitConfirmationIsAnsweredCancelThenOk) {
  struct Case {
    const char* what;
    const char* key;
    bool typedAhead;  // sent at once, before the dialog is shown (none: dropped, see below)
  } cases[] = {
      {"q, the close box", "q", false},
      {"Ctrl-C, the close box", "C-c", false},
      {"Return, item 1", "Enter", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(R"({"printers":[{"model":"TT-100"}]})");
    if (!c.typedAhead) ExpectReady();
    session_->Keys({c.key});
    auto question = ExpectAlert("the quit confirmation");
    ASSERT_TRUE(question);
    EXPECT_EQ(question->kind, "Note");
    EXPECT_EQ(question->text, Dlg(kQuitQuestion));
    EXPECT_NE(question->buttons.find("[ Cancel ]"), std::string::npos);

    session_->Keys({"Escape"});
    ExpectReady();
    EXPECT_FALSE(session_->ExitStatus(std::chrono::milliseconds(0))) << "Cancel ended the program";

    session_->Keys({c.key});
    question = ExpectAlert("the quit confirmation asked again");
    ASSERT_TRUE(question);
    session_->Keys({"Enter"});
    ExpectEnded(4);  // quit before any update
  }
}

TEST_F(TerminalRun, StopAlertWhenNoPrinterIsConnected) {
  Start(R"({"printers":[]})");
  ExpectReady();
  Press(Dlg(kStart));
  const auto stop = ExpectAlert("the stop alert");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->kind, "Stop");
  // The message, then its explanation: the cause and what to do next.
  EXPECT_EQ(stop->text.rfind(Text(-2004, 3) + " Cause: no printer of this family is on the bus. Next: ", 0), 0u)
      << stop->text;
  EXPECT_EQ(stop->buttons.find("Cancel"), std::string::npos);
  session_->Keys({"Escape"});  // no Cancel to answer: the alert stays
  std::string screen;
  EXPECT_FALSE(session_->WaitFor([](const std::string& s) { return !termtest::FindAlert(s); },
                                 &screen, std::chrono::milliseconds(300)));
  session_->Keys({"Enter"});
  ExpectReady();
  session_->Keys({"q"});
  ASSERT_TRUE(ExpectAlert("the quit confirmation"));
  session_->Keys({"Enter"});
  ExpectEnded(1);
}

TEST_F(TerminalRun, MouseClicksActWhereTheyLand) {
  struct Case {
    const char* what;
    std::function<std::string()> target;  // the text clicked on
    std::function<bool(const std::string&)> then;
    bool acts;  // false: the screen must not come to `then`
  } cases[] = {
      {"a button: Start", [] { return "[ " + Dlg(kStart) + " ]"; },
       [](const std::string& s) { return termtest::MarkerLit(s, Dlg(kRunningMarker)); }, true},
      {"the close box", [] { return std::string("[q]"); },
       [](const std::string& s) { return termtest::FindAlert(s).has_value(); }, true},
      {"an inactive marker", [] { return "( ) " + Dlg(kRunningMarker); },
       [](const std::string& s) { return termtest::MarkerLit(s, Dlg(kRunningMarker)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(R"({"printers":[{}]})");
    const std::string ready = ExpectReady();
    const auto at = termtest::Locate(ready, c.target());
    ASSERT_TRUE(at) << ready;
    session_->Click(at->first, at->second + 1);
    std::string screen;
    const bool changed = session_->WaitFor(c.then, &screen, std::chrono::seconds(3));
    EXPECT_EQ(changed, c.acts) << screen;
  }
}

TEST_F(TerminalRun, ResizeRedrawsAndATooSmallTerminalSaysSo) {
  Start(R"({"printers":[{}]})");
  ExpectReady();
  session_->Resize(60, 18);
  const std::string small = Expect(
      [](const std::string& s) { return s.find("too small") != std::string::npos; },
      "the note that the terminal is too small");
  EXPECT_EQ(small.find(Dlg(kTitle)), std::string::npos);
  session_->Resize(100, 30);
  const std::string large = ExpectReady();
  EXPECT_EQ(large.find("too small"), std::string::npos);
  EXPECT_NE(large.find(Text(-1500, 1)), std::string::npos);
  session_->Keys({"q"});
  ASSERT_TRUE(ExpectAlert("the quit confirmation after the resize"));
  session_->Keys({"Enter"});
  ExpectEnded(4);  // quit before any update
}

// SIGTERM and SIGHUP quit as the close box does, the quit question answered OK, also when
// the question is already shown: the terminal is given back, the exit event written and
// the signal named on stderr. SIGQUIT ends the program at once, the terminal given back
// first.
TEST_F(TerminalRun, SignalsQuitOrEndTheProgramAndGiveTheTerminalBack) {
  struct Case {
    const char* name;
    int number;
    bool whileAsking;  // sent while the quit question is shown
    int status;
  } cases[] = {{"TERM", SIGTERM, false, 128 + SIGTERM},
               {"HUP", SIGHUP, false, 128 + SIGHUP},
               {"TERM", SIGTERM, true, 128 + SIGTERM},
               {"QUIT", SIGQUIT, false, 128 + SIGQUIT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.whileAsking ? ", while asking" : ""));
    Start(R"({"printers":[{}]})");
    ExpectReady();
    if (c.whileAsking) {
      session_->Keys({"q"});
      ASSERT_TRUE(ExpectAlert("the quit confirmation"));
    }
    EXPECT_EQ(session_->Format("#{alternate_on}"), "1");
    ASSERT_EQ(spawn::Run({"kill", std::string("-") + c.name, session_->ProgramPid()}), 0);
    ExpectEnded(c.status);
    const auto exits = TranscriptLines({"\"event\":\"exit\""});
    if (c.number != SIGQUIT) {
      ASSERT_EQ(exits.size(), 1u);
      EXPECT_NE(exits[0].find("\"outcome\":\"quit\""), std::string::npos) << exits[0];
      // The pane may show the line a moment after the exit status.
      const std::string line = "flushutil: stopped by a signal";
      std::string after = session_->ScreenWithHistory();
      for (int i = 0; i < 100 && after.find(line) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        after = session_->ScreenWithHistory();
      }
      EXPECT_NE(after.find(line), std::string::npos) << after;
    } else {
      EXPECT_TRUE(exits.empty());
    }
  }
}

TEST_F(TerminalRun, KeysTypedWhileTooSmallAreDroppedNotActedOnLater) {
  Start(R"({"printers":[{}]})");
  ExpectReady();
  session_->Resize(60, 18);
  const std::string small = Expect(
      [](const std::string& s) { return s.find("too small") != std::string::npos; },
      "the note that the terminal is too small");
  EXPECT_NE(small.find("Keys and clicks are ignored"), std::string::npos) << small;
  // Start (focus from Quit to Start, then Space), Return (item 1) and q (the close box):
  // each would act on a dialog that is shown.
  session_->Keys({"Tab", "Space", "Enter", "q"});
  session_->Click(9, 30);
  std::string screen;
  // Still the note, and nothing behind it moves on.
  EXPECT_FALSE(session_->WaitFor(
      [](const std::string& s) { return s.find("too small") == std::string::npos; }, &screen,
      std::chrono::milliseconds(400)))
      << screen;
  session_->Resize(100, 30);
  ExpectReady();
  // Given the time to act on the keys if they had been kept: the dialog stays READY, no
  // alert comes up.
  EXPECT_FALSE(session_->WaitFor(
      [](const std::string& s) {
        return !termtest::MarkerLit(s, Dlg(kReadyMarker)) || termtest::FindAlert(s);
      },
      &screen, std::chrono::milliseconds(700)))
      << screen;
  session_->Keys({"q"});
  ASSERT_TRUE(ExpectAlert("the quit confirmation, asked by a key typed at the new size"));
  session_->Keys({"Enter"});
  ExpectEnded(4);  // quit before any update
  // Nothing crossed the USB link and the dialog never left READY.
  EXPECT_EQ(TranscriptLines({"\"event\":\"usb\""}).size(), 0u);
  EXPECT_EQ(TranscriptLines({"\"item\":5,", "\"active\":true"}).size(), 0u);
  EXPECT_GT(TranscriptLines({"\"event\":\"item\""}).size(), 0u) << "no transcript was written";
}

TEST_F(TerminalRun, AnAlertTakesOnlyWhatWasTypedWhileItWasShown) {
  Start(R"({"printers":[{}]})");
  ExpectReady();
  session_->Keys({"q"});
  ASSERT_TRUE(ExpectAlert("the quit confirmation"));
  session_->Resize(30, 10);
  Expect([](const std::string& s) { return s.find("too small") != std::string::npos; },
         "the note that the terminal is too small for the alert");
  session_->Keys({"Enter"});  // OK, typed while the alert cannot be seen: dropped
  std::string screen;
  EXPECT_FALSE(session_->ExitStatus(std::chrono::milliseconds(400))) << "an unseen OK ended the run";
  session_->Resize(80, 24);
  const auto question = ExpectAlert("the quit confirmation shown again");
  ASSERT_TRUE(question);
  EXPECT_EQ(question->text, Dlg(kQuitQuestion));
  EXPECT_FALSE(session_->ExitStatus(std::chrono::milliseconds(300))) << "an unseen OK ended the run";
  session_->Keys({"Escape"});
  ExpectReady();
  session_->Keys({"q"});
  ASSERT_TRUE(ExpectAlert("the quit confirmation asked again"));
  session_->Keys({"Enter"});
  ExpectEnded(4);  // quit before any update
}

TEST_F(TerminalRun, FocusMovesInReadingOrder) {
  Start(R"({"printers":[{"model":"TT-200"}]})");
  ExpectReady();
  // READY: Start at the left, Quit (the default, focused first) at the right.
  ExpectFocus(Dlg(kQuit), "the start");
  session_->Keys({"Tab"});
  ExpectFocus(Dlg(kStart), "Tab from the last button, back to the first");
  session_->Keys({"Right"});
  ExpectFocus(Dlg(kQuit), "Right");
  session_->Keys({"Space"});  // Quit: the question, then Cancel; nothing else moves
  ASSERT_TRUE(ExpectAlert("the quit confirmation"));
  session_->Keys({"Escape"});
  ExpectReady();
  Press(Dlg(kStart));
  Expect([](const std::string& s) { return Button(s, Dlg(kUpdate)) == Shown::kActive; },
         "the confirmation asked");
  // Asking to confirm: Back, Update, Quit from left to right; the focus starts on Quit.
  ExpectFocus(Dlg(kQuit), "the confirmation step began");
  struct Step {
    const char* key;
    short expected;
  } steps[] = {
      {"Tab", kBack},   {"Tab", kUpdate},  {"Tab", kQuit},   // forwards, wrapping
      {"Right", kBack}, {"Down", kUpdate}, {"Right", kQuit},
      {"BTab", kUpdate}, {"Left", kBack},  {"Up", kQuit},    // backwards, wrapping
      {"Left", kUpdate},
  };
  for (const Step& step : steps) {
    session_->Keys({step.key});
    ExpectFocus(Dlg(step.expected), step.key);
  }
  session_->Keys({"Enter"});  // Return still presses the default item, Quit, wherever the focus
  ASSERT_TRUE(ExpectAlert("the quit confirmation"));
  session_->Keys({"Enter"});
  ExpectEnded(4);  // quit before any update
}

TEST_F(TerminalRun, AStopAlertThatEndsTheRunStaysReadableAfterTheTerminalIsGivenBack) {
  // System 10.2.0: the update may not start, the run ends after the stop alert. Wide enough
  // that the alert's line on stderr does not wrap.
  Start(R"({"printers":[{}],"system":{"sysv":4128}})", 120, 24);
  ExpectReady();
  Press(Dlg(kStart));
  const auto stop = ExpectAlert("the stop alert");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->kind, "Stop");
  const std::string text = Text(-2004, 2);
  EXPECT_EQ(stop->text, text + " Next: Run flushutil on a newer system.");
  session_->Keys({"Enter"});
  ExpectEnded(1);
  // The terminal's own screen again, no dialog left on it, and the alert's line in the pane
  // (it may have scrolled off the top; the pane may show it a moment after the exit status).
  const std::string screen = session_->Screen();
  EXPECT_EQ(screen.find(Dlg(kTitle)), std::string::npos) << screen;
  std::string after = session_->ScreenWithHistory();
  for (int i = 0; i < 100 && after.find("flushutil: ") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    after = session_->ScreenWithHistory();
  }
  EXPECT_NE(after.find("flushutil: " + text.substr(0, 30)), std::string::npos) << after;
}

TEST(TerminalStart, WithoutATerminalOrHeadlessTheProgramSaysSoAndExits2) {
  // No display either: with one, the program would open its window instead.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  termtest::Bundle bundle(kNames, kFileVersion);
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    const char* says;
  } cases[] = {
      {"no terminal, no --headless", {}, "--headless"},
      {"--yes without --headless", {"--yes"}, "--headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {FLUSHUTIL_BINARY, "--bundle", bundle.Program(), "--simulate",
                                     "--virtual-clock"};
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    std::string out;
    std::string err;
    EXPECT_EQ(spawn::Run(argv, {}, &out, &err), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
}

}  // namespace
