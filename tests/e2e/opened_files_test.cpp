// The files the program opens or changes for the user: the transcript is never written
// through a symbolic link, into a FIFO or a folder, nor left writable by others; the
// script's rename works only on simulated printers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/e2e/run.h"
#include "tests/platform/files/temp_folder.h"

namespace e2e {
namespace {

TEST(TranscriptFile, IsRefusedWhenItIsNotARegularFile) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path, const std::string& folder)> make;
    const char* why;
  } cases[] = {
      {"a symbolic link to a file",
       [](const std::string& path, const std::string& folder) {
         // The victim holds known text, so any write that followed the link would show up as
         // changed content.
         std::ofstream(folder + "/victim") << "keep me";
         std::filesystem::create_symlink(folder + "/victim", path);
       },
       "it is a symbolic link"},
      {"a dangling symbolic link",
       [](const std::string& path, const std::string& folder) {
         // The link points at a file that does not exist, so opening the path with creation would
         // make that file beside the link, and the check after the run would find it.
         std::filesystem::create_symlink(folder + "/created-through-the-link", path);
       },
       "it is a symbolic link"},
      {"a FIFO without a reader", [](const std::string& path, const std::string&) { ::mkfifo(path.c_str(), 0600); },
       "it is not a regular file"},
      {"a folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
       "it is a folder"},
  };
  // Each case gets its own temporary folder, so a link, FIFO or folder made for one case cannot
  // affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder tmp;
    tmp.Write("flushutil", {0});
    WriteFirmware(Firmware{}, tmp / "update.dat");
    const std::string path = tmp / "run.jsonl";
    c.make(path, tmp.path());
    const Outcome o = RunArgs({"--bundle", tmp / "flushutil", "--simulate", "--headless", "--yes",
                               "--virtual-clock", "--transcript", path},
                              "");
    // Status 2 is the refusal expected before any update starts, with the reason at the end of the
    // stderr line, e.g. "cannot create the transcript file <path>: it is a folder".
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("cannot create the transcript file " + path + ": " + c.why), std::string::npos)
        << o.err;
    // Nothing was written through the link, and nothing was created behind it.
    std::ifstream victim(tmp / "victim");
    // Only the first case makes the victim; in the other cases the stream does not open and the
    // content check is skipped.
    if (victim) {
      std::string kept((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, "keep me");
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "created-through-the-link"));
  }
}

TEST(TranscriptFile, IsCreatedWithoutGroupOrOtherWriteAndAnOldFileIsReplaced) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  WriteFirmware(Firmware{}, tmp / "update.dat");
  const std::string fresh = tmp / "fresh.jsonl";
  // Filled with 'x', so any byte left over from the old file after the run shows up as "xxxx".
  const std::string old = tmp.Write("old.jsonl", std::vector<std::uint8_t>(100000, 'x'));
  // With umask 0, the mode the program asks for alone decides the permission bits. It is restored
  // before any assertion, so a failed check cannot leave the test process at zero.
  const mode_t saved = ::umask(0);  // the program inherits the widest umask
  const Outcome a = RunArgs({"--bundle", tmp / "flushutil", "--simulate", "--headless", "--yes",
                             "--virtual-clock", "--transcript", fresh},
                            fresh);
  const Outcome b = RunArgs({"--bundle", tmp / "flushutil", "--simulate", "--headless", "--yes",
                             "--virtual-clock", "--transcript", old},
                            old);
  ::umask(saved);
  EXPECT_EQ(a.status, 0) << a.err;
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // Every group and other bit must be clear, while the owner keeps both read and write.
  EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << st.st_mode;
  EXPECT_EQ(st.st_mode & 0600, 0600u) << std::oct << st.st_mode;
  // The old file's bytes are gone: it holds this run's transcript only.
  EXPECT_EQ(b.status, 0) << b.err;
  std::ifstream in(old);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept.find("xxxx"), std::string::npos);
  // rfind at position 0 is a prefix test: the file must start with this run's first event object.
  EXPECT_EQ(kept.rfind("{\"tick\":", 0), 0u) << kept.substr(0, 80);
  EXPECT_EQ(b.Exit().value("outcome", ""), "updated");
}

TEST(ScriptRename, WorksOnlyWithSimulatedPrinters) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  WriteFirmware(Firmware{}, tmp / "update.dat");
  const std::string from = tmp.Write("a.txt", {'a'});
  const std::string text = "close\nrename " + from + " " + (tmp / "b.txt") + "\n";
  const std::string script = tmp.Write("script.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  const Outcome o = RunArgs({"--bundle", tmp / "flushutil", "--headless", "--virtual-clock", "--script",
                             script},
                            "");
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("script " + script + ": line 2: rename works only with --simulate"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(std::filesystem::exists(from));
}

}  // namespace
}  // namespace e2e
