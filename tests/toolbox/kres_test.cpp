// Handles and resources through KRes: the locking convention and the search flag.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/memory.h"
#include "platform/resources.h"
#include "toolbox/kres.h"

namespace {

// One resource type serves both the built-in resource and those the tests add.
constexpr ResType kType = FOUR_CHAR_CODE("kRes");

class KResTest : public ::testing::Test {
 protected:
  // Registers id 1 of kType with bytes 9, 8, 7, opens a scratch resource file that the tests treat
  // as current, and records the live block count so tests can check that every handle they made
  // was freed.
  void SetUp() override {
    plat::resources::AddBuiltin(kType, 1, {9, 8, 7});
    scratch = plat::resources::OpenScratchFile();
    blocks = plat::memory::LiveBlocks();
  }
  // Resets allocation-failure injection, so a count a test left behind cannot make the next test's
  // allocations fail.
  void TearDown() override {
    CloseResFile(scratch);
    plat::memory::FailNextAllocations(0);
  }
  SInt16 scratch = 0;
  long blocks = 0;
};

TEST_F(KResTest, NewHandleIsLockedOnlyInModeTwo) {
  // Modes 0 to 3 and 255: every handle is zero-filled and not purgeable, only mode 2 locks it, and
  // disposal sets the caller's pointer to null.
  for (UInt8 mode : {UInt8(0), UInt8(1), UInt8(2), UInt8(3), UInt8(255)}) {
    SCOPED_TRACE(int(mode));
    Handle h = KRes::k_NewHandle(mode, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 64);
    EXPECT_TRUE(std::all_of(*h, *h + 64, [](char c) { return c == 0; }));
    EXPECT_EQ(plat::memory::IsLocked(h), mode == 2);
    EXPECT_FALSE(plat::memory::IsPurgeable(h));
    KRes::k_DisposHandle(mode, &h);
    EXPECT_EQ(h, nullptr);
  }
  EXPECT_EQ(plat::memory::LiveBlocks(), blocks);
}

TEST_F(KResTest, ShortMemoryGivesNullInEveryMode) {
  for (UInt8 mode : {UInt8(0), UInt8(2)}) {
    // FailNextAllocations(1) makes the next allocation fail; both an unlocking mode and the
    // locking mode then give null rather than a handle.
    plat::memory::FailNextAllocations(1);
    EXPECT_EQ(KRes::k_NewHandle(mode, 16), nullptr);
  }
}

TEST_F(KResTest, DisposeUnlocksFreesAndForgetsOnce) {
  Handle h = KRes::k_NewHandle(KRes::kLockMode, 8);
  ASSERT_TRUE(plat::memory::IsLocked(h));
  KRes::k_DisposHandle(KRes::kLockMode, &h);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(plat::memory::LiveBlocks(), blocks);
  // A nulled handle and a null pointer to a handle are both ignored, so the live block count stays
  // where the first disposal left it.
  KRes::k_DisposHandle(KRes::kLockMode, &h);  // again: nothing
  KRes::k_DisposHandle(KRes::kLockMode, nullptr);
  EXPECT_EQ(plat::memory::LiveBlocks(), blocks);

  // Lock and unlock skip a null handle and set both states otherwise.
  KRes::k_HandleLock(nullptr);
  KRes::k_HandleUnLock(nullptr);
  // Locking clears the purgeable state and unlocking sets it, so each call changes both.
  h = KRes::k_NewHandle(0, 4);
  KRes::k_HandleLock(h);
  EXPECT_TRUE(plat::memory::IsLocked(h));
  EXPECT_FALSE(plat::memory::IsPurgeable(h));
  KRes::k_HandleUnLock(h);
  EXPECT_FALSE(plat::memory::IsLocked(h));
  EXPECT_TRUE(plat::memory::IsPurgeable(h));
  KRes::k_DisposHandle(0, &h);
}

TEST_F(KResTest, SearchFlagOneAlsoLooksInTheOtherOpenFiles) {
  Handle here = KRes::k_NewHandle(0, 2);
  // Adds id 2 to the current scratch file, so ids 1 and 2 each live in exactly one file.
  ASSERT_EQ(KRes::k_AddResource(here, kType, 2, nullptr), noErr);
  struct Case {
    UInt8 flag;
    SInt16 id;
    bool found;
  };
  // Id 1 is only in the program's file, id 2 only in the current one.
  for (const Case c : {Case{1, 1, true}, Case{0, 1, false}, Case{2, 1, false},
                       Case{1, 2, true}, Case{0, 2, true}, Case{1, 3, false}}) {
    SCOPED_TRACE(::testing::Message() << "flag " << int(c.flag) << " id " << c.id);
    Handle h = KRes::k_GetResource(KRes::kLockMode, c.flag, kType, c.id);
    EXPECT_EQ(h != nullptr, c.found);
    if (h) {
      // With kLockMode a fetched resource comes back locked, and releasing it nulls the caller's
      // pointer.
      EXPECT_TRUE(plat::memory::IsLocked(h));
      KRes::k_ReleaseResource(KRes::kLockMode, &h);
      EXPECT_EQ(h, nullptr);
    }
  }
  // Mode 0 leaves the resource unlocked; its first byte is 9, the first of the bytes registered in
  // SetUp.
  Handle loaded = KRes::k_GetResource(0, 1, kType, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(plat::memory::IsLocked(loaded));
  EXPECT_EQ((*loaded)[0], 9);
  KRes::k_ReleaseResource(0, &loaded);
  KRes::k_ReleaseResource(0, &loaded);  // again: nothing
  KRes::k_ReleaseResource(0, nullptr);
}

TEST_F(KResTest, UpdateAndAddReportTheFirstError) {
  // A null handle gives -1 from both calls, before any resource call is made.
  EXPECT_EQ(KRes::k_UpdateResource(nullptr), -1);
  EXPECT_EQ(KRes::k_AddResource(nullptr, kType, 5, nullptr), -1);

  // The program's own file takes no change and no addition.
  Handle own = KRes::k_GetResource(0, 1, kType, 1);
  EXPECT_EQ(KRes::k_UpdateResource(own), resAttrErr);
  KRes::k_ReleaseResource(0, &own);
  // With the application file current, adding fails with addResFailed; the scratch file is then
  // made current again for the additions that follow.
  UseResFile(plat::resources::ApplicationFile());
  Handle h = KRes::k_NewHandle(0, 1);
  EXPECT_EQ(KRes::k_AddResource(h, kType, 5, nullptr), addResFailed);
  UseResFile(scratch);

  // The current file does: added, then changed, each written at once.
  **h = 'x';
  // The name is a Pascal string: the length byte 1, then "n".
  ASSERT_EQ(KRes::k_AddResource(h, kType, 5, reinterpret_cast<const unsigned char*>("\x01n")),
            noErr);
  KRes::k_ReleaseResource(0, &h);
  // Fetching again with flag 0 from the current file shows that the addition was written, and the
  // later update is checked the same way.
  h = KRes::k_GetResource(0, 0, kType, 5);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(**h, 'x');
  **h = 'y';
  EXPECT_EQ(KRes::k_UpdateResource(h), noErr);
  KRes::k_ReleaseResource(0, &h);
  h = KRes::k_GetResource(0, 0, kType, 5);
  EXPECT_EQ(**h, 'y');
  KRes::k_ReleaseResource(0, &h);
}

}  // namespace
