// The scenario file that describes the simulated bus, its link and its printers, and the
// simulated machine (format and an example of every fault in docs/scenario.md), and what
// they look like without one: one healthy printer that matches the firmware file beside
// the bundle, on a machine where an update may start. Read and parsed once at start-up;
// the USB simulation takes the link and the printers, the simulated machine the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/result.h"
#include "sim/printer.h"

namespace sim {

struct Scenario {
  LinkConfig link;
  std::vector<PrinterConfig> printers;
  plat::process::SystemDescription system;  // the "system" object
};

// What the firmware file says about the printer it is for, as the program's loader reads
// it (the shell hands it over); empty when there is no usable file.
struct FirmwareFacts {
  std::optional<UInt16> product;
  std::optional<std::uint64_t> dataSize;
  std::string version;
};

// Parses a scenario. Fields a printer leaves out take their defaults, the product ID, the
// data size and the new version from `facts`. An error names the field:
// "printers[1].vendor: expected a number from 0 to 65535", "system.sysv must be ...".
plat::Result<Scenario> ParseScenario(const std::string& text, const FirmwareFacts& facts);

// One healthy printer for the firmware file.
Scenario DefaultScenario(const FirmwareFacts& facts);

}  // namespace sim
