// An emulated USB bus for the libusb backend: umockdev fakes the sysfs tree and the usbfs
// device nodes, and an ioctl handler here answers what libusb asks of usbfs. Each
// printer's behaviour is the simulated printer's (sim/printer.h): its descriptors, serial
// number, device ID, mode shift, and the firmware data it counts and hashes; the
// emulation adds what only a real bus has: a kernel driver (usblp) bound to the
// interface, another program holding the printer, an unplug, a device node that refuses
// us. Create the bus before libusb starts and before any other thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <vector>

#include "sim/printer.h"

namespace emu {

struct PrinterSpec {
  sim::PrinterConfig printer;  // the printer's behaviour and faults
  std::uint8_t bus = 1;
  std::uint8_t address = 2;
  bool usblpBound = false;  // the kernel's printer driver holds interface 0
  // Opening its device node fails with EACCES, as a node without rights for this user.
  bool refusesAccess = false;
};

// A control request as the printer received it.
struct ControlSeen {
  std::uint8_t bmRequestType, bRequest;
  std::uint16_t wValue, wIndex, wLength;
  bool operator==(const ControlSeen&) const = default;
};

// What the printer went through, for the tests to check.
struct PrinterState {
  std::string status;       // the device ID's status value now
  std::uint64_t received;   // firmware bytes taken
  std::string sha256;       // of the firmware bytes taken
  bool usblpBound;
  int detaches;             // the kernel driver was taken away
  int reattaches;           // and given back
  int claims;               // interface claims that succeeded
  int releases;             // interface releases
  int busyClaims;           // claims refused because another program held the printer
  int discards;             // transfers the host cancelled
  std::uint64_t requests;   // usbfs requests of every kind
  bool unplugged;
  std::vector<ControlSeen> controls;
  std::vector<std::uint32_t> bulkLengths;  // each bulk-out transfer as it arrived
  // When the first and the last transfer that carried firmware data arrived.
  std::chrono::steady_clock::time_point firstData, lastData;
};

class Bus {
 public:
  // The bus, or null when the umockdev preload library is not active (the test is then
  // skipped).
  static std::unique_ptr<Bus> Create();
  ~Bus();

  // Puts a printer on the bus; returns its index.
  std::size_t Add(const PrinterSpec& spec);
  // Takes the printer off the bus: every request fails with ENODEV, transfers in flight
  // end with -ENODEV, and its device leaves sysfs.
  void Unplug(std::size_t index);
  // Puts an unplugged printer back at a new address (as after re-enumeration).
  void Replug(std::size_t index, std::uint8_t newAddress);

  PrinterState State(std::size_t index);

  // Waits (sleeping, at most `timeout`) until the printer has left the bus by itself, as
  // during a mode shift that re-enumerates it; false when it has not.
  bool WaitUntilAway(std::size_t index, std::chrono::milliseconds timeout);

  struct Impl;

 private:
  explicit Bus(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Starts a program (argv[0] a path) in a child process served by this process's emulated
// bus: it inherits the emulation, with umockdev's preload library named for it. Its
// standard output goes to `output` (dropped when empty). Returns the child's pid, or -1.
int StartEmulated(const std::vector<std::string>& args, const std::string& output = "");
// Waits for a child that StartEmulated started: its exit status (128 + the signal when
// killed), or -1.
int WaitEmulated(int pid);
// Both in one.
inline int RunEmulated(const std::vector<std::string>& args, const std::string& output = "") {
  const int pid = StartEmulated(args, output);
  return pid < 0 ? -1 : WaitEmulated(pid);
}

// The exit code that CTest maps to a skipped test.
constexpr int kSkipExit = 77;

}  // namespace emu
