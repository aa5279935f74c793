// Runs the real program on a simulated printer in a folder of its own, and reads what it
// left behind: the exit status, the transcript, and what it printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/romfile_maker.h"

namespace e2e {

using nlohmann::json;

// The firmware file beside the program; data is the maker's pattern of `dataSize` bytes.
struct Firmware {
  std::vector<std::string> names{"Model A1", "Model A2"};
  std::string version = "1.10";
  std::uint32_t flushTime = 20;
  std::uint32_t productId = 0x0107;
  std::size_t dataSize = 126976;

  mkrom::RomFields Fields() const;
};

struct Invocation {
  std::string scenario;  // a file under tests/e2e/scenarios; empty: --simulate alone
  std::string scenarioText;  // when given, written into the run's folder and used instead
  std::string script;    // the script's text; empty: no --script
  bool yes = true;
  Firmware firmware;
  // A second firmware file written into the run's folder as "other.dat.new", for a
  // script that puts it in place of "update.dat".
  std::optional<Firmware> replacement;
  // Called with the run's folder before the program starts, to lay more files beside it.
  std::function<void(const std::string& folder)> prepare;
};

// One USB event of the transcript, as a token: "D" device open, "I" interface open,
// "i" interface close, "d" device close, "Q" control request, "W<length>" bulk write;
// a "!" follows a token whose status is not 0.
std::string Token(const json& usbEvent);

class Outcome {
 public:
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::vector<json> events;
  std::string out;  // stdout
  std::string err;  // stderr

  std::vector<json> Usb(const std::string& op = "") const;
  // The tokens of every USB event, joined by spaces.
  std::string Traffic() const;
  // The bulk writes that carried firmware data (every write but the command blocks).
  std::vector<json> FirmwareWrites() const;
  std::vector<json> Alerts() const;
  // The values a progress bar was given after the dialog was first shown.
  std::vector<int> BarValues(int item) const;
  // The ticks at which an item became active (true) or inactive (false).
  std::vector<std::uint32_t> ActiveTicks(int item, bool active) const;
  const json& Exit() const;  // the last event
  const json& Printer(std::size_t i) const { return Exit().at("printers").at(i); }
};

// The lines of `text` (stderr) that the program wrote as its own, each starting with
// "flushutil: ": a sanitizer's notices in a checked build are left out.
std::string ProgramLines(const std::string& text);

// Checks that the device and interface opens that succeeded and the closes pair up, one
// open at a time, and that nothing is left open at the end.
void ExpectEveryOpenClosed(const Outcome& o);

// The program started in `folder`, with its stdout on a pipe that the test reads while the
// program runs and its stderr in folder/stderr.txt: for what can only be seen before the
// end. A program still running when this is destroyed is killed and reaped.
class Running {
 public:
  // `transcript` is the file that Finish reads. With `stdoutFull`, the pipe is full before
  // the program starts: its first line on stdout blocks until the test reads.
  Running(const std::string& folder, const std::vector<std::string>& args, std::string transcript,
          bool stdoutFull = false);
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t Pid() const { return pid_; }
  // Reads stdout until a whole line that starts with `prefix`; nothing when stdout ends or
  // `limit` passes first. Everything read is kept in Out().
  std::optional<std::string> ReadLine(std::string_view prefix, std::chrono::milliseconds limit);
  // Whether the program has not ended yet.
  bool Alive() const;
  // Waits for the end within `limit`, without reading stdout: the wait status (as waitpid
  // gives it), or nothing when the program is still running.
  std::optional<int> WaitStatus(std::chrono::milliseconds limit);
  // Reads stdout to its end and waits for the exit within `limit`: what the run left
  // (status -1 when it did not exit normally in time).
  Outcome Finish(std::chrono::milliseconds limit);
  const std::string& Out() const { return out_; }
  // Closes the test's end of stdout, as a reader that has exited (`| head`, a `tee` ended by
  // Ctrl-C): the program's next write into it fails.
  void CloseStdout();

 private:
  bool ReadMore(int timeoutMs);  // false at the end of stdout or when nothing came in time

  std::string folder_, transcript_;
  pid_t pid_ = -1;
  int pipe_ = -1;   // stdout's read end, -1 once it ended
  int pidfd_ = -1;  // readable once the program ended
  std::optional<int> status_;
  std::string out_;
  std::size_t scanned_ = 0;  // out_ before this holds whole lines already looked at
};

// Writes a firmware file made by the maker from `f` at `path`.
void WriteFirmware(const Firmware& f, const std::string& path);

// Runs the program in a fresh folder holding the firmware file (and the scenario and
// script when given), with --headless --virtual-clock --transcript.
Outcome RunProgram(const Invocation& how);
// Runs the program with exactly these arguments (after the program's path).
Outcome RunArgs(const std::vector<std::string>& args, const std::string& transcript);

// The USB traffic of a transfer of `dataSize` bytes after the port has been opened: one
// write per chunk, each followed by a device-ID read ("W32768 Q W1000 Q ").
std::string ChunkTraffic(std::size_t dataSize);

// Whether link traffic (Outcome::Traffic) matches a pattern of tokens separated by spaces,
// as a whole. A group "(A B)" may be followed by "?", "*" or "+"; a pattern that starts
// with "..." matches the end of the traffic. "D I Q i d (D I Q i d)+ ... " style patterns
// read as the expected conversation on the link.
bool TrafficMatches(const std::string& traffic, const std::string& pattern);

// SHA-256 of bytes, in lower-case hexadecimal.
std::string Sha256(const std::vector<std::uint8_t>& bytes);

}  // namespace e2e
