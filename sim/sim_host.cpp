/*
 * Presents the scenario's sim::Printer models as a USB host: it lists devices, opens them, claims
 * interfaces, answers GET_DEVICE_ID and string-descriptor control requests, and takes bulk-out
 * writes. Each entry point first brings the printer up to the platform clock's present with
 * Advance, then reads its state. A handle maps to an OpenDevice that records the printer's index
 * and the generation it was opened in. Once that printer leaves the bus or comes back in a new
 * generation, Reachable fails and calls return kIOReturnNoDevice. A write's result is worked out
 * when it is submitted and queued; HandleEvents sleeps until its due time and then runs its
 * completion.
 */
#include "sim/sim_host.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/clock/clock.h"
#include "platform/iokit.h"

namespace plat::usb {
namespace {

using sim::Micros;

Micros Ms(std::uint64_t ms) { return Micros(std::int64_t(ms) * 1000); }
Micros Now() { return clock::Current().Now(); }

// Device ids: the printer's place on the bus (from 1) and the generation in which it
// came onto the bus.
DeviceId MakeId(std::size_t index, std::uint32_t generation) {
  // The generation goes in the high 32 bits and index+1 in the low 32: index 0 in generation 2
  // gives 0x0000000200000001. A re-plugged printer gets a new id, so old ids stop matching.
  return (DeviceId(generation) << 32) | DeviceId(index + 1);
}

struct Transfer {
  // The moment the write finishes on the link; HandleEvents waits until then.
  Micros due;
  IOReturn status;
  UInt32 transferred;
  Completion done;
};

struct OpenDevice {
  std::size_t index;
  std::uint32_t generation;
  std::vector<UInt8> claimed;
  std::deque<Transfer> inFlight;
};

class SimHostImpl final : public SimHost {
 public:
  // Printers keep scenario order, so a printer's position here is the index that ids and addresses
  // come from.
  explicit SimHostImpl(sim::Scenario s) : link_(s.link) {
    for (auto& config : s.printers) printers_.push_back(std::make_unique<sim::Printer>(std::move(config)));
  }

  std::vector<DeviceInfo> ListDevices() override {
    std::vector<DeviceInfo> out;
    for (std::size_t i = 0; i < printers_.size(); ++i) {
      auto& p = *printers_[i];
      p.Advance(Now());
      if (!p.OnBus()) continue;
      DeviceInfo d;
      d.id = MakeId(i, p.generation());
      d.vendor = p.config().vendor;
      d.product = p.config().product;
      // String index 3 is the one Control answers with the printer's serial descriptor.
      d.serialIndex = 3;
      d.configurationValue = p.config().configurationValue;
      d.interfaces = p.config().interfaces;
      d.label = p.config().serial;
      // Bus 1, addresses from 2 in scenario order (address 1 is the root hub's).
      d.bus = 1;
      // Capped at 255 so that a long printer list cannot wrap the one-byte address.
      d.address = UInt8(std::min<std::size_t>(i + 2, 255));
      out.push_back(std::move(d));
    }
    return out;
  }

  IOReturn Open(DeviceId id, bool seize, Handle* handle) override {
    sim::Printer* p = Find(id);
    if (!p) return kIOReturnNoDevice;
    // One handle per device id at a time; a handle left open on an older generation does not block
    // the new one.
    for (auto& [h, open] : open_)
      if (MakeId(open.index, open.generation) == id) return kIOReturnExclusiveAccess;
    // The printer's own hold-and-seize rules apply only after the host-level check.
    const IOReturn status = p->TryOpen(seize);
    if (status != kIOReturnSuccess) return status;
    *handle = nextHandle_++;
    // The reverse of MakeId: the low half less 1 gives the index, the high half gives the
    // generation.
    open_[*handle] = OpenDevice{std::size_t((id & 0xFFFFFFFF) - 1), std::uint32_t(id >> 32), {}, {}};
    return kIOReturnSuccess;
  }

  void Close(Handle handle) override {
    open_.erase(handle);  // writes in flight are dropped with it
  }

  IOReturn ClaimInterface(Handle handle, UInt8 number) override {
    auto* open = Reachable(handle);
    if (!open) return kIOReturnNoDevice;
    // Claims are per handle; claiming the same number twice on one handle is refused.
    if (std::find(open->claimed.begin(), open->claimed.end(), number) != open->claimed.end())
      return kIOReturnExclusiveAccess;
    open->claimed.push_back(number);
    return kIOReturnSuccess;
  }

  void ReleaseInterface(Handle handle, UInt8 number) override {
    // Looks in open_ directly rather than through Reachable, so a release still works after the
    // printer has gone.
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    auto& c = it->second.claimed;
    c.erase(std::remove(c.begin(), c.end(), number), c.end());
  }

  IOReturn SetAltSetting(Handle handle, UInt8, UInt8) override {
    // The interface and setting numbers are ignored; only reachability decides.
    return Reachable(handle) ? kIOReturnSuccess : kIOReturnNoDevice;
  }

  IOReturn Control(Handle handle, const Setup& setup, void* data, UInt32* transferred,
                   UInt32 timeoutMs) override {
    *transferred = 0;
    // The request's round trip comes first: the printer answers as it is at its end.
    clock::SleepFor(Ms(link_.controlLatencyMs));
    auto* open = Reachable(handle);
    if (!open) return kIOReturnNoDevice;
    auto& p = *printers_[open->index];
    std::optional<std::vector<UInt8>> reply;
    // 0xA1 with request 0 is the printer class's GET_DEVICE_ID.
    if (setup.bmRequestType == 0xA1 && setup.bRequest == 0) {
      // Each request counts as a read, answered or not, once the printer has decided on it.
      const bool refused = p.Refuses(sim::ControlFault::DeviceId);
      reply = p.DeviceIdReply();
      p.CountDeviceIdRead();
      if (refused) return kIOUSBPipeStalled;
      if (!reply) {
        // Busy rewriting its flash: the request goes unanswered until it times out.
        clock::SleepFor(Ms(timeoutMs ? timeoutMs : 5000));
        return kIOUSBTransactionTimeout;
      }
    } else if (setup.bmRequestType == 0x80 && setup.bRequest == 6 && (setup.wValue >> 8) == 3) {
      if (p.Refuses(sim::ControlFault::String)) return kIOUSBPipeStalled;
      const UInt8 index = UInt8(setup.wValue & 0xFF);
      if (index == 0)
        reply = std::vector<UInt8>{4, 3, 0x09, 0x04};  // the language table: US English
      else if (index == 3)
        reply = p.SerialDescriptor();
      else
        return kIOUSBPipeStalled;
    } else {
      return kIOUSBPipeStalled;
    }
    // Checked after the device-ID read has been counted, so a printer that refuses all requests
    // still counts as having been asked.
    if (p.Refuses(sim::ControlFault::All)) return kIOUSBPipeStalled;
    // The reply is cut to wLength: a 40-byte reply with wLength 2 copies 2 bytes and reports 2. A
    // null buffer copies nothing but still reports the count.
    const std::size_t n = std::min<std::size_t>(reply->size(), setup.wLength);
    if (n && data) std::memcpy(data, reply->data(), n);
    *transferred = UInt32(n);
    return kIOReturnSuccess;
  }

  IOReturn SubmitBulkOut(Handle handle, UInt8 endpoint, const void* data, UInt32 length,
                         UInt32 noDataTimeoutMs, UInt32 completionTimeoutMs, Completion done) override {
    auto* open = Reachable(handle);
    if (!open) return kIOReturnNoDevice;
    // An endpoint with the IN bit set cannot take a bulk-out write.
    if (endpoint & 0x80) return kIOReturnBadArgument;
    auto& p = *printers_[open->index];
    // Refused before anything is queued, so no completion will follow for this write.
    if (p.RefuseNextWrite()) return kIOReturnNotPermitted;
    const Micros now = Now();
    // A link too slow to move the whole write within its completion time-out moves what
    // it can, and the write ends with a time-out.
    UInt32 take = length;
    bool cut = false;
    if (completionTimeoutMs && link_.bytesPerSecond) {
      // At 1000000 bytes per second and a 100 ms completion time-out, 100000 bytes fit: a
      // 250000-byte write hands the printer 100000 bytes.
      const std::uint64_t fits = link_.bytesPerSecond * completionTimeoutMs / 1000;
      if (fits < length) {
        take = UInt32(fits);
        cut = true;
      }
    }
    auto outcome = p.Receive(static_cast<const UInt8*>(data), take, now, link_.bytesPerSecond, noDataTimeoutMs);
    // Only a successful cut write becomes a time-out lasting the full completion time; a failure
    // the printer chose stands as it is.
    if (cut && outcome.status == kIOReturnSuccess) {
      outcome.status = kIOUSBTransactionTimeout;
      outcome.duration = Ms(completionTimeoutMs);
    }
    // Returns success even when the write failed; the failure reaches the caller through its
    // completion.
    open->inFlight.push_back(Transfer{now + outcome.duration, outcome.status, outcome.transferred, std::move(done)});
    return kIOReturnSuccess;
  }

  bool HandleEvents(Handle handle) override {
    auto it = open_.find(handle);
    if (it == open_.end() || it->second.inFlight.empty()) return false;
    // Completions run first in, first out, one per call; an unknown handle or an empty queue
    // returns false without waiting.
    Transfer t = std::move(it->second.inFlight.front());
    it->second.inFlight.pop_front();
    clock::Current().SleepUntil(t.due);
    t.done(t.status, t.transferred);
    return true;
  }

  std::size_t PrinterCount() const override { return printers_.size(); }

  const sim::Printer& Printer(std::size_t index) override {
    // Advanced first so that the view shows state as of now.
    printers_.at(index)->Advance(Now());
    return *printers_.at(index);
  }

  nlohmann::json Report() override {
    nlohmann::json list = nlohmann::json::array();
    for (auto& p : printers_) {
      p->Advance(Now());
      list.push_back({{"serial", p->config().serial},
                      {"status", p->status()},
                      {"received", p->received()},
                      {"sha256", p->ReceivedSha256()}});
    }
    return list;
  }

 private:
  sim::Printer* Find(DeviceId id) {
    // The low 32 bits are index+1; 0, or a value past the list, names no printer.
    const std::size_t index = std::size_t(id & 0xFFFFFFFF);
    if (index == 0 || index > printers_.size()) return nullptr;
    auto& p = *printers_[index - 1];
    p.Advance(Now());
    // The printer has to be on the bus and in the generation that the id carries.
    return p.OnBus() && p.generation() == std::uint32_t(id >> 32) ? &p : nullptr;
  }

  // The open device, while its printer is still the one that was opened.
  OpenDevice* Reachable(Handle handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) return nullptr;
    return Find(MakeId(it->second.index, it->second.generation)) ? &it->second : nullptr;
  }

  sim::LinkConfig link_;
  std::vector<std::unique_ptr<sim::Printer>> printers_;
  std::map<Handle, OpenDevice> open_;
  Handle nextHandle_ = 1;
};

}  // namespace

std::unique_ptr<SimHost> MakeSimHost(sim::Scenario scenario) {
  return std::make_unique<SimHostImpl>(std::move(scenario));
}

}  // namespace plat::usb
