// The checks on the running environment, on a simulated machine described by each case.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/environment.h"
#include "platform/clock/clock.h"
#include "platform/events.h"
#include "platform/process.h"
#include "platform/process/sim/sim_machine.h"
#include "toolbox/kcom.h"

namespace {

using plat::process::SimulatedMachine;
using plat::process::SystemDescription;
using Entry = SystemDescription::Entry;

// Type and creator codes used to build the simulated process list. Each entry is {type, creator,
// ...}. The cases treat APPL with creator RkPw as another copy of this program.
constexpr OSType APPL = FOUR_CHAR_CODE("APPL");
constexpr OSType RkPw = FOUR_CHAR_CODE("RkPw");
constexpr OSType FNDR = FOUR_CHAR_CODE("FNDR");
constexpr OSType bbox = FOUR_CHAR_CODE("bbox");
constexpr OSType bxls = FOUR_CHAR_CODE("bxls");
constexpr OSType MACS = FOUR_CHAR_CODE("MACS");

// Every test installs its own simulated machine and gets the real one back afterwards, so no
// simulated state leaks into later tests.
class Environment : public ::testing::Test {
 protected:
  // Installs a machine; the returned pointer stays valid until the next call.
  SimulatedMachine* Machine(SystemDescription system) {
    // plat::process::Use takes ownership, so the raw pointer stays valid only while this machine
    // is installed, that is, until the next Machine call or TearDown.
    auto m = std::make_unique<SimulatedMachine>(std::move(system));
    SimulatedMachine* raw = m.get();
    plat::process::Use(std::move(m));
    return raw;
  }
  void TearDown() override { plat::process::Use(plat::process::MakeRealMachine()); }
};

// SerchAppl reports 1 when some other process has both this copy's type and creator, and asks for
// this copy and that process to come to the front. Ids follow list order: in {FNDR MACS}, {APPL
// RkPw} the match has id 3, giving {1, 3}. With two matches only the first is brought forward.
TEST_F(Environment, AnotherCopyIsFoundAndEveryMatchComesToTheFront) {
  struct Case {
    const char* name;
    std::vector<Entry> others;
    Boolean running;
    std::vector<UInt32> front;  // ids: this copy is 1, the others 2, 3, ...
  };
  const Case cases[] = {
      {"this copy alone", {}, 0, {1}},
      {"a second copy", {{APPL, RkPw, ""}}, 1, {1, 2}},
      {"same creator, other type", {{FOUR_CHAR_CODE("APPC"), RkPw, ""}}, 0, {1}},
      {"same type, other creator", {{APPL, MACS, ""}}, 0, {1}},
      {"second copy later in the list", {{FNDR, MACS, ""}, {APPL, RkPw, ""}}, 1, {1, 3}},
      {"the walk stops at the second match", {{APPL, RkPw, ""}, {APPL, RkPw, ""}}, 1, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemDescription system;
    system.processes = c.others;
    SimulatedMachine* machine = Machine(system);
    // SerchAppl is called first, so FrontRequests holds the requests it made.
    EXPECT_EQ(SerchAppl(), c.running);
    EXPECT_EQ(machine->FrontRequests(), c.front);
  }
}

// The cases allow Classic either through bit 0x2 of the menu answer or through a bbox answer of 0;
// a nullopt answer counts as failing. They also require a running process whose type and creator
// are exactly FNDR/bbox or APPL/bxls. Swapped pairs, or only other processes, give 0 even when the
// answers allow Classic.
TEST_F(Environment, ClassicNeedsAnAnswerThatAllowsItAndOneOfItsProcesses) {
  struct Case {
    const char* name;
    std::optional<SInt32> menu;
    std::optional<SInt32> bboxAnswer;
    std::vector<Entry> others;
    Boolean running;
  };
  const Case cases[] = {
      {"Classic finder, menu bit set", 0x2, std::nullopt, {{FNDR, bbox, ""}}, 1},
      {"Classic finder, menu bit clear, bbox undefined", 0x0, std::nullopt, {{FNDR, bbox, ""}}, 0},
      {"Classic finder, menu has other bits only", ~SInt32(0x2), std::nullopt,
       {{FNDR, bbox, ""}}, 0},
      {"Classic application, bbox answers 0", std::nullopt, 0, {{APPL, bxls, ""}}, 1},
      {"Classic application, bbox answers non-zero", 0x0, 1, {{APPL, bxls, ""}}, 0},
      {"both answers failing", std::nullopt, std::nullopt, {{FNDR, bbox, ""}, {APPL, bxls, ""}}, 0},
      {"APPL with creator bbox does not count", 0x2, 0, {{APPL, bbox, ""}}, 0},
      {"FNDR with creator bxls does not count", 0x2, 0, {{FNDR, bxls, ""}}, 0},
      {"answers allow Classic but none of its processes runs", 0x2, 0, {{APPL, MACS, ""}}, 0},
      {"a Classic process after others", 0x2, std::nullopt,
       {{APPL, MACS, ""}, {APPL, RkPw, ""}, {FNDR, bbox, ""}, {APPL, MACS, ""}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemDescription system;
    system.menu = c.menu;
    system.bbox = c.bboxAnswer;
    system.processes = c.others;
    Machine(system);
    EXPECT_EQ(CheckRunningClassic(), c.running);
  }
}

// The version is the answer's low 16 bits read as SInt16: 0x00051049 gives 0x1049, and 0x8000
// gives -32768. A failing answer gives 0.
TEST_F(Environment, SystemVersionIsTheLowHalfOfTheAnswerOrZero) {
  struct Case {
    std::optional<SInt32> sysv;
    SInt16 version;
  };
  for (const Case c : {Case{0x1020, 0x1020}, Case{0x1021, 0x1021}, Case{0x00051049, 0x1049},
                       Case{std::nullopt, 0}, Case{0x8000, SInt16(-32768)}}) {
    SystemDescription system;
    system.sysv = c.sysv;
    Machine(system);
    // A missing answer is printed as -1 in the failure message.
    EXPECT_EQ(KCom::GetOSVersion(), c.version) << std::hex << c.sysv.value_or(-1);
  }
}

TEST_F(Environment, WaitLetsTheGivenTicksPass) {
  // The virtual clock makes Wait cost no real time and the tick delta exact. The previous clock is
  // put back at the end.
  auto previous = plat::clock::Use(plat::clock::MakeVirtualClock());
  for (UInt32 ticks : {0u, 1u, 60u, 1200u}) {
    const UInt32 before = TickCount();
    KCom::Wait(ticks);
    EXPECT_EQ(TickCount() - before, ticks);
  }
  plat::clock::Use(std::move(previous));
}

}  // namespace
