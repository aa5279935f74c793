// A zero-filled record on a virtual clock, with the doubles reset, and a check after
// every test that nothing is left behind: no memory block, thread, open file or open
// port more than at the start.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "tests/update/fake_link.h"

class StepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    previousClock_ = plat::clock::Use(plat::clock::MakeVirtualClock());
    liveBlocks_ = plat::memory::LiveBlocks();
    std::memset(rec_.get(), 0, sizeof(UT_REC));
    rec_->dialog = fake::TheDialog();
  }

  void TearDown() override {
    plat::memory::FailNextAllocations(0);
    plat::threads::FailNextCreations(0);
    EXPECT_EQ(plat::memory::LiveBlocks(), liveBlocks_) << "memory blocks left behind";
    EXPECT_EQ(plat::threads::LiveThreads(), 0) << "threads left behind";
    EXPECT_EQ(fake::file.openRefs, 0) << "firmware file left open";
    plat::clock::Use(std::move(previousClock_));
  }

  // Asserts that the record and the link hold nothing of a transfer or rewrite wait.
  void ExpectAllReleased() {
    EXPECT_FALSE(rec_->portOpen);
    EXPECT_EQ(fake::link.openPorts, 0);
    EXPECT_EQ(rec_->sendBuffer, nullptr);
    EXPECT_EQ(rec_->romFileRef, 0);
    EXPECT_EQ(rec_->sendThreadID, kNoThreadID);
    EXPECT_EQ(rec_->flushThreadID, kNoThreadID);
  }

 public:
  static void SetStatus(UT_REC* rec, const std::string& status) {
    rec->devStatus[0] = UInt8(status.size());
    std::memcpy(rec->devStatus + 1, status.data(), status.size());
  }

 protected:
  UT_REC* rec() { return rec_.get(); }

 private:
  std::unique_ptr<UT_REC> rec_ = std::make_unique<UT_REC>();
  std::unique_ptr<plat::clock::Clock> previousClock_;
  long liveBlocks_ = 0;
};
