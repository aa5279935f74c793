// The simulated USB host: a bus of model printers (sim/printer.h) described by a
// scenario, behind the USB host seam. Control requests and bulk writes take the link's
// time on the platform clock; under the virtual clock they cost no real time.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/usb/host.h"
#include "sim/printer.h"
#include "sim/scenario.h"

namespace plat::usb {

class SimHost;

// A simulated host for `scenario`. The printers stay reachable through the returned
// object's Printer() for tests and the exit report.
std::unique_ptr<SimHost> MakeSimHost(sim::Scenario scenario);

class SimHost : public Host {
 public:
  virtual std::size_t PrinterCount() const = 0;
  // The printer as it is now (due mode changes applied).
  virtual const sim::Printer& Printer(std::size_t index) = 0;
  // Every printer's end state, as the exit event reports it.
  virtual nlohmann::json Report() = 0;
};

}  // namespace plat::usb
