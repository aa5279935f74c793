/*
 * Tests the steps that identify the printer and move it into update mode, running them against the
 * fakes with a fresh fake state for each table row. CheckROMMode is checked alone on status
 * strings. GET_PRINTERINFO and MODE_SHIFT are each run once per row, with the row setting the
 * results of the find, the open, the device-ID read and the writes. Each row then checks the call
 * log or the bytes written, the messages shown, the step reached, and that the port ends closed.
 * Only success advances the step.
 */
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "platform/events.h"
#include "tests/update/step_fixture.h"
#include "update/steps.h"

namespace {

using Bytes = std::vector<UInt8>;

// A command block as the printer language frames it: ESC "[K", two parameter bytes
// (count low byte first), the parameters 0x00 0x1F, then the lines between QWZSTART and
// QWZEND.
Bytes Block(const std::vector<std::string>& lines) {
  // ESC '[' 'K', then the parameter count 2 as 0x02 0x00, then the two parameter bytes 0x00 0x1F.
  Bytes b{0x1B, '[', 'K', 0x02, 0x00, 0x00, 0x1F};
  std::vector<std::string> all{"QWZSTART"};
  all.insert(all.end(), lines.begin(), lines.end());
  all.push_back("QWZEND");
  // Each line, markers included, ends in one '\n', so a block is 7 bytes plus each line's length
  // plus one.
  for (const std::string& line : all) {
    b.insert(b.end(), line.begin(), line.end());
    b.push_back('\n');
  }
  return b;
}

// 7 + 9 (QWZSTART) + 19 + 20 + 21 + 7 (QWZEND) gives 83 bytes, the size checked below.
const Bytes kBlock1 = Block({"ControlMode=Common", "AutoPowerOn=Disable", "AutoPowerOff=Disable"});
// 7 + 9 + 12 + 7 gives 35 bytes.
const Bytes kBlock2 = Block({"@FromUpMode"});

TEST(CheckROMMode, ComparesTheWholeStatusExactly) {
  struct Case {
    std::string status;
    SInt32 mode;
  };
  // Matching is exact and case-sensitive. Lower-case "a0" and "c0", the prefix "8", the longer
  // "80x" and "800", and a full 255-byte status all give ROMMODE_OTHER.
  const Case cases[] = {
      {"10", ROMMODE_NORMAL}, {"80", ROMMODE_UPDATE}, {"90", ROMMODE_FAILED},
      {"A0", ROMMODE_A0},     {"C0", ROMMODE_COMPLETE}, {"01", ROMMODE_OTHER},
      {"a0", ROMMODE_OTHER},  {"c0", ROMMODE_OTHER},  {"", ROMMODE_OTHER},
      {"8", ROMMODE_OTHER},   {"80x", ROMMODE_OTHER}, {"800", ROMMODE_OTHER},
      {std::string(255, '1'), ROMMODE_OTHER},
  };
  for (const Case& c : cases) {
    UT_REC rec{};
    StepTest::SetStatus(&rec, c.status);
    EXPECT_EQ(CheckROMMode(&rec), c.mode) << '"' << c.status << '"';
  }
}

using GetPrinterInfoStep = StepTest;

TEST_F(GetPrinterInfoStep, AcceptsOnlyNormalAndUpdateMode) {
  struct Case {
    const char* what;
    UInt32 find;
    UInt32 open;
    fake::Reply reply;
    UInt32 expected;
    std::vector<std::string> log;
  };
  // Every row that reaches the read logs this same sequence, so the port is closed whether the
  // mode is accepted or rejected.
  const std::vector<std::string> full{"find", "open", "id", "close"};
  // A find failure returns its own code before any open. A port that cannot open gives
  // kErrPrinterMode and no read. An unreadable device ID gives kErrNoPrinter.
  const Case cases[] = {
      {"normal", 0, 0, {0, "10"}, kErrNone, full},
      {"update", 0, 0, {0, "80"}, kErrNone, full},
      {"failed", 0, 0, {0, "90"}, kErrPrinterMode, full},
      {"A0", 0, 0, {0, "A0"}, kErrPrinterMode, full},
      {"complete", 0, 0, {0, "C0"}, kErrPrinterMode, full},
      {"01", 0, 0, {0, "01"}, kErrPrinterMode, full},
      {"lower-case a0", 0, 0, {0, "a0"}, kErrPrinterMode, full},
      {"empty", 0, 0, {0, ""}, kErrPrinterMode, full},
      {"80 and more", 0, 0, {0, "80x"}, kErrPrinterMode, full},
      {"device ID unreadable", 0, 0, {kErrNoStatusKey, ""}, kErrNoPrinter, full},
      {"port cannot open", 0, kErrUSBInterface, {}, kErrPrinterMode, {"find", "open"}},
      {"two printers", kErrManyPrinters, 0, {}, kErrManyPrinters, {"find"}},
      {"no printer", kErrNoPrinter, 0, {}, kErrNoPrinter, {"find"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    UT_REC* r = rec();
    r->step = STEP_GET_PRINTERINFO;
    // The file's version as a Pascal string. On success it appears in item 16, next to the model
    // in item 12 and the printer's version in item 14.
    r->romVersion[0] = 4;
    std::memcpy(r->romVersion + 1, "2.00", 4);
    fake::link.findResult = c.find;
    fake::link.openResults = {c.open};
    fake::link.replies = {c.reply};

    EXPECT_EQ(GET_PRINTERINFO(r, fake::TheDialog()), c.expected);
    EXPECT_EQ(fake::link.log, c.log);
    EXPECT_FALSE(r->portOpen);
    EXPECT_EQ(fake::link.openPorts, 0);
    if (c.expected == kErrNone) {
      EXPECT_EQ(r->step, STEP_CONFIRM);
      EXPECT_EQ(fake::screen.texts,
                (std::map<SInt16, std::string>{{12, fake::link.model}, {14, fake::link.version},
                                               {16, "2.00"}}));
      // Message 0 appears on every run, and message 1 appears only after success.
      EXPECT_EQ(fake::Values(fake::screen.messages), (std::vector<SInt16>{0, 1}));
    } else {
      EXPECT_EQ(r->step, STEP_GET_PRINTERINFO);
      EXPECT_TRUE(fake::screen.texts.empty());
      EXPECT_EQ(fake::Values(fake::screen.messages), (std::vector<SInt16>{0}));
    }
  }
}

using ModeShiftStep = StepTest;

TEST_F(ModeShiftStep, CommandBlocksFollowTheirLayout) {
  EXPECT_EQ(kBlock1.size(), 83u);
  EXPECT_EQ(kBlock2.size(), 35u);
}

TEST_F(ModeShiftStep, SendsBothBlocksToANormalPrinterAndNothingInUpdateMode) {
  struct Case {
    const char* what;
    UInt32 find;
    UInt32 open;
    fake::Reply reply;
    std::vector<UInt32> writeResults;
    UInt32 expected;
    std::vector<Bytes> writes;
    std::vector<SInt16> messages;
  };
  // A printer in update mode gets no blocks and no message. When block 1 fails, block 2 is never
  // sent. Message 2 appears only once block 1 is written. Write failures and rejected modes all
  // end as kErrPrinterMode.
  const Case cases[] = {
      {"normal mode", 0, 0, {0, "10"}, {}, kErrNone, {kBlock1, kBlock2}, {2}},
      {"update mode", 0, 0, {0, "80"}, {}, kErrNone, {}, {}},
      {"block 1 fails", 0, 0, {0, "10"}, {kErrTransfer}, kErrPrinterMode, {kBlock1}, {}},
      {"block 2 fails", 0, 0, {0, "10"}, {0, kErrTransfer}, kErrPrinterMode,
       {kBlock1, kBlock2}, {2}},
      {"failed mode", 0, 0, {0, "90"}, {}, kErrPrinterMode, {}, {}},
      {"complete", 0, 0, {0, "C0"}, {}, kErrPrinterMode, {}, {}},
      {"empty status", 0, 0, {0, ""}, {}, kErrPrinterMode, {}, {}},
      {"device ID unreadable", 0, 0, {kErrDeviceIDFormat, ""}, {}, kErrNoPrinter, {}, {}},
      {"port cannot open", 0, kErrNoPrinter, {}, {}, kErrPrinterMode, {}, {}},
      {"a second printer", kErrManyPrinters, 0, {}, {}, kErrManyPrinters, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    UT_REC* r = rec();
    r->step = STEP_MODE_SHIFT;
    r->pollTick = 0;
    // Starting from true shows the step clearing the flag when it sends blocks and leaving it true
    // when none were needed.
    r->inUpdateMode = true;  // left over from an earlier run
    // Moves TickCount past 0, so a pollTick set to the current tick on success differs from the 0
    // left on failure.
    Delay(5, nullptr);
    fake::link.findResult = c.find;
    fake::link.openResults = {c.open};
    fake::link.replies = {c.reply};
    fake::link.writeResults = {c.writeResults.begin(), c.writeResults.end()};

    EXPECT_EQ(MODE_SHIFT(r, fake::TheDialog()), c.expected);
    EXPECT_EQ(fake::link.writes, c.writes);
    EXPECT_EQ(fake::Values(fake::screen.messages), c.messages);
    EXPECT_FALSE(r->portOpen);
    EXPECT_EQ(fake::link.openPorts, 0);
    if (c.expected == kErrNone) {
      EXPECT_EQ(r->step, STEP_WAIT_UPDATE_MODE);
      EXPECT_EQ(r->pollTick, TickCount());
      EXPECT_EQ(bool(r->inUpdateMode), c.writes.empty());
    } else {
      EXPECT_EQ(r->step, STEP_MODE_SHIFT);
      EXPECT_EQ(r->pollTick, 0u);
    }
  }
}

}  // namespace
