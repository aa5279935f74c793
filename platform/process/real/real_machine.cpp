// The real machine: the processes of /proc, listed by ascending process id. A process
// whose executable is the same file as ours is another copy of the program (type 'APPL',
// creator 'RkPw'); every other one is an application of no particular creator. Linux has
// no Classic environment and no front process to change.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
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

// The process id that a /proc entry names, or 0.
UInt32 PidOf(const char* name) {
  if (*name == '\0') return 0;
  unsigned long pid = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    pid = pid * 10 + unsigned(*p - '0');
    if (pid > 0xFFFFFFFFul) return 0;
  }
  return UInt32(pid);
}

// The user who owns a /proc entry: the name, or the uid's number when it has none.
std::string OwnerOf(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return "?";
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(st.st_uid, &pw, buffer, sizeof buffer, &found) == 0 && found) return pw.pw_name;
  return std::to_string(st.st_uid);
}

class RealMachine final : public Machine {
 public:
  std::optional<UInt32> NextAfter(UInt32 after) const override {
    DIR* dir = opendir("/proc");
    if (!dir) return after < Self() ? std::optional(Self()) : std::nullopt;
    std::optional<UInt32> next;
    while (dirent* e = readdir(dir)) {
      const UInt32 pid = PidOf(e->d_name);
      if (pid > after && (!next || pid < *next)) next = pid;
    }
    closedir(dir);
    return next;
  }

  std::optional<Process> Find(UInt32 id) const override {
    const std::string dir = "/proc/" + std::to_string(id);
    if (access(dir.c_str(), F_OK) != 0) return std::nullopt;
    // Processes of other users hide their executable; they are not copies of ours.
    const std::string self = LinkTarget("/proc/self/exe");
    const bool copy = !self.empty() && LinkTarget(dir + "/exe") == self;
    std::ifstream comm(dir + "/comm");
    std::string name;
    std::getline(comm, name);
    return Process{id, kProgramType, copy ? kProgramCreator : kUnknownCreator, name, id, OwnerOf(dir)};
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
    // Signal 0 only asks whether the process exists; ids beyond pid_t name none.
    if (id > UInt32(std::numeric_limits<pid_t>::max())) return procNotFound;
    return kill(pid_t(id), 0) == 0 || errno == EPERM ? noErr : procNotFound;
  }
};

}  // namespace

std::unique_ptr<Machine> MakeRealMachine() { return std::make_unique<RealMachine>(); }

}  // namespace plat::process
