// Runs the real program on a simulated printer in a folder of its own, and reads what it
// left behind: the exit status, the transcript, and what it printed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
