// The simulated machine: the processes and Gestalt answers of a SystemDescription. The
// program itself is always the first process (id 1); the described ones follow (ids 2 on).
#pragma once

#include <vector>

#include "platform/process.h"

namespace plat::process {

class SimulatedMachine final : public Machine {
 public:
  explicit SimulatedMachine(SystemDescription system);

  std::optional<UInt32> NextAfter(UInt32 after) const override;
  std::optional<Process> Find(UInt32 id) const override;
  UInt32 Self() const override { return kSelfId; }
  OSErr Ask(OSType selector, SInt32* response) const override;
  OSErr BringToFront(UInt32 id) override;

  // The ids that were asked to come to the front, in order.
  const std::vector<UInt32>& FrontRequests() const { return front_; }

  static constexpr UInt32 kSelfId = 1;

 private:
  SystemDescription system_;
  std::vector<UInt32> front_;
};

}  // namespace plat::process
