// Child processes for the tests that run programs (the program itself, tmux, Xvfb,
// xdotool): one fork and exec with the standard streams, the environment and the working
// folder chosen by the caller. Everything the child needs is made before the fork, so the
// child only opens, duplicates and executes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace spawn {

// Where one of the child's standard streams goes.
struct Stream {
  enum class Kind { kNull, kInherit, kDescriptor, kFile };
  Kind kind = Kind::kNull;
  int fd = -1;       // kDescriptor
  std::string path{};  // kFile: created, or emptied first

  static Stream Null() { return {}; }  // /dev/null
  static Stream Inherit() { return {Kind::kInherit, -1, {}}; }
  static Stream To(int fd) { return {Kind::kDescriptor, fd, {}}; }
  static Stream File(std::string path) { return {Kind::kFile, -1, std::move(path)}; }
};

struct Options {
  std::map<std::string, std::string> env{};  // set on top of this process's environment
  std::string folder{};                      // the child's working folder; empty: this one
  Stream in{}, out{}, err{};                 // /dev/null unless chosen
  int keep = -1;  // a close-on-exec descriptor that the child keeps open
};

// Starts `argv` (argv[0] searched in PATH when it holds no slash). The child's process id,
// or -1 when it could not be started. A child that cannot open a stream's file or enter its
// folder exits with status 126; one whose program cannot be executed, with 127.
pid_t Start(const std::vector<std::string>& argv, const Options& options = {});

// Waits up to `limit` for a child to end: its exit status, 128 + n when signal n ended it,
// -1 when it cannot be waited for; nothing when it still runs.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit);

// Runs `argv` to its end with its standard output and error on pipes, read while it runs
// (into *out and *err when given; `options.out` and `options.err` are not used). Its exit
// status, or -1 when it could not be started or did not exit normally.
int Run(const std::vector<std::string>& argv, const Options& options = {}, std::string* out = nullptr,
        std::string* err = nullptr);

}  // namespace spawn
