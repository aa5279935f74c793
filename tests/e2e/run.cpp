/*
 * Runs the program under test, either to completion (Exec, RunProgram, RunArgs) or while it runs
 * (Running), and turns what it left into an Outcome: exit status, stdout, stderr and the
 * JSON-lines transcript. RunProgram lays out a temporary folder with firmware, scenario and script
 * files and builds the argument list, then Exec spawns the program, waits for it and reads the
 * files back. Running puts stdout on a pipe, appends what it reads to out_, uses scanned_ to mark
 * lines already examined, and waits for the exit through a pidfd so the wait can time out. Finish
 * drains the pipe before it waits. Outcome's queries filter transcript events, and TrafficMatches
 * checks the token string from Traffic against a small pattern language by backtracking.
 */
#include "tests/e2e/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/sha256.h"
#include "sim/printer.h"
#include "tests/platform/files/temp_folder.h"
#include "tests/spawn.h"

namespace e2e {
namespace {

// A file that cannot be opened yields an empty string, because the stream inserts nothing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<json> ReadEvents(const std::string& path) {
  std::vector<json> events;
  std::ifstream in(path);
  // Each line is parsed on its own with exceptions off, so a malformed line becomes a discarded
  // json value instead of throwing, and events keep the file's order.
  for (std::string line; std::getline(in, line);) events.push_back(json::parse(line, nullptr, false));
  return events;
}

// The program's command line with `args`.
std::vector<std::string> ProgramArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{FLUSHUTIL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Runs the program in `folder` with stdout and stderr into files there.
Outcome Exec(const std::string& folder, const std::vector<std::string>& args, const std::string& transcript) {
  const std::string outPath = folder + "/stdout.txt", errPath = folder + "/stderr.txt";
  const pid_t pid = spawn::Start(ProgramArgv(args), {.folder = folder,
                                                     .in = spawn::Stream::Inherit(),
                                                     .out = spawn::Stream::File(outPath),
                                                     .err = spawn::Stream::File(errPath)});
  Outcome o;
  int status = 0;
  // status stays -1 unless the child was started, reaped and exited normally, so a death by signal
  // or a failed waitpid both give -1. The output files are read only after the wait, so they are
  // complete.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.status = WEXITSTATUS(status);
  o.out = ReadText(outPath);
  o.err = ReadText(errPath);
  if (!transcript.empty()) o.events = ReadEvents(transcript);
  return o;
}

// Milliseconds left until `deadline`, for poll().
int MsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Clamped at 0 so that a passed deadline makes poll return at once; a negative timeout would
  // make poll wait forever.
  return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

std::string ProgramLines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("flushutil: ")) out += line + "\n";
  return out;
}

void ExpectEveryOpenClosed(const Outcome& o) {
  for (const char* object : {"device", "interface"}) {
    int open = 0;
    for (const json& e : o.Usb()) {
      if (e.value("object", "") != object) continue;
      if (e["op"] == "open" && e.value("status", 0) == 0) ++open;
      if (e["op"] == "close") --open;
      EXPECT_GE(open, 0) << object << " closed without an open";
      EXPECT_LE(open, 1) << object << " opened twice";
    }
    EXPECT_EQ(open, 0) << object << " left open";
  }
}

Running::Running(const std::string& folder, const std::vector<std::string>& args, std::string transcript,
                 bool stdoutFull)
    : folder_(folder), transcript_(std::move(transcript)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  if (stdoutFull) {
    // Filled without blocking, then blocking again: the flag belongs to the pipe, which the
    // program shares.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    // The pipe is filled in 4096-byte writes until a nonblocking write fails. The pipe then holds
    // its full capacity, so the program's first stdout write blocks until the test reads.
    while (::write(fds[1], filler.data(), filler.size()) > 0) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
  }
  pid_ = spawn::Start(ProgramArgv(args), {.folder = folder,
                                          .in = spawn::Stream::Inherit(),
                                          .out = spawn::Stream::To(fds[1]),
                                          .err = spawn::Stream::File(folder + "/stderr.txt")});
  ::close(fds[1]);
  pipe_ = fds[0];
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed";
    return;
  }
  // The pidfd becomes readable when the process ends, which lets WaitStatus bound its wait with
  // poll instead of blocking in waitpid.
  pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) ADD_FAILURE() << "pidfd_open failed: errno " << errno;
}

Running::~Running() {
  // A child that WaitStatus has already reaped is no longer this process's child, so it is not
  // killed.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (pipe_ >= 0) ::close(pipe_);
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool Running::ReadMore(int timeoutMs) {
  if (pipe_ < 0) return false;
  pollfd p{pipe_, POLLIN, 0};
  // On a timeout or a poll error the pipe stays open, so a later call can still read. A hang-up
  // also wakes poll, and the read then returns 0.
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(pipe_, buffer, sizeof buffer);
  // End of file and every error except EINTR close the pipe and set -1, so later calls return
  // false at once. EINTR returns true so the caller simply tries again.
  if (n <= 0) {
    if (n < 0 && errno == EINTR) return true;
    ::close(pipe_);
    pipe_ = -1;
    return false;
  }
  out_.append(buffer, std::size_t(n));
  return true;
}

std::optional<std::string> Running::ReadLine(std::string_view prefix, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Scanning resumes at scanned_, so lines seen by an earlier call are never looked at again,
    // whether or not they matched. A trailing partial line waits for its newline.
    for (std::size_t end; (end = out_.find('\n', scanned_)) != std::string::npos;) {
      std::string line = out_.substr(scanned_, end - scanned_);
      scanned_ = end + 1;
      if (line.starts_with(prefix)) return line;
    }
    // Every read gets only the time left before the shared deadline, so `limit` bounds the whole
    // call, not each read.
    if (!ReadMore(MsUntil(deadline))) return std::nullopt;
  }
}

bool Running::Alive() const {
  if (status_ || pid_ <= 0) return false;
  siginfo_t info{};
  // WNOWAIT: the exit stays to be reaped by WaitStatus.
  return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::optional<int> Running::WaitStatus(std::chrono::milliseconds limit) {
  // A stored status is returned again on later calls. Without a child or a pidfd, the result is
  // status_, which is then empty.
  if (status_ || pid_ <= 0 || pidfd_ < 0) return status_;
  pollfd p{pidfd_, POLLIN, 0};
  if (::poll(&p, 1, int(limit.count())) <= 0) return std::nullopt;
  int status = 0;
  // The pidfd has reported the exit, so this waitpid does not block. A timeout above leaves the
  // child unreaped for a later call or the destructor.
  if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  // This is the raw wait status, not the exit code; callers decode it with WIFEXITED and related
  // macros.
  status_ = status;
  return status_;
}

void Running::CloseStdout() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
}

Outcome Running::Finish(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pipe_ >= 0 && std::chrono::steady_clock::now() < deadline) ReadMore(MsUntil(deadline));
  Outcome o;
  // The wait gets only what is left of the same limit.
  const auto status = WaitStatus(std::chrono::milliseconds(MsUntil(deadline)));
  if (status && WIFEXITED(*status)) o.status = WEXITSTATUS(*status);
  o.out = out_;
  o.err = ReadText(folder_ + "/stderr.txt");
  if (!transcript_.empty()) o.events = ReadEvents(transcript_);
  return o;
}

void WriteFirmware(const Firmware& f, const std::string& path) {
  std::string error;
  const auto bytes = mkrom::Build(f.Fields(), &error);
  // A failure in either building or writing is reported as a test failure naming the path, and the
  // caller carries on.
  if (!bytes || !mkrom::WriteFile(path, *bytes, &error)) ADD_FAILURE() << path << ": " << error;
}

mkrom::RomFields Firmware::Fields() const {
  mkrom::RomFields f;
  f.names = names;
  f.version = version;
  f.flushTime = flushTime;
  f.productId = productId;
  // The data bytes are generated from dataSize alone.
  f.data = mkrom::PatternData(dataSize);
  return f;
}

std::string Token(const json& e) {
  const std::string op = e.value("op", "");
  std::string t;
  if (op == "open" || op == "close") {
    const bool device = e.value("object", "") == "device";
    // Upper case marks an open and lower case a close. Any object other than "device" is shown as
    // the interface.
    t = op == "open" ? (device ? "D" : "I") : (device ? "d" : "i");
  } else if (op == "control") {
    t = "Q";
  } else if (op == "write") {
    t = "W" + std::to_string(e.value("length", 0));
  } else {
    // An unknown op still yields a token, so it shows up in Traffic instead of vanishing.
    t = "?" + op;
  }
  // An event with no status field counts as status 0.
  if (e.value("status", 0u) != 0) t += "!";
  return t;
}

std::vector<json> Outcome::Usb(const std::string& op) const {
  std::vector<json> out;
  for (const json& e : events)
    if (e.value("event", "") == "usb" && (op.empty() || e.value("op", "") == op)) out.push_back(e);
  return out;
}

std::string Outcome::Traffic() const {
  std::string s;
  for (const json& e : Usb()) {
    if (!s.empty()) s += ' ';
    s += Token(e);
  }
  return s;
}

std::vector<json> Outcome::FirmwareWrites() const {
  // Writes are told apart by their sha256 field. Every write whose hash matches neither command
  // block counts as firmware data, including writes that have no sha256 field.
  const std::string block1 = Sha256(sim::CommandBlock1()), block2 = Sha256(sim::CommandBlock2());
  std::vector<json> out;
  for (const json& w : Usb("write")) {
    const std::string sha = w.value("sha256", "");
    if (sha != block1 && sha != block2) out.push_back(w);
  }
  return out;
}

std::vector<json> Outcome::Alerts() const {
  std::vector<json> out;
  for (const json& e : events)
    if (e.value("event", "") == "alert") out.push_back(e);
  return out;
}

std::vector<int> Outcome::BarValues(int item) const {
  // The first event of each item describes it as shown; changes come after.
  std::vector<int> out;
  bool described = false;
  for (const json& e : events) {
    if (e.value("event", "") != "item" || e.value("item", 0) != item) continue;
    // For item 3 with events {value 0}, {value 40}, {active}, {value 100}, the first event is
    // skipped even though it has a value, giving [40, 100].
    if (described && e.contains("value")) out.push_back(e["value"].get<int>());
    described = true;
  }
  return out;
}

std::vector<std::uint32_t> Outcome::ActiveTicks(int item, bool active) const {
  std::vector<std::uint32_t> out;
  for (const json& e : events)
    if (e.value("event", "") == "item" && e.value("item", 0) == item && e.contains("active") &&
        e["active"].get<bool>() == active)
      out.push_back(e["tick"].get<std::uint32_t>());
  return out;
}

const json& Outcome::Exit() const {
  // A function-local static, so the returned reference stays valid after the call.
  static const json none = json::object();
  return events.empty() ? none : events.back();
}

Outcome RunProgram(const Invocation& how) {
  TempFolder tmp;
  tmp.Write("flushutil", {0});
  WriteFirmware(how.firmware, tmp / "update.dat");
  if (how.replacement) WriteFirmware(*how.replacement, tmp / "other.dat.new");
  if (how.prepare) how.prepare(tmp.path());
  std::vector<std::string> args{"--bundle", tmp / "flushutil", "--headless", "--virtual-clock",
                                "--transcript", tmp / "run.jsonl"};
  if (!how.scenarioText.empty()) {
    tmp.Write("scenario.json", std::vector<std::uint8_t>(how.scenarioText.begin(), how.scenarioText.end()));
    // scenarioText takes precedence when scenario is also set.
    args.push_back("--simulate=" + (tmp / "scenario.json"));
  } else {
    args.push_back(how.scenario.empty() ? "--simulate"
                                        : "--simulate=" + std::string(E2E_SCENARIOS) + "/" + how.scenario);
  }
  if (how.yes) args.push_back("--yes");
  if (!how.script.empty()) {
    const std::string text = how.script;
    tmp.Write("script.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    args.insert(args.end(), {"--script", tmp / "script.txt"});
  }
  // Exec reads everything into the Outcome before tmp goes out of scope.
  return Exec(tmp.path(), args, tmp / "run.jsonl");
}

Outcome RunArgs(const std::vector<std::string>& args, const std::string& transcript) {
  TempFolder tmp;
  // The program runs in a fresh folder, but the transcript path is the caller's, as given.
  return Exec(tmp.path(), args, transcript);
}

std::string ChunkTraffic(std::size_t dataSize) {
  // For example, 80000 bytes gives "W32768 Q W32768 Q W14464 Q ", with a trailing space. A
  // dataSize of 0 gives an empty string.
  constexpr std::size_t kChunk = 32768;
  std::string s;
  // Appended piece by piece: GCC 12 in Release warns (-Wrestrict) on `"W" + std::to_string(...)`.
  for (std::size_t sent = 0; sent < dataSize; sent += kChunk) {
    s += 'W';
    s += std::to_string(std::min(kChunk, dataSize - sent));
    s += " Q ";
  }
  return s;
}

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // Runs of whitespace never produce empty words.
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One element of a pattern: a run of tokens, repeated between `least` and `most` times.
struct Element {
  std::vector<std::string> tokens;
  std::size_t least = 1, most = 1;
};

std::vector<Element> ParsePattern(const std::vector<std::string>& words) {
  std::vector<Element> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string w = words[i];
    // Words from Split are never empty, so front() always has a character.
    if (w.front() != '(') {
      out.push_back({{w}});
      continue;
    }
    Element e;
    w.erase(0, 1);
    // A group spans words until one contains ')', and what follows ')' is the quantifier. For
    // example, "(D" and "I)+" give tokens D and I, repeated from 1 to SIZE_MAX times. Any other
    // suffix leaves 1..1.
    for (;; w = words.at(++i)) {
      const std::size_t close = w.find(')');
      if (close == std::string::npos) {
        e.tokens.push_back(w);
        continue;
      }
      // A word that starts with ')' adds no token.
      if (close) e.tokens.push_back(w.substr(0, close));
      const std::string q = w.substr(close + 1);
      if (q == "?") e.least = 0;
      if (q == "*") e.least = 0, e.most = SIZE_MAX;
      if (q == "+") e.most = SIZE_MAX;
      break;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Whether elements[k..] match tokens[pos..] to the end. The depth is the number of
// elements; repetitions are walked in a loop.
bool MatchFrom(const std::vector<Element>& elements, std::size_t k, const std::vector<std::string>& tokens,
               std::size_t pos) {
  if (k == elements.size()) return pos == tokens.size();
  const Element& e = elements[k];
  // Repetitions are taken greedily until `most` is reached or a mismatch occurs, then tried from
  // longest to `least`. For example, (D I)+ on "D I D I Q" gives ends {0, 2, 4}; the rest of the
  // pattern is tried from 4, then 2, but never from 0.
  std::vector<std::size_t> ends{pos};  // where 0, 1, 2... repetitions end
  while (ends.size() - 1 < e.most) {
    std::size_t p = ends.back();
    bool ok = p + e.tokens.size() <= tokens.size();
    for (std::size_t t = 0; ok && t < e.tokens.size(); ++t) ok = tokens[p + t] == e.tokens[t];
    if (!ok) break;
    ends.push_back(p + e.tokens.size());
  }
  for (std::size_t n = ends.size(); n-- > e.least;)
    if (MatchFrom(elements, k + 1, tokens, ends[n])) return true;
  return false;
}

}  // namespace

bool TrafficMatches(const std::string& traffic, const std::string& pattern) {
  auto words = Split(pattern);
  // A leading "..." lets the match start at any token. start can equal tokens.size(), so a pattern
  // that matches nothing can still match at the end.
  const bool suffix = !words.empty() && words.front() == "...";
  if (suffix) words.erase(words.begin());
  const auto elements = ParsePattern(words);
  const auto tokens = Split(traffic);
  for (std::size_t start = 0; start <= tokens.size(); ++start) {
    if (MatchFrom(elements, 0, tokens, start)) return true;
    // Without "...", only a match starting at the first token counts.
    if (!suffix) break;
  }
  return false;
}

std::string Sha256(const std::vector<std::uint8_t>& bytes) {
  return plat::Sha256Hex(bytes.data(), bytes.size());
}

}  // namespace e2e
