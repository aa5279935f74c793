#include "shell/list.h"

#include <array>
#include <string_view>

#include "shell/firmware_info.h"
#include "platform/iokit.h"
#include "platform/text.h"
#include "platform/text/outside_text.h"
#include "platform/usb/filter.h"
#include "platform/usb/vendor.h"
#include "platform/text/translate.h"
#include "unattended/unattended.h"
#include "usb/device_id.h"

namespace plat::usb {
namespace {

// Control requests of the listing: a short wait, as nothing depends on them.
constexpr UInt32 kTimeoutMs = 2000;
// The USB printer class: the interface that answers GET_DEVICE_ID.
constexpr UInt8 kPrinterClass = 7;

// Why a printer that could not be opened cannot be asked: the text shown (marked for the
// catalogue) and the stable word.
struct Problem {
  const char* text;
  const char* code;
};
Problem OpenProblem(IOReturn status) {
  switch (status) {
    case kIOReturnExclusiveAccess: return {N_("in use by another program"), "printer-busy"};
    case kIOReturnNotPermitted: return {N_("no permission"), "no-permission"};
    case kIOReturnNoDevice: return {N_("left the bus"), "printer-unplugged"};
    default: return {N_("does not answer"), "no-answer"};
  }
}

// The device ID's text as the system takes it (at most 230 characters), as a Pascal string;
// empty when the printer gives none. The request and the parsing are the update's own.
void ReadDeviceId(Host& host, Handle handle, const DeviceInfo& info, Str255 id) {
  id[0] = 0;
  for (const Interface& intf : info.interfaces) {
    if (intf.alternates.empty() || intf.alternates.front().interfaceClass != kPrinterClass) continue;
    const DeviceIDRequest request =
        MakeDeviceIDRequest(info.configurationValue, intf.number, intf.alternates.front().number);
    // Zero-filled: a reply shorter than its own length bytes say ends at the first NUL.
    std::array<UInt8, kDeviceIDReplyLength> reply{};
    UInt32 got = 0;
    const Setup setup{request.requestType, request.request, request.value, request.index,
                      request.length};
    if (host.Control(handle, setup, reply.data(), &got, kTimeoutMs) != kIOReturnSuccess || got < 2)
      return;
    DeviceIDToPStr(reply.data(), id);
    return;
  }
}

}  // namespace

std::vector<ListedPrinter> ListPrinters(Host& host) {
  std::vector<ListedPrinter> out;
  for (const DeviceInfo& info : host.ListDevices()) {
    if (info.vendor != kPrinterVendorID) continue;
    ListedPrinter p;
    p.bus = info.bus;
    p.address = info.address;
    p.product = info.product;
    Handle handle = 0;
    const IOReturn status = host.Open(info.id, false, &handle);
    if (status != kIOReturnSuccess) {
      const Problem problem = OpenProblem(status);
      p.problem = problem.text;
      p.problemCode = problem.code;
      out.push_back(std::move(p));
      continue;
    }
    p.serial = ReadSerialNumber(host, handle, info.serialIndex);
    Str255 id, ver = {0}, sta = {0}, des = {0}, mdl = {0};
    ReadDeviceId(host, handle, info, id);
    host.Close(handle);
    if (id[0] == 0) {
      p.problem = N_("no device ID");
      p.problemCode = "no-device-id";
    } else if (CheckDeviceID(id, ver, sta, des, mdl) != 0) {
      // The values found before the one that is missing are still shown.
      p.problem = N_("device ID not usable for an update");
      p.problemCode = "device-id-unusable";
    }
    p.model = text::FromPascal(mdl);
    p.version = text::FromPascal(ver);
    p.status = text::FromPascal(sta);
    out.push_back(std::move(p));
  }
  return out;
}

std::string DeviceName(const ListedPrinter& p) {
  char name[16];
  std::snprintf(name, sizeof name, "%03u:%03u", unsigned(p.bus), unsigned(p.address));
  return name;
}

// The status a printer answers while it waits in its update mode, for the rest of an update.
constexpr std::string_view kUpdateModeStatus = "80";

namespace {

nlohmann::json OrNull(const char* word) {
  return *word ? nlohmann::json(word) : nlohmann::json(nullptr);
}

// Whether an update run with --yes and the same policy would update `p`, and why. A
// printer that cannot be asked, or that the file is not for, is never updated.
flushutil::unattended::Decision WouldUpdate(const ListedPrinter& p, const ListedFirmware& firmware) {
  if (p.product != firmware.productId) return {false, "other-product"};
  if (!p.problemCode.empty()) return {false, p.problemCode.c_str()};
  const flushutil::unattended::Policy policy{true, firmware.allowReinstall, firmware.allowOlder};
  return flushutil::unattended::Decide(policy, p.status == kUpdateModeStatus, p.version,
                                       firmware.version);
}

}  // namespace

int WritePrinterList(const std::vector<ListedPrinter>& printers, const ListedFirmware* firmware,
                     ListForm form, std::FILE* out) {
  if (form == ListForm::kSerials || form == ListForm::kDevices) {
    for (const ListedPrinter& p : printers) {
      if (form == ListForm::kDevices)
        std::fprintf(out, "%s\n", DeviceName(p).c_str());
      else if (!p.serial.empty())
        std::fprintf(out, "%s\n", text::EscapeOutsideText(p.serial).c_str());
    }
    return 0;
  }
  if (form == ListForm::kJson) {
    using text::EscapeOutsideText;
    nlohmann::json list = nlohmann::json::array();
    for (const ListedPrinter& p : printers) {
      nlohmann::json entry = {{"device", DeviceName(p)},
                              {"bus", p.bus},
                              {"address", p.address},
                              {"product", p.product},
                              {"serial", EscapeOutsideText(p.serial)},
                              {"model", EscapeOutsideText(p.model)},
                              {"version", EscapeOutsideText(p.version)},
                              {"status", EscapeOutsideText(p.status)},
                              {"matches", firmware && p.product == firmware->productId},
                              // Only a difference that is known: both versions read, and
                              // the file made for this printer.
                              {"versionDiffers", firmware && p.product == firmware->productId &&
                                                     !p.version.empty() &&
                                                     !firmware->version.empty() &&
                                                     p.version != firmware->version},
                              {"inUpdateMode", p.status == kUpdateModeStatus},
                              {"problem", OrNull(p.problemCode.c_str())},
                              {"wouldUpdate", nullptr},
                              {"wouldUpdateReason", nullptr}};
      if (firmware) {
        const flushutil::unattended::Decision would = WouldUpdate(p, *firmware);
        entry["wouldUpdate"] = would.update;
        entry["wouldUpdateReason"] = would.reason;
      }
      list.push_back(std::move(entry));
    }
    nlohmann::json fw = nullptr;
    if (firmware)
      fw = {{"file", text::EscapeOutsideText(firmware->file)},
            {"version", text::EscapeOutsideText(firmware->version)},
            {"productId", firmware->productId},
            {"allowReinstall", firmware->allowReinstall},
            {"allowOlder", firmware->allowOlder}};
    const nlohmann::json doc = {{"firmware", fw}, {"printers", list}};
    std::fprintf(out, "%s\n", plat::boot::DumpJson(doc).c_str());
    return 0;
  }
  const unsigned vendor = kPrinterVendorID;
  // A person's lines, in the user's language; the fields' names (bus=, serial=, ...) stay.
  if (printers.empty()) std::fprintf(out, _("No printer of vendor 0x%04x found.\n"), vendor);
  for (const ListedPrinter& p : printers) {
    std::fprintf(out, "%s [%04x:%04x] bus=%03u address=%03u serial=\"%s\"", _("Found printer:"), vendor,
                 unsigned(p.product), unsigned(p.bus), unsigned(p.address), text::EscapeOutsideText(p.serial).c_str());
    if (p.problem.empty() || p.problemCode == "no-device-id" || p.problemCode == "device-id-unusable")
      std::fprintf(out, " model=\"%s\" version=\"%s\" status=\"%s\"",
                   text::EscapeOutsideText(p.model).c_str(), text::EscapeOutsideText(p.version).c_str(),
                   text::EscapeOutsideText(p.status).c_str());
    if (!p.problem.empty()) std::fprintf(out, " (%s)", _(p.problem.c_str()));
    if (firmware && p.product == firmware->productId)
      std::fprintf(out, " [%s]",
                   p.version.empty()                ? _("matches the firmware file")
                   : p.version == firmware->version ? _("matches the firmware file; same version")
                                                    : _("matches the firmware file; version differs"));
    if (p.status == kUpdateModeStatus)
      std::fprintf(out, " [%s]", _("in update mode: run flushutil to finish"));
    std::fputc('\n', out);
  }
  return 0;
}

}  // namespace plat::usb
