// Every fault kind of the simulated printer, starting at every phase of an update, run
// through the real program on the virtual clock. One table gives each row its expected
// outcome (the code of the failing step, or success); every row is judged by the same
// invariants:
//   - exit status 1 exactly when a stop alert was shown, and that alert is the one of the
//     expected code, followed on stderr by a next step (and the cause of a failure on the
//     link);
//   - every USB open (device and interface) is closed again;
//   - nothing crosses the link after the stop alert that ended the run;
//   - no bulk write before the dialog took the user's confirmation;
//   - on failure the printer holds a prefix of the data made of whole chunks (or the exact
//     partial an unplug allows); on success exactly the file's data (count and SHA-256).
//
// Adding a row: a fault kind goes into kKinds (its scenario fields), a phase into
// kPhases (the moment it starts); the expected code of each new pair goes into Expected().
// docs/scenario.md describes the fields.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/check_error.h"
#include "core/result_codes.h"
#include "tests/e2e/run.h"

namespace e2e {
namespace {

constexpr std::size_t kChunk = 32768;
constexpr std::size_t kDataSize = 126976;  // three whole chunks and a short one
constexpr int kUpdateButton = 2;

enum class Phase { Identification, ModeShift, WaitForUpdateMode, EarlyChunk, MiddleChunk, LastChunk, RewriteWait };
enum class Kind { Absent, Busy, Unplug, ControlFails, WriteStalls, WriteTimesOut, WriteRefused, BadDeviceId, Status90 };

struct PhaseRow {
  Phase phase;
  const char* name;
  const char* from;           // the moment the fault starts, as scenario text; empty: the start
  std::size_t unplugByte;     // the byte at which an unplug from this phase cuts a write
};

constexpr PhaseRow kPhases[] = {
    {Phase::Identification, "Identification", "", 0},
    {Phase::ModeShift, "ModeShift", R"("from": {"afterDeviceIdReads": 1}, )", 0},
    {Phase::WaitForUpdateMode, "WaitForUpdateMode", R"("from": {"at": "modeShift"}, )", 0},
    {Phase::EarlyChunk, "EarlyChunk", R"("from": {"afterDataBytes": 1}, )", 1},
    {Phase::MiddleChunk, "MiddleChunk", R"("from": {"afterDataBytes": 63488}, )", 63488},
    {Phase::LastChunk, "LastChunk", R"("from": {"afterDataBytes": 126975}, )", 126975},
    {Phase::RewriteWait, "RewriteWait", R"("from": {"at": "rewrite"}, )", 0},
};

struct KindRow {
  Kind kind;
  const char* name;
  const char* fields;  // the fault's own fields
};

constexpr KindRow kKinds[] = {
    {Kind::Absent, "Absent", R"("kind": "absent")"},
    {Kind::Busy, "Busy", R"("kind": "busy")"},
    {Kind::Unplug, "Unplug", R"("kind": "unplug")"},
    {Kind::ControlFails, "ControlFails", R"("kind": "control", "requests": "deviceId")"},
    {Kind::WriteStalls, "WriteStalls", R"("kind": "write", "write": "stall")"},
    {Kind::WriteTimesOut, "WriteTimesOut", R"("kind": "write", "write": "timeout")"},
    {Kind::WriteRefused, "WriteRefused", R"("kind": "write", "write": "refuse")"},
    // VER:1;STA:10 with no semicolon after the status.
    {Kind::BadDeviceId, "BadDeviceId", R"("kind": "deviceId", "hex": "000E 5645523A313B5354413A3130")"},
    {Kind::Status90, "Status90", R"("kind": "status", "status": "90")"},
};

// The code the failing step returns (0: the update succeeds), as the step functions
// route each failure.
UInt32 Expected(Kind k, Phase p) {
  const bool gone = k == Kind::Absent || k == Kind::Unplug;
  const bool write = k == Kind::WriteStalls || k == Kind::WriteTimesOut || k == Kind::WriteRefused;
  const bool unreadable = k == Kind::ControlFails || k == Kind::BadDeviceId;
  switch (p) {
    case Phase::Identification:  // step 0; a failed port open or a refused mode is 0x900B
    case Phase::ModeShift:       // the mode shift: the same, and the command blocks fail
      if (gone || unreadable) return kErrNoPrinter;
      return kErrPrinterMode;  // busy (the open fails), a failed command block, status 90
    case Phase::WaitForUpdateMode:
      // Polls that fail or never find update mode end in 0x900B; a write fault waits
      // for the first chunk.
      return write ? kErrTransfer : kErrPrinterMode;
    case Phase::EarlyChunk:
    case Phase::MiddleChunk:
      // The port is open already: another client cannot take it.
      return k == Kind::Busy ? 0u : UInt32(kErrTransfer);
    case Phase::LastChunk:
      // No write follows the last chunk.
      return k == Kind::Busy || write ? 0u : UInt32(kErrTransfer);
    case Phase::RewriteWait:
      return k == Kind::Busy || write ? 0u : UInt32(kErrRewrite);
  }
  return 0;
}

struct Row {
  KindRow kind;
  PhaseRow phase;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.kind.name << " from " << r.phase.name; }

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (const auto& k : kKinds)
    for (const auto& p : kPhases) rows.push_back({k, p});
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return std::string(info.param.kind.name) + "_" + info.param.phase.name;
}

class FaultMatrix : public ::testing::TestWithParam<Row> {};

TEST_P(FaultMatrix, HoldsEveryInvariant) {
  const Row& row = GetParam();
  const UInt32 code = Expected(row.kind.kind, row.phase.phase);
  Invocation how;
  how.firmware.dataSize = kDataSize;
  // The rewrite starts half a second after the last byte, so that the device-ID read
  // after the last chunk and the rewrite wait are phases of their own.
  how.scenarioText = std::string(R"({"printers": [{"serial": "AB12", "rewriteDelayMs": 500, "faults": [{)") +
                     row.phase.from + row.kind.fields + "}]}]}";
  const Outcome o = RunProgram(how);
  SCOPED_TRACE(how.scenarioText);
  ASSERT_FALSE(o.events.empty()) << o.err;
  ASSERT_EQ(o.Exit()["event"], "exit") << o.err;

  // Exit status 1 exactly when a stop alert was shown; it is the expected code's.
  std::vector<std::size_t> stops;
  for (std::size_t i = 0; i < o.events.size(); ++i)
    if (o.events[i].value("event", "") == "alert" && o.events[i].value("type", "") == "stop") stops.push_back(i);
  EXPECT_EQ(o.status, stops.empty() ? 0 : 1) << o.err;
  EXPECT_EQ(o.Exit()["status"], o.status);
  if (code == 0) {
    EXPECT_TRUE(stops.empty()) << o.events[stops.front()].dump();
  } else {
    ASSERT_EQ(stops.size(), 1u);
    const ErrorAlert alert = ErrorAlertOf(code);
    EXPECT_EQ(o.events[stops[0]]["list"], alert.list) << o.events[stops[0]].dump();
    EXPECT_EQ(o.events[stops[0]]["index"], alert.index) << o.events[stops[0]].dump();
    // stderr follows the alert with a next step and, for a failure on the link, its cause,
    // in this platform's words (no code name of another system).
    const std::string lines = ProgramLines(o.err);
    EXPECT_NE(lines.find("flushutil: next step: "), std::string::npos) << lines;
    EXPECT_EQ(lines.find("kIO"), std::string::npos) << lines;
    const bool onTheLink = row.kind.kind == Kind::Unplug || row.kind.kind == Kind::ControlFails ||
                           row.kind.kind == Kind::WriteStalls || row.kind.kind == Kind::WriteTimesOut ||
                           row.kind.kind == Kind::WriteRefused;
    if (onTheLink) {
      EXPECT_NE(lines.find("flushutil: cause: "), std::string::npos) << lines;
    }
  }

  // Every open is closed: the opens that succeeded and the closes pair up.
  ExpectEveryOpenClosed(o);

  // Nothing crosses the link after the stop alert that ended the run, and no bulk write
  // comes before the dialog took the confirmation (item 2 offered, then made inactive).
  std::size_t offered = o.events.size(), confirmed = o.events.size();
  for (std::size_t i = 0; i < o.events.size(); ++i) {
    const json& e = o.events[i];
    if (e.value("event", "") != "item" || e.value("item", 0) != kUpdateButton || !e.contains("active")) continue;
    if (e["active"] == true && offered == o.events.size()) offered = i;
    if (e["active"] == false && offered < i && confirmed == o.events.size()) confirmed = i;
  }
  for (std::size_t i = 0; i < o.events.size(); ++i) {
    const json& e = o.events[i];
    if (e.value("event", "") != "usb") continue;
    if (!stops.empty()) {
      EXPECT_LT(i, stops.back()) << "after the alert: " << e.dump();
    }
    if (e["op"] == "write") {
      EXPECT_GT(i, confirmed) << "before the confirmation: " << e.dump();
    }
  }

  // What the printer holds.
  const std::uint64_t received = o.Printer(0)["received"];
  EXPECT_EQ(o.Printer(0)["sha256"], Sha256(mkrom::PatternData(received)));
  if (code == 0) {
    EXPECT_EQ(received, kDataSize);
    EXPECT_EQ(o.Printer(0)["sha256"], Sha256(mkrom::PatternData(kDataSize)));
  } else {
    const bool wholeChunks = received % kChunk == 0 || received == kDataSize;
    const bool allowedPartial = row.kind.kind == Kind::Unplug && received == row.phase.unplugByte;
    EXPECT_TRUE(wholeChunks || allowedPartial) << received << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKindAtEveryPhase, FaultMatrix, ::testing::ValuesIn(AllRows()), RowName);

}  // namespace
}  // namespace e2e
