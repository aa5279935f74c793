/*
 * Wraps the installed USB host so that a run sees only the printer chosen by --serial or --device,
 * while passing every operation through to the inner host. Each listing is filtered by bus
 * position and by serial number; a serial number is read by briefly opening the device on the
 * inner host, then cached per device id. Open, Control and bulk writes, including each bulk
 * completion, report their status to run_end, so the run keeps its latest USB failure or success.
 * A successful Open also records the device in last_ for the run's report. Alongside the wrapper
 * are the mappings from IOKit failure codes to kinds and readable text, and the decoder of
 * serial-number descriptors.
 */
#include "platform/usb/filter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "platform/iokit.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"

namespace plat::usb {
namespace {

// Bounds the control request that reads a serial number while devices are being listed.
constexpr UInt32 kTimeoutMs = 2000;
constexpr UInt16 kLanguage = 0x0409;  // US English, the language printers ship

class Filtered final : public FilteredHost {
 public:
  Filtered(std::unique_ptr<Host> inner, Filter filter)
      : inner_(std::move(inner)), filter_(std::move(filter)) {}

  const LastOpened& Last() const override { return last_; }
  Host& Inner() override { return *inner_; }

  std::vector<DeviceInfo> ListDevices() override {
    std::vector<DeviceInfo> all = inner_->ListDevices();
    // Each listing is filtered afresh, keeping the inner host's order, so a matching printer that
    // is plugged in later appears at the next listing.
    std::erase_if(all, [this](const DeviceInfo& d) { return !Visible(d); });
    return all;
  }

  IOReturn Open(DeviceId id, bool seize, Handle* handle) override {
    // Passed through Noted, so a failed open becomes the run's latest cause.
    const IOReturn status = Noted(inner_->Open(id, seize, handle));
    if (status == kIOReturnSuccess) {
      // The inner, unfiltered list is searched for the id; if the device has already left it,
      // last_ keeps its previous value.
      for (const DeviceInfo& d : inner_->ListDevices()) {
        if (d.id != id) continue;
        last_ = LastOpened{true, d.label, d.bus, d.address};
        // A serial number read while filtering replaces the inner host's label.
        if (auto s = serials_.find(id); s != serials_.end()) last_.label = s->second;
      }
    }
    return status;
  }
  void Close(Handle handle) override { inner_->Close(handle); }
  IOReturn ClaimInterface(Handle handle, UInt8 n) override { return inner_->ClaimInterface(handle, n); }
  void ReleaseInterface(Handle handle, UInt8 n) override { inner_->ReleaseInterface(handle, n); }
  IOReturn SetAltSetting(Handle handle, UInt8 n, UInt8 alt) override {
    return inner_->SetAltSetting(handle, n, alt);
  }
  IOReturn Control(Handle handle, const Setup& setup, void* data, UInt32* transferred,
                   UInt32 timeoutMs) override {
    return Noted(inner_->Control(handle, setup, data, transferred, timeoutMs));
  }
  IOReturn SubmitBulkOut(Handle handle, UInt8 endpoint, const void* data, UInt32 length,
                         UInt32 noDataTimeoutMs, UInt32 completionTimeoutMs, Completion done) override {
    // Both the submission result and the later completion status reach run_end; when submission
    // fails the inner host never runs `done`, so that failure is noted only once.
    Completion noted = [this, done = std::move(done)](IOReturn status, UInt32 transferred) {
      Noted(status);
      done(status, transferred);
    };
    return Noted(inner_->SubmitBulkOut(handle, endpoint, data, length, noDataTimeoutMs,
                                       completionTimeoutMs, std::move(noted)));
  }
  bool HandleEvents(Handle handle) override { return inner_->HandleEvents(handle); }

 private:
  // A failure is the run's latest cause, for the stop alert on stderr.
  IOReturn Noted(IOReturn status) {
    if (status != kIOReturnSuccess)
      run_end::NoteUsbFailure(FailureKind(status), DescribeFailure(status));
    else
      run_end::NoteUsbSuccess();
    return status;
  }

  bool Visible(const DeviceInfo& d) {
    // The bus position is checked first, so with --device the serial read never opens printers at
    // other addresses.
    if (filter_.device && (d.bus != filter_.device->bus || d.address != filter_.device->address))
      return false;
    if (filter_.serial) {
      // The option holds the serial number as it is shown (--list): compared as bytes, so
      // that "\xE9" and "\xe9" name the same printer.
      const auto wanted = text::UnescapeOutsideText(*filter_.serial);
      const auto serial = SerialOf(d);
      // A serial option that cannot be unescaped, or a device whose serial number cannot be read,
      // hides the device.
      if (!wanted || !serial || *serial != *wanted) return false;
    }
    return true;
  }

  // Read once per device while it stays on the bus; a device that cannot be opened now is
  // not seen (its serial number is unknown).
  std::optional<std::string> SerialOf(const DeviceInfo& d) {
    if (auto s = serials_.find(d.id); s != serials_.end()) return s->second;
    Handle handle = 0;
    // Opened without seize and directly on the inner host, so this probe's outcome never reaches
    // run_end; a failed open is not cached and is tried again at the next listing.
    if (inner_->Open(d.id, false, &handle) != kIOReturnSuccess) return std::nullopt;
    std::string serial = ReadSerialNumber(*inner_, handle, d.serialIndex);
    inner_->Close(handle);
    // Cached even when the device has no serial number; a returning device gets a new id, so an
    // entry never describes another device.
    serials_[d.id] = serial;
    return serial;
  }

  std::unique_ptr<Host> inner_;
  Filter filter_;
  std::map<DeviceId, std::string> serials_;
  LastOpened last_;
};

}  // namespace

std::unique_ptr<FilteredHost> MakeFilteredHost(std::unique_ptr<Host> inner, Filter filter) {
  return std::make_unique<Filtered>(std::move(inner), std::move(filter));
}

// Any status not listed here falls to "usb-error".
std::string_view FailureKind(IOReturn status) {
  switch (status) {
    case kIOReturnNoDevice: return "printer-unplugged";
    case kIOReturnExclusiveAccess: return "printer-busy";
    case kIOReturnNotPermitted: return "no-permission";
    case kIOUSBTransactionTimeout: return "printer-timeout";
    case kIOUSBPipeStalled: return "printer-refused";
    case kIOReturnAborted: return "transfer-aborted";
    default: return "usb-error";
  }
}

// Unlisted statuses are shown by their hexadecimal code, padded to eight digits.
std::string DescribeFailure(IOReturn status) {
  switch (status) {
    case kIOReturnNoDevice: return _("the printer was unplugged or switched off");
    case kIOReturnExclusiveAccess: return _("another program holds the printer");
    case kIOReturnNotPermitted: return _("no permission to use the printer's USB device");
    case kIOUSBTransactionTimeout: return _("the printer did not answer in time");
    case kIOUSBPipeStalled: return _("the printer refused the request (its USB endpoint stalled)");
    case kIOReturnAborted: return _("the transfer was cancelled");
    default: return text::Format(_("a USB request failed (code 0x%08x)"), unsigned(status));
  }
}

std::string ReadSerialNumber(Host& host, Handle handle, UInt8 index) {
  // Index 0 means the device has no serial-number string.
  if (index == 0) return {};
  std::array<UInt8, 256> d{};
  UInt32 got = 0;
  // The standard device-to-host GET_DESCRIPTOR request for string descriptor `index`; wLength is
  // 255, one byte short of the buffer.
  const Setup setup{0x80, 6, UInt16(0x0300 | index), kLanguage, UInt16(d.size() - 1)};
  if (host.Control(handle, setup, d.data(), &got, kTimeoutMs) != kIOReturnSuccess || got < 2) return {};
  // The descriptor's own length byte is trusted only up to the bytes received and the buffer size:
  // d[0] = 10 with got = 6 gives 6.
  const std::size_t length = std::min<std::size_t>(std::min<std::size_t>(d[0], got), d.size());
  std::string out;
  // UTF-16 code units, least significant byte first: a unit below 0x100 is that byte (as
  // the program's texts are Latin-1), a larger one its UTF-8 bytes. Nothing is dropped, so
  // that printers whose serial numbers differ are told apart; the bytes are outside text.
  for (std::size_t i = 2; i + 1 < length; i += 2) {
    // Bytes 0 and 1 are the descriptor's length and type, so units start at byte 2; a trailing odd
    // byte is skipped. With length 6 the units sit at bytes 2 and 4.
    const unsigned unit = d[i] | (unsigned(d[i + 1]) << 8);
    if (unit < 0x100) {
      out.push_back(char(unit));
    } else if (unit < 0x800) {
      // Two bytes for 0x100 to 0x7FF: unit 0x3A9 gives 0xCE 0xA9.
      out.push_back(char(0xC0 | (unit >> 6)));
      out.push_back(char(0x80 | (unit & 0x3F)));
    } else {
      // Three bytes above that: unit 0x20AC gives 0xE2 0x82 0xAC.
      out.push_back(char(0xE0 | (unit >> 12)));
      out.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(char(0x80 | (unit & 0x3F)));
    }
  }
  return out;
}

}  // namespace plat::usb
