// What a run tells a person and a script at its end: the exit status with its outcome,
// "updateMode" and the lines on stderr; a printer found in update mode; the firmware file
// that is used or refused and why; the cause and next step of a failure.
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

std::string Scenario(const char* name) { return std::string(E2E_SCENARIOS) + "/" + name; }

// A folder with the program's name, a firmware file (version 1.10) and, when given, a
// scenario; `Args` makes the arguments of a headless run there.
struct Folder {
  TempFolder tmp;

  explicit Folder(const std::string& scenarioText = "", std::size_t dataSize = 5000) {
    tmp.Write("flushutil", {0});
    Firmware f;
    f.dataSize = dataSize;
    WriteFirmware(f, tmp / "update.dat");
    if (!scenarioText.empty())
      tmp.Write("s.json", std::vector<std::uint8_t>(scenarioText.begin(), scenarioText.end()));
  }
  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args{"--bundle", tmp / "flushutil", "--virtual-clock", "--transcript",
                                  tmp / "t.jsonl"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string Transcript() const { return tmp / "t.jsonl"; }
};

json JsonOut(const Outcome& o) {
  const json doc = json::parse(o.out, nullptr, false);
  EXPECT_TRUE(doc.is_object()) << o.out;
  return doc.is_object() ? doc : json::object();
}

// Every status a run ends with, its outcome, whether the printer may wait in update mode,
// and the line on stderr that says what happened.
TEST(ExitStatus, EachEndHasItsStatusOutcomeAndLine) {
  const std::string oneAtVersion = R"({"printers":[{"serial":"AB12","version":"VERSION"}]})";
  auto at = [&](const char* version) {
    std::string s = oneAtVersion;
    return s.replace(s.find("VERSION"), 7, version);
  };
  struct Case {
    const char* what;
    std::string scenario;            // the scenario's text; empty: --simulate alone
    std::vector<std::string> extra;  // after the folder's arguments
    std::string script;              // the user's actions; empty: --yes
    int status;
    const char* outcome;
    bool updateMode;
    const char* line;  // a line stderr holds
  } cases[] = {
      {"updated", at("1.00"), {}, "", 0, "updated", false, ""},
      {"same version", at("1.10"), {}, "", 3, "skipped", false,
       "flushutil: skipped: the printer already runs version 1.10, the firmware file's "
       "(--allow-reinstall installs it again)\n"},
      {"older version", at("2.0"), {}, "", 3, "skipped", false,
       "flushutil: skipped: the printer runs version 2.0, newer than the firmware file's 1.10 "
       "(--allow-older installs the older one)\n"},
      {"no printer", R"({"printers":[]})", {}, "", 1, "failed", false,
       "flushutil: next step: connect the printer by USB"},
      {"another copy", R"({"printers":[{}],"system":{"processes":[{"type":"APPL","creator":"RkPw","pid":4242,"user":"alice"}]}})",
       {}, "", 1, "failed", false,
       "flushutil: another copy of flushutil is running (process 4242, user alice); let it finish, "
       "or end it, then run flushutil again\n"},
      {"quit at READY", at("1.00"), {}, "close\nalert ok\n", 4, "quit", false, ""},
      {"quit while it waits in update mode", R"({"printers":[{"serial":"AB12","status":"80"}]})", {},
       "click 3\nwait active 2\nclose\nalert ok\n", 4, "quit", true,
       "flushutil: next step: run flushutil again to finish the update"},
      {"a scenario that cannot be used", R"({"printers":[{"serail":"AB12"}]})", {}, "", 2, "refused",
       false, "flushutil: scenario "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder(c.scenario);
    std::vector<std::string> args = folder.Args({"--headless", "--json", "--simulate=" + folder.tmp / "s.json"});
    if (c.script.empty()) {
      args.push_back("--yes");
    } else {
      folder.tmp.Write("script.txt", std::vector<std::uint8_t>(c.script.begin(), c.script.end()));
      args.insert(args.end(), {"--script", folder.tmp / "script.txt"});
    }
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = RunArgs(args, folder.Transcript());
    EXPECT_EQ(o.status, c.status) << o.err;
    ASSERT_FALSE(o.events.empty());
    EXPECT_EQ(o.Exit()["event"], "exit");
    EXPECT_EQ(o.Exit()["status"], c.status);
    EXPECT_EQ(o.Exit()["outcome"], c.outcome);
    EXPECT_EQ(o.Exit()["updateMode"], c.updateMode);
    const json doc = JsonOut(o);
    EXPECT_EQ(doc["status"], c.status);
    EXPECT_EQ(doc["outcome"], c.outcome);
    EXPECT_EQ(doc["updateMode"], c.updateMode);
    EXPECT_NE(ProgramLines(o.err).find(c.line), std::string::npos) << o.err;
    if (c.status == 0) {
      EXPECT_EQ(ProgramLines(o.err), "");
    }
    if (c.status == 3) {
      EXPECT_EQ(doc["skipReason"], std::string(c.what) == "same version" ? "same-version" : "older-version");
      EXPECT_EQ(o.Exit()["skipReason"], doc["skipReason"]);
    }
    if (std::string(c.what) == "another copy") {
      // One line, nothing sent, and the JSON names the copy.
      EXPECT_EQ(ProgramLines(o.err), c.line);
      EXPECT_TRUE(o.Usb().empty());
      EXPECT_EQ(doc["code"], "another-copy");
      EXPECT_EQ(doc["otherCopy"]["pid"], 4242);
      EXPECT_EQ(doc["otherCopy"]["user"], "alice");
    }
  }
}

// A printer that answers "80" when it is identified waits in update mode: --yes finishes
// the update whatever versions it reports, without --allow-*, and says it found it so.
TEST(UpdateMode, WinsOverTheVersions) {
  struct Case {
    const char* status;   // what the printer answers when identified
    const char* version;  // what it reports
    int exit;
    const char* outcome;
    bool found;
  } cases[] = {
      {"80", "1.10", 0, "updated", true},  // the file's own version
      {"80", "9.99", 0, "updated", true},  // a newer one
      {"80", "1.00", 0, "updated", true},
      {"10", "1.10", 3, "skipped", false},  // in normal mode the policy decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.version);
    Folder folder(std::string(R"({"printers":[{"serial":"AB12","status":")") + c.status +
                  R"(","version":")" + c.version + R"("}]})");
    const Outcome o = RunArgs(
        folder.Args({"--headless", "--yes", "--json", "--simulate=" + folder.tmp / "s.json"}),
        folder.Transcript());
    EXPECT_EQ(o.status, c.exit) << o.err;
    EXPECT_EQ(o.Exit()["outcome"], c.outcome);
    EXPECT_EQ(o.Exit()["foundInUpdateMode"], c.found);
    EXPECT_EQ(o.Exit()["updateMode"], false);
    const json doc = JsonOut(o);
    EXPECT_EQ(doc["foundInUpdateMode"], c.found);
    EXPECT_EQ(o.Printer(0)["received"].get<std::size_t>() > 0, c.exit == 0);
    // --list says so before any run, as text and as JSON.
    const std::vector<std::string> list{"--list", "--bundle", folder.tmp / "flushutil", "--virtual-clock",
                                        "--simulate=" + folder.tmp / "s.json"};
    const Outcome text = RunArgs(list, "");
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.find(" [in update mode: run flushutil to finish]\n") != std::string::npos, c.found)
        << text.out;
    std::vector<std::string> listJson = list;
    listJson.push_back("--json");
    const Outcome listed = RunArgs(listJson, "");
    EXPECT_EQ(JsonOut(listed)["printers"][0]["inUpdateMode"], c.found) << listed.out;
  }
}

// Ctrl-C or SIGTERM while stdout is a pipe whose reader has exited: the program does not
// die of the closed pipe, the quit path runs and the exit event is written.
TEST(Signal, WithAClosedPipeOnStdoutStillEndsOnTheQuitPath) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(::strsignal(signal));
    Folder folder;
    Firmware f;
    f.dataSize = 8 * 32768;  // eight seconds on the slow link
    WriteFirmware(f, folder.tmp / "update.dat");
    const std::vector<std::string> args{"--bundle", folder.tmp / "flushutil", "--headless", "--yes",
                                        "--transcript", folder.Transcript(),
                                        "--simulate=" + Scenario("slow_link_in_update_mode.json")};
    Running program(folder.tmp.path(), args, folder.Transcript());
    ASSERT_TRUE(program.ReadLine("transfer: ", std::chrono::seconds(60))) << program.Out();
    program.CloseStdout();
    ASSERT_EQ(::kill(program.Pid(), signal), 0);
    const Outcome o = program.Finish(std::chrono::seconds(60));
    EXPECT_EQ(o.status, 128 + signal) << o.err;
    ASSERT_FALSE(o.events.empty());
    EXPECT_EQ(o.Exit()["event"], "exit");
    EXPECT_EQ(o.Exit()["status"], 128 + signal);
    EXPECT_EQ(o.Exit()["outcome"], "quit");
    EXPECT_EQ(o.Exit()["updateMode"], true);
    EXPECT_NE(o.err.find("flushutil: stopped by a signal; the printer was left in update mode"),
              std::string::npos)
        << o.err;
    ExpectEveryOpenClosed(o);
  }
}

// Which firmware file a run uses: a folder with or without its "/", a file named inside
// one, and a folder of several files, where one line says which is used.
TEST(FirmwareFile, TheOneUsedIsTheOneNamedOrSaid) {
  TempFolder tmp;
  tmp.MakeFolder("two");
  tmp.MakeFolder("one");
  Firmware a, b;
  a.dataSize = 3000;
  b.dataSize = 7000;
  WriteFirmware(a, tmp / "two/a.dat");
  WriteFirmware(b, tmp / "two/b.dat");
  WriteFirmware(b, tmp / "one/update.dat");
  const std::string several = "flushutil: several firmware files in " + tmp / "two" +
                              ": using a.dat; not used: b.dat\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::size_t received;
    std::string line;  // the line about several files; empty: none
  } cases[] = {
      {"a folder without its /", {"--bundle", tmp / "one"}, 7000, ""},
      {"a folder with its /", {"--bundle", tmp / "one/"}, 7000, ""},
      {"a file named in a folder of two", {"--bundle", tmp / "two/b.dat"}, 7000, ""},
      {"--firmware in a folder of two", {"--firmware", tmp / "two/b.dat"}, 7000, ""},
      {"a folder of two", {"--bundle", tmp / "two"}, 3000, several},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"--headless", "--yes", "--virtual-clock", "--simulate",
                                  "--transcript", tmp / "t.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunArgs(args, tmp / "t.jsonl");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.Printer(0)["received"], c.received);
    EXPECT_EQ(ProgramLines(o.err), c.line);
  }
  // --info names both digests: the whole file's is what sha256sum prints.
  const Outcome info = RunArgs({"--info", "--firmware", tmp / "two/a.dat"}, "");
  EXPECT_EQ(info.status, 0) << info.err;
  std::ifstream in(tmp / "two/a.dat", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(info.out.find("file SHA-256: " + Sha256(bytes) + " "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("data SHA-256: " + Sha256(mkrom::PatternData(3000)) + " "), std::string::npos)
      << info.out;
}

// A firmware file that is refused: the cause says what is wrong with it, in the run and in
// --info alike, followed by the next step.
TEST(FirmwareFile, ARefusedFileSaysWhy) {
  TempFolder tmp;
  Firmware f;
  f.dataSize = 1000;
  WriteFirmware(f, tmp / "good.dat");
  std::ifstream in(tmp / "good.dat", std::ios::binary);
  const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 100u);
  auto with = [&](std::vector<std::pair<std::size_t, std::uint8_t>> changes) {
    std::vector<std::uint8_t> bytes = good;
    for (const auto& [at, value] : changes) bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string cause;
  } cases[] = {
      {"magic.dat", with({{0, 0x96}}), "magic.dat: not a firmware file: its magic number is 0x00002496, not 0x00002495"},
      {"short.dat", std::vector<std::uint8_t>(good.begin(), good.end() - 10),
       "short.dat: cut short: its header gives 100 bytes of header and 1000 bytes of data, 1100 "
       "bytes in all, but the file has 1090 bytes"},
      // 101 bytes of header and 999 of data: the sizes add up, the header's shape does not.
      {"header.dat", with({{4, 101}, {8, 0xE7}}),
       "header.dat: its header size of 101 bytes is not 36 bytes and 32 for each printer name"},
      {"tiny.dat", std::vector<std::uint8_t>(good.begin(), good.begin() + 68),
       "tiny.dat: the file is only 68 bytes long, shorter than any firmware file (69 bytes at least)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.Write(c.name, c.bytes);
    for (const bool info : {false, true}) {
      std::vector<std::string> args{"--firmware", tmp / c.name};
      if (info) {
        args.push_back("--info");
      } else {
        args.insert(args.end(), {"--headless", "--yes", "--virtual-clock", "--simulate"});
      }
      const Outcome o = RunArgs(args, "");
      EXPECT_EQ(o.status, 1) << o.err;
      const std::string lines = ProgramLines(o.err);
      EXPECT_NE(lines.find("flushutil: cause: " + c.cause + "\n"), std::string::npos) << lines;
      EXPECT_NE(lines.find("flushutil: next step: use the firmware file made for this printer"),
                std::string::npos)
          << lines;
    }
  }
}

// The cause and next step of a stop alert fit what went wrong: several printers, a filter
// that matches none, a printer held by another program, one unplugged.
TEST(StopAlert, CauseAndNextStepFitTheFailure) {
  struct Case {
    const char* what;
    std::string scenario;
    std::vector<std::string> filter;
    const char* code;
    std::string cause;  // part of the cause line
    std::vector<std::string> step;  // parts of the next step line
  } cases[] = {
      {"two printers", "two_printers.json", {}, "several-printers", "AB12 (001:002), CD34 (001:003)",
       {"--serial", "--device", "flushutil --list"}},
      {"a serial that matches none", "two_printers.json", {"--serial", "ZZ99"}, "no-matching-printer",
       "no printer matches --serial ZZ99; printers seen: AB12 (001:002), CD34 (001:003)",
       {"--serial ZZ99", "flushutil --list"}},
      {"a place that matches none", "no_printer.json", {"--device", "001:009"}, "no-matching-printer",
       "no printer matches --device 001:009; no printer of this family is on the bus",
       {"flushutil --list"}},
      {"no printer", "no_printer.json", {}, "no-printer", "no printer of this family is on the bus",
       {"connect the printer by USB"}},
      {"held by another program", "held_by_another_program.json", {}, "printer-busy",
       "another program holds the printer", {"another program holds the printer", "print queue"}},
      {"unplugged during the transfer", "unplugged_mid_transfer.json", {}, "printer-unplugged",
       "the printer was unplugged", {"run flushutil again to finish the update", "plug the printer in again"}},
      {"status 90 during the transfer", "status_90_after_chunk_2.json", {}, "transfer-failed",
       "the printer reported an error (status 90) after chunk 2", {"run flushutil again to finish the update"}},
      {"status 90 when the rewrite ends", "silent_rewrite_then_90.json", {}, "rewrite-unconfirmed",
       "the printer reported an error (status 90) as it finished rewriting",
       {"run flushutil again to finish the update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder("", 126976);  // four chunks: the faults come in the middle of the transfer
    std::vector<std::string> args =
        folder.Args({"--headless", "--yes", "--json", "--simulate=" + Scenario(c.scenario.c_str())});
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const Outcome o = RunArgs(args, folder.Transcript());
    EXPECT_EQ(o.status, 1) << o.err;
    const json doc = JsonOut(o);
    EXPECT_EQ(doc["code"], c.code);
    const std::string cause = doc.value("cause", std::string());
    const std::string step = doc.value("nextStep", std::string());
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    for (const auto& part : c.step) EXPECT_NE(step.find(part), std::string::npos) << part << " in " << step;
    // stderr says the same, in the platform's own words: no name of another system's codes.
    const std::string lines = ProgramLines(o.err);
    EXPECT_NE(lines.find("flushutil: cause: " + cause + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("flushutil: next step: " + step + "\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("kIO"), std::string::npos) << lines;
  }
}

}  // namespace
}  // namespace e2e
