/*
 * Drives the firmware transfer through INIT_SEND_ROM, SEND_ROM and ReleaseUpdateResources, using
 * the fixture's fake file and link and the platform's switches for failing allocations and thread
 * creation. Prepare builds a file of a 132-byte header plus patterned data and sets the record at
 * the update-mode wait. INIT_SEND_ROM then opens the port, file, buffer and a worker thread and
 * moves to STEP_SEND_ROM. In these tests each later SEND_ROM call sends at most one 32768-byte
 * chunk from after the header; at the end the machine moves to the pause with only the port left
 * open.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "platform/events.h"
#include "tests/update/step_fixture.h"
#include "update/steps.h"

namespace {

constexpr UInt32 kChunk = 32768;
constexpr UInt32 kHeader = 132;

class Transfer : public StepTest {
 protected:
  // A firmware file of a header and `dataSize` bytes of data, every byte different from
  // its neighbours, and a printer in update mode.
  void Prepare(UInt32 dataSize) {
    fake::file.bytes.resize(kHeader + dataSize);
    for (std::size_t i = 0; i < fake::file.bytes.size(); ++i) {
      // The i / 251 term shifts the 256-byte cycle of i * 7, so chunks taken from different
      // offsets differ and a misplaced or repeated chunk fails the comparison.
      fake::file.bytes[i] = UInt8(i * 7 + i / 251);
    }
    rec()->romInfoSize = kHeader;
    rec()->romDataSize = dataSize;
    rec()->step = STEP_WAIT_UPDATE_MODE;
    // Device-ID reads answer status 80 unless fake::link.replies scripts otherwise.
    fake::link.idle = {0, "80"};
  }

  // Runs SEND_ROM once per null event until it fails or the step moves on.
  UInt32 RunTransfer() {
    for (int turn = 0; turn < 1000; ++turn) {
      // Each call falls on a later tick, as it would with one call per null event.
      Delay(1, nullptr);
      UInt32 result = SEND_ROM(rec(), fake::TheDialog());
      // A nonzero result or a step change ends the transfer; 1000 turns is far above what any case
      // needs.
      if (result != kErrNone || rec()->step != STEP_SEND_ROM) return result;
    }
    ADD_FAILURE() << "the transfer does not end";
    return kErrNone;
  }

  // The chunks the printer should have received after `count` writes.
  std::vector<std::vector<UInt8>> ExpectedChunks(std::size_t count) {
    std::vector<std::vector<UInt8>> chunks;
    const auto& bytes = fake::file.bytes;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t from = kHeader + k * kChunk;
      const std::size_t to = std::min(bytes.size(), from + kChunk);
      chunks.emplace_back(bytes.begin() + long(from), bytes.begin() + long(to));
    }
    return chunks;
  }
};

TEST_F(Transfer, SendsTheDataInChunksWithTheBarOneChunkBehind) {
  struct Case {
    UInt32 dataSize;
    std::size_t chunks;
    std::vector<SInt16> bar;
  };
  // The bar shows the share of data sent before each chunk, rounded up, and 100 after a short last
  // chunk. For example, 98304 of 100000 bytes shows 99, and 32768 of 32769 already shows 100.
  const Case cases[] = {
      {100000, 4, {0, 33, 66, 99, 100}},
      // An exact multiple: the last full chunk does not end the transfer, the empty read
      // after it does, and the bar is not set to 100.
      {327680, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {kChunk, 1, {0}},
      {1, 1, {0, 100}},
      {kChunk + 1, 2, {0, 100, 100}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataSize);
    fake::Reset();
    Prepare(c.dataSize);
    ASSERT_EQ(INIT_SEND_ROM(rec(), fake::TheDialog()), kErrNone);
    EXPECT_EQ(rec()->step, STEP_SEND_ROM);
    EXPECT_TRUE(rec()->portOpen);
    EXPECT_EQ(fake::Values(fake::screen.messages), (std::vector<SInt16>{3}));

    EXPECT_EQ(RunTransfer(), kErrNone);
    EXPECT_EQ(fake::link.writes, ExpectedChunks(c.chunks));
    EXPECT_EQ(fake::Values(fake::screen.bar1), c.bar);
    EXPECT_EQ(rec()->step, STEP_PAUSE_BEFORE_FLUSH);
    // The final call stamps pollTick with its own tick, which starts the pause before the rewrite.
    EXPECT_EQ(rec()->pollTick, TickCount());
    EXPECT_EQ(rec()->lastError, kErrNone);
    // The port stays open for the rewrite wait; everything else is released.
    EXPECT_TRUE(rec()->portOpen);
    EXPECT_EQ(fake::link.openPorts, 1);
    EXPECT_EQ(rec()->sendBuffer, nullptr);
    EXPECT_EQ(fake::file.openRefs, 0);
    EXPECT_EQ(plat::threads::LiveThreads(), 0);
    ReleaseUpdateResources(rec());  // closes the port the rewrite wait would have used
  }
}

// Among these answers, only status 90 or a failed status read after a chunk stops the transfer. A
// failed write stops it after that chunk, and a failed file read stops it before the chunk the
// read was for.
TEST_F(Transfer, AFailureStopsAfterItsChunkAndReleasesEverything) {
  struct Case {
    const char* what;
    std::vector<fake::Reply> replies;  // device-ID answers after the chunks
    std::vector<UInt32> writeResults;
    int failingRead;
    UInt32 expected;
    std::size_t writes;
  };
  const fake::Reply ok{0, "80"};
  const Case cases[] = {
      {"printer reports 90 after chunk 3", {ok, ok, {0, "90"}}, {}, -1, kErrTransfer, 3},
      {"printer reports 90 after chunk 1", {{0, "90"}}, {}, -1, kErrTransfer, 1},
      {"device ID unreadable after chunk 2", {ok, {kErrUSBInterface, ""}}, {}, -1,
       kErrTransfer, 2},
      {"write of chunk 2 fails", {}, {0, kErrTransfer}, -1, kErrTransfer, 2},
      {"read of chunk 3 fails", {}, {}, 2, kErrRomFileData, 2},
      {"other modes go on", {{0, "10"}, {0, "A0"}, {0, "C0"}, {0, ""}}, {}, -1, kErrNone, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    Prepare(100000);
    fake::link.replies = {c.replies.begin(), c.replies.end()};
    fake::link.writeResults = {c.writeResults.begin(), c.writeResults.end()};
    // Reads are counted from 0, so 2 is the read for the third chunk.
    fake::file.failingRead = c.failingRead;
    ASSERT_EQ(INIT_SEND_ROM(rec(), fake::TheDialog()), kErrNone);

    EXPECT_EQ(RunTransfer(), c.expected);
    EXPECT_EQ(rec()->lastError, c.expected);
    EXPECT_EQ(fake::link.writes.size(), c.writes) << "no chunk is sent again";
    if (c.expected != kErrNone) {
      ExpectAllReleased();
    } else {
      ReleaseUpdateResources(rec());
    }
    EXPECT_EQ(plat::threads::LiveThreads(), 0);
  }
}

TEST_F(Transfer, StartFailuresLeaveNothingOpen) {
  struct Case {
    const char* what;
    UInt32 open;
    UInt32 measuredDelta;  // added to the file's real size when measured
    OSErr fileOpen;
    int memoryFailures;
    int threadFailures;
    UInt32 expected;
  };
  // A kErrUSBService open failure surfaces as kErrPrinterMode. A measured size one above or one
  // below the real size (UInt32(-1) wraps to minus one) surfaces as kErrRomFileData. A failed
  // allocation or a failed thread creation surfaces as kErrMemory.
  const Case cases[] = {
      {"port cannot open", kErrUSBService, 0, noErr, 0, 0, kErrPrinterMode},
      {"file grew", 0, 1, noErr, 0, 0, kErrRomFileData},
      {"file shrank", 0, UInt32(-1), noErr, 0, 0, kErrRomFileData},
      {"file cannot open", 0, 0, fnfErr, 0, 0, kErrRomFileOpen},
      {"no memory for the buffer", 0, 0, noErr, 1, 0, kErrMemory},
      {"thread cannot be made", 0, 0, noErr, 0, 1, kErrMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    Prepare(100000);
    fake::link.openResults = {c.open};
    fake::file.measured = UInt32(fake::file.bytes.size()) + c.measuredDelta;
    fake::file.openResult = c.fileOpen;
    plat::memory::FailNextAllocations(c.memoryFailures);
    plat::threads::FailNextCreations(c.threadFailures);

    EXPECT_EQ(INIT_SEND_ROM(rec(), fake::TheDialog()), c.expected);
    // A failed start leaves the record at the wait instead of at STEP_SEND_ROM.
    EXPECT_EQ(rec()->step, STEP_WAIT_UPDATE_MODE);
    EXPECT_TRUE(fake::link.writes.empty());
    ExpectAllReleased();
  }
}

TEST_F(Transfer, ClosingTheDialogMidwayReleasesEverything) {
  Prepare(327680);
  ASSERT_EQ(INIT_SEND_ROM(rec(), fake::TheDialog()), kErrNone);
  // Three calls without advancing the clock still give three writes, and the worker thread stays
  // alive between them.
  for (int turn = 0; turn < 3; ++turn) ASSERT_EQ(SEND_ROM(rec(), fake::TheDialog()), kErrNone);
  ASSERT_EQ(fake::link.writes.size(), 3u);
  ASSERT_EQ(plat::threads::LiveThreads(), 1);

  // Releasing midway stops the worker thread and closes the port and the file. A second call is
  // harmless.
  ReleaseUpdateResources(rec());
  ExpectAllReleased();
  EXPECT_EQ(fake::link.writes.size(), 3u) << "the parked thread sends nothing more";
  ReleaseUpdateResources(rec());  // a second call finds nothing to do
  EXPECT_EQ(fake::link.openPorts, 0);
}

// Without INIT_SEND_ROM, SEND_ROM returns kErrNone and touches neither the link nor the step.
TEST_F(Transfer, SendRomOutOfSequenceDoesNothing) {
  rec()->step = STEP_SEND_ROM;
  EXPECT_EQ(SEND_ROM(rec(), fake::TheDialog()), kErrNone);
  EXPECT_EQ(rec()->step, STEP_SEND_ROM);
  EXPECT_TRUE(fake::link.log.empty());
}

}  // namespace
