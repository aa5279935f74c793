// Locating the firmware file beside the bundle, and the file operations that the loader
// and the transfer use.
#include <string>

#include "core/result_codes.h"
#include "platform/cf_bundle.h"
#include "platform/files.h"
#include "romfile/romfile.h"
#include "platform/run_end.h"
#include "platform/text/outside_text.h"
#include "platform/text/translate.h"
#include "toolbox/kstr.h"

namespace {

constexpr int kSpecNameLength = 63;  // an FSSpec's name holds at most this many bytes

// The name ends in ".dat" (exact, lower case); shorter names never match.
bool EndsInDat(const unsigned char* name) {
  const int n = name[0];
  return n >= 4 && name[n - 3] == '.' && name[n - 2] == 'd' && name[n - 1] == 'a' &&
         name[n] == 't';
}

}  // namespace

UInt32 OpenRomFile(UT_REC* rec, SInt16* refNum) {
  rec->romFileSpec.vRefNum = 0;
  rec->romFileSpec.parID = 0;
  rec->romFileSpec.name[0] = 0;

  CFBundleRef bundle = CFBundleGetMainBundle();
  CFURLRef url = CFBundleCopyBundleURL(bundle);
  FSRef bundleRef;
  const Boolean converted = CFURLGetFSRef(url, &bundleRef);
  if (url) CFRelease(url);
  if (!converted) return kErrNoRomFile;
  if (FSGetCatalogInfo(&bundleRef, kFSCatInfoNone, nullptr, nullptr, &rec->romFileSpec,
                       nullptr) != noErr) {
    return kErrNoRomFile;
  }

  const UInt32 found = kFile_SerchROMFile(rec->romFileSpec.parID, rec->romFileSpec.vRefNum,
                                          rec->romFileSpec.name);
  if (found != 0 && found != kErrManyRomFiles) return found;

  // Not measurable leaves the size as it was (0 at start-up), which the test below refuses.
  const UInt32 measured = kFile_GetSize(rec->romFileSpec, &rec->romFileSize);
  if (rec->romFileSize < kRomMinFileSize) {
    // A file that could not be measured has its cause noted by the File Manager already.
    if (measured == 0)
      // TRANSLATORS: the firmware file's name, its size, then the smallest size of a firmware
      // file.
      plat::run_end::NoteCause(plat::text::Format(
          _("%s: the file is only %llu bytes long, shorter than any firmware file (%llu bytes "
            "at least)"),
          plat::text::EscapeOutsideText(KStr::kPToString(rec->romFileSpec.name)).c_str(),
          static_cast<unsigned long long>(rec->romFileSize),
          static_cast<unsigned long long>(kRomMinFileSize)));
    return kErrRomFileOpen;
  }
  if (FSpOpenDF(&rec->romFileSpec, fsRdPerm, refNum) != noErr) return kErrRomFileOpen;
  return 0;
}

UInt32 kFile_SerchROMFile(SInt32 dirID, SInt16 vRefNum, StringPtr name) {
  Str255 entryName;
  CInfoPBRec pb{};
  pb.ioNamePtr = entryName;
  pb.ioVRefNum = vRefNum;
  SInt16 index = 1;
  UInt16 matches = 0;
  for (;;) {
    pb.ioDirID = dirID;  // the call overwrites it with the entry's own ID
    pb.ioFDirIndex = index;
    if (PBGetCatInfoSync(&pb) != noErr) break;
    if (EndsInDat(entryName)) {
      ++matches;
      if (matches == 1) {
        // A longer name than an FSSpec holds cannot be stored; the empty name then
        // names nothing and the file counts as not openable.
        const int n = entryName[0] <= kSpecNameLength ? entryName[0] : -1;
        name[0] = 0;
        for (int i = 0; i <= n; ++i) name[i] = entryName[i];
      } else {
        break;
      }
    }
    // A 16-bit index runs out after 32767 entries; the walk ends there.
    if (index == 32767) break;
    ++index;
  }
  if (matches == 0) return kErrNoRomFile;
  return matches > 1 ? UInt32(kErrManyRomFiles) : 0;
}

UInt32 kFile_GetSize(FSSpec spec, UInt32* size) {
  SInt16 refNum = 0;
  if (FSpOpenDF(&spec, fsRdPerm, &refNum) != noErr) return kErrRomFileOpen;
  SInt32 position = 0;
  const UInt32 result = kFile_Seek(refNum, 0, 3, &position);
  FSClose(refNum);
  *size = result == 0 ? UInt32(position) : 0;
  return result;
}

UInt32 kFile_Seek(SInt16 refNum, SInt32 offset, SInt32 mode, SInt32* position) {
  UInt32 result = 0;
  SInt16 posMode;
  switch (mode) {
    case 1:
      posMode = fsFromStart;
      break;
    case 2:
      posMode = fsFromMark;
      break;
    case 3:
      posMode = fsFromLEOF;
      break;
    default:
      result = kErrSeekMode;
      posMode = SInt16(mode);
      break;
  }
  if (SetFPos(refNum, posMode, offset) != noErr) result = kErrRomFileSeek;
  if (GetFPos(refNum, position) != noErr) result = kErrRomFileSeek;
  return result;
}

UInt32 ReadRomFile(SInt16 refNum, SInt32* count, void* buffer) {
  const OSErr err = FSRead(refNum, count, buffer);
  return err == noErr || err == eofErr ? 0 : UInt32(kErrRomFileData);
}

UInt32 CloseRomFile(SInt16 refNum) {
  if (refNum != 0) FSClose(refNum);
  return 0;
}

UInt32 ReadWholeRomFile(const UT_REC* rec, void* buffer, SInt32* count) {
  SInt16 refNum = 0;
  if (FSpOpenDF(&rec->romFileSpec, fsRdPerm, &refNum) != noErr) {
    *count = 0;
    return kErrRomFileOpen;
  }
  const UInt32 result = ReadRomFile(refNum, count, buffer);
  CloseRomFile(refNum);
  return result;
}
