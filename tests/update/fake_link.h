// Doubles for what the update steps call outside their own folder: a printer link that
// records every port open, close, device-ID read and write and answers device IDs from a
// queue; a firmware file held in memory; and a recorder of what the dialog was told.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ut_rec.h"

namespace fake {

// One answer to a device-ID read: the read's result and, when it succeeds, the status.
struct Reply {
  // A constructor rather than member initializers: GCC 12 in Release otherwise takes the
  // status of `Reply{}` in an aggregate for uninitialized (-Wmaybe-uninitialized).
  Reply(UInt32 result = 0, std::string status = {}) : result(result), status(std::move(status)) {}
  UInt32 result;
  std::string status;
};

struct Link {
  UInt32 findResult = 0;
  std::deque<UInt32> openResults;   // results of the next port opens (then 0)
  std::deque<Reply> replies;        // answers of the next device-ID reads
  Reply idle{0, "80"};              // the answer once the queue is used up
  std::deque<UInt32> writeResults;  // results of the next writes (then 0)
  std::string model = "Printer X1";
  std::string version = "1.02";
  std::vector<std::vector<UInt8>> writes;  // every write's bytes, failed ones included
  std::vector<std::string> log;            // "find", "open", "close", "id", "write"
  int openPorts = 0;                       // opens that succeeded minus closes
};

struct File {
  std::vector<UInt8> bytes;
  std::optional<UInt32> measured;  // what kFile_GetSize reports (default: the real size)
  OSErr openResult = noErr;
  int failingRead = -1;  // 0-based number of the read that fails
  int openRefs = 0;
  int reads = 0;
  SInt32 position = 0;
};

// What the dialog was asked to show, each with the tick at which it happened.
struct Shown {
  UInt32 tick;
  SInt16 value;
};
struct Screen {
  std::vector<Shown> messages;
  std::vector<Shown> bar1;
  std::vector<Shown> bar2;
  std::map<SInt16, std::string> texts;
  int flushes = 0;
  // Note alerts shown, as (string list, index).
  std::vector<std::pair<SInt16, SInt16>> notes;
};

extern Link link;
extern File file;
extern Screen screen;

void Reset();
std::vector<SInt16> Values(const std::vector<Shown>& shown);
DialogRef TheDialog();

}  // namespace fake
