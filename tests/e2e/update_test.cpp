// Whole updates that succeed, through the real program: what crosses the link, what the
// printer received, what the progress bars showed and how the wait for the rewrite ended.
#include <fstream>

#include <gtest/gtest.h>

#include "platform/pacing.h"
#include "sim/printer.h"
#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

constexpr int kTransferBar = 18;
constexpr int kRewriteBar = 20;
constexpr std::int16_t kCompletionList = -1000;  // the completion note: list -1000, entry 20
constexpr std::int16_t kCompletionIndex = 20;

// The link traffic of a whole successful update: identification; the mode shift, with the
// two command blocks unless the printer already was in update mode; the polls, the last
// of which finds update mode; the transfer over a port that stays open; the rewrite wait's
// device-ID reads and the last one, after which the port is closed.
std::string SuccessTraffic(bool blocks, std::size_t dataSize) {
  return "D I Q i d D I Q " + std::string(blocks ? "W83 W35 " : "") + "i d (D I Q i d)+ D I " +
         ChunkTraffic(dataSize) + "(Q)* Q i d";
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t n) {
  return {data.begin() + std::ptrdiff_t(from), data.begin() + std::ptrdiff_t(from + n)};
}

// Checks what a successful update leaves: exit 0, only the completion note, and a printer
// that received exactly `data`, chunk by chunk, after the command blocks when it started in
// normal mode.
void ExpectUpdated(const Outcome& o, const std::vector<std::uint8_t>& data, bool blocks) {
  EXPECT_EQ(o.status, 0) << o.err;
  const auto alerts = o.Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["type"], "note");
  EXPECT_EQ(alerts[0]["list"], kCompletionList);
  EXPECT_EQ(alerts[0]["index"], kCompletionIndex);
  EXPECT_TRUE(TrafficMatches(o.Traffic(), SuccessTraffic(blocks, data.size()))) << o.Traffic();
  const auto writes = o.Usb("write");
  const auto firmware = o.FirmwareWrites();
  ASSERT_EQ(writes.size() - firmware.size(), blocks ? 2u : 0u);
  if (blocks) {
    EXPECT_EQ(writes[0]["sha256"], Sha256(sim::CommandBlock1()));
    EXPECT_EQ(writes[1]["sha256"], Sha256(sim::CommandBlock2()));
  }
  std::size_t sent = 0;
  for (const auto& w : firmware) {
    const std::size_t n = w["length"].get<std::size_t>();
    ASSERT_LE(sent + n, data.size());
    EXPECT_EQ(w["sha256"], Sha256(Slice(data, sent, n))) << "at byte " << sent;
    EXPECT_EQ(w["transferred"], n);
    sent += n;
  }
  EXPECT_EQ(sent, data.size());
  EXPECT_EQ(o.Printer(0)["received"], data.size());
  EXPECT_EQ(o.Printer(0)["sha256"], Sha256(data));
  EXPECT_FALSE(o.ActiveTicks(6, true).empty()) << "the finished marker never became active";
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TrafficPattern, MatchesTheWholeConversationOrItsEnd) {
  struct Case {
    const char* traffic;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"D I Q i d", "D I Q i d", true},
      {"D I Q i d", "D I Q i", false},
      {"D I Q i d D I Q i d", "(D I Q i d)+", true},
      {"D I Q i d D I Q", "(D I Q i d)+", false},
      {"D I W83 W35 i d", "D I (W83 W35)? i d", true},
      {"D I i d", "D I (W83 W35)? i d", true},
      {"D I W83 i d", "D I (W83 W35)? i d", false},
      {"W1 Q Q! Q! Q i d", "... W1 Q (Q!)+ (Q)+ i d", true},
      {"W1 Q Q Q! i d", "... W1 Q (Q!)+ (Q)+ i d", false},
      {"Q Q Q", "(Q)* Q", true},
      {"", "(Q)*", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrafficMatches(c.traffic, c.pattern), c.matches) << c.traffic << " ~ " << c.pattern;
}

TEST(WholeUpdate, SampleFirmwareReachesThePrinterByteForByte) {
  // The program as built, with the sample beside it and the default simulated printer.
  TempFolder tmp;
  const Outcome o = RunArgs({"--simulate", "--headless", "--yes", "--virtual-clock", "--transcript",
                             tmp / "run.jsonl"},
                            tmp / "run.jsonl");
  const std::string binary = FLUSHUTIL_BINARY;
  const auto file = ReadFile(binary.substr(0, binary.rfind('/')) + "/update.dat");
  ASSERT_GT(file.size(), 8u);
  const std::size_t header = file[4] | file[5] << 8 | file[6] << 16 | std::size_t(file[7]) << 24;
  ASSERT_LT(header, file.size());
  ExpectUpdated(o, Slice(file, header, file.size() - header), true);
  // Readable progress on the terminal.
  EXPECT_NE(o.out.find("transfer: 100%"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("rewrite: 100%"), std::string::npos) << o.out;
}

TEST(WholeUpdate, SendsEveryDataSizeWholeAndShowsItsProgress) {
  struct Case {
    const char* what;
    const char* scenario;
    std::vector<std::string> names;
    std::size_t dataSize;
    bool blocks;             // the printer starts in normal mode
    std::vector<int> bar;    // the transfer bar's values after it was first shown at 0
  } cases[] = {
      {"short data", "healthy.json", {"Model A1"}, 1000, true, {100}},
      {"a short last chunk", "healthy.json", {"Model A1"}, 126976, true, {26, 52, 78, 100}},
      // The last full chunk does not end the transfer: an empty read does, and the bar
      // stays at the share sent before that chunk.
      {"an exact multiple of the chunk", "healthy.json", {"Model A1"}, 327680, true,
       {10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"a printer already in update mode", "in_update_mode.json", {"Model A1"}, 100000, false,
       {33, 66, 99, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation how;
    how.scenario = c.scenario;
    how.firmware.names = c.names;
    how.firmware.dataSize = c.dataSize;
    const Outcome o = RunProgram(how);
    ExpectUpdated(o, mkrom::PatternData(c.dataSize), c.blocks);
    EXPECT_EQ(o.BarValues(kTransferBar), c.bar);
  }
}

// A file without data leaves the printer in update mode ("80"): it is waited for half an
// hour from the start of the rewrite wait, and then the rewrite has failed.
TEST(WholeUpdate, NoDataLeavesThePrinterInUpdateModeAndFails) {
  Invocation how;
  how.scenario = "healthy.json";
  how.firmware.names = {"Model A1", "Model A2"};
  how.firmware.dataSize = 0;
  const Outcome o = RunProgram(how);
  EXPECT_EQ(o.status, 1);
  ASSERT_FALSE(o.Alerts().empty());
  EXPECT_EQ(o.Alerts().back()["list"], -2004);
  EXPECT_EQ(o.Alerts().back()["index"], 7);  // kErrRewrite
  EXPECT_EQ(o.Exit()["outcome"], "failed");
  EXPECT_EQ(o.Exit()["updateMode"], true);
  const std::uint32_t lastWrite = o.Usb("write").back()["tick"];
  EXPECT_GT(o.Alerts().back()["tick"].get<std::uint32_t>(), lastWrite + 60u * 1800);
  EXPECT_NE(o.err.find("run flushutil again"), std::string::npos) << o.err;
}

TEST(WholeUpdate, PollsForUpdateModeAfterItsDelay) {
  // After the mode shift the first poll waits 1200 ticks; a printer that already was in
  // update mode is polled at the next null event. Idle null events come kIdleTicks apart.
  constexpr std::uint32_t idle = plat::pacing::kIdleTicks;
  struct Case {
    const char* scenario;
    std::uint32_t least, most;  // ticks from the mode shift's close to the first poll
  } cases[] = {{"healthy.json", 1201, 1202 + idle}, {"in_update_mode.json", 1, 1 + idle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Invocation how;
    how.scenario = c.scenario;
    const Outcome o = RunProgram(how);
    ASSERT_EQ(o.status, 0);
    // Device closes: identification, mode shift; device opens: identification, mode
    // shift, first poll.
    const auto closes = o.Usb("close"), opens = o.Usb("open");
    std::vector<json> deviceCloses, deviceOpens;
    for (auto& e : closes) if (e["object"] == "device") deviceCloses.push_back(e);
    for (auto& e : opens) if (e["object"] == "device") deviceOpens.push_back(e);
    ASSERT_GE(deviceCloses.size(), 2u);
    ASSERT_GE(deviceOpens.size(), 3u);
    const std::uint32_t gap = deviceOpens[2]["tick"].get<std::uint32_t>() - deviceCloses[1]["tick"].get<std::uint32_t>();
    EXPECT_GE(gap, c.least);
    EXPECT_LE(gap, c.most);
  }
}

TEST(RewriteWait, EndsAsTheFlushTimeAndThePrinterAllow) {
  // E: the end of the last firmware write, when the printer starts rewriting. The healthy
  // printer answers "80" while it rewrites (30 s) and "C0" afterwards.
  struct Case {
    const char* what;
    const char* scenario;
    std::uint32_t flushTime;
    std::uint32_t endLeast, endMost;   // ticks from E to the port's last close
    int barLast;                       // the rewrite bar's last value
    std::optional<int> barBeforeLast;  // and the one before it, at most
    std::optional<int> barBeforeLastMin;
  } cases[] = {
      // A flush time of 0 gives an estimate that is not a number: the first pass ends it.
      {"flush time 0", "healthy.json", 0, 61, 66, 100, std::nullopt, std::nullopt},
      // The estimate passes 89 at 18 s; then the bar stands at 90 until "C0" at 30 s.
      {"flush time 20", "healthy.json", 20, 1800, 1804, 100, 90, 90},
      // "C0" at 30 s of an expected 120: the bar jumps from a quarter to full.
      {"flush time 120", "healthy.json", 120, 1800, 1804, 100, 25, 24},
      {"C0 on the first pass", "complete_at_once.json", 20, 61, 66, 100, std::nullopt, std::nullopt},
      // Normal mode after the rewrite is never "C0": the wait ends at its limit, 60 s
      // (twice the flush time, at least a minute) after it started, and counts as done;
      // the bar stood still at 90 while the printer answered.
      {"a printer that restarts in normal mode", "restarts_in_normal_mode.json", 20, 3660, 3668, 90, 89, 89},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation how;
    how.scenario = c.scenario;
    how.firmware.flushTime = c.flushTime;
    const Outcome o = RunProgram(how);
    ExpectUpdated(o, mkrom::PatternData(how.firmware.dataSize), true);
    const auto writes = o.Usb("write");
    const auto closes = o.Usb("close");
    ASSERT_FALSE(writes.empty());
    ASSERT_FALSE(closes.empty());
    const std::uint32_t took = closes.back()["tick"].get<std::uint32_t>() - writes.back()["tick"].get<std::uint32_t>();
    EXPECT_GE(took, c.endLeast);
    // The bounds are for null events a tick apart; each of the four tick comparisons on
    // the way (the step after the last write, the pause, the wait's end, the close) may be
    // seen up to one null event later.
    EXPECT_LE(took, c.endMost + 4 * (plat::pacing::kIdleTicks - 1));
    const auto bar = o.BarValues(kRewriteBar);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), c.barLast);
    if (c.barBeforeLast) {
      ASSERT_GE(bar.size(), 2u);
      EXPECT_LE(bar[bar.size() - 2], *c.barBeforeLast);
      EXPECT_GE(bar[bar.size() - 2], *c.barBeforeLastMin);
    } else {
      EXPECT_EQ(bar.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace e2e
