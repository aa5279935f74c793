// The order of a run: every service started once in order, the first failure ending it
// with status 2 before anything runs, and the exit status from the stop alerts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/run.h"

namespace {

struct Recorder {
  std::vector<std::string> events;
  int failAt = -1;  // index of the service whose start fails
  bool stopAlert = false;
  plat::Options seen;

  plat::boot::Services Services() {
    plat::boot::Services s;
    for (int i = 0; i < 6; ++i) {
      s.starts.push_back([this, i](const plat::Options& o) -> plat::Result<void> {
        events.push_back("start " + std::to_string(i));
        seen = o;
        if (i == failAt) return plat::Failure{"service " + std::to_string(i) + " cannot start"};
        return {};
      });
    }
    s.runSystem = [this] { events.push_back("system"); };
    s.stopAlertShown = [this] { return stopAlert; };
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
  const int status = plat::boot::Run(args, r.Services(), out, err);
  const auto read = [](std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    std::fclose(f);
    return text;
  };
  return {status, read(out), read(err)};
}

TEST(Run, StartsEveryServiceInOrderThenRunsTheSystem) {
  for (bool stopAlert : {false, true}) {
    Recorder r;
    r.stopAlert = stopAlert;
    const Outcome o = RunWith(r, {"--simulate", "--headless"});
    const int status = stopAlert ? 1 : 0;
    EXPECT_EQ(o.status, status);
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
    ASSERT_EQ(r.events.size(), std::size_t(failAt + 1));
    EXPECT_EQ(r.events.back(), "start " + std::to_string(failAt));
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
    EXPECT_TRUE(r.events.empty()) << c.args[0];
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    if (*c.out == '\0') {
      EXPECT_EQ(o.out, "");
    }
  }
}

}  // namespace
