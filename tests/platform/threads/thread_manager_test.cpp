#include "platform/threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each worker appends its name and pass number to a shared log, so the log shows the
// order in which threads ran.
struct Script {
  std::vector<std::string> log;
  int passes = 0;                  // passes before the entry returns (-1: for ever)
  std::vector<ThreadID> yieldTo;  // per pass: a thread to hand to by name (else any)
  ThreadID self = kNoThreadID;
  bool destroyed = false;  // set by a stack object's destructor
};

struct Guard {
  bool* flag;
  ~Guard() { *flag = true; }
};

// A log entry: the thread's letter and its pass. Appended in place: GCC 12 in Release
// warns (-Wrestrict) on `"w" + std::to_string(pass)`.
std::string Entry(char thread, int pass) {
  std::string entry(1, thread);
  entry += std::to_string(pass);
  return entry;
}

void* Worker(void* param) {
  auto* s = static_cast<Script*>(param);
  Guard guard{&s->destroyed};
  GetCurrentThread(&s->self);
  for (int pass = 0; s->passes < 0 || pass < s->passes; ++pass) {
    s->log.push_back(Entry('w', pass));
    if (std::size_t(pass) < s->yieldTo.size()) {
      YieldToThread(s->yieldTo[std::size_t(pass)]);
    } else {
      YieldToAnyThread();
    }
  }
  s->log.push_back("end");
  return s;
}

void* Helper(void* param) {
  auto* log = static_cast<std::vector<std::string>*>(param);
  for (int pass = 0;; ++pass) {
    log->push_back(Entry('h', pass));
    YieldToAnyThread();
  }
}

ThreadID Make(void* (*entry)(void*), void* param, void** result = nullptr) {
  ThreadID id = kNoThreadID;
  EXPECT_EQ(NewThread(kCooperativeThread, entry, param, 0, kCreateIfNeeded, result, &id), noErr);
  EXPECT_NE(id, kNoThreadID);
  return id;
}

class ThreadManager : public ::testing::Test {
 protected:
  void TearDown() override {
    plat::threads::FailNextCreations(0);
    EXPECT_EQ(plat::threads::LiveThreads(), 0);
  }
};

TEST_F(ThreadManager, WorkerRunsOnePassPerYieldAndEndsWithItsResult) {
  Script s;
  s.passes = 3;
  void* result = nullptr;
  ThreadID id = Make(Worker, &s, &result);
  EXPECT_TRUE(s.log.empty()) << "a new thread waits for its first turn";
  for (int turn = 0; turn < 4; ++turn) {
    ASSERT_EQ(YieldToThread(id), noErr);
    s.log.push_back(Entry('m', turn));
  }
  EXPECT_EQ(s.log, (std::vector<std::string>{"w0", "m0", "w1", "m1", "w2", "m2", "end", "m3"}));
  EXPECT_EQ(s.self, id);
  EXPECT_EQ(result, &s);
  EXPECT_TRUE(s.destroyed);
  EXPECT_EQ(YieldToThread(id), threadNotFoundErr) << "an ended thread cannot be resumed";
  EXPECT_EQ(plat::threads::LiveThreads(), 1);
  EXPECT_EQ(DisposeThread(id, nullptr, false), noErr);
}

TEST_F(ThreadManager, DisposingAParkedThreadUnwindsItWithoutRunningMore) {
  Script s;
  s.passes = -1;
  ThreadID id = Make(Worker, &s);
  ASSERT_EQ(YieldToThread(id), noErr);
  ASSERT_EQ(YieldToThread(id), noErr);
  EXPECT_EQ(DisposeThread(id, nullptr, false), noErr);
  EXPECT_EQ(s.log, (std::vector<std::string>{"w0", "w1"}));
  EXPECT_TRUE(s.destroyed) << "objects on the parked stack are destroyed";
  EXPECT_EQ(plat::threads::LiveThreads(), 0);
  EXPECT_EQ(YieldToThread(id), threadNotFoundErr);
}

TEST_F(ThreadManager, DisposingAThreadThatNeverRanSkipsItsEntry) {
  Script s;
  s.passes = 1;
  ThreadID id = Make(Worker, &s);
  EXPECT_EQ(DisposeThread(id, nullptr, false), noErr);
  EXPECT_TRUE(s.log.empty());
  EXPECT_FALSE(s.destroyed);
}

TEST_F(ThreadManager, YieldToAnyReturnsToTheThreadThatYieldedLast) {
  // main -> A; A hands to B by name; B yields to any and gets back to A (not to main);
  // A yields to any and gets back to main. A and B share one log.
  Script a;
  a.passes = -1;
  ThreadID b = Make(Helper, &a.log);
  a.yieldTo = {b};
  ThreadID aId = Make(Worker, &a);
  ASSERT_EQ(YieldToThread(aId), noErr);
  a.log.push_back("m");
  EXPECT_EQ(a.log, (std::vector<std::string>{"w0", "h0", "w1", "m"}));
  EXPECT_EQ(DisposeThread(aId, nullptr, false), noErr);
  EXPECT_EQ(DisposeThread(b, nullptr, false), noErr);
}

// Hand-overs are context switches: every made thread runs on the OS thread that made it,
// on a stack of its own that holds a large frame.
TEST_F(ThreadManager, ThreadsRunOnTheCallersOSThreadWithRoomyStacks) {
  struct Probe {
    std::thread::id os;
    unsigned char sum = 0;
  } probe;
  ThreadID id = Make(
      [](void* param) -> void* {
        auto* p = static_cast<Probe*>(param);
        p->os = std::this_thread::get_id();
        unsigned char frame[256 * 1024];
        std::memset(frame, 1, sizeof frame);
        volatile std::size_t last = sizeof frame - 1;  // an index the compiler cannot fold
        p->sum = static_cast<unsigned char>(frame[0] + frame[last]);
        YieldToAnyThread();
        return nullptr;
      },
      &probe);
  ASSERT_EQ(YieldToThread(id), noErr);
  EXPECT_EQ(probe.os, std::this_thread::get_id());
  EXPECT_EQ(probe.sum, 2);
  EXPECT_EQ(DisposeThread(id, nullptr, false), noErr);
}

// A made thread may dispose of another parked one; the disposer runs on afterwards.
TEST_F(ThreadManager, AMadeThreadDisposesOfAParkedOne) {
  struct Pair {
    Script victim;
    ThreadID victimId = kNoThreadID;
    OSErr disposed = 1;
  } pair;
  pair.victim.passes = -1;
  pair.victimId = Make(Worker, &pair.victim);
  ASSERT_EQ(YieldToThread(pair.victimId), noErr);
  ThreadID killer = Make(
      [](void* param) -> void* {
        auto* p = static_cast<Pair*>(param);
        p->disposed = DisposeThread(p->victimId, nullptr, false);
        p->victim.log.push_back("after");
        return nullptr;
      },
      &pair);
  ASSERT_EQ(YieldToThread(killer), noErr);
  EXPECT_EQ(pair.disposed, noErr);
  EXPECT_TRUE(pair.victim.destroyed);
  EXPECT_EQ(pair.victim.log, (std::vector<std::string>{"w0", "after"}));
  EXPECT_EQ(DisposeThread(killer, nullptr, false), noErr);
}

// Threads still parked when their OS thread ends are unwound, not leaked.
TEST_F(ThreadManager, ThreadsLeftAtTheEndOfTheirOSThreadAreUnwound) {
  Script s;
  s.passes = -1;
  std::thread os([&] {
    ThreadID id = Make(Worker, &s);
    YieldToThread(id);
    YieldToThread(id);
  });
  os.join();
  EXPECT_EQ(s.log, (std::vector<std::string>{"w0", "w1"}));
  EXPECT_TRUE(s.destroyed);
}

TEST_F(ThreadManager, RefusesWhatItCannotDo) {
  ThreadID id = 77;
  plat::threads::FailNextCreations(1);
  EXPECT_EQ(NewThread(kCooperativeThread, Worker, nullptr, 0, kCreateIfNeeded, nullptr, &id),
            memFullErr);
  EXPECT_EQ(id, kNoThreadID);
  EXPECT_EQ(plat::threads::LiveThreads(), 0);
  EXPECT_EQ(NewThread(kCooperativeThread, nullptr, nullptr, 0, 0, nullptr, &id), paramErr);
  EXPECT_EQ(NewThread(kCooperativeThread, Worker, nullptr, 0, 0, nullptr, nullptr), paramErr);

  struct Case {
    const char* what;
    OSErr (*call)();
    OSErr expected;
  };
  const Case cases[] = {
      {"yield to an unknown thread", [] { return YieldToThread(12345); }, threadNotFoundErr},
      {"yield to itself", [] { return YieldToThread(kCurrentThreadID); }, noErr},
      {"yield to any with nothing to return to", [] { return YieldToAnyThread(); }, noErr},
      {"dispose of an unknown thread", [] { return DisposeThread(12345, nullptr, false); },
       threadNotFoundErr},
      {"dispose of the application thread",
       [] { return DisposeThread(kApplicationThreadID, nullptr, false); }, threadProtocolErr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

  ThreadID current = kNoThreadID;
  GetCurrentThread(&current);
  EXPECT_EQ(current, kApplicationThreadID);
}

TEST_F(ThreadManager, CreationFailuresCountDown) {
  plat::threads::FailNextCreations(2);
  Script s;
  for (OSErr expected : {memFullErr, memFullErr, noErr}) {
    ThreadID id = kNoThreadID;
    EXPECT_EQ(NewThread(kCooperativeThread, Worker, &s, 0, kCreateIfNeeded, nullptr, &id),
              expected);
    if (id != kNoThreadID) {
      EXPECT_EQ(DisposeThread(id, nullptr, false), noErr);
    }
  }
}

}  // namespace
