// The real machine: the processes of /proc. A process whose executable is the same file
// as ours is another copy of the program (type 'APPL', creator 'RkPw'); every other one
// is an application of no particular creator. Linux has no Classic environment and no
// front process to change.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process.h"

namespace plat::process {
namespace {

constexpr OSType kUnknownCreator = FOUR_CHAR_CODE("????");
// Above the oldest version on which an update may start.
constexpr SInt32 kReportedSystemVersion = 0x1049;

std::string LinkTarget(const std::string& path) {
  char buf[4096];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

std::string CommandName(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

class RealMachine final : public Machine {
 public:
  std::vector<Process> Processes() const override {
    const std::string self = LinkTarget("/proc/self/exe");
    std::vector<Process> out;
    DIR* dir = opendir("/proc");
    if (!dir) return {Process{Self(), kProgramType, kProgramCreator, "flushutil"}};
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      const unsigned long pid = std::strtoul(name.c_str(), nullptr, 10);
      if (pid == 0 || pid > 0xFFFFFFFFul) continue;
      // Processes of other users hide their executable; they are not copies of ours.
      const std::string exe = LinkTarget("/proc/" + name + "/exe");
      const bool copy = !self.empty() && exe == self;
      out.push_back(Process{UInt32(pid), kProgramType, copy ? kProgramCreator : kUnknownCreator,
                            CommandName(name)});
    }
    closedir(dir);
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.id < b.id; });
    return out;
  }

  UInt32 Self() const override { return UInt32(getpid()); }

  OSErr Ask(OSType selector, SInt32* response) const override {
    switch (selector) {
      case gestaltSystemVersion: *response = kReportedSystemVersion; return noErr;
      case gestaltMenuMgrAttr: *response = 0; return noErr;
      default: return gestaltUndefSelectorErr;
    }
  }

  OSErr BringToFront(UInt32 id) override {
    return kill(pid_t(id), 0) == 0 || errno == EPERM ? noErr : procNotFound;
  }
};

}  // namespace

std::unique_ptr<Machine> MakeRealMachine() { return std::make_unique<RealMachine>(); }

}  // namespace plat::process
