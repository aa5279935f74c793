// Feeds arbitrary bytes to the scenario parser (a user's file). Whatever the bytes: a
// scenario or a message that names what is wrong, never a crash; a parsed scenario's
// printers can be put on the simulated bus.
#include <cstdint>
#include <string>

#include "fuzz/printer_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const sim::FirmwareFacts facts{fuzz::kProduct, std::uint64_t(126976), "1.20"};
  auto parsed = sim::ParseScenario(text, facts);
  if (!parsed) {
    fuzz::Require(!parsed.error().empty(), "a failure without a message");
    return 0;
  }
  plat::clock::Use(plat::clock::MakeVirtualClock());
  auto host = plat::usb::MakeSimHost(std::move(*parsed));
  (void)host->ListDevices();
  (void)host->Report();
  return 0;
}
