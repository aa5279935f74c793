/*
 * Turns what is known of a run's end into advice. CurrentFacts gathers the other copy found, the
 * last stop alert, the noted cause and USB failure kind, the filter options and the family's
 * printers on the bus. AdviceFor applies the rules through ForAlert, then fills an empty cause
 * from the bus listing and, when the printer may wait in update mode, puts finishing the update
 * first. NextStepCode maps the resulting code to a stable word. Step texts are marked with N_ and
 * translated only when an Advice is built, so kUpdateModeStep and kCheckLink also serve as
 * identities compared by pointer.
 */
#include "shell/advice.h"

#include <cstdio>

#include "platform/process.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "platform/usb/filter.h"
#include "platform/usb/host.h"
#include "platform/usb/vendor.h"

namespace plat::boot {
namespace {

// The string lists of the stop alerts, and the indexes this page tells apart.
constexpr int kDeviceList = -2000;
constexpr int kMemoryList = -2002;
constexpr int kRomFileList = -2003;
constexpr int kEnvironmentList = -2004;
// Indexes within kEnvironmentList; only these are told apart, and any other index gets the generic
// "failed" advice.
enum EnvironmentIndex {
  kEnvironment = 1,
  kSystemTooOld = 2,
  kNoPrinter = 3,
  kSeveralPrinters = 4,
  kNotReady = 5,
  kTransfer = 6,
  kRewrite = 7,
  kClassic = 8,
  kUsbService = 9,
};
// An index within kRomFileList; every other firmware-file alert gets the general firmware-file
// advice.
constexpr int kSeveralFirmwareFiles = 2;

constexpr const char* kUpdateModeStep =
    N_("run flushutil again to finish the update (a printer left in update mode is updated "
       "without the mode shift)");
constexpr const char* kPowerCycle =
    N_("turn the printer off and on, wait until it is ready, then run flushutil again");
constexpr const char* kCheckLink =
    N_("check the USB cable (connect the printer directly, not through a hub), turn the printer "
       "off and on, then run flushutil again");

// Pairs a USB failure kind, as run_end reports it, with its untranslated step text.
struct KindStep {
  const char* kind;
  const char* step;
};
// The next step for each kind of USB failure.
constexpr KindStep kUsbSteps[] = {
    {"printer-unplugged", N_("plug the printer in again, turn it on, then run flushutil again")},
    {"printer-busy",
     N_("another program holds the printer: let it finish or stop it (a print queue sending a "
        "job, another flushutil), then run flushutil again")},
    {"no-permission",
     N_("let this user use the printer: install contrib/udev/70-flushutil.rules (see README.md), "
        "then unplug the printer and plug it in again")},
    {"printer-timeout", kCheckLink},
    {"printer-refused", kCheckLink},
    {"transfer-aborted", kCheckLink},
    {"usb-error", kCheckLink},
};

// Linear search of kUsbSteps. An unknown or empty kind gives nullptr, which callers read as no
// USB-specific step. The pointer returned is the table's own, so the four kinds sharing kCheckLink
// all return that same pointer.
const char* UsbStep(const std::string& kind) {
  for (const KindStep& k : kUsbSteps)
    if (kind == k.kind) return k.step;
  return nullptr;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  // The separator is added only once out holds text, e.g. {"A", "B"} gives "A, B".
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// The options as a person would type them again, e.g. "--serial AB12 --device 001:002", empty when
// neither was given; a serial whose shown form cannot be turned back is escaped as it stands.
std::string FilterText(const AdviceFacts& f) {
  std::string out;
  // The serial as the person gave it: its shown form, turned back into the bytes and shown
  // by the one rule, so that it reads as it was given.
  if (f.serial)
    out += "--serial " +
           text::EscapeOutsideText(text::UnescapeOutsideText(*f.serial).value_or(*f.serial));
  if (f.device) out += std::string(out.empty() ? "" : " ") + "--device " + text::EscapeOutsideText(*f.device);
  return out;
}

std::string SeenText(const AdviceFacts& f) {
  return f.seen.empty() ? std::string(_("no printer of this family is on the bus"))
                        : text::Format(_("printers seen: %s"), Joined(f.seen).c_str());
}

// The advice for a stop alert, before the printer's update mode is considered.
Advice ForAlert(const AdviceFacts& f) {
  // Only the environment cases use a, whose cause they may replace; every other case returns a
  // fresh record.
  Advice a;
  a.cause = f.cause;
  const char* usbStep = UsbStep(f.usbKind);
  // Only kEnvironmentList falls through to the index switch below; an unknown list gets the
  // generic advice.
  switch (f.alertList) {
    case kMemoryList:
      return {"memory", f.cause, _("close other programs, then run flushutil again")};
    case kRomFileList:
      if (f.alertIndex == kSeveralFirmwareFiles)
        return {"several-firmware-files", f.cause,
                _("keep only the printer's firmware file beside the program, or name it with "
                  "--firmware FILE")};
      return {"firmware-file", f.cause,
              _("use the firmware file made for this printer: keep it beside the program, or name "
                "it with --firmware FILE (flushutil --info FILE checks it)")};
    case kDeviceList:
      // A known USB failure kind outranks the generic device advice and becomes the code itself.
      if (usbStep) return {f.usbKind, f.cause, _(usbStep)};
      return {"printer-error", f.cause, _(kPowerCycle)};
    case kEnvironmentList: break;
    default: return {"failed", f.cause, _("run flushutil again")};
  }
  switch (f.alertIndex) {
    case kSeveralPrinters:
      // A cause the platform noted wins over the list of printers seen.
      if (a.cause.empty())
        a.cause = text::Format(_("more than one printer of this family is connected: %s"),
                               Joined(f.seen).c_str());
      return {"several-printers", a.cause,
              _("choose one with --serial SERIAL or --device BUS:ADDR (flushutil --list shows them)")};
    case kNoPrinter:
      // Only a busy printer or a missing permission displaces the no-printer advice; other USB
      // kinds fall through to the filter or bus advice.
      if (usbStep && (f.usbKind == "printer-busy" || f.usbKind == "no-permission"))
        return {f.usbKind, f.cause, _(usbStep)};
      // With a filter given, the cause is rebuilt from the filter and the printers seen, even when
      // the platform noted one.
      if (f.serial || f.device)
        // TRANSLATORS: the options that chose the printer (--serial ..., --device ...), then
        // the printers seen or that none is on the bus.
        return {"no-matching-printer",
                text::Format(_("no printer matches %s; %s"), FilterText(f).c_str(), SeenText(f).c_str()),
                text::Format(_("check %s against what flushutil --list shows"), FilterText(f).c_str())};
      if (a.cause.empty()) a.cause = SeenText(f);
      return {"no-printer", a.cause,
              _("connect the printer by USB, turn it on and wait until it is ready, then run "
                "flushutil again (flushutil --list shows the printers seen)")};
    case kNotReady:
      if (usbStep) return {f.usbKind, f.cause, _(usbStep)};
      return {"printer-not-ready", f.cause, _(kPowerCycle)};
    case kTransfer:
    case kRewrite:
      if (usbStep) return {f.usbKind, f.cause, _(usbStep)};
      // Both indexes share one record; the index alone picks the code.
      return {f.alertIndex == kTransfer ? "transfer-failed" : "rewrite-unconfirmed", f.cause,
              _(kPowerCycle)};
    case kSystemTooOld:
      return {"system-too-old", f.cause, _("run flushutil on a newer system")};
    case kClassic:
      return {"classic-running", f.cause, _("quit the Classic environment, then run flushutil again")};
    case kUsbService:
      return {"usb-unavailable", f.cause,
              _("check that this user can use the USB bus (/dev/bus/usb), then run flushutil again")};
    case kEnvironment:
    default: return {"failed", f.cause, _("run flushutil again")};
  }
}

}  // namespace

Advice AdviceFor(const AdviceFacts& f) {
  // Another running copy outranks every alert, and its advice is given even when no stop alert was
  // shown.
  if (f.otherCopy)
    return {"another-copy",
            // TRANSLATORS: the other copy's process number and its user's name.
            text::Format(_("another copy of flushutil is running (process %u, user %s)"),
                         f.otherCopy->pid, text::EscapeOutsideText(f.otherCopy->user).c_str()),
            _("let it finish, or end it, then run flushutil again")};
  // No other copy and no stop alert: an empty Advice, which means nothing failed.
  if (f.alertList == 0) return {};
  // The step after this fills any cause still empty from the bus listing, except for firmware-file
  // and memory alerts, whose cause has nothing to do with the bus.
  Advice a = ForAlert(f);
  // Nothing noted, yet nothing of the family is on the bus any more: that is the cause.
  if (a.cause.empty() && f.seen.empty() && f.alertList != kRomFileList && f.alertList != kMemoryList)
    a.cause = SeenText(f);
  if (f.updateMode) {
    // Whatever else is wrong, the printer waits in update mode: finishing the update is the
    // step, after whatever the cause asks first.
    const char* usbStep = UsbStep(f.usbKind);
    a.nextStep = _(kUpdateModeStep);
    // A kind whose step is kCheckLink adds nothing; others, e.g. printer-busy, give "finish the
    // update; first, free the printer". The code stays the cause's own.
    if (usbStep && usbStep != kCheckLink)
      // TRANSLATORS: the step that finishes the update, then the step to take before it.
      a.nextStep = text::Format(_("%s; first, %s"), _(kUpdateModeStep), _(usbStep));
  }
  return a;
}

std::string NextStepCode(const Advice& advice, bool updateMode) {
  // No code or no step means nothing failed, so there is no word.
  if (advice.code.empty() || advice.nextStep.empty()) return {};
  // Update mode outranks every code but another-copy, matching AdviceFor, which returns that
  // advice before the update-mode step is applied.
  if (updateMode && advice.code != "another-copy") return "finish-update";
  struct CodeStep {
    const char* code;
    const char* step;
  };
  // Each code's next step, as ForAlert and AdviceFor give it.
  static constexpr CodeStep kSteps[] = {
      {"another-copy", "wait-for-other-copy"},
      {"memory", "free-memory"},
      {"several-firmware-files", "keep-one-firmware-file"},
      {"firmware-file", "use-right-firmware-file"},
      {"printer-unplugged", "plug-in-printer"},
      {"printer-busy", "free-printer"},
      {"no-permission", "allow-printer-access"},
      {"printer-timeout", "check-usb-link"},
      {"printer-refused", "check-usb-link"},
      {"transfer-aborted", "check-usb-link"},
      {"usb-error", "check-usb-link"},
      {"printer-error", "power-cycle-printer"},
      {"printer-not-ready", "power-cycle-printer"},
      {"transfer-failed", "power-cycle-printer"},
      {"rewrite-unconfirmed", "power-cycle-printer"},
      {"several-printers", "choose-printer"},
      {"no-matching-printer", "check-printer-choice"},
      {"no-printer", "connect-printer"},
      {"system-too-old", "use-newer-system"},
      {"classic-running", "quit-classic"},
      {"usb-unavailable", "allow-usb-access"},
  };
  for (const CodeStep& s : kSteps)
    if (advice.code == s.code) return s.step;
  // A code missing from the table, such as "failed", gets "run-again".
  return "run-again";
}

AdviceFacts CurrentFacts(const Options& options, bool updateMode) {
  AdviceFacts f;
  if (const auto copy = process::OtherCopyFound())
    f.otherCopy = AdviceFacts::OtherCopy{copy->pid, copy->user};
  const LastStopAlert alert = LastStopAlertShown();
  // Without a stop alert alertList stays 0, so AdviceFor gives empty advice unless another copy
  // was found.
  if (StopAlertShown()) {
    f.alertList = alert.list;
    f.alertIndex = alert.index;
  }
  f.cause = run_end::LastCause();
  f.usbKind = run_end::LastUsbFailureKind();
  f.serial = options.serial;
  f.device = options.device;
  f.updateMode = updateMode;
  // The printers on the bus, listed without opening any (nothing crosses the link).
  if (auto* host = dynamic_cast<usb::FilteredHost*>(usb::CurrentHost())) {
    for (const usb::DeviceInfo& d : host->Inner().ListDevices()) {
      if (d.vendor != kPrinterVendorID) continue;
      char place[16];
      // Bus and address as three digits each, e.g. bus 1, address 2 gives "001:002".
      std::snprintf(place, sizeof place, "%03u:%03u", unsigned(d.bus), unsigned(d.address));
      // An unlabelled printer shows only its place; a label is escaped, then the place is
      // appended, as in "AB12 (001:002)".
      f.seen.push_back(d.label.empty() ? std::string(place)
                                       : text::EscapeOutsideText(d.label) + " (" + place + ")");
    }
  }
  return f;
}

Advice CurrentAdvice(const Options& options, bool updateMode) {
  return AdviceFor(CurrentFacts(options, updateMode));
}

}  // namespace plat::boot
