// Unattended runs through the real program: choosing the printer and the file, the --yes
// version policy, the exit event's outcome, and the JSON outputs.
#include <gtest/gtest.h>

#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

// Joins a scenario file's name to the folder that E2E_SCENARIOS names, for use in a --simulate=
// argument.
std::string Scenario(const char* name) { return std::string(E2E_SCENARIOS) + "/" + name; }

// Builds the file's bytes from the fields of `f` with mkrom and writes them to `path`. ASSERT_TRUE
// in a helper returns only from the helper, so a failed build or write marks the test failed while
// the calling test keeps running.
void WriteFirmwareFile(const Firmware& f, const std::string& path) {
  std::string error;
  const auto bytes = mkrom::Build(f.Fields(), &error);
  ASSERT_TRUE(bytes && mkrom::WriteFile(path, *bytes, &error)) << error;
}

// Runs with the two-printer scenario, where more than one printer is connected. A --serial or
// --device filter must leave exactly one printer, and only that printer may receive data.
TEST(Choosing, SerialAndDeviceNameOnePrinter) {
  struct Case {
    std::vector<std::string> filter;
    int status;
    int receiving;  // the printer that receives data, -1 none
  } cases[] = {
      {{}, 1, -1},  // two printers: more than one printer
      {{"--serial", "CD34"}, 0, 1},
      {{"--serial", "AB12"}, 0, 0},
      {{"--device", "001:003"}, 0, 1},
      {{"--device", "1:2"}, 0, 0},
      {{"--serial", "ZZ99"}, 1, -1},  // matches none: no printer
      {{"--device", "001:009"}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.empty() ? "none" : c.filter[1]);
    TempFolder tmp;
    // A one-byte file named flushutil, passed as --bundle, with the firmware file update.dat
    // written beside it.
    tmp.Write("flushutil", {0});
    WriteFirmwareFile(Firmware{}, tmp / "update.dat");
    std::vector<std::string> args{"--bundle", tmp / "flushutil", "--headless", "--yes",
                                  "--virtual-clock", "--transcript", tmp / "t.jsonl",
                                  "--simulate=" + Scenario("two_printers.json")};
    // The filter arguments go after the fixed ones, so each case differs only in how it chooses
    // the printer.
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const Outcome o = RunArgs(args, tmp / "t.jsonl");
    EXPECT_EQ(o.status, c.status) << o.err;
    // Checks both printers: received > 0 must hold only for the one at index `receiving`. For
    // example, "--device 1:2" chooses printer 0, which the list shows as "001:002", so the bus and
    // address match without leading zeros. In the failing cases, receiving is -1, so neither
    // printer may have received anything.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(o.Printer(std::size_t(i))["received"].get<std::size_t>() > 0, i == c.receiving) << i;
  }
}

// Each case names the firmware in a different way. The chosen firmware (version 2.00, 5000 bytes)
// always sits among or beside default files, so a run that picks the wrong file shows up in the
// byte count the printer received.
TEST(Choosing, FirmwareAndBundleFolderAndALongProgramName) {
  TempFolder tmp;
  Firmware chosen;
  chosen.version = "2.00";
  chosen.dataSize = 5000;
  WriteFirmwareFile(Firmware{}, tmp / "a.dat");
  WriteFirmwareFile(chosen, tmp / "m.dat");
  WriteFirmwareFile(Firmware{}, tmp / "z.dat");
  tmp.Write("fw/update.dat", {});
  WriteFirmwareFile(chosen, tmp / "fw/update.dat");
  // A program name of 70 'p' bytes. Its folder also holds the chosen file as update.dat, which
  // --bundle must find beside it.
  const std::string longName = std::string(70, 'p');
  tmp.Write("long/" + longName, {0});
  WriteFirmwareFile(chosen, tmp / "long/update.dat");
  // Named as a desktop's file service or a download names it: any name, any length, beside
  // other firmware files.
  WriteFirmwareFile(chosen, tmp / "m.bin");
  // The file's own name is 90 + 4 = 94 bytes; with the "dl/" folder in front, the path is 97
  // bytes.
  const std::string longFile = "dl/" + std::string(90, 'f') + ".dat";
  tmp.Write(longFile, {});
  WriteFirmwareFile(chosen, tmp / longFile);
  // A default firmware.dat in the same folder, so the case shows that the named file is sent, not
  // its neighbour.
  WriteFirmwareFile(Firmware{}, tmp / "dl/firmware.dat");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"--firmware among others", {"--firmware", tmp / "m.dat"}, 0},
      {"--bundle FOLDER/", {"--bundle", tmp / "fw/"}, 0},
      {"a 70-byte program name", {"--bundle", tmp / ("long/" + longName)}, 0},
      {"--firmware not .dat", {"--firmware", tmp / "m.bin"}, 0},
      {"a bare FILE not .dat", {tmp / "m.bin"}, 0},
      {"a bare FILE of 94 bytes beside one named as shown", {tmp / longFile}, 0},
      {"a bare FILE that does not exist", {tmp / "gone.bin"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bare --simulate with no scenario uses the default simulated printer. No --bundle is given
    // here, so the firmware comes only from the case's arguments.
    std::vector<std::string> args{"--headless", "--yes", "--virtual-clock", "--simulate",
                                  "--transcript", tmp / "t.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunArgs(args, c.status == 2 ? "" : tmp / "t.jsonl");
    EXPECT_EQ(o.status, c.status) << o.err;
    // A run that fails still writes an exit event to the transcript, and its outcome is "failed".
    if (c.status == 1) {
      EXPECT_EQ(o.Exit()["outcome"], "failed");
    }
    if (c.status != 0) continue;
    EXPECT_EQ(o.Exit()["outcome"], "updated");
    // Only successful runs reach this check: the printer must have received the chosen file's 5000
    // bytes.
    EXPECT_EQ(o.Printer(0)["received"], chosen.dataSize);
  }
}

// With --yes, a strictly newer file is installed, and anything else exits 3 as "skipped".
// --allow-reinstall admits only an equal version, and --allow-older admits an older one. Numeric
// parts compare as numbers (1.9 < 1.10); the other cases, such as 1.0a against 1.0b, are compared
// byte by byte.
TEST(Policy, YesConfirmsOnlyANewerVersionUnlessAllowed) {
  struct Case {
    const char* printer;  // the printer's version (scenario)
    const char* file;
    std::vector<std::string> allow;
    int status;
    const char* outcome;
  } cases[] = {
      {"1.00", "1.10", {}, 0, "updated"},
      {"1.9", "1.10", {}, 0, "updated"},  // as numbers: 10 > 9
      {"1.10", "1.10", {}, 3, "skipped"},
      {"1.10", "1.10", {"--allow-reinstall"}, 0, "updated"},
      {"1.20", "1.10", {}, 3, "skipped"},
      {"1.20", "1.10", {"--allow-reinstall"}, 3, "skipped"},
      {"1.20", "1.10", {"--allow-older"}, 0, "updated"},
      {"1.0b", "1.0a", {}, 3, "skipped"},  // not numbers: byte by byte
      {"1.0a", "1.0b", {}, 0, "updated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " -> " + c.file);
    TempFolder tmp;
    tmp.Write("flushutil", {0});
    Firmware f;
    f.version = c.file;
    f.dataSize = 3000;
    WriteFirmwareFile(f, tmp / "update.dat");
    // A one-printer scenario written inline, with serial AB12 and the case's printer version.
    const std::string scenario = std::string(R"({"printers":[{"serial":"AB12","version":")") +
                                 c.printer + R"("}]})";
    tmp.Write("s.json", std::vector<std::uint8_t>(scenario.begin(), scenario.end()));
    std::vector<std::string> args{"--bundle", tmp / "flushutil", "--headless", "--yes", "--json",
                                  "--virtual-clock", "--transcript", tmp / "t.jsonl",
                                  "--simulate=" + tmp / "s.json"};
    args.insert(args.end(), c.allow.begin(), c.allow.end());
    const Outcome o = RunArgs(args, tmp / "t.jsonl");
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.Exit()["outcome"], c.outcome);
    // No case ends with the printer in update mode, neither an update that finished nor a skip.
    EXPECT_EQ(o.Exit()["updateMode"], false);
    // A skipped run must not write anything to the printer.
    if (c.status == 3) {
      EXPECT_TRUE(o.Usb("write").empty());
    }
    // The non-throwing parse returns a discarded value on bad input, so the is_object check below
    // catches output that is not JSON.
    const json out = json::parse(o.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << o.out;
    EXPECT_EQ(out["status"], c.status);
    EXPECT_EQ(out["outcome"], c.outcome);
    EXPECT_EQ(out["printerVersion"], c.printer);
    EXPECT_EQ(out["fileVersion"], c.file);
    EXPECT_EQ(out["serial"], "AB12");
  }
}

// Exit status 4 means the user quit and 1 means a failure. updateMode tells whether the mode shift
// had been sent. Once it has been sent, stderr must say to run the program again.
TEST(Outcome, QuitBeforeAndAfterTheModeShiftAndFailures) {
  struct Case {
    const char* what;
    const char* scenario;
    const char* script;
    int status;
    const char* outcome;
    bool updateMode;
  } cases[] = {
      {"quit at READY", "healthy.json", "close\n", 4, "quit", false},
      {"failure before the mode shift", "no_printer.json", "", 1, "failed", false},
      // The mode shift was sent; the printer may still switch.
      {"failure waiting for update mode", "stays_normal.json", "", 1, "failed", true},
      {"failure after the mode shift", "unplugged_mid_transfer.json", "", 1, "failed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation how;
    how.scenario = c.scenario;
    how.script = c.script;
    // A case with a script answers the dialogs from that script. A case without one confirms with
    // --yes, so "close\n" quits at READY before anything is written.
    how.yes = std::string(c.script).empty();
    const Outcome o = RunProgram(how);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.Exit()["outcome"], c.outcome);
    EXPECT_EQ(o.Exit()["updateMode"], c.updateMode);
    // The hint must appear exactly when updateMode is true, and never after a failure before the
    // mode shift.
    EXPECT_EQ(o.err.find("next step: run flushutil again to finish the update") != std::string::npos,
              c.updateMode)
        << o.err;
  }
}

// --info reads a firmware file without a printer. A well-formed file prints its fields as JSON or
// text. A malformed one fails with status 1, prints nothing on stdout and puts an alert on stderr.
TEST(Info, PrintsTheFileOrItsAlert) {
  TempFolder tmp;
  Firmware f;
  f.dataSize = 4096;
  WriteFirmwareFile(f, tmp / "good.dat");
  // A file of 100 bytes, each of value 7, which is not a firmware file.
  tmp.Write("bad.dat", std::vector<std::uint8_t>(100, 7));
  const Outcome good = RunArgs({"--info", "--json", "--firmware", tmp / "good.dat"}, "");
  EXPECT_EQ(good.status, 0) << good.err;
  const json doc = json::parse(good.out, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << good.out;
  EXPECT_EQ(doc["version"], "1.10");
  EXPECT_EQ(doc["productId"], 0x0107);
  EXPECT_EQ(doc["dataSize"], 4096);
  EXPECT_EQ(doc["models"], json({"Model A1", "Model A2"}));
  // The digest covers the data mkrom generates for 4096 bytes, which is the payload the file
  // carries.
  EXPECT_EQ(doc["sha256"], Sha256(mkrom::PatternData(4096)));
  const Outcome text = RunArgs({"--info", "--firmware", tmp / "good.dat"}, "");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("version:    1.10"), std::string::npos) << text.out;
  for (bool asJson : {false, true}) {
    std::vector<std::string> args{"--info", "--firmware", tmp / "bad.dat"};
    if (asJson) args.push_back("--json");
    const Outcome bad = RunArgs(args, "");
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.out.empty());
    // rfind with position 0 matches only at the start, so this checks that stderr begins with
    // "flushutil: ".
    EXPECT_EQ(bad.err.rfind("flushutil: ", 0), 0u) << bad.err;
  }
}

// --list reports every simulated printer with its bus:address device, its serial, whether the
// firmware fits it and whether the versions differ. With --serial, the text list names only the
// printer that was asked for.
TEST(List, JsonNamesEachPrinterAndItsMatch) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  WriteFirmwareFile(Firmware{}, tmp / "update.dat");
  const Outcome o = RunArgs({"--list", "--json", "--bundle", tmp / "flushutil", "--virtual-clock",
                             "--simulate=" + Scenario("two_printers.json")},
                            "");
  EXPECT_EQ(o.status, 0) << o.err;
  const json doc = json::parse(o.out, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << o.out;
  EXPECT_EQ(doc["firmware"]["version"], "1.10");
  ASSERT_EQ(doc["printers"].size(), 2u);
  EXPECT_EQ(doc["printers"][0]["device"], "001:002");
  EXPECT_EQ(doc["printers"][1]["device"], "001:003");
  EXPECT_EQ(doc["printers"][1]["serial"], "CD34");
  EXPECT_EQ(doc["printers"][0]["matches"], true);
  EXPECT_EQ(doc["printers"][0]["versionDiffers"], true);
  const Outcome one = RunArgs({"--list", "--serial", "CD34", "--bundle", tmp / "flushutil",
                               "--virtual-clock", "--simulate=" + Scenario("two_printers.json")},
                              "");
  // The text form prints the bus and address zero-padded to three digits, with the serial in
  // quotes.
  EXPECT_NE(one.out.find("bus=001 address=003 serial=\"CD34\""), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("AB12"), std::string::npos) << one.out;
}

}  // namespace
}  // namespace e2e
