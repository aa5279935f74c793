/*
 * Serves the process and Gestalt calls from a parsed SystemDescription. Ids form one unbroken run
 * from kSelfId: the program is kSelfId and description entry i is kSelfId + 1 + i, so NextAfter,
 * Find and BringToFront all check against the same last id, kSelfId plus the entry count.
 */
#include "platform/process/sim/sim_machine.h"

#include <utility>

namespace plat::process {

SimulatedMachine::SimulatedMachine(SystemDescription system) : system_(std::move(system)) {}

std::optional<UInt32> SimulatedMachine::NextAfter(UInt32 after) const {
  // With two described processes last is 3, and the walk goes 0, 1, 2, 3, then none.
  const UInt32 last = kSelfId + UInt32(system_.processes.size());
  if (after < kSelfId) return kSelfId;
  if (after >= last) return std::nullopt;
  return after + 1;
}

std::optional<Process> SimulatedMachine::Find(UInt32 id) const {
  if (id == kSelfId) return Process{kSelfId, kProgramType, kProgramCreator, "flushutil", 1000 + kSelfId, "user"};
  if (id < kSelfId || id - kSelfId > system_.processes.size()) return std::nullopt;
  // An entry pid of 0 means the description gave none; the reported pid is then 1000 + id.
  const auto& e = system_.processes[id - kSelfId - 1];
  return Process{id, e.type, e.creator, e.name, e.pid != 0 ? e.pid : 1000 + id, e.user};
}

OSErr SimulatedMachine::Ask(OSType selector, SInt32* response) const {
  const std::optional<SInt32>* answer = nullptr;
  switch (selector) {
    case gestaltSystemVersion: answer = &system_.sysv; break;
    case gestaltMenuMgrAttr: answer = &system_.menu; break;
    case gestaltBlueBoxAttr: answer = &system_.bbox; break;
    default: return gestaltUndefSelectorErr;
  }
  // A null answer in the description fails just like an unknown selector.
  if (!answer->has_value()) return gestaltUndefSelectorErr;
  *response = **answer;
  return noErr;
}

OSErr SimulatedMachine::BringToFront(UInt32 id) {
  if (id < kSelfId || id > kSelfId + system_.processes.size()) return procNotFound;
  // The request is only recorded for FrontRequests; the process order does not change.
  front_.push_back(id);
  return noErr;
}

std::unique_ptr<Machine> MakeSimulatedMachine(SystemDescription system) {
  return std::make_unique<SimulatedMachine>(std::move(system));
}

}  // namespace plat::process
