// Scenarios and scripts that cannot be used stop the program before anything reaches a
// printer, with exit status 2 and a message that names the problem.
#include <gtest/gtest.h>

#include "tests/e2e/run.h"

namespace e2e {
namespace {

TEST(UnusableInput, ExitsWithTwoNamingTheProblem) {
  struct Case {
    const char* what;
    const char* scenario;
    const char* script;
    const char* named;  // what the message on stderr names
  } cases[] = {
      {"an unknown write fault", "bad_write_fault_kind.json", "", "printers[0].writeFault.kind"},
      {"a missing scenario", "no_such_scenario.json", "", "no_such_scenario.json"},
      {"a script line that is not an action", "healthy.json", "click 3\npress 2\n", "line 2"},
      {"a rename with one path", "healthy.json", "rename update.dat\n", "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation how;
    how.scenario = c.scenario;
    how.script = c.script;
    const Outcome o = RunProgram(how);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_TRUE(o.Usb().empty());
  }
}

}  // namespace
}  // namespace e2e
