#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "platform/events.h"
#include "tests/update/step_fixture.h"
#include "update/steps.h"

namespace {

const fake::Reply kSilent{kErrUSBInterface, ""};

class RewriteWait : public StepTest {
 protected:
  // The state the transfer leaves: port open, pause over.
  void Prepare(UInt32 flushTime) {
    rec()->flushTime = flushTime;
    rec()->portOpen = true;
    rec()->step = STEP_PAUSE_BEFORE_FLUSH;
    rec()->lastError = kErrNone;
    fake::link.openPorts = 1;
  }

  struct Outcome {
    UInt32 result = kErrNone;
    UInt32 startTick = 0;  // the thread's first pass
    UInt32 doneTick = 0;   // the pass that ended the wait
  };

  // Starts the wait and runs FLUSH_ROM once per null event, `ticks` apart, until it
  // decides. `before` runs ahead of each call; once the thread has finished, the
  // printer's answer to the deciding read becomes `final`.
  Outcome RunWait(UInt32 ticks, fake::Reply final,
                  const std::function<void()>& before = [] {}) {
    Outcome out;
    EXPECT_EQ(INIT_FLUSH_ROM(rec(), fake::TheDialog()), kErrNone);
    EXPECT_EQ(rec()->step, STEP_FLUSH_ROM);
    out.startTick = TickCount();
    for (int call = 0; call < 200000; ++call) {
      before();
      const bool wasDone = rec()->flushDone;
      if (wasDone) {
        fake::link.idle = final;
        fake::link.replies.clear();
      }
      out.result = FLUSH_ROM(rec(), fake::TheDialog());
      if (out.result != kErrNone || rec()->step != STEP_FLUSH_ROM) return out;
      if (!wasDone && rec()->flushDone) out.doneTick = TickCount();
      Delay(ticks, nullptr);
    }
    ADD_FAILURE() << "the wait does not end";
    return out;
  }

  std::vector<SInt16> Bar() { return fake::Values(fake::screen.bar2); }
};

TEST_F(RewriteWait, CompleteOnTheFirstPassFillsTheBarAndConfirms) {
  Prepare(120);
  fake::link.replies = {{0, "C0"}};
  Outcome out = RunWait(1, {0, "C0"});
  EXPECT_EQ(out.result, kErrNone);
  EXPECT_EQ(rec()->step, STEP_DONE);
  EXPECT_EQ(out.doneTick, out.startTick);
  EXPECT_EQ(Bar(), (std::vector<SInt16>{0, 100}));
  EXPECT_EQ(rec()->lastError, kErrNone);
  ExpectAllReleased();
}

TEST_F(RewriteWait, AZeroFlushTimeEndsOnTheFirstPass) {
  Prepare(0);
  fake::link.idle = kSilent;
  Outcome out = RunWait(1, {0, "10"});
  EXPECT_EQ(out.result, kErrNone);
  EXPECT_EQ(out.doneTick, out.startTick);
  ASSERT_EQ(Bar().size(), 1u);
  EXPECT_GT(Bar()[0], 100) << "a non-finite estimate shows a full bar";
  ExpectAllReleased();
}

TEST_F(RewriteWait, ASilentPrinterIsWaitedForUntilTheLimitThenJudged) {
  struct Case {
    UInt32 flushTime;
    fake::Reply final;
    UInt32 expected;
  };
  const Case cases[] = {
      {20, {0, "C0"}, kErrNone},  // 20 s: the limit is 60 s, not 40
      {20, {0, "80"}, kErrNone},
      {20, {0, "10"}, kErrNone},
      {20, {0, "90"}, kErrRewrite},
      {20, {0, "A0"}, kErrRewrite},
      {20, {0, "01"}, kErrRewrite},
      {20, kSilent, kErrRewrite},
      {45, {0, "C0"}, kErrNone},  // 45 s: twice the flush time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flushTime);
    SCOPED_TRACE(c.final.status);
    fake::Reset();
    Prepare(c.flushTime);
    fake::link.idle = kSilent;
    Outcome out = RunWait(1, c.final);
    const UInt32 limit = 60 * std::max<UInt32>(60, 2 * c.flushTime);
    EXPECT_EQ(out.doneTick - out.startTick, limit + 1);
    EXPECT_EQ(out.result, c.expected);
    EXPECT_EQ(rec()->step, c.expected == kErrNone ? STEP_DONE : STEP_FLUSH_ROM);
    // A confirmed rewrite shows the completion note (list -1000, index 20), a failed one none.
    using Notes = std::vector<std::pair<SInt16, SInt16>>;
    const Notes expectedNotes = c.expected == kErrNone ? Notes{{-1000, 20}} : Notes{};
    EXPECT_EQ(fake::screen.notes, expectedNotes);
    // The bar rose with time and ended above 100.
    std::vector<SInt16> bar = Bar();
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_GT(bar.back(), 100);
    EXPECT_EQ(rec()->lastError, kErrNone);
    ExpectAllReleased();
  }
}

// "80" is still update mode: waited for half an hour from the start, then a failure;
// other statuses end at the wait's limit and are judged as they are.
TEST_F(RewriteWait, APrinterAnsweringOtherStatusesIsBoundedByTheLimit) {
  struct Case {
    std::string status;
    fake::Reply final;
    UInt32 expected;
    UInt32 limit;
  };
  const Case cases[] = {
      {"80", {0, "80"}, kErrRewrite, 60 * 1800},
      {"10", {0, "10"}, kErrNone, 60 * 240},
      {"90", {0, "90"}, kErrRewrite, 60 * 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fake::Reset();
    Prepare(120);
    fake::link.idle = {0, c.status};
    Outcome out = RunWait(4, c.final);
    const UInt32 limit = c.limit;
    EXPECT_GT(out.doneTick - out.startTick, limit);
    EXPECT_LE(out.doneTick - out.startTick, limit + 4);
    EXPECT_EQ(out.result, c.expected);
    // In the second phase the bar stands still while the printer answers.
    const std::vector<SInt16> bar = Bar();
    EXPECT_GE(bar.back(), 90);
    EXPECT_LE(bar.back(), 91);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), bar.back()), 1);
    ExpectAllReleased();
  }
}

TEST_F(RewriteWait, CompleteInTheSecondPhaseEndsAtOnce) {
  // Past 90 % (6480 ticks): before the limit (14400), and after it while the printer
  // answers "80" (still rewriting).
  for (const UInt32 completeAt : {10000u, 50000u}) {
    SCOPED_TRACE(completeAt);
    fake::Reset();
    Prepare(120);
    fake::link.idle = {0, "80"};
    Outcome out = RunWait(2, {0, "C0"}, [&] {
      if (TickCount() >= completeAt) fake::link.idle = {0, "C0"};
    });
    EXPECT_EQ(out.result, kErrNone);
    EXPECT_EQ(out.doneTick, completeAt);
    EXPECT_EQ(Bar().back(), 100);
    ExpectAllReleased();
  }
}

TEST_F(RewriteWait, TheStatusMessageBlinksEveryThirtyOneTicks) {
  Prepare(20);
  fake::link.idle = kSilent;
  RunWait(1, {0, "C0"});
  const auto& messages = fake::screen.messages;
  ASSERT_GT(messages.size(), 100u);
  EXPECT_EQ(messages[0].value, 4) << "the wait starts with message 4";
  for (std::size_t i = 1; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].value, i % 2 == 1 ? 4 : 0) << i;
    if (i > 1) {
      EXPECT_EQ(messages[i].tick - messages[i - 1].tick, 31u) << i;
    }
  }
}

TEST_F(RewriteWait, ThreadCreationFailureClosesThePort) {
  Prepare(120);
  plat::threads::FailNextCreations(1);
  EXPECT_EQ(INIT_FLUSH_ROM(rec(), fake::TheDialog()), kErrMemory);
  EXPECT_EQ(rec()->step, STEP_PAUSE_BEFORE_FLUSH);
  ExpectAllReleased();
}

TEST_F(RewriteWait, OutOfSequenceCallsDoNothing) {
  rec()->step = STEP_PAUSE_BEFORE_FLUSH;
  EXPECT_EQ(INIT_FLUSH_ROM(rec(), fake::TheDialog()), kErrNone);
  EXPECT_EQ(rec()->step, STEP_PAUSE_BEFORE_FLUSH);
  rec()->step = STEP_FLUSH_ROM;
  EXPECT_EQ(FLUSH_ROM(rec(), fake::TheDialog()), kErrNone);
  EXPECT_EQ(rec()->step, STEP_FLUSH_ROM);
  EXPECT_TRUE(fake::link.log.empty());
  EXPECT_EQ(plat::threads::LiveThreads(), 0);
}

TEST_F(RewriteWait, ClosingTheDialogMidwayReleasesThreadAndPort) {
  Prepare(120);
  fake::link.idle = kSilent;
  ASSERT_EQ(INIT_FLUSH_ROM(rec(), fake::TheDialog()), kErrNone);
  for (int call = 0; call < 5; ++call) ASSERT_EQ(FLUSH_ROM(rec(), fake::TheDialog()), kErrNone);
  ASSERT_EQ(plat::threads::LiveThreads(), 1);
  const std::size_t reads = fake::link.log.size();
  ReleaseUpdateResources(rec());
  ExpectAllReleased();
  EXPECT_EQ(fake::link.log.size(), reads + 1) << "only the port's close follows";
}

}  // namespace
