// Updates that fail or are given up, through the real program: the alert that shows, the
// state the dialog returns to, and what the printer and the port are left with.

#include <gtest/gtest.h>

#include "core/check_error.h"
#include "core/result_codes.h"
#include "platform/pacing.h"
#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

constexpr int kReadyMarker = 4;  // active while the dialog is back at its start

// The device opens and closes of the port, with their ticks.
std::vector<std::uint32_t> DeviceTicks(const Outcome& o, const std::string& op) {
  std::vector<std::uint32_t> ticks;
  for (const auto& e : o.Usb(op))
    if (e["object"] == "device") ticks.push_back(e["tick"].get<std::uint32_t>());
  return ticks;
}

// The run showed exactly one stop alert, the one of `code`, and exited with 1.
void ExpectStopAlert(const Outcome& o, UInt32 code) {
  EXPECT_EQ(o.status, 1) << o.err;
  const ErrorAlert expected = ErrorAlertOf(code);
  std::vector<json> stops;
  for (const auto& a : o.Alerts())
    if (a["type"] == "stop") stops.push_back(a);
  ASSERT_EQ(stops.size(), 1u) << o.out;
  EXPECT_EQ(stops[0]["list"], expected.list);
  EXPECT_EQ(stops[0]["index"], expected.index);
  ASSERT_FALSE(o.events.empty());
  EXPECT_EQ(o.Exit()["event"], "exit");
  EXPECT_EQ(o.Exit()["status"], 1);
}

// The dialog went back to READY after the alert.
void ExpectBackAtReady(const Outcome& o) {
  const std::uint32_t alertTick = o.Alerts().back()["tick"];
  const auto ready = o.ActiveTicks(kReadyMarker, true);
  ASSERT_FALSE(ready.empty());
  EXPECT_GE(ready.back(), alertTick);
}

TEST(WaitForUpdateMode, APrinterThatNeverAnswersFailsAtTheThirdPoll) {
  Invocation how;
  how.scenario = "gone_after_mode_shift.json";
  const Outcome o = RunProgram(how);
  ExpectStopAlert(o, kErrPrinterMode);
  ExpectBackAtReady(o);
  // Gone from the bus, the printer sees no poll: only identification and mode shift.
  EXPECT_TRUE(TrafficMatches(o.Traffic(), "D I Q i d D I Q W83 W35 i d")) << o.Traffic();
  // Polls at the first delay and two intervals after it, each strictly longer than its
  // constant: the third shows the alert.
  const auto closes = DeviceTicks(o, "close");
  ASSERT_EQ(closes.size(), 2u);
  const std::uint32_t waited = o.Alerts().back()["tick"].get<std::uint32_t>() - closes[1];
  EXPECT_GT(waited, 1200u + 2 * 240u);
  EXPECT_LE(waited, 1200u + 2 * 240u + 3 * (plat::pacing::kIdleTicks + 1));
  EXPECT_EQ(o.Printer(0)["received"], 0);
}

TEST(WaitForUpdateMode, APrinterThatStaysInNormalModeTimesOut) {
  Invocation how;
  how.scenario = "stays_normal.json";
  const Outcome o = RunProgram(how);
  ExpectStopAlert(o, kErrPrinterMode);
  ExpectBackAtReady(o);
  const auto opens = DeviceTicks(o, "open");
  ASSERT_GE(opens.size(), 4u);
  // Polls (from the third open on) come every 240 ticks and more, each at the first null
  // event past its interval.
  for (std::size_t i = 3; i < opens.size(); ++i) {
    EXPECT_GT(opens[i] - opens[i - 1], 240u);
    EXPECT_LE(opens[i] - opens[i - 1], 240u + plat::pacing::kIdleTicks);
  }
  // The time-out falls at the first poll more than 5400 ticks after the first answer.
  const std::uint32_t waited = o.Alerts().back()["tick"].get<std::uint32_t>() - opens[2];
  EXPECT_GT(waited, 5400u);
  EXPECT_LE(waited, 5400u + 243u);
  EXPECT_EQ(opens.back(), o.Alerts().back()["tick"].get<std::uint32_t>());
  EXPECT_EQ(o.Usb("write").size(), 2u);  // the command blocks, nothing more
  EXPECT_EQ(o.Printer(0)["status"], "10");
}

TEST(UpdateFailure, EndsTheRunWithItsAlertAndReleasesThePort) {
  constexpr const char* kConfirmAfterAWhile =
      "click 3\nwait active 2\nwait 120\nclick 2\n";
  constexpr const char* kReplaceFirmwareThenConfirm =
      "click 3\nwait active 2\nrename other.dat.new update.dat\nclick 2\n";
  struct Case {
    const char* what;
    const char* scenario;
    const char* script;
    bool replaceFirmware;
    UInt32 code;
    std::size_t received;       // firmware bytes the printer got
    const char* traffic;        // the link traffic, or how it ends
  } cases[] = {
      {"status 90 after chunk 2", "status_90_after_chunk_2.json", "", false, kErrTransfer, 2 * 32768,
       "... D I W32768 Q W32768 Q i d"},
      {"unplugged mid-transfer", "unplugged_mid_transfer.json", "", false, kErrTransfer, 50000,
       "... D I W32768 Q W32768! i d"},
      {"a second printer plugged in before the confirmation", "second_printer_plugged_in.json",
       kConfirmAfterAWhile, false, kErrManyPrinters, 0, "D I Q i d"},
      {"the firmware file replaced by one of another size", "healthy.json",
       kReplaceFirmwareThenConfirm, true, kErrRomFileData, 0, "... W83 W35 i d (D I Q i d)+ D I i d"},
      {"a printer that never answers again after the transfer", "silent_rewrite_forever.json", "", false,
       kErrRewrite, 126976, "... W28672 Q (Q!)+ i d"},
      {"a printer that reports 90 after a silent rewrite", "silent_rewrite_then_90.json", "", false,
       kErrRewrite, 126976, "... W28672 Q (Q!)+ (Q)+ i d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation how;
    how.scenario = c.scenario;
    how.script = c.script;
    if (c.replaceFirmware) {
      how.replacement = how.firmware;
      how.replacement->dataSize += 1;
    }
    const Outcome o = RunProgram(how);
    ExpectStopAlert(o, c.code);
    EXPECT_TRUE(TrafficMatches(o.Traffic(), c.traffic)) << o.Traffic();
    EXPECT_EQ(o.Printer(0)["received"], c.received);
    EXPECT_EQ(o.Printer(0)["sha256"], Sha256(mkrom::PatternData(c.received)));
    // Nothing moves on the link after the alert, and the port was closed before it.
    const std::uint32_t alertTick = o.Alerts().back()["tick"];
    for (const auto& e : o.Usb()) EXPECT_LE(e["tick"].get<std::uint32_t>(), alertTick) << e.dump();
    EXPECT_EQ(DeviceTicks(o, "open").size(), DeviceTicks(o, "close").size());
  }
}

TEST(RewriteWait, ASilentPrinterIsJudgedOnceTheLimitHasPassed) {
  // The printer answers nothing while it rewrites (56 s); the wait's limit is 60 s after
  // it started, and the status read after it decides.
  struct Case {
    const char* scenario;
    int status;
  } cases[] = {{"silent_rewrite_then_C0.json", 0}, {"silent_rewrite_then_80.json", 0},
               {"silent_rewrite_then_10.json", 0}, {"silent_rewrite_then_90.json", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Invocation how;
    how.scenario = c.scenario;
    const Outcome o = RunProgram(how);
    EXPECT_EQ(o.status, c.status);
    ASSERT_FALSE(o.Alerts().empty());
    EXPECT_EQ(o.Alerts().back()["type"], c.status == 0 ? "note" : "stop");
    const auto controls = o.Usb("control");
    ASSERT_GE(controls.size(), 2u);
    // Within the limit every read failed; the first answered one comes after it (the
    // wait starts more than 60 ticks after the last write) and ends the wait at once.
    const std::uint32_t lastWrite = o.Usb("write").back()["tick"];
    std::optional<std::uint32_t> firstAnswered;
    std::size_t failed = 0;
    for (const auto& q : controls) {
      const std::uint32_t tick = q["tick"];
      if (tick <= lastWrite + 1) continue;  // the read after the last chunk
      if (q["status"] != 0) {
        EXPECT_FALSE(firstAnswered) << q.dump();
        ++failed;
      } else if (!firstAnswered) {
        firstAnswered = tick;
      }
    }
    EXPECT_GT(failed, 0u);
    ASSERT_TRUE(firstAnswered);
    EXPECT_GT(*firstAnswered - lastWrite, 61u + 3600u);
    // The thread's turn after that read, then FLUSH_ROM's at the next null event.
    EXPECT_LE(o.Usb("close").back()["tick"].get<std::uint32_t>() - *firstAnswered,
              2 * plat::pacing::kIdleTicks);
    EXPECT_EQ(o.BarValues(20).back(), 100);
  }
}

TEST(RewriteWait, APrinterAnswering80IsWaitedForHalfAnHourThenFails) {
  // "80" is update mode: the printer may still be rewriting. It is waited for up to half an
  // hour from the start of the wait; past that the rewrite has failed, and the printer may
  // still be waiting in update mode.
  constexpr std::uint32_t kHalfHour = 60u * 60 * 30;
  struct Case {
    const char* what;
    std::string scenarioText;  // empty: rewriting_forever.json
    int status;
    const char* outcome;
    bool updateMode;
    std::uint32_t least, most;  // ticks from the last write to the port's last close
  } cases[] = {
      {"80 past the limit", "", 1, "failed", true, kHalfHour, kHalfHour + 120},
      // 29 minutes of "80", then "C0": confirmed before the limit.
      {"C0 after 29 minutes of 80", R"({"printers": [{"serial": "AB12", "rewriteMs": 1740000}]})", 0,
       "updated", false, 60u * 60 * 29, 60u * 60 * 29 + 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation how;
    how.scenario = "rewriting_forever.json";
    how.scenarioText = c.scenarioText;
    const Outcome o = RunProgram(how);
    if (c.status == 1) {
      ExpectStopAlert(o, kErrRewrite);
      // The alert's text is also the first line on stderr.
      ASSERT_FALSE(o.Alerts().empty());
      const std::string line = "flushutil: " + o.Alerts().back()["text"].get<std::string>() + "\n";
      EXPECT_EQ(ProgramLines(o.err).substr(0, line.size()), line);
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      ASSERT_FALSE(o.Alerts().empty());
      EXPECT_EQ(o.Alerts().back()["type"], "note");
    }
    EXPECT_EQ(o.Exit()["outcome"], c.outcome);
    EXPECT_EQ(o.Exit()["updateMode"], c.updateMode);
    // The printer took all of the data and was asked until the end.
    EXPECT_EQ(o.Printer(0)["received"], how.firmware.dataSize);
    EXPECT_EQ(o.Printer(0)["status"], c.status == 1 ? "80" : "C0");
    const auto writes = o.Usb("write"), closes = o.Usb("close");
    ASSERT_FALSE(writes.empty());
    ASSERT_FALSE(closes.empty());
    const std::uint32_t took = closes.back()["tick"].get<std::uint32_t>() - writes.back()["tick"].get<std::uint32_t>();
    EXPECT_GT(took, c.least);
    EXPECT_LE(took, c.most);
    // Nothing after the last close: the port is released once.
    EXPECT_EQ(Token(o.Usb().back()), "d");
    ExpectEveryOpenClosed(o);
    const bool told = o.err.find("flushutil: next step: run flushutil again") != std::string::npos;
    EXPECT_EQ(told, c.updateMode) << o.err;
  }
}

// The stop alert's line on stderr is followed by what the platform knows of its cause: the
// errno of the firmware file's folder or file, or the USB failure; and by the next step that
// fits it (finishing the update first when the printer may be waiting in update mode).
TEST(StopAlertOnStderr, IsFollowedByItsCauseAndNextStep) {
  TempFolder tmp;
  tmp.Write("plain", {1, 2, 3});
  tmp.MakeFolder("folder.dat");
  tmp.MakeFolder("empty");
  const std::string fileStep =
      "use the firmware file made for this printer: keep it beside the program, or name it with "
      "--firmware FILE (flushutil --info FILE checks it)";
  struct Case {
    const char* what;
    std::string firmware;  // --firmware; empty: the firmware file beside the program
    const char* scenario;
    std::string cause;     // the cause line, after "flushutil: cause: "; empty: none
    std::string nextStep;  // the next step line, after "flushutil: next step: "
  } cases[] = {
      {"a missing file", tmp / "empty/update.dat", "healthy.json",
       "cannot open " + tmp / "empty/update.dat" + ": No such file or directory (ENOENT)", fileStep},
      {"a missing folder", tmp / "none/update.dat", "healthy.json",
       "cannot read the folder " + tmp / "none" + ": No such file or directory (ENOENT)", fileStep},
      {"a folder that is a file", tmp / "plain/update.dat", "healthy.json",
       "cannot read the folder " + tmp / "plain" + ": Not a directory (ENOTDIR)", fileStep},
      {"a folder by the firmware file's name", tmp / "folder.dat", "healthy.json",
       tmp / "folder.dat" + " is not a regular file", fileStep},
      {"a printer unplugged during the transfer", "", "unplugged_mid_transfer.json",
       "the printer was unplugged or switched off",
       "run flushutil again to finish the update (a printer left in update mode is updated "
       "without the mode shift); first, plug the printer in again, turn it on, then run flushutil "
       "again"},
      {"two printers", "", "two_printers.json",
       "more than one printer of this family is connected: AB12 (001:002), CD34 (001:003)",
       "choose one with --serial SERIAL or --device BUS:ADDR (flushutil --list shows them)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"--headless", "--yes", "--virtual-clock", "--transcript", tmp / "t.jsonl",
                                  "--simulate=" + std::string(E2E_SCENARIOS) + "/" + c.scenario};
    if (!c.firmware.empty()) args.insert(args.end(), {"--firmware", c.firmware});
    const Outcome o = RunArgs(args, tmp / "t.jsonl");
    EXPECT_EQ(o.status, 1) << o.err;
    std::string stop;
    for (const auto& a : o.Alerts())
      if (a["type"] == "stop") stop = a["text"];
    ASSERT_FALSE(stop.empty());
    std::string expected = "flushutil: " + stop + "\n";
    if (!c.cause.empty()) expected += "flushutil: cause: " + c.cause + "\n";
    expected += "flushutil: next step: " + c.nextStep + "\n";
    EXPECT_EQ(ProgramLines(o.err), expected);
    // --info reads the same file and tells the same.
    if (c.firmware.empty()) continue;
    const Outcome info = RunArgs({"--info", "--firmware", c.firmware}, "");
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(ProgramLines(info.err), expected);
  }
}

TEST(QuitDuringTransfer, ReleasesThePortAndSendsNothingMore) {
  // A slow link: one chunk a second, ten chunks. The user closes the window mid-transfer
  // and confirms the quit.
  Invocation how;
  how.scenario = "slow_link.json";
  how.firmware.dataSize = 10 * 32768;
  how.script = "click 3\nwait active 2\nclick 2\nwait 1500\nclose\nalert ok\n";
  how.yes = false;
  const Outcome o = RunProgram(how);
  EXPECT_EQ(o.status, 4) << o.err;  // quit before the update finished
  const auto alerts = o.Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["type"], "note");
  EXPECT_EQ(alerts[0]["answer"], 1);
  const std::uint32_t quitTick = alerts[0]["tick"];
  const auto writes = o.FirmwareWrites();
  ASSERT_FALSE(writes.empty());
  for (const auto& w : writes) EXPECT_LE(w["tick"].get<std::uint32_t>(), quitTick);
  const std::uint64_t received = o.Printer(0)["received"];
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, how.firmware.dataSize);
  EXPECT_EQ(received % 32768, 0u);
  // The port, open for the transfer, is closed after the quit and before the exit.
  EXPECT_TRUE(TrafficMatches(o.Traffic(), "... W32768 Q i d")) << o.Traffic();
  EXPECT_GE(o.Usb().back()["tick"].get<std::uint32_t>(), quitTick);
  EXPECT_EQ(DeviceTicks(o, "open").size(), DeviceTicks(o, "close").size());
  EXPECT_EQ(o.Exit()["status"], 4);
  EXPECT_EQ(o.Exit()["outcome"], "quit");
}

}  // namespace
}  // namespace e2e
