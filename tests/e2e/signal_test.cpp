// What can only be seen while the program runs, on the real clock: a signal during the
// transfer, a second signal, and the headless lines reaching a pipe as they are printed.
// Each run is a printer already in update mode (no wait after a mode shift) on a link of
// 32768 bytes a second: every chunk of firmware data takes a second.
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

using std::chrono::seconds;

// Generous: a healthy run ends in a few seconds.
constexpr seconds kLimit{60};

// A folder with the program's name and a firmware file of `dataSize` bytes, and the
// arguments of an unattended run on the slow link.
struct SlowRun {
  TempFolder tmp;
  std::vector<std::string> args;

  explicit SlowRun(std::size_t dataSize) {
    tmp.Write("flushutil", {0});
    Firmware f;
    f.dataSize = dataSize;
    WriteFirmware(f, tmp / "update.dat");
    args = {"--bundle", tmp / "flushutil", "--headless", "--yes", "--transcript", Transcript(),
            "--simulate=" + std::string(E2E_SCENARIOS) + "/slow_link_in_update_mode.json"};
  }
  std::string Transcript() const { return tmp / "run.jsonl"; }
};

bool HasExitEvent(const std::string& transcript) {
  std::ifstream in(transcript);
  for (std::string line; std::getline(in, line);)
    if (line.find("\"event\":\"exit\"") != std::string::npos) return true;
  return false;
}

// The signals the kernel delivers to the process's handlers, from /proc (SigCgt).
std::uint64_t CaughtSignals(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("SigCgt:")) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

std::uint64_t Bit(int signal) { return std::uint64_t(1) << (signal - 1); }

// Polls until `done` holds; false when it did not within the limit.
template <typename F>
bool PollUntil(F done) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(10000);
  }
  return true;
}

// The signal acts as the close box with the quit question answered OK: the run ends on
// the program's own quit path, in the middle of the transfer.
TEST(Signal, DuringTheTransferQuitsThroughTheQuitPath) {
  constexpr std::size_t kDataSize = 8 * 32768;  // eight seconds of transfer
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    SlowRun run(kDataSize);
    Running program(run.tmp.path(), run.args, run.Transcript());
    // The transfer bar moves once the first chunk has gone.
    ASSERT_TRUE(program.ReadLine("transfer: ", kLimit)) << program.Out();
    ASSERT_EQ(::kill(program.Pid(), signal), 0);
    const Outcome o = program.Finish(kLimit);
    // As a shell reports a program that the signal ended: 130, 143, 129.
    EXPECT_EQ(o.status, 128 + signal) << o.err;
    EXPECT_NE(o.out.find("signal: quitting"), std::string::npos) << o.out;
    ASSERT_FALSE(o.events.empty());
    EXPECT_EQ(o.Exit()["event"], "exit");
    EXPECT_EQ(o.Exit()["status"], 128 + signal);
    EXPECT_EQ(o.Exit()["outcome"], "quit");
    EXPECT_EQ(o.Exit()["updateMode"], true);
    // Stopped part-way: some chunks, not all.
    const std::size_t received = o.Printer(0)["received"];
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, kDataSize);
    ExpectEveryOpenClosed(o);
    EXPECT_NE(o.err.find("flushutil: stopped by a signal; the printer was left in update mode\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("flushutil: next step: run flushutil again to finish the update"), std::string::npos)
        << o.err;
  }
}

// A second signal ends the program at once, whatever it is doing: here it is stuck writing
// its first line to a pipe nobody reads, so the first signal's quit can never finish.
TEST(Signal, ASecondSignalEndsTheProgramAtOnce) {
  struct Case {
    int first, second;
  } cases[] = {{SIGINT, SIGINT},  {SIGTERM, SIGTERM}, {SIGINT, SIGTERM},
               {SIGTERM, SIGINT}, {SIGHUP, SIGTERM},  {SIGTERM, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.first)) + ", then " + ::strsignal(c.second));
    SlowRun run(32768);
    Running program(run.tmp.path(), run.args, run.Transcript(), /*stdoutFull=*/true);
    const pid_t pid = program.Pid();
    const std::uint64_t all = Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGHUP);
    ASSERT_TRUE(PollUntil([&] { return (CaughtSignals(pid) & all) == all; }))
        << "the handlers were never installed";
    ASSERT_EQ(::kill(pid, c.first), 0);
    // The handler has been entered once the first signal is no longer caught.
    ASSERT_TRUE(PollUntil([&] { return (CaughtSignals(pid) & Bit(c.first)) == 0; }));
    EXPECT_TRUE(program.Alive()) << "the first signal ended the program";
    ASSERT_EQ(::kill(pid, c.second), 0);
    const auto status = program.WaitStatus(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "the second signal did not end the program";
    ASSERT_TRUE(WIFSIGNALED(*status)) << "exit status " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), c.second);
    EXPECT_FALSE(HasExitEvent(run.Transcript()));
  }
}

// A signal that the program was started with ignored (nohup) stays ignored: the run goes
// on to its end.
TEST(Signal, OneIgnoredAtTheStartStaysIgnored) {
  SlowRun run(32768);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
  Running program(run.tmp.path(), run.args, run.Transcript());
  ::sigaction(SIGHUP, &previous, nullptr);
  const pid_t pid = program.Pid();
  ASSERT_TRUE(PollUntil([&] { return (CaughtSignals(pid) & Bit(SIGTERM)) != 0; }))
      << "the handlers were never installed";
  EXPECT_EQ(CaughtSignals(pid) & Bit(SIGHUP), 0u);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  const Outcome o = program.Finish(kLimit);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.Exit()["outcome"], "updated");
  EXPECT_EQ(o.out.find("signal: quitting"), std::string::npos) << o.out;
}

// Headless lines are line-buffered: each reaches a pipe as it is printed, while the program
// still runs, not all at its end.
TEST(Output, LinesReachAPipeWhileTheProgramRuns) {
  SlowRun run(80000);  // three chunks, the last a short one
  Running program(run.tmp.path(), run.args, run.Transcript());
  const auto first = program.ReadLine("transfer: ", kLimit);
  ASSERT_TRUE(first) << program.Out();
  // Two chunks are still to go: the run has not ended, nor written its exit event.
  EXPECT_TRUE(program.Alive());
  EXPECT_FALSE(HasExitEvent(run.Transcript()));
  EXPECT_NE(*first, "transfer: 100%");
  const Outcome o = program.Finish(kLimit);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.Exit()["outcome"], "updated");
  EXPECT_NE(o.out.find("transfer: 100%\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("rewrite: 100%\n"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace e2e
