// The scenario file that describes the simulated bus: its link and its printers (format
// and an example of every fault in docs/scenario.md), and what the bus looks like without
// one: one healthy printer that matches the firmware file beside the bundle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/printer.h"

namespace sim {

struct Scenario {
  LinkConfig link;
  std::vector<PrinterConfig> printers;
};

// What the firmware file beside the bundle says about the printer it is for.
struct FirmwareFacts {
  std::optional<UInt16> product;
  std::optional<std::uint64_t> dataSize;
  std::string version;
};

// Reads the one ".dat" entry in the folder that holds `bundlePath`; empty facts when there
// is not exactly one or its header cannot be read.
FirmwareFacts ReadFirmwareFacts(const std::string& bundlePath);

// Parses a scenario. Fields a printer leaves out take their defaults, the product ID, the
// data size and the new version from `facts`. An error names the field:
// "printers[1].vendor: expected a number from 0 to 65535".
std::variant<Scenario, std::string> ParseScenario(const std::string& text,
                                                  const FirmwareFacts& facts);

// One healthy printer for the firmware file.
Scenario DefaultScenario(const FirmwareFacts& facts);

}  // namespace sim
