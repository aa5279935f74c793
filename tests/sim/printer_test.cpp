// The model printer: the mode shift on the two command blocks, the firmware data it
// counts and hashes, its rewrite, and the faults that touch them.
#include "sim/printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/iokit.h"
#include "platform/sha256.h"

namespace {

using sim::Micros;
// Exercises sim::Printer by feeding it writes through Receive, moving its clock with Advance, and
// reading its status, DeviceIdReply, received count and bus state. Each write is preceded by
// RefuseNextWrite, and times passed to Receive and Advance are Micros, built from milliseconds by
// Ms. Parameterized suites cover which write sequences bring about the mode shift and how a full
// firmware transfer is counted, hashed and rewritten. Single tests cover the configured faults and
// PhasedFault moments, each of which holds from a start moment up to an optional end.
constexpr std::uint64_t kSpeed = 1000000;  // bytes per second

Micros Ms(int ms) { return Micros(std::int64_t(ms) * 1000); }

std::vector<UInt8> Data(std::size_t n, std::size_t seed) {
  std::vector<UInt8> d(n);
  // Byte i is (i*31 + seed) mod 256, e.g. i 1 with seed 3 gives 34, so chunks built with different
  // seeds differ and the hash depends on their order.
  for (std::size_t i = 0; i < n; ++i) d[i] = UInt8((i * 31 + seed) & 0xFF);
  return d;
}

std::string Sha256(const std::vector<UInt8>& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

std::string StatusIn(const sim::Printer& p) {
  auto reply = p.DeviceIdReply();
  // The "(no answer)" text is itself an expected status in the SilentWhileRewriting case.
  if (!reply) return "(no answer)";
  // The first two bytes of the reply are skipped; the rest is read as text.
  const std::string text(reply->begin() + 2, reply->end());
  const auto at = text.find("STA:");
  // Takes what lies between "STA:" and the next ';', which is the status the tests compare with
  // status().
  return text.substr(at + 4, text.find(';', at) - at - 4);
}

struct ShiftCase {
  const char* name;
  std::vector<std::vector<UInt8>> writes;
  bool shifts;
};
// gtest uses this overload to print a case by its name in failure messages.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class ModeShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ModeShift, OnlyBlockOneThenBlockTwoSwitchesToUpdateMode) {
  sim::PrinterConfig config;
  config.modeShiftMs = 5000;
  sim::Printer p(config);
  Micros now{0};
  for (const auto& w : GetParam().writes) {
    // Mode "10" has no write fault configured, so no write is refused.
    ASSERT_FALSE(p.RefuseNextWrite());
    const auto outcome = p.Receive(w.data(), UInt32(w.size()), now, kSpeed, 30000);
    EXPECT_EQ(outcome.status, kIOReturnSuccess);
    EXPECT_EQ(outcome.transferred, w.size());
    // Each write starts where the previous one ended, so the shift delay is measured from the end
    // of the last block.
    now += outcome.duration;
  }
  // 100 ms before the 5000 ms delay nothing has changed; only at 5000 ms does the right sequence
  // show "80".
  p.Advance(now + Ms(4900));
  EXPECT_EQ(p.status(), "10");
  p.Advance(now + Ms(5000));
  EXPECT_EQ(p.status(), GetParam().shifts ? "80" : "10");
  EXPECT_EQ(StatusIn(p), p.status());
  EXPECT_EQ(p.received(), 0u);  // command blocks are not firmware data
}

// The lambda names each instantiation after its case, so test names read as the sequence tried.
INSTANTIATE_TEST_SUITE_P(
    Printer, ModeShift,
    ::testing::Values(
        ShiftCase{"BothBlocks", {sim::CommandBlock1(), sim::CommandBlock2()}, true},
        ShiftCase{"BlockTwoAlone", {sim::CommandBlock2()}, false},
        ShiftCase{"BlockTwoFirst", {sim::CommandBlock2(), sim::CommandBlock1()}, false},
        ShiftCase{"SomethingBetween", {sim::CommandBlock1(), {'x'}, sim::CommandBlock2()}, false},
        ShiftCase{"BlockOneCutShort",
                  {std::vector<UInt8>(sim::CommandBlock1().begin(), sim::CommandBlock1().end() - 1),
                   sim::CommandBlock2()},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Printer, CommandBlocksAreTheFamilysBytes) {
  const std::string b1(sim::CommandBlock1().begin(), sim::CommandBlock1().end());
  const std::string b2(sim::CommandBlock2().begin(), sim::CommandBlock2().end());
  // The seven leading bytes hold zeros, so they are built with an explicit length; a plain C
  // string would stop at the first zero.
  EXPECT_EQ(b1, std::string("\x1B[K\x02\x00\x00\x1F", 7) +
                    "QWZSTART\nControlMode=Common\nAutoPowerOn=Disable\nAutoPowerOff=Disable\nQWZEND\n");
  EXPECT_EQ(b2, std::string("\x1B[K\x02\x00\x00\x1F", 7) + "QWZSTART\n@FromUpMode\nQWZEND\n");
}

TEST(Printer, AwayFromTheBusDuringItsModeShift) {
  sim::PrinterConfig config;
  config.goneDuringModeShift = true;
  config.modeShiftMs = 1000;
  sim::Printer p(config);
  const auto generation = p.generation();
  for (const auto* b : {&sim::CommandBlock1(), &sim::CommandBlock2()}) {
    // The RefuseNextWrite result is ignored here; the call is made before each write as elsewhere.
    p.RefuseNextWrite();
    p.Receive(b->data(), UInt32(b->size()), Micros(0), kSpeed, 30000);
  }
  EXPECT_FALSE(p.OnBus());
  // 2000 ms is past the 1000 ms shift, after which the printer is back in status "80".
  p.Advance(Ms(2000));
  EXPECT_TRUE(p.OnBus());
  EXPECT_NE(p.generation(), generation);  // it comes back as a new device
  EXPECT_EQ(p.status(), "80");
}

TEST(Printer, PluggedInLaterIsOffTheBusUntilThen) {
  sim::PrinterConfig config;
  config.plugInAfterMs = 1000;
  sim::Printer p(config);
  // Off the bus at 0 and 999 ms, on from exactly 1000 ms onward.
  for (const auto& [at, on] : {std::pair{0, false}, {999, false}, {1000, true}, {5000, true}}) {
    p.Advance(Ms(at));
    EXPECT_EQ(p.OnBus(), on) << "at " << at << " ms";
  }
}

TEST(Printer, ARewriteThatStartsLaterAnswersInUpdateModeUntilThen) {
  sim::PrinterConfig config;
  config.status = "80";
  config.firmwareBytes = 1000;
  config.answersDuringRewrite = false;
  config.rewriteDelayMs = 500;
  config.rewriteMs = 2000;
  sim::Printer p(config);
  const auto data = Data(1000, 3);
  p.RefuseNextWrite();
  const Micros end = p.Receive(data.data(), 1000, Micros(0), kSpeed, 30000).duration;
  // Answers "80", then nothing while it rewrites, then "C0" once the rewrite is over.
  const struct {
    int ms;
    bool answers;
  } moments[] = {{0, true}, {499, true}, {500, false}, {2499, false}, {2500, true}};
  for (const auto& m : moments) {
    p.Advance(end + Ms(m.ms));
    EXPECT_EQ(p.DeviceIdReply().has_value(), m.answers) << "at " << m.ms << " ms";
  }
  EXPECT_EQ(p.status(), "C0");
}

struct RewriteCase {
  const char* name;
  std::string endStatus;
  bool answers;
  std::string during;  // status while rewriting
  std::string version;  // VER afterwards
};
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class Rewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrite, CountsHashesAndRewritesAfterTheExpectedBytes) {
  const auto& c = GetParam();
  sim::PrinterConfig config;
  config.status = "80";
  config.firmwareBytes = 100000;
  config.rewriteMs = 60000;
  config.endStatus = c.endStatus;
  config.answersDuringRewrite = c.answers;
  config.newVersion = "2.00";
  sim::Printer p(config);
  std::vector<UInt8> all;
  Micros now{0};
  // 100000 bytes go as three 32768-byte chunks and one of 1696, with the seed k changing per
  // chunk; the rewrite must not start before the last byte.
  for (std::size_t sent = 0, k = 0; sent < 100000; ++k) {
    const auto chunk = Data(std::min<std::size_t>(32768, 100000 - sent), k);
    EXPECT_FALSE(p.rewriting());
    p.RefuseNextWrite();
    now += p.Receive(chunk.data(), UInt32(chunk.size()), now, kSpeed, 30000).duration;
    all.insert(all.end(), chunk.begin(), chunk.end());
    sent += chunk.size();
  }
  EXPECT_EQ(p.received(), 100000u);
  EXPECT_EQ(p.ReceivedSha256(), Sha256(all));
  EXPECT_TRUE(p.rewriting());
  EXPECT_EQ(StatusIn(p), c.during);
  // At 59999 ms of the 60000 ms rewrite the during-status still holds; it ends at 60000 ms
  // exactly.
  p.Advance(now + Ms(59999));
  EXPECT_EQ(StatusIn(p), c.during);
  p.Advance(now + Ms(60000));
  EXPECT_FALSE(p.rewriting());
  EXPECT_EQ(StatusIn(p), c.endStatus);
  const auto reply = p.DeviceIdReply();
  const std::string text(reply->begin() + 2, reply->end());
  EXPECT_NE(text.find("VER:" + c.version + ";"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Printer, Rewrite,
    ::testing::Values(RewriteCase{"Complete", "C0", true, "80", "1.00"},
                      RewriteCase{"RestartsWithTheNewVersion", "10", true, "80", "2.00"},
                      RewriteCase{"Fails", "90", true, "80", "1.00"},
                      RewriteCase{"SilentWhileRewriting", "C0", false, "(no answer)", "1.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Printer, ReportsFailureAfterTheConfiguredChunk) {
  sim::PrinterConfig config;
  config.status = "80";
  // With failAfterChunk 2 the first chunk leaves "80" and the second turns the status to "90".
  config.failAfterChunk = 2;
  sim::Printer p(config);
  const auto chunk = Data(32768, 1);
  p.RefuseNextWrite();
  p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000);
  EXPECT_EQ(p.status(), "80");
  p.RefuseNextWrite();
  p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000);
  EXPECT_EQ(p.status(), "90");
}

TEST(Printer, UnpluggedAfterSomeBytesTakesOnlyThoseAndLeaves) {
  sim::PrinterConfig config;
  config.status = "80";
  config.unplugAfterBytes = 40000;
  sim::Printer p(config);
  const auto chunk = Data(32768, 2);
  p.RefuseNextWrite();
  EXPECT_EQ(p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000).status, kIOReturnSuccess);
  p.RefuseNextWrite();
  const auto outcome = p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000);
  EXPECT_EQ(outcome.status, kIOReturnNoDevice);
  // The unplug falls inside the second write: 40000 - 32768 = 7232 of its bytes are taken and
  // reported.
  EXPECT_EQ(outcome.transferred, 40000u - 32768u);
  EXPECT_EQ(p.received(), 40000u);
  EXPECT_FALSE(p.OnBus());
}

TEST(Printer, HeldForSomeOpensThenFree) {
  sim::PrinterConfig config;
  config.heldForOpens = 2;
  sim::Printer p(config);
  // heldForOpens 2 refuses the first two opens whatever the argument; the third succeeds.
  EXPECT_EQ(p.TryOpen(false), kIOReturnExclusiveAccess);
  EXPECT_EQ(p.TryOpen(true), kIOReturnExclusiveAccess);
  EXPECT_EQ(p.TryOpen(false), kIOReturnSuccess);
}

TEST(Printer, SerialDescriptorIsUtf16LeastSignificantByteFirst) {
  sim::PrinterConfig config;
  config.serial = "AB12";
  sim::Printer p(config);
  // Ten bytes: two leading bytes, then each of the four characters followed by a zero byte; the
  // first byte equals that total of 2 + 2*4.
  EXPECT_EQ(p.SerialDescriptor(), (std::vector<UInt8>{10, 3, 'A', 0, 'B', 0, '1', 0, '2', 0}));
}



// Leaving `until` empty gives a fault with no end, like the control fault below that still holds
// after the rewrite starts.
sim::PhasedFault Fault(sim::FaultKind kind, sim::Moment from, std::optional<sim::Moment> until = std::nullopt) {
  sim::PhasedFault f;
  f.kind = kind;
  f.from = from;
  f.until = until;
  return f;
}

// Phased faults: each holds from its start moment until its end, and only then.
TEST(PhasedFault, HoldsBetweenItsMomentsOnly) {
  sim::PrinterConfig config;
  config.status = "80";
  config.firmwareBytes = 3 * 32768;
  config.rewriteMs = 1000;
  // Busy holds after the first Device ID read and ends at the second, so opens are refused only in
  // between.
  const auto busy = Fault(sim::FaultKind::Busy, {sim::Moment::Kind::DeviceIdReads, 1},
                          sim::Moment{sim::Moment::Kind::DeviceIdReads, 2});
  // The status fault starts once 32768 data bytes have arrived and ends when the rewrite starts,
  // which here is after 3 * 32768 bytes.
  auto status = Fault(sim::FaultKind::Status, {sim::Moment::Kind::DataBytes, 32768},
                      sim::Moment{sim::Moment::Kind::Rewrite, 0});
  status.status = "A0";
  auto control = Fault(sim::FaultKind::Control, {sim::Moment::Kind::Rewrite, 0});
  control.requests = sim::ControlFault::DeviceId;
  config.faults = {busy, status, control};
  sim::Printer p(config);
  const auto chunk = Data(32768, 3);

  EXPECT_EQ(p.TryOpen(false), kIOReturnSuccess);  // before the first read
  p.CountDeviceIdRead();
  EXPECT_EQ(p.TryOpen(false), kIOReturnExclusiveAccess);
  p.CountDeviceIdRead();
  EXPECT_EQ(p.TryOpen(false), kIOReturnSuccess);  // after the second read

  EXPECT_EQ(StatusIn(p), "80");
  p.RefuseNextWrite();
  p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000);
  EXPECT_EQ(StatusIn(p), "A0");
  EXPECT_FALSE(p.Refuses(sim::ControlFault::DeviceId));
  for (int i = 0; i < 2; ++i) {
    p.RefuseNextWrite();
    p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000);
  }
  // The rewrite has started: the status fault has ended, the control fault begun.
  EXPECT_EQ(StatusIn(p), "80");
  // Only Device ID requests are refused; the control fault leaves string requests alone.
  EXPECT_TRUE(p.Refuses(sim::ControlFault::DeviceId));
  EXPECT_FALSE(p.Refuses(sim::ControlFault::String));
}

TEST(PhasedFault, AnAbsenceThatEndsBringsThePrinterBackAsANewDevice) {
  sim::PrinterConfig config;
  // Absent from 1000 ms up to 2000 ms; coming back must change generation.
  config.faults = {Fault(sim::FaultKind::Absent, {sim::Moment::Kind::Ms, 1000}, sim::Moment{sim::Moment::Kind::Ms, 2000})};
  sim::Printer p(config);
  p.Advance(Ms(999));
  EXPECT_TRUE(p.OnBus());
  const auto before = p.generation();
  p.Advance(Ms(1000));
  EXPECT_FALSE(p.OnBus());
  p.Advance(Ms(2000));
  EXPECT_TRUE(p.OnBus());
  EXPECT_NE(p.generation(), before);
}

TEST(PhasedFault, AnUnplugInsideAWriteKeepsExactlyTheBytesBeforeIt) {
  sim::PrinterConfig config;
  config.status = "80";
  // The same 40000-byte cut as unplugAfterBytes, given as a phased fault.
  config.faults = {Fault(sim::FaultKind::Unplug, {sim::Moment::Kind::DataBytes, 40000})};
  sim::Printer p(config);
  const auto chunk = Data(32768, 4);
  p.RefuseNextWrite();
  EXPECT_EQ(p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000).status, kIOReturnSuccess);
  p.RefuseNextWrite();
  const auto outcome = p.Receive(chunk.data(), 32768, Micros(0), kSpeed, 30000);
  EXPECT_EQ(outcome.status, kIOReturnNoDevice);
  EXPECT_EQ(p.received(), 40000u);
  EXPECT_FALSE(p.OnBus());
}

TEST(PhasedFault, WritesMeetTheFaultOnlyInTheNamedMode) {
  sim::PrinterConfig config;
  auto refuse = Fault(sim::FaultKind::Write, {});
  refuse.inMode = "80";
  refuse.write = sim::WriteFaultKind::Refuse;
  config.faults = {refuse};
  sim::Printer p(config);
  EXPECT_FALSE(p.RefuseNextWrite());  // normal mode: the command blocks go through
  // 83 and 35 are the full block lengths: 7 leading bytes plus 76 and 28 bytes of text.
  p.Receive(sim::CommandBlock1().data(), 83, Micros(0), kSpeed, 30000);
  EXPECT_FALSE(p.RefuseNextWrite());
  p.Receive(sim::CommandBlock2().data(), 35, Micros(0), kSpeed, 30000);
  // 6000 ms lets the mode shift finish, so the fault's mode "80" now applies to the next write.
  p.Advance(Ms(6000));
  EXPECT_EQ(p.status(), "80");
  EXPECT_TRUE(p.RefuseNextWrite());
}

}  // namespace
