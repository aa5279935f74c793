// The signal service in this test's own process: what each signal leaves for a wait to
// take, and the descriptor that wakes the wait. The steps run in one order because the
// first quitting signal changes the process for good.
#include "platform/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(Signals, EachSignalIsLeftForTheWaitThatWakes) {
  ASSERT_EQ(plat::signals::Fd(), -1);
  ASSERT_TRUE(plat::signals::Start());
  ASSERT_TRUE(plat::signals::Start());  // a second start changes nothing
  const int fd = plat::signals::Fd();
  ASSERT_GE(fd, 0);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) EXPECT_TRUE(Caught(sig)) << sig;
  EXPECT_FALSE(Readable(fd));

  // A new terminal size: noted, nothing else.
  ASSERT_EQ(::raise(SIGWINCH), 0);
  EXPECT_TRUE(Readable(fd));
  plat::signals::Drain();
  EXPECT_FALSE(Readable(fd));
  EXPECT_TRUE(plat::signals::TakeResize());
  EXPECT_FALSE(plat::signals::TakeResize());
  EXPECT_FALSE(plat::signals::TakeQuit());

  // SIGINT made a key: taken as one, the run does not quit.
  plat::signals::SetInterruptIsKey(true);
  ASSERT_EQ(::raise(SIGINT), 0);
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_TRUE(Readable(fd));
  plat::signals::Drain();
  EXPECT_TRUE(plat::signals::TakeInterrupt());
  EXPECT_FALSE(plat::signals::TakeInterrupt());
  EXPECT_FALSE(plat::signals::TakeQuit());
  EXPECT_FALSE(plat::signals::QuitAsked());
  plat::signals::SetInterruptIsKey(false);

  // The first quitting signal: taken once; the next one would end the process, by the
  // default action since no last words are set.
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_TRUE(Readable(fd));
  plat::signals::Drain();
  EXPECT_TRUE(plat::signals::TakeQuit());
  EXPECT_FALSE(plat::signals::TakeQuit());
  EXPECT_TRUE(plat::signals::QuitAsked());
  EXPECT_FALSE(plat::signals::TakeInterrupt());
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) EXPECT_FALSE(Caught(sig)) << sig;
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
