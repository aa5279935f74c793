// The USB host seam over libusb-1.0. Devices are named by bus and address, so a printer
// that leaves the bus and comes back (a new address) is a new device. Opening a device
// claims every interface of its configuration, detaching a kernel driver (usblp) where
// one holds an interface and reattaching it at the close. Bulk-out writes are
// asynchronous libusb transfers; their completions are handed back by HandleEvents on the
// thread that waits for them, which sleeps in libusb's event handling.
#include "platform/usb/libusb/libusb_host.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "platform/iokit.h"
#include "platform/blocking.h"
#include "platform/run_end.h"
#include "platform/text/translate.h"

namespace plat::usb {
namespace {

// How long a close waits for the transfers it cancelled to come back from the kernel.
// A transfer that has not come back by then is left allocated rather than freed under
// the kernel's feet.
constexpr auto kCancelWait = std::chrono::seconds(2);
// The longest single wait inside libusb's event handling; a completion ends it earlier.
constexpr int kEventSliceMs = 500;

// libusb's own name of a failure, in words, noted as the run's cause before the failure
// becomes a platform code (which names no libusb error).
void NoteLibusbCause(const char* words, const char* name) {
  // TRANSLATORS: a USB failure in words, then libusb's name of it (LIBUSB_ERROR_...).
  run_end::NoteCause(text::Format(_("%s (%s)"), _(words), name));
}

const char* WordsOf(int error) {
  switch (error) {
    case LIBUSB_ERROR_BUSY: return N_("another program holds the printer");
    case LIBUSB_ERROR_NO_DEVICE: return N_("the printer was unplugged");
    case LIBUSB_ERROR_ACCESS: return N_("no permission to use the printer's USB device");
    case LIBUSB_ERROR_TIMEOUT: return N_("the printer did not answer in time");
    case LIBUSB_ERROR_PIPE: return N_("the printer refused the request");
    case LIBUSB_ERROR_NO_MEM: return N_("libusb ran out of memory");
    case LIBUSB_ERROR_INTERRUPTED: return N_("the request was interrupted");
    default: return N_("a USB request failed");
  }
}

IOReturn FromLibusb(int error) {
  if (error != LIBUSB_SUCCESS) NoteLibusbCause(WordsOf(error), libusb_error_name(error));
  switch (error) {
    case LIBUSB_SUCCESS: return kIOReturnSuccess;
    case LIBUSB_ERROR_BUSY: return kIOReturnExclusiveAccess;
    case LIBUSB_ERROR_NO_DEVICE: return kIOReturnNoDevice;
    case LIBUSB_ERROR_ACCESS: return kIOReturnNotPermitted;
    case LIBUSB_ERROR_TIMEOUT: return kIOUSBTransactionTimeout;
    case LIBUSB_ERROR_PIPE: return kIOUSBPipeStalled;
    case LIBUSB_ERROR_INVALID_PARAM: return kIOReturnBadArgument;
    case LIBUSB_ERROR_NOT_FOUND: return kIOReturnBadArgument;
    case LIBUSB_ERROR_NO_MEM: return kIOReturnNoMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED: return kIOReturnUnsupported;
    case LIBUSB_ERROR_INTERRUPTED: return kIOReturnAborted;
    default: return kIOReturnError;
  }
}

IOReturn FromTransferStatus(int status) {
  switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return kIOReturnSuccess;
    case LIBUSB_TRANSFER_TIMED_OUT:
      NoteLibusbCause("the printer stopped taking data", "LIBUSB_TRANSFER_TIMED_OUT");
      return kIOUSBTransactionTimeout;
    case LIBUSB_TRANSFER_STALL:
      NoteLibusbCause("the printer refused the data", "LIBUSB_TRANSFER_STALL");
      return kIOUSBPipeStalled;
    case LIBUSB_TRANSFER_NO_DEVICE:
      NoteLibusbCause("the printer was unplugged", "LIBUSB_TRANSFER_NO_DEVICE");
      return kIOReturnNoDevice;
    case LIBUSB_TRANSFER_CANCELLED:
      NoteLibusbCause("the transfer was cancelled", "LIBUSB_TRANSFER_CANCELLED");
      return kIOReturnAborted;
    default:
      NoteLibusbCause("the transfer failed", "LIBUSB_TRANSFER_ERROR");
      return kIOReturnError;
  }
}

DeviceId IdOf(libusb_device* device) {
  return (DeviceId(libusb_get_bus_number(device)) << 8) | libusb_get_device_address(device);
}

std::string Location(libusb_device* device) {
  char text[16];
  std::snprintf(text, sizeof text, "%03u:%03u", unsigned(libusb_get_bus_number(device)),
                unsigned(libusb_get_device_address(device)));
  return text;
}

// Said once per run: what to do when the system refuses us the printer's device node.
void WarnNoAccess(libusb_device* device) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr,
               "flushutil: no permission to use the USB printer at %s (bus:device).\n"
               "  Install the udev rule contrib/udev/70-flushutil.rules (see README.md,\n"
               "  \"Updating a real printer\") and plug the printer in again, or run\n"
               "  flushutil as root.\n",
               Location(device).c_str());
}

// The devices on the bus now; the list holds a reference to each until it goes.
class DeviceList {
 public:
  explicit DeviceList(libusb_context* ctx) {
    const ssize_t n = libusb_get_device_list(ctx, &list_);
    count_ = n > 0 ? std::size_t(n) : 0;
  }
  ~DeviceList() {
    if (list_) libusb_free_device_list(list_, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  libusb_device** begin() const { return list_; }
  libusb_device** end() const { return list_ + count_; }

 private:
  libusb_device** list_ = nullptr;
  std::size_t count_ = 0;
};

// The device's configuration: the active one, else the first (an unconfigured device).
struct ConfigDescriptor {
  explicit ConfigDescriptor(libusb_device* device) {
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS)
      if (libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS) config = nullptr;
  }
  ~ConfigDescriptor() {
    if (config) libusb_free_config_descriptor(config);
  }
  ConfigDescriptor(const ConfigDescriptor&) = delete;
  ConfigDescriptor& operator=(const ConfigDescriptor&) = delete;
  libusb_config_descriptor* config = nullptr;
};

std::vector<Interface> InterfacesOf(const libusb_config_descriptor& config) {
  std::vector<Interface> out;
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& li = config.interface[i];
    if (li.num_altsetting < 1) continue;
    Interface intf;
    intf.number = li.altsetting[0].bInterfaceNumber;
    for (int a = 0; a < li.num_altsetting; ++a) {
      const libusb_interface_descriptor& d = li.altsetting[a];
      AltSetting alt;
      alt.number = d.bAlternateSetting;
      alt.interfaceClass = d.bInterfaceClass;
      alt.interfaceSubClass = d.bInterfaceSubClass;
      alt.interfaceProtocol = d.bInterfaceProtocol;
      for (int e = 0; e < d.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = d.endpoint[e];
        alt.endpoints.push_back(Endpoint{ep.bEndpointAddress, UInt8(ep.bmAttributes & 0x03),
                                         ep.wMaxPacketSize, ep.bInterval, true});
      }
      intf.alternates.push_back(std::move(alt));
    }
    out.push_back(std::move(intf));
  }
  return out;
}

// A bulk-out write in flight. The libusb callback only marks it finished; its completion
// runs later, from HandleEvents.
struct Pending {
  libusb_transfer* transfer = nullptr;
  Completion done;
  int finished = 0;  // set by the libusb callback; libusb's event wait watches it
  IOReturn status = kIOReturnSuccess;
  UInt32 transferred = 0;
};

void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer) {
  auto* pending = static_cast<Pending*>(transfer->user_data);
  pending->status = FromTransferStatus(transfer->status);
  pending->transferred = transfer->actual_length > 0 ? UInt32(transfer->actual_length) : 0;
  pending->finished = 1;
}

struct OpenDevice {
  libusb_device_handle* handle = nullptr;
  std::vector<UInt8> claimed;      // claimed from libusb when the device was opened
  std::vector<UInt8> detached;     // their kernel driver is to be reattached at the close
  std::vector<UInt8> seamClaimed;  // opened through ClaimInterface
  std::deque<std::unique_ptr<Pending>> inFlight;
};

bool Contains(const std::vector<UInt8>& v, UInt8 x) { return std::find(v.begin(), v.end(), x) != v.end(); }

class LibusbHost final : public Host {
 public:
  explicit LibusbHost(libusb_context* ctx) : ctx_(ctx) {}

  ~LibusbHost() override {
    std::vector<Handle> handles;
    for (auto& [h, open] : open_) handles.push_back(h);
    for (Handle h : handles) Close(h);
    libusb_exit(ctx_);
  }

  std::vector<DeviceInfo> ListDevices() override {
    std::vector<DeviceInfo> out;
    DeviceList list(ctx_);
    for (libusb_device* device : list) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(device, &d) != LIBUSB_SUCCESS) continue;
      DeviceInfo info;
      info.id = IdOf(device);
      info.vendor = d.idVendor;
      info.product = d.idProduct;
      info.serialIndex = d.iSerialNumber;
      info.bus = libusb_get_bus_number(device);
      info.address = libusb_get_device_address(device);
      info.label = Location(device);
      ConfigDescriptor config(device);
      if (config.config) {
        info.configurationValue = config.config->bConfigurationValue;
        info.interfaces = InterfacesOf(*config.config);
      }
      out.push_back(std::move(info));
    }
    // libusb keeps its devices in the order they arrived; searches walk the bus in order.
    std::sort(out.begin(), out.end(), [](const DeviceInfo& a, const DeviceInfo& b) { return a.id < b.id; });
    return out;
  }

  // libusb cannot ask another program to let go, so `seize` is a plain open: both detach
  // a kernel driver, and neither takes the printer from another program.
  IOReturn Open(DeviceId id, bool /*seize*/, Handle* handle) override {
    DeviceList list(ctx_);
    libusb_device* device = nullptr;
    for (libusb_device* d : list)
      if (IdOf(d) == id) device = d;
    if (!device) return kIOReturnNoDevice;

    auto open = std::make_unique<OpenDevice>();
    int r = libusb_open(device, &open->handle);
    if (r == LIBUSB_ERROR_ACCESS) WarnNoAccess(device);
    if (r != LIBUSB_SUCCESS) return FromLibusb(r);

    ConfigDescriptor config(device);
    if (config.config) {
      for (const Interface& intf : InterfacesOf(*config.config)) {
        r = ClaimFromLibusb(*open, intf.number);
        if (r == LIBUSB_ERROR_ACCESS) WarnNoAccess(device);
        if (r != LIBUSB_SUCCESS) {
          Release(*open);
          return FromLibusb(r);  // LIBUSB_ERROR_BUSY: another program holds the printer
        }
      }
    }
    *handle = nextHandle_++;
    open_.emplace(*handle, std::move(open));
    return kIOReturnSuccess;
  }

  void Close(Handle handle) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    std::unique_ptr<OpenDevice> open = std::move(it->second);
    open_.erase(it);
    // Writes in flight are cancelled and their completions dropped.
    for (auto& p : open->inFlight)
      if (!p->finished) libusb_cancel_transfer(p->transfer);
    const auto deadline = std::chrono::steady_clock::now() + kCancelWait;
    for (auto& p : open->inFlight) {
      while (!p->finished && std::chrono::steady_clock::now() < deadline) WaitForEvents(&p->finished);
      if (p->finished) {
        libusb_free_transfer(p->transfer);
      } else {
        // Still owned by the kernel: leave the transfer and its record alive for its
        // callback.
        (void)p.release();
      }
    }
    Release(*open);
  }

  IOReturn ClaimInterface(Handle handle, UInt8 number) override {
    OpenDevice* open = Find(handle);
    if (!open) return kIOReturnNoDevice;
    if (Contains(open->seamClaimed, number)) return kIOReturnExclusiveAccess;
    if (!Contains(open->claimed, number))
      if (const int r = ClaimFromLibusb(*open, number); r != LIBUSB_SUCCESS) return FromLibusb(r);
    open->seamClaimed.push_back(number);
    return kIOReturnSuccess;
  }

  void ReleaseInterface(Handle handle, UInt8 number) override {
    // The libusb claim stays until the device is closed.
    if (OpenDevice* open = Find(handle)) std::erase(open->seamClaimed, number);
  }

  IOReturn SetAltSetting(Handle handle, UInt8 number, UInt8 alternate) override {
    libusb_device_handle* h = HandleOf(handle);
    if (!h) return kIOReturnNoDevice;
    return FromLibusb(libusb_set_interface_alt_setting(h, number, alternate));
  }

  IOReturn Control(Handle handle, const Setup& setup, void* data, UInt32* transferred,
                   UInt32 timeoutMs) override {
    *transferred = 0;
    libusb_device_handle* h = HandleOf(handle);
    if (!h) return kIOReturnNoDevice;
    if (setup.wLength && !data) return kIOReturnBadArgument;
    blocking::AboutToBlock();  // the request waits for the device
    const int r = libusb_control_transfer(h, setup.bmRequestType, setup.bRequest, setup.wValue,
                                          setup.wIndex, static_cast<unsigned char*>(data),
                                          setup.wLength, timeoutMs);
    if (r < 0) return FromLibusb(r);
    *transferred = UInt32(r);
    return kIOReturnSuccess;
  }

  IOReturn SubmitBulkOut(Handle handle, UInt8 endpoint, const void* data, UInt32 length,
                         UInt32 noDataTimeoutMs, UInt32 completionTimeoutMs,
                         Completion done) override {
    OpenDevice* open = Find(handle);
    if (!open) return kIOReturnNoDevice;
    if ((endpoint & 0x80) || (length && !data) || length > UInt32(INT_MAX)) return kIOReturnBadArgument;
    // libusb bounds a transfer by one time-out: the shorter of the two that are set.
    UInt32 timeout = noDataTimeoutMs;
    if (completionTimeoutMs && (!timeout || completionTimeoutMs < timeout)) timeout = completionTimeoutMs;

    auto pending = std::make_unique<Pending>();
    pending->transfer = libusb_alloc_transfer(0);
    if (!pending->transfer) return kIOReturnNoMemory;
    pending->done = std::move(done);
    // The data go out from the caller's buffer as they stand; libusb does not write to
    // the buffer of an out transfer.
    libusb_fill_bulk_transfer(pending->transfer, open->handle, endpoint,
                              static_cast<unsigned char*>(const_cast<void*>(data)), int(length),
                              OnTransferDone, pending.get(), timeout);
    if (const int r = libusb_submit_transfer(pending->transfer); r != LIBUSB_SUCCESS) {
      libusb_free_transfer(pending->transfer);
      return FromLibusb(r);
    }
    open->inFlight.push_back(std::move(pending));
    return kIOReturnSuccess;
  }

  bool HandleEvents(Handle handle) override {
    OpenDevice* open = Find(handle);
    if (!open || open->inFlight.empty()) return false;
    // The transfer's own time-out ends this wait at the latest.
    Pending* pending = open->inFlight.front().get();
    while (!pending->finished) WaitForEvents(&pending->finished);
    std::unique_ptr<Pending> owned = std::move(open->inFlight.front());
    open->inFlight.pop_front();
    libusb_free_transfer(owned->transfer);
    owned->done(owned->status, owned->transferred);
    return true;
  }

 private:
  OpenDevice* Find(Handle handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second.get();
  }

  libusb_device_handle* HandleOf(Handle handle) {
    OpenDevice* open = Find(handle);
    return open ? open->handle : nullptr;
  }

  // Claims one interface, detaching the kernel driver that holds it first. A claim held
  // by another program is LIBUSB_ERROR_BUSY.
  static int ClaimFromLibusb(OpenDevice& open, UInt8 number) {
    if (libusb_kernel_driver_active(open.handle, number) == 1) {
      const int r = libusb_detach_kernel_driver(open.handle, number);
      if (r == LIBUSB_SUCCESS) open.detached.push_back(number);
      else if (r != LIBUSB_ERROR_NOT_FOUND) return r;
    }
    const int r = libusb_claim_interface(open.handle, number);
    if (r == LIBUSB_SUCCESS) open.claimed.push_back(number);
    return r;
  }

  // Gives back every interface and kernel driver, and closes the device. On a device
  // that has left the bus these calls fail without harm.
  static void Release(OpenDevice& open) {
    for (UInt8 number : open.claimed) libusb_release_interface(open.handle, number);
    for (UInt8 number : open.detached) libusb_attach_kernel_driver(open.handle, number);
    libusb_close(open.handle);
    open.handle = nullptr;
  }

  // Sleeps in libusb's event handling until an event comes, `*completed` is set or a
  // slice passes; completions run on this thread.
  void WaitForEvents(int* completed) {
    blocking::AboutToBlock();
    timeval slice{0, kEventSliceMs * 1000};
    libusb_handle_events_timeout_completed(ctx_, &slice, completed);
  }

  libusb_context* ctx_;
  std::map<Handle, std::unique_ptr<OpenDevice>> open_;
  Handle nextHandle_ = 1;
};

}  // namespace

Result<std::unique_ptr<Host>> MakeLibusbHost() {
  libusb_context* ctx = nullptr;
  if (const int r = libusb_init(&ctx); r != LIBUSB_SUCCESS)
    return Failure{text::Format(_("cannot start libusb: %s"), libusb_strerror(r))};
  return std::unique_ptr<Host>(std::make_unique<LibusbHost>(ctx));
}

}  // namespace plat::usb
