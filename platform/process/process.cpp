// The Process Manager and Gestalt calls over the machine in use. A serial number carries
// a machine's process id in its low half and a non-zero marker in its high half, so that
// it never looks like one of the constants kNoProcess, kSystemProcess, kCurrentProcess.
#include "platform/process.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace plat::process {
namespace {

constexpr UInt32 kListed = 1;

std::unique_ptr<Machine>& Installed() {
  static std::unique_ptr<Machine> machine = MakeRealMachine();
  return machine;
}

std::optional<Process>& OtherCopy() {
  static std::optional<Process> copy;
  return copy;
}

ProcessSerialNumber Serial(UInt32 id) { return {kListed, id}; }

// The machine's id of a serial number, or 0 when it names none.
UInt32 IdOf(const ProcessSerialNumber& psn) {
  if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess) return Current().Self();
  return psn.highLongOfPSN == kListed ? psn.lowLongOfPSN : 0;
}

}  // namespace

Machine& Current() { return *Installed(); }

std::optional<Process> OtherCopyFound() { return OtherCopy(); }

std::unique_ptr<Machine> Use(std::unique_ptr<Machine> machine) {
  return std::exchange(Installed(), std::move(machine));
}

}  // namespace plat::process

using plat::process::Current;

OSErr GetNextProcess(ProcessSerialNumber* psn) {
  if (!psn) return paramErr;
  UInt32 after = 0;
  if (psn->highLongOfPSN != 0 || psn->lowLongOfPSN != kNoProcess) {
    after = plat::process::IdOf(*psn);
    if (after == 0) return paramErr;
  }
  // Ids ascend along the list, so a walk goes on even when its process has ended.
  const auto next = Current().NextAfter(after);
  if (!next) return procNotFound;
  *psn = plat::process::Serial(*next);
  return noErr;
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info) {
  if (!psn || !info || info->processInfoLength < kProcessInfoRecLength) return paramErr;
  const UInt32 id = plat::process::IdOf(*psn);
  const auto process = id == 0 ? std::nullopt : Current().Find(id);
  if (!process) return procNotFound;
  info->processNumber = plat::process::Serial(process->id);
  info->processType = process->type;
  info->processSignature = process->signature;
  info->processMode = 0;
  info->processLocation = nullptr;
  info->processSize = 0;
  info->processFreeMem = 0;
  info->processLauncher = {0, kNoProcess};
  info->processLaunchDate = 0;
  info->processActiveTime = 0;
  if (info->processName) {
    const std::size_t n = std::min<std::size_t>(process->name.size(), 31);
    info->processName[0] = UInt8(n);
    std::memcpy(info->processName + 1, process->name.data(), n);
  }
  return noErr;
}

OSErr SetFrontProcess(const ProcessSerialNumber* psn) {
  if (!psn) return paramErr;
  const UInt32 id = plat::process::IdOf(*psn);
  if (id == 0) return procNotFound;
  if (id != Current().Self()) {
    const auto process = Current().Find(id);
    if (process && process->type == plat::process::kProgramType &&
        process->signature == plat::process::kProgramCreator)
      plat::process::OtherCopy() = process;
  }
  return Current().BringToFront(id);
}

OSErr GetCurrentProcess(ProcessSerialNumber* psn) {
  if (!psn) return paramErr;
  *psn = plat::process::Serial(Current().Self());
  return noErr;
}

OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2,
                  Boolean* result) {
  if (!psn1 || !psn2 || !result) return paramErr;
  const UInt32 a = plat::process::IdOf(*psn1);
  const UInt32 b = plat::process::IdOf(*psn2);
  *result = a != 0 && a == b;
  return noErr;
}

OSErr Gestalt(OSType selector, SInt32* response) {
  if (!response) return paramErr;
  return Current().Ask(selector, response);
}
