// The Memory Manager's blocks, handle states and injected shortages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/memory.h"

namespace {

class Memory : public ::testing::Test {
 protected:
  // Clears any shortage left by a test that stopped early, so later allocations do not fail.
  void TearDown() override { plat::memory::FailNextAllocations(0); }
};

// Each size makes one pointer and one handle and frees both, so the count rises by exactly 2 and
// falls back; size 0 still gives a non-null block, and disposing null changes nothing.
TEST_F(Memory, BlocksAreZeroFilledAndCounted) {
  const long live = plat::memory::LiveBlocks();
  for (Size size : {Size(0), Size(1), Size(32768)}) {
    Ptr p = NewPtrClear(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_TRUE(std::all_of(p, p + size, [](char c) { return c == 0; }));
    Handle h = NewHandleClear(size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), size);
    EXPECT_TRUE(std::all_of(*h, *h + size, [](char c) { return c == 0; }));
    EXPECT_EQ(plat::memory::LiveBlocks(), live + 2);
    DisposePtr(p);
    DisposeHandle(h);
    EXPECT_EQ(plat::memory::LiveBlocks(), live);
  }
  DisposePtr(nullptr);
  DisposeHandle(nullptr);
  EXPECT_EQ(plat::memory::LiveBlocks(), live);
}

TEST_F(Memory, ShortagesFailTheNextAllocationsOnly) {
  const long live = plat::memory::LiveBlocks();
  // Exactly the next two allocations fail with memFullErr, pointers and handles alike, and the
  // third succeeds.
  plat::memory::FailNextAllocations(2);
  EXPECT_EQ(NewPtrClear(8), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(NewHandleClear(8), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  Ptr p = NewPtrClear(8);
  EXPECT_NE(p, nullptr);
  DisposePtr(p);
  EXPECT_EQ(NewPtrClear(-1), nullptr);  // a negative size is refused
  EXPECT_EQ(NewHandleClear(-1), nullptr);
  // A new count replaces the old one rather than adding to it, so 0 after 5 leaves no failures
  // pending.
  plat::memory::FailNextAllocations(5);
  plat::memory::FailNextAllocations(0);
  p = NewPtrClear(1);
  EXPECT_NE(p, nullptr);
  DisposePtr(p);
  EXPECT_EQ(plat::memory::LiveBlocks(), live);
}

// The lock and purge flags are separate and follow only their own calls.
TEST_F(Memory, HandleStatesFollowLockAndPurgeCalls) {
  Handle h = NewHandleClear(4);
  EXPECT_FALSE(plat::memory::IsLocked(h));
  EXPECT_FALSE(plat::memory::IsPurgeable(h));
  HLockHi(h);
  HPurge(h);
  EXPECT_TRUE(plat::memory::IsLocked(h));
  EXPECT_TRUE(plat::memory::IsPurgeable(h));
  HUnlock(h);
  HNoPurge(h);
  EXPECT_FALSE(plat::memory::IsLocked(h));
  EXPECT_FALSE(plat::memory::IsPurgeable(h));
  DisposeHandle(h);
  // Null handles answer false and are left alone.
  HLockHi(nullptr);
  EXPECT_FALSE(plat::memory::IsLocked(nullptr));
  EXPECT_EQ(GetHandleSize(nullptr), 0);
}

// Copies as memmove does: moving "abcde" two places right gives "ababcdeh", and moving it back two
// places left gives "abcdedeh".
TEST_F(Memory, BlockMoveHandlesOverlap) {
  char buf[] = "abcdefgh";
  BlockMove(buf, buf + 2, 5);
  EXPECT_STREQ(buf, "ababcdeh");
  BlockMove(buf + 2, buf, 5);
  EXPECT_STREQ(buf, "abcdedeh");
  BlockMove(buf, buf + 1, 0);
  BlockMove(buf, buf + 1, -3);  // nothing for counts of zero or less
  EXPECT_STREQ(buf, "abcdedeh");
}

}  // namespace
