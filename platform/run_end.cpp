#include "platform/run_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace plat::run_end {
namespace {

int pipeFds[2] = {-1, -1};
std::atomic<bool> interrupted{false};
bool skipped = false;

struct Cause {
  std::mutex mutex;
  std::string text;
};

Cause& LatestCause() {
  static Cause cause;
  return cause;
}

std::function<void(WindowRef)>& Watcher() {
  static std::function<void(WindowRef)> watcher;
  return watcher;
}

extern "C" void OnSignal(int) {
  const int saved = errno;
  // Only the first signal is noted: from here on SIGINT and SIGTERM both end the program
  // at once. Both are blocked while this runs, so a second one waits for the reset.
  struct sigaction end {};
  end.sa_handler = SIG_DFL;
  sigemptyset(&end.sa_mask);
  ::sigaction(SIGINT, &end, nullptr);
  ::sigaction(SIGTERM, &end, nullptr);
  interrupted.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

void CatchSignals() {
  if (pipeFds[0] >= 0) return;
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

int SignalFd() { return pipeFds[0]; }

bool SignalPending() {
  // The flag is set before the byte is written: no signal, no system call.
  if (pipeFds[0] < 0 || !interrupted.load()) return false;
  pollfd p{pipeFds[0], POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char buffer[16];
  return ::read(pipeFds[0], buffer, sizeof buffer) > 0;
}

bool Interrupted() { return interrupted.load(); }

void NoteSkipped() { skipped = true; }
bool Skipped() { return skipped; }

void NoteCause(std::string cause) {
  Cause& c = LatestCause();
  std::lock_guard lock(c.mutex);
  c.text = std::move(cause);
}

void NoteErrno(std::string_view what, int error) {
  const char* text = ::strerrordesc_np(error);
  const char* name = ::strerrorname_np(error);
  std::string cause(what);
  cause += ": ";
  cause += text ? text : "unknown error";
  cause += " (";
  cause += name ? std::string(name) : "errno " + std::to_string(error);
  cause += ')';
  NoteCause(std::move(cause));
}

std::string LastCause() {
  Cause& c = LatestCause();
  std::lock_guard lock(c.mutex);
  return c.text;
}

void WatchDialog(std::function<void(WindowRef)> watcher) { Watcher() = std::move(watcher); }

void DialogMoved(WindowRef dialog) {
  if (Watcher() && dialog) Watcher()(dialog);
}

}  // namespace plat::run_end
