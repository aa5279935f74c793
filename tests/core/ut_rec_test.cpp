/*
 * Pins the memory layout of UT_REC: one test checks that the listed fields sit at strictly rising
 * offsets in the order given, and the other checks the byte width of selected fields. Reordering a
 * field, or changing the size of any field checked here, fails a test.
 */
#include "core/ut_rec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

TEST(UtRec, KeepsFieldOrder) {
  // The list must follow declaration order, so a new field goes in at its declared position.
  const std::vector<std::size_t> offsets = {
      offsetof(UT_REC, dialog),         offsetof(UT_REC, productID),
      offsetof(UT_REC, serialNumber),   offsetof(UT_REC, romFileSize),
      offsetof(UT_REC, step),           offsetof(UT_REC, state),
      offsetof(UT_REC, modeWaitStart),  offsetof(UT_REC, pollTick),
      offsetof(UT_REC, pollCount),      offsetof(UT_REC, retryCount),
      offsetof(UT_REC, portOpen),       offsetof(UT_REC, sendDone),
      offsetof(UT_REC, flushDone),      offsetof(UT_REC, inUpdateMode),
      offsetof(UT_REC, sendThreadID),   offsetof(UT_REC, flushThreadID),
      offsetof(UT_REC, lastError),      offsetof(UT_REC, romFileRef),
      offsetof(UT_REC, sendBuffer),     offsetof(UT_REC, romFileSpec),
      offsetof(UT_REC, printerNames),   offsetof(UT_REC, romVersion),
      offsetof(UT_REC, PDflag),         offsetof(UT_REC, flushTime),
      offsetof(UT_REC, romInfoSize),    offsetof(UT_REC, romDataSize),
      offsetof(UT_REC, romProductID),   offsetof(UT_REC, devStatus),
      offsetof(UT_REC, devModel),       offsetof(UT_REC, devDescription),
      offsetof(UT_REC, devVersion),     offsetof(UT_REC, matchVendorID),
      offsetof(UT_REC, matchProductID), offsetof(UT_REC, masterPort),
      offsetof(UT_REC, matchingDict),   offsetof(UT_REC, deviceIterator),
      offsetof(UT_REC, usbDeviceRef),   offsetof(UT_REC, deviceIDBuf),
      offsetof(UT_REC, openFlags),      offsetof(UT_REC, dev),
      offsetof(UT_REC, interfaceIterator), offsetof(UT_REC, inPipeRef),
      offsetof(UT_REC, outPipeRef),
  };
  // 43 entries give 42 comparisons of neighbours. Strict less-than also fails when two names share
  // an offset.
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    // The reported index is the later field of the failing pair, counted from 0: index 1 means
    // productID did not come after dialog.
    EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i << " is out of order";
  }
}

TEST(UtRec, KeepsFieldWidths) {
  // sizeof does not evaluate its operand, so the zeroed contents play no part in these checks.
  UT_REC r{};
  EXPECT_EQ(sizeof r.productID, 2u);
  EXPECT_EQ(sizeof r.serialNumber, 256u);
  EXPECT_EQ(sizeof r.step, 2u);
  EXPECT_EQ(sizeof r.state, 2u);
  EXPECT_EQ(sizeof r.modeWaitStart, 4u);
  EXPECT_EQ(sizeof r.pollCount, 2u);
  EXPECT_EQ(sizeof r.portOpen, 1u);
  EXPECT_EQ(sizeof r.lastError, 4u);
  EXPECT_EQ(sizeof r.romFileRef, 2u);
  // Only the total of 2560 bytes is fixed here, not how the array is split into entries.
  EXPECT_EQ(sizeof r.printerNames, 10u * 256u);
  // Only the name member of romFileSpec is checked, not the size of romFileSpec as a whole.
  EXPECT_EQ(sizeof r.romFileSpec.name, 64u);
  EXPECT_EQ(sizeof r.PDflag, 1u);
  EXPECT_EQ(sizeof r.romProductID, 2u);
  EXPECT_EQ(sizeof r.matchProductID, 4u);
  EXPECT_EQ(sizeof r.deviceIDBuf, 256u);
  EXPECT_EQ(sizeof r.openFlags, 4u);
  EXPECT_EQ(sizeof r.inPipeRef, 1u);
  EXPECT_EQ(sizeof r.outPipeRef, 1u);
}

}  // namespace
