/*
 * A simulated printer on the USB host. It builds its device ID reply and serial descriptor from
 * its config and current status, and it grants or refuses opens, control requests and writes
 * according to its configured and phased faults. Receive drives its modes: in status "10", a write
 * equal to block 1 followed by one equal to block 2 schedules the shift to "80". In "80" it counts
 * and hashes firmware bytes until the data is complete, then schedules the rewrite. Advance
 * applies each scheduled change once its time comes. RefuseNextWrite must precede each Receive,
 * because it sets the pending fault that Receive consumes.
 */
#include "sim/printer.h"

#include <openssl/evp.h>

#include <algorithm>

#include "platform/iokit.h"
#include "platform/run_end.h"
#include "platform/sha256.h"
#include "platform/text/translate.h"

namespace sim {

namespace {

// Each part keeps its own length, so the zero bytes of kBlockHead are copied too.
std::vector<UInt8> Bytes(std::initializer_list<std::string_view> parts) {
  std::vector<UInt8> out;
  for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Every command block starts with ESC [ K, two parameter bytes (count 2, low byte
// first) and the parameters 0x00 0x1F; its lines end in a single line feed.
constexpr std::string_view kBlockHead{"\x1B[K\x02\x00\x00\x1F", 7};

// A rate of zero makes a write take no time. For example, 65536 bytes at 1000000 bytes per second
// take 65536 µs.
Micros TimeFor(std::uint64_t bytes, std::uint64_t bytesPerSecond) {
  if (bytesPerSecond == 0) return Micros(0);
  return Micros(std::int64_t(bytes * 1000000 / bytesPerSecond));
}

}  // namespace

// Built once. Receive compares a whole write with this block, byte for byte.
const std::vector<UInt8>& CommandBlock1() {
  static const std::vector<UInt8> block =
      Bytes({kBlockHead, "QWZSTART\n", "ControlMode=Common\n", "AutoPowerOn=Disable\n",
             "AutoPowerOff=Disable\n", "QWZEND\n"});
  return block;
}

const std::vector<UInt8>& CommandBlock2() {
  static const std::vector<UInt8> block =
      Bytes({kBlockHead, "QWZSTART\n", "@FromUpMode\n", "QWZEND\n"});
  return block;
}

// Used when the config gives no interfaces: one interface with a bulk OUT endpoint (0x01) and a
// bulk IN endpoint (0x82), both with 64-byte packets.
std::vector<plat::usb::Interface> DefaultInterfaces() {
  plat::usb::AltSetting alt;
  alt.endpoints = {{0x01, kUSBBulk, 64, 0, true}, {0x82, kUSBBulk, 64, 0, true}};
  plat::usb::Interface intf;
  intf.alternates = {alt};
  return {intf};
}

// A running SHA-256 of the firmware bytes taken in update mode.
struct Printer::Hash {
  Hash() : ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
  ~Hash() { EVP_MD_CTX_free(ctx); }
  EVP_MD_CTX* ctx;
};

Printer::Printer(PrinterConfig config)
    : config_(std::move(config)),
      status_(config_.status),
      version_(config_.version),
      heldLeft_(config_.heldForOpens),
      waitingToArrive_(config_.plugInAfterMs.has_value()),
      hash_(std::make_unique<Hash>()) {
  if (config_.interfaces.empty()) config_.interfaces = DefaultInterfaces();
}

Printer::~Printer() = default;

// now_ never moves back. Each scheduled change fires once, because its time is cleared when it is
// applied. The mode shift is checked before the rewrite, so one call can apply both.
void Printer::Advance(Micros now) {
  if (now > now_) now_ = now;
  if (waitingToArrive_ && now >= Micros(std::int64_t(*config_.plugInAfterMs) * 1000)) waitingToArrive_ = false;
  if (shiftDue_ && now >= *shiftDue_) {
    shiftDue_.reset();
    status_ = "80";
  }
  if (rewriteStart_ && now >= *rewriteStart_) {
    rewriteStart_.reset();
    rewriteStarted_ = true;
  }
  if (rewriteDue_ && now >= *rewriteDue_) {
    rewriteDue_.reset();
    status_ = config_.endStatus;
    if (status_ == "90")
      plat::run_end::NoteCause(_("the printer reported an error (status 90) as it finished rewriting"));
    if (status_ == "10" && !config_.newVersion.empty()) version_ = config_.newVersion;
  }
}

// Ms moments are in milliseconds, compared with microseconds: n = 1500 is reached at 1500000 µs.
bool Printer::Reached(const Moment& m) const {
  switch (m.kind) {
    case Moment::Kind::Start: return true;
    case Moment::Kind::DeviceIdReads: return deviceIdReads_ >= m.n;
    case Moment::Kind::ModeShift: return modeShiftStarted_;
    case Moment::Kind::DataBytes: return received_ >= m.n;
    case Moment::Kind::Rewrite: return rewriteStarted_;
    case Moment::Kind::Ms: return now_ >= Micros(std::int64_t(m.n) * 1000);
  }
  return false;
}

// A fault is active from its start moment until its end moment is reached, and only in its mode,
// if it names one.
bool Printer::Active(const PhasedFault& f) const {
  return Reached(f.from) && !(f.until && Reached(*f.until)) && (f.inMode.empty() || f.inMode == status_);
}

const PhasedFault* Printer::FirstActive(FaultKind kind) const {
  for (const auto& f : config_.faults)
    if (f.kind == kind && Active(f)) return &f;
  return nullptr;
}

bool Printer::AnyActive(FaultKind kind) const { return FirstActive(kind) != nullptr; }

bool Printer::OnBus() const {
  return !config_.absent && !unplugged_ && !waitingToArrive_ && !(shiftDue_ && config_.goneDuringModeShift) &&
         !AnyActive(FaultKind::Absent) && !AnyActive(FaultKind::Unplug);
}

// For example, generation_ 1 and two Unplug faults whose end has been reached give 3.
std::uint32_t Printer::generation() const {
  // A printer that has been away comes back as a new device: one more for every absence
  // that has ended.
  std::uint32_t g = generation_;
  for (const auto& f : config_.faults)
    if ((f.kind == FaultKind::Absent || f.kind == FaultKind::Unplug) && f.until && Reached(f.from) &&
        Reached(*f.until))
      ++g;
  return g;
}

// With heldForOpens 2, the first two opens get exclusive access and the third succeeds. An active
// Busy fault refuses opens even once the count is spent, unless a seize is honoured.
IOReturn Printer::TryOpen(bool seize) {
  ++openAttempts_;
  if (seize) ++seizeAttempts_;
  const bool busy = AnyActive(FaultKind::Busy);
  if (heldLeft_ == 0 && !busy) return kIOReturnSuccess;
  if (seize && config_.yieldsToSeize) {
    heldLeft_ = 0;
    return kIOReturnSuccess;
  }
  if (heldLeft_) --heldLeft_;
  return kIOReturnExclusiveAccess;
}

// Once the rewrite has begun, the printer answers only if configured to, and then with the rewrite
// status. Raw replies from a DeviceId fault or from the config come before any Status fault.
std::optional<std::vector<UInt8>> Printer::DeviceIdReply() const {
  std::string sta = status_;
  if (rewriteDue_ && !rewriteStart_) {
    if (!config_.answersDuringRewrite) return std::nullopt;
    sta = config_.rewriteStatus;
  }
  if (const PhasedFault* f = FirstActive(FaultKind::DeviceId)) return f->deviceId;
  if (config_.deviceId) return *config_.deviceId;
  if (const PhasedFault* f = FirstActive(FaultKind::Status)) sta = f->status;
  const std::string text = "MFG:Sim;CMD:QWZ;MDL:" + config_.model + ";CLS:PRINTER;DES:" +
                           config_.description + ";VER:" + version_ + ";STA:" + sta + ";";
  // Two length bytes, most significant first, that count themselves.
  const std::size_t length = std::min<std::size_t>(text.size() + 2, 0xFFFF);
  // A 50-character text gives length 52, sent as 0x00 0x34. The 0xFFFF cap cuts the text to 65533
  // characters.
  std::vector<UInt8> reply{UInt8(length >> 8), UInt8(length & 0xFF)};
  reply.insert(reply.end(), text.begin(), text.begin() + std::ptrdiff_t(length - 2));
  return reply;
}

std::vector<UInt8> Printer::SerialDescriptor() const {
  if (config_.serialDescriptor) return *config_.serialDescriptor;
  // bLength, type 3, then UTF-16 code units, least significant byte first.
  const std::size_t units = std::min<std::size_t>(config_.serial.size(), 126);
  std::vector<UInt8> d{UInt8(2 + 2 * units), 3};
  for (std::size_t i = 0; i < units; ++i) {
    d.push_back(UInt8(config_.serial[i]));
    d.push_back(0);
  }
  return d;
}

bool Printer::Refuses(ControlFault kind) const {
  if (config_.failControl == ControlFault::All || config_.failControl == kind) return true;
  for (const auto& f : config_.faults)
    if (f.kind == FaultKind::Control && (f.requests == ControlFault::All || f.requests == kind) && Active(f))
      return true;
  return false;
}

// Writes are counted from 1. The fixed write fault at its numbered write wins over a phased Write
// fault. A stall or time-out is only recorded here and is left for Receive to return.
bool Printer::RefuseNextWrite() {
  ++writes_;
  pendingFault_ = config_.writeFault.kind != WriteFaultKind::None &&
                          writes_ == config_.writeFault.atWrite
                      ? config_.writeFault.kind
                      : WriteFaultKind::None;
  if (pendingFault_ == WriteFaultKind::None)
    if (const PhasedFault* f = FirstActive(FaultKind::Write)) pendingFault_ = f->write;
  return pendingFault_ == WriteFaultKind::Refuse;
}

// For example, at 1 s, with a delay of 500 ms and rewriteMs 2000, the rewrite starts at 1.5 s and
// ends at 3.5 s. With no delay it counts as started at once.
void Printer::StartRewrite(Micros at) {
  const Micros start = at + Micros(std::int64_t(config_.rewriteDelayMs) * 1000);
  if (config_.rewriteDelayMs)
    rewriteStart_ = start;
  else
    rewriteStarted_ = true;
  rewriteDue_ = start + Micros(std::int64_t(config_.rewriteMs) * 1000);
}

WriteOutcome Printer::Receive(const UInt8* data, UInt32 length, Micros now,
                              std::uint64_t bytesPerSecond, UInt32 noDataTimeoutMs) {
  // The fault is taken before Advance, so a stalled or timed-out write does not move the printer's
  // clock.
  const auto fault = std::exchange(pendingFault_, WriteFaultKind::None);
  if (fault == WriteFaultKind::Stall) return {kIOUSBPipeStalled, 0, Micros(0)};
  if (fault == WriteFaultKind::Timeout) {
    // The printer takes nothing; the host gives up after the no-data time-out.
    const UInt32 ms = noDataTimeoutMs ? noDataTimeoutMs : 30000;
    return {kIOUSBTransactionTimeout, 0, Micros(std::int64_t(ms) * 1000)};
  }
  Advance(now);

  // The two blocks must arrive as consecutive writes: any other write clears block1Seen_. The
  // shift falls due after block 2's transfer time plus modeShiftMs.
  if (status_ == "10" && !shiftDue_) {
    // Normal mode: block 1 then block 2, each a write of its own, start the mode shift.
    const std::vector<UInt8> got(data, data + length);
    if (block1Seen_ && got == CommandBlock2()) {
      shiftDue_ = now + TimeFor(length, bytesPerSecond) +
                  Micros(std::int64_t(config_.modeShiftMs) * 1000);
      if (config_.goneDuringModeShift) ++generation_;
      modeShiftStarted_ = true;
      block1Seen_ = false;
    } else {
      block1Seen_ = got == CommandBlock1();
    }
    return {kIOReturnSuccess, length, TimeFor(length, bytesPerSecond)};
  }
  // Outside update mode, or once a rewrite is scheduled, writes are accepted and their bytes
  // dropped.
  if (status_ != "80" || rewriteDue_) return {kIOReturnSuccess, length, TimeFor(length, bytesPerSecond)};

  // Update mode: firmware data.
  UInt32 take = length;
  IOReturn status = kIOReturnSuccess;
  // With a limit of 1000, 900 bytes already received and a write of 200, it takes 100 bytes and
  // the printer leaves the bus.
  if (config_.unplugAfterBytes && received_ + length > *config_.unplugAfterBytes) {
    take = UInt32(*config_.unplugAfterBytes - std::min(received_, *config_.unplugAfterBytes));
    status = kIOReturnNoDevice;
    unplugged_ = true;
  }
  // An unplug due inside this write leaves the bus at that byte: the write ends there.
  for (const auto& f : config_.faults) {
    if (f.kind != FaultKind::Unplug || f.from.kind != Moment::Kind::DataBytes) continue;
    // With 0 received, a write of 4096 and an unplug at byte 1000, it takes 1000 bytes. OnBus then
    // sees the fault, since received_ reaches 1000.
    if (f.from.n > received_ && f.from.n < received_ + take && (f.inMode.empty() || f.inMode == status_)) {
      take = UInt32(f.from.n - received_);
      status = kIOReturnNoDevice;
    }
  }
  // The bytes taken by a write that ends the printer's presence are still hashed and counted.
  EVP_DigestUpdate(hash_->ctx, data, take);
  received_ += take;
  const Micros duration = TimeFor(take, bytesPerSecond);
  if (status != kIOReturnSuccess) return {status, take, duration};
  // Only writes that succeed count as chunks.
  ++chunks_;
  if (config_.failAfterChunk && chunks_ == *config_.failAfterChunk) {
    status_ = "90";
    plat::run_end::NoteCause(plat::text::Format(
        _("the printer reported an error (status 90) after chunk %u of the firmware data"),
        unsigned(chunks_)));
  }
  // Without a known size, the short last chunk of a transfer ends it.
  const bool complete = config_.firmwareBytes ? received_ >= *config_.firmwareBytes
                                              : length < 32768;
  // A failAfterChunk error has set status "90" by now, so no rewrite is scheduled.
  if (complete && status_ == "80") StartRewrite(now + duration);
  return {kIOReturnSuccess, take, duration};
}

std::string Printer::ReceivedSha256() const {
  // The digest is finished on a copy, so the running hash can keep taking data.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  EVP_MD_CTX_copy_ex(copy, hash_->ctx);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(copy, digest, &size);
  EVP_MD_CTX_free(copy);
  return plat::HexDigest(digest, size);
}

}  // namespace sim
