#include "platform/process/sim/sim_machine.h"

#include <utility>

namespace plat::process {

SimulatedMachine::SimulatedMachine(SystemDescription system) : system_(std::move(system)) {}

std::vector<Process> SimulatedMachine::Processes() const {
  std::vector<Process> out;
  out.push_back(Process{kSelfId, kProgramType, kProgramCreator, "flushutil"});
  UInt32 id = kSelfId;
  for (auto& e : system_.processes) out.push_back(Process{++id, e.type, e.creator, e.name});
  return out;
}

OSErr SimulatedMachine::Ask(OSType selector, SInt32* response) const {
  const std::optional<SInt32>* answer = nullptr;
  switch (selector) {
    case gestaltSystemVersion: answer = &system_.sysv; break;
    case gestaltMenuMgrAttr: answer = &system_.menu; break;
    case gestaltBlueBoxAttr: answer = &system_.bbox; break;
    default: return gestaltUndefSelectorErr;
  }
  if (!answer->has_value()) return gestaltUndefSelectorErr;
  *response = **answer;
  return noErr;
}

OSErr SimulatedMachine::BringToFront(UInt32 id) {
  if (id < kSelfId || id > kSelfId + system_.processes.size()) return procNotFound;
  front_.push_back(id);
  return noErr;
}

std::unique_ptr<Machine> MakeSimulatedMachine(SystemDescription system) {
  return std::make_unique<SimulatedMachine>(std::move(system));
}

}  // namespace plat::process
