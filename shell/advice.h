// What the program tells a person and a script about a run that did not update the
// printer: a stable code, the cause in a person's words, and the next step that fits the
// cause. Every user interface shows the same texts: the shell writes them on stderr and in
// the run's JSON, the window shows them beside its stop alert.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/startup.h"

namespace plat::boot {

struct Advice {
  // Stable, for programs: "another-copy", "several-printers", "no-printer",
  // "no-matching-printer", "printer-unplugged", "printer-busy", "no-permission",
  // "printer-timeout", "printer-refused", "transfer-aborted", "usb-error", "printer-error",
  // "printer-not-ready", "transfer-failed", "rewrite-unconfirmed", "firmware-file",
  // "several-firmware-files", "system-too-old", "classic-running", "usb-unavailable",
  // "memory"; empty when nothing failed.
  std::string code;
  // Both in the user's language and shown as they are: their outside text (a serial, a
  // file's name) is already shown by the rule for outside text.
  std::string cause;     // what went wrong, one line; empty when the program does not know
  std::string nextStep;  // what to do now, one line; empty when nothing failed
};

// What is known of the run's end, gathered by CurrentAdvice from the platform; a separate
// record so that the rules can be checked on their own.
struct AdviceFacts {
  struct OtherCopy {
    unsigned pid = 0;
    std::string user;
  };
  std::optional<OtherCopy> otherCopy;  // another copy of the program made the run end
  int alertList = 0;                   // the last stop alert (0: none was shown)
  int alertIndex = 0;
  std::string cause;                   // the latest cause the platform noted
  std::string usbKind;                 // the kind of the latest USB failure, if any
  std::optional<std::string> serial;   // --serial
  std::optional<std::string> device;   // --device
  std::vector<std::string> seen;       // the family's printers on the bus: "AB12 (001:002)"
  bool updateMode = false;             // the printer may be waiting in update mode
};

// The rules: which code, cause and next step the facts call for.
Advice AdviceFor(const AdviceFacts& facts);

// The next step of `advice` as a stable word for programs, empty when there is none:
// "finish-update" when the printer may wait in update mode (`updateMode`, as given to
// AdviceFor), else the step that its code calls for ("wait-for-other-copy", "free-memory",
// "keep-one-firmware-file", "use-right-firmware-file", "plug-in-printer", "free-printer",
// "allow-printer-access", "check-usb-link", "power-cycle-printer", "choose-printer",
// "check-printer-choice", "connect-printer", "use-newer-system", "quit-classic",
// "allow-usb-access", "run-again").
std::string NextStepCode(const Advice& advice, bool updateMode);

// The facts of the current run: the platform's last stop alert and noted cause, the other
// copy found, `options`' filter and the printers on the installed USB host (listed without
// opening them), and whether the printer may wait in update mode.
AdviceFacts CurrentFacts(const Options& options, bool updateMode);
// AdviceFor(CurrentFacts(options, updateMode)).
Advice CurrentAdvice(const Options& options, bool updateMode);

}  // namespace plat::boot
