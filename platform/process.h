// Process Manager and Gestalt: the running processes (type and creator of each), bringing
// one to the front, and questions about the system by selector. They answer from the
// machine chosen at start-up: the real one (/proc) or a simulated one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/mactypes.h"
#include "platform/result.h"

// A running process. {0, kNoProcess} starts a walk over all processes.
struct ProcessSerialNumber {
  UInt32 highLongOfPSN;
  UInt32 lowLongOfPSN;
};
enum : UInt32 { kNoProcess = 0, kSystemProcess = 1, kCurrentProcess = 2 };

constexpr OSErr procNotFound = -600;
constexpr OSErr gestaltUndefSelectorErr = -5551;

// The length that callers put into processInfoLength: the record as it was first defined.
constexpr UInt32 kProcessInfoRecLength = 60;

struct ProcessInfoRec {
  UInt32 processInfoLength;               // in: at least kProcessInfoRecLength
  StringPtr processName;                  // in: a buffer of 32 bytes, or null
  ProcessSerialNumber processNumber;
  UInt32 processType;                     // file type of the process's application
  OSType processSignature;                // its creator code
  UInt32 processMode;
  Ptr processLocation;
  UInt32 processSize;
  UInt32 processFreeMem;
  ProcessSerialNumber processLauncher;
  UInt32 processLaunchDate;
  UInt32 processActiveTime;
  FSSpec* processAppSpec;                 // in: null, or a file location left unchanged
};

// The process after *psn in the list (the first for kNoProcess); procNotFound at the end,
// paramErr for a null argument or a number that names no process.
OSErr GetNextProcess(ProcessSerialNumber* psn);
// Type, signature, number and name (at most 31 characters) of a process; procNotFound
// when it no longer runs, paramErr for null arguments or a processInfoLength below 60.
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);
// Asks a process to come to the front (the real machine has no front to change: noErr).
// procNotFound for a process that does not run.
OSErr SetFrontProcess(const ProcessSerialNumber* psn);
OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// *result is true when both name the same process (kCurrentProcess names this one).
OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2,
                  Boolean* result);

// Gestalt selectors that the system asks.
constexpr OSType gestaltSystemVersion = FOUR_CHAR_CODE("sysv");
constexpr OSType gestaltMenuMgrAttr = FOUR_CHAR_CODE("menu");
constexpr OSType gestaltBlueBoxAttr = FOUR_CHAR_CODE("bbox");
// The answer for a selector; gestaltUndefSelectorErr when the machine has none.
OSErr Gestalt(OSType selector, SInt32* response);

namespace plat::process {

// One running process as a machine lists it.
struct Process {
  UInt32 id;  // stable while it runs; never 0
  OSType type;
  OSType signature;
  std::string name;
  UInt32 pid = 0;    // the operating system's process id (the real machine's id)
  std::string user;  // the user who runs it (a name, or the uid's number)
};

// The seam of the service. Every call is made on the main thread, none blocks for long.
class Machine {
 public:
  virtual ~Machine() = default;
  // The id of the first process in list order whose id is greater than `after` (0: the
  // first of all), or nothing at the end. Ids ascend along the list.
  virtual std::optional<UInt32> NextAfter(UInt32 after) const = 0;
  // A process that runs now, or nothing when it does not (any more).
  virtual std::optional<Process> Find(UInt32 id) const = 0;
  // The id of the calling process.
  virtual UInt32 Self() const = 0;
  // Gestalt's answer: noErr with *response set, or the error of a failing call.
  virtual OSErr Ask(OSType selector, SInt32* response) const = 0;
  // A request to bring a process to the front; procNotFound when it does not run.
  virtual OSErr BringToFront(UInt32 id) = 0;
};

// What a simulated machine looks like. A missing answer (nullopt) is a failing call.
struct SystemDescription {
  std::optional<SInt32> sysv = 0x1049;
  std::optional<SInt32> menu = 0;
  std::optional<SInt32> bbox = std::nullopt;
  struct Entry {
    OSType type;
    OSType creator;
    std::string name;
    UInt32 pid = 0;  // 0: 1000 plus its id
    std::string user = "user";
  };
  // Other processes, in list order; the program itself comes first, before them.
  std::vector<Entry> processes;
};

// The program's own type and creator, by which a second copy is recognised.
constexpr OSType kProgramType = FOUR_CHAR_CODE("APPL");
constexpr OSType kProgramCreator = FOUR_CHAR_CODE("RkPw");

std::unique_ptr<Machine> MakeRealMachine();
std::unique_ptr<Machine> MakeSimulatedMachine(SystemDescription system);

// Reads the "system" object of a scenario (sim/scenario.h reads the whole file). A failure
// names the bad field: "system.processes[1].creator must be a four-character string".
Result<SystemDescription> ParseSystem(const nlohmann::json& system);
// As above, from a whole scenario's text; a scenario without "system" gives the default.
Result<SystemDescription> ParseSystemJson(const std::string& scenarioText);

// The process that SetFrontProcess was last asked to bring forward among those that are
// another copy of this program (type and creator the program's, not the program itself),
// or nothing. The system brings every copy it finds to the front before it ends without a
// word, so this names the copy that made it end.
std::optional<Process> OtherCopyFound();

// The machine in use (the real one until Use is called); Use returns the previous one.
Machine& Current();
std::unique_ptr<Machine> Use(std::unique_ptr<Machine> machine);

}  // namespace plat::process
