/*
 * Walks the process list to tell whether another copy of this program is running and whether the
 * Classic environment is running. Both loops start from kNoProcess, read each process's type and
 * creator through ReadInfo, skip any process whose information cannot be read, and compare the
 * codes against fixed constants.
 */
#include "app/environment.h"

#include "platform/process.h"

namespace {

constexpr OSType kApplicationType = FOUR_CHAR_CODE("APPL");
constexpr OSType kOurCreator = FOUR_CHAR_CODE("RkPw");
// The processes by which a running Classic environment shows itself.
constexpr OSType kClassicAppCreator = FOUR_CHAR_CODE("bxls");
constexpr OSType kClassicFinderType = FOUR_CHAR_CODE("FNDR");
constexpr OSType kClassicFinderCreator = FOUR_CHAR_CODE("bbox");
// Tested in the Menu Manager's Gestalt attributes; either this bit or a blue-box response of 0
// lets a Classic process count.
constexpr SInt32 kMenuMgrClassicBit = 0x2;

// Reads the type and creator of a process; false when its information cannot be read.
bool ReadInfo(const ProcessSerialNumber& psn, ProcessInfoRec* info, Str255 nameBuffer) {
  *info = ProcessInfoRec{};
  // GetProcessInformation needs the record's length set first; the name goes into the caller's
  // buffer, and no file spec is asked for.
  info->processInfoLength = kProcessInfoRecLength;
  info->processName = nameBuffer;
  info->processAppSpec = nullptr;
  return GetProcessInformation(&psn, info) == noErr;
}

}  // namespace

Boolean SerchAppl() { return ChkAppl(kApplicationType, kOurCreator); }

Boolean ChkAppl(UInt32 type, UInt32 creator) {
  SInt16 matches = 0;
  ProcessSerialNumber psn{0, kNoProcess};
  Str255 name;
  ProcessInfoRec info;
  // The running program matches its own type and creator, so a count of 2 means another copy.
  while (GetNextProcess(&psn) == noErr) {
    if (!ReadInfo(psn, &info, name)) continue;
    if (info.processType == type && info.processSignature == creator) {
      ++matches;
      // Each match comes to the front, this program included when it is found first.
      SetFrontProcess(&psn);
      if (matches > 1) return 1;
    }
  }
  return 0;
}

Boolean CheckRunningClassic() {
  Boolean result = 0;
  ProcessSerialNumber psn{0, kNoProcess};
  ProcessSerialNumber self{};
  GetCurrentProcess(&self);

  SInt32 response = 0;
  const bool menuSaysClassic =
      Gestalt(gestaltMenuMgrAttr, &response) == noErr && (response & kMenuMgrClassicBit) != 0;
  response = 0;
  // Both Gestalt answers are read once, before the walk.
  const bool blueBoxSaysClassic = Gestalt(gestaltBlueBoxAttr, &response) == noErr && response == 0;

  Str255 name;
  ProcessInfoRec info;
  while (GetNextProcess(&psn) == noErr) {
    Boolean same = 0;
    // The program itself is skipped so that it can never count as a Classic process.
    SameProcess(&psn, &self, &same);
    if (same || !ReadInfo(psn, &info, name)) continue;
    const bool classicApp =
        info.processSignature == kClassicAppCreator && info.processType == kApplicationType;
    const bool classicFinder =
        info.processSignature == kClassicFinderCreator && info.processType == kClassicFinderType;
    // The walk goes on to the end after a hit; result only ever changes from 0 to 1.
    if ((menuSaysClassic || blueBoxSaysClassic) && (classicApp || classicFinder)) result = 1;
  }
  return result;
}
