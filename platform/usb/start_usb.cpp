// Chooses the USB host backend once, at start-up.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/startup.h"
#include "platform/transcript.h"
#include "platform/usb/host.h"
#include "platform/usb/sim/sim_host.h"

namespace plat {
namespace {

// The simulator's firmware facts are read from this path: the bundle option when given, else the
// running executable found through /proc/self/exe, or an empty string when that link cannot be
// read.
std::string BundlePath(const Options& options) {
  if (options.bundle) return *options.bundle;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

// A function-local static that starts null; SetRealHostMaker must fill it before StartUsb, which
// otherwise refuses real printers.
usb::HostMaker& RealHostMaker() {
  static usb::HostMaker maker = nullptr;
  return maker;
}

}  // namespace

void usb::SetRealHostMaker(HostMaker maker) { RealHostMaker() = maker; }

StartError StartUsb(const Options& options) {
  if (!options.simulate) {
    if (!RealHostMaker()) return std::string("real printers need the libusb backend");
    std::string error;
    // The maker signals failure with an empty host and writes its reason into error.
    auto host = RealHostMaker()(&error);
    if (!host) return error;
    usb::UseHost(std::move(host));
    return std::nullopt;
  }
  const sim::FirmwareFacts facts = sim::ReadFirmwareFacts(BundlePath(options));
  sim::Scenario scenario;
  if (options.scenario) {
    std::ifstream in(*options.scenario, std::ios::binary);
    if (!in) return "cannot read the scenario " + *options.scenario;
    std::stringstream text;
    text << in.rdbuf();
    // The parse yields either a scenario or an error text, which is returned prefixed with the
    // file name.
    auto parsed = sim::ParseScenario(text.str(), facts);
    if (auto* error = std::get_if<std::string>(&parsed))
      return "scenario " + *options.scenario + ": " + *error;
    scenario = std::move(std::get<sim::Scenario>(parsed));
  } else {
    scenario = sim::DefaultScenario(facts);
  }
  auto host = usb::MakeSimHost(std::move(scenario));
  // The raw pointer is kept before ownership moves, so the exit field can tell whether this host
  // is still current.
  usb::SimHost* sim = host.get();
  usb::UseHost(std::move(host));
  // Asked at the exit; a host replaced since (only tests do that) has no report.
  transcript::AddExitField("printers", [sim]() -> nlohmann::json {
    if (usb::CurrentHost() != sim) return nlohmann::json::array();
    return sim->Report();
  });
  return std::nullopt;
}

}  // namespace plat
