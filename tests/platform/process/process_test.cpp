// Process Manager and Gestalt over both machines, and the scenario's "system" object.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/process/sim/sim_machine.h"

namespace {

using plat::process::SystemDescription;

class ProcessManager : public ::testing::Test {
 protected:
  // Puts the real machine back so a simulated one does not carry into later tests.
  void TearDown() override { plat::process::Use(plat::process::MakeRealMachine()); }

  // Every process of a walk from kNoProcess: its type and creator.
  static std::vector<std::pair<OSType, OSType>> Walk() {
    // Starts at kNoProcess and follows GetNextProcess until it fails; a process whose information
    // cannot be read is left out of the list.
    std::vector<std::pair<OSType, OSType>> out;
    ProcessSerialNumber psn{0, kNoProcess};
    while (GetNextProcess(&psn) == noErr) {
      ProcessInfoRec info{};
      // The length must be at least kProcessInfoRecLength, or GetProcessInformation answers
      // paramErr.
      info.processInfoLength = kProcessInfoRecLength;
      if (GetProcessInformation(&psn, &info) == noErr)
        out.emplace_back(info.processType, info.processSignature);
    }
    return out;
  }
};

// The simulated machine lists this program first, under kProgramType and kProgramCreator, then the
// described processes in their given order.
TEST_F(ProcessManager, SimulatedWalkListsThisProgramFirstThenTheDescribedProcesses) {
  SystemDescription system;
  system.processes = {{FOUR_CHAR_CODE("FNDR"), FOUR_CHAR_CODE("MACS"), "Finder"},
                      {FOUR_CHAR_CODE("APPL"), FOUR_CHAR_CODE("RkPw"), "copy"}};
  plat::process::Use(plat::process::MakeSimulatedMachine(system));
  const std::vector<std::pair<OSType, OSType>> expected = {
      {plat::process::kProgramType, plat::process::kProgramCreator},
      {FOUR_CHAR_CODE("FNDR"), FOUR_CHAR_CODE("MACS")},
      {FOUR_CHAR_CODE("APPL"), FOUR_CHAR_CODE("RkPw")}};
  EXPECT_EQ(Walk(), expected);

  // The walk ends with procNotFound and leaves the last number in place.
  ProcessSerialNumber psn{0, kNoProcess};
  int steps = 0;
  OSErr err = noErr;
  while ((err = GetNextProcess(&psn)) == noErr) ++steps;
  // Three steps: this program plus the two described processes.
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(err, procNotFound);
}

// The first process of a walk is the current one, found both by GetCurrentProcess's number and by
// kCurrentProcess.
TEST_F(ProcessManager, InformationNamesAndIdentity) {
  SystemDescription system;
  system.processes = {{FOUR_CHAR_CODE("APPL"), FOUR_CHAR_CODE("ttxt"),
                       "A process with a name longer than thirty-one characters"}};
  plat::process::Use(plat::process::MakeSimulatedMachine(system));

  ProcessSerialNumber self{}, first{0, kNoProcess}, second{};
  ASSERT_EQ(GetCurrentProcess(&self), noErr);
  ASSERT_EQ(GetNextProcess(&first), noErr);
  second = first;
  ASSERT_EQ(GetNextProcess(&second), noErr);

  Boolean same = 0;
  ASSERT_EQ(SameProcess(&self, &first, &same), noErr);
  EXPECT_TRUE(same);
  const ProcessSerialNumber current{0, kCurrentProcess};
  ASSERT_EQ(SameProcess(&current, &first, &same), noErr);
  EXPECT_TRUE(same);
  ASSERT_EQ(SameProcess(&self, &second, &same), noErr);
  EXPECT_FALSE(same);

  Str255 name;
  std::fill(std::begin(name), std::end(name), 0xEE);
  ProcessInfoRec info{};
  info.processInfoLength = kProcessInfoRecLength;
  info.processName = name;
  ASSERT_EQ(GetProcessInformation(&second, &info), noErr);
  EXPECT_EQ(info.processSignature, FOUR_CHAR_CODE("ttxt"));
  // The name is cut to 31 bytes, so the length byte and 31 characters fill exactly 32 bytes and
  // byte 32 keeps its 0xEE fill.
  ASSERT_EQ(name[0], 31);
  EXPECT_EQ(std::string(name + 1, name + 32), "A process with a name longer th");
  EXPECT_EQ(name[32], 0xEE);  // nothing beyond the 32 bytes of the buffer

  struct Bad {
    const char* what;
    ProcessSerialNumber psn;
    UInt32 length;
    OSErr err;
  };
  // A record one byte short is paramErr; an unknown number and kNoProcess are procNotFound.
  for (const Bad b : {Bad{"short record", second, kProcessInfoRecLength - 1, paramErr},
                      Bad{"no such process", ProcessSerialNumber{1, 99}, kProcessInfoRecLength,
                          procNotFound},
                      Bad{"kNoProcess", ProcessSerialNumber{0, kNoProcess}, kProcessInfoRecLength,
                          procNotFound}}) {
    ProcessInfoRec i{};
    i.processInfoLength = b.length;
    EXPECT_EQ(GetProcessInformation(&b.psn, &i), b.err) << b.what;
  }
  const ProcessSerialNumber gone{1, 99};
  // Bringing a process to the front fails only for a number the machine does not list.
  EXPECT_EQ(SetFrontProcess(&gone), procNotFound);
  EXPECT_EQ(SetFrontProcess(&second), noErr);
}

// A value that is described is answered, even 0, as bbox shows; a selector described as absent
// (menu set to nullopt) or never known gives gestaltUndefSelectorErr and leaves r as it was, 7.
TEST_F(ProcessManager, GestaltAnswersOrFailsAsDescribed) {
  SystemDescription system;
  system.sysv = 0x1021;
  system.menu = std::nullopt;
  system.bbox = 0;
  plat::process::Use(plat::process::MakeSimulatedMachine(system));
  SInt32 r = 7;
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &r), noErr);
  EXPECT_EQ(r, 0x1021);
  EXPECT_EQ(Gestalt(gestaltBlueBoxAttr, &r), noErr);
  EXPECT_EQ(r, 0);
  r = 7;
  EXPECT_EQ(Gestalt(gestaltMenuMgrAttr, &r), gestaltUndefSelectorErr);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(Gestalt(FOUR_CHAR_CODE("xxxx"), &r), gestaltUndefSelectorErr);
}

// On the real machine a process's number carries its process id in lowLongOfPSN; this program and
// a forked copy both show as APPL with creator RkPw, and the test runner that started it shows
// another creator.
TEST_F(ProcessManager, RealMachineRecognisesACopyOfThisProgramAndNoClassic) {
  plat::process::Use(plat::process::MakeRealMachine());
  // The type and creator that a walk reports for a process id; 0 when it is not listed.
  const auto walkFind = [](pid_t pid) {
    ProcessSerialNumber psn{0, kNoProcess};
    while (GetNextProcess(&psn) == noErr) {
      ProcessInfoRec info{};
      info.processInfoLength = kProcessInfoRecLength;
      if (psn.lowLongOfPSN == UInt32(pid) && GetProcessInformation(&psn, &info) == noErr)
        return std::pair{info.processType, info.processSignature};
    }
    return std::pair<OSType, OSType>{0, 0};
  };
  const std::pair<OSType, OSType> copy{FOUR_CHAR_CODE("APPL"), FOUR_CHAR_CODE("RkPw")};
  EXPECT_EQ(walkFind(getpid()), copy);
  const auto parent = walkFind(getppid());  // the test runner: another program
  EXPECT_NE(parent.first, 0u);
  EXPECT_NE(parent.second, copy.second);

  // The child waits in pause until it is killed, so it is still running while the walk looks for
  // it; waitpid then reaps it.
  const pid_t child = fork();  // runs this same executable
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  const auto seen = walkFind(child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(seen, copy);

  SInt32 r = 0;
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &r), noErr);
  // Only the low 16 bits are compared: the version must be above 0x1020; the menu attribute must
  // have bit 0x2 clear and the blue box selector must fail.
  EXPECT_GT(r & 0xFFFF, 0x1020);
  EXPECT_EQ(Gestalt(gestaltMenuMgrAttr, &r), noErr);
  EXPECT_EQ(r & 0x2, 0);
  EXPECT_NE(Gestalt(gestaltBlueBoxAttr, &r), noErr);
  ProcessSerialNumber self{};
  GetCurrentProcess(&self);
  EXPECT_EQ(SetFrontProcess(&self), noErr);
}

// sysv 4128 is 0x1020; a null menu becomes nullopt; bbox 4294967295 is kept as the 32-bit pattern
// and reads back as -1.
TEST(SystemJson, ReadsTheSystemObject) {
  const auto parsed = plat::process::ParseSystemJson(R"({"printers":[],"system":{
      "sysv": 4128, "menu": null, "bbox": 4294967295,
      "processes": [{"type":"APPL","creator":"RkPw"}, {"type":"FNDR","creator":"bbox","name":"F"}]}})");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->sysv, 0x1020);
  EXPECT_EQ(parsed->menu, std::nullopt);
  EXPECT_EQ(parsed->bbox, -1);
  ASSERT_EQ(parsed->processes.size(), 2u);
  EXPECT_EQ(parsed->processes[1].type, FOUR_CHAR_CODE("FNDR"));
  EXPECT_EQ(parsed->processes[1].creator, FOUR_CHAR_CODE("bbox"));
  EXPECT_EQ(parsed->processes[1].name, "F");

  // Without the object: a system on which an update may start, without Classic.
  const auto plain = plat::process::ParseSystemJson(R"({"printers":[{}]})");
  ASSERT_TRUE(plain);
  EXPECT_GT(plain->sysv.value_or(0), 0x1020);
  EXPECT_TRUE(plain->processes.empty());
}

// Each refusal names the field path in its message, down to an entry's index: wrong JSON types,
// unknown keys, a type code of three characters, a missing creator, pid 0 or a pid given as text,
// and bbox beyond the range in which 4294967295 is still accepted but 4294967296 and -2147483649
// are not; text that is not complete JSON is reported as "JSON".
TEST(SystemJson, NamesTheFieldThatCannotBeUsed) {
  struct Case {
    const char* json;
    const char* field;
  };
  const Case cases[] = {
      {"[1,2]", "scenario"},
      {"{\"system\": 5}", "system"},
      {"{\"system\": {\"sysv\": \"10.4\"}}", "system.sysv"},
      {"{\"system\": {\"menu\": 1.5}}", "system.menu"},
      {"{\"system\": {\"bbox\": 4294967296}}", "system.bbox"},
      {"{\"system\": {\"bbox\": -2147483649}}", "system.bbox"},
      {"{\"system\": {\"sysvv\": 1}}", "system.sysvv"},
      {"{\"system\": {\"processes\": {}}}", "system.processes"},
      {"{\"system\": {\"processes\": [3]}}", "system.processes[0]"},
      {"{\"system\": {\"processes\": [{\"type\":\"APP\",\"creator\":\"RkPw\"}]}}",
       "system.processes[0].type"},
      {"{\"system\": {\"processes\": [{\"type\":\"APPL\"}]}}", "system.processes[0].creator"},
      {"{\"system\": {\"processes\": [{\"type\":\"APPL\",\"creator\":\"RkPw\"},"
       "{\"type\":\"APPL\",\"creator\":\"RkPw\",\"pid\":0}]}}",
       "system.processes[1].pid"},
      {"{\"system\": {\"processes\": [{\"type\":\"APPL\",\"creator\":\"RkPw\",\"pid\":\"7\"}]}}",
       "system.processes[0].pid"},
      {"{\"system\": {\"processes\": [{\"type\":\"APPL\",\"creator\":\"RkPw\",\"user\":7}]}}",
       "system.processes[0].user"},
      {"{\"system\": {\"processes\": [{\"type\":\"APPL\",\"creator\":\"RkPw\",\"uid\":7}]}}",
       "system.processes[0].uid"},
      {"{\"system\": ", "JSON"},
  };
  for (const Case& c : cases) {
    const auto parsed = plat::process::ParseSystemJson(c.json);
    EXPECT_FALSE(parsed) << c.json;
    EXPECT_NE(parsed.error().find(c.field), std::string::npos) << c.json << " -> " << parsed.error();
  }
}

}  // namespace
