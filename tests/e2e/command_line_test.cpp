// Scenarios and scripts that cannot be used stop the program before anything reaches a
// printer, with exit status 2 and a message that names the problem.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

TEST(UnusableInput, ExitsWithTwoNamingTheProblem) {
  struct Case {
    const char* what;
    const char* scenario;
    const char* script;
    const char* named;  // what the message on stderr names
  } cases[] = {
      {"an unknown write fault", "bad_write_fault_kind.json", "", "printers[0].writeFault.kind"},
      {"a missing scenario", "no_such_scenario.json", "", "no_such_scenario.json: No such file or directory (ENOENT)"},
      {"a script line that is not an action", "healthy.json", "click 3\npress 2\n", "line 2"},
      {"a rename with one path", "healthy.json", "rename update.dat\n", "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation how;
    how.scenario = c.scenario;
    how.script = c.script;
    const Outcome o = RunProgram(how);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_TRUE(o.Usb().empty());
  }
}

// Options that cannot go together, or a value of the wrong form: refused before anything
// starts, even with a simulated printer and an unattended user ready to update it.
TEST(UnusableCommandLine, ExitsWithTwoNamingTheRule) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  WriteFirmware(Firmware{}, tmp / "update.dat");
  const std::string bundle = tmp / "flushutil", firmware = tmp / "update.dat";
  const char* const kDevice = "--device: expected BUS:ADDR";
  struct Case {
    std::vector<std::string> args;  // after --simulate, --virtual-clock and --transcript
    const char* named;              // what the message on stderr names
  } cases[] = {
      {{"--json"}, "--json needs --list, --info or --headless"},
      {{"--headless"}, "--headless needs --yes or --script"},
      {{"--headless", "--json"}, "--headless needs --yes or --script"},
      {{"--list", "--script", "s.txt"}, "--list shows no dialog"},
      {{"--info", "--serial", "AB12"}, "--info reads the firmware file only"},
      {{"--info", "--device", "001:002", "--json"}, "--info reads the firmware file only"},
      {{"--headless", "--script", "s.txt", "--allow-reinstall"}, "--allow-reinstall and --allow-older need --yes"},
      {{"--headless", "--script", "s.txt", "--allow-older"}, "--allow-reinstall and --allow-older need --yes"},
      {{"--list=serials", "--json"}, "--json has no place there"},
      {{"--list=json"}, "--list= takes serials or devices"},
      {{"--list", "--list=devices"}, "--list is given twice"},
      {{"--headless", "--yes", "--firmware", firmware, "--bundle", bundle},
       "--firmware and --bundle exclude each other"},
      {{"--info", "--list"}, "--info and --list exclude each other"},
      {{"--info", "--list", "--json"}, "--info and --list exclude each other"},
      {{"--headless", "--yes", firmware, firmware}, "the firmware file is given once"},
      {{"--headless", "--yes", "--device", "1:x"}, kDevice},
      {{"--headless", "--yes", "--device", "001-005"}, kDevice},
      {{"--headless", "--yes", "--device", "999999:1"}, kDevice},
      {{"--headless", "--yes", "--device", "1:256"}, kDevice},
      {{"--headless", "--yes", "--device", ":2"}, kDevice},
      {{"--headless", "--yes", "--device", "1:2:3"}, kDevice},
      {{"--headless", "--yes", "--device", "-1:2"}, kDevice},
      {{"--list", "--device=1"}, kDevice},
      {{"--headless", "--yes", "--frobnicate"}, "unknown option --frobnicate"},
      {{"--headless", "--yes", "--serial"}, "--serial needs a value"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::filesystem::remove(tmp / "t.jsonl");
    std::vector<std::string> args{"--simulate", "--virtual-clock", "--transcript", tmp / "t.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunArgs(args, tmp / "t.jsonl");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.rfind("flushutil: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    // With --json a script still reads one object: the outcome and the same message.
    if (std::find(c.args.begin(), c.args.end(), "--json") == c.args.end()) {
      EXPECT_TRUE(o.out.empty()) << o.out;
    } else {
      const json doc = json::parse(o.out, nullptr, false);
      ASSERT_TRUE(doc.is_object()) << o.out;
      EXPECT_EQ(doc["status"], 2);
      EXPECT_EQ(doc["outcome"], "refused");
      EXPECT_NE(doc["message"].get<std::string>().find(c.named), std::string::npos) << o.out;
    }
    // Refused before the transcript was opened, and so before the USB link was started.
    EXPECT_FALSE(std::filesystem::exists(tmp / "t.jsonl"));
  }
}

}  // namespace
}  // namespace e2e
