// The signal service, each time in a child process: what each signal leaves for a wait to
// take, the descriptor that wakes the wait, and the last words before a signal ends the
// process.
#include "platform/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool Caught(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

// A step that must hold: the child stops there, naming it on stderr.
#define MUST(cond)                                                         \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "line %d: %s does not hold\n", __LINE__, #cond); \
      std::_Exit(1);                                                       \
    }                                                                      \
  } while (false)

void EachSignalIsLeftForTheWaitThatWakes() {
  MUST(plat::signals::Fd() == -1);
  MUST(plat::signals::Start());
  MUST(plat::signals::Start());  // a second start changes nothing
  const int fd = plat::signals::Fd();
  MUST(fd >= 0);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) MUST(Caught(sig));
  MUST(!Readable(fd));

  // A new terminal size: noted, nothing else.
  MUST(::raise(SIGWINCH) == 0);
  MUST(Readable(fd));
  plat::signals::Drain();
  MUST(!Readable(fd));
  MUST(plat::signals::TakeResize());
  MUST(!plat::signals::TakeResize());
  MUST(!plat::signals::TakeQuit());

  // SIGINT made a key: taken as one, the run does not quit.
  plat::signals::SetInterruptIsKey(true);
  MUST(::raise(SIGINT) == 0);
  MUST(::raise(SIGINT) == 0);
  MUST(Readable(fd));
  plat::signals::Drain();
  MUST(plat::signals::TakeInterrupt());
  MUST(!plat::signals::TakeInterrupt());
  MUST(!plat::signals::TakeQuit());
  MUST(!plat::signals::QuitAsked());
  plat::signals::SetInterruptIsKey(false);

  // The first quitting signal: taken once; the next one would end the process, by the
  // default action since no last words are set.
  MUST(::raise(SIGHUP) == 0);
  MUST(Readable(fd));
  plat::signals::Drain();
  MUST(plat::signals::TakeQuit());
  MUST(!plat::signals::TakeQuit());
  MUST(plat::signals::QuitAsked());
  MUST(!plat::signals::TakeInterrupt());
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) MUST(!Caught(sig));
  std::_Exit(0);
}

// In a child of its own: the service changes the process for good.
TEST(Signals, EachSignalIsLeftForTheWaitThatWakes) {
  EXPECT_EXIT(EachSignalIsLeftForTheWaitThatWakes(), ::testing::ExitedWithCode(0), "^$");
}

int lastWordsFd = -1;

void SayLastWords() {
  const char byte = 'w';
  [[maybe_unused]] const ssize_t n = ::write(lastWordsFd, &byte, 1);
}

// In a child of its own: after the first quitting signal, the second ends the process as
// its default action does, once the last words are said; SIGQUIT says them too.
TEST(Signals, ASignalThatEndsTheProcessSaysTheLastWordsFirst) {
  struct Case {
    int first;  // 0: none
    int second;
  } cases[] = {{SIGTERM, SIGTERM}, {SIGHUP, SIGINT}, {0, SIGQUIT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::strsignal(c.second));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT's default action would dump one
      lastWordsFd = fds[1];
      if (!plat::signals::Start()) ::_exit(10);
      plat::signals::SetLastWords(SayLastWords);
      if (c.first) {
        ::raise(c.first);
        if (!plat::signals::TakeQuit()) ::_exit(11);
      }
      ::raise(c.second);
      ::_exit(12);  // still alive
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    char said = 0;
    const ssize_t n = ::read(fds[0], &said, 1);
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.second);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(said, 'w');
  }
}

}  // namespace
