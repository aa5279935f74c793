/*
 * Emulates USB printers on a umockdev testbed so libusb code sees real device nodes. Each device
 * gets a sysfs record carrying its raw descriptors and a usbfs node whose ioctls Device::Handle
 * answers by driving a sim::Printer. Bus::Impl's lock serializes ioctl handling against the test's
 * Unplug, Replug and State calls, and every request signals the condition variable so
 * WaitUntilAway re-checks. Submitted URBs wait in held or go to finished, and reaps take them in
 * order. The open and __open_2 definitions refuse nodes listed in RefusedNodes with EACCES, and
 * StartEmulated spawns the program under the umockdev preload.
 */
#include "tests/platform/usb/libusb/emulated_bus.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdarg>
#include <cstdlib>
#include <deque>
#include <set>

#include "platform/iokit.h"

namespace emu {
namespace {

// What the emulated usbfs offers: a bulk transfer of any size goes down as one URB.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                        USBDEVFS_CAP_BULK_SCATTER_GATHER |
                                        USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// Steady-clock time, the timebase handed to every printer Advance and Receive.
sim::Micros Now() {
  return std::chrono::duration_cast<sim::Micros>(std::chrono::steady_clock::now().time_since_epoch());
}

// Two lowercase hex digits per byte, so {0x12, 0x01} appends "1201". The three-char buffer holds
// two digits and the NUL.
void AppendHex(std::string& out, const std::vector<std::uint8_t>& bytes) {
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
}

// The raw descriptors that sysfs shows: device, then the configuration with its
// interfaces and endpoints.
std::vector<std::uint8_t> Descriptors(const sim::PrinterConfig& p) {
  // Interface and endpoint descriptors are gathered first, because the configuration header in
  // front of them needs their total length.
  std::vector<std::uint8_t> config;
  // Counts interfaces, not alternate settings, for bNumInterfaces.
  int interfaces = 0;
  for (const auto& intf : p.interfaces) {
    ++interfaces;
    for (const auto& alt : intf.alternates) {
      // Interface descriptor: 9 bytes of type 4. The last byte (iInterface) is 0, meaning no
      // string.
      config.insert(config.end(), {9, 4, intf.number, alt.number, std::uint8_t(alt.endpoints.size()),
                                   alt.interfaceClass, alt.interfaceSubClass, alt.interfaceProtocol, 0});
      for (const auto& ep : alt.endpoints)
        config.insert(config.end(), {7, 5, ep.address, ep.transferType, std::uint8_t(ep.maxPacketSize & 0xFF),
                                     std::uint8_t(ep.maxPacketSize >> 8), ep.interval});
    }
  }
  // wTotalLength counts the 9-byte configuration header as well. One interface with two endpoints
  // gives 9 + 9 + 14 = 32.
  const std::size_t total = 9 + config.size();
  // Device descriptor: 18 bytes of type 1 with bcdUSB 0x0200 and packet size 64 on endpoint 0.
  // Vendor and product go little-endian, string indexes are 1, 2 and 3, and there is one
  // configuration. Index 3 is the serial SubmitUrb answers.
  std::vector<std::uint8_t> out = {18, 1, 0x00, 0x02, 0, 0, 0, 64,
                                   std::uint8_t(p.vendor & 0xFF), std::uint8_t(p.vendor >> 8),
                                   std::uint8_t(p.product & 0xFF), std::uint8_t(p.product >> 8),
                                   0x00, 0x01, 1, 2, 3, 1};
  // Configuration descriptor of type 2: self-powered attributes 0xC0 and bMaxPower 50, in 2 mA
  // units.
  out.insert(out.end(), {9, 2, std::uint8_t(total & 0xFF), std::uint8_t(total >> 8),
                         std::uint8_t(interfaces), p.configurationValue, 0, 0xC0, 50});
  out.insert(out.end(), config.begin(), config.end());
  return out;
}

// Positive errno for a printer result, negated by callers into a URB status. Anything unlisted
// becomes EPROTO.
int Errno(IOReturn status) {
  switch (status) {
    case kIOReturnSuccess: return 0;
    case kIOUSBPipeStalled: return EPIPE;
    case kIOReturnNoDevice: return ENODEV;
    default: return EPROTO;
  }
}

}  // namespace

// The device nodes that refuse to be opened. umockdev gives every node a socket that the
// opener must reach, so rights on the node cannot refuse anyone: the open itself is
// answered here, before umockdev's.
class RefusedNodeSet {
 public:
  void Add(const std::string& node) {
    std::lock_guard guard(lock_);
    nodes_.insert(node);
  }
  void Clear() {
    std::lock_guard guard(lock_);
    nodes_.clear();
  }
  // A null path is never refused.
  bool Has(const char* path) {
    std::lock_guard guard(lock_);
    return path && nodes_.count(path);
  }

 private:
  std::mutex lock_;
  std::set<std::string> nodes_;
};

// A function-local static is built on first use, so an open() that comes before other statics
// still finds it.
RefusedNodeSet& RefusedNodes() {
  static RefusedNodeSet set;
  return set;
}

// A URB that the printer holds: its record in the client, resolved (one reference).
struct Urb {
  // data holds one reference to the client's resolved URB record, dropped when reaped or when the
  // bus discards it. status is 0 or a negative errno.
  UMockdevIoctlData* data = nullptr;
  int status = 0;
  int actual = 0;
};

struct Device {
  Bus::Impl* bus = nullptr;
  PrinterSpec spec;
  std::unique_ptr<sim::Printer> printer;
  std::string sysPath;
  std::string node;
  UMockdevIoctlBase* handler = nullptr;
  bool unplugged = false;
  // Interface numbers claimed through CLAIMINTERFACE. Replug clears them.
  std::vector<unsigned> claimed;  // interfaces a client holds now
  // Counters and flags reported through Bus::State.
  PrinterState seen{};
  std::deque<Urb> held;      // unanswered: the printer takes no data, or gives no reply
  std::deque<Urb> finished;  // ready to be reaped

  gboolean Handle(UMockdevIoctlClient* client);
  void SubmitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
};

struct Bus::Impl {
  UMockdevTestbed* testbed = nullptr;
  std::mutex lock;
  std::condition_variable changed;  // after every request
  std::vector<std::unique_ptr<Device>> devices;

  void Attach(Device& d);
};

namespace {

// Runs under the bus lock so request handling never overlaps the test's queries. The notify after
// each request wakes WaitUntilAway. Returning FALSE leaves the answer to umockdev.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
  auto* d = static_cast<Device*>(user);
  std::lock_guard guard(d->bus->lock);
  const gboolean handled = d->Handle(client);
  d->bus->changed.notify_all();
  return handled;
}

// Takes the URB by value, and its reference moves with it into finished.
void Finish(Device& d, Urb urb, int status, int actual) {
  urb.status = status;
  urb.actual = actual;
  d.finished.push_back(urb);
}

}  // namespace

// Once the record is resolved, the submit itself succeeds (except a refused write), and the real
// outcome reaches the client only when it reaps.
void Device::SubmitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  GError* error = nullptr;
  // Copies in the client's usbdevfs_urb. A bad address fails the submit with EFAULT.
  UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
  if (!urbData) {
    g_clear_error(&error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
  UMockdevIoctlData* buffer = nullptr;
  // A zero-length URB has no buffer, so bytes stays null.
  if (urb->buffer_length > 0) {
    // Resolving the pointer field at the buffer's offset gives the client's data, which is written
    // back to it on completion.
    buffer = umockdev_ioctl_data_resolve(urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                         gsize(urb->buffer_length), &error);
    if (!buffer) {
      g_clear_error(&error);
      umockdev_ioctl_data_unref(urbData);
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return;
    }
  }
  std::uint8_t* bytes = buffer ? buffer->data : nullptr;
  const int length = urb->buffer_length;
  // This URB takes over urbData's reference and ends up in either held or finished.
  Urb held{urbData, 0, 0};

  // A control URB needs the 8-byte setup packet. A shorter one falls to the final branch and
  // stalls.
  if (urb->type == USBDEVFS_URB_TYPE_CONTROL && length >= 8) {
    const ControlSeen c{bytes[0], bytes[1], std::uint16_t(bytes[2] | bytes[3] << 8),
                        std::uint16_t(bytes[4] | bytes[5] << 8), std::uint16_t(bytes[6] | bytes[7] << 8)};
    seen.controls.push_back(c);
    std::optional<std::vector<std::uint8_t>> reply;
    bool answers = true;
    // Class IN request 0 on an interface is the printer class GET_DEVICE_ID.
    if (c.bmRequestType == 0xA1 && c.bRequest == 0 && !printer->Refuses(sim::ControlFault::DeviceId)) {
      reply = printer->DeviceIdReply();
      answers = reply.has_value();  // busy rewriting: no answer until the host gives up
    } else if (c.bmRequestType == 0x80 && c.bRequest == 6 && (c.wValue >> 8) == 3 &&
               !printer->Refuses(sim::ControlFault::String)) {
      const int index = c.wValue & 0xFF;
      if (index == 0) reply = std::vector<std::uint8_t>{4, 3, 0x09, 0x04};
      // Any other string index leaves reply empty, so the request stalls.
      if (index == 3) reply = printer->SerialDescriptor();
    }
    // The All fault refuses every control request, even one a reply was already built for.
    if (printer->Refuses(sim::ControlFault::All)) reply.reset();
    if (!answers) {
      this->held.push_back(held);
    } else if (!reply) {
      Finish(*this, held, -EPIPE, 0);
    } else {
      // The copy is the smallest of the reply, wLength and the buffer past the setup. A 30-byte
      // reply with wLength 255 copies 30; with wLength 20 it copies 20.
      const int n = std::min<int>(int(reply->size()), std::min<int>(c.wLength, length - 8));
      std::memcpy(bytes + 8, reply->data(), std::size_t(n));
      Finish(*this, held, 0, n);  // the data stage only
    }
  } else if (urb->type == USBDEVFS_URB_TYPE_BULK && !(urb->endpoint & 0x80)) {
    // Every submitted length is recorded, including refused ones.
    seen.bulkLengths.push_back(std::uint32_t(length));
    // A refused write fails the submit with EPERM. Nothing is queued, so both references go.
    if (printer->RefuseNextWrite()) {
      if (buffer) umockdev_ioctl_data_unref(buffer);
      umockdev_ioctl_data_unref(urbData);
      umockdev_ioctl_client_complete(client, -1, EPERM);
      return;
    }
    // The emulated link moves data at once; the printer decides what it takes.
    const auto arrived = std::chrono::steady_clock::now();
    const std::uint64_t before = printer->received();
    const sim::WriteOutcome out = printer->Receive(bytes, std::uint32_t(length), Now(), 0, 0);
    // firstData is set only when the printer had nothing before and took bytes now.
    if (printer->received() > before) {
      if (before == 0) seen.firstData = arrived;
      seen.lastData = arrived;
    }
    // The printer takes nothing for now. The URB waits in held until a discard or an unplug.
    if (out.status == kIOUSBTransactionTimeout) {
      this->held.push_back(held);
    } else {
      // From now on every request except a reap or discard fails with ENODEV.
      if (out.status == kIOReturnNoDevice) unplugged = true;
      Finish(*this, held, -Errno(out.status), int(out.transferred));
    }
  } else {
    Finish(*this, held, -EPIPE, 0);
  }
  // Only the buffer's reference goes here. urbData's stays with the queued URB.
  if (buffer) umockdev_ioctl_data_unref(buffer);
  umockdev_ioctl_client_complete(client, 0, 0);
}

// The printer is advanced first so time-driven state is current. Reaps and discards come before
// the unplugged check so finished URBs remain reapable.
gboolean Device::Handle(UMockdevIoctlClient* client) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  GError* error = nullptr;
  printer->Advance(Now());
  ++seen.requests;

  // URBs that ended stay reapable after an unplug; everything else fails.
  if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
    if (finished.empty()) {
      // REAPURB does not block here either: with nothing finished it answers EAGAIN, or ENODEV
      // once the device is gone.
      umockdev_ioctl_client_complete(client, -1, unplugged || !printer->OnBus() ? ENODEV : EAGAIN);
      return TRUE;
    }
    Urb urb = finished.front();
    finished.pop_front();
    auto* record = reinterpret_cast<usbdevfs_urb*>(urb.data->data);
    // Status and length are written into the client's own record before its address is returned.
    record->status = urb.status;
    record->actual_length = urb.actual;
    // The argument is the slot where the reaped URB's address goes.
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
    if (!slot) {
      g_clear_error(&error);
      umockdev_ioctl_client_complete(client, -1, EFAULT);
    } else {
      umockdev_ioctl_data_set_ptr(slot, 0, urb.data);
      umockdev_ioctl_data_unref(slot);
      umockdev_ioctl_client_complete(client, 0, 0);
    }
    // The URB's reference is dropped even when the slot failed with EFAULT.
    umockdev_ioctl_data_unref(urb.data);
    return TRUE;
  }
  if (request == USBDEVFS_DISCARDURB) {
    // The argument is the URB's address in the client.
    const gulong address = arg->data_len >= int(sizeof(gulong)) ? *reinterpret_cast<gulong*>(arg->data) : 0;
    for (auto it = held.begin(); it != held.end(); ++it) {
      // When only one URB is held, it is discarded whatever address came. Finished URBs cannot be
      // discarded and end in EINVAL.
      if (it->data->client_addr != address && held.size() > 1) continue;
      ++seen.discards;
      // A discarded URB is reaped later with -ENOENT.
      Finish(*this, *it, -ENOENT, 0);
      held.erase(it);
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return TRUE;
  }
  if (unplugged || !printer->OnBus()) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
  }

  // Resolves the argument and runs use, which returns 0 or an errno, then completes the request
  // with -1 and that errno, or with 0.
  auto withArg = [&](gsize size, auto use) {
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, &error);
    if (!data) {
      g_clear_error(&error);
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return;
    }
    const int err = use(data->data);
    umockdev_ioctl_data_unref(data);
    umockdev_ioctl_client_complete(client, err ? -1 : 0, err);
  };

  switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
      withArg(sizeof(std::uint32_t), [](guint8* p) {
        std::memcpy(p, &kCapabilities, sizeof kCapabilities);
        return 0;
      });
      return TRUE;
    case USBDEVFS_GETDRIVER:
      withArg(sizeof(usbdevfs_getdriver), [&](guint8* p) {
        auto* d = reinterpret_cast<usbdevfs_getdriver*>(p);
        // Reports usblp only for interface 0 while it is bound.
        if (d->interface != 0 || !seen.usblpBound) return ENODATA;
        std::snprintf(d->driver, sizeof d->driver, "usblp");
        return 0;
      });
      return TRUE;
    case USBDEVFS_IOCTL:
      withArg(sizeof(usbdevfs_ioctl), [&](guint8* p) {
        auto* c = reinterpret_cast<usbdevfs_ioctl*>(p);
        // DISCONNECT detaches usblp only from interface 0 while bound. CONNECT binds it again even
        // if already bound and counts each time.
        if (c->ioctl_code == int(USBDEVFS_DISCONNECT)) {
          if (!seen.usblpBound || c->ifno != 0) return ENODATA;
          seen.usblpBound = false;
          ++seen.detaches;
          return 0;
        }
        if (c->ioctl_code == int(USBDEVFS_CONNECT)) {
          if (c->ifno != 0) return EINVAL;
          seen.usblpBound = true;
          ++seen.reattaches;
          return 0;
        }
        return ENOTTY;
      });
      return TRUE;
    case USBDEVFS_CLAIMINTERFACE:
      withArg(sizeof(unsigned), [&](guint8* p) {
        unsigned number = 0;
        std::memcpy(&number, p, sizeof number);
        // Interface 0 is busy while usblp holds it, and any interface is busy if already claimed.
        if (number == 0 && seen.usblpBound) return EBUSY;
        if (std::find(claimed.begin(), claimed.end(), number) != claimed.end()) return EBUSY;
        // Another program holds the printer for as many claims as the printer says.
        if (printer->TryOpen(false) != kIOReturnSuccess) {
          ++seen.busyClaims;
          return EBUSY;
        }
        ++seen.claims;
        claimed.push_back(number);
        return 0;
      });
      return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
      withArg(sizeof(unsigned), [&](guint8* p) {
        unsigned number = 0;
        std::memcpy(&number, p, sizeof number);
        auto it = std::find(claimed.begin(), claimed.end(), number);
        if (it == claimed.end()) return EINVAL;
        claimed.erase(it);
        ++seen.releases;
        return 0;
      });
      return TRUE;
    // Accepted without any effect on the printer.
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_SUBMITURB:
      SubmitUrb(client, arg);
      return TRUE;
    default:
      return FALSE;  // umockdev answers ENOTTY
  }
}

// Bus 1 address 5 gives node /dev/bus/usb/001/005 and sysfs /devices/pci0000:00/usb1/1-5. Each
// Attach makes a new handler.
void Bus::Impl::Attach(Device& d) {
  const auto& p = d.spec;
  char node[64], sys[96];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", unsigned(p.bus), unsigned(p.address));
  std::snprintf(sys, sizeof sys, "/devices/pci0000:00/usb%u/%u-%u", unsigned(p.bus), unsigned(p.bus),
                unsigned(p.address));
  d.node = node;
  d.handler = umockdev_ioctl_base_new();
  // The handler keeps &d, so the Device must not move. The vector holds unique_ptrs for that.
  g_signal_connect(d.handler, "handle-ioctl", G_CALLBACK(OnIoctl), &d);
  GError* error = nullptr;
  // A failed attach is only logged, and the device record is still added.
  if (!umockdev_testbed_attach_ioctl(testbed, node, d.handler, &error)) {
    std::fprintf(stderr, "emulated bus: cannot attach %s: %s\n", node, error->message);
    g_clear_error(&error);
  }
  // node + 5 drops "/dev/" for the N: line. In umockdev's record format, P: is the path, E: a
  // property, A: an attribute and H: a binary attribute in hex.
  std::string text = std::string("P: ") + sys + "\nN: " + (node + 5) + "\n";
  char line[128];
  std::snprintf(line, sizeof line, "E: BUSNUM=%03u\nE: DEVNUM=%03u\nE: DEVNAME=%s\n", unsigned(p.bus),
                unsigned(p.address), node);
  text += line;
  text += "E: DEVTYPE=usb_device\nE: DRIVER=usb\nE: SUBSYSTEM=usb\n";
  std::snprintf(line, sizeof line, "A: busnum=%u\nA: devnum=%u\nA: speed=480\nA: bConfigurationValue=%u\n",
                unsigned(p.bus), unsigned(p.address), unsigned(p.printer.configurationValue));
  text += line;
  text += "H: descriptors=";
  // Descriptors come from the printer's own config.
  AppendHex(text, Descriptors(d.printer->config()));
  text += "\n";
  if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
    std::fprintf(stderr, "emulated bus: cannot add %s: %s\n", sys, error->message);
    g_clear_error(&error);
  }
  // The /sys path is what uevent and remove_device take.
  d.sysPath = std::string("/sys") + sys;
  if (p.refusesAccess) RefusedNodes().Add(node);
}

Bus::Bus(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Returns null unless running inside a umockdev environment.
std::unique_ptr<Bus> Bus::Create() {
  auto impl = std::make_unique<Impl>();
  impl->testbed = umockdev_testbed_new();
  if (!umockdev_in_mock_environment()) {
    g_object_unref(impl->testbed);
    return nullptr;
  }
  return std::unique_ptr<Bus>(new Bus(std::move(impl)));
}

// Detaches every node and drops every reference still held by held or finished URBs.
Bus::~Bus() {
  RefusedNodes().Clear();
  for (auto& d : impl_->devices) {
    umockdev_testbed_detach_ioctl(impl_->testbed, d->node.c_str(), nullptr);
    for (auto& u : d->held) umockdev_ioctl_data_unref(u.data);
    for (auto& u : d->finished) umockdev_ioctl_data_unref(u.data);
    g_object_unref(d->handler);
  }
  g_object_unref(impl_->testbed);
}

// The returned index is the handle for Unplug, Replug, WaitUntilAway and State.
std::size_t Bus::Add(const PrinterSpec& spec) {
  auto d = std::make_unique<Device>();
  d->bus = impl_.get();
  d->spec = spec;
  d->printer = std::make_unique<sim::Printer>(spec.printer);
  d->seen.usblpBound = spec.usblpBound;
  impl_->Attach(*d);
  impl_->devices.push_back(std::move(d));
  return impl_->devices.size() - 1;
}

// Under the lock, held URBs finish with -ENODEV so the client can reap them. Already finished ones
// stay as they were. The remove uevent is sent after the lock is released.
void Bus::Unplug(std::size_t index) {
  Device& d = *impl_->devices.at(index);
  {
    std::lock_guard guard(impl_->lock);
    d.unplugged = true;
    while (!d.held.empty()) {
      Finish(d, d.held.front(), -ENODEV, 0);
      d.held.pop_front();
    }
  }
  umockdev_testbed_uevent(impl_->testbed, d.sysPath.c_str(), "remove");
  umockdev_testbed_remove_device(impl_->testbed, d.sysPath.c_str());
}

// The old handler is detached before state is reset, so no ioctl meets a half-reset device. The
// seen counters survive the replug.
void Bus::Replug(std::size_t index, std::uint8_t newAddress) {
  Device& d = *impl_->devices.at(index);
  umockdev_testbed_detach_ioctl(impl_->testbed, d.node.c_str(), nullptr);
  g_object_unref(d.handler);
  {
    std::lock_guard guard(impl_->lock);
    d.spec.address = newAddress;
    d.unplugged = false;
    // What the old connection left unreaped is gone with it.
    for (auto& u : d.held) umockdev_ioctl_data_unref(u.data);
    for (auto& u : d.finished) umockdev_ioctl_data_unref(u.data);
    d.held.clear();
    d.finished.clear();
    d.claimed.clear();
  }
  impl_->Attach(d);
}

bool Bus::WaitUntilAway(std::size_t index, std::chrono::milliseconds timeout) {
  std::unique_lock guard(impl_->lock);
  Device& d = *impl_->devices.at(index);
  // The predicate advances the printer at each wake-up. Those come after every request or at the
  // timeout. Returns whether the printer left the bus.
  return impl_->changed.wait_for(guard, timeout, [&] {
    d.printer->Advance(Now());
    return !d.printer->OnBus();
  });
}

// A copy of seen with the printer's live status, byte count and hash filled in.
PrinterState Bus::State(std::size_t index) {
  std::lock_guard guard(impl_->lock);
  Device& d = *impl_->devices.at(index);
  d.printer->Advance(Now());
  PrinterState s = d.seen;
  s.status = d.printer->status();
  s.received = d.printer->received();
  s.sha256 = d.printer->ReceivedSha256();
  s.unplugged = d.unplugged;
  return s;
}

int StartEmulated(const std::vector<std::string>& args, const std::string& output) {
  std::vector<std::string> env;
  // Entries this function sets itself are skipped so each appears once.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("LD_PRELOAD=") || entry.starts_with("ASAN_OPTIONS=") ||
        entry.starts_with("LANGUAGE=") || entry.starts_with("LC_ALL="))
      continue;
    env.push_back(entry);
  }
  // English, whatever the machine's locale: the tests read the program's texts.
  env.push_back("LANGUAGE=");
  env.push_back("LC_ALL=C.UTF-8");
  env.push_back("LD_PRELOAD=libumockdev-preload.so.0");
  // In a sanitized build the preload library comes before the sanitizer's runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // An existing ASAN_OPTIONS value is kept, with ':' before the added option.
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0");
  std::vector<std::string> argv = args;
  // The pointers stay valid while argv and env live, which covers the spawn.
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  };
  auto argp = pointers(argv);
  auto envp = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout goes to output, or to /dev/null when output is empty.
  posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn takes argp[0] as a path without a PATH search. Empty args give -1. Returns the pid
  // or -1.
  const int spawned = argp[0] ? posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) : -1;
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

int WaitEmulated(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Exit code, or 128 plus the signal number, so SIGKILL gives 137. -1 if waitpid fails.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace emu

// libusb opens device nodes with open() or, fortified, __open_2(); both go on to the next
// definition (umockdev's) unless the node refuses.
extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  // The mode argument exists only with O_CREAT or O_TMPFILE, so it is read only then.
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (emu::RefusedNodes().Has(path)) {
    errno = EACCES;
    return -1;
  }
  using Open = int (*)(const char*, int, ...);
  // The next definition is looked up once and reused.
  static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  return next(path, flags, mode);
}

extern "C" int __open_2(const char* path, int flags) {
  if (emu::RefusedNodes().Has(path)) {
    errno = EACCES;
    return -1;
  }
  using Open2 = int (*)(const char*, int);
  // The fortified entry point checks the same refused set before passing on.
  static const Open2 next = reinterpret_cast<Open2>(dlsym(RTLD_NEXT, "__open_2"));
  return next(path, flags);
}
