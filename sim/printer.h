// The model of one printer of this family, as the simulated USB bus shows it: its
// descriptors, its serial number, its IEEE 1284 device ID, the switch from normal mode to
// update mode on the two command blocks, the firmware data it counts and hashes, the
// rewrite that follows, and the faults a scenario can give it. Time is the platform
// clock's; the model changes state lazily, when it is next asked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/usb/host.h"
#include "platform/usb/vendor.h"

namespace sim {

using plat::clock::Micros;

// Which control requests a printer refuses (stalls).
enum class ControlFault { None, DeviceId, String, All };
// What happens to the bulk write numbered `atWrite` (1 = the first write of the run).
enum class WriteFaultKind { None, Stall, Timeout, Refuse };

struct WriteFault {
  WriteFaultKind kind = WriteFaultKind::None;
  std::uint64_t atWrite = 1;
};

// A moment in the printer's own life, at which a phased fault starts or ends. Every
// moment, once reached, stays reached.
struct Moment {
  enum class Kind {
    Start,          // the start of the run
    DeviceIdReads,  // once the printer has had `n` GET_DEVICE_ID requests
    ModeShift,      // when it takes command block 2 and starts its mode shift
    DataBytes,      // once it has taken `n` bytes of firmware data
    Rewrite,        // when its rewrite starts
    Ms,             // `n` ms after the start of the run
  };
  Kind kind = Kind::Start;
  std::uint64_t n = 0;
};

enum class FaultKind { Absent, Busy, Unplug, Control, Write, DeviceId, Status };

// A fault that holds from one moment until another (or the end of the run), and only
// while the printer's own status is `inMode` when that is given.
struct PhasedFault {
  FaultKind kind = FaultKind::Absent;
  Moment from;
  std::optional<Moment> until;
  std::string inMode;
  ControlFault requests = ControlFault::All;     // Control: which requests stall
  WriteFaultKind write = WriteFaultKind::Stall;  // Write: what every write meets
  std::vector<UInt8> deviceId;                   // DeviceId: the exact reply
  std::string status;                            // Status: the STA reported
};

struct PrinterConfig {
  UInt16 vendor = kPrinterVendorID;
  UInt16 product = 0;
  std::string serial;
  std::string model = "Sim Printer";
  std::string description = "Simulated Printer";
  std::string version = "1.00";
  std::string newVersion;  // reported with end status "10"; empty: the firmware file's
  std::string status = "10";
  std::optional<std::vector<UInt8>> deviceId;          // exact GET_DEVICE_ID reply
  std::optional<std::vector<UInt8>> serialDescriptor;  // exact serial string descriptor
  UInt8 configurationValue = 1;
  std::vector<plat::usb::Interface> interfaces;

  bool absent = false;
  std::optional<std::uint64_t> plugInAfterMs;  // off the bus until this long after the start
  std::uint32_t heldForOpens = 0;
  bool yieldsToSeize = false;
  ControlFault failControl = ControlFault::None;
  std::uint32_t modeShiftMs = 5000;
  bool goneDuringModeShift = false;
  std::optional<std::uint64_t> firmwareBytes;
  std::uint32_t rewriteMs = 30000;
  std::uint32_t rewriteDelayMs = 0;  // from the last firmware byte to the rewrite's start
  bool answersDuringRewrite = true;
  std::string rewriteStatus = "80";
  std::string endStatus = "C0";
  std::optional<std::uint64_t> failAfterChunk;
  WriteFault writeFault;
  std::optional<std::uint64_t> unplugAfterBytes;
  std::vector<PhasedFault> faults;
};

struct LinkConfig {
  std::uint64_t bytesPerSecond = 1000000;
  std::uint32_t controlLatencyMs = 1;
};

// The interface of a printer of this family: number 0, one setting with a bulk-out pipe
// (endpoint 0x01) and a bulk-in pipe (endpoint 0x82).
std::vector<plat::usb::Interface> DefaultInterfaces();

// The two mode-shift command blocks, byte for byte.
const std::vector<UInt8>& CommandBlock1();
const std::vector<UInt8>& CommandBlock2();

// What a bulk write did: its status, the bytes taken, and how long it took on the link.
struct WriteOutcome {
  IOReturn status;
  UInt32 transferred;
  Micros duration;
};

class Printer {
 public:
  explicit Printer(PrinterConfig config);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  const PrinterConfig& config() const { return config_; }

  // Applies what has become due by `now` (the end of a mode shift or of the rewrite).
  void Advance(Micros now);
  // On the bus: not absent, not unplugged, not away during its mode shift.
  bool OnBus() const;
  // Changes each time the printer comes back on the bus.
  std::uint32_t generation() const;

  // A device-open attempt: kIOReturnSuccess or kIOReturnExclusiveAccess (while another
  // client holds it).
  IOReturn TryOpen(bool seize);

  // Replies to control requests; nullopt: the printer does not answer.
  std::optional<std::vector<UInt8>> DeviceIdReply() const;
  // Counts a GET_DEVICE_ID request that reached the printer (after its reply was made).
  void CountDeviceIdRead() { ++deviceIdReads_; }
  std::vector<UInt8> SerialDescriptor() const;
  bool Refuses(ControlFault kind) const;

  // Counts a bulk write that is about to be queued; true when the link refuses it.
  bool RefuseNextWrite();
  // Takes a bulk write that starts at `now`. `noDataTimeoutMs` bounds a stalled write.
  WriteOutcome Receive(const UInt8* data, UInt32 length, Micros now, std::uint64_t bytesPerSecond,
                       UInt32 noDataTimeoutMs);

  const std::string& status() const { return status_; }
  std::uint64_t received() const { return received_; }
  std::string ReceivedSha256() const;
  bool rewriting() const { return rewriteDue_.has_value(); }
  std::uint32_t openAttempts() const { return openAttempts_; }
  std::uint32_t seizeAttempts() const { return seizeAttempts_; }

 private:
  void StartRewrite(Micros at);
  bool Reached(const Moment& m) const;
  bool Active(const PhasedFault& f) const;
  bool AnyActive(FaultKind kind) const;
  const PhasedFault* FirstActive(FaultKind kind) const;

  PrinterConfig config_;
  std::string status_;
  std::string version_;
  std::uint32_t heldLeft_;
  std::uint32_t generation_ = 0;
  bool unplugged_ = false;
  bool waitingToArrive_ = false;
  bool block1Seen_ = false;
  std::optional<Micros> shiftDue_;
  std::optional<Micros> rewriteDue_;
  std::optional<Micros> rewriteStart_;  // still answering in update mode until then
  std::uint64_t received_ = 0;
  std::uint64_t chunks_ = 0;
  std::uint64_t writes_ = 0;
  WriteFaultKind pendingFault_ = WriteFaultKind::None;
  std::uint32_t openAttempts_ = 0;
  std::uint32_t seizeAttempts_ = 0;
  Micros now_{0};
  std::uint64_t deviceIdReads_ = 0;
  bool modeShiftStarted_ = false;
  bool rewriteStarted_ = false;
  struct Hash;
  std::unique_ptr<Hash> hash_;
};

}  // namespace sim
