// The real time a window or terminal spends per idle null event on the virtual clock.
#include "platform/ui/virtual_pace.h"

#include <gtest/gtest.h>

namespace {

using plat::clock::FromTicks;
using plat::clock::Micros;
using plat::ui::VirtualPace;

TEST(VirtualPace, AMillisecondPerTickWhileTheDialogChangesThenRests) {
  struct Step {
    const char* what;
    bool changed;       // the dialog changed before this null event
    Micros now, deadline;
    int ms;
  } steps[] = {
      {"a deadline already passed", false, FromTicks(10), FromTicks(10), 0},
      {"six ticks ahead", false, FromTicks(10), FromTicks(16), 6},
      {"part of a tick counts as a tick", false, FromTicks(16), FromTicks(16) + Micros(1), 1},
      {"one tick ahead", false, FromTicks(16), FromTicks(17), 1},
      // 25 s of virtual time without a change: from now on the dialog rests.
      {"the last brisk wait", false, FromTicks(17), FromTicks(17 + 1500), 1500},
      {"resting", false, FromTicks(1517), FromTicks(1523), VirtualPace::kRestingMs},
      {"resting, however far the deadline", false, FromTicks(1523), FromTicks(9000), VirtualPace::kRestingMs},
      {"a change makes it brisk again", true, FromTicks(9000), FromTicks(9006), 6},
  };
  VirtualPace pace;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.changed) pace.Changed();
    EXPECT_EQ(pace.WaitMs(s.now, s.deadline), s.ms);
  }
}

}  // namespace
