#include "tests/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace spawn {
namespace {

// The child's end of one stream: a descriptor to duplicate onto `target`. Runs in the
// child, so it only calls what is safe after a fork; false when a file cannot be opened.
bool Connect(const Stream& s, const char* path, int null, int target) {
  int fd = -1;
  switch (s.kind) {
    case Stream::Kind::kInherit: return true;
    case Stream::Kind::kNull: fd = null; break;
    case Stream::Kind::kDescriptor: fd = s.fd >= 0 ? s.fd : null; break;
    case Stream::Kind::kFile:
      fd = ::open(path, O_CLOEXEC | (target == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC), 0644);
      if (fd < 0) return false;
      break;
  }
  return ::dup2(fd, target) >= 0;
}

}  // namespace

pid_t Start(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) return -1;
  std::vector<std::string> argCopies = argv;
  std::vector<char*> args;
  for (auto& a : argCopies) args.push_back(a.data());
  args.push_back(nullptr);
  // This process's environment with the options' variables set over it. The language is
  // English unless the caller chooses one (LANGUAGE), whatever the machine's locale: the
  // tests read the program's texts.
  std::map<std::string, std::string> env = {{"LANGUAGE", ""}, {"LC_ALL", "C.UTF-8"}};
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> envCopies;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!env.contains(entry.substr(0, entry.find('=')))) envCopies.push_back(entry);
  }
  for (const auto& [name, value] : env) envCopies.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envCopies) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* folder = options.folder.empty() ? nullptr : options.folder.c_str();

  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || !Connect(options.in, options.in.path.c_str(), null, 0) ||
      !Connect(options.out, options.out.path.c_str(), null, 1) ||
      !Connect(options.err, options.err.path.c_str(), null, 2) || (folder && ::chdir(folder) != 0)) {
    ::_exit(126);
  }
  if (options.keep >= 0) ::fcntl(options.keep, F_SETFD, 0);
  ::execvpe(args[0], args.data(), envp.data());
  ::_exit(127);
}

std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Run(const std::vector<std::string>& argv, const Options& options, std::string* out, std::string* err) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec: a server the child starts (tmux) must not hold the read ends open.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return -1;
  }
  Options piped = options;
  piped.out = Stream::To(outPipe[1]);
  piped.err = Stream::To(errPipe[1]);
  const pid_t pid = Start(argv, piped);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  std::string collected[2];
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        collected[i].append(buf, std::size_t(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  if (out) *out = std::move(collected[0]);
  if (err) *err = std::move(collected[1]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace spawn
