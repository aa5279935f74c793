#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace plat::signals {
namespace {

// Everything the handler touches: lock-free atomics and a descriptor set before the
// handlers are installed.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<void (*)()>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

int pipeFds[2] = {-1, -1};
std::atomic<bool> quitAsked{false};
std::atomic<int> quitSignal{0};
std::atomic<bool> quitPending{false};
std::atomic<bool> interruptPending{false};
std::atomic<bool> resizePending{false};
std::atomic<bool> interruptIsKey{false};
std::atomic<void (*)()> lastWords{nullptr};

constexpr int kQuitting[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};

void SetDefault(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
}

// Ends the program as the signal's default action does, once the handler returns (the
// signal is blocked until then).
void EndNow(int sig) {
  if (void (*words)() = lastWords.load()) words();
  SetDefault(sig);
  ::raise(sig);
}

extern "C" void OnSignal(int sig) {
  const int saved = errno;
  switch (sig) {
    case SIGWINCH: resizePending.store(true); break;
    case SIGQUIT: EndNow(sig); break;
    default:
      if (sig == SIGINT && interruptIsKey.load() && !quitAsked.load()) {
        interruptPending.store(true);
        break;
      }
      if (quitAsked.load()) {
        EndNow(sig);
        break;
      }
      quitSignal.store(sig);
      quitAsked.store(true);
      quitPending.store(true);
      // The next quitting signal ends the program. Without last words to say, its default
      // action does that by itself; all of them are blocked while this runs.
      if (!lastWords.load()) {
        for (const int s : kQuitting) SetDefault(s);
      }
      break;
  }
  if (pipeFds[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

bool Start() {
  if (pipeFds[0] >= 0) return true;
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeFds[0] = pipeFds[1] = -1;
    return false;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (const int sig : kCaught) sigaddset(&sa.sa_mask, sig);
  sa.sa_flags = SA_RESTART;
  for (const int sig : kCaught) {
    struct sigaction previous {};
    ::sigaction(sig, &sa, &previous);
    // A signal ignored by whoever started the program (nohup, a background job) stays
    // ignored.
    if (previous.sa_handler == SIG_IGN) ::sigaction(sig, &previous, nullptr);
  }
  return true;
}

void IgnoreBrokenPipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

int Fd() { return pipeFds[0]; }

void Drain() {
  if (pipeFds[0] < 0) return;
  char buffer[64];
  while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
}

bool TakeQuit() { return quitPending.exchange(false); }
bool TakeInterrupt() { return interruptPending.exchange(false); }
bool TakeResize() { return resizePending.exchange(false); }
bool QuitAsked() { return quitAsked.load(); }
int QuitSignal() { return quitSignal.load(); }

void SetInterruptIsKey(bool isKey) { interruptIsKey.store(isKey); }

void SetLastWords(void (*words)()) { lastWords.store(words); }

}  // namespace plat::signals
