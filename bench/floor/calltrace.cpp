// A preloaded library that timestamps a process's calls into its shared libraries, for the
// per-chunk breakdown of a transfer (bench/breakdown). Each call is two records, at its
// entry and at its return, with CLOCK_MONOTONIC nanoseconds: the read of the firmware file
// and its seek, the clock's sleeps and reads, the context switches, the transcript's
// writes and the simulated printer's hashing of a received chunk. A record costs a clock
// read (some tens of nanoseconds), so the traced process keeps its pace. The records are
// kept in memory and written to the file named by CALLTRACE_OUT when the process exits
// (one line each: "name phase nanoseconds argument", phase 0 at the entry, 1 at the return).
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <openssl/evp.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

enum Call : std::uint8_t { kRead, kPread, kLseek, kWrite, kSleep, kSwap, kNow, kDigest, kCalls };
constexpr const char* kNames[kCalls] = {"read", "pread", "lseek", "write", "clock_nanosleep",
                                        "jump_fcontext", "now", "digest"};

struct Record {
  std::int64_t ns;
  std::int64_t arg;
  Call call;
  std::uint8_t phase;
};

// Enough for a transfer of a few hundred MiB; later records are dropped.
constexpr std::size_t kCapacity = 1 << 22;
Record* records = nullptr;
std::atomic<std::size_t> used{0};

std::int64_t Stamp() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Note(Call call, std::uint8_t phase, std::int64_t arg, std::int64_t ns) {
  if (!records) return;
  const std::size_t i = used.fetch_add(1, std::memory_order_relaxed);
  if (i < kCapacity) records[i] = Record{ns, arg, call, phase};
}
void Note(Call call, std::uint8_t phase, std::int64_t arg = 0) { Note(call, phase, arg, Stamp()); }

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void Start() {
  if (std::getenv("CALLTRACE_OUT")) records = static_cast<Record*>(std::calloc(kCapacity, sizeof(Record)));
}

__attribute__((destructor)) void Stop() {
  const char* path = std::getenv("CALLTRACE_OUT");
  if (!records || !path) return;
  Record* const kept = std::exchange(records, nullptr);
  FILE* out = std::fopen(path, "w");
  if (!out) return;
  const std::size_t n = std::min(used.load(), kCapacity);
  for (std::size_t i = 0; i < n; ++i) {
    const Record& r = kept[i];
    std::fprintf(out, "%s %u %lld %lld\n", kNames[r.call], unsigned(r.phase), static_cast<long long>(r.ns),
                 static_cast<long long>(r.arg));
  }
  std::fclose(out);
  std::free(kept);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t count) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  Note(kRead, 0, std::int64_t(count));
  const ssize_t n = real(fd, buf, count);
  Note(kRead, 1, n);
  return n;
}

ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  Note(kPread, 0, std::int64_t(count));
  const ssize_t n = real(fd, buf, count, offset);
  Note(kPread, 1, n);
  return n;
}
ssize_t pread(int fd, void* buf, size_t count, off_t offset) { return pread64(fd, buf, count, offset); }

off_t lseek64(int fd, off_t offset, int whence) {
  static const auto real = Next<off_t (*)(int, off_t, int)>("lseek64");
  Note(kLseek, 0, offset);
  const off_t r = real(fd, offset, whence);
  Note(kLseek, 1, r);
  return r;
}
off_t lseek(int fd, off_t offset, int whence) { return lseek64(fd, offset, whence); }

ssize_t write(int fd, const void* buf, size_t count) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  Note(kWrite, 0, std::int64_t(count));
  const ssize_t n = real(fd, buf, count);
  Note(kWrite, 1, n);
  return n;
}

// The argument at the entry is the time asked for (absolute sleeps) in nanoseconds.
int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remain) {
  static const auto real = Next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  Note(kSleep, 0, request ? std::int64_t(request->tv_sec) * 1000000000 + request->tv_nsec : 0);
  const int r = real(clock, flags, request, remain);
  Note(kSleep, 1, r);
  return r;
}

// A hand-over between threads (Boost.Context's switch, called through the library's PLT).
// The return comes when another thread switches back to this one.
struct Transfer {
  void* context;
  void* data;
};
Transfer jump_fcontext(void* to, void* data) {
  static const auto real = Next<Transfer (*)(void*, void*)>("jump_fcontext");
  Note(kSwap, 0);
  const Transfer r = real(to, data);
  Note(kSwap, 1);
  return r;
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count) {
  static const auto real = Next<int (*)(EVP_MD_CTX*, const void*, size_t)>("EVP_DigestUpdate");
  Note(kDigest, 0, std::int64_t(count));
  const int r = real(ctx, data, count);
  Note(kDigest, 1, r);
  return r;
}

}  // extern "C"

// The clock's reads: one record, at the time read (the value the caller gets).
namespace std::chrono::_V2 {
steady_clock::time_point steady_clock::now() noexcept {
  const std::int64_t ns = Stamp();
  Note(kNow, 1, 0, ns);
  return time_point(duration(ns));
}
}  // namespace std::chrono::_V2
