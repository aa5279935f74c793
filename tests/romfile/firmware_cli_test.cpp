// The program with a firmware file that cannot be used: the stop alert of the firmware
// file is shown, the dialog never is, and the exit status says a stop alert was shown.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/platform/files/temp_folder.h"
#include "tools/romfile_maker.h"

namespace {

// Runs the program with these arguments; its exit status, or -1.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The child execs argv[0], so the first entry must be the program's own path, with the caller's
  // arguments after it.
  std::string program = FLUSHUTIL_BINARY;
  argv.push_back(program.data());
  // execv takes non-const char pointers and the arguments arrive const, so they are copied; argv
  // points into these copies, which must stay alive until execv.
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // In the child, output and errors go to /dev/null; if execv fails the child exits with 127,
    // which RunProgram returns as an ordinary status.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal all give -1, which no case expects.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Reads one JSON value per line; parsing without exceptions turns a bad line into a discarded
// value, which the is_object check then reports instead of aborting the test.
std::vector<nlohmann::json> Events(const std::string& path) {
  std::vector<nlohmann::json> events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    events.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return events;
}

// Starts from two names and 4096 data bytes, so each case differs from a loadable file only by its
// one change.
std::vector<std::uint8_t> Firmware(const std::function<void(mkrom::RomFields&)>& change) {
  mkrom::RomFields f;
  f.names = {"Model A1", "Model A2"};
  f.version = "1.10";
  f.data = mkrom::PatternData(4096);
  change(f);
  std::string error;
  return *mkrom::Build(f, &error);
}

TEST(BrokenFirmwareFile, ShowsTheFirmwareFileAlertInsteadOfTheDialog) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"magic stored big-endian", "update.dat", Firmware([](auto& f) { f.bigEndianMagic = true; })},
      {"one spare header word", "update.dat", Firmware([](auto& f) { f.spareWords = 1; })},
      {"68 bytes", "update.dat", std::vector<std::uint8_t>(68, 0)},
      {"no file ending in .dat", "UPDATE.DAT", Firmware([](auto&) {})},
  };
  // Each case leaves the bundle's folder without a usable firmware file: a header refused for its
  // contents, a file too short, or only a name whose ending has the wrong case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder tmp;
    tmp.Write("app", {1});
    tmp.Write(c.name, c.bytes);
    // --yes and --headless keep the run from waiting on input, and the transcript records every
    // event as one JSON line.
    const int status = RunProgram({"--simulate", "--headless", "--yes", "--virtual-clock", "--bundle", tmp / "app",
                            "--transcript", tmp / "run.jsonl"});
    EXPECT_EQ(status, 1);
    const auto events = Events(tmp / "run.jsonl");
    ASSERT_FALSE(events.empty());
    int alerts = 0;
    for (const auto& e : events) {
      ASSERT_TRUE(e.is_object());
      // An item event would mean the dialog was drawn.
      EXPECT_NE(e.value("event", ""), "item") << "the dialog was shown: " << e.dump();
      if (e.value("event", "") == "alert") {
        ++alerts;
        EXPECT_EQ(e.value("type", ""), "stop");
        EXPECT_EQ(e.value("list", 0), -2003);
        EXPECT_EQ(e.value("index", 0), 1);
      }
    }
    // Exactly one stop alert, and the transcript's last event is the exit, carrying the same
    // status as the process.
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(events.back().value("event", ""), "exit");
    EXPECT_EQ(events.back().value("status", -1), 1);
  }
}

}  // namespace
