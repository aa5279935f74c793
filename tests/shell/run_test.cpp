// The order of a run: every service started once in order, the first failure ending it
// with status 2 before anything runs, and the exit status from the stop alerts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/run.h"

namespace {

// Drives plat::boot::Run with a Recorder whose six start callbacks and query callbacks log events
// and return preset answers, then reads the exit status and the captured stdout and stderr. The
// Recorder's fields set what each callback answers and collect what Run hands back: the options
// each start saw, the outcome told to `ended` and the status given to writeExit. The tests check
// that the starts run in index order before runSystem and writeExit, and that a failing start
// stops the sequence with status 2 and its message on stderr. They also check that help, version
// and parse errors are answered without any callback being called.
struct Recorder {
  std::vector<std::string> events;
  int failAt = -1;  // index of the service whose start fails
  bool stopAlert = false;
  bool skipped = false;
  bool updated = false;
  int signal = 0;
  plat::Options seen;
  std::string outcome;  // as told to `ended`

  plat::boot::Services Services() {
    plat::boot::Services s;
    // Six starts, each logging its index, so the events show both the order and where the run
    // stopped.
    for (int i = 0; i < 6; ++i) {
      s.starts.push_back([this, i](const plat::Options& o) -> plat::Result<void> {
        events.push_back("start " + std::to_string(i));
        seen = o;
        // Only the start whose index equals failAt fails; with the default -1 every start
        // succeeds.
        if (i == failAt) return plat::Failure{"service " + std::to_string(i) + " cannot start"};
        return {};
      });
    }
    s.runSystem = [this] { events.push_back("system"); };
    s.stopAlertShown = [this] { return stopAlert; };
    s.skipped = [this] { return skipped; };
    s.updated = [this] { return updated; };
    s.quitSignal = [this] { return signal; };
    s.ended = [this](const plat::Options&, int, std::string_view told) { outcome = told; };
    // The exit status is logged as the last event, so tests can check that it comes after the
    // system has run.
    s.writeExit = [this](int status) { events.push_back("exit " + std::to_string(status)); };
    s.version = "9.8.7";
    return s;
  }
};

// Runs with the arguments; returns the status and what went to stdout and stderr.
struct Outcome {
  int status;
  std::string out, err;
};
Outcome RunWith(Recorder& r, std::vector<std::string_view> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Temporary files stand in for stdout and stderr, so the test can read back everything Run
  // printed.
  const int status = plat::boot::Run(args, r.Services(), out, err);
  const auto read = [](std::FILE* f) {
    std::string text;
    // Run leaves the write position at the end, so each file is rewound before it is read back.
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    std::fclose(f);
    return text;
  };
  return {status, read(out), read(err)};
}

TEST(Run, StartsEveryServiceInOrderThenRunsTheSystem) {
  struct Case {
    bool stopAlert, skipped, updated;
    int signal;
    // The cases give the status table: updated 0, stop alert 1, skipped 3, quit 4, and a quit by
    // signal 128 plus the signal, e.g. 2 gives 130 and 15 gives 143; a stop alert or an update
    // outranks the signal.
    int status;
    const char* outcome;
  } cases[] = {
      {false, false, true, 0, 0, "updated"},
      {true, false, false, 0, 1, "failed"},
      {true, false, false, 15, 1, "failed"},  // the failure is what the run tells
      {false, true, false, 0, 3, "skipped"},
      {false, false, false, 0, 4, "quit"},
      {false, false, false, 2, 130, "quit"},
      {false, false, false, 15, 143, "quit"},
      {false, false, false, 1, 129, "quit"},
      {false, false, true, 15, 0, "updated"},  // the signal came after the confirmation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome + std::string(" ") + std::to_string(c.status));
    Recorder r;
    r.stopAlert = c.stopAlert;
    r.skipped = c.skipped;
    r.updated = c.updated;
    r.signal = c.signal;
    // --headless needs --yes, so all three are passed for the line to parse and reach the
    // services.
    const Outcome o = RunWith(r, {"--simulate", "--headless", "--yes"});
    const int status = c.status;
    EXPECT_EQ(o.status, status);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.events, (std::vector<std::string>{"start 0", "start 1", "start 2", "start 3",
                                                  "start 4", "start 5", "system",
                                                  "exit " + std::to_string(status)}));
    EXPECT_TRUE(r.seen.simulate);
    EXPECT_TRUE(r.seen.headless);
    EXPECT_EQ(o.err, "");
  }
}

TEST(Run, FirstServiceThatCannotStartEndsTheRunWithStatusTwo) {
  for (int failAt = 0; failAt < 6; ++failAt) {
    Recorder r;
    r.failAt = failAt;
    const Outcome o = RunWith(r, {});
    EXPECT_EQ(o.status, 2);
    // The starts up to and including the failing one, plus the exit: failAt 0 leaves "start 0" and
    // "exit 2", two events, and runSystem never runs.
    ASSERT_EQ(r.events.size(), std::size_t(failAt + 2));
    EXPECT_EQ(r.events.back(), "exit 2");
    EXPECT_EQ(r.events[r.events.size() - 2], "start " + std::to_string(failAt));
    EXPECT_NE(o.err.find("service " + std::to_string(failAt) + " cannot start"),
              std::string::npos);
  }
}

TEST(Run, CommandLineAloneAnswersHelpVersionAndErrors) {
  struct Case {
    std::vector<std::string_view> args;
    int status;
    const char* out;  // expected in stdout
    const char* err;  // expected in stderr
  };
  const Case cases[] = {
      {{"--help"}, 0, "--transcript", ""},
      {{"--version"}, 0, "9.8.7", ""},
      {{"--bogus"}, 2, "", "--bogus"},
      {{"--simulate="}, 2, "", "--simulate"},
  };
  for (const Case& c : cases) {
    Recorder r;
    const Outcome o = RunWith(r, c.args);
    EXPECT_EQ(o.status, c.status) << c.args[0];
    // A line answered by the parser alone calls no callback, not even writeExit.
    EXPECT_TRUE(r.events.empty()) << c.args[0];
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    // find("") always matches, so an empty expectation is checked separately by requiring stdout
    // to be empty.
    if (*c.out == '\0') {
      EXPECT_EQ(o.out, "");
    }
  }
}

}  // namespace
