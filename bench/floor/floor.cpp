// The floor of a transfer on this machine: the least a program can do to send a firmware
// file's data over the simulated link. For each 32 KiB chunk it reads the chunk from the
// file into one buffer, then sleeps until the link would have moved it: the time the read
// ended plus the chunk's bytes at the link's rate, counted in whole microseconds as the
// simulated printer counts a write's duration. A wake-up's lateness so carries over into
// the next chunk, as it does for the program. It sleeps as the program's real clock does:
// a timer slack of 1 ns, an absolute CLOCK_MONOTONIC sleep that asks to be woken early by
// the lead the clock learns (wake_lead.h), and never returns before the deadline.
//
// usage: floor_bench FILE DATA_BYTES BYTES_PER_SECOND
//   The data are the last DATA_BYTES bytes of FILE (the firmware file's data after its
//   header, where the program reads them). On success it prints one line:
//   "chunks N first-to-last-read S": the seconds from the end of the first chunk's read to
//   the end of the last one's, by its own clock.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/clock/real/wake_lead.h"

namespace {

using std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

constexpr std::uint64_t kChunk = 32768;

// A write's duration on the simulated link, truncated to the microsecond.
Micros TimeFor(std::uint64_t bytes, std::uint64_t bytesPerSecond) {
  return Micros(std::int64_t(bytes * 1000000 / bytesPerSecond));
}

// The real clock's time and sleep, and nothing more.
class Clock {
 public:
  Micros Now() const { return std::chrono::duration_cast<Micros>(steady_clock::now() - start_); }

  void SleepUntil(Micros deadline) {
    const steady_clock::time_point due = start_ + deadline;
    steady_clock::time_point now = steady_clock::now();
    if (now >= due) return;
    plat::clock::SleepToDeadline(lead_, due, now);
  }

 private:
  steady_clock::time_point start_ = steady_clock::now();
  plat::clock::WakeLead lead_;
};

bool ParseCount(std::string_view text, std::uint64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Reads `length` bytes at `offset`; false on an error or a file that ends first.
bool ReadChunk(int fd, char* buffer, std::uint64_t length, std::uint64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, buffer, length, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer += n;
    length -= std::uint64_t(n);
    offset += std::uint64_t(n);
  }
  return true;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t dataBytes = 0, rate = 0;
  if (argc != 4 || !ParseCount(argv[2], dataBytes) || !ParseCount(argv[3], rate) || rate == 0 ||
      dataBytes == 0) {
    std::fprintf(stderr, "usage: floor_bench FILE DATA_BYTES BYTES_PER_SECOND\n");
    return 2;
  }
  const Fd file{::open(argv[1], O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
    std::fprintf(stderr, "floor_bench: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  if (st.st_size < 0 || std::uint64_t(st.st_size) < dataBytes) {
    std::fprintf(stderr, "floor_bench: %s holds fewer than %llu bytes\n", argv[1],
                 static_cast<unsigned long long>(dataBytes));
    return 1;
  }
  const std::uint64_t base = std::uint64_t(st.st_size) - dataBytes;

  // Sleeps end on time, as the program's clock asks.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const auto buffer = std::make_unique<char[]>(kChunk);
  Clock clock;
  Micros first{0}, last{0};
  std::uint64_t chunks = 0;
  for (std::uint64_t sent = 0; sent < dataBytes;) {
    const std::uint64_t length = std::min(kChunk, dataBytes - sent);
    if (!ReadChunk(file.fd, buffer.get(), length, base + sent)) {
      std::fprintf(stderr, "floor_bench: cannot read %s at %llu\n", argv[1],
                   static_cast<unsigned long long>(base + sent));
      return 1;
    }
    const Micros now = clock.Now();
    if (chunks++ == 0) first = now;
    last = now;
    clock.SleepUntil(now + TimeFor(length, rate));
    sent += length;
  }
  std::printf("chunks %llu first-to-last-read %.6f\n", static_cast<unsigned long long>(chunks),
              std::chrono::duration<double>(last - first).count());
  return 0;
}
