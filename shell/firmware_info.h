// The firmware file as the update would use it, read by the system's own loader through
// the files service (so --bundle and --firmware apply): --info prints it, --list and the
// run's JSON compare printers with it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/mactypes.h"
#include "sim/scenario.h"

namespace plat::boot {

struct FirmwareInfo {
  UInt32 code = 0;  // the loader's result: 0, or the code of the firmware-file alert
  std::string file;
  std::vector<std::string> models;
  std::string version;
  UInt16 productId = 0;
  unsigned pdFlag = 0;
  UInt32 flushTime = 0;
  UInt32 dataSize = 0;
  std::string sha256;      // of the data part streamed to the printer
  std::string fileSha256;  // of the whole file
};

// The firmware file's header as the loader reads it, without the digests (the files
// service must be started).
FirmwareInfo LoadFirmwareInfo();
// The header and the digests of the whole file and of its data part.
FirmwareInfo ReadFirmwareInfo();

// What the simulated printers take from the firmware file: none of it when the loader
// refuses the file.
sim::FirmwareFacts FirmwareFactsOf(const FirmwareInfo& info);

// When the folder the firmware file was found in holds more than one name ending in ".dat",
// the line that says which one is used (the first in the order the search walks the
// folder) and which are not: "several firmware files in FOLDER: using a.dat; not used: b.dat".
// Empty otherwise, and for a file named by --firmware (or --bundle NAME.dat), which is used
// whatever lies beside it.
std::string SeveralFilesNote(const FirmwareInfo& info, bool named);

// The text of the stop alert that `code` shows, on one line; empty for a code without one.
std::string AlertTextOf(UInt32 code);

// --info: the facts as text or one JSON document on `out`, status 0; an unusable file
// prints its alert's text on `err`, status 1.
int WriteFirmwareInfo(const FirmwareInfo& info, bool json, std::FILE* out, std::FILE* err);

// A JSON document as one line; bytes that are not UTF-8 are replaced.
std::string DumpJson(const nlohmann::json& json);

}  // namespace plat::boot
