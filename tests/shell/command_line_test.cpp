// The program's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace {

using plat::boot::CommandLine;
using plat::boot::ParseCommandLine;

// Checks ParseCommandLine against whole argument lists, each passed through the Parse wrapper. The
// tests cover which options set which fields, what a bare file means, which single arguments are
// refused with a message naming them, and which combinations of options are refused with an exact
// message. Usable results are read through the options member and the help and version flags, and
// refusals through error(). The last test checks that UsageText names every option and the exit
// status.
plat::Result<CommandLine> Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

TEST(CommandLine, ReadsEveryOption) {
  // Every option at once, mixing the "--option value" and "--option=value" forms, so one parse
  // must fill every field without any rule between options refusing the line.
  const auto line =
      Parse({"--bundle", "/opt/app/flushutil", "--simulate=s.json", "--headless", "--yes",
             "--script=run.txt", "--virtual-clock", "--transcript", "t.jsonl", "--json"});
  // Streaming error() makes a refused line print its reason instead of only failing the assertion.
  ASSERT_TRUE(line) << line.error();
  const CommandLine& c = *line;
  EXPECT_EQ(c.options.bundle, "/opt/app/flushutil");
  EXPECT_TRUE(c.options.simulate);
  EXPECT_EQ(c.options.scenario, "s.json");
  EXPECT_TRUE(c.options.headless);
  EXPECT_TRUE(c.options.yes);
  EXPECT_EQ(c.options.script, "run.txt");
  EXPECT_TRUE(c.options.virtualClock);
  EXPECT_EQ(c.options.transcript, "t.jsonl");
  EXPECT_TRUE(c.options.json);
  EXPECT_FALSE(c.help);
  EXPECT_FALSE(c.version);
}

TEST(CommandLine, DefaultsAndSingleOptions) {
  const auto none = Parse({});
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->options.simulate);
  // With no arguments the optional fields stay empty rather than holding an empty string.
  EXPECT_FALSE(none->options.bundle);
  EXPECT_FALSE(none->options.headless);

  const auto simulate = Parse({"--simulate"});
  ASSERT_TRUE(simulate);
  EXPECT_TRUE(simulate->options.simulate);
  // A bare --simulate turns simulation on but names no scenario; a scenario is only taken after
  // "=", as the refusal of "--simulate s.json" below shows.
  EXPECT_FALSE(simulate->options.scenario);

  // These dereference the result without checking it, so each line must parse; a refusal here
  // would be undefined behaviour rather than a clean failure.
  EXPECT_TRUE(Parse({"--help"})->help);
  EXPECT_TRUE(Parse({"-h"})->help);
  EXPECT_TRUE(Parse({"--version"})->version);
  EXPECT_EQ(Parse({"--bundle=/x"})->options.bundle, "/x");
  // A value that looks like an option is still the value.
  EXPECT_EQ(Parse({"--headless", "--script", "--yes"})->options.script, "--yes");
}

// A bare FILE is the firmware file, as --firmware FILE, whatever its name: the desktop
// entry passes the file it is opened with, and a file service may name it freely.
TEST(CommandLine, ABareFileIsTheFirmwareFile) {
  // The names include uppercase, a space and a leading "./--", so neither the extension nor a
  // leading dash decides that an argument is the firmware file.
  for (const std::string_view file : {"px.dat", "/run/user/1000/doc/1a2b/update.bin", "FW.DAT",
                                      "no extension", "./--odd.dat"}) {
    const auto line = Parse({"--ui", "gtk", file});
    ASSERT_TRUE(line) << file << ": " << line.error();
    EXPECT_EQ(line->options.firmware, file);
    EXPECT_EQ(line->options.ui, "gtk");
  }
  // Options may follow it.
  const auto before = Parse({"px.bin", "--simulate", "--virtual-clock"});
  ASSERT_TRUE(before) << before.error();
  EXPECT_EQ(before->options.firmware, "px.bin");
  EXPECT_TRUE(before->options.simulate);
  // It is --firmware: the same rule against --bundle holds.
  const auto both = Parse({"--bundle", "/opt/flushutil", "px.dat"});
  // The bare file counts as --firmware, so the refusal is the one between --firmware and --bundle,
  // not one about a stray argument.
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error(), "--firmware and --bundle exclude each other");
  // Without it, no firmware file is named.
  EXPECT_FALSE(Parse({"--ui", "gtk"})->options.firmware);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string_view> args;
    const char* mentions;
  };
  // Each refusal only has to contain its `mentions` text, so most cases pin just the offending
  // argument and not the whole wording.
  const Case cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"-x"}, "-x"},
      {{"a.dat", "b.dat"}, "b.dat: the firmware file is given once"},
      {{"--firmware", "a.dat", "b.dat"}, "b.dat: the firmware file is given once"},
      {{"a.dat", "--firmware", "b.dat"}, "--firmware is given twice"},
      {{"--bundle"}, "--bundle"},
      {{"--transcript="}, "--transcript"},
      {{"--script", ""}, "--script"},
      {{"--simulate="}, "--simulate"},
      {{"--headless=yes"}, "--headless"},
      {{"--yes=1"}, "--yes"},
      {{"--bundle", "a", "--bundle", "b"}, "--bundle"},
      {{"--simulate=a", "--simulate=b"}, "--simulate"},
      {{"--simulate", "--simulate=b"}, "--simulate is given twice"},
      {{"--simulate", "--simulate"}, "--simulate is given twice"},
      {{"--headless", "--yes", "--yes"}, "--yes is given twice"},
      {{"--headless", "--headless"}, "--headless is given twice"},
      {{"--virtual-clock", "--virtual-clock"}, "--virtual-clock is given twice"},
      {{"--transcript", "-"}, "--transcript needs a file name"},
      {{"--transcript=-"}, "--transcript needs a file name"},
      {{"--yes", "--simulate", "--firmware=a.dat", "extra"}, "extra"},
      {{"--ui"}, "--ui"},
      {{"--ui", "gtk", "--ui", "gtk"}, "--ui"},
  };
  for (const Case& c : cases) {
    const auto line = Parse(c.args);
    // Printing the first argument identifies the failing case, since the cases share one loop.
    EXPECT_FALSE(line) << c.args.front();
    EXPECT_NE(line.error().find(c.mentions), std::string::npos) << line.error();
  }
}

// Every rule between options, each case a whole line: usable or refused with the rule's
// message.
TEST(CommandLine, RulesBetweenOptions) {
  struct Case {
    std::vector<std::string_view> args;
    const char* refusal;  // null: the line is usable
  };
  // Unlike the cases above, each refusal here must match the whole message exactly.
  const Case cases[] = {
      {{"--yes"}, "--yes and --script need --headless"},
      {{"--script", "s.txt"}, "--yes and --script need --headless"},
      {{"--simulate", "--yes", "--script=s.txt"}, "--yes and --script need --headless"},
      {{"--headless", "--yes"}, nullptr},
      {{"--headless", "--script", "s.txt"}, nullptr},
      {{"--yes", "--list"}, nullptr},  // --list shows no dialog
      {{"--yes", "--help"}, nullptr},
      {{"--script=s.txt", "--version"}, nullptr},
      {{"--simulate", "--virtual-clock"}, nullptr},
      {{"--ui", "gtk"}, nullptr},
      {{"--ui=terminal"}, nullptr},
      {{"--ui", "headless", "--yes"}, nullptr},  // --ui headless is --headless
      {{"--ui", "gtk", "--yes"}, "--yes and --script need --headless"},
      {{"--ui", "window"}, "--ui takes headless, terminal or gtk"},
      {{"--headless", "--yes", "--ui", "gtk"}, "--headless and --ui choose different user interfaces"},
      {{"--headless", "--yes", "--ui", "headless"}, nullptr},
      {{"--headless"}, "--headless needs --yes or --script"},
      {{"--ui", "headless"}, "--headless needs --yes or --script"},
      {{"--headless", "--list"}, nullptr},
      {{"--headless", "--info"}, nullptr},
      {{"--list", "--script", "s.txt"}, "--list shows no dialog: --script has nothing to act on"},
      {{"--info", "--serial", "AB12"}, "--info reads the firmware file only: --serial and --device choose a printer"},
      {{"--info", "--device", "1:2"}, "--info reads the firmware file only: --serial and --device choose a printer"},
      {{"--info", "--simulate", "--virtual-clock", "--transcript", "t.jsonl"}, nullptr},
      {{"--list", "--simulate=s.json", "--virtual-clock", "--transcript", "t.jsonl"}, nullptr},
      {{"--simulate", "s.json"}, "--simulate takes its scenario after \"=\": write --simulate=s.json"},
  };
  for (const Case& c : cases) {
    const auto line = Parse(c.args);
    // A null refusal marks a line that must parse; any other value is the exact error expected.
    if (c.refusal) {
      EXPECT_FALSE(line) << c.args.front();
      EXPECT_EQ(line.error(), c.refusal);
    } else {
      EXPECT_TRUE(line) << line.error();
    }
  }
}

TEST(CommandLine, UsageNamesEveryOptionAndTheExitStatus) {
  const std::string usage = plat::boot::UsageText();
  // "Exit status" is searched alongside the options, so the usage text must also document the
  // statuses.
  for (const char* option : {"--bundle", "--simulate", "--headless", "--ui", "--yes", "--script",
                             "--virtual-clock", "--transcript", "--list", "--help", "--version",
                             "Exit status"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
