// The printer link as the fuzz targets drive it: one simulated printer, on the virtual
// clock, whose replies come from the fuzzer's bytes.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/usb/host.h"
#include "sim/sim_host.h"
#include "sim/scenario.h"

namespace fuzz {

inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

// The product ID of the printer the targets put on the bus, which the firmware file names.
constexpr UInt16 kProduct = 0x0107;

// Puts one printer on the bus (with the firmware file's product), on a fresh virtual clock.
inline void UsePrinter(sim::PrinterConfig printer) {
  plat::clock::Use(plat::clock::MakeVirtualClock());
  sim::Scenario scenario;
  printer.product = kProduct;
  scenario.printers.push_back(std::move(printer));
  plat::usb::UseHost(plat::usb::MakeSimHost(std::move(scenario)));
}

}  // namespace fuzz
